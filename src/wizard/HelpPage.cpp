/*
 * Builds the help address for one page from the installer's remote and FTP settings and the
 * current locale, strips account details from it, and opens it with the desktop.
 */
#include "wizard/HelpPage.h"

#include "engine/CInstaller.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "platform/UrlEscaping.h"
#include "translation/localised_files.h"

void OpenHelpPage(CInstaller& installer, const package_description& description, int page)
{
    const engine_settings& settings = installer.Settings();
    HelpUrlContext context;
    context.remote = settings.remote;
    context.ftp_host = settings.ftp_host;
    context.ftp_folder = settings.ftp_dir;
    context.locale = installer.LocalisedFiles().CurrentLocale();
    platform::OpenWithDesktop(StripCredentials(description.HelpUrl(page, context)));
}
