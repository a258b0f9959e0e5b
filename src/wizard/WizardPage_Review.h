#pragma once
// The review page: the last page before the installation starts. It shows a summary of what is
// about to happen (installation type, FTP or local destination, what the tests found out about
// the FTP server and the web server) and relabels Next "Install". GUI thread.
#include "wizard/WizardOrderedPage.h"

struct engine_settings;
struct server_capabilities;
class Wizard_Panel;
class wxTextCtrl;

class WizardPage_Review : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10048, ID_SUMMARY = 10049 };

    explicit WizardPage_Review(MyWizard* wizard);

    // The summary for these settings and capabilities (texts translated).
    static wxString Summary(const engine_settings& settings, const server_capabilities& caps);
    wxString SummaryText() const;

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);

    wxTextCtrl* summary_ = nullptr;

    wxDECLARE_CLASS(WizardPage_Review);
};
