#pragma once
// The engine's task factory: runs the class that does the worker's numbered task (the engine's
// RunTask, on the worker's thread) and sends the task's done report when it succeeded.
class CInstallerThread;

void DispatchTask(CInstallerThread& worker);
