/*
 * Builds the translated status texts of the progress display, each from one catalog sentence
 * filled in by wxString::Format. The numeric helpers clamp their input first, so negative or
 * overshooting figures show as zero or as full. The lookup helpers turn test stage codes and
 * recorded server words into the texts the user reads.
 */
#include "engine/base/ProgressTexts.h"

#include "engine/base/EngineCodes.h"
#include "translation/NumberText.h"
#include "translation/Translate.h"

#include <algorithm>

// Negative speeds show as 0. Bytes are divided by 1024, so 141107 bytes per second shows as 137.8,
// with one decimal in the user's number format.
wxString SpeedText(double bytes_per_second)
{
    // TRANSLATORS: a transfer speed; %s is the number of kilobytes per second ("137.8").
    return wxString::Format(Translate("%s KB/s"), DecimalText(std::max(0.0, bytes_per_second) / 1024.0, 1));
}

wxString AmountText(int64_t done, int64_t total)
{
    // done is clamped to 0..total before the percentage, so 1500 of 1000 shows 100%. Integer
    // division rounds down, so 999 of 1000 gives 99%.
    done = std::max<int64_t>(0, std::min(done, total));
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    // Below 1024 bytes of total the figures show in bytes; from there on both are whole kilobytes
    // rounded down, so 3000 of 4096 gives 2 KB of 4 KB (73%).
    if (total < 1024) {
        return wxString::Format(Translate("%i bytes of %i bytes (%i%%)"), static_cast<int>(done),
                                static_cast<int>(std::max<int64_t>(0, total)), percent);
    }
    return wxString::Format(Translate("%lld KB of %lld KB (%i%%)"), static_cast<long long>(done / 1024),
                            static_cast<long long>(total / 1024), percent);
}

wxString DurationText(int64_t seconds)
{
    seconds = std::max<int64_t>(0, seconds);
    // 3723 seconds splits into 1, 2 and 3 and shows as 1:02:03, while 65 shows as 01:05. These
    // layouts are not translated.
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int rest = static_cast<int>(seconds % 60);
    if (hours > 0) return wxString::Format("%i:%02i:%02i", hours, minutes, rest);
    return wxString::Format("%02i:%02i", minutes, rest);
}

wxString FileCounterText(int number, int count) { return wxString::Format(Translate("File %i/%i:"), number, count); }

wxString PleaseWaitText(const wxString& what)
{
    // TRANSLATORS: a status line; %s says what the installer does ("Checking network settings").
    return wxString::Format(Translate("Please wait: %s"), what);
}

wxString ServerTestStageText(int code)
{
    switch (code) {
        case TEST_STAGE_FTP_CAPABILITIES: return Translate("Checking network settings");
        case TEST_STAGE_CREATE_FOLDER: return Translate("Creating work folder");
        // The two utility uploads share one catalog text, numbered 1 and 2 of 2.
        case TEST_STAGE_PING_SCRIPT: return wxString::Format(Translate("Uploading utility file %i/%i"), 1, 2);
        case TEST_STAGE_UNTAR_SCRIPT: return wxString::Format(Translate("Uploading utility file %i/%i"), 2, 2);
        case TEST_STAGE_WEB_ADDRESS_SEARCH: return Translate("Looking for the web address of the install folder");
        case TEST_STAGE_FOLDERS: return Translate("Checking ability to create folders");
        case TEST_STAGE_UPLOAD: return Translate("Checking ability to upload files");
        case TEST_STAGE_DELETE: return Translate("Checking ability to delete files");
        case TEST_STAGE_REMOVE_FOLDER: return Translate("Checking ability to remove folders");
        case TEST_STAGE_OVERWRITE: return Translate("Checking ability to overwrite files");
        // A code without a step gives an empty text, which callers can test for.
        default: return wxString();
    }
}

wxString ServerSoftwareText(const wxString& software)
{
    // The record keeps the English word: it is also logged.
    if (software == "Unknown") return Translate("Unknown");
    // Any other recorded name passes through unchanged.
    return software;
}
