#pragma once
// Tar archives of any shape for the tests that feed the unpack helper and the driver's reader:
// each header's name, prefix, magic and link fields as given, so that odd and hostile headers can
// be made as easily as plain ones.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace remotetest {

struct TarHeader {
    TarHeader(std::string name_field = "", char type_flag = '0', std::string data = "", std::string prefix_field = "",
              std::string magic_field = std::string("ustar\0" "00", 8))
        : name(std::move(name_field)), type(type_flag), content(std::move(data)), prefix(std::move(prefix_field)),
          magic(std::move(magic_field))
    {
    }
    std::string name;     // the 100-byte name field
    char type;
    std::string content;
    std::string prefix;   // the 155 bytes at 345
    std::string magic;    // magic and version at 257
    std::string link;     // the 100 bytes at 157
};

inline void Octal(char* field, size_t width, unsigned long long value)
{
    char text[32];
    snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
    memcpy(field, text, width);
}

inline std::string TarBytes(const std::vector<TarHeader>& headers)
{
    std::string tar;
    for (const TarHeader& h : headers) {
        char block[512] = {};
        memcpy(block, h.name.data(), std::min<size_t>(h.name.size(), 100));
        Octal(block + 100, 8, h.type == '5' ? 0755 : 0644);
        Octal(block + 108, 8, 0);
        Octal(block + 116, 8, 0);
        Octal(block + 124, 12, h.content.size());
        Octal(block + 136, 12, 0);
        block[156] = h.type;
        memcpy(block + 157, h.link.data(), std::min<size_t>(h.link.size(), 100));
        memcpy(block + 257, h.magic.data(), std::min<size_t>(h.magic.size(), 8));
        memcpy(block + 345, h.prefix.data(), std::min<size_t>(h.prefix.size(), 155));
        memset(block + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : block) sum += c;
        Octal(block + 148, 7, sum);
        tar.append(block, 512);
        tar += h.content;
        tar.append((512 - h.content.size() % 512) % 512, '\0');
    }
    return tar.append(1024, '\0');
}

inline void WriteTgz(const std::string& path, const std::vector<TarHeader>& headers)
{
    const std::string tar = TarBytes(headers);
    gzFile out = gzopen(path.c_str(), "wb");
    if (out == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return;
    }
    gzwrite(out, tar.data(), static_cast<unsigned>(tar.size()));
    gzclose(out);
}

}  // namespace remotetest
