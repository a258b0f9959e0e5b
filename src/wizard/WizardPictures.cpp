/*
 * Turns the package's stored PNG pictures into bitmaps and draws on them. PackagePicture decodes
 * picture n. WelcomePicture takes picture 1, copies it, and writes the package name and product
 * version across its top, using FittingPointSize to shrink the name until it fits. GlobePicture
 * draws its picture from scratch. When PackagePicture gives wxNullBitmap, WelcomePicture passes it
 * on unchanged.
 */
#include "wizard/WizardPictures.h"

#include "package/package_description.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/window.h>

wxBitmap PackagePicture(const package_description& description, int n)
{
    const wizard_image& picture = description.GetWizardImage(n);
    // A picture that is switched off or has no data yields the invalid bitmap that callers test
    // with IsOk, without any decode attempt.
    if (!picture.use || picture.png.empty()) return wxNullBitmap;
    wxMemoryInputStream stream(picture.png.data(), picture.png.size());
    wxImage image;
    // Data that is not a readable PNG also yields wxNullBitmap rather than a half-made bitmap.
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxNullBitmap;
    return wxBitmap(image);
}

namespace {
// Draws text centred in the 164-pixel picture width at height y.
void DrawCentred(wxMemoryDC& dc, const wxString& text, int y)
{
    const wxSize extent = dc.GetTextExtent(text);
    // Example: text 100 pixels wide starts at x = (164 - 100) / 2 = 32. Text wider than 164 gets a
    // negative x and is cut on both sides.
    dc.DrawText(text, (164 - extent.GetWidth()) / 2, y);
}
}  // namespace

wxBitmap WelcomePicture(const package_description& description, const wxWindow& font_source)
{
    wxBitmap picture = PackagePicture(description, 1);
    // Without picture 1, or when the package asks for the plain picture, nothing is drawn.
    if (!picture.IsOk() || description.plain_wizard_image()) return picture;

    wxBitmap canvas(picture.ConvertToImage());  // draw on a copy
    wxMemoryDC dc(canvas);
    dc.SetBackgroundMode(wxTRANSPARENT);

    wxFont name_font = font_source.GetFont();
    const wxString name = description.package_name();
    // Each trial size is set on the DC before measuring, since GetTextExtent uses the DC's current
    // font. A name too wide even at 8 points leaves the font at 8 after the last trial, so the
    // returned 6 must be set again here.
    name_font.SetPointSize(FittingPointSize([&](int points) {
        name_font.SetPointSize(points);
        dc.SetFont(name_font);
        return dc.GetTextExtent(name).GetWidth();
    }));
    dc.SetFont(name_font);
    dc.SetTextForeground(*wxBLACK);
    DrawCentred(dc, name, 20);

    wxFont version_font = font_source.GetFont();
    version_font.SetPointSize(15);
    version_font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(version_font);
    dc.SetTextForeground(wxColour(160, 160, 160));
    DrawCentred(dc, description.product_version(), 60);
    // The bitmap is deselected from the DC before it is returned, so the drawing is in canvas.
    dc.SelectObject(wxNullBitmap);
    return canvas;
}

wxBitmap GlobePicture()
{
    constexpr int kSize = 32;
    // A fresh wxImage is opaque, so every alpha value is zeroed and only the drawn globe shows.
    wxImage blank(kSize, kSize);
    blank.InitAlpha();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) blank.SetAlpha(x, y, 0);
    }
    wxBitmap picture(blank);
    wxMemoryDC dc(picture);
    const wxColour ocean(70, 130, 200), line(20, 60, 120);
    dc.SetPen(wxPen(line, 1));
    dc.SetBrush(wxBrush(ocean));
    // The radius is kSize / 2 - 2 = 14 around (16, 16), leaving the 2-pixel margin that the lines'
    // ends at 2 and kSize - 2 also keep.
    dc.DrawCircle(kSize / 2, kSize / 2, kSize / 2 - 2);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawEllipse(kSize / 2 - 6, 2, 12, kSize - 4);      // meridian
    dc.DrawLine(kSize / 2, 2, kSize / 2, kSize - 2);      // prime meridian
    dc.DrawLine(2, kSize / 2, kSize - 2, kSize / 2);      // equator
    // These lines sit 7 pixels above and below the equator (y = 9 and 23) and are inset 5 pixels,
    // since the circle is narrower there.
    dc.DrawLine(5, kSize / 2 - 7, kSize - 5, kSize / 2 - 7);
    dc.DrawLine(5, kSize / 2 + 7, kSize - 5, kSize / 2 + 7);
    dc.SelectObject(wxNullBitmap);
    return picture;
}
