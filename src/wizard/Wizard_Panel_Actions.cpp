/*
 * Builds the progress page's controls and gives the installation code methods to enable, empty and
 * reset groups of them. The public pointers are the controls that code writes to directly. The
 * Enable methods switch a group on or off, and switching off also clears its value texts and bars.
 * ShowScriptOutput swaps the current-file row and bar for the script output box by hiding one set
 * and showing the other in the same sizer.
 */
#include "wizard/Wizard_Panel_Actions.h"

#include "gui/GuiText.h"
#include "wizard/MyWizard.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(Wizard_Panel_Actions, wxPanel);

namespace {
wxStaticText* Text(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_STATIC, text); }
}  // namespace

Wizard_Panel_Actions::Wizard_Panel_Actions(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("Installer Actions"),
                   wxTRANSLATE("Please wait while the installer carries out tasks"))
{
    wxWindow* area = Content();
    // Two columns, labels and values, with a 10-pixel vertical and a 50-pixel horizontal gap. Only
    // the value column grows.
    auto* grid = new wxFlexGridSizer(2, 10, 50);
    grid->AddGrowableCol(1, 1);
    // Adds one label and value pair to the grid and returns the value. The label is handed out
    // only when label_out is given, so the Task label is not kept.
    auto row = [&](const wxString& label, const wxString& value, wxStaticText** label_out) {
        wxStaticText* label_text = Text(area, Tr(label));
        wxStaticText* value_text = Text(area, value);
        grid->Add(label_text, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(value_text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        if (label_out) *label_out = label_text;
        return value_text;
    };
    // The initial value texts are shown as given; only the labels go through Tr.
    task = row(wxTRANSLATE("Task:"), "do not translate!", nullptr);
    file = row(wxTRANSLATE("File:"), "do not translate!", &file_label);
    speed = row(wxTRANSLATE("Speed:"), wxEmptyString, &speed_label);
    elapsed = row(wxTRANSLATE("Elapsed Time:"), wxEmptyString, &elapsed_label);
    remaining = row(wxTRANSLATE("Remaining Time:"), wxEmptyString, &remaining_label);
    ContentSizer()->Add(grid, 0, wxEXPAND | wxLEFT | wxTOP | wxRIGHT, 5);
    ContentSizer()->AddSpacer(12);

    // The labels' texts are set, not sized: the values that follow them never overlap.
    auto* item_row = new wxBoxSizer(wxHORIZONTAL);
    item_label = Text(area, Tr("Current File:"));
    item_text = Text(area, "filename");
    item_row->Add(item_label, 0, wxRIGHT, 8);
    item_row->Add(item_text, 1);
    ContentSizer()->Add(item_row, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    // The bar counts to kBarRange, so a value of 500 fills half of it.
    item_bar = new wxGauge(area, ID_ITEM_BAR, kBarRange, wxDefaultPosition, wxSize(-1, 21),
                           wxGA_HORIZONTAL | wxGA_SMOOTH);
    ContentSizer()->Add(item_bar, 0, wxEXPAND | wxALL, 5);

    // Hidden until the post-install script has printed something; then in the item row's place,
    // in about the room the row and its bar take.
    script_label = Text(area, Tr("Post-install script output:"));
    // The script box sits between the item bar and the overall row, so when shown it occupies the
    // place of the item row it replaces.
    ContentSizer()->Add(script_label, 0, wxLEFT | wxRIGHT, 5);
    script_output = new wxTextCtrl(area, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 40),
                                   wxTE_MULTILINE | wxTE_READONLY);
    ContentSizer()->Add(script_output, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Both start hidden, so the page opens with the current-file row and its bar.
    script_label->Hide();
    script_output->Hide();

    auto* overall_row = new wxBoxSizer(wxHORIZONTAL);
    overall_label = Text(area, Tr("Overall Progress:"));
    overall_text = Text(area, "filename");
    overall_row->Add(overall_label, 0, wxRIGHT, 8);
    overall_row->Add(overall_text, 1);
    ContentSizer()->Add(overall_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    overall_bar = new wxGauge(area, ID_OVERALL_BAR, kBarRange, wxDefaultPosition, wxSize(-1, 21),
                              wxGA_HORIZONTAL | wxGA_SMOOTH);
    ContentSizer()->Add(overall_bar, 0, wxEXPAND | wxALL, 5);
}

void Wizard_Panel_Actions::RestoreLabels()
{
    item_label->SetLabel(Tr("Current File:"));
    overall_label->SetLabel(Tr("Overall Progress:"));
}

void Wizard_Panel_Actions::EnableDetails(bool enable)
{
    for (wxStaticText* text : {speed_label, speed, elapsed_label, elapsed, remaining_label, remaining, item_label,
                               item_text}) {
        // Labels are greyed along with their values, so a whole row reads as inactive.
        text->Enable(enable);
    }
    item_bar->Enable(enable);
    if (!enable) {
        // Only the value texts are emptied; the labels keep their words for when the rows are
        // enabled again.
        for (wxStaticText* text : {speed, elapsed, remaining, item_text}) text->SetLabel(wxEmptyString);
        item_bar->SetValue(0);
    }
}

void Wizard_Panel_Actions::EnableFileRow(bool enable)
{
    file_label->Enable(enable);
    file->Enable(enable);
    // As with the details, only the value is emptied and the label keeps its text.
    if (!enable) file->SetLabel(wxEmptyString);
}

void Wizard_Panel_Actions::EnableOverall(bool enable)
{
    overall_label->Enable(enable);
    overall_text->Enable(enable);
    overall_bar->Enable(enable);
    if (!enable) {
        overall_text->SetLabel(wxEmptyString);
        overall_bar->SetValue(0);
    }
}

void Wizard_Panel_Actions::ResetBars()
{
    item_bar->SetValue(0);
    overall_bar->SetValue(0);
}

void Wizard_Panel_Actions::ShowScriptOutput(const wxString& text)
{
    // Emptiness alone decides which set is shown. ChangeValue stores the text without raising a
    // text event.
    const bool shown = !text.empty();
    script_output->ChangeValue(text);
    script_label->Show(shown);
    script_output->Show(shown);
    // The casts give the initializer list a single element type, since the three controls have
    // different types.
    for (wxWindow* window : {static_cast<wxWindow*>(item_label), static_cast<wxWindow*>(item_text),
                             static_cast<wxWindow*>(item_bar)}) {
        window->Show(!shown);
    }
    // The content panel is laid out first, then the page, so hidden controls give up their room
    // and shown ones receive it.
    Content()->Layout();
    Layout();
}
