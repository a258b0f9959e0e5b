/*
 * Fills an archive_entry's fixed-size fields. Clear zeroes everything, SetName copies a name cut
 * to fit, and SetModeTexts turns a full mode into the listing text and the octal digits.
 */
#include "package/archive_entry.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

void archive_entry::Clear()
{
    std::memset(name, 0, sizeof name);
    std::memset(type_and_permissions, 0, sizeof type_and_permissions);
    std::memset(permission_digits, 0, sizeof permission_digits);
    size = 0;
}

void archive_entry::SetName(const char* text, std::size_t length)
{
    // One byte is kept for the NUL, so a 2000-byte name is cut to 1023 characters.
    if (length >= sizeof name) length = sizeof name - 1;
    std::memcpy(name, text, length);
    name[length] = '\0';
}

namespace {

char TypeCharacter(uint32_t mode)
{
    switch (mode & S_IFMT) {
        case S_IFREG: return '-';
        case S_IFDIR: return 'd';
        case S_IFLNK: return 'l';
        case S_IFCHR: return 'c';
        case S_IFBLK: return 'b';
        case S_IFIFO: return 'p';
        case S_IFSOCK: return 's';
        default: return '?';
    }
}

// The execute place of one triple: the special bit shows as its letter, lower case when the
// execute bit is also set.
char ExecuteCharacter(bool execute, bool special, char letter)
{
    if (!special) return execute ? 'x' : '-';
    // Upper case comes from shifting the letter: 's' without execute becomes 'S', and 't' becomes
    // 'T'.
    return execute ? letter : static_cast<char>(letter - 'a' + 'A');
}

}  // namespace

void archive_entry::SetModeTexts(uint32_t mode)
{
    char* t = type_and_permissions;
    t[0] = TypeCharacter(mode);
    t[1] = (mode & 0400) ? 'r' : '-';
    t[2] = (mode & 0200) ? 'w' : '-';
    t[3] = ExecuteCharacter(mode & 0100, mode & 04000, 's');
    t[4] = (mode & 040) ? 'r' : '-';
    t[5] = (mode & 020) ? 'w' : '-';
    t[6] = ExecuteCharacter(mode & 010, mode & 02000, 's');
    t[7] = (mode & 04) ? 'r' : '-';
    t[8] = (mode & 02) ? 'w' : '-';
    t[9] = ExecuteCharacter(mode & 01, mode & 01000, 't');
    t[10] = ' ';
    t[11] = '\0';
    // Example: mode 0104755 (a regular file with set-user-id) gives "-rwsr-xr-x " and "755". The
    // special bits show only in the listing text.
    std::snprintf(permission_digits, sizeof permission_digits, "%03o", static_cast<unsigned>(mode & 0777));
}
