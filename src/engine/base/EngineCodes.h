#pragma once
// The codes of the engine's reports. The listener operations (CEngineListener, CTestListener)
// carry them as int; these names are the only way code on either side spells them.
//
// A progress report carries the code of the stage it belongs to (upload, local unpack, the two
// removals, the Loader transfer, the permission pass).

// ReportStage and ReportProgress.
enum EngineStage : int {
    STAGE_UPLOAD = 1,
    STAGE_LOCAL_UNPACK = 2,
    STAGE_REMOVE_FTP = 3,
    STAGE_REMOVE_LOCAL = 4,
    STAGE_LOADER_CHECK = 5,
    STAGE_LOADER_TRANSFER = 15,  // one attempt of a Loader transfer from a download host

    // The server capabilities step of the HTTP test, one stage per question.
    STAGE_CAPS_PLACE_ENCODED_SCRIPT = 16,
    STAGE_CAPS_PLACE_SETUP_SCRIPT = 17,
    STAGE_CAPS_ENCODED_SCRIPT_URL = 18,
    STAGE_CAPS_LOADER_VERSION = 19,
    STAGE_CAPS_UNAME = 20,
    STAGE_CAPS_MACHINE = 21,
    STAGE_CAPS_EXTENSION_FOLDER = 22,
    STAGE_CAPS_CAN_WRITE = 23,
    STAGE_CAPS_CAN_APPEND = 24,
    STAGE_CAPS_SERVER_SOFTWARE = 25,
    STAGE_CAPS_LOADERS_LOADED = 32,
    STAGE_CAPS_THREAD_SAFE = 33,
    STAGE_CAPS_CGI = 34,
    STAGE_CAPS_DEBUG = 35,
    STAGE_CAPS_SAFE_MODE = 36,
    STAGE_CAPS_GZIP = 37,
    STAGE_CAPS_UNZIP = 38,
    STAGE_CAPS_PHP_VERSION = 39,
    STAGE_CAPS_BAD_EXTENSIONS = 40,
    STAGE_CAPS_DL = 41,
    STAGE_CAPS_TEST_MODE = 48,
    STAGE_CAPS_EXTENSION_FOLDER_EXISTS = 49,
    STAGE_CAPS_URL_OPEN = 50,

    STAGE_LOADER_HOST_TEST = 128,
    STAGE_LOADER_SERVER_TRANSFER = 129,
    STAGE_LOADER_DOWNLOAD = 130,
    STAGE_LOADER_UPLOAD = 131,
    STAGE_PERMISSIONS = 160,
    STAGE_UPGRADE = 8,  // an upgrade or repair compares and applies the differences
};

// ReportDone: the task that finished.
enum EngineDone : int {
    DONE_UPLOAD = 1,
    DONE_LOCAL_INSTALL = 2,
    DONE_LOADER_CHECK = 5,
    DONE_TIDY = 6,  // sent whatever the tidy found
    DONE_HTTP_TEST = 7,
    DONE_READ_CONFIG = 9,
    DONE_SAVE_CONFIG = 10,   // text: the output of a post-install script run after saving
    DONE_POST_INSTALL = 11,  // text: the script's output
    DONE_PREVIOUS_REMOVED = 12,  // task 3 ended (what earlier details left, or an installation left
                                 // on exit); extra: a RemovalResult
    DONE_UPGRADE = 14,             // text: the summary of what the upgrade or repair did (shown)
    DONE_UPGRADE_ROLLED_BACK = 15, // the old version is back in place
    DONE_RUN_REMOVED = 13,       // an installation run's removal ended; extra: a RemovalResult
};

// The extra of DONE_PREVIOUS_REMOVED and DONE_RUN_REMOVED: whether everything went. What did not
// go stays recorded for the next removal.
enum RemovalResult : int { REMOVAL_INCOMPLETE = 0, REMOVAL_COMPLETE = 1 };

