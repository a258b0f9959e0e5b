#pragma once
// Reading the answers of the package's helper scripts. Pure functions, any thread.
#include <wx/string.h>

#include <string>

// The boolean rule: true when the whole answer is "1", or "yes", "on" or "true" in any case.
bool IsTrueAnswer(const std::string& answer);

// An answer as text for the log and the record (UTF-8, else Latin-1; nothing lost).
wxString AnswerText(const std::string& answer);
// The same for a log line: control characters escaped (EscapeForLog), so that an answer keeps to
// the lines it is given.
wxString LogAnswer(const std::string& answer);

// "%i.%i" / "%i.%i.%i" at the start of text, as sscanf reads them; false when the first number
// is missing. Numbers that are not there stay 0.
bool ParseVersion(const std::string& text, int* major, int* minor, int* patch = nullptr);
