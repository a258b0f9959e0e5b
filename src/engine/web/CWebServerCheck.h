#pragma once
// The web server step before the installation: the address the user gave, whether the web
// server is used at all, whether the HTTP test (task 6) has to run, and what its reports mean.
// The web server page and the installation sequence (tarnwick-install) both drive it, so both
// decide alike and show the same texts; the page only shows and asks.
//
// Threads: main thread only. The HTTP test's reports reach it as engine events queued by the
// one poster (CEngineEventPoster); the flags they stand for are written here, never on the
// worker's thread.
#include <wx/string.h>

class CEngineEvent;
struct engine_settings;
struct progress_flags;

// What leaving the step leads to.
enum WebServerStep : int {
    WEB_STEP_TEST,             // run the HTTP test (task 6)
    WEB_STEP_VERIFIED,         // the server was verified at this address before: go on
    WEB_STEP_NOT_USED,         // the web server is not running yet: go on without the web tasks
    WEB_STEP_NOT_NEEDED,       // continuing an installation whose web tasks are done: go on
    WEB_STEP_ADDRESS_MISSING,  // refused: the web server is to be used but has no address
};

// What one report of the HTTP test means.
enum WebTestReport : int {
    WEB_TEST_GOING_ON,      // a stage or the ping's result: the test runs on
    WEB_TEST_PASSED,        // the server is verified
    WEB_TEST_LOGIN_NEEDED,  // the web server asks for a user name and password
    WEB_TEST_FAILED,        // failed: the report's text says why
    WEB_TEST_NOT_ITS_OWN,   // a report of another task
};

class CWebServerCheck {
public:
    CWebServerCheck(engine_settings& settings, progress_flags& progress) : settings_(settings), progress_(progress) {}

    // The address as stored: trimmed; when not empty it ends with "/" and, unless it names
    // "http://" or "https://" anywhere (in any letter case), starts with "http://".
    static wxString NormaliseAddress(const wxString& typed);
    // Whether address names a web server ("http://" alone names none).
    static bool HasAddress(const wxString& address);

    // The step begins (again): whether the ping finds the work folder is to be learnt anew.
    void Begin();
    // Stores the address (normalised); true when it differs from the one stored before.
    bool TakeAddress(const wxString& typed);
    // Leaving the step forward. running: the web server is to be used now (the user did not
    // declare it not running yet). address_changed: TakeAddress's result; a new address undoes
    // what the old one verified (the server, the post-install script and the configuration).
    // continuing: an earlier run of this installation is continued.
    WebServerStep Leave(bool running, bool address_changed, bool continuing);
    // One report of the HTTP test; sets the flags it stands for.
    WebTestReport OnReport(const CEngineEvent& event);

    // Why the installation goes on without the web server, translated.
    static wxString NeedText(const wxString& package_name);
    // The refusal of WEB_STEP_ADDRESS_MISSING, translated.
    static wxString MissingAddressText();
    // What WEB_TEST_LOGIN_NEEDED tells the user before asking for the login, translated.
    static wxString LoginNeededText();

private:
    engine_settings& settings_;
    progress_flags& progress_;
};
