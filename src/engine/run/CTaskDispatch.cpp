#include "engine/run/CTaskDispatch.h"

#include "engine/run/CCleanupTask.h"
#include "engine/remote/CConfigFilesTask.h"
#include "engine/base/CEngineListener.h"
#include "engine/web/CHttpTestTask.h"
#include "engine/run/CInstaller.h"
#include "engine/base/CInstallerThread.h"
#include "engine/web/CLoaderCheckTask.h"
#include "engine/local/CLocalFolderSetup.h"
#include "engine/local/CLocalInstallTask.h"
#include "engine/web/CPostInstallTask.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/ServerTestTask.h"
#include "engine/remote/UploadTask.h"
#include "package/package_description.h"
#include "state/install_steps.h"

namespace {

void Done(CInstaller& owner, EngineDone code, const wxString& text = wxString())
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportDone(code, text);
}

}  // namespace

void DispatchTask(CInstaller& owner, CInstallerThread& worker)
{
    switch (worker.Task()) {
        case TASK_UPLOAD:
            owner.UploadProgress().OnTransferStage(STAGE_UPLOAD);
            if (owner.Settings().steps.package_uploaded) Done(owner, DONE_UPLOAD);
            else if (CUploadTask(worker).Run()) Done(owner, DONE_UPLOAD);
            break;
        case TASK_LOCAL_INSTALL:
            if (CEngineListener* listener = owner.Listener()) listener->ReportStage(STAGE_LOCAL_UNPACK);
            if (owner.Settings().steps.package_uploaded || CLocalInstallTask(worker).Run()) Done(owner, DONE_LOCAL_INSTALL);
            break;
        case TASK_SERVER_TEST:
            if (!owner.IsRemote()) CLocalFolderSetup(worker).Run();
            else CServerTestTask(worker).Run();
            break;
        case TASK_REMOVE_PREVIOUS: {
            const created_marks* marks = worker.RunMarks();
            worker.SetResult(marks != nullptr ? CCleanupTask(worker).RemoveRun(*marks)
                                              : CCleanupTask(worker).RemovePrevious());
            break;
        }
        case TASK_LOADER_CHECK:
            if (CLoaderCheckTask(worker).Run()) Done(owner, DONE_LOADER_CHECK);
            break;
        case TASK_TIDY:
            CCleanupTask(worker).Tidy();
            Done(owner, DONE_TIDY);
            break;
        case TASK_HTTP_TEST:
            if (CHttpTestTask(worker).Run()) Done(owner, DONE_HTTP_TEST);
            break;
        case TASK_READ_CONFIG:
            if (CConfigFilesTask(worker).Read()) Done(owner, DONE_READ_CONFIG);
            break;
        case TASK_SAVE_CONFIG: {
            // Read before the files are saved: the package decides whether saving ends the
            // installation with its post-install script.
            const bool deferred = owner.Description().post_install_after_config();
            wxString output;
            if (CConfigFilesTask(worker).Save(worker.ConfigValues()) &&
                (!deferred || CPostInstallTask(worker).Run(output)))
                Done(owner, DONE_SAVE_CONFIG, output);
            break;
        }
        case TASK_POST_INSTALL: {
            wxString output;
            if (CPostInstallTask(worker).Run(output)) Done(owner, DONE_POST_INSTALL, output);
            break;
        }
        default:
            break;
    }
}
