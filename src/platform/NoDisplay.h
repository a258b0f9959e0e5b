#pragma once
// What the driver and the stub say when there is no graphical display to show the wizard on:
// one line naming the problem and the way to install without a display. Header only, free of
// the toolkit, so that the stub can use it too.
#include <cstdlib>
#include <string>

namespace platform {

// Exit status of a run that ended because there was no display.
constexpr int kNoDisplayStatus = 3;

// True when the desktop session names a display (X11 or Wayland); it may still fail to open.
inline bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The line to print: why there is no display, and the unattended installer's command line for
// installation (the executable's path, or a placeholder when it is not known).
inline std::string NoDisplayMessage(const std::string& installation)
{
    std::string reason;
    if (!DisplayNamed()) {
        reason = "no graphical display is available (DISPLAY is not set)";
    } else {
        const char* x11 = std::getenv("DISPLAY");
        reason = "the graphical display " + std::string(x11 && *x11 ? x11 : std::getenv("WAYLAND_DISPLAY")) +
                 " cannot be opened";
    }
    return reason + "; to install without a display, run: tarnwick-install --settings FILE " +
           (installation.empty() ? std::string("INSTALLATION_EXECUTABLE") : installation);
}

}  // namespace platform
