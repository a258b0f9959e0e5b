#include "gui/DialogFit.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/arrstr.h>
#include <wx/window.h>

#include <algorithm>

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

void FitLabelToFont(wxStaticText& label)
{
    wxSize needed(0, 0);
    for (const wxString& line : wxSplit(label.GetLabelText(), '\n', '\0')) {
        const wxSize extent = label.GetTextExtent(line.empty() ? wxString(" ") : line);
        needed.x = std::max(needed.x, extent.x);
        needed.y += extent.y;
    }
    needed.x += 2;  // the toolkit rounds fractional glyph widths up, line by line
    label.InvalidateBestSize();
    needed.IncTo(label.GetBestSize());
    label.SetMinSize(needed);
}

int TextWrapWidth(const wxWindow& window)
{
    // About 60 average characters: wide enough for the Windows original's lines, narrow enough
    // to read, and growing with the user's font.
    return window.ConvertDialogToPixels(wxSize(240, 0)).x;
}
