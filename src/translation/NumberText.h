#pragma once
// Numbers as the user's language writes them: "137,8" in German, "137.8" in English. Only for
// texts that are shown; log lines keep the C locale's spelling.
//
// The decimal separator comes from the C library's locale when the toolkit could set it. A
// minimal system may lack the locale of the language the catalogs were chosen for (the C library
// then stays at "C"); the separator is then that of the language's usual spelling, so that a
// German text never carries an English number. Any thread, once start-up has set up the locale.
#include <wx/string.h>

// "," or "." (or whatever the locale uses) for the current locale.
wxString DecimalSeparator();

// The separator a language writes when the C library cannot tell: canonical_name such as
// "de_DE", "de_CH" or "fr". Empty or unknown names give ".".
wxString UsualDecimalSeparator(const wxString& canonical_name);

// value rounded to decimals (0 to 6) places, with the current locale's separator and without
// grouping: DecimalText(137.84, 1) is "137,8" in German.
wxString DecimalText(double value, int decimals);
