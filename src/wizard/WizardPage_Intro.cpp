/*
 * Builds the first page of the wizard: an optional picture beside a white panel that holds a
 * heading, a body text, the radio choices and a list of saved installations. The constructor opens
 * the installation records. Each forward arrival fills the list from them and removes the choices
 * that have nothing to act on, or hides the whole choice area when nothing is offered. Every
 * choice or list event decides again whether Next may be pressed. On leaving, OnPageChanging
 * stores the chosen mode, and GetNext loads the selected record into the installer and starts a
 * fresh, upgrade or repair run before asking the page order for the next page.
 */
#include "wizard/WizardPage_Intro.h"

#include "engine/base/UpgradePlan.h"
#include "engine/run/CInstaller.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "gui/DialogFit.h"
#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "wizard/AccountAddress.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPictures.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_CLASS(WizardPage_Intro, wxWizardPage);

WizardPage_Intro::WizardPage_Intro(MyWizard* wizard) : wxWizardPage(wizard), wizard_(wizard)
{
    // The page itself is kept from taking the focus, so it goes to the controls on the panel.
    m_container.DisableSelfFocus();
    // Records are read here once; FillList, SameVersion, RowFits, the Delete key and the loading
    // at Next all work on this one records_ object.
    wizard->Installer().OpenRecords(records_);
    BuildLayout();
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Intro::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Intro::OnPageChanging, this);
    // Binding is by window id on the page, so a choice that RemoveChoice has destroyed simply
    // never sends its event.
    for (int id : {ID_FRESH, ID_CONFIGURE, ID_CONTINUE, ID_UNINSTALL, ID_UPGRADE, ID_REPAIR}) {
        Bind(wxEVT_RADIOBUTTON, &WizardPage_Intro::OnChoiceChanged, this, id);
    }
    // Selecting or clearing a row also runs OnChoiceChanged, because continue, configure, upgrade
    // and repair all depend on which row is selected.
    Bind(wxEVT_LIST_ITEM_SELECTED, &WizardPage_Intro::OnChoiceChanged, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &WizardPage_Intro::OnChoiceChanged, this, ID_LIST);
    Bind(wxEVT_LIST_KEY_DOWN, &WizardPage_Intro::OnListKeyDown, this, ID_LIST);
}

