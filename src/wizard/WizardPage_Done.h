#pragma once
// The last page: tells how the run ended (a failure with its cause and the log one click away;
// the tasks left for a later run when the web server was not running yet), advises on
// permissions the FTP server did not let the installer set, and offers to view the readme and
// to run the configuration tool afterwards.
// Finish carries out those choices and ends the installation with the core's final step
// (CFinalStep): an interactive post-install script opened in the browser, and the installation
// record (saved after a failed installation as well, so that a later run can continue it). Back
// and Cancel are disabled here. GUI thread.
#include "wizard/WizardOrderedPage.h"

class CEngineEvent;
struct remaining_tasks;
class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticText;

class WizardPage_Done : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10059, ID_VIEW_README = 10060, ID_VIEW_LOG = 10061, ID_CONFIGURE = 10074 };
    // Readme files tried in the private folder: Installer-Readme-0.txt ... -9.txt.
    static constexpr int kReadmeNames = 10;

    explicit WizardPage_Done(MyWizard* wizard);

    wxString Heading() const;
    wxString MainText() const;
    wxButton* ViewLog() const { return view_log_; }
    wxCheckBox* ViewReadme() const { return view_readme_; }
    wxCheckBox* RunConfiguration() const { return run_configuration_; }

    // Writes the readme as the first of Installer-Readme-0.txt ... -9.txt that can be created
    // new in folder (never an existing file or a link). The path written, or empty.
    static wxString WriteReadme(const wxString& folder, const wxString& text);

private:
    void BuildLayout();
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void ShowSuccess();
    void ShowFailure();
    void ShowRemaining(const remaining_tasks& remaining);
    void OnPermissionAdvice(CEngineEvent& event);
    void PostPermissionAdvice();
    void OpenReadme();

    wxPanel* panel_ = nullptr;
    wxStaticText* heading_ = nullptr;
    wxStaticText* main_text_ = nullptr;
    wxButton* view_log_ = nullptr;
    wxCheckBox* view_readme_ = nullptr;
    wxCheckBox* run_configuration_ = nullptr;

    wxDECLARE_CLASS(WizardPage_Done);
};
