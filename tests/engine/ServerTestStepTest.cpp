// The server test's rules without a server: the reports of task 2 fed by hand to the step that
// the wizard's FTP account page and the installation sequence share, and what it makes of them
// (the notice, the question and its answer, the failure worded with the field to mend), each
// text with the passwords hidden.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CServerTestStep.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/SecretFilter.h"
#include "engine/remote/ServerTestDiagnosis.h"
#include "ftp/FtpTlsPeer.h"
#include "ftp/SftpFailure.h"
#include "log/install_log.h"
#include "support/EngineTestAccess.h"

#include <curl/curl.h>

#include <functional>
#include <string>
#include <vector>

using namespace enginetest;
using ftpaccount::Field;

namespace {

// The password SetUp stores in the settings. Its slash makes the URL-escaped form ("Pa55%2Fword"
// in the first test) differ from the typed one, so the filter is shown masking both spellings.
constexpr const char* kPassword = "Pa55/word";
// The fingerprint carried by the untrusted-certificate report. On Yes, the question test expects
// exactly this value in ftp_tls_fingerprint and in the log line.
constexpr const char* kFingerprint = "AB:CD";

// Builds a TEST_FAILED report as task 2 sends it. The curl result rides in extra and can change
// the field for the same kind: a connection failure with CURLE_COULDNT_RESOLVE_HOST points at
// Host, and one with CURLE_COULDNT_CONNECT points at Port.
CEngineEvent Failure(ServerTestFailure kind, int curl_result, const wxString& cause)
{
    CEngineEvent event(EVT_ENGINE_REPORT, ENGINE_EVENT_TEST_FAILED);
    event.failure = kind;
    event.extra = curl_result;
    event.text = cause;
    return event;
}

// Builds the report that tells which encryption the connection ended with. The value travels in
// code, not in text.
CEngineEvent Encryption(FtpEncryption encryption)
{
    CEngineEvent event(EVT_ENGINE_REPORT, ENGINE_EVENT_FTP_ENCRYPTION);
    event.code = encryption;
    return event;
}

// Builds the report that comes before a TEST_FAILURE_CERTIFICATE_UNKNOWN failure. Its text is the
// certificate description that the question quotes, and its name is the fingerprint that a Yes
// pins.
CEngineEvent UntrustedCertificate()
{
    CEngineEvent event(EVT_ENGINE_REPORT, ENGINE_EVENT_UNTRUSTED_CERTIFICATE);
    event.text = "subject CN=ftp.test";
    event.name = kFingerprint;
    return event;
}

// Each test here drives a CServerTestStep on the installer this fixture opens, and checks the
// turns and settings that the step produces.
class ServerTestStepTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        PackageSpec contents;
        contents.files["app/index.php"] = "<?php";
        Open(BuildPackage(InSandbox("pkg"), contents));
        // These values are the starting point of every test. Tests that need other values
        // overwrite them per row, before each new step is made.
        EngineTestAccess::Settings(*installer_).remote = true;
        // ftp_password is what the secret filter masks in every text a turn carries. This is why
        // the replies below come back with ****.
        EngineTestAccess::Settings(*installer_).ftp_password = kPassword;
        EngineTestAccess::Settings(*installer_).package_folder_name = "app";
    }

    // Returns the whole installation log as text, so a test can search it for the line that an
    // answer writes.
    std::string Log()
    {
        std::string log;
        installer_->Log().ReadLog(log);
        return log;
    }
};

