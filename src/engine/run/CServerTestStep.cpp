/*
 * Drives the server test for a front end: it remembers which account details were last tested,
 * starts through CInstaller either the removal of what earlier details left or the test itself,
 * and turns each test report into a ServerTestTurn for the front end to act on. Certificate and
 * host-key reports only store their text and fingerprint; the failure report that follows decides
 * whether a trust question can be asked. asked_ carries the open question's failure from Failed to
 * Answer, which resets it. Every text it hands out passes through Shown, which filters it against
 * the present settings.
 */
#include "engine/run/CServerTestStep.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CInstaller.h"
#include "engine/base/SecretFilter.h"
#include "engine/base/created_paths.h"
#include "engine/remote/ServerTestDiagnosis.h"
#include "ftp/FtpTlsPeer.h"
#include "ftp/SftpFailure.h"
#include "log/install_log.h"

// tested_ starts as the settings at construction, so DetailsChanged is false until a listed field
// is edited.
CServerTestStep::CServerTestStep(CInstaller& installer) : installer_(installer), tested_(installer.TakeSettings()) {}

void CServerTestStep::RememberDetails() { tested_ = installer_.TakeSettings(); }

bool CServerTestStep::DetailsChanged() const
{
    const install_settings now = installer_.TakeSettings();
    // Only these fields count; any other setting may change without a removal. Typing the same
    // password again gives false.
    return now.ftp_port != tested_.ftp_port || now.package_folder_name != tested_.package_folder_name ||
           now.ftp_password != tested_.ftp_password || now.ftp_host != tested_.ftp_host ||
           now.ftp_user != tested_.ftp_user || now.ftp_dir != tested_.ftp_dir ||
           now.ftp_protocol != tested_.ftp_protocol || now.ssh_key_file != tested_.ssh_key_file ||
           now.ssh_agent != tested_.ssh_agent;
}

bool CServerTestStep::StartRemoval(CEngineEventPoster& reports)
{
    // Remembering first makes DetailsChanged false from here on, even while the removal runs.
    RememberDetails();
    engine_settings& settings = installer_.LiveSettings();
    settings.steps = install_steps();
    progress_flags& progress = installer_.LiveProgress();
    progress.clash_accepted = false;
    progress.network_checked = false;
    progress.server_verified = false;
    settings.NewWorkFolderName();
    // Stale fingerprints must not feed a trust question after the details changed.
    certificate_fingerprint_.clear();
    host_key_fingerprint_.clear();
    installer_.Log().Write("Removing what earlier FTP details left on their server.\n");
    // The removal's stages, progress and end reach the front end through its poster, like every
    // other report.
    CEngineEventPoster* poster = &reports;
    // The removal's bool becomes a RemovalResult posted as DONE_PREVIOUS_REMOVED, which
    // RemovalEnded later reads.
    return installer_.StartRemoveEarlierDetails(&reports, [poster](bool complete) {
        poster->ReportRemovalDone(DONE_PREVIOUS_REMOVED, complete ? REMOVAL_COMPLETE : REMOVAL_INCOMPLETE);
    });
}

void CServerTestStep::RemovalEnded(const CEngineEvent& event)
{
    // The pool's removal counts a file it could not reach as no failure; the record tells.
    const install_settings now = installer_.TakeSettings();
    bool complete = event.extra == REMOVAL_COMPLETE;
    // A complete report still counts as incomplete if any recorded remote item lacks the present
    // settings' base. Example: one file recorded for an older host stays, so complete turns false.
    // With no remote items recorded, the worker's own result stands.
    for (const created_item& item : installer_.Log().ItemsOf(kRemoteItem))
        complete = complete && SameBase(item.settings, now);
    installer_.Log().Write(complete
                               ? "What earlier FTP details left was removed.\n"
                               : "Not everything earlier FTP details left could be removed; it stays recorded.\n");
}

bool CServerTestStep::Start(CEngineEventPoster& reports)
{
    // Clears the stored certificate and host key so that a question in this run can only come from
    // this run's reports.
    certificate_fingerprint_.clear();
    certificate_text_.clear();
    host_key_type_.clear();
    host_key_fingerprint_.clear();
    return installer_.StartServerTest(&reports);
}

