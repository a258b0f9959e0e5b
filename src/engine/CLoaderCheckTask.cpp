/*
 * Checks, in order, whether HTTP is enabled, whether the package carries encoded files and whether
 * the server reports suitable Loaders; each of these ends the task with success, and the remaining
 * case is logged and reported as an error, so the worker sends no done report.
 */
#include "engine/CLoaderCheckTask.h"

#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"
#include "package/package_description.h"
#include "translation/Translate.h"

CLoaderCheckTask::CLoaderCheckTask(CInstallerThread& worker) : owner_(worker.Owner()) {}

bool CLoaderCheckTask::Run()
{
    install_log& log = owner_.Log();
    log.Write("CheckLoaders\n");
    const install_settings settings = owner_.TakeSettings();
    const package_description& description = owner_.Description();
    if (!settings.http_enabled) {
        log.Write("HTTP not enabled\n");
        return true;
    }
    if (!description.encoded_files()) {
        log.Write("Auto Loader install disabled\n");
        return true;
    }
    const server_capabilities caps = owner_.Capabilities();
    // Newer than 2.3 counts as recent: 2.4 or 3.0 pass, 2.3 does not; older Loaders are enough
    // only when the package's files are all binary.
    const bool recent = caps.loader_major > 2 || (caps.loader_major == 2 && caps.loader_minor > 3);
    if (caps.loaders_present && (description.all_binary() || recent)) {
        log.Write("Suitable Loaders already installed\n");
        return true;
    }
    log.Write("Installing Quorvex Loaders is not supported yet.\n");
    if (CEngineListener* listener = owner_.Listener())
        listener->ReportError(5, Translate("Installing Quorvex Loaders is not supported yet."), false, false, -1);
    return false;
}
