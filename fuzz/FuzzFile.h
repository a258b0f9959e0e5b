#pragma once
// The readers work on files, so each fuzz input is written to a file of this process first.
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string FuzzFilePath(const char* role)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/tarnwick-fuzz-" + role + "-" + std::to_string(getpid());
}

inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
