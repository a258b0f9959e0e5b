#pragma once
// Pictures of windows for a reviewer (bench/screenshots.sh), read back from the X server.
#include <wx/string.h>

class wxWindow;

namespace guitest {

// Lets the window paint, then has ImageMagick copy its client area from the screen (reading the
// screen from this process holds up the X server's drawing of every later window).
void SaveScreenshot(wxWindow& window, const wxString& path);

}  // namespace guitest
