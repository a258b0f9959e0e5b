#pragma once
// What tests reach of the engine beyond its front-end face: the engine as its workers see it (for
// a worker of the test's own, which records what a task would without running it), and the
// package's localised files with a locale of the test's choice.
#include "engine/run/CInstaller.h"
#include "engine/base/CTaskOwner.h"

struct EngineTestAccess {
    static CTaskOwner& TaskOwner(CInstaller& engine) { return *engine.task_side_; }
    static localised_files& LocalisedFiles(CInstaller& engine) { return *engine.localised_files_; }
};
