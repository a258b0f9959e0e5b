// Not a check: draws the FTP account page (for FTP, with the warning about an unencrypted server
// at the smallest size, and for SFTP at the normal and the smallest size), the SFTP host key
// question, the install location page, the package folder dialog and the FTP folder browser (on a
// real vsftpd) in English and German and saves pictures of them for review
// (bench/screenshots.sh). Runs only when TARNWICK_SCREENSHOT_DIR names the folder.
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "LocationTestSupport.h"
#include "Screenshot.h"

#include "ftp/FtpTlsPeer.h"
#include "gui/CFTPBrowserDlg.h"
#include "ftp/SftpFailure.h"
#include "support/support.h"
#include "support/FtpDaemon.h"
#include "translation/Translate.h"
#include "translation/localised_files.h"
#include "wizard/Package_Folder_Dialog.h"
#include "wizard/WizardPage_FTP_Account.h"
#include "wizard/Wizard_Panel_FTP_Account.h"
#include "support/EngineTestAccess.h"

#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>

namespace {

// Saves the picture and names it for bench/screenshots.sh.
void Save(wxWindow& window, const wxString& path)
{
    guitest::SaveScreenshot(window, path);
    std::printf("screenshots: %s\n", path.utf8_str().data());
}

class ScreenshotLocation : public guitest::LocationPagesTest {
protected:
    // Runs the wizard from page as a user sees it and saves its picture.
    void ShootPage(WizardPageId page, const wxString& path, const std::function<void()>& prepare)
    {
        MyWizard& wizard = Wizard();
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            prepare();
            Save(wizard, path);
            wizard.EndModal(wxID_CANCEL);
        });
        timer.StartOnce(300);
        wizard.RunWizard(wizard.Page(page));
    }
    // The toolkit's own message box as the user sees it, saved and closed from the outside (it
    // runs a loop of its own): the window found by its caption, the package name.
    void ShootQuestion(const wxString& text, const wxString& path)
    {
        wxTimer timer;
        int waited = 0;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (++waited < 10) return;
            timer.Stop();
            const std::string command =
                "id=$(xdotool search --name '^Tarnwick Sample$' | tail -1) && import -window \"$id\" '" +
                std::string(path.utf8_str()) + "'; xdotool windowfocus --sync \"$id\" key Escape";
            testsupport::RunCommand(command);
            std::printf("screenshots: %s\n", path.utf8_str().data());
        });
        timer.Start(100);
        wxMessageBox(text, "Tarnwick Sample", wxYES_NO | wxICON_WARNING);
    }
    void NewWizard()
    {
        if (wizard_) {
            // Off the screen before the next one is drawn where it stood.
            wizard_->Hide();
            wizard_->Destroy();
        }
        guitest::Pump();
        wxYield();
        wizard_ = nullptr;
    }
};

}  // namespace

TEST_F(ScreenshotLocation, PagesDialogsAndBrowser)
{
    wxString folder;
    if (!wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder)) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";

    testsupport::FtpDaemon ftp;
    const bool have_ftp = ftp.Start(InSandbox("ftp"));
    if (have_ftp) {
        for (const char* sub : {"public_html/shop/images", "public_html/blog", "logs", "mail", "tmp"})
            std::filesystem::create_directories(ftp.AccountFolder() + "/../" + sub);
    }

    for (const char* language : {"en", "de"}) {
        std::unique_ptr<wxLocale> locale;
        if (wxString(language) == "de") {
            locale = SetUpLocale("de_DE", installer_->LocalisedFiles().FilesFolder(), wxLANGUAGE_GERMAN);
        }
        const wxString suffix = wxString("-") + language + ".png";
        NewWizard();
        engine_settings& settings = EngineTestAccess::Settings(*installer_);
        settings.remote = true;
        settings.ftp_host = "ftp.example.org";
        settings.ftp_user = "shopkeeper";
        settings.ftp_password = "secret";
        settings.ftp_dir = "public_html/";
        ShootPage(WizardPageId::FTP_Account, folder + "/11-ftp-account" + suffix, [] {});
        // With the warning that the server offers no encryption, at the smallest size.
        NewWizard();
        ShootPage(WizardPageId::FTP_Account, folder + "/11-ftp-account-unencrypted-smallest" + suffix, [this] {
            dynamic_cast<WizardPage_FTP_Account*>(Wizard().Page(WizardPageId::FTP_Account))
                ->Panel()
                ->SetEncryptionWarning(UnencryptedFtpNotice());
            Wizard().SetSize(Wizard().GetMinSize());
            guitest::Settle(&Wizard());
        });

        NewWizard();
        settings.ftp_protocol = FtpProtocol::Sftp;
        settings.ftp_port = DefaultFtpPort(FtpProtocol::Sftp);
        settings.ftp_host = "sftp.example.org";
        settings.ssh_key_file = "/home/shopkeeper/.ssh/id_ed25519";
        settings.ssh_passphrase = "secret";
        ShootPage(WizardPageId::FTP_Account, folder + "/11-ftp-account-sftp" + suffix, [] {});
        NewWizard();
        ShootPage(WizardPageId::FTP_Account, folder + "/11-ftp-account-sftp-smallest" + suffix, [this] {
            Wizard().SetSize(Wizard().GetMinSize());
            guitest::Settle(&Wizard());
        });
        ShootQuestion(TrustHostKeyQuestion("ssh-ed25519", "SHA256:9eXbT0vR2pQmZk4J7wYc1LhN6sUoA3fDgKiE8rBtV5M"),
                      folder + "/11-sftp-host-key" + suffix);
        settings.ftp_protocol = FtpProtocol::Ftp;
        settings.ftp_port = DefaultFtpPort(FtpProtocol::Ftp);
        settings.ssh_key_file.clear();
        settings.ssh_passphrase.clear();

        NewWizard();
        settings.remote = false;
        settings.local_dir = "/var/www/html/";
        ShootPage(WizardPageId::Install_Loc, folder + "/12-install-location" + suffix, [] {});

        Package_Folder_Dialog dialog(nullptr, settings.package_folder_name, Package_Folder_Dialog::ID_DIALOG,
                                     Translate("Package Folder"), wxDefaultPosition, wxSize(300, 150));
        dialog.Centre();
        dialog.Show();
        Save(dialog, folder + "/13-package-folder" + suffix);
        dialog.Hide();

        if (have_ftp) {
            CFTPBrowserDlg browser(nullptr, &installer_->Log(), ftp.Host(), ftp.User(), ftp.Password(), "/",
                                   ftp.Port(), "Tarnwick Sample", CFTPBrowserDlg::ID_DIALOG,
                                   Translate("Browse for FTP folder"), wxDefaultPosition, wxSize(400, 300));
            browser.Centre();
            browser.Show();
            const wxTreeItemId root = browser.Tree()->GetRootItem();
            guitest::Until([&] { return browser.IsListed(root); }, 30000);
            const wxTreeItemId web = browser.FindChild(root, "public_html");
            guitest::Until([&] { return web.IsOk() && browser.IsListed(web); }, 30000);
            if (web.IsOk()) browser.Tree()->Expand(web);
            Save(browser, folder + "/14-ftp-browser" + suffix);
            browser.Finish(false);
        }
        NewWizard();
    }
}
