#pragma once
// The progress of one installation, held by the engine and saved with its record. Plain value.
#include <wx/string.h>

struct install_steps {
    bool package_uploaded = false;
    bool product_verified = false;
    bool post_install_script = false;
    bool product_configured = false;

    bool operator==(const install_steps& other) const;
    bool operator!=(const install_steps& other) const { return !(*this == other); }
};

// The stage text the intro page shows for a saved installation: "configured", "installed",
// "incomplete", "uploaded" or "not uploaded" (the key text, untranslated). A local installation
// has its files installed, not uploaded: "files installed" and "not installed" stand there
// for the last two.
wxString StageOf(const install_steps& steps, bool remote = true);

// True for the stages "incomplete", "uploaded" and "not uploaded".
bool IsUnfinished(const install_steps& steps);