void WizardPage_Intro::BuildLayout()
{
    const package_description& description = wizard_->Description();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    picture_bitmap_ = WelcomePicture(description, *this);
    // Without a picture the white panel takes the whole page (no empty grey column).
    if (picture_bitmap_.IsOk()) {
        // Fixed picture column of 164 by 314 pixels; it takes no share of extra width, so all
        // growth goes to the white panel.
        auto* picture = new wxStaticBitmap(this, wxID_STATIC, picture_bitmap_, wxDefaultPosition, wxSize(164, 314),
                                           wxBORDER_NONE);
        row->Add(picture, 0);
    }

    panel_ = new FocusPassingPanel(this, ID_PANEL);
    panel_->SetBackgroundColour(*wxWHITE);
    row->Add(panel_, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Top spacer that puts the heading below the panel's upper edge.
    column->Add(5, 10);

    heading_ = new wxStaticText(panel_, wxID_STATIC, "a\nb ");  // reserves two lines
    heading_->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                             "Microsoft Sans Serif"));
    column->Add(heading_, 0, wxLEFT | wxRIGHT, 10);
    body_ = new wxStaticText(panel_, wxID_STATIC, wxEmptyString);
    column->Add(body_, 0, wxLEFT | wxTOP | wxRIGHT, 10);
    column->Add(5, 5);

    // The choices get their own sizer so that RemoveChoice can detach one without touching the
    // rest of the column.
    choices_ = new wxBoxSizer(wxVERTICAL);
    fresh_ = new wxRadioButton(panel_, ID_FRESH, Tr("&Fresh install"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    configure_ = new wxRadioButton(panel_, ID_CONFIGURE, Tr("C&onfigure previous install"));
    continue_ = new wxRadioButton(panel_, ID_CONTINUE, Tr("Con&tinue previous install"));
    uninstall_ = new wxRadioButton(panel_, ID_UNINSTALL, Tr("&Uninstall"));
    upgrade_ = new wxRadioButton(panel_, ID_UPGRADE, Tr("U&pgrade previous install"));
    repair_ = new wxRadioButton(panel_, ID_REPAIR, Tr("&Repair previous install"));
    // wxRB_GROUP on the first button makes all six buttons one group, so at most one is on and
    // SelectedMode sees a single mode.
    fresh_->SetValue(true);
    // Display order (fresh, upgrade, repair, configure, continue, uninstall) differs from creation
    // order; the sizer alone decides it.
    for (wxRadioButton* choice : {fresh_, upgrade_, repair_, configure_, continue_, uninstall_})
        choices_->Add(choice, 0, wxALL, 2);
    column->Add(choices_, 0, wxLEFT, 10);

    auto* list_area = new wxBoxSizer(wxVERTICAL);
    list_label_ = new wxStaticText(panel_, wxID_STATIC, Tr("&Select previous installation"));
    list_area->Add(list_label_, 0, wxTOP, 5);
    // Single selection lets SelectedRow take the first selected item as the only one.
    list_ = new wxListCtrl(panel_, ID_LIST, wxDefaultPosition, wxSize(kListWidth, kListHeight),
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    list_area->Add(list_, 1, wxEXPAND | wxALL, 20);
    LinkLabel(list_label_, list_);
    // Why Next is off for a finished installation under "Continue": shown only then.
    continue_note_ = new wxStaticText(panel_, wxID_STATIC, wxEmptyString);
    continue_note_->Hide();
    list_area->Add(continue_note_, 0, wxLEFT | wxRIGHT, 20);
    column->Add(list_area, 1, wxEXPAND | wxLEFT, 20);
    panel_->SetSizer(column);
    SetSizer(row);

    // The texts take the panel's white. Radio buttons stay transparent over it: a background
    // colour of their own hides the dot of the chosen one under some themes.
    for (wxWindow* control : panel_->GetChildren()) {
        if (!dynamic_cast<wxRadioButton*>(control) && !dynamic_cast<wxCheckBox*>(control))
            control->SetBackgroundColour(*wxWHITE);
    }
    // The two-line placeholder is replaced here, after the font is set, so the size was reserved
    // with the heading font.
    heading_->SetLabel(wxString::Format(Tr("Welcome to the %s\nInstallation Wizard"), description.package_name()));
    FitLabelToFont(*heading_);
    SetWrappedLabel(*body_,
                    wxString::Format(Tr("This wizard will install %s onto your local machine or a remote "
                                        "server.\n\nClick Next to continue or Cancel to exit.\n"),
                                     description.package_name()),
                    TextWrapWidth(*this));

    RemoveChoice(uninstall_);  // never offered
    // Configure is only offered when the package has configuration files to edit.
    if (description.config_files().empty()) RemoveChoice(configure_);
}

void WizardPage_Intro::RemoveChoice(wxRadioButton*& choice)
{
    // Null means already removed, so calling it again is harmless; OnPageChanged relies on this
    // when it removes every choice.
    if (!choice) return;
    // Detached before being destroyed, so the sizer never keeps a pointer to a deleted window.
    choices_->Detach(choice);
    const bool was_selected = choice->GetValue();
    choice->Destroy();
    // The member is nulled through the reference, so Choice, SelectedMode and UpdateNextButton see
    // the choice as gone.
    choice = nullptr;
    // A removed selection passes to fresh; if fresh itself is gone no button is on, and
    // SelectedMode still answers fresh.
    if (was_selected && fresh_) fresh_->SetValue(true);
}

wxRadioButton* WizardPage_Intro::Choice(int id) const
{
    switch (id) {
    case ID_FRESH: return fresh_;
    case ID_CONFIGURE: return configure_;
    case ID_CONTINUE: return continue_;
    case ID_UNINSTALL: return uninstall_;
    case ID_UPGRADE: return upgrade_;
    case ID_REPAIR: return repair_;
    default: return nullptr;
    }
}

int WizardPage_Intro::SelectedMode() const
{
    // Each test checks for null first because removed buttons are nulled; when none is on, fresh
    // is the answer.
    if (configure_ && configure_->GetValue()) return kModeConfigure;
    if (continue_ && continue_->GetValue()) return kModeContinue;
    if (uninstall_ && uninstall_->GetValue()) return kModeUninstall;
    if (upgrade_ && upgrade_->GetValue()) return kModeUpgrade;
    if (repair_ && repair_->GetValue()) return kModeRepair;
    return kModeFresh;
}

wxString WizardPage_Intro::Heading() const { return heading_->GetLabel(); }
wxString WizardPage_Intro::Body() const { return body_->GetLabel(); }

long WizardPage_Intro::SelectedRow() const
{
    // Returns -1 when no row is selected or the list does not exist.
    return list_ ? list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

bool WizardPage_Intro::FillList()
{
    // The page has something to offer before any record is read if the package can be configured.
    bool something_to_offer = !wizard_->Description().config_files().empty();
    bool all_complete = true;
    bool other_version = false;
    bool same_version = false;
    // ClearAll removes the columns too, so they are inserted again on every fill.
    list_->ClearAll();
    row_keys_.clear();
    row_steps_.clear();
    int column = 0;
    for (const char* header : {wxTRANSLATE("Domain"), wxTRANSLATE("Directory"), wxTRANSLATE("User"),
                               wxTRANSLATE("Version (stage)")}) {
        list_->InsertColumn(column++, Tr(header));
    }

    long row = 0;
    for (const wxString& key : records_.List()) {
        install_settings settings;
        records_.ReadSettings(key, settings);
        const install_steps steps = records_.ReadSteps(key);
        const wxString domain =
            settings.remote ? AccountAddress(settings.ftp_protocol, settings.ftp_host, settings.ftp_port)
                            : Tr("Local Install");
        const long index = list_->InsertItem(row, domain);
        // Item data holds the row's number at insertion; row_keys_ and row_steps_ are keyed by it,
        // and deleting rows later never renumbers it.
        list_->SetItemData(index, row);
        row_keys_[row] = key;
        row_steps_[row] = steps;
        list_->SetItem(index, 1, (settings.remote ? settings.ftp_dir : settings.local_dir) +
                                     settings.package_folder_name);
        list_->SetItem(index, 2, settings.remote ? settings.ftp_user : wxString());
        // Version column reads as the stored product version followed by the stage in brackets,
        // the stage taken from the saved steps.
        list_->SetItem(index, 3, records_.ReadProductVersion(key) + " (" + Tr(StageOf(steps, settings.remote)) + ")");
        if (IsUnfinished(steps)) {
            something_to_offer = true;
            all_complete = false;
        }
        (SameVersion(key) ? same_version : other_version) = true;
        ++row;
    }
    // With no unfinished record (also with no records at all) continue has nothing to do and is
    // removed.
    if (all_complete) RemoveChoice(continue_);
    // Upgrade for an installation of another version of this package, repair for one of this.
    if (!other_version) RemoveChoice(upgrade_);
    if (!same_version) RemoveChoice(repair_);
    // Any listed record sets one of the version flags, so this is true whenever the list has a
    // row. Example: one finished record of this version removes continue and upgrade, keeps repair
    // and returns true.
    something_to_offer = something_to_offer || other_version || same_version;

    FitColumns();
    return something_to_offer;
}

bool WizardPage_Intro::SameVersion(const wxString& key) const
{
    // A record counts as the same version when UpgradeKindFor rates a move from its version to the
    // package's version as a repair.
    return UpgradeKindFor(records_.ReadProductVersion(key), wizard_->Description().product_version()) ==
           UpgradeKind::Repair;
}

bool WizardPage_Intro::RowFits(long row, int mode) const
{
    if (row < 0) return false;
    // The row is mapped to its record through item data, not the row number, since rows move up
    // after a delete.
    const auto key = row_keys_.find(static_cast<long>(list_->GetItemData(row)));
    if (key == row_keys_.end()) return false;
    // Repair needs the same version and any other mode needs a different one. Example: a record of
    // this version fits repair (true == true) but not upgrade (true == false).
    return SameVersion(key->second) == (mode == kModeRepair);
}

void WizardPage_Intro::FitColumns()
{
    // Each column as wide as its header and its widest entry, and never narrower than the
    // original layout's widths; the list is made wide enough to show them all without a
    // horizontal scroll bar, and the wizard grows with it.
    const int minimum[] = {0, 80, 50, 0};
    // Sum of the column widths, used to size the list so no horizontal scroll bar appears.
    int total = 0;
    for (int column = 0; column < list_->GetColumnCount() && column < 4; ++column) {
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
        // With no rows, autosizing to the entries gives nothing useful, so 0 is used and the
        // header and minimum decide.
        const int entries = list_->GetItemCount() > 0 ? list_->GetColumnWidth(column) : 0;
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        // Example: widest entry 120, header 60, minimum 80 gives a width of 120.
        const int width = std::max({entries, list_->GetColumnWidth(column), minimum[column]});
        list_->SetColumnWidth(column, width);
        total += width;
    }
    const int frame = list_->GetSize().x - list_->GetClientSize().x;
    const int scroll_bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_);
    // Adds the list's border, room for a vertical scroll bar and 4 pixels of slack to the columns,
    // and never goes below kListWidth.
    list_->SetMinSize(wxSize(std::max(kListWidth, total + frame + std::max(scroll_bar, 0) + 4), RowsHeight()));
    panel_->Layout();
    wizard_->UpdateMinimumSize();
}

int WizardPage_Intro::RowsHeight() const
{
    // Every row whole, up to kShownRows of them; more scroll. The height of the header and the
    // rows is taken from the list itself (fonts and themes differ).
    const int count = list_->GetItemCount();
    // An empty list, or one whose row rectangle cannot be read yet, keeps the default height.
    if (count == 0) return kListHeight;
    wxRect last;
    if (!list_->GetItemRect(std::min(count, kShownRows) - 1, last)) return kListHeight;
    const int frame = list_->GetSize().y - list_->GetClientSize().y;
    const int scroll_bar = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, list_), 0);
    // GetBottom is inclusive, hence +1. Example: last shown row ending at 70, border 4, scroll bar
    // 17: 71 + 4 + 17 + 4 = 96, so the floor of 100 applies.
    return std::max(kListHeight, last.GetBottom() + 1 + frame + scroll_bar + 4);
}

