#pragma once
// The texts that status lines and the progress display build while the installation runs,
// translated, with numbers as the user's language writes them ("137,8 KB/s" in German) and a
// space before each unit. Each is one catalog text with placeholders, so that the catalog holds
// the whole sentence. Log lines never use these: they keep their English spelling.
// Any thread, once start-up has set up the locale.
#include <wx/string.h>

#include <cstdint>

// "137.8 KB/s": bytes per second in kilobytes with one decimal.
wxString SpeedText(double bytes_per_second);

// "512 bytes of 1000 bytes (51%)" below a kilobyte of total, else "1024 KB of 2048 KB (50%)" in
// whole kilobytes; the percentage is whole, rounded down, 100 only when done.
wxString AmountText(int64_t done, int64_t total);

// "01:05" (minutes and seconds), from an hour on "1:02:03". Negative counts as 0.
wxString DurationText(int64_t seconds);

// "File 4/10:": the file counter label, number counting from 1.
wxString FileCounterText(int number, int count);

// "Please wait: " + what.
wxString PleaseWaitText(const wxString& what);

// The step of the FTP server test (TEST_STAGE_* codes) that a status line names ("Checking
// network settings", "Uploading utility file 1/2"), or empty for a code that has none.
wxString ServerTestStageText(int code);

// The web server's software as the server capabilities record it ("Apache", "IIS", "Unknown"),
// in the words shown to the user.
wxString ServerSoftwareText(const wxString& software);
