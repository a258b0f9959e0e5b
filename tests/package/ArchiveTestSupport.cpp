/*
 * Builds test inputs for the archive readers and collects what a reader yields. Walk makes one
 * capped pass over an open archive, either draining each entry's reader in fixed-size chunks or
 * skipping the entry, which must succeed. MakeTree writes a name-to-content map as folders and
 * files.
 */
#include "ArchiveTestSupport.h"

#include "support/support.h"

#include <filesystem>

namespace archivetest {

std::vector<WalkedEntry> Walk(archive& a, bool read, std::size_t chunk)
{
    std::vector<WalkedEntry> out;
    archive_entry e;
    // The guard ends the walk after 100000 entries, so a reader that never reports its end cannot
    // hang a test.
    for (int guard = 0; guard < 100000 && a.NextEntry(e); ++guard) {
        WalkedEntry w{e.name, e.type_and_permissions, e.permission_digits, e.size, {}};
        if (read) {
            if (entry_reader* r = a.EntryReader()) {
                std::string buffer(chunk, '\0');
                // Only the n bytes that Read reports are appended, and the loop stops when Read
                // returns 0.
                for (std::size_t n; (n = r->Read(&buffer[0], chunk)) > 0;) w.data.append(buffer, 0, n);
            }
        } else {
            EXPECT_TRUE(a.SkipEntry(e)) << e.name;
        }
        out.push_back(w);
    }
    return out;
}

void MakeTree(const std::string& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, content] : files) {
        if (!name.empty() && name.back() == '/') {
            std::filesystem::create_directories(folder + "/" + name);
        } else {
            testsupport::WriteFile(folder + "/" + name, content);
        }
    }
}

}  // namespace archivetest