void WizardPage_Intro::OnPageChanged(wxWizardEvent& event)
{
    // Next may have been disabled by UpdateNextButton before, so every arrival starts with it
    // enabled.
    wizard_->NextButton()->Enable();
    // Only forward arrivals refill the list and prune the choices; coming back keeps the page as
    // the user left it.
    if (event.GetDirection()) {
        no_previous_installations_ = true;
        // FillList runs only when records exist; its result decides whether the choice area stays.
        if (records_.HasRecords() && FillList()) {
            no_previous_installations_ = false;
            SetWrappedLabel(*body_,
                            Tr("A previous installation of this package has been detected.\n") +
                                Tr("Choose an option below to modify an existing installation or\ninstall a "
                                   "fresh copy.\n"),
                            TextWrapWidth(*this));
            // Fresh is reselected because the prune in FillList may have moved or cleared the
            // selection.
            if (fresh_) fresh_->SetValue(true);
        }
        // With nothing to offer, every choice is removed, fresh included, and the list is hidden,
        // so SelectedMode answers fresh and only the welcome text remains. The removal cannot be
        // undone later.
        if (no_previous_installations_) {
            RemoveChoice(configure_);
            RemoveChoice(continue_);
            RemoveChoice(upgrade_);
            RemoveChoice(repair_);
            RemoveChoice(fresh_);
            list_->Hide();
            list_label_->Hide();
        }
        panel_->Layout();
        Layout();
        // The wizard may need to grow to fit the widened list or the new body text.
        wizard_->UpdateMinimumSize();
        // The list's header and row heights are the toolkit's only once it is laid out and shown.
        if (list_->IsShown()) CallAfter([this] { FitListHeight(); });
    }
    event.Skip();
}

