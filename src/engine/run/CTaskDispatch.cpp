/*
 * Runs the one task a CInstallerThread was given: DispatchTask picks the task class by
 * worker.Task(), runs it and, when it ends well, sends the matching DONE report through Done.
 * Tasks whose outcome the caller reads store it with SetResult. Upload and local install are
 * skipped, still reporting done, once the package counts as uploaded; after a real transfer
 * KeepInventory writes the package's file list to the installation record before the DONE report
 * goes out.
 */
#include "engine/run/CTaskDispatch.h"

#include "engine/run/CCleanupTask.h"
#include "engine/remote/CConfigFilesTask.h"
#include "engine/base/CEngineListener.h"
#include "engine/web/CHttpTestTask.h"
#include "engine/run/CInstaller.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTransferProgress.h"
#include "engine/web/CLoaderCheckTask.h"
#include "engine/local/CLocalFolderSetup.h"
#include "engine/local/CLocalInstallTask.h"
#include "engine/local/CLocalUpgradeTask.h"
#include "engine/remote/CRemoteUpgradeTask.h"
#include "engine/base/PackageInventory.h"
#include "state/install_records.h"
#include "log/install_log.h"
#include "engine/web/CPostInstallTask.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/ServerTestTask.h"
#include "engine/remote/UploadTask.h"
#include "package/package_description.h"
#include "state/install_steps.h"

namespace {

void Done(const CTaskContext& context, EngineDone code, const wxString& text = wxString())
{
    // Without a listener the report is dropped; text carries output such as the post-install
    // script's.
    if (CEngineListener* listener = context.Listener()) listener->ReportDone(code, text);
}

// The installation's files are in place: the record keeps what it made, so that a later upgrade
// knows which files are its own and what the user changed since.
void KeepInventory(CInstallerThread& worker)
{
    const CTaskContext& context = worker.Context();
    // Without a record key there is no record to write into.
    if (worker.RecordKey().empty()) return;
    file_inventory made;
    wxString error;
    engine_settings unused;
    install_records records;
    records.Open(unused, context.Description());
    // KeepGoing lets the inventory pass stop early; a stopped or failed pass, or a failed write,
    // is only logged and does not fail the task.
    if (!PackageInventory(context.Sections(), context.GetArchiveKind(), made, &error,
                          [&worker] { return worker.KeepGoing(); }) ||
        !records.WriteInventory(worker.RecordKey(), made))
        context.Log().Write("The list of the installation's files could not be written to the installation record.\n");
}

}  // namespace

void DispatchTask(CInstallerThread& worker)
{
    const CTaskContext& context = worker.Context();
    // Read once for both transfer tasks: when set, the transfer is not repeated and DONE goes out
    // at once.
    const bool transferred = context.Steps().package_uploaded;
    switch (worker.Task()) {
        case TASK_UPLOAD:
            // The stage is reported even when the upload is skipped.
            context.UploadProgress().OnTransferStage(STAGE_UPLOAD);
            if (transferred) Done(context, DONE_UPLOAD);
            else if (CUploadTask(worker).Run()) {
                // Written before DONE_UPLOAD so the record holds the inventory by the time the
                // front end hears of it.
                KeepInventory(worker);
                Done(context, DONE_UPLOAD);
            }
            break;
        case TASK_LOCAL_INSTALL:
            if (CEngineListener* listener = context.Listener()) listener->ReportStage(STAGE_LOCAL_UNPACK);
            if (transferred) Done(context, DONE_LOCAL_INSTALL);
            else if (CLocalInstallTask(worker).Run()) {
                KeepInventory(worker);
                Done(context, DONE_LOCAL_INSTALL);
            }
            break;
        case TASK_SERVER_TEST:
            // A local installation runs the folder setup in place of the remote test; neither
            // sends a DONE report here.
            if (!context.IsRemote()) CLocalFolderSetup(worker).Run();
            else CServerTestTask(worker).Run();
            break;
        case TASK_REMOVE_PREVIOUS:
            // The removal scope picks what CCleanupTask removes; its result is stored for the
            // caller. Any other scope does nothing.
            switch (worker.Removal()) {
                case CInstallerThread::RemovalScope::Everything:
                    worker.SetResult(CCleanupTask(worker).RemovePrevious());
                    break;
                case CInstallerThread::RemovalScope::Run:
                    worker.SetResult(CCleanupTask(worker).RemoveRun(worker.RunMarks()));
                    break;
                case CInstallerThread::RemovalScope::EarlierDetails:
                    worker.SetResult(CCleanupTask(worker).RemoveEarlierDetails());
                    break;
            }
            break;
        case TASK_LOADER_CHECK:
            if (CLoaderCheckTask(worker).Run()) Done(context, DONE_LOADER_CHECK);
            break;
        case TASK_TIDY:
            // Tidy always reports DONE_TIDY, whatever it removed.
            CCleanupTask(worker).Tidy();
            Done(context, DONE_TIDY);
            break;
        case TASK_HTTP_TEST:
            if (CHttpTestTask(worker).Run()) Done(context, DONE_HTTP_TEST);
            break;
        case TASK_READ_CONFIG: {
            // The result is stored in both cases; DONE follows only a successful read.
            const bool read = CConfigFilesTask(worker).Read();
            worker.SetResult(read);
            if (read) Done(context, DONE_READ_CONFIG);
            break;
        }
        case TASK_SAVE_CONFIG: {
            // Read before the files are saved: the package decides whether saving ends the
            // installation with its post-install script.
            const bool deferred = context.Description().post_install_after_config();
            wxString output;
            const bool saved =
                CConfigFilesTask(worker).Save(worker.ConfigValues()) && (!deferred || CPostInstallTask(worker).Run(output));
            worker.SetResult(saved);
            if (saved) Done(context, DONE_SAVE_CONFIG, output);
            break;
        }
        case TASK_POST_INSTALL: {
            wxString output;
            if (CPostInstallTask(worker).Run(output)) Done(context, DONE_POST_INSTALL, output);
            break;
        }
        case TASK_UPGRADE:
            // The upgrade tasks send no DONE report here.
            if (context.IsRemote()) CRemoteUpgradeTask(worker).Run();
            else CLocalUpgradeTask(worker).Run();
            break;
        default:
            // An unknown task runs nothing and reports nothing.
            break;
    }
}
