/*
 * Builds the upload mode dialog as a heading and three radio choices, each with an indented
 * explanation, then selects the given mode. Mode reads the buttons back in a fixed order, so the
 * dialog keeps no mode of its own. OK ends the dialog with wxID_OK.
 */
#include "wizard/Upload_Mode_Dialog.h"

#include "gui/GuiText.h"
#include "gui/NameDialogParts.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Given in device-independent pixels and scaled by FromDIP, so high-resolution screens wrap at the
// same apparent width.
constexpr int kTextWidth = 380;  // the explanations wrap at this width (grown by larger fonts)

}  // namespace

Upload_Mode_Dialog::Upload_Mode_Dialog(wxWindow* parent, UploadMode mode)
    : wxDialog(parent, ID_DIALOG, Tr("Advanced"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_STATIC, Tr("How should the files be uploaded?"));
    column->Add(heading, 0, wxALL, 10);
    // Adds one radio button with its explanation below it, indented 30 against the button's 10,
    // and returns the button.
    auto choice = [&](int id, const wxString& label, const wxString& explanation, long style) {
        auto* button = new wxRadioButton(this, id, Tr(label), wxDefaultPosition, wxDefaultSize, style);
        column->Add(button, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        auto* text = new wxStaticText(this, wxID_STATIC, Tr(explanation));
        text->Wrap(FromDIP(kTextWidth));
        column->Add(text, 0, wxLEFT | wxRIGHT, 30);
        return button;
    };
    auto_ = choice(ID_AUTO, wxTRANSLATE("Automatic (recommended)"),
                   wxTRANSLATE("As one archive unpacked on the web server where the package allows it and the "
                               "server test shows that it is safe; otherwise file by file."),
                   wxRB_GROUP);
    files_ = choice(ID_FILES, wxTRANSLATE("File by file"),
                    wxTRANSLATE("Every file is uploaded over FTP on its own. Slower, but needs nothing from the "
                                "web server."),
                    0);
    archive_ = choice(ID_ARCHIVE, wxTRANSLATE("As one archive"),
                      wxTRANSLATE("The package's archive is uploaded and unpacked on the web server, also where the "
                                  "package does not ask for it. File by file where the server test shows that it "
                                  "is not safe."),
                      0);
    column->AddSpacer(10);
    AddOkCancel(*this, *column, ID_OK, ID_CANCEL);
    SetSizerAndFit(column);
    // Runs after the buttons exist and the sizer is fitted, and overrides whichever button the
    // group selects by default.
    Choose(mode);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, ID_OK);
}

UploadMode Upload_Mode_Dialog::Mode() const
{
    if (files_->GetValue()) return UploadMode::Files;
    if (archive_->GetValue()) return UploadMode::Archive;
    // With neither of the other two on, the result is Automatic.
    return UploadMode::Auto;
}

void Upload_Mode_Dialog::Choose(UploadMode mode)
{
    switch (mode) {
        case UploadMode::Files:
            files_->SetValue(true);
            break;
        case UploadMode::Archive:
            archive_->SetValue(true);
            break;
        case UploadMode::Auto:
            auto_->SetValue(true);
            break;
    }
}