void WizardPage_Intro::FitListHeight()
{
    const int height = RowsHeight();
    // The list only ever grows here; a computed height that is not larger than the current minimum
    // changes nothing.
    if (height <= list_->GetMinSize().y) return;
    list_->SetMinSize(wxSize(list_->GetMinSize().x, height));
    panel_->Layout();
    Layout();
    wizard_->UpdateMinimumSize();
}

void WizardPage_Intro::OnChoiceChanged(wxCommandEvent& event)
{
    // Any change to a choice or row lets the next GetNext load the selection again.
    selection_fresh_ = true;
    list_->Enable();
    list_label_->Enable();
    list_->SetBackgroundColour(*wxWHITE);
    UpdateNextButton();
    event.Skip();
}

void WizardPage_Intro::UpdateNextButton()
{
    const long row = SelectedRow();
    bool enable = true;
    switch (SelectedMode()) {
    case kModeContinue:
        if (row < 0) {
            enable = false;
        } else {
            // operator[] on row_steps_ is keyed by item data, which FillList set for every row.
            const install_steps& steps = row_steps_[list_->GetItemData(row)];
            // Continue stays possible while any of the three steps (package upload, product check,
            // post-install script) is not done.
            enable = !(steps.package_uploaded && steps.product_verified && steps.post_install_script);
        }
        break;
    case kModeConfigure:
        enable = row >= 0;
        break;
    case kModeUpgrade:
    case kModeRepair:
        enable = RowFits(row, SelectedMode());
        break;
    // Fresh always allows Next.
    default:
        break;
    }
    wizard_->NextButton()->Enable(enable);
    // Example: Continue with a row whose three steps are all done gives enable false, so finished
    // is true and the note appears.
    const bool finished = SelectedMode() == kModeContinue && row >= 0 && !enable;
    // The note is set and the panel laid out only when its visibility has to change.
    if (finished != continue_note_->IsShown()) {
        SetWrappedLabel(*continue_note_,
                        Tr("This installation is complete: there is nothing left to continue.") + "\n" +
                            Tr("Choose another installation, or Fresh install to install it again."),
                        TextWrapWidth(*this));
        continue_note_->Show(finished);
        panel_->Layout();
    }
}

