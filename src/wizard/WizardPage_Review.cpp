/*
 * Builds the review page: a read-only summary of the engine's settings and the server's
 * capabilities, rebuilt on each arrival, with Next relabelled Install while the page is shown.
 * Summary only reads its two arguments and builds the text, so it can be called without the page.
 */
#include "wizard/WizardPage_Review.h"

#include "engine/run/CInstaller.h"
#include "engine/base/ProgressTexts.h"
#include "gui/GuiText.h"
#include "wizard/AccountAddress.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(WizardPage_Review, wxWizardPageSimple);

namespace {
// Panel with a title, a subtitle, a summary box and a footer; the page keeps only the summary
// control.
class Wizard_Panel_Review : public Wizard_Panel {
public:
    Wizard_Panel_Review(wxWindow* parent, wxWindowID id, MyWizard* wizard)
        : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("Ready to Install"), wxTRANSLATE("Installation may now proceed"))
    {
        // Read-only, and without wrapping so the tab-aligned columns of the summary stay on their
        // lines.
        summary_ = new wxTextCtrl(Content(), WizardPage_Review::ID_SUMMARY, wxEmptyString, wxDefaultPosition,
                                  wxSize(-1, 150), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
        ContentSizer()->Add(summary_, 1, wxEXPAND | wxALL, 10);
        AddFooter(wxTRANSLATE("Click Back to make changes, or Install to begin installation."));
    }
    wxTextCtrl* summary_;
};

// Translated yes or no for the boolean fields of the summary.
wxString YesNo(bool yes) { return yes ? Tr("yes") : Tr("no"); }
}  // namespace

WizardPage_Review::WizardPage_Review(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Review)
{
    auto* panel = new Wizard_Panel_Review(this, ID_PANEL, wizard);
    summary_ = panel->summary_;
    PlacePanel(panel);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Review::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Review::OnPageChanging, this);
}

wxString WizardPage_Review::Summary(const engine_settings& settings, const server_capabilities& caps)
{
    wxString text = Tr("Installation type:") + "\n\t" + (settings.remote ? Tr("Remote install") : Tr("Local install")) +
                    "\n\n";
    if (settings.remote) {
        text += Tr("FTP settings:") + "\n";
        text += "\t" + Tr("Host:") + "\t\t" + AccountAddress(settings.ftp_protocol, settings.ftp_host, settings.ftp_port) +
                "\n";
        text += "\t" + Tr("User:") + "\t\t" + settings.ftp_user + "\n";
        // The password shows as asterisks of the same length. Example: a six-character password
        // shows as six asterisks.
        text += "\t" + Tr("Password:") + "\t" + wxString('*', settings.ftp_password.length()) + "\n";
        // The package folder name is appended directly to the FTP directory, as on the intro
        // page's list.
        text += "\t" + Tr("Directory:") + "\t\t" + settings.ftp_dir + settings.package_folder_name + "\n\n";
        text += Tr("FTP Server Attributes:") + "\n\t" + Tr("Set Permissions:") + "\t" + YesNo(caps.chmod_works) +
                "\n\n";
    } else {
        text += Tr("Destination Location:") + "\n\t" + settings.local_dir + settings.package_folder_name + "\n\n";
    }
    if (settings.http_enabled) {
        text += Tr("HTTP Settings:") + "\n\t" + Tr("Directory URL:") + "\t" + settings.http_url + "\n\n";
        text += Tr("Web Server Attributes:") + "\n\t" + Tr("Server Software:") + "\t" +
                ServerSoftwareText(caps.server_software) + "\n\n";
        text += Tr("Server PHP Attributes:") + "\n\t" + Tr("PHP Version:") + "\t" +
                wxString::Format("%i.%i.%i\n", caps.php_major, caps.php_minor, caps.php_patch);
        text += "\t" + Tr("Ext Folder:") + "\t" + caps.extension_folder + "\n";
        text += "\t" + Tr("Quorvex Loaders") + "\n\t" + Tr("Installed:") + "\t\t";
        if (caps.loaders_present) {
            // Run-time loading is reported as yes when the loaders are present but not loaded.
            text += wxString::Format("%i.%i\n", caps.loader_major, caps.loader_minor) + "\t" +
                    Tr("Run-time Loading:") + "\t" + YesNo(!caps.loaders_loaded);
        } else {
            text += Tr("no");
        }
        text += "\n";
    }
    return text;
}

wxString WizardPage_Review::SummaryText() const { return summary_->GetValue(); }

void WizardPage_Review::OnPageChanged(wxWizardEvent& event)
{
    wizard_->NextButton()->SetLabel(Tr("&Install"));
    CInstaller& installer = wizard_->Installer();
    // Rebuilt on every arrival, so changes made on earlier pages appear after going back and
    // forth.
    summary_->SetValue(Summary(installer.Settings(), installer.Capabilities()));
    event.Skip();
}

void WizardPage_Review::OnPageChanging(wxWizardEvent& event)
{
    // The Next label is restored only when going back; going forward leaves it as Install.
    if (!event.GetDirection()) wizard_->NextButton()->SetLabel(Tr("&Next >"));
    event.Skip();
}
