/*
 * Checks a shown window's layout from the toolkit's own sizes and positions. LayoutFaults runs one
 * Walker over the window. The walk visits each shown, non-top-level child and records three kinds
 * of fault: cut labels, children reaching outside their parent's client area, and overlapping
 * siblings. It recurses only into containers and gathers every labelled control's mnemonic into
 * one map for the whole window. ReportMnemonics then turns each letter with two or more owners
 * into a fault. Settle is separate: it repeatedly lays a window out and runs its pending events.
 */
#include "LayoutCheck.h"

#include "GuiTestSupport.h"

#include "gui/Keyboard.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <map>
#include <sstream>

namespace guitest {

namespace {

// Controls whose label is drawn as text inside their own rectangle.
bool HasLabel(const wxWindow* window)
{
    return dynamic_cast<const wxStaticText*>(window) || dynamic_cast<const wxButton*>(window) ||
           dynamic_cast<const wxCheckBox*>(window) || dynamic_cast<const wxRadioButton*>(window) ||
           dynamic_cast<const wxStaticBox*>(window);
}

// Windows whose children are ours to check: panels, pages, dialogs and group boxes. Other
// controls (lists, text boxes, scrolled windows) are compounds of the toolkit.
bool IsContainer(const wxWindow* window)
{
    // Non-controls such as panels, pages and dialogs count as containers, and so does a static
    // box, which is a control whose children are still checked.
    return !dynamic_cast<const wxControl*>(window) || dynamic_cast<const wxStaticBox*>(window);
}

std::string Describe(const wxWindow* window)
{
    std::ostringstream out;
    out << wxString(window->GetClassInfo()->GetClassName()).utf8_str().data();
    if (const auto* control = dynamic_cast<const wxControl*>(window)) {
        wxString text = control->GetLabelText();
        text.Replace("\n", "\\n");
        // Long labels are shortened to 57 characters plus "...", so an 80-character label prints
        // as 60.
        if (text.length() > 60) text = text.Left(57) + "...";
        if (!text.empty()) out << " \"" << text.utf8_str().data() << "\"";
    }
    return out.str();
}

std::string Rect(const wxRect& r)
{
    std::ostringstream out;
    out << r.width << "x" << r.height << " at (" << r.x << "," << r.y << ")";
    return out.str();
}

class Walker {
public:
    std::vector<std::string> faults;

    void Walk(wxWindow* container)
    {
        std::vector<wxWindow*> shown;
        for (wxWindow* child : container->GetChildren()) {
            // Owned dialogs and hidden children, such as a wizard's other pages, are neither
            // checked nor walked.
            if (child->IsTopLevel() || !child->IsShown()) continue;
            shown.push_back(child);
        }
        const wxSize client = container->GetClientSize();
        for (size_t i = 0; i < shown.size(); ++i) {
            wxWindow* child = shown[i];
            const wxRect rect = child->GetRect();
            // GetRight is x+width-1, so with a client width of 400 a child at x=10 with width 390
            // ends at 399 and fits, while width 391 ends at 400 and is reported.
            if (rect.x < 0 || rect.y < 0 || rect.GetRight() >= client.x || rect.GetBottom() >= client.y) {
                // A collapsed child of zero width or height is not reported as reaching outside.
                if (rect.width > 0 && rect.height > 0) {
                    faults.push_back(Describe(child) + " (" + Rect(rect) + ") reaches outside " +
                                     Describe(container) + " (client " + std::to_string(client.x) + "x" +
                                     std::to_string(client.y) + ")");
                }
            }
            if (HasLabel(child)) CheckLabel(child);
            CollectMnemonic(child);
            // Each pair of shown siblings is compared once, with j after i; children of different
            // containers are never compared.
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const wxRect other = shown[j]->GetRect();
                if (rect.width <= 0 || rect.height <= 0 || other.width <= 0 || other.height <= 0) continue;
                if (rect.Intersects(other)) {
                    faults.push_back(Describe(child) + " (" + Rect(rect) + ") overlaps " + Describe(shown[j]) + " (" +
                                     Rect(other) + ")");
                }
            }
            // Recursion comes after this child's own checks, so its children are measured against
            // its client area.
            if (IsContainer(child)) Walk(child);
        }
    }

    void ReportMnemonics()
    {
        for (const auto& [letter, owners] : mnemonics_) {
            // A letter with a single owner is fine; only shared letters become faults.
            if (owners.size() < 2) continue;
            std::string line = "mnemonic Alt+" + std::string(wxString(letter).utf8_str().data()) + " is used by";
            for (const std::string& owner : owners) line += " " + owner;
            faults.push_back(line);
        }
    }

private:
    void CheckLabel(wxWindow* control)
    {
        // The toolkit's natural size for the label as set now; a wrapped label has its line
        // breaks in it already.
        control->InvalidateBestSize();
        const wxSize needed = control->GetBestSize();
        const wxSize has = control->GetSize();
        // A shortfall in either width or height is reported.
        if (has.x < needed.x || has.y < needed.y) {
            faults.push_back(Describe(control) + " is cut: needs " + std::to_string(needed.x) + "x" +
                             std::to_string(needed.y) + ", has " + std::to_string(has.x) + "x" +
                             std::to_string(has.y));
        }
    }

    void CollectMnemonic(wxWindow* window)
    {
        const auto* control = dynamic_cast<const wxControl*>(window);
        // Text fields and lists are skipped here because they carry no label of their own, and a
        // zero letter means no mnemonic.
        if (!control || !HasLabel(window)) return;
        const wxUniChar letter = MnemonicOf(control->GetLabel());
        if (letter != 0) mnemonics_[letter].push_back(Describe(window));
    }

    std::map<wxUniChar, std::vector<std::string>> mnemonics_;
};

}  // namespace

std::vector<std::string> LayoutFaults(wxWindow* window)
{
    Walker walker;
    walker.Walk(window);
    // The report must follow the whole walk, because the map fills only while walking.
    walker.ReportMnemonics();
    return walker.faults;
}

void ExpectCleanLayout(wxWindow* window, const std::string& what)
{
    for (const std::string& fault : LayoutFaults(window)) ADD_FAILURE() << what << ": " << fault;
}

void Settle(wxWindow* window)
{
    // Five rounds of layout, then event processing and yielding, so that size changes queued by
    // one round are laid out in the next.
    for (int i = 0; i < 5; ++i) {
        window->Layout();
        Pump();
        wxYield();
    }
}

}  // namespace guitest
