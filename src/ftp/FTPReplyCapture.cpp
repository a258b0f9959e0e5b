#include "ftp/FTPReplyCapture.h"

void CFTPReplyCapture::Reset()
{
    lastLine_.clear();
    loginFolder_.clear();
    awaitingPwdReply_ = false;
}

void CFTPReplyCapture::BeginOperation(const std::string& password)
{
    password_ = password;
    loginFolder_.clear();
    awaitingPwdReply_ = false;
}

void CFTPReplyCapture::OnCommandSent(const char* data, std::size_t size)
{
    // Only the command word matters; the rest (a password among others) is not kept.
    const std::string command(data, size < 4 ? size : 4);
    awaitingPwdReply_ = command == "PWD\r" || command == "PWD\n" || command == "PWD";
}

void CFTPReplyCapture::OnLineReceived(const char* data, std::size_t size)
{
    if (size <= 2) return;  // a bare line end does not replace the last line
    lastLine_ = Masked(std::string(data, size));
    if (awaitingPwdReply_ && lastLine_.compare(0, 4, "257 ") == 0) {
        loginFolder_ = QuotedFolder(std::string(data, size));
        awaitingPwdReply_ = false;
    }
}

std::string CFTPReplyCapture::TakeLoginFolder()
{
    std::string folder;
    folder.swap(loginFolder_);
    return folder;
}

std::string CFTPReplyCapture::QuotedFolder(const std::string& reply)
{
    const size_t open = reply.find('"');
    if (open == std::string::npos) return std::string();
    std::string folder;
    for (size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            folder += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            folder += '"';  // a doubled quote stands for one
            ++i;
        } else {
            return folder;
        }
    }
    return std::string();  // no closing quote
}

std::string CFTPReplyCapture::Masked(std::string line) const
{
    if (password_.empty()) return line;
    for (size_t at = line.find(password_); at != std::string::npos; at = line.find(password_, at + 3))
        line.replace(at, password_.size(), "***");
    return line;
}
