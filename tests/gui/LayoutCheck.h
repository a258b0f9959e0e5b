#pragma once
// A layout check for any window the driver shows, from the toolkit's own sizes and positions
// (not from pixels of a picture). Show the window, let it lay out, then:
//
//     guitest::ExpectCleanLayout(&dialog, "contact details, German");
//
// It walks every shown control below the window and reports:
//   - a label (static text, button, check box, radio button, group box) smaller than the size
//     its text needs, that is cut;
//   - a control that reaches outside its parent's client area;
//   - two shown siblings that overlap;
//   - two shown controls of the window that use the same mnemonic (Alt+letter).
// Compound controls (lists, text boxes) are checked as one rectangle; their inner windows are
// the toolkit's own. GUI thread.
#include <wx/window.h>

#include <string>
#include <vector>

namespace guitest {

// Every fault found, one readable line each; empty when the layout is clean.
std::vector<std::string> LayoutFaults(wxWindow* window);

// Adds a test failure naming what for every fault of window.
void ExpectCleanLayout(wxWindow* window, const std::string& what);

// Lets a shown window settle: pending events, idle processing and size events run.
void Settle(wxWindow* window);

}  // namespace guitest
