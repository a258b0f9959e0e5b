/*
 * Drives the wx event loop for GUI tests. Every wait goes through RunUntil, which runs one turn
 * per check inside testsupport::WaitFor. A turn is always Pump; with Turn::MainLoop it is also a
 * Yield. Until and RunUntilIdle are the two ways into that wait. ModalScript is a modal dialog
 * hook: it records message boxes and answers them from a queue. Click and SelectRadio build by
 * hand the command events a user's click would send. All of it uses wxTheApp, so it must run on
 * the GUI thread.
 */
#include "GuiTestSupport.h"

#include "engine/run/CInstaller.h"
#include "support/support.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>

namespace guitest {
namespace {

// Runs turns of the toolkit until before() (asked before the turn) and pred() (after) hold, or
// the time is up.
bool RunUntil(const std::function<bool()>& pred, const std::function<bool()>& before, int timeout_ms, Turn turn)
{
    return testsupport::WaitFor(
        [&] {
            // before() is read ahead of the turn. A state it reports as reached is therefore only
            // accepted after the events queued up to that moment have also been run.
            const bool ready = before();
            Pump();
            // Turn::Events skips the Yield, so timers and window system events wait until a
            // MainLoop turn.
            if (turn == Turn::MainLoop) wxTheApp->Yield(true);
            return ready && pred();
        },
        std::chrono::milliseconds(timeout_ms));
}

}  // namespace

ModalScript::ModalScript(std::vector<int> message_answers, std::function<int(wxDialog*)> on_dialog)
    : answers_(std::move(message_answers)), on_dialog_(std::move(on_dialog))
{
    // Register makes wx call Enter before every ShowModal for as long as this object lives. The
    // destructor unregisters it.
    Register();
}

ModalScript::~ModalScript() { Unregister(); }

int ModalScript::Enter(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        messages_.push_back({box->GetCaption(), box->GetMessage(), box->GetMessageDialogStyle()});
        events_.push_back("message");
        // An empty queue answers OK, so a script made with no answers accepts every box.
        if (answers_.empty()) return wxID_OK;
        const int answer = answers_.front();
        // Answers are used front to back. With {wxID_NO, wxID_YES}, the first box gets No and the
        // second gets Yes.
        answers_.erase(answers_.begin());
        return answer;
    }
    events_.push_back(wxString("dialog ") + dialog->GetClassInfo()->GetClassName());
    if (on_dialog_) return on_dialog_(dialog);
    // With no on_dialog, any other dialog fails the test. It is answered Cancel without being
    // shown, so the test cannot hang on it.
    ADD_FAILURE() << "unexpected modal dialog " << dialog->GetTitle().utf8_str().data();
    return wxID_CANCEL;
}

void Click(wxWindow* window, int id)
{
    wxWindow* control = window->FindWindow(id);
    // On failure, ASSERT_NE returns from Click, so no event is sent to a control that does not
    // exist.
    ASSERT_NE(control, nullptr) << "no control with id " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

void SelectRadio(wxWindow* window, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(window->FindWindow(id));
    ASSERT_NE(radio, nullptr) << "no radio button with id " << id;
    // SetValue sends no event of its own. The radio event is built here instead, with SetInt(1)
    // marking the button as checked.
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

void Pump()
{
    // Five rounds let handlers that queue more events, such as CallAfter, have those run as well.
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool Until(const std::function<bool()>& pred, int timeout_ms, Turn turn)
{
    // before is always true here, so only pred decides.
    return RunUntil(pred, [] { return true; }, timeout_ms, turn);
}

bool RunUntilIdle(CInstaller& installer, const std::function<bool()>& pred, int timeout_ms)
{
    // Looked at before the events run: what an ended worker reported is handled in the same turn.
    return RunUntil([&] { return !pred || pred(); },
                    [&] { return EngineTestAccess::RunningWorkers(installer) == 0; }, timeout_ms,
                    Turn::MainLoop);
}

}  // namespace guitest