// Every failure kind: the text the user reads and the field the page puts the keyboard in. A
// reply that quotes the password shows it masked, in its escaped form too.
TEST_F(ServerTestStepTest, EachFailureIsWordedWithTheFieldToMend)
{
    // The reply quotes the password both as typed and URL-escaped. masked is what the filter makes
    // of it, and last is the suffix that follows some kinds' own wording.
    const std::string reply = std::string("550 no access for ") + kPassword + " (Pa55%2Fword)";
    const std::string masked = "550 no access for **** (****)";
    const std::string last = "\n\nLast response from FTP server:\n" + masked;
    struct Row {
        const char* name;
        ServerTestFailure kind;
        int curl_result;
        Field field;
        std::string text;
    };
    // Connection, login, certificate, TLS and worker-worded failures show only the masked reply.
    // Folder, upload, delete and remove failures put fixed wording first and append the reply
    // after "Last response from FTP server:". One exception is TEST_FAILURE_UPLOAD with
    // CURLE_COULDNT_CONNECT: it gets firewall wording and no reply, while the same kind with
    // CURLE_UPLOAD_FAILED gets the permissions wording plus the reply.
    const Row rows[] = {
        {"unknown host", TEST_FAILURE_CONNECTION, CURLE_COULDNT_RESOLVE_HOST, Field::Host, masked},
        {"refused connection", TEST_FAILURE_CONNECTION, CURLE_COULDNT_CONNECT, Field::Port, masked},
        {"login refused", TEST_FAILURE_LOGIN, CURLE_LOGIN_DENIED, Field::Password, masked},
        {"certificate changed", TEST_FAILURE_CERTIFICATE_CHANGED, CURLE_PEER_FAILED_VERIFICATION, Field::Host, masked},
        {"certificate unknown, no fingerprint to pin", TEST_FAILURE_CERTIFICATE_UNKNOWN,
         CURLE_PEER_FAILED_VERIFICATION, Field::Host, masked},
        {"TLS missing", TEST_FAILURE_TLS_MISSING, CURLE_USE_SSL_FAILED, Field::Host, masked},
        {"folder cannot be made", TEST_FAILURE_MAKE_FOLDER, CURLE_REMOTE_ACCESS_DENIED, Field::Folder,
         "Unable to create a folder on the FTP server.\nPlease check the FTP user has write permissions in the "
         "target folder." + last},
        {"upload cut off by a firewall", TEST_FAILURE_UPLOAD, CURLE_COULDNT_CONNECT, Field::Folder,
         "The connection failed while trying to transfer a file,\nalthough creation of a temporary folder was "
         "possible.\n\nPlease check connection settings.\n\nIt is possible a firewall is preventing the FTP "
         "connection."},
        {"upload refused", TEST_FAILURE_UPLOAD, CURLE_UPLOAD_FAILED, Field::Folder,
         "This program was unable to upload a file to the FTP server,\nalthough creation of a temporary folder was "
         "possible.\nPlease check permissions on the target FTP server." + last},
        {"file cannot be deleted", TEST_FAILURE_DELETE, CURLE_QUOTE_ERROR, Field::Folder,
         "Unable to delete a temporary file on the FTP server,\nalthough creation of a temporary folder\nand "
         "uploading of a test file was possible.\nPlease check permissions on the target FTP server." + last},
        {"folder cannot be removed", TEST_FAILURE_REMOVE_FOLDER, CURLE_QUOTE_ERROR, Field::Folder,
         "Unable to delete a temporary folder on the FTP server.\nPlease check permissions on the target FTP "
         "server." + last},
        {"worded by the worker", TEST_FAILURE_WORDED, CURLE_OK, Field::Host, masked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh step for each row, so no pending question or stored report carries over from the
        // previous row.
        CServerTestStep step(*installer_);
        const ServerTestTurn turn = step.OnReport(Failure(row.kind, row.curl_result, reply));
        EXPECT_EQ(turn.action, ServerTestAction::Fail);
        EXPECT_EQ(turn.failure, row.kind);
        EXPECT_EQ(turn.field, row.field);
        EXPECT_EQ(turn.text.ToStdString(), row.text);
        // Answer returns false when no question is pending, whatever the answer is.
        EXPECT_FALSE(step.Answer(true)) << "a failure asks nothing";
    }
}

// The questions: the clash (worded by the package folder), the certificate (after its report);
// Yes tests again with the clash accepted or exactly this certificate pinned, No lets the
// failure stand.
TEST_F(ServerTestStepTest, QuestionsAndWhatTheirAnswersChange)
{
    // package_folder decides how the clash question is worded. "app" names the folder, and an
    // empty name makes it speak of the upload folder instead. An empty log_line means the log is
    // not checked for that row.
    struct Row {
        const char* name;
        wxString package_folder;
        bool certificate;
        bool yes;
        SequenceQuestionKind question;
        std::string text;
        bool again;
        std::string log_line;
    };
    const Row rows[] = {
        {"clash in the package folder, Yes", "app", false, true, QUESTION_INSTALL_INTO_EXISTING,
         "The folder 'app' already exists on the server.\nOverwrite the previous installation?", true, ""},
        {"clash in the upload folder, No", "", false, false, QUESTION_INSTALL_INTO_EXISTING,
         "The upload folder is not empty.\nFiles in the upload folder may be overwritten during "
         "installation.\nContinue?",
         false, ""},
        {"unknown certificate, Yes pins it", "app", true, true, QUESTION_TRUST_CERTIFICATE,
         TrustCertificateQuestion("subject CN=ftp.test").ToStdString(), true,
         std::string("FTP server certificate trusted for this installation: ") + kFingerprint + "\n"},
        {"unknown certificate, No", "app", true, false, QUESTION_TRUST_CERTIFICATE,
         TrustCertificateQuestion("subject CN=ftp.test").ToStdString(), false, "FTP server certificate not trusted.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row resets what a Yes may have changed: the package folder, ftp_tls, the pinned
        // fingerprint and clash_accepted. Without this, a pinned certificate from row three would
        // leak into row four.
        EngineTestAccess::Settings(*installer_).package_folder_name = row.package_folder;
        EngineTestAccess::Settings(*installer_).ftp_tls = FTP_TLS_TRY;
        EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint.clear();
        EngineTestAccess::Progress(*installer_).clash_accepted = false;
        CServerTestStep step(*installer_);
        ServerTestTurn turn;
        if (row.certificate) {
            // The certificate report alone yields no turn. The step keeps its description and
            // fingerprint until the failure that follows it arrives.
            EXPECT_EQ(step.OnReport(UntrustedCertificate()).action, ServerTestAction::None);
            turn = step.OnReport(Failure(TEST_FAILURE_CERTIFICATE_UNKNOWN, CURLE_PEER_FAILED_VERIFICATION,
                                         "The FTP server's certificate could not be verified."));
            // refused holds the failure's own text. This is what stands if the user says No.
            EXPECT_EQ(turn.refused, "The FTP server's certificate could not be verified.");
        } else {
            // A clash carries no curl result and no text. Its wording comes from the package
            // folder setting, and it points at the Folder field.
            turn = step.OnReport(Failure(TEST_FAILURE_CLASH, CURLE_OK, wxString()));
            EXPECT_EQ(turn.field, Field::Folder);
            EXPECT_TRUE(turn.refused.empty());
        }
        EXPECT_EQ(turn.action, ServerTestAction::Ask);
        EXPECT_EQ(turn.question, row.question);
        EXPECT_EQ(turn.text.ToStdString(), row.text);
        // Answer returns true only for Yes, meaning the test should run again. No returns false
        // and leaves the failure standing.
        EXPECT_EQ(step.Answer(row.yes), row.again);
        // clash_accepted is set only by a Yes to the clash question, never by one to the
        // certificate question.
        EXPECT_EQ(EngineTestAccess::Progress(*installer_).clash_accepted, !row.certificate && row.yes);
        const bool pinned = row.certificate && row.yes;
        // Pinning raises FTP_TLS_TRY to FTP_TLS_REQUIRED and stores the fingerprint from the
        // earlier report. A No or a clash row leaves both as they were reset.
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls, pinned ? FTP_TLS_REQUIRED : FTP_TLS_TRY);
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint,
                  pinned ? wxString(kFingerprint) : wxString());
        if (!row.log_line.empty()) {
            EXPECT_NE(Log().find(row.log_line), std::string::npos);
        }
        // Once answered, the question is gone, so a second Answer returns false.
        EXPECT_FALSE(step.Answer(true)) << "the question was answered already";
    }
}

