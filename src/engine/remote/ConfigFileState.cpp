/*
 * Classifies a configuration file by comparing its edited text with the stored text, and the MD5
 * of its stored bytes with the digest of the package's default.
 */
#include "engine/remote/ConfigFileState.h"

#include "platform/TextBytes.h"

#include <openssl/evp.h>

ConfigFileState StateOf(const wxString& edited, const wxString& stored, const std::string& stored_bytes,
                        const wxString& default_digest)
{
    if (edited != stored) return ConfigFileState::Unsaved;
    // Case is ignored, so a default digest written in upper case still matches.
    if (wxString(Md5Hex(stored_bytes)).IsSameAs(default_digest, false)) return ConfigFileState::Unconfigured;
    return ConfigFileState::Configured;
}

std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return platform::HexText(digest, length);
}
