#pragma once
// Tr: every text the GUI shows passes through the catalog lookup right before it is shown.
#include "translation/Translate.h"

inline wxString Tr(const wxString& text) { return Translate(text); }

// The translation of text in a context ("button" for the labels of buttons with a stock id,
// Cancel and Help). A label equal to the toolkit's own stock label makes GTK draw its stock
// button with GTK's translation instead of ours (English where GTK's German is missing, and
// without our mnemonic); the context keeps ours apart from the stock one.
inline wxString TrInContext(const char* context, const wxString& text)
{
    return wxGetTranslation(text, wxString(), context);
}
