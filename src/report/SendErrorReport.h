#pragma once
// Sends the run's log to the installer's provider after asking for contact details; tells the
// user how it went and, when both endpoints fail, opens the folder of the log file so that it
// can be mailed. GUI thread (modal dialogs, busy cursor during the upload).
#include "report/ReportSettings.h"

#include <wx/string.h>

#include <functional>

class wxWindow;

struct report_context {
    wxString package_name;        // message captions and the report's "package-name"
    wxString manufacturer_email;  // the report's "manufacturer-email"
    wxString log_path;            // the run's log file
    wxString log_folder;          // opened when the report cannot be sent
    ReportSettings settings;
    std::function<void(const wxString&)> open_folder;  // the desktop's opener
};

// False when the user cancels the contact details or the report could not be sent.
bool SendErrorReport(wxWindow* parent, const wxString& message, const report_context& context);

// The text shown when neither endpoint took the report.
wxString ReportFailureText(const report_context& context);
