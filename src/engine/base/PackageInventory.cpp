/*
 * Maps each file path the package installs to its size and SHA-256 by streaming the archive once,
 * and hashes single files on disk the same way. Sha256Digest wraps an OpenSSL digest context.
 * DigestEntry feeds one entry's data through a digest block by block. PackageInventory walks the
 * entries, refuses any name that escapes the folder, skips folders and top-level names, and stores
 * each file's digest under its mapped name. One 64 KiB buffer serves every entry of a pass.
 */
#include "engine/base/PackageInventory.h"

#include "package/ArchiveEntryPath.h"
#include "package/package_description.h"
#include "translation/Translate.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Casts the opaque pointer back, which keeps OpenSSL types out of the header.
EVP_MD_CTX* Context(void* context)
{
    return static_cast<EVP_MD_CTX*>(context);
}

// Closes the archive section on every return path of PackageInventory.
struct SectionCloser {
    archive& reader;
    ~SectionCloser() { reader.CloseSection(); }
};

// Reads the current entry's data into a digest; false when it ends short.
bool DigestEntry(archive& reader, const archive_entry& entry, inventory_entry& out, std::vector<char>& block,
                 const std::function<bool()>& keep_going)
{
    Sha256Digest digest;
    entry_reader* data = reader.EntryReader();
    std::uint64_t done = 0;
    // Reading stops at entry.size. A zero read ends early, and the short count then makes the
    // result false; size and digest are stored even then.
    while (data != nullptr && done < static_cast<std::uint64_t>(entry.size)) {
        const std::size_t got = data->Read(block.data(), block.size());
        if (got == 0) break;
        digest.Update(block.data(), got);
        done += got;
        // Asked after each block, so a cancel costs at most one more block read.
        if (keep_going && !keep_going()) return false;
    }
    out.size = done;
    out.sha256 = digest.Finish();
    return done == static_cast<std::uint64_t>(entry.size);
}

}  // namespace

// The context is allocated here and freed in the destructor; copying is deleted so that it has a
// single owner.
Sha256Digest::Sha256Digest() : context_(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(Context(context_), EVP_sha256(), nullptr);
}

Sha256Digest::~Sha256Digest()
{
    EVP_MD_CTX_free(Context(context_));
}

void Sha256Digest::Update(const void* bytes, std::size_t length)
{
    EVP_DigestUpdate(Context(context_), bytes, length);
}

// Each digest byte becomes two lower-case hex digits, high nibble first, so the 32 bytes of
// SHA-256 give 64 characters.
std::string Sha256Digest::Finish()
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context(context_), value, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[value[i] >> 4];
        text += kHex[value[i] & 15];
    }
    return text;
}

bool PackageInventory(const section_table& table, ArchiveKind kind, file_inventory& inventory, wxString* error,
                      const std::function<bool()>& keep_going)
{
    // Cleared first, so nothing from an earlier pass remains; a failing pass leaves the entries it
    // read before failing.
    inventory.clear();
    std::unique_ptr<archive> reader = OpenPackageArchive(table, kind);
    if (!reader) {
        if (error) *error = Translate("Unable to read the package archive.");
        return false;
    }
    SectionCloser closer{*reader};
    std::vector<char> block(kBlockSize);
    archive_entry entry;
    while (reader->NextEntry(entry)) {
        const wxString name = EntryNameText(entry.name);
        const wxString mapped = MapEntryName(name, wxString());
        // Both the raw name and the mapped one are checked, so neither form can reach outside the
        // folder.
        if (!IsContainedPath(name) || !IsContainedPath(mapped)) {
            if (error)
                *error = wxString::Format(Translate("The package archive holds an entry that would be written outside "
                                                   "the installation folder:\n%s"),
                                          name);
            return false;
        }
        // Skipped without a digest: names that map to nothing, folders ending in "/", and names
        // with no separator, which have no top folder to take off.
        if (mapped.empty() || mapped.EndsWith("/") || name.find_first_of("/\\") == wxString::npos) {
            if (!reader->SkipEntry(entry)) break;
            continue;
        }
        // inventory[mapped] creates or overwrites the entry, so a later entry of the same name
        // wins.
        if (!DigestEntry(*reader, entry, inventory[mapped], block, keep_going)) {
            if (error) *error = Translate("Unable to read the package archive.") + "\n" + name;
            return false;
        }
    }
    return true;
}

std::set<wxString> ConfigFilesOf(const package_description& description)
{
    std::set<wxString> files;
    // Backslashes become "/" before the containment check. Empty paths are dropped, and the set
    // folds duplicates into one.
    for (wxString path : description.config_files()) {
        path.Replace("\\", "/");
        if (!path.empty() && IsContainedPath(path)) files.insert(path);
    }
    return files;
}

std::string FileSha256(const wxString& path)
{
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, so a link yields "".
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    Sha256Digest digest;
    std::vector<char> block(kBlockSize);
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got == 0) break;
        // A read error yields "" rather than the digest of part of the file.
        if (got < 0) {
            ok = false;
            break;
        }
        digest.Update(block.data(), static_cast<std::size_t>(got));
    }
    close(fd);
    return ok ? digest.Finish() : "";
}
