/*
 * Draws the six browser pictures into 17 x 14 bitmaps on white and adds them to an image list in
 * enum order, so each picture's index in the list equals its FTPBrowserImage value. The four
 * folder and link pictures are drawn by DrawFolder; the link pictures add a blue arrow on top. The
 * no-access picture is a grey folder with a red cross.
 */
#include "gui/FTPBrowserImages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

constexpr int kWidth = 17;
constexpr int kHeight = 14;

void DrawFolder(wxDC& dc, const wxColour& fill, bool open)
{
    dc.SetPen(wxPen(wxColour(120, 90, 20)));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(1, 2, 7, 3);  // the tab
    if (open) {
        // An open folder is a back panel one pixel narrower than a closed one, with a lighter
        // front panel at (3, 6) that is 13 wide, so its right edge stays inside the 17-pixel
        // width.
        dc.DrawRectangle(1, 4, 14, 9);
        dc.SetBrush(wxBrush(fill.ChangeLightness(120)));
        dc.DrawRectangle(3, 6, 13, 7);
    } else {
        dc.DrawRectangle(1, 4, 15, 9);
    }
}

void DrawArrow(wxDC& dc)
{
    dc.SetPen(wxPen(wxColour(20, 60, 160), 2));
    dc.DrawLine(6, 11, 11, 7);
    dc.DrawLine(8, 7, 11, 7);
    dc.DrawLine(11, 7, 11, 10);
}

wxBitmap Picture(int kind)
{
    // The bitmap is cleared to white before drawing, because a new bitmap's pixels are not set.
    wxBitmap bitmap(kWidth, kHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour folder(240, 200, 80);
    switch (kind) {
        case IMAGE_SERVER:
            dc.SetPen(wxPen(wxColour(60, 60, 60)));
            dc.SetBrush(wxBrush(wxColour(190, 190, 200)));
            dc.DrawRectangle(4, 1, 9, 12);
            dc.DrawLine(6, 4, 11, 4);
            dc.DrawLine(6, 7, 11, 7);
            dc.SetBrush(*wxGREEN_BRUSH);
            dc.DrawRectangle(6, 10, 2, 2);
            break;
        case IMAGE_FOLDER: DrawFolder(dc, folder, false); break;
        case IMAGE_FOLDER_SELECTED: DrawFolder(dc, folder, true); break;
        case IMAGE_LINK:
            DrawFolder(dc, folder, false);
            DrawArrow(dc);
            break;
        case IMAGE_LINK_SELECTED:
            DrawFolder(dc, folder, true);
            DrawArrow(dc);
            break;
        case IMAGE_NO_ACCESS:
            DrawFolder(dc, wxColour(200, 200, 200), false);
            dc.SetPen(wxPen(*wxRED, 2));
            dc.DrawLine(5, 5, 12, 12);
            dc.DrawLine(12, 5, 5, 12);
            break;
    }
    // The bitmap is deselected from the memory DC before it is returned, so it can be added to the
    // image list.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

std::unique_ptr<wxImageList> MakeFTPBrowserImages()
{
    // No mask is used (false), so the white background shows as drawn. 6 is the initial capacity.
    auto images = std::make_unique<wxImageList>(kWidth, kHeight, false, 6);
    // The loop relies on the enum running without gaps from IMAGE_SERVER (0) to IMAGE_NO_ACCESS
    // (5).
    for (int kind = IMAGE_SERVER; kind <= IMAGE_NO_ACCESS; ++kind) images->Add(Picture(kind));
    return images;
}