void WizardPage_Intro::OnListKeyDown(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    const long row = SelectedRow();
    // Other keys, or Delete without a selection, go on to the list's own handling.
    if ((key != WXK_DELETE && key != WXK_BACK) || row < 0) {
        event.Skip();
        return;
    }
    // The record is deleted from the store as well as from the list, so it stays gone in later
    // runs.
    records_.Delete(row_keys_[list_->GetItemData(row)]);
    list_->DeleteItem(row);
    const long count = list_->GetItemCount();
    if (count > 0) {
        // Selects the row that moved into the deleted row's place, or the new last row. Example:
        // three rows, deleting row 2 leaves two, so row 1 is selected.
        list_->SetItemState(row < count ? row : count - 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

void WizardPage_Intro::OnPageChanging(wxWizardEvent& event)
{
    const int old_mode = wizard_->InstallMode();
    const int new_mode = SelectedMode();
    // The mode is stored whichever way the page is left.
    wizard_->SetInstallMode(new_mode);
    // Leaving another mode for fresh makes the installer forget the location it had.
    if (new_mode == kModeFresh && old_mode != kModeFresh) wizard_->Installer().ForgetLocation();
    // Leaving forward marks the selection as used, so GetNext does not load it again until a
    // choice event sets the flag.
    if (event.GetDirection()) selection_fresh_ = false;
    event.Skip();
}

wxWizardPage* WizardPage_Intro::GetNext() const
{
    // The toolkit's interface is const; choosing the next page loads the selection.
    return const_cast<WizardPage_Intro*>(this)->LoadAndChooseNext();
}

wxWizardPage* WizardPage_Intro::LoadAndChooseNext()
{
    CInstaller& installer = wizard_->Installer();
    const long row = SelectedRow();
    // The wizard learns whether a row was selected even when nothing is loaded.
    wizard_->SetPreviousSelected(row >= 0);
    if (row >= 0 && selection_fresh_) {
        installer.SetFtpPassword(wxString());  // never saved: the FTP account page asks again
        bool passive = true;
        // passive starts true, so active mode is only set when Load succeeds and reports a
        // non-passive setting.
        if (records_.Load(row_keys_[list_->GetItemData(row)], &passive)) SetActiveMode(!passive);
        // The settings loaded from the record are handed to the wizard as the previous
        // installation's summary.
        wizard_->SetPreviousSummary(installer.TakeSettings());
    }
    const int mode = SelectedMode();
    if (mode == kModeFresh && selection_fresh_) {
        installer.BeginFreshInstallation();
    }
    // Upgrade or repair starts only for a row that fits the mode; otherwise any non-fresh mode
    // clears earlier upgrade state, while fresh leaves it untouched.
    if ((mode == kModeUpgrade || mode == kModeRepair) && RowFits(row, mode)) {
        const wxString& key = row_keys_[list_->GetItemData(row)];
        if (mode == kModeUpgrade) installer.BeginUpgrade(key);
        else installer.BeginRepair(key);
    } else if (mode != kModeFresh) {
        installer.ForgetUpgrade();
    }
    PageOrderInputs inputs = wizard_->OrderInputs();
    inputs.mode = mode;
    inputs.previous_selected = row >= 0;
    // The next page comes from the page order, given the wizard's inputs with this page's mode and
    // whether a row was selected.
    return wizard_->Page(PageOrder::Next(WizardPageId::Intro, inputs));
}
