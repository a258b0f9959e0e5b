#include "gui/Keyboard.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <dlfcn.h>

namespace {

bool Usable(wxWindow* window)
{
    if (!window->IsShown() || !window->IsEnabled() || !window->AcceptsFocus() || !window->AcceptsFocusFromKeyboard())
        return false;
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text->IsEditable();
    return true;
}

// Of a radio button, the chosen one of its group (the group runs from a button with
// wxRB_GROUP to the next one).
wxWindow* ChosenOfGroup(wxRadioButton* radio)
{
    for (wxRadioButton* first = radio->GetFirstInGroup(); first; first = first->GetNextInGroup()) {
        if (first->GetValue() && first->IsShown() && first->IsEnabled()) return first;
    }
    return radio;
}

// A control that takes input: a text field, a list, a choice. Buttons only act.
bool IsInput(wxWindow* window)
{
    return dynamic_cast<wxTextCtrl*>(window) || dynamic_cast<wxListCtrl*>(window) ||
           dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxCheckBox*>(window);
}

wxWindow* FirstIn(wxWindow* container, bool inputs_only)
{
    for (wxWindow* child : container->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        if (Usable(child) && (!inputs_only || IsInput(child))) {
            if (auto* radio = dynamic_cast<wxRadioButton*>(child)) return ChosenOfGroup(radio);
            return child;
        }
        // A list's inner windows are the list's own business.
        if (dynamic_cast<wxListCtrl*>(child)) continue;
        if (wxWindow* inner = FirstIn(child, inputs_only)) return inner;
    }
    return nullptr;
}

}  // namespace

wxWindow* FirstField(wxWindow* container)
{
    if (!container) return nullptr;
    // A field or choice first, wherever it stands; a button only on a page without one.
    if (wxWindow* input = FirstIn(container, true)) return input;
    return FirstIn(container, false);
}

void LinkLabel(wxStaticText* label, wxWindow* field)
{
    // GTK ties a label's mnemonic to a widget of its own choosing (an ancestor) unless it is told
    // the widget; wxWidgets has no call for it, so GTK's own is looked up in the running process
    // (present whenever the toolkit is GTK; elsewhere there is nothing to do).
    using SetMnemonicWidget = void (*)(void*, void*);
    static const auto set_widget =
        reinterpret_cast<SetMnemonicWidget>(dlsym(RTLD_DEFAULT, "gtk_label_set_mnemonic_widget"));
    if (set_widget == nullptr || label->GetHandle() == nullptr) return;
    // A list is drawn by an inner window of its own, which is the one that takes the focus.
    wxWindow* target = field;
    if (dynamic_cast<wxListCtrl*>(field)) {
        for (wxWindow* child : field->GetChildren()) {
            if (child->AcceptsFocus()) target = child;
        }
    }
    if (target->GetHandle() == nullptr) return;
    set_widget(label->GetHandle(), target->GetHandle());
}

wxUniChar MnemonicOf(const wxString& label)
{
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxTolower(label[i + 1]);
    }
    return 0;
}

FocusPassingPanel::FocusPassingPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    m_container.DisableSelfFocus();
}
