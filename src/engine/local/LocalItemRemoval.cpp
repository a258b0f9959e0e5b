#include "engine/local/LocalItemRemoval.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/local/LocalDisk.h"
#include "log/install_log.h"

#include <wx/filename.h>

bool RemoveLocalItem(const wxString& path, bool folder)
{
    if (folder ? localdisk::DeleteFolder(path) : localdisk::DeleteFile(path)) return true;
    return folder ? !wxFileName::DirExists(path) : !wxFileName::Exists(path, wxFILE_EXISTS_ANY);
}

CLocalItemRemoval::CLocalItemRemoval(CInstallerThread& worker) : worker_(worker), context_(worker.Context()) {}

bool CLocalItemRemoval::Delete(const std::vector<created_item>& items, CEngineListener* listener)
{
    const int64_t total = context_.ArchiveTotal();
    int64_t remaining = 0;
    for (const created_item& item : items) remaining += item.size;
    std::vector<created_item> failed;
    int handled = 0;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!worker_.KeepGoing()) {
            failed.push_back(*it);
            continue;
        }
        if (!RemoveLocalItem(it->path, !it->file)) failed.push_back(*it);
        remaining -= it->size;
        ++handled;
        if (listener != nullptr) {
            wxString name = it->path;
            if (name.EndsWith("/")) name.RemoveLast();
            listener->ReportProgress(STAGE_REMOVE_LOCAL, 0, remaining, 0, total, 0, name.AfterLast('/'), handled,
                                     static_cast<int>(items.size()) - 1);
        }
    }
    ForgetAllExcept(failed);
    return failed.empty();
}

// The created-items list can only forget items by settings: forget every local item, then
// record again the ones that are still on the disk (oldest first, as they were). Without this a
// later unpack into the same folder would take the deleted files for completed ones.
void CLocalItemRemoval::ForgetAllExcept(const std::vector<created_item>& failed)
{
    install_log& log = context_.Log();
    install_settings nowhere = context_.Settings();
    nowhere.local_dir = wxString(wxUniChar(0)) + "no folder";
    log.ForgetStaleItems(kLocalItem, nowhere);
    for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
        const size_t index = log.RecordItem(kLocalItem, it->file, it->path, it->settings, it->size);
        if (it->done) log.MarkDone(index);
    }
}
