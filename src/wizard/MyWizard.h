#pragma once
// The installer's main window: a modal wizard that owns the ten pages, decides the page order
// (through PageOrder), and handles Cancel with the exit prompt and rollback, closing the window
// (Finish on the Done page, Cancel elsewhere), Help, the end of a rollback, the hidden
// log-folder shortcut and the error-report step of the pages.
// Created by start-up, runs modally on the GUI thread; every member is used on that thread
// except the removal callback, which only queues an event.
#include "state/install_settings.h"
#include "wizard/PageOrder.h"

#include <wx/wizard.h>

#include <array>
#include <memory>

class CEngineEvent;
class CInstaller;
class package_description;
class wxLocale;
class wxStaticText;
class wxBusyCursor;
class WizardPage_Intro;
class WizardPage_Local_Remote;

class MyWizard : public wxWizard {
public:
    enum { ID_WIZARD = 10000 };

    MyWizard(wxWindow* parent, CInstaller* installer, package_description* description,
             const wxString& driver_path, const wxString& executable_path, bool* configure_afterwards,
             wxLocale* locale, wxWindowID id = ID_WIZARD, const wxPoint& pos = wxDefaultPosition);
    ~MyWizard() override;

    // Runs the wizard from the intro page until Finish or the end of a Cancel.
    bool Run();

    CInstaller& Installer() { return *installer_; }
    package_description& Description() { return *description_; }
    wxWizardPage* Page(WizardPageId id) const;
    WizardPageId IdOf(const wxWizardPage* page) const;
    // The pages' previous/next functions: the page-order rules with the inputs of this moment.
    wxWizardPage* NextPage(WizardPageId from) const;
    wxWizardPage* PreviousPage(WizardPageId from) const;
    PageOrderInputs OrderInputs() const;

    wxButton* BackButton() const { return m_btnPrev; }
    wxButton* NextButton() const { return m_btnNext; }
    wxButton* CancelButton() const;
    wxButton* HelpButton() const;

    // Wizard-wide state shared by the pages.
    int InstallMode() const { return install_mode_; }
    void SetInstallMode(int mode) { install_mode_ = mode; }
    bool PreviousSelected() const { return previous_selected_; }
    void SetPreviousSelected(bool selected) { previous_selected_ = selected; }
    const install_settings& PreviousSummary() const { return previous_summary_; }
    void SetPreviousSummary(const install_settings& summary) { previous_summary_ = summary; }
    bool WebAddressFound() const { return web_address_found_; }
    void SetWebAddressFound(bool found) { web_address_found_ = found; }
    int StageCode() const { return stage_code_; }
    void SetStageCode(int code) { stage_code_ = code; }
    bool InstallationFailed() const { return installation_failed_; }
    void SetInstallationFailed(bool failed) { installation_failed_ = failed; }
    // Why the installation failed, as the log has it (may be empty).
    const wxString& FailureCause() const { return failure_cause_; }
    void SetFailureCause(const wxString& cause) { failure_cause_ = cause; }
    bool RollbackStarted() const { return rollback_started_; }
    void SetConfigureAfterwards(bool configure) { *configure_afterwards_ = configure; }

    // The error-report step: shows an engine error in CErrorDlg, sends the log when asked and
    // answers a waiting worker (0 after OK/Retry, 2 after Cancel) unless the caller does
    // (answer_worker false: the installation sequence passes the answer on). Returns the
    // dialog's code. With needs_answer the dialog asks Retry or Cancel.
    int ShowErrorReport(const wxString& text, bool offer_report, bool needs_answer, int extra,
                        bool answer_worker = true);

    // Makes the window's smallest size follow its pages' content again (after a page grew).
    void UpdateMinimumSize();

    // Puts the keyboard on the current page's first field or main choice (see FirstField), or
    // on Next, or Cancel, when the page has none. Done whenever a page is shown.
    void FocusFirstField();

    // The exit prompt of a Cancel; true when the user confirmed. Public for the tests.
    bool ConfirmExit();
    // The prompt of Back while the installation runs; true when the user wants to stop it.
    bool ConfirmGoBack();

protected:
    void DoCreateControls() override;

private:
    struct RemovalReceiver;

    void CreatePages();
    void CreateProductLabel();
    void ArrangeTabOrder();
    void OnCancel(wxWizardEvent& event);
    void OnClose(wxCloseEvent& event);
    bool ConfirmStop(const wxString& prompt);
    void EndWizard(int code);
    void OnHelp(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnRollbackFinished(CEngineEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void StartRollback();

    CInstaller* installer_;
    package_description* description_;
    bool* configure_afterwards_;
    wxString driver_path_;
    wxString executable_path_;
    wxLocale* locale_;

    std::array<wxWizardPage*, 10> pages_{};
    wxStaticText* product_label_ = nullptr;
    wxRect product_label_rect_;

    bool rollback_started_ = false;
    bool previous_selected_ = false;
    install_settings previous_summary_;
    bool web_address_found_ = false;
    int stage_code_ = -1;
    bool installation_failed_ = false;
    wxString failure_cause_;
    int install_mode_ = kModeFresh;
    std::unique_ptr<wxBusyCursor> busy_;
    std::shared_ptr<RemovalReceiver> removal_receiver_;

    wxDECLARE_CLASS(MyWizard);
};
