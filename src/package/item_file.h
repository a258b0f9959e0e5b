#pragma once
// Reader of an item file, the package description's format: a heap of data blocks, then an
// index of numbered items, then the index position in the last 4 bytes. Open reads the index;
// blob data is read from the file on request and only while it is open.
// Used on one thread at a time (start-up's main thread during package_description::Load).
#include "package/item.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class item_file {
public:
    item_file() = default;
    ~item_file() { Close(); }
    item_file(const item_file&) = delete;
    item_file& operator=(const item_file&) = delete;

    // Opens path read-only and reads its index. False when the file cannot be opened. A damaged
    // index (past the end of the file, too deep, impossible counts) leaves no items.
    bool Open(const wxString& path);
    // Closes the file; the items stay, blob data can no longer be read.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    const wxString& path() const { return path_; }
    const std::vector<item>& items() const { return root_.children(); }

    // The first top-level item with this id (see item::get_item for the not-found cases).
    const item& get_item(int32_t id, bool mustExist = false) const;
    const item_value& get_value(int32_t id, bool mustExist = false) const;

    // The blob's data, data size bytes long (c_str() adds the terminating NUL), or nothing when
    // the data size is 0 or less, the file is closed or the reference lies outside the file.
    std::optional<std::string> ReadBlob(const blob_reference& blob) const;

    // Convenience readers; a null or mistyped item gives 0, empty text or nothing.
    static int32_t Number(const item& it) { return it.number(); }
    static std::string Text(const item& it) { return it.text(); }
    std::optional<std::string> Blob(const item& it) const;
    static int ChildCount(const item& it) { return it.child_count(); }

    // Parses an index (the bytes from the index position up to the last 4 bytes of the file)
    // into items. False and no items when it is damaged. Open uses it; so do the fuzz targets.
    static bool ParseIndex(const unsigned char* data, std::size_t size, std::vector<item>& items);

private:
    wxString path_;
    std::FILE* file_ = nullptr;
    long long file_size_ = 0;
    item root_;  // its children are the top-level items
};
