#pragma once
// Installation executables for the GUI tests, written byte by byte: a body and the 16-byte
// trailer of four little-endian offsets (leading, section 1, section 2, section 3).
#include <cstdint>
#include <string>

namespace guitest {

// A file whose three sections are empty (all offsets point at the trailer): a valid package
// with an empty description.
void WriteEmptyPackage(const std::string& path);
// A file whose trailer points beyond its end.
void WriteCorruptPackage(const std::string& path);

}  // namespace guitest
