#pragma once
// Tr: every text the GUI shows passes through here right before it is shown, so that the
// catalog lookup lives in one place for the windows.
#include <wx/intl.h>
#include <wx/string.h>

inline wxString Tr(const wxString& text) { return wxGetTranslation(text); }
