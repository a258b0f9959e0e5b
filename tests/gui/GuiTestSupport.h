#pragma once
// Helpers for driving windows in tests: answering modal dialogs, clicking buttons and
// letting queued events run. All on the GUI thread.
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class CInstaller;

namespace guitest {

struct ShownMessage {
    wxString caption;
    wxString text;
    long style = 0;
};

// While alive, every modal dialog passes through it. Message boxes are recorded and answered
// with the next of the given answers (wxID_OK when none is left). Other dialogs go to
// on_dialog, which may drive them (e.g. with CallAfter) and returns wxID_NONE to let them show,
// or returns the code ShowModal is to give without showing them.
class ModalScript : public wxModalDialogHook {
public:
    explicit ModalScript(std::vector<int> message_answers = {},
                         std::function<int(wxDialog*)> on_dialog = nullptr);
    ~ModalScript() override;

    const std::vector<ShownMessage>& Messages() const { return messages_; }
    std::vector<wxString>& Events() { return events_; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::vector<int> answers_;
    std::function<int(wxDialog*)> on_dialog_;
    std::vector<ShownMessage> messages_;
    std::vector<wxString> events_;
};

// Sends a button click to the control with that id inside window.
void Click(wxWindow* window, int id);
// Sends a radio button selection.
void SelectRadio(wxWindow* window, int id);
// Runs pending events and idle processing a few times.
void Pump();
// What each turn of a wait runs: the queued events and idle handling (Pump), or also one pass of
// the toolkit's main loop (timers, the window system's events).
enum class Turn { Events, MainLoop };
// Runs turns until pred() holds or the time is up; true when it held. The one loop the GUI tests
// wait in.
bool Until(const std::function<bool()>& pred, int timeout_ms = 60000, Turn turn = Turn::MainLoop);
// Until no worker of installer runs any more and pred() (when given) holds, with the main loop
// (the pages' and the tool's timers run): the engine's reports queued meanwhile are handled then.
bool RunUntilIdle(CInstaller& installer, const std::function<bool()>& pred = nullptr, int timeout_ms = 60000);

}  // namespace guitest
