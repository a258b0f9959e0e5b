#pragma once
// The engine as its workers see it, for a test that makes a worker of its own (to record what a
// task would, say) without running the task.
#include "engine/CInstaller.h"
#include "engine/CTaskOwner.h"

struct EngineTestAccess {
    static CTaskOwner& TaskOwner(CInstaller& engine) { return *engine.task_side_; }
};
