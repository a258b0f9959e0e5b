#pragma once
// The FTP account page's Advanced options: how the package's files reach the server. Automatic
// (one archive unpacked on the server where the package allows it and the server test shows it
// is safe, file by file otherwise), file by file, or as one archive (still only where the server
// test shows it is safe). Opened modally by the page; the choice is held until the dialog is
// destroyed. GUI thread.
#include "state/UploadMode.h"

#include <wx/dialog.h>

class wxRadioButton;

class Upload_Mode_Dialog : public wxDialog {
public:
    enum { ID_DIALOG = 10090, ID_AUTO = 10091, ID_FILES = 10092, ID_ARCHIVE = 10093, ID_OK = 10094, ID_CANCEL = 10095 };

    Upload_Mode_Dialog(wxWindow* parent, UploadMode mode);

    // The chosen mode (the given one until the user picks another).
    UploadMode Mode() const;
    void Choose(UploadMode mode);

private:
    wxRadioButton* auto_ = nullptr;
    wxRadioButton* files_ = nullptr;
    wxRadioButton* archive_ = nullptr;
};
