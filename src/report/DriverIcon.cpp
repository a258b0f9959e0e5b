/*
 * Builds the window icon and the header bitmap from one embedded XPM picture, so no image file or
 * resource has to be found at run time.
 */
#include "report/DriverIcon.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/toplevel.h>

namespace {
// A package box: the same picture on every platform, with no resource file needed.
const char* const kDriverXpm[] = {
    "16 16 4 1",
    "# c #1F3A5F",
    "o c #E0A030",
    "+ c #C8D6E8",
    ". c #FFFFFF",
    "################",
    "#..............#",
    "#..............#",
    "#oooooooooooooo#",
    "#oooooooooooooo#",
    "#oooooooooooooo#",
    "#..............#",
    "#..++++++++++..#",
    "#..++++++++++..#",
    "#..++++++++++..#",
    "#..++++++++++..#",
    "#..++++++++++..#",
    "#..++++++++++..#",
    "#..............#",
    "#..............#",
    "################"};
}  // namespace

void SetDriverIcon(wxTopLevelWindow& window)
{
    window.SetIcon(wxIcon(kDriverXpm));
}

wxBitmap DriverIconBitmap(int size)
{
    // Nearest-neighbour scaling copies whole pixels, so the small picture stays sharp when
    // enlarged; at size 32, for example, each source pixel becomes a 2 by 2 block.
    return wxBitmap(wxImage(kDriverXpm).Scale(size, size, wxIMAGE_QUALITY_NEAREST));
}