ServerTestTurn CServerTestStep::OnReport(const CEngineEvent& event)
{
    ServerTestTurn turn;
    switch (event.GetId()) {
        // ftp_tls is updated from what the connection offered; the turn always carries
        // NOTICE_FTP_UNENCRYPTED, but its text is set only for FTP_UNENCRYPTED, so an encrypted
        // connection gives an empty notice.
        case ENGINE_EVENT_FTP_ENCRYPTION: {
            const auto encryption = static_cast<FtpEncryption>(event.code);
            engine_settings& settings = installer_.LiveSettings();
            settings.ftp_tls = servertest::TlsAfterConnection(settings.ftp_tls, encryption);
            turn.action = ServerTestAction::Notice;
            turn.notice = NOTICE_FTP_UNENCRYPTED;
            if (encryption == FTP_UNENCRYPTED) turn.text = UnencryptedFtpNotice();
            break;
        }
        // No action here: the failure report that follows asks the question, using what is stored
        // now.
        case ENGINE_EVENT_UNTRUSTED_CERTIFICATE:
            certificate_text_ = event.text;
            certificate_fingerprint_ = event.name;
            break;
        case ENGINE_EVENT_UNKNOWN_HOST_KEY:
            host_key_type_ = event.text;
            host_key_fingerprint_ = event.name;
            break;
        case ENGINE_EVENT_TEST_FAILED:
            turn = Failed(event);
            break;
        default:
            break;
    }
    return turn;
}

ServerTestTurn CServerTestStep::Failed(const CEngineEvent& event)
{
    const auto failure = static_cast<ServerTestFailure>(event.failure);
    const servertest::Diagnosis diagnosis = servertest::Diagnose(failure, event.extra, event.text);
    ServerTestTurn turn;
    turn.failure = failure;
    turn.field = diagnosis.field;
    // Set before the branches; Answer uses it to know which question the Yes or No belongs to.
    asked_ = failure;
    if (failure == TEST_FAILURE_CLASH) {
        turn.action = ServerTestAction::Ask;
        turn.question = QUESTION_INSTALL_INTO_EXISTING;
        turn.text = Shown(servertest::ClashQuestion(installer_.LiveSettings().package_folder_name));
        return turn;
    }
    // Without a stored fingerprint there is nothing to pin, so the failure is shown instead of a
    // question.
    if (failure == TEST_FAILURE_CERTIFICATE_UNKNOWN && !certificate_fingerprint_.empty()) {
        turn.action = ServerTestAction::Ask;
        turn.question = QUESTION_TRUST_CERTIFICATE;
        turn.text = Shown(TrustCertificateQuestion(certificate_text_));
        turn.refused = Shown(diagnosis.text);
        return turn;
    }
    if (failure == TEST_FAILURE_HOST_KEY_UNKNOWN && !host_key_fingerprint_.empty()) {
        turn.action = ServerTestAction::Ask;
        turn.question = QUESTION_TRUST_HOST_KEY;
        turn.text = Shown(TrustHostKeyQuestion(host_key_type_, host_key_fingerprint_));
        turn.refused = Shown(diagnosis.text);
        return turn;
    }
    // No question is open, so a stray Answer returns false.
    asked_ = TEST_FAILURE_WORDED;
    turn.action = ServerTestAction::Fail;
    turn.text = Shown(diagnosis.text);
    return turn;
}

bool CServerTestStep::Answer(bool yes)
{
    // Read and reset at once, so a second Answer to the same question returns false.
    const ServerTestFailure asked = asked_;
    asked_ = TEST_FAILURE_WORDED;
    if (asked == TEST_FAILURE_CLASH) {
        // The clash question pins nothing; Yes only lets the next test accept the folder in use.
        if (yes) installer_.LiveProgress().clash_accepted = true;
        return yes;
    }
    if (asked == TEST_FAILURE_HOST_KEY_UNKNOWN) return AnswerHostKey(yes);
    if (asked != TEST_FAILURE_CERTIFICATE_UNKNOWN) return false;
    const wxString fingerprint = certificate_fingerprint_;
    // Cleared before use, so a fingerprint is pinned at most once.
    certificate_fingerprint_.clear();
    if (!yes || fingerprint.empty()) {
        installer_.Log().Write("FTP server certificate not trusted.\n");
        return false;
    }
    // Exactly this certificate from now on, for this installation and its record.
    installer_.Log().Write("FTP server certificate trusted for this installation: " + fingerprint + "\n");
    // Pinning requires TLS and this exact fingerprint from now on.
    installer_.LiveSettings().ftp_tls = FTP_TLS_REQUIRED;
    installer_.LiveSettings().ftp_tls_fingerprint = fingerprint;
    return true;
}

bool CServerTestStep::AnswerHostKey(bool yes)
{
    const wxString fingerprint = host_key_fingerprint_;
    // Cleared first, as for the certificate, so the key is pinned at most once.
    host_key_fingerprint_.clear();
    if (!yes || fingerprint.empty()) {
        installer_.Log().Write("SFTP server host key not trusted.\n");
        return false;
    }
    // Exactly this key from now on, for this installation and its record.
    installer_.TrustSftpHostKey(fingerprint);
    return true;
}

wxString CServerTestStep::Shown(const wxString& text) const
{
    // The filter reads the settings at call time, so a password typed since the test is still
    // hidden.
    return secretfilter::Shown(text, installer_.TakeSettings());
}
