/*
 * Tries a caller-supplied connection probe up to four times, alternating passive and active data
 * connections and moving to a 15 s connect time-out for the last two tries, and stops at the first
 * success. The three factories differ only in their log lines, the first attempt's mode and its
 * time-out; Run applies these, then walks a fixed three-step table. The mode and time-out left by
 * the last attempt stay set after Run returns.
 */
#include "ftp/ConnectionFallback.h"

#include "ftp/CurlClient.h"
#include "ftp/FTPSettings.h"
#include "platform/LogSink.h"

namespace {
// Attempts 3 and 4 give a slow server or firewall this long to accept the connection.
constexpr long kLongConnectTimeout = 15;
constexpr long kConnectionTestTimeout = 5;

// The braces fill Lines in field order: switchMode, increaseTimeout, lastTry, and then giveUp,
// which gets no prefix.
CConnectionFallback::Lines PrefixedLines(const wxString& prefix, const wxString& giveUp)
{
    return {prefix + "Unable to connect. Firewall problem? Switching mode\n",
            prefix + "Unable to connect. Increasing timeout, switching mode\n",
            prefix + "Switching mode again, last try.\n", giveUp};
}
}  // namespace

CConnectionFallback CConnectionFallback::ForBrowser()
{
    return CConnectionFallback(
        PrefixedLines("FTP Browser: ", "FTP Browser: Unable to connect in either active or passive mode.\n"), true, -1);
}

CConnectionFallback CConnectionFallback::ForTestListing()
{
    // The test listing ends with the browser's closing line, as the installer's logs always have.
    return CConnectionFallback(
        PrefixedLines("FTP test listing: ", "FTP Browser: Unable to connect in either active or passive mode.\n"),
        false, -1);
}

CConnectionFallback CConnectionFallback::ForConnectionTest()
{
    return CConnectionFallback(PrefixedLines("", "Unable to connect in either active or passive mode.\n"), true,
                               kConnectionTestTimeout);
}

CConnectionFallback::CConnectionFallback(const Lines& lines, bool firstAttemptPassive, long firstConnectTimeout)
    : lines_(lines), firstAttemptPassive_(firstAttemptPassive), firstConnectTimeout_(firstConnectTimeout)
{
}

// Attempt 1 uses the configured mode and time-out; attempts 2–4 are active, passive, active.
// Returns 0 on success or the last attempt's failing result.
int CConnectionFallback::Run(CCurlClient& client, const Probe& probe, LogSink& log) const
{
    if (firstConnectTimeout_ != -1) client.SetConnectTimeout(firstConnectTimeout_);
    if (firstAttemptPassive_) SetActiveMode(false);
    int result = probe(client);
    if (result == 0) return result;

    struct Step {
        // A reference into lines_, valid while this object runs.
        const wxString& line;
        bool active;
        bool longTimeout;
    };
    const Step steps[] = {{lines_.switchMode, true, false},
                          {lines_.increaseTimeout, false, true},
                          {lines_.lastTry, true, true}};
    for (const Step& step : steps) {
        log.Write(step.line);
        SetActiveMode(step.active);
        // Never reset afterwards, so the client keeps 15 s after attempts 3 and 4.
        if (step.longTimeout) client.SetConnectTimeout(kLongConnectTimeout);
        result = probe(client);
        if (result == 0) return result;
    }
    // Written only once all four attempts have failed.
    log.Write(lines_.giveUp);
    return result;
}
