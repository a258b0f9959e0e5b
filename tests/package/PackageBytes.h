#pragma once
// Test-only writers of the package formats, kept independent of the packager so that the
// readers are checked against the formats themselves: item file bytes, tar headers, gzip and
// zlib streams, and installation executables assembled from sections and a trailer.
#include <cstdint>
#include <string>
#include <vector>

namespace packagebytes {

std::string I32(int32_t v);
std::string I16(int16_t v);

// One encoded item: id, kind, the child count when kind has bit 7, the value bytes, then the
// children (already encoded).
std::string Item(int32_t id, uint8_t kind, const std::string& value, const std::vector<std::string>& children = {});
std::string StringItem(int32_t id, const std::string& text, const std::vector<std::string>& children = {});
std::string IntItem(int32_t id, int32_t number);
std::string BlobItem(int32_t id, int32_t offset, int32_t stored, int32_t data, int method = 0,
                     const std::vector<std::string>& children = {});

// Builds item files: blobs go into the heap at the front, items into the index.
class ItemFileBuilder {
public:
    // Appends data to the heap, stored (method 0) or zlib-compressed (method 1), and returns a
    // blob item that refers to it.
    std::string AddBlob(int32_t id, const std::string& data, int method = 0,
                        const std::vector<std::string>& children = {});
    void Add(const std::string& item) { items_.push_back(item); }
    std::string Bytes() const;

private:
    std::string heap_;
    std::vector<std::string> items_;
};

std::string Zlib(const std::string& data);
std::string Gzip(const std::string& data);

// A 512-byte tar header with a valid checksum. type is the type flag ('0' file, '5' folder,
// 'L' GNU long name, ...); size is written as given into the octal size field.
std::string TarHeader(const std::string& name, char type, const std::string& sizeField, unsigned mode = 0644,
                      const std::string& prefix = "");
// A file entry: header plus data padded to whole blocks.
std::string TarFile(const std::string& name, const std::string& data, unsigned mode = 0644);
std::string TarEnd();  // two zero blocks

// stub + sections + the 16-byte trailer.
std::string Executable(const std::string& stub, const std::string& description, const std::string& archive,
                       const std::string& localised);
// The same with the four trailer values given explicitly.
std::string WithTrailer(const std::string& body, int32_t leading, int32_t first, int32_t second, int32_t third);

}  // namespace packagebytes
