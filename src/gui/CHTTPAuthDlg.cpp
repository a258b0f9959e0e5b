/*
 * Builds the login dialog in one of two modes and hands back what the user typed. ftp_mode_
 * decides the prompt and whether the user name can be edited. OK copies both fields into user_ and
 * password_ before ending with 5100, and Cancel ends with 5101 and leaves them empty. The second
 * constructor only takes the package name and the saved FTP details, then delegates to the first.
 */
#include "gui/CHTTPAuthDlg.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "gui/DialogFit.h"
#include "gui/GuiText.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CHTTPAuthDlg::CHTTPAuthDlg(wxWindow* parent, const wxString& package_title, const wxString& user,
                           const wxString& password, bool ftp_mode, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxDialog(parent, id, package_title + " Setup", pos, size, style), ftp_mode_(ftp_mode)
{
    // The order matters: SizeToContent needs the sizer that CreateControls sets. It keeps the
    // asked size unless the content needs more.
    CreateControls(user, password);
    SizeToContent(*this, size);
    Bind(wxEVT_BUTTON, &CHTTPAuthDlg::OnOk, this, ID_OK);
    Bind(wxEVT_BUTTON, &CHTTPAuthDlg::OnCancel, this, ID_CANCEL);
}

CHTTPAuthDlg::CHTTPAuthDlg(wxWindow* parent, CInstaller* installer, package_description* description, bool ftp_mode,
                           wxWindowID id, const wxString& /*title*/, const wxPoint& pos, const wxSize& size,
                           long style)
    : CHTTPAuthDlg(parent, description->package_name(), installer->Settings().ftp_user,
                   installer->Settings().ftp_password, ftp_mode, id, pos, size, style)
{
}

void CHTTPAuthDlg::CreateControls(const wxString& user, const wxString& password)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Login Details"));
    // Controls inside the box are made as children of its static box, which is what
    // wxStaticBoxSizer expects.
    wxWindow* inner = box->GetStaticBox();

    const wxString prompt =
        ftp_mode_ ? Tr("Please enter the password for this FTP account,\nthen click OK to proceed.")
                  : Tr("Authorization is required to obtain access to this web site.\nPlease enter a username "
                       "and password below, then click OK\nto proceed.");
    box->Add(new wxStaticText(inner, wxID_STATIC, prompt), 0, wxALL, 5);

    // Two columns with 5-pixel gaps: labels on the left, 150-pixel fields on the right.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(inner, wxID_STATIC, Tr("Username:")), 0, wxALIGN_CENTER_VERTICAL);
    user_ctrl_ = new wxTextCtrl(inner, ID_USER, user, wxDefaultPosition, wxSize(150, -1));
    grid->Add(user_ctrl_);
    grid->Add(new wxStaticText(inner, wxID_STATIC, Tr("Password:")), 0, wxALIGN_CENTER_VERTICAL);
    password_ctrl_ = new wxTextCtrl(inner, ID_PASSWORD, password, wxDefaultPosition, wxSize(150, -1),
                                    wxTE_PASSWORD);
    grid->Add(password_ctrl_);
    box->Add(grid, 0, wxALL, 5);
    column->Add(box, 1, wxEXPAND | wxALL, 5);

    if (ftp_mode_) {
        // The account is fixed; only its password is asked for.
        user_ctrl_->SetEditable(false);
        user_ctrl_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_OK, Tr("OK")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Tr("Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(column);
}

void CHTTPAuthDlg::OnOk(wxCommandEvent&)
{
    // The fields are read only here, so Cancel leaves user_ and password_ as the constructor made
    // them, which is empty.
    user_ = user_ctrl_->GetValue();
    password_ = password_ctrl_->GetValue();
    EndModal(wxID_OK);  // 5100
}

void CHTTPAuthDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }  // 5101
