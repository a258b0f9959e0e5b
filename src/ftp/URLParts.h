#pragma once
// The pieces of an FTP, SFTP or HTTP URL that the client needs without sending it: the scheme, the
// part up to the first "/" of the path (scheme, credentials, host and port), the path after that
// "/" as written (still escaped), and the decoded password. Pure functions, any thread.
#include <string>

struct URLParts {
    std::string scheme;    // lower case, "" when the URL has no "://"
    std::string origin;    // "ftp://user:pass@host:21"
    std::string path;      // "folder/file.txt" (without the leading "/")
    std::string password;  // decoded; "" when the URL carries none

    static URLParts Split(const std::string& url);
    bool IsFTP() const { return scheme == "ftp" || scheme == "ftps"; }
    bool IsSFTP() const { return scheme == "sftp"; }
};

// "%41" -> "A"; malformed escapes stay as they are.
std::string PercentDecode(const std::string& text);

// An HTTP request as a log line or a message may name it: "/" + the URL's path without its query
// (no scheme, host, user name or password), and " ?cmd=" + the value of its "cmd" query field
// when it has one (for setup.php in the folder pkg/work with cmd=e: that path after a "/", then
// " ?cmd=e"); never another field of the query (a helper's token may travel there).
std::string HttpRequestName(const std::string& url);
