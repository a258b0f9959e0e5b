#pragma once
// The first page: welcomes the user with the product's picture, name and version and, when the
// store holds earlier installations of this package that still offer something to do, lists
// them with the choices fresh / configure / continue. Its next-page function loads the chosen
// installation into the engine. Delete or Backspace in the list forgets a saved installation.
// GUI thread.
#include "state/install_records.h"
#include "state/install_steps.h"

#include <wx/wizard.h>

#include <map>

class MyWizard;
class wxBoxSizer;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;

class WizardPage_Intro : public wxWizardPage {
public:
    enum {
        ID_PANEL = 10002,
        ID_LIST = 10001,
        ID_FRESH = 10063,
        ID_CONFIGURE = 10068,
        ID_CONTINUE = 10062,
        ID_UNINSTALL = 10064,
        ID_UPGRADE = 10065,
        ID_REPAIR = 10066
    };

    explicit WizardPage_Intro(MyWizard* wizard);

    wxWizardPage* GetPrev() const override { return nullptr; }
    // Also loads the selected installation (see the class comment); the toolkit calls it when
    // the page is shown and when Next is pressed.
    wxWizardPage* GetNext() const override;

    // The install mode of the selected choice; fresh when no choice is left.
    int SelectedMode() const;
    wxRadioButton* Choice(int id) const;  // null once removed
    wxListCtrl* List() const { return list_; }
    wxString Heading() const;
    wxString Body() const;
    const wxBitmap& Picture() const { return picture_bitmap_; }
    // The note shown under the list while a finished installation is chosen to continue.
    wxStaticText* ContinueNote() const { return continue_note_; }

private:
    static constexpr int kListWidth = 315;
    static constexpr int kListHeight = 100;
    static constexpr int kShownRows = 8;

    void BuildLayout();
    void FitColumns();
    int RowsHeight() const;
    void FitListHeight();
    void RemoveChoice(wxRadioButton*& choice);
    bool SameVersion(const wxString& key) const;
    bool FillList();
    long SelectedRow() const;
    wxWizardPage* LoadAndChooseNext();
    void UpdateNextButton();
    // Whether the installation of the row may be upgraded (another version) or repaired (this one).
    bool RowFits(long row, int mode) const;

    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnChoiceChanged(wxCommandEvent& event);
    void OnListKeyDown(wxListEvent& event);

    MyWizard* wizard_;
    install_records records_;
    wxBitmap picture_bitmap_;
    wxPanel* panel_ = nullptr;
    wxStaticText* heading_ = nullptr;
    wxStaticText* body_ = nullptr;
    wxBoxSizer* choices_ = nullptr;
    wxRadioButton* fresh_ = nullptr;
    wxRadioButton* configure_ = nullptr;
    wxRadioButton* continue_ = nullptr;
    wxRadioButton* uninstall_ = nullptr;
    wxRadioButton* upgrade_ = nullptr;
    wxRadioButton* repair_ = nullptr;
    wxStaticText* list_label_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxStaticText* continue_note_ = nullptr;
    // Item data of a row -> record key and steps; item data is never renumbered.
    std::map<long, wxString> row_keys_;
    std::map<long, install_steps> row_steps_;
    bool no_previous_installations_ = true;
    bool selection_fresh_ = true;

    wxDECLARE_CLASS(WizardPage_Intro);
};