// An SFTP host key that is not known is asked about (Yes pins exactly it and tests again, No
// lets the failure stand); a changed one is a failure that is never asked about.
TEST_F(ServerTestStepTest, UnknownHostKeyIsAskedAboutAndAChangedOneRefused)
{
    const wxString fingerprint = "SHA256:QuW4U2DcepdFYeB6GE1MGgxiuKjh1ToNQzOvrhdtSlY";
    // The message built for an unknown key. It serves both as the failure text and as the expected
    // refused text.
    const wxString unknown = SftpFailureMessage(SftpFailure::HostKeyUnknown, "ssh-ed25519", fingerprint);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Cleared on each pass so that the No pass shows nothing pinned, even after the Yes pass
        // stored a key.
        EngineTestAccess::Settings(*installer_).sftp_host_key.clear();
        CServerTestStep step(*installer_);
        CEngineEvent key(EVT_ENGINE_REPORT, ENGINE_EVENT_UNKNOWN_HOST_KEY);
        key.text = "ssh-ed25519";
        key.name = fingerprint;
        // As with certificates, the key report yields no turn on its own. Its type and fingerprint
        // are kept for the question that the failure raises.
        EXPECT_EQ(step.OnReport(key).action, ServerTestAction::None);
        const ServerTestTurn turn =
            step.OnReport(Failure(TEST_FAILURE_HOST_KEY_UNKNOWN, CURLE_PEER_FAILED_VERIFICATION, unknown));
        EXPECT_EQ(turn.action, ServerTestAction::Ask);
        EXPECT_EQ(turn.question, QUESTION_TRUST_HOST_KEY);
        EXPECT_EQ(turn.field, Field::Host);
        EXPECT_NE(turn.text.Find("ssh-ed25519"), wxNOT_FOUND) << turn.text;
        EXPECT_NE(turn.text.Find(fingerprint), wxNOT_FOUND) << turn.text;
        EXPECT_EQ(turn.refused, unknown);
        EXPECT_EQ(step.Answer(yes), yes);
        // The fingerprint is stored as the host key only on Yes. No leaves the setting empty, and
        // both answers write their own log line.
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).sftp_host_key, yes ? fingerprint : wxString());
        EXPECT_NE(Log().find(yes ? "SFTP server host key trusted for this installation: " + fingerprint
                                 : wxString("SFTP server host key not trusted.")),
                  std::string::npos);
    }
    // A changed key gets a fresh step and no key report. It fails outright with the interception
    // warning and the fingerprint, and there is nothing to answer.
    CServerTestStep step(*installer_);
    const wxString changed = SftpFailureMessage(SftpFailure::HostKeyChanged, "ssh-ed25519", fingerprint);
    const ServerTestTurn turn =
        step.OnReport(Failure(TEST_FAILURE_HOST_KEY_CHANGED, CURLE_PEER_FAILED_VERIFICATION, changed));
    EXPECT_EQ(turn.action, ServerTestAction::Fail);
    EXPECT_NE(turn.text.Find("intercepting"), wxNOT_FOUND) << turn.text;
    EXPECT_NE(turn.text.Find(fingerprint), wxNOT_FOUND) << turn.text;
    EXPECT_FALSE(step.Answer(true));
}

