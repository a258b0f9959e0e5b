#pragma once
// The entries the driver's unpack helper may write, handed to it at the end of its own file. One
// line per archive entry: "SIZE CRC32 NAME" for a file (size in bytes, CRC-32 as 8 lower-case hex
// digits) and "0 00000000 NAME/" for a folder, NAME being the entry's name exactly as the archive
// reader gives it. The helper reads the archive's headers itself; it writes only what this list
// names, never more than SIZE bytes of a file, and keeps a file only when its CRC-32 matches, so a
// header it reads otherwise than the driver cannot put a file where the driver does not know one.
//
// Only plain files and folders below the archive's top folder are listed (the helper writes nothing
// else), and no name with a control character or a part that climbs out. A file is listed only when
// its data reads whole. An entry whose name the archive holds twice is listed twice, in order.
// Runs on the calling (worker) thread.
#include "package/DetectArchiveKind.h"

#include <functional>
#include <string>

class archive;

// reader is open at the start of the archive. keep_going (may be empty) is asked after each file;
// false stops the walk, and the result is then "".
std::string HelperEntryList(archive& reader, const std::function<bool()>& keep_going = {});

// The same for the archive section of table, opened here with the reader of kind; "" when it
// cannot be opened or is of no known kind.
std::string HelperEntryList(const section_table& table, ArchiveKind kind,
                            const std::function<bool()>& keep_going = {});
