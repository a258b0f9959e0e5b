#pragma once
// Makes libcurl send at most one CWD per operation on a kept FTP connection, and none when the
// folder did not change.
//
// libcurl (single-CWD method) remembers the folder of the last transfer per connection and skips
// the CWD when the next URL names the same one. But on a reused connection it changes back to the
// login folder before a relative folder: two CWDs. So once the login folder is known (the PWD
// reply after login), each URL's folder is handed over as an absolute path, and a folder equal to
// the last one is written exactly as last time so that libcurl's own comparison matches.
//
// Owned by one CCurlClient for its kept handle; used on that client's thread only.
#include <string>

class CFTPFolderMemory {
public:
    // The URL to give libcurl for an operation on url; non-FTP URLs come back unchanged.
    std::string Prepare(const std::string& url);
    // After the operation: the login folder reported on a connection opened during it (empty when
    // none was), and the operation's result.
    void Complete(const std::string& loginFolder, int result);
    // The kept handle was closed or replaced.
    void Forget();

    // The absolute folder ("/home/u/a/b/", escaped as in URLs) for a URL folder text such as
    // "a/b/", given the login folder; empty when the login folder is not absolute.
    static std::string AbsoluteFolder(const std::string& loginFolder, const std::string& folder);

private:
    std::string origin_;
    std::string loginFolder_;
    std::string lastAbsolute_;  // folder of the last completed operation, absolute
    std::string lastWritten_;   // ... and as it was written in that URL
    std::string pendingFolder_;
    std::string pendingWritten_;
};
