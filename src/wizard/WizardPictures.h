#pragma once
// The package's custom pictures as bitmaps, and the welcome picture of the intro and done
// pages with the product name and version drawn on it. GUI thread.
#include <wx/bitmap.h>

class package_description;
class wxWindow;

// Picture n of the package (1 side picture, 2 header picture); invalid when the package has
// none or its data is not a readable PNG.
wxBitmap PackagePicture(const package_description& description, int n);

// Picture 1 with package_name and product_version drawn on it unless the package asks for the
// plain picture; invalid without picture 1. font_source gives the base font.
wxBitmap WelcomePicture(const package_description& description, const wxWindow& font_source);

// A small globe (32 x 32) drawn here, for the web server page.
wxBitmap GlobePicture();

// The point size at which text fits the picture's 151-pixel text width, trying 20, 18, ... 6
// points; 6 even when it still does not fit. width_at(points) measures the text.
template <typename Measure>
int FittingPointSize(Measure width_at)
{
    for (int points = 20; points > 6; points -= 2) {
        if (width_at(points) <= 151) return points;
    }
    return 6;
}
