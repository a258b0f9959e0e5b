#pragma once
// Names of saved installation records. Pure functions: safe from any thread.
#include "state/engine_settings.h"

#include <string>
#include <wx/string.h>

// The digest that names existing records: MD4 (RFC 1320) except that every 64-byte block is read
// as sixteen big-endian words. Returns the state words A, B, C, D, each least significant byte
// first, as 32 upper-case hex digits.
wxString RecordDigest(const std::string& bytes);

// The text a record is keyed on: "ftp://user@host/folder/package" for a remote installation,
// "local folder/package" for a local one (no escaping, the folder as typed).
wxString RecordLocation(const engine_settings& settings);

// RecordDigest of the UTF-8 bytes of RecordLocation.
wxString RecordKey(const engine_settings& settings);
