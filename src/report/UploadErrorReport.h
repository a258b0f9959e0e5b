#pragma once
// Posts one error report to a report endpoint as a multipart form. Runs on the calling thread
// (the GUI thread, under a busy cursor) and blocks for at most the connection time-out plus the
// transfer. True exactly when the transfer succeeded and the endpoint answered the body "OK".
#include <wx/string.h>

#include <string>

struct contact_details {
    wxString name;
    wxString email;
    wxString telephone;
};

struct error_report {
    wxString message;
    contact_details contact;
    std::string log;  // the whole log file; empty when it cannot be read
    wxString package_name;
    wxString manufacturer_email;
};

bool UploadErrorReport(const wxString& endpoint, const error_report& report);
