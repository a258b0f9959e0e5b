#include "wizard/DialogFit.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>

void SizeToContent(wxWindow& window, const wxSize& asked)
{
    wxSizer* sizer = window.GetSizer();
    if (!sizer) return;
    const wxSize needed = sizer->ComputeFittingWindowSize(&window);
    window.SetMinSize(needed);
    wxSize size = asked.IsFullySpecified() ? asked : needed;
    size.IncTo(needed);
    window.SetSize(size);
    window.Layout();
}

void SetWrappedLabel(wxStaticText& label, const wxString& text, int width)
{
    label.SetLabel(text);
    label.Wrap(width);
}

int TextWrapWidth(const wxWindow& window)
{
    // About 60 average characters: wide enough for the Windows original's lines, narrow enough
    // to read, and growing with the user's font.
    return window.ConvertDialogToPixels(wxSize(240, 0)).x;
}
