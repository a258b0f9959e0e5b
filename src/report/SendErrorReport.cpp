/*
 * Drives the report flow in order. A modal contact dialog comes first, then one error_report is
 * built from the message, the contact values, the raw log bytes and the context. The report is
 * uploaded to the primary endpoint and, only if that fails, to the secondary one. The user is told
 * the outcome in a message box, and on failure the context's folder opener, if set, is called with
 * the log folder.
 */
#include "report/SendErrorReport.h"

#include "report/CContactDetailsDlg.h"
#include "report/UploadErrorReport.h"
#include "gui/GuiText.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <fstream>
#include <sstream>

namespace {
std::string ReadWholeFile(const wxString& path)
{
    // Binary mode keeps the log's bytes as they are. A log that cannot be opened goes out as an
    // empty field rather than stopping the report.
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in) return std::string();
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool UploadToEitherEndpoint(const error_report& report, const ReportSettings& settings)
{
    // The busy cursor covers both attempts and is restored when the function returns.
    wxBusyCursor busy;
    // The || stops at the first success, so the secondary endpoint is tried only after the primary
    // one fails.
    return UploadErrorReport(settings.primary_endpoint, report) ||
           UploadErrorReport(settings.secondary_endpoint, report);
}
}  // namespace

wxString ReportFailureText(const report_context& context)
{
    // Only the file name is shown, because the folder is what gets opened for the user.
    const wxString log_name = wxFileName(context.log_path).GetFullName();
    return wxString::Format(Tr("There was a problem sending the error report to:\n%s"),
                            context.settings.primary_endpoint) +
           "\n\n" +
           wxString::Format(Tr("This application will now open Explorer to show the folder\ncontaining the log "
                               "file '%s'\n\n"),
                            log_name) +
           Tr("Please email this file to " + context.settings.support_email);
}

bool SendErrorReport(wxWindow* parent, const wxString& message, const report_context& context)
{
    CContactDetailsDlg contact_dialog(parent, 10052, Tr("Setup"), wxDefaultPosition, wxSize(400, 230),
                                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Closing or cancelling the contact dialog sends nothing and returns false.
    if (contact_dialog.ShowModal() != wxID_OK) return false;

    error_report report;
    report.message = message;
    report.contact = {contact_dialog.GetContactName(), contact_dialog.GetEmail(), contact_dialog.GetTelephone()};
    report.log = ReadWholeFile(context.log_path);
    report.package_name = context.package_name;
    report.manufacturer_email = context.manufacturer_email;

    if (UploadToEitherEndpoint(report, context.settings)) {
        wxMessageBox(Tr("The report was sent successfully."), context.package_name, wxOK | wxICON_INFORMATION,
                     parent);
        return true;
    }
    wxMessageBox(ReportFailureText(context), context.package_name, wxOK | wxICON_EXCLAMATION, parent);
    if (context.open_folder) context.open_folder(context.log_folder);
    return false;
}
