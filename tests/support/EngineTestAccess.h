#pragma once
// What tests reach of the engine beyond its front-end face: the engine as its workers see it (for
// a worker of the test's own, which records what a task would without running it), and the
// package's localised files with a locale of the test's choice, and the live settings and flags
// to set up a state without the pages.
#include "engine/run/CInstaller.h"
#include "engine/base/CTaskOwner.h"

#include <functional>
#include <utility>
#include <vector>

struct EngineTestAccess {
    static CTaskOwner& TaskOwner(CInstaller& engine) { return *engine.task_side_; }
    static localised_files& LocalisedFiles(CInstaller& engine) { return *engine.localised_files_; }
    // The live settings and flags, for a test to set up a state or look at one.
    static engine_settings& Settings(CInstaller& engine) { return engine.settings_; }
    static progress_flags& Progress(CInstaller& engine) { return engine.progress_; }

    // The tasks and state the core's steps drive, for tests that run one task alone.
    static bool StartUpload(CInstaller& engine) { return engine.StartUpload(); }
    static bool StartLocalInstall(CInstaller& engine) { return engine.StartLocalInstall(); }
    static bool StartUpgrade(CInstaller& engine) { return engine.StartUpgrade(); }
    static bool StartRemoveRun(CInstaller& engine, CEngineListener* progress, const created_marks& marks,
                               std::function<void(bool)> on_finished)
    {
        return engine.StartRemoveRun(progress, marks, std::move(on_finished));
    }
    static bool StartLoaderCheck(CInstaller& engine) { return engine.StartLoaderCheck(); }
    static bool StartTidy(CInstaller& engine) { return engine.StartTidy(); }
    static bool StartReadConfig(CInstaller& engine) { return engine.StartReadConfig(); }
    static bool StartSaveConfig(CInstaller& engine, const std::vector<wxString>& values)
    {
        return engine.StartSaveConfig(values);
    }
    static bool StartPostInstall(CInstaller& engine) { return engine.StartPostInstall(); }
    static void ReportTransferRate(CInstaller& engine, int kilobytes_per_second)
    {
        engine.ReportTransferRate(kilobytes_per_second);
    }
    static std::size_t RunningWorkers(const CInstaller& engine) { return engine.RunningWorkers(); }
    static void SetCapabilities(CInstaller& engine, const server_capabilities& caps)
    {
        engine.SetCapabilities(caps);
    }
    static void SetArchiveKind(CInstaller& engine, ArchiveKind kind) { engine.SetArchiveKind(kind); }
    static int Connections(const CInstaller& engine) { return engine.Connections(); }
    static void SetConnections(CInstaller& engine, int count) { engine.SetConnections(count); }
    static int64_t ArchiveTotal(const CInstaller& engine) { return engine.ArchiveTotal(); }
    static const created_paths& CreatedFolders(const CInstaller& engine) { return engine.CreatedFolders(); }
    static const created_paths& CreatedFiles(const CInstaller& engine) { return engine.CreatedFiles(); }
    static const created_paths& ScriptCreated(const CInstaller& engine) { return engine.ScriptCreated(); }
    static created_marks CreatedMarks(const CInstaller& engine) { return engine.CreatedMarks(); }
    static const config_contents& ConfigFiles(const CInstaller& engine) { return engine.ConfigFiles(); }
};
