#pragma once
// The state of one configuration file: "unsaved" while its edited text differs from what the
// server or disk holds, else "configured" when what it holds differs from the package's default
// (compared by MD5 digest), else "unconfigured". Pure functions.
#include <wx/string.h>

#include <string>

enum class ConfigFileState { Unconfigured, Configured, Unsaved };

ConfigFileState StateOf(const wxString& edited, const wxString& stored, const std::string& stored_bytes,
                        const wxString& default_digest);

// MD5 of bytes as 32 lower-case hex digits.
std::string Md5Hex(const std::string& bytes);
