/*
 * Runs a CInstallSequence to its end with fixed answers: the constructor routes both report and
 * question events to OnEngineEvent, Run starts the sequence and handles queued events on the
 * calling thread until Finished stores the outcome, and Ask answers each question kind at once
 * from the public flags.
 */
#include "engine/run/CBatchSequence.h"

#include "engine/run/CInstaller.h"

CBatchSequence::CBatchSequence(CInstaller& installer) : poster_(this), sequence_(installer, *this)
{
    Bind(EVT_ENGINE_REPORT, &CBatchSequence::OnEngineEvent, this);
    Bind(EVT_ENGINE_QUESTION, &CBatchSequence::OnEngineEvent, this);
}

SequenceOutcome CBatchSequence::Run(const SequenceOptions& options)
{
    // Only Finished sets outcome_, so a run that never reaches it returns failure.
    outcome_ = OUTCOME_FAILED;
    sequence_.Start(poster_, options);
    sequence_.RunUntilFinished(*this);
    return outcome_;
}

void CBatchSequence::OnEngineEvent(CEngineEvent& event)
{
    // The callback runs first, so a RollBack it calls takes effect before the sequence handles
    // this report.
    if (on_report) on_report(event);
    sequence_.HandleEvent(event);
}

void CBatchSequence::Ask(const SequenceQuestion& question)
{
    switch (question.kind) {
        case QUESTION_WORKER_YES_NO:
        case QUESTION_CREATE_FOLDER:
        case QUESTION_INSTALL_INTO_EXISTING:
            sequence_.Answer(answer_yes ? ANSWER_OK : ANSWER_CANCEL);
            break;
        case QUESTION_TRUST_CERTIFICATE:
            sequence_.Answer(trust_certificate ? ANSWER_OK : ANSWER_CANCEL);
            break;
        case QUESTION_TRUST_HOST_KEY:
            sequence_.Answer(trust_host_key ? ANSWER_OK : ANSWER_CANCEL);
            break;
        case QUESTION_RETRY:
            sequence_.Answer(ANSWER_CANCEL);
            break;
        case QUESTION_ERROR_REPORT:
            // A worker that waits for the answer is told Cancel and ends; otherwise the task has
            // ended already and OK only acknowledges it.
            sequence_.Answer(question.needs_answer ? ANSWER_CANCEL : ANSWER_OK);
            break;
        case QUESTION_MESSAGE:
            last_error_ = question.text;
            sequence_.Answer(ANSWER_OK);
            break;
    }
}

void CBatchSequence::ShowNotice(SequenceNoticeKind kind, const wxString& text)
{
    if (kind == NOTICE_ERROR) last_error_ = text;
}
