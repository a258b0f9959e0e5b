/*
 * Shows the driver's real wizard pages and dialogs over the built sample package for layout checks
 * and screenshots. The constructor points the configuration home into the sandbox, opens the
 * engine and the locale, and records in problem_ whatever makes the session unusable.
 * SaveInstallations writes records for the intro page's list. WalkWizard runs the wizard modally
 * and steps through its early pages from inside the modal loop, while WalkDialogs builds each
 * other dialog in turn for the visitor.
 */
#include "SampleSession.h"

#include "GuiTestSupport.h"
#include "SampleWizard.h"
#include "LayoutCheck.h"

#include "config/CConfigurator.h"
#include "config/CEditor.h"
#include "engine/run/CInstaller.h"
#include "gui/CHTTPAuthDlg.h"
#include "report/CContactDetailsDlg.h"
#include "report/CErrorDlg.h"
#include "state/install_records.h"
#include "translation/Translate.h"
#include "translation/localised_files.h"
#include "wizard/MyWizard.h"
#include "wizard/Package_Folder_Dialog.h"
#include "wizard/WizardPage_IntroFile.h"
#include "wizard/Wizard_Panel_Intro_File.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <filesystem>

namespace guitest {

using P = WizardPageId;

SampleSession::SampleSession(const std::string& sandbox, const UiLanguage& language)
    : sandbox_(sandbox), package_(testsupport::BinaryDir() + "/sample/tarnwick-sample.run")
{
    // Both variables are set before the engine is created, so the engine and every window made
    // later see them from the start.
    wxSetEnv("XDG_CONFIG_HOME", sandbox_ + "/config");
    wxSetEnv("TARNWICK_OPENER", "/bin/true");
    installer_ = OpenDriverEngine(sandbox_, package_, table_, description_);
    if (!installer_) {
        problem_ = "cannot read the sample package " + package_;
        return;
    }
    locale_ = SetUpLocale("", installer_->LocalisedFiles().FilesFolder(), language.language);
    // English US is exempt, its texts being the untranslated ones. For any other language, "&Next
    // >" coming back unchanged means the catalog lacks that language.
    if (language.language != wxLANGUAGE_ENGLISH_US && Translate("&Next >") == "&Next >")
        problem_ = std::string("the sample package's catalog gives no ") + language.name + " texts";
}

// Pending events are handled first. Then the engine is released before the locale, whereas members
// left to themselves go in reverse declaration order, locale first.
SampleSession::~SampleSession()
{
    Pump();
    installer_.reset();
    locale_.reset();
}

void SampleSession::SaveInstallations()
{
    // Two records differing in type, folder and progress. The remote one has only its first step
    // flag set and the package's own version; the local one is verified and gives 0.9 as an
    // earlier version.
    struct Saved {
        bool remote;
        const char* folder;
        bool verified;
        bool earlier_version;  // offers the upgrade; one of the package's own version, the repair
    };
    for (const Saved& saved : {Saved{true, "/home/webmaster/public_html/", false, false},
                               Saved{false, "/var/www/html/", true, true}}) {
        engine_settings settings;
        settings.remote = saved.remote;
        settings.ftp_host = "ftp.example.org";
        settings.ftp_user = "webmaster";
        settings.ftp_dir = saved.folder;
        settings.local_dir = saved.folder;
        settings.package_folder_name = "tarnwick-sample";
        settings.steps = {true, saved.verified, saved.verified, false};
        record_package package;
        package.package_id = description_.package_id();
        package.package_name = description_.package_name();
        package.tarnwick_version = description_.tarnwick_version();
        package.product_version = saved.earlier_version ? "0.9" : description_.product_version();
        install_records records;
        records.Open(settings, package);
        records.Save(true);
    }
}

void SampleSession::WalkWizard(const std::function<void(MyWizard& wizard, const std::string& page)>& visit)
{
    bool configure = false;
    MyWizard* wizard = NewDriverWizard(*installer_, description_, sandbox_, package_, &configure, locale_.get());
    // When the wizard itself comes up, the walk is queued with CallAfter so it runs inside the
    // wizard's modal loop. Any other dialog gets wxID_CANCEL and the wizard wxID_NONE, and the
    // walk ends the loop itself with EndModal.
    ModalScript script({}, [&](wxDialog* dialog) {
        if (dialog != wizard) return static_cast<int>(wxID_CANCEL);
        wizard->CallAfter([&] {
            // Taken before any visit, because visit may resize the window; each page is then shown
            // at this size.
            const wxSize normal = wizard->GetSize();
            auto show = [&](P page, bool forward, const std::string& name) {
                wizard->SetSize(normal);
                // Only when the page is not already current. For notes-outside the notes page
                // stays current, so that step just settles and visits it as ShowExternal left it.
                if (wizard->GetCurrentPage() != wizard->Page(page)) wizard->ShowPage(wizard->Page(page), forward);
                Settle(wizard);
                visit(*wizard, name);
            };
            show(P::Intro, true, "intro");
            show(P::License, true, "licence");
            show(P::IntroFile, true, "notes");
            auto* notes = dynamic_cast<Wizard_Panel_Intro_File*>(
                wizard->Page(P::IntroFile)->FindWindow(WizardPage_IntroFile::ID_PANEL));
            // Without the notes panel the notes-outside step is skipped and the walk goes on.
            if (notes) {
                notes->ShowExternal();
                show(P::IntroFile, false, "notes-outside");
            }
            show(P::Local_Remote, true, "installation-type");
            // Backwards, so that no page checks its empty entries on the way.
            show(P::Install_Loc, false, "install-location");
            show(P::FTP_Account, false, "ftp-account");
            wizard->EndModal(wxID_CANCEL);
        });
        return static_cast<int>(wxID_NONE);
    });
    wizard->Run();
    // Run returns after EndModal, and the pump lets the wizard's deferred destruction happen
    // before anything else.
    wizard->Destroy();
    Pump();
}

MyWizard* SampleSession::NewWizard(bool* configure)
{
    return NewDriverWizard(*installer_, description_, sandbox_, package_, configure, locale_.get());
}

void SampleSession::WalkDialogs(
    const std::function<void(wxDialog& dialog, const std::string& name, wxSize asked)>& visit)
{
    CErrorDlg::ResetRunFlagsForTesting();
    const long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    const wxString failure = Translate("Unable to connect to the FTP server.");
    const wxString question = "\n\n" + Translate("Would you like to send a log of this setup procedure\nto the "
                                                 "provider of this installer in order to report this event?");
    const wxString title = description_.package_name();
    // makers, names and asked are parallel arrays: entry i of each belongs to the same dialog, and
    // asked repeats the size that maker passes. A new dialog needs an entry in all three at the
    // same position.
    const std::vector<std::function<wxDialog*()>> makers = {
        [&] { return new CErrorDlg(nullptr, nullptr, true, true, failure + question + "\n", title, wxDefaultPosition,
                                   wxSize(400, 100), style); },
        [&] { return new CErrorDlg(nullptr, nullptr, false, false, Translate("Connection timed out.") + "\n", title,
                                   wxDefaultPosition, wxSize(400, 100), style); },
        [&] { return new CContactDetailsDlg(nullptr, 10052, Translate("Setup"), wxDefaultPosition, wxSize(400, 230),
                                            style); },
        [&] { return new CHTTPAuthDlg(nullptr, title, "webmaster", "", false, 10022, wxDefaultPosition,
                                      wxSize(400, 300), style); },
        [&] { return new CHTTPAuthDlg(nullptr, title, "webmaster", "", true, 10022, wxDefaultPosition,
                                      wxSize(400, 300), style); },
        [&] {
            auto* editor = new CEditor(nullptr, CConfigurator::ID_EDITOR, Translate("Editor"), wxDefaultPosition,
                                       wxSize(800, 500));
            editor->SetValue("<?php\n$greeting = 'Hello';\n");
            return editor;
        },
        [&] {
            return new Package_Folder_Dialog(nullptr, "tarnwick-sample", Package_Folder_Dialog::ID_DIALOG,
                                             Translate("Package Folder"), wxDefaultPosition, wxSize(300, 150));
        },
    };
    const char* names[] = {"error-report-retry", "error-ok",  "contact-details",
                           "login-web-site",     "login-ftp", "configuration-editor",
                           "package-folder"};
    const wxSize asked[] = {{400, 100}, {400, 100}, {400, 230}, {400, 300}, {400, 300}, {800, 500}, {300, 150}};
    for (size_t i = 0; i < makers.size(); ++i) {
        // Each dialog is centred, shown modelessly and settled before the visit, then destroyed
        // with events pumped before the next one is made.
        wxDialog* dialog = makers[i]();
        dialog->Centre();
        dialog->Show();
        Settle(dialog);
        visit(*dialog, names[i], asked[i]);
        dialog->Destroy();
        Pump();
    }
}

}  // namespace guitest
