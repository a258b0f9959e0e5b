#pragma once
// The progress page's controls: a grid of task, file (or step), speed, elapsed and remaining
// time, then the current file with its bar and the overall progress with its bar (both of range
// 1000, tenths of a percent). What the post-install script printed takes the current file's
// place once it comes. GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

class Wizard_Panel_Actions : public Wizard_Panel {
public:
    enum { ID_ITEM_BAR = 10051, ID_OVERALL_BAR = 10037 };
    static constexpr int kBarRange = 1000;

    Wizard_Panel_Actions(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    wxStaticText* task = nullptr;
    wxStaticText* file_label = nullptr;
    wxStaticText* file = nullptr;
    wxStaticText* speed_label = nullptr;
    wxStaticText* speed = nullptr;
    wxStaticText* elapsed_label = nullptr;
    wxStaticText* elapsed = nullptr;
    wxStaticText* remaining_label = nullptr;
    wxStaticText* remaining = nullptr;
    wxStaticText* item_label = nullptr;
    wxStaticText* item_text = nullptr;
    wxGauge* item_bar = nullptr;
    wxStaticText* overall_label = nullptr;
    wxStaticText* overall_text = nullptr;
    wxGauge* overall_bar = nullptr;
    wxStaticText* script_label = nullptr;
    wxTextCtrl* script_output = nullptr;

    // The labels as created ("Current File:", "Overall Progress:").
    void RestoreLabels();
    // Speed, elapsed and remaining rows, the current-file label, text and bar: enabled, or
    // disabled with their texts emptied and the bar at 0.
    void EnableDetails(bool enable);
    // The file row, likewise.
    void EnableFileRow(bool enable);
    // The overall label, text and bar, likewise.
    void EnableOverall(bool enable);
    void ResetBars();
    // Shows text (the post-install script's output) in place of the current file's row and bar;
    // an empty text brings that row back.
    void ShowScriptOutput(const wxString& text);

    wxDECLARE_CLASS(Wizard_Panel_Actions);
};
