#pragma once
// What both location panels share: the install-location group (an info text, Change for the
// package folder name, the folder label, the folder field and Browse) and its texts, which
// follow the package folder name. The FTP panel speaks of uploading, the local one of saving.
// GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxBoxSizer;
class wxButton;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

class Wizard_Panel_Location : public Wizard_Panel {
public:
    enum class Words { Upload, Save };

    // The folder field, read trimmed.
    wxString FolderValue() const;
    wxTextCtrl* FolderField() const { return folder_; }
    wxButton* ChangeButton() const { return change_; }
    wxButton* BrowseButton() const { return browse_; }
    wxStaticText* InfoText() const { return info_; }
    wxStaticText* FolderLabel() const { return folder_label_; }

    // The install-location texts for the package folder name stored in the engine now.
    void ApplyLocationTexts();
    // Opens the package folder dialog; OK stores and logs the new name. The texts follow either way.
    void ChangePackageFolder();

protected:
    Wizard_Panel_Location(wxWindow* parent, wxWindowID id, MyWizard* wizard, const wxString& title,
                          const wxString& subtitle, Words words);

    // Adds the location group to the content: box title, the ids of Change, the folder field
    // and Browse, and the folder label's tooltip (none when empty). Returns the row that holds
    // the folder field and Browse, for more buttons.
    wxBoxSizer* AddLocationGroup(const wxString& box_title, int change_id, int folder_id, int browse_id,
                                 const wxString& folder_tooltip);
    wxWindow* LocationBox() const;

    MyWizard* wizard_;

private:
    Words words_;
    wxStaticBoxSizer* box_ = nullptr;
    wxStaticText* info_ = nullptr;
    wxButton* change_ = nullptr;
    wxStaticText* folder_label_ = nullptr;
    wxTextCtrl* folder_ = nullptr;
    wxButton* browse_ = nullptr;
};

// Reads a text field as every location field is read: blanks and unprintable characters are
// removed from both ends.
wxString TrimmedValue(const wxTextCtrl* field);
