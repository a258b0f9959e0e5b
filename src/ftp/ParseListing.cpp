#include "ftp/ParseListing.h"

#include "ftp/ServerText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Strip(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsMonth(const std::string& field)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (field.size() != 3) return false;
    std::string lower;
    for (char c : field) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* month : kMonths)
        if (lower == month) return true;
    return false;
}

// "+i8388621.29609,m824255902,/,\tdev": facts separated by commas, then a tab and the name.
ListingLine ParseEPLF(const std::string& line)
{
    ListingLine result;
    size_t factStart = 1;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\t') {
            result.name = line.substr(i + 1);
            result.parsed = true;
            return result;
        }
        if (line[i] == ',') {
            if (line[factStart] == '/') result.mayChangeInto = true;
            if (line[factStart] == 'r') result.mayDownload = true;
            factStart = i + 1;
        }
    }
    return result;
}

// The field after the day: a year (four characters or more) or a time of day ("9:05", "19:05").
bool IsYearOrTime(const std::string& field)
{
    if (field.size() == 4 && field[1] == ':') return true;
    if (field.size() == 5 && field[2] == ':') return true;
    return field.size() >= 4;
}

// Cuts the target off a symbolic link's name ("bin -> usr/bin").
void CutLinkTarget(std::string& name)
{
    size_t arrow = name.find(" -> ");
    if (arrow != std::string::npos) name.resize(arrow);
}

// A field that may be the size: its number, or -1 for anything else.
void ReadSize(const std::string& field, long long* size)
{
    const bool digits = !field.empty() && field.size() < 19 && field.find_first_not_of("0123456789") == std::string::npos;
    *size = digits ? std::strtoll(field.c_str(), nullptr, 10) : -1;
}

// "drwxr-xr-x   2 owner group  512 Apr  8  1994 name" and its relatives. Fields are separated by
// runs of blanks; the size is the last number before the month, and the name is all that follows
// the single blank after the year or time field.
ListingLine ParseUnix(const std::string& line)
{
    enum State { Perm = 1, LinkCount, Owner, Size, SizeOrMonth, Day, YearOrTime, Done };
    ListingLine result;
    const char kind = line[0];
    result.mayChangeInto = kind == 'd' || kind == 'l';
    result.mayDownload = kind == '-' || kind == 'l';
    if (kind == 'd' || kind == '-' || kind == 'l') result.type = kind;

    int state = Perm;
    size_t fieldStart = 0;
    for (size_t j = 1; j < line.size() && state != Done; ++j) {
        if (line[j] != ' ' || line[j - 1] == ' ') continue;
        const std::string field = line.substr(fieldStart, j - fieldStart);
        switch (state) {
        case Perm:
            state = LinkCount;
            break;
        case LinkCount:
            // NetPresenz writes "folder" where link count and owner would be.
            state = (field.size() == 6 && field[0] == 'f') ? Size : Owner;
            break;
        case Owner:
            state = Size;
            break;
        case Size:
            ReadSize(field, &result.size);
            state = SizeOrMonth;
            break;
        case SizeOrMonth:
            // The last number before the month is the size.
            if (IsMonth(field)) state = Day;
            else ReadSize(field, &result.size);
            break;
        case Day:
            state = YearOrTime;
            break;
        case YearOrTime:
            if (!IsYearOrTime(field)) return ListingLine();
            result.name = line.substr(j + 1);
            state = Done;
            continue;
        }
        fieldStart = j + 1;
        while (fieldStart < line.size() && line[fieldStart] == ' ') ++fieldStart;
    }
    if (state != Done) return ListingLine();

    if (kind == 'l') CutLinkTarget(result.name);
    // NetWare puts three extra blanks before the name.
    const bool netWare = line[1] == ' ' || line[1] == '[';
    if (netWare && result.name.size() > 3 && result.name.compare(0, 3, "   ") == 0) result.name.erase(0, 3);
    result.parsed = true;
    return result;
}

