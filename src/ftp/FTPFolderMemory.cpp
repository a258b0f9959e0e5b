#include "ftp/FTPFolderMemory.h"

#include <cctype>
#include <cstdio>

#include <curl/curl.h>

#include "ftp/URLParts.h"

namespace {

bool IsAbsolute(const std::string& folder)
{
    return (!folder.empty() && folder[0] == '/') || folder.compare(0, 3, "%2F") == 0 ||
           folder.compare(0, 3, "%2f") == 0;
}

// Escapes a folder path for a URL, keeping its "/" separators.
std::string EscapePath(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::string CFTPFolderMemory::AbsoluteFolder(const std::string& loginFolder, const std::string& folder)
{
    if (IsAbsolute(folder)) return folder[0] == '/' ? folder : "/" + folder.substr(3);
    if (loginFolder.empty() || loginFolder[0] != '/') return std::string();
    std::string base = EscapePath(loginFolder);
    if (base.back() != '/') base += '/';
    return base + folder;
}

std::string CFTPFolderMemory::Prepare(const std::string& url)
{
    pendingFolder_.clear();
    pendingWritten_.clear();
    const URLParts parts = URLParts::Split(url);
    if (!parts.IsFTP()) return url;
    if (parts.origin != origin_) {
        Forget();
        origin_ = parts.origin;
    }
    const size_t lastSlash = parts.path.rfind('/');
    const std::string folder = lastSlash == std::string::npos ? "" : parts.path.substr(0, lastSlash + 1);
    const std::string file = parts.path.substr(folder.size());

    pendingWritten_ = folder;
    if (IsAbsolute(folder)) return url;
    pendingFolder_ = AbsoluteFolder(loginFolder_, folder);
    if (pendingFolder_.empty()) return url;  // login folder unknown: a fresh connection, no CWD back

    if (pendingFolder_ == lastAbsolute_)
        pendingWritten_ = lastWritten_;
    else
        pendingWritten_ = "%2F" + pendingFolder_.substr(1);
    return parts.origin + "/" + pendingWritten_ + file;
}

void CFTPFolderMemory::Complete(const std::string& loginFolder, int result)
{
    if (!loginFolder.empty()) loginFolder_ = loginFolder;
    // libcurl keeps its folder memory after success and after a failing post-transfer command;
    // any other failure may have closed the connection or left the folder unknown.
    if (result != CURLE_OK && result != CURLE_QUOTE_ERROR) {
        lastAbsolute_.clear();
        lastWritten_.clear();
        return;
    }
    lastAbsolute_ = pendingFolder_.empty() ? AbsoluteFolder(loginFolder_, pendingWritten_) : pendingFolder_;
    lastWritten_ = pendingWritten_;
}

void CFTPFolderMemory::Forget()
{
    origin_.clear();
    loginFolder_.clear();
    lastAbsolute_.clear();
    lastWritten_.clear();
    pendingFolder_.clear();
    pendingWritten_.clear();
}
