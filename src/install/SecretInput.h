#pragma once
// Passwords for tarnwick-install: from an environment variable, else, when standard input is a
// terminal, from a prompt that does not echo. Never from the command line, where other users
// could read them. Main thread.
#include <wx/string.h>

// The value of variable when set; else the answer to prompt on a terminal (echo off, written to
// stderr); else empty.
wxString ReadSecret(const char* variable, const char* prompt);