// "CORE.DIR;1  1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)": the name ends at the ";".
ListingLine ParseVMS(const std::string& line, size_t semicolon)
{
    ListingLine result;
    result.name = line.substr(0, semicolon);
    const size_t n = result.name.size();
    if (n > 4 && result.name.compare(n - 4, 4, ".DIR") == 0) {
        result.name.resize(n - 4);
        result.mayChangeInto = true;
    } else {
        result.mayDownload = true;
    }
    // The version must be followed by the sizes and a date of the form 8-SEP-1996.
    size_t i = line.find(' ', semicolon);
    if (i == std::string::npos) return ListingLine();
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos) return ListingLine();
    i = line.find(' ', i);
    if (i == std::string::npos) return ListingLine();
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos) return ListingLine();
    const size_t dash = line.find('-', i);
    if (dash == std::string::npos) return ListingLine();
    const size_t monthStart = line.find_first_not_of('-', dash);
    if (monthStart == std::string::npos) return ListingLine();
    const size_t monthEnd = line.find('-', monthStart);
    if (monthEnd == std::string::npos || !IsMonth(line.substr(monthStart, monthEnd - monthStart)))
        return ListingLine();
    result.parsed = true;
    return result;
}

// "04-27-00  09:09PM       <DIR>          licensed" or "... 589 readme.htm".
ListingLine ParseMSDOS(const std::string& line)
{
    ListingLine result;
    size_t j = line.find('-');  // month-day
    if (j == std::string::npos) return result;
    j = line.find_first_not_of('-', j);
    if (j == std::string::npos || (j = line.find('-', j)) == std::string::npos) return result;  // day-year
    j = line.find_first_not_of('-', j);
    if (j == std::string::npos || (j = line.find(' ', j)) == std::string::npos) return result;
    j = line.find_first_not_of(' ', j);
    if (j == std::string::npos || (j = line.find(':', j)) == std::string::npos) return result;
    j = line.find_first_of("AP", j);
    if (j == std::string::npos) return result;
    if (line[j] == 'A' || line[j] == 'P') ++j;
    if (j < line.size() && line[j] == 'M') ++j;
    j = line.find_first_not_of(' ', j);
    if (j == std::string::npos) return result;
    if (line[j] == '<')
        result.mayChangeInto = true;
    else
        result.mayDownload = true;
    j = line.find(' ', j);
    if (j == std::string::npos) return result;
    j = line.find_first_not_of(' ', j);
    if (j == std::string::npos) return result;
    result.name = line.substr(j);
    result.parsed = true;
    return result;
}

// Plain files are left out; a line without a type character counts only as a folder.
bool Accept(const ListingLine& line, ListingEntry& entry)
{
    if (!line.parsed || line.type == '-') return false;
    if (line.type == 0 && !(line.mayChangeInto && !line.mayDownload)) return false;
    entry.rawName = Strip(line.name);
    entry.name = ServerText(entry.rawName);
    entry.kind = line.type == 'l' ? ListingEntry::Link : ListingEntry::Folder;
    return true;
}

}  // namespace

ListingLine ParseListingLine(const std::string& line)
{
    if (line.size() < 2) return ListingLine();
    switch (line[0]) {
    case '+':
        return ParseEPLF(line);
    case 'b': case 'c': case 'd': case 'l': case 'p': case 's': case '-':
        return ParseUnix(line);
    default:
        break;
    }
    const size_t semicolon = line.find(';');
    if (semicolon != std::string::npos) return ParseVMS(line, semicolon);
    if (std::isdigit(static_cast<unsigned char>(line[0]))) return ParseMSDOS(line);
    return ListingLine();
}

std::vector<ListingEntry> ParseListing(const std::string& reply)
{
    std::vector<ListingEntry> entries;
    size_t position = 0;
    while (position < reply.size()) {
        size_t end = reply.find('\n', position);
        if (end == std::string::npos) end = reply.size();
        const std::string line = Strip(reply.substr(position, end - position));
        ListingEntry entry;
        if (!line.empty() && Accept(ParseListingLine(line), entry)) entries.push_back(entry);
        position = end + 1;
    }
    return entries;
}
