#pragma once
// The capabilities step of task 6: places the encoded test script and the setup script in the
// work folder, asks the first for the Loader version and the second every "?cmd=" question about
// the server, and stores the answers in the engine's server capabilities record. Each question
// is a stage (16-25, 32-41, 48-50; 23 in all) for the page's count. Nothing is shown: failures
// are logged, an unreachable script ends the step early, and fields whose question was not
// asked keep their values. Runs on the worker's thread.
#include "engine/base/EngineCodes.h"
#include "ftp/server_capabilities.h"
#include "ftp/CurlClient.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <string>

class CInstaller;
class CTaskContext;
class CInstallerThread;
struct package_script;

class CServerCapabilitiesStep {
public:
    CServerCapabilitiesStep(CInstallerThread& worker, const install_settings& settings);

    // False when the step ended early. The record is stored in either case.
    bool Run();

    // testmode's "%i:%i" (decimal mode numbers): the two permission texts ("%03o" of the low
    // nine bits); false unless both numbers are there and not zero.
    static bool ParseTestMode(const std::string& answer, wxString* file, wxString* folder);
    // The machine text: the 4 characters after the last blank of the uname answer, except on
    // Windows ("Win" first), whose uname lacks it: there the e-m answer (at most 10 characters).
    static wxString MachineOf(const wxString& uname, const wxString& e_m_answer);

private:
    bool RunSteps();
    bool PlaceScript(EngineStage stage, const package_script& script);
    bool QueryLoaderVersion();
    bool QueryUname();
    void QuerySettings();
    void QueryPermissionsAndMachine();
    void QueryPhp();
    std::string Ask(EngineStage stage, const char* command, const char* failure_suffix);
    bool AskBool(EngineStage stage, const char* command, const char* failure_suffix);
    void LogBool(EngineStage stage, bool value);
    wxString CommandUrl(const char* command) const;

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    server_capabilities caps_;
    CCurlClient client_;
};