// The connection stood: over TLS a "try" installation is held to TLS (a pinned or required one
// stays as it is, an "off" one is never raised); without TLS the notice says so.
TEST_F(ServerTestStepTest, EncryptionHoldsTheInstallationToTlsOrWarns)
{
    struct Row {
        FtpTlsMode before;
        FtpEncryption encryption;
        FtpTlsMode after;
        bool warns;
    };
    // Every encryption report yields a Notice of kind NOTICE_FTP_UNENCRYPTED. Its text is empty
    // unless the connection was unencrypted. Only TRY with an encrypted connection is raised to
    // REQUIRED; OFF stays OFF even when the server encrypted.
    const Row rows[] = {
        {FTP_TLS_TRY, FTP_ENCRYPTED, FTP_TLS_REQUIRED, false},
        {FTP_TLS_REQUIRED, FTP_ENCRYPTED, FTP_TLS_REQUIRED, false},
        {FTP_TLS_TRY, FTP_UNENCRYPTED, FTP_TLS_TRY, true},
        {FTP_TLS_OFF, FTP_UNENCRYPTED, FTP_TLS_OFF, true},
        {FTP_TLS_OFF, FTP_ENCRYPTED, FTP_TLS_OFF, false},
    };
    for (const Row& row : rows) {
        // The trace shows the enum values as numbers.
        SCOPED_TRACE(std::to_string(row.before) + " " + std::to_string(row.encryption));
        EngineTestAccess::Settings(*installer_).ftp_tls = row.before;
        CServerTestStep step(*installer_);
        const ServerTestTurn turn = step.OnReport(Encryption(row.encryption));
        EXPECT_EQ(turn.action, ServerTestAction::Notice);
        EXPECT_EQ(turn.notice, NOTICE_FTP_UNENCRYPTED);
        EXPECT_EQ(turn.text, row.warns ? UnencryptedFtpNotice() : wxString());
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls, row.after);
    }
}

