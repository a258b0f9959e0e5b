#pragma once
// The engine's task factory: runs the class that does the worker's numbered task (CInstaller's
// RunTask, on the worker's thread) and sends the task's done report when it succeeded.
class CInstaller;
class CInstallerThread;

void DispatchTask(CInstaller& owner, CInstallerThread& worker);
