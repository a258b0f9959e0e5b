#include "engine/CPostInstallTask.h"

#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"
#include "package/package_description.h"
#include "translation/Translate.h"

CPostInstallTask::CPostInstallTask(CInstallerThread& worker) : owner_(worker.Owner()) {}

bool CPostInstallTask::Run(wxString& output)
{
    output.clear();
    const package_description& description = owner_.Description();
    if (description.post_install_script().empty()) {
        // The step is marked on the controlling thread's settings by the page that saw the
        // done report; the flag here is the same one, written while no one else changes it.
        owner_.Settings().steps.post_install_script = true;
        return true;
    }
    if (description.post_install_interactive() || !owner_.TakeSettings().http_enabled) return true;
    owner_.Log().Write("Running the post-install script is not supported yet.\n");
    if (CEngineListener* listener = owner_.Listener())
        listener->ReportError(5, Translate("Running the post-install script is not supported yet."), false, false,
                              -1);
    return false;
}