// The details whose change sends the earlier ones' work away before the next test: the account,
// its folder and the package folder; not the web server's.
TEST_F(ServerTestStepTest, DetailsThatCallForTheRemovalFirst)
{
    // Each row changes one detail that must make DetailsChanged true after RememberDetails.
    const std::pair<const char*, std::function<void(engine_settings&)>> rows[] = {
        {"port", [](engine_settings& s) { s.ftp_port = 2121; }},
        {"package folder", [](engine_settings& s) { s.package_folder_name = "shop"; }},
        {"password", [](engine_settings& s) { s.ftp_password = "other"; }},
        {"host", [](engine_settings& s) { s.ftp_host = "ftp.other.test"; }},
        {"user", [](engine_settings& s) { s.ftp_user = "other"; }},
        {"folder", [](engine_settings& s) { s.ftp_dir = "www/"; }},
        {"protocol", [](engine_settings& s) { s.ftp_protocol = FtpProtocol::Sftp; }},
        {"SSH key file", [](engine_settings& s) { s.ssh_key_file = "/home/u/.ssh/id_ed25519"; }},
        {"SSH agent", [](engine_settings& s) { s.ssh_agent = true; }},
    };
    for (const auto& [name, change] : rows) {
        SCOPED_TRACE(name);
        CServerTestStep step(*installer_);
        // RememberDetails takes a snapshot of the details, and DetailsChanged compares the current
        // settings with that snapshot.
        step.RememberDetails();
        EXPECT_FALSE(step.DetailsChanged());
        // The web address is changed before each row's own change. This shows the comparison
        // ignores it.
        EngineTestAccess::Settings(*installer_).http_url = std::string("http://") + name + ".test/";
        EXPECT_FALSE(step.DetailsChanged()) << "the web address is no FTP detail";
        change(EngineTestAccess::Settings(*installer_));
        EXPECT_TRUE(step.DetailsChanged());
        // Remembering again makes the changed values the new baseline, so the same change no
        // longer counts.
        step.RememberDetails();
        EXPECT_FALSE(step.DetailsChanged());
    }
}

// The filter every message passes: both passwords, as typed and URL-escaped; a password too
// short to mask without garbling the message is left alone.
TEST(SecretFilter, HidesBothPasswordsAsTypedAndEscaped)
{
    install_settings settings;
    // The space and ampersand escape as %20 and %26. The URL form in the message is masked as well
    // as the typed one.
    settings.ftp_password = "f tp&pw";
    settings.http_password = "web1";
    EXPECT_EQ(secretfilter::Shown("ftp://u:f%20tp%26pw@h f tp&pw web1 web2", settings),
              "ftp://u:****@h **** **** web2");
    settings.ftp_password = "abc";
    // "abc" stays visible while the four-letter "web1" is still masked. This places the length
    // limit between three and four characters.
    EXPECT_EQ(secretfilter::Shown("abc web1", settings), "abc ****");
    // The SSH passphrase is masked too, including its inner space.
    settings.ssh_passphrase = "key phrase";
    EXPECT_EQ(secretfilter::Shown("bad key phrase", settings), "bad ****");
}

}  // namespace
