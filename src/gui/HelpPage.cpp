#include "gui/HelpPage.h"

#include "engine/run/CInstaller.h"
#include "gui/GuiText.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "platform/UrlEscaping.h"
#include "translation/localised_files.h"

#include <wx/msgdlg.h>
#include <wx/app.h>
#include <wx/window.h>

namespace {

void SayNoBrowser(wxWindow* parent, const wxString& caption, const wxString& address)
{
    wxMessageBox(Tr("No web browser could be started to show the help page.") + "\n\n" +
                     Tr("Please open this address in a web browser:") + "\n" + address,
                 caption, wxOK | wxICON_INFORMATION, parent);
}

}  // namespace

void OpenHelpPage(wxWindow* parent, CInstaller& installer, const package_description& description, int page)
{
    const engine_settings& settings = installer.Settings();
    HelpUrlContext context;
    context.remote = settings.remote;
    context.ftp_host = settings.ftp_host;
    context.ftp_folder = settings.ftp_dir;
    context.locale = installer.LocalisedFiles().CurrentLocale();
    const wxString address = StripCredentials(description.HelpUrl(page, context));
    const wxString caption = description.package_name();
    // The opener tells only when it ends whether a browser took the address. Its report comes on
    // a thread of its own and goes to the GUI thread through the application's queue (no window
    // is touched off that thread; the message box finds its own parent there).
    const bool started = platform::OpenWithDesktop(address, [caption, address](bool ok) {
        if (ok || wxTheApp == nullptr) return;
        wxTheApp->CallAfter([caption, address] { SayNoBrowser(nullptr, caption, address); });
    });
    if (!started) SayNoBrowser(parent, caption, address);
}
