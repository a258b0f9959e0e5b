#pragma once
// Watches one easy handle's FTP control connection through libcurl's debug callback: keeps the
// last reply line the server sent and the login folder from the reply to PWD.
//
// The password of the operation's URL is masked in the kept line, so that no message built from
// it can show the password even when a server echoes it. Owned by one CCurlClient; used on that
// client's thread only.
#include <cstddef>
#include <string>

class CFTPReplyCapture {
public:
    // A new easy handle: nothing has been received on it yet.
    void Reset();
    // The operation about to run; password is the decoded password of its URL (may be empty).
    void BeginOperation(const std::string& password);

    void OnCommandSent(const char* data, std::size_t size);
    // One line received on the control connection, with its line end.
    void OnLineReceived(const char* data, std::size_t size);

    // The last line longer than two characters, including its CR LF; empty when there is none.
    const std::string& LastLine() const { return lastLine_; }
    // The folder from a PWD reply seen since the last call, or "".
    std::string TakeLoginFolder();

    // The folder in a reply such as: 257 "/home/a ""b""" is the current directory.
    static std::string QuotedFolder(const std::string& reply);

private:
    std::string Masked(std::string line) const;

    std::string lastLine_;
    std::string password_;
    std::string loginFolder_;
    bool awaitingPwdReply_ = false;
};
