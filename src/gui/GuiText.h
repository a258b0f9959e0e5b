#pragma once
// Tr: every text the GUI shows passes through the catalog lookup right before it is shown.
#include "translation/Translate.h"

inline wxString Tr(const wxString& text) { return Translate(text); }
