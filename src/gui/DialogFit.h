#pragma once
// Sizes that come from the content: a window's smallest size is what its sizer needs under the
// toolkit and fonts in use, and a size a caller asks for is kept when the content fits in it.
// GUI thread.
#include <wx/gdicmn.h>

class wxStaticText;
class wxWindow;

// Sets the window's minimum size from its sizer and gives it asked, enlarged where the content
// needs more (wxDefaultSize: just the content's size).
void SizeToContent(wxWindow& window, const wxSize& asked);

// Sets text as the label and breaks it into lines no wider than width pixels (lines it already
// has stay broken). Width is best taken from TextWrapWidth.
void SetWrappedLabel(wxStaticText& label, const wxString& text, int width);

// Makes a label with a font of its own (bold, larger) at least as large as its text in that
// font. GTK may measure a label before it applies a new font, which leaves it the size of the
// text in the old font, and the text cut.
void FitLabelToFont(wxStaticText& label);

// A line width for running text in the wizard's pages, in pixels of window's font.
int TextWrapWidth(const wxWindow& window);
