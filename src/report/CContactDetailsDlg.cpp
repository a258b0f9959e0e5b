/*
 * A modal form with name, email and telephone fields and Send and Cancel buttons. Create builds
 * the dialog window first and only then the controls and the icon, so the default constructor
 * followed by Create gives the same dialog as the full constructor. Send passes each field through
 * TrimContactValue into the stored values and ends the dialog with wxID_OK. Cancel ends it with
 * wxID_CANCEL and leaves the stored values untouched.
 */
#include "report/CContactDetailsDlg.h"

#include "report/DriverIcon.h"
#include "gui/GuiText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CContactDetailsDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CContactDetailsDlg, wxDialog)
    EVT_BUTTON(CContactDetailsDlg::ID_SEND, CContactDetailsDlg::OnSend)
    EVT_BUTTON(CContactDetailsDlg::ID_CANCEL, CContactDetailsDlg::OnCancel)
wxEND_EVENT_TABLE()

CContactDetailsDlg::CContactDetailsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, title, pos, size, style);
}

bool CContactDetailsDlg::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                const wxSize& size, long style)
{
    // Controls need an existing window as their parent, so nothing is built when the base creation
    // fails.
    if (!wxDialog::Create(parent, id, title, pos, size, style)) return false;
    CreateControls();
    SetDriverIcon(*this);
    return true;
}

void CContactDetailsDlg::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Contact Details"));
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);

    // Each row puts a label in column 0 and a field in the growable column 1. The fields are
    // children of the static box, as its sizer expects, and the returned pointer is kept so that
    // OnSend can read the field.
    auto add_row = [&](const wxString& label, wxWindowID id, int width) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, Tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(box->GetStaticBox(), id, wxEmptyString, wxDefaultPosition, wxSize(width, -1));
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    // Only the name field asks for a minimum width (130 pixels). The others take the default
    // width, and all of them widen with column 1.
    name_ctrl_ = add_row("Name:", ID_NAME, 130);
    email_ctrl_ = add_row("Email:", ID_EMAIL, -1);
    telephone_ctrl_ = add_row("Telephone:", ID_TELEPHONE, -1);
    box->Add(grid, 0, wxEXPAND | wxALL, 5);
    column->Add(box, 0, wxEXPAND | wxALL, 5);

    column->Add(new wxStaticText(this, wxID_STATIC,
                                 Tr("Please enter any contact details we can use \nto reach you with regard to "
                                    "this installation. \nInformation will not be used for any\nother purpose "
                                    "without your consent.")),
                0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_SEND, Tr("Send")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Tr("Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(column);
    // Fits the dialog to the sizer's minimum size and keeps it from shrinking below that size.
    column->SetSizeHints(this);
}

wxString CContactDetailsDlg::TrimContactValue(const wxString& value)
{
    // Blanks, control characters (tabs, line breaks) and the C1 range count as unprintable.
    auto removable = [](wxUniChar c) {
        const wxUint32 code = c.GetValue();
        // Codes up to 0x20 cover the blank and the C0 controls. 0x7F to 0xA0 cover DEL, the C1
        // controls and the no-break space. wxIsspace adds any other white space.
        return code <= 0x20 || (code >= 0x7F && code <= 0xA0) || wxIsspace(c);
    };
    // Example: "\t Ann Lee \n" loses the tab, blanks and line break at its ends and gives "Ann
    // Lee". Characters between the first and last kept ones stay, even removable ones. A value
    // made only of removable characters gives an empty string.
    size_t begin = 0;
    size_t end = value.length();
    while (begin < end && removable(value[begin])) ++begin;
    while (end > begin && removable(value[end - 1])) --end;
    return value.Mid(begin, end - begin);
}

void CContactDetailsDlg::OnSend(wxCommandEvent&)
{
    // Values are read only on Send, so after Cancel the getters return what they held before.
    name_ = TrimContactValue(name_ctrl_->GetValue());
    email_ = TrimContactValue(email_ctrl_->GetValue());
    telephone_ = TrimContactValue(telephone_ctrl_->GetValue());
    EndModal(wxID_OK);  // 5100
}

void CContactDetailsDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }  // 5101
