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
    DONE_RUN_REMOVED = 13,   // an installation run's removal ended; text empty when all of it went
};

// ReportError: the task that failed or asks.
enum EngineError : int {
    ERROR_UPLOAD = 0,          // the package cannot be read or sent
    ERROR_LOCAL_INSTALL = 2,
    ERROR_LOADER = 5,          // Loader messages and questions; a post-install script that failed
    ERROR_TIDY = 6,
    ERROR_HTTP_TEST = 7,       // text "ACCESS": the web server wants a user name and password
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

// The text of an error report that shows nothing.
constexpr const char* kSilentErrorText = "SKIP";
// ReportError's extra: none, or open the Loader helper page.
constexpr int kNoExtra = -1;
constexpr int kExtraLoaderHelperPage = 1;

// Answers delivered by CInstaller::AnswerQuestion: OK / Yes, and Cancel / No.
enum QuestionAnswer : int { ANSWER_OK = 0, ANSWER_CANCEL = 2 };
