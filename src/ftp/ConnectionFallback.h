#pragma once
// The connection fallback: the first contact with a new FTP account, tried in up to four ways
// that alternate passive and active data connections and lengthen the connect time-out, because
// a firewall often blocks one of the two modes. The first success ends it and leaves the mode that
// worked in force for the whole process (SetActiveMode), so it runs only while no other transfer
// runs: the browser's first listing and the engine's connection test and test listing.
//
// Runs on the caller's worker thread; the log lines go to the caller's sink.
#include <wx/string.h>

#include <functional>

class CCurlClient;
class LogSink;

class CConnectionFallback {
public:
    // The lines written before attempts 2, 3 and 4 and after a failed attempt 4.
    struct Lines {
        wxString switchMode;
        wxString increaseTimeout;
        wxString lastTry;
        wxString giveUp;
    };
    // One attempt with the client as set up for it; returns a libcurl result (0 = connected).
    using Probe = std::function<int(CCurlClient&)>;

    // The FTP browser's first listing: passive first, the client's connect time-out unchanged.
    static CConnectionFallback ForBrowser();
    // The engine's test listing: the first attempt keeps whatever mode is set.
    static CConnectionFallback ForTestListing();
    // The engine's connection test (upload of a test file): passive and a 5 s time-out first.
    static CConnectionFallback ForConnectionTest();

    CConnectionFallback(const Lines& lines, bool firstAttemptPassive, long firstConnectTimeout);

    // The result of the last attempt made: 0 once an attempt succeeded.
    int Run(CCurlClient& client, const Probe& probe, LogSink& log) const;

    const Lines& GetLines() const { return lines_; }

private:
    Lines lines_;
    bool firstAttemptPassive_;
    long firstConnectTimeout_;  // -1: leave the client's time-out as it is
};