// ReportError: the task that failed or asks.
enum EngineError : int {
    ERROR_UPLOAD = 0,          // the package cannot be read or sent
    ERROR_LOCAL_INSTALL = 2,
    ERROR_LOADER = 5,          // Loader messages and questions; a post-install script that failed
    ERROR_TIDY = 6,
    ERROR_UPGRADE = 11,        // the upgrade, repair or its roll-back could not be carried out
    ERROR_HTTP_TEST = 7,       // extra kExtraWebLoginNeeded: the web server wants a user name and password
    ERROR_READ_CONFIG = 9,
    ERROR_SAVE_CONFIG = 10,
    ERROR_TOO_MANY_CONNECTIONS = 240,  // the upload pool's first failure
    ERROR_PERMISSIONS = 241,           // the permission pass's first failure
    ERROR_PASSWORD_ON_SAVE = 242,      // the FTP password was refused while saving the configuration
    ERROR_PASSWORD_ON_READ = 243,      // ... while reading it
};

// CTestListener::OnTestStage of the server test.
enum TestStage : int {
    TEST_STAGE_FTP_CAPABILITIES = 80,
    TEST_STAGE_CREATE_FOLDER = 81,
    TEST_STAGE_PING_SCRIPT = 82,
    TEST_STAGE_UNTAR_SCRIPT = 83,
    TEST_STAGE_WEB_ADDRESS_SEARCH = 84,
    TEST_STAGE_FOLDERS = 85,
    TEST_STAGE_UPLOAD = 86,
    TEST_STAGE_DELETE = 87,
    TEST_STAGE_REMOVE_FOLDER = 88,
    TEST_STAGE_OVERWRITE = 89,
};

// CTestListener::OnFtpEncryption: how the server test's connection stood.
enum FtpEncryption : int { FTP_UNENCRYPTED = 0, FTP_ENCRYPTED = 1 };

// CTestListener::OnServerTestFailed: which part of the server test failed. The worker's text is
// the cause as it came (the server's last reply, libcurl's words, or a message worded already);
// ServerTestDiagnosis turns kind and cause into what the user reads.
enum ServerTestFailure : int {
    TEST_FAILURE_WORDED = 0,            // worded already (the local folder, a package script)
    TEST_FAILURE_CONNECTION,            // no connection: the server address or the port
    TEST_FAILURE_LOGIN,                 // the server refused the user name or the password
    TEST_FAILURE_CERTIFICATE_UNKNOWN,   // TLS certificate that does not verify, none pinned
    TEST_FAILURE_CERTIFICATE_CHANGED,   // TLS certificate other than the pinned one
    TEST_FAILURE_TLS_MISSING,           // TLS required, the server offers none
    TEST_FAILURE_CLASH,                 // the install target holds files already
    TEST_FAILURE_MAKE_FOLDER,           // a folder cannot be made
    TEST_FAILURE_UPLOAD,                // the test file cannot be uploaded
    TEST_FAILURE_DELETE,                // the test file cannot be deleted
    TEST_FAILURE_REMOVE_FOLDER,         // the tmp folder cannot be removed
    TEST_FAILURE_HOST_KEY_UNKNOWN,      // SFTP host key neither in known_hosts nor pinned
    TEST_FAILURE_HOST_KEY_CHANGED,      // SFTP host key other than the one known_hosts lists
};

// ReportError's extra: none, open the Loader helper page (error 5), show nothing, or the web
// server asks for a user name and password (error 7, whose text is then kWebLoginNeededText). A
// report that shows nothing carries the text kSilentErrorText for the log and older readers;
// whether it shows is decided by the extra alone.
constexpr int kNoExtra = -1;
constexpr int kExtraLoaderHelperPage = 1;
constexpr int kExtraSilent = 2;
constexpr int kExtraWebLoginNeeded = 3;
constexpr const char* kSilentErrorText = "SKIP";
constexpr const char* kWebLoginNeededText = "ACCESS";

// Answers delivered by CInstaller::AnswerQuestion: OK / Yes, and Cancel / No.
enum QuestionAnswer : int { ANSWER_OK = 0, ANSWER_CANCEL = 2 };
