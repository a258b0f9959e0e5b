// Application folders packed as gzip tar and as zip, read back in place by the driver's archive
// readers (the sections are followed by section 3 and the trailer): names including long ones,
// modes with set-id and sticky bits, links and data. GNU tar and unzip check the same sections
// as independent readers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "PackFixture.h"
#include "package/DetectArchiveKind.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"

using nlohmann::json;

namespace {

// One entry as Walk saw it: name, type-and-permission text, permission digits, the size the reader
// reports, and the bytes its entry reader returned (empty when it offers none).
struct Entry {
    std::string name, mode_text, digits;
    int32_t size = 0;
    std::string data;
};

// Works for any reader of the archive interface: opens the section, collects the entries in reader
// order and closes it. The guard of 1000 stops a reader that never reports an end, and a failed
// OpenSection is only an EXPECT, so the loop still runs afterwards.
std::vector<Entry> Walk(archive& reader, const wxString& path, int32_t offset, int32_t size)
{
    std::vector<Entry> entries;
    EXPECT_TRUE(reader.OpenSection(path, offset, size));
    archive_entry raw;
    for (int guard = 0; guard < 1000 && reader.NextEntry(raw); ++guard) {
        Entry entry{raw.name, raw.type_and_permissions, raw.permission_digits, raw.size, ""};
        if (entry_reader* data = reader.EntryReader()) {
            char buffer[777];  // an odd size, so reads straddle the 512-byte blocks
            // Reads until Read returns 0, appending only the bytes actually delivered.
            for (std::size_t got; (got = data->Read(buffer, sizeof buffer)) > 0;) entry.data.append(buffer, got);
        }
        entries.push_back(entry);
    }
    reader.CloseSection();
    return entries;
}

// Exact match, first hit; folder names must include their trailing "/".
const Entry* Find(const std::vector<Entry>& entries, const std::string& name)
{
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

class ArchiveRoundTrip : public PackFixture {
protected:
    void SetUp() override
    {
        PackFixture::SetUp();
        Put("app/top/plain.txt", "hello\n");
        Put("app/top/empty.txt", "");
        Put("app/top/run.sh", "#!/bin/sh\n");
        chmod(InSandbox("app/top/run.sh").c_str(), 0750);
        // 100000 bytes of values 0 to 250 in a fixed sequence, enough to span many 512-byte blocks
        // and many 777-byte reads.
        for (int i = 0; i < 100000; ++i) large_ += static_cast<char>((i * 7919) % 251);
        Put("app/top/large.bin", large_);
        // kPrefixName is 4 + 60 + 1 + 60 + 9 = 134 characters, too long for ustar's 100-character
        // name field, but it splits at the last "/" into a 125-character prefix and "file.txt".
        Put("app/" + kPrefixName, "split by the ustar prefix");
        // kGnuName is 128 characters whose only "/" follows "top", leaving a 124-character last
        // part that no prefix split can fit into 100.
        Put("app/" + kGnuName, "needs a GNU long-name header");
        Put("app/top/data/.keep", "");
        // The target is relative, so the link still points at plain.txt once it is unpacked next
        // to it.
        ASSERT_EQ(symlink("plain.txt", InSandbox("app/top/link").c_str()), 0);
        Put("locales/de_DE/licence.txt", "Lizenz");
        Put("locales/fr/readme.txt", "Lisez-moi");
        Put("locales/fr/sub/deep.txt", "nested");
    }

    // archive_modes overrides the on-disk mode in the archive: "1644" should appear as "-rw-r--r-T
    // " and "2640" as "-rw-r-S--- ". Listing top/setuid.php makes packing fail until AddSetuidFile
    // has run.
    json Manifest(const char* format)
    {
        return json{{"application_folder", "app"},
                    {"localised_files", "locales"},
                    {"archive", format},
                    {"archive_modes",
                     {{"top/setuid.php", "4755"}, {"top/data", "1777"}, {"top/plain.txt", "1644"}, {"top/empty.txt", "2640"}}}};
    }

    void AddSetuidFile() { Put("app/top/setuid.php", "<?php"); }

    // The archive section's bytes as a file of their own, for the independent tools.
    std::string SectionFile(const section_table& table, const char* name)
    {
        // Copies archive_size bytes starting at archive_offset into a sandbox file, so tar and
        // unzip see the section without the bytes that surround it in the package.
        std::ifstream in(Package(), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(table.archive_size), '\0');
        in.seekg(table.archive_offset);
        in.read(bytes.data(), table.archive_size);
        Put(name, bytes);
        return InSandbox(name);
    }

    const std::string kPrefixName = "top/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/file.txt";
    const std::string kGnuName = "top/" + std::string(120, 'f') + ".txt";
    std::string large_;
};

TEST_F(ArchiveRoundTrip, TarKeepsNamesModesLinksAndData)
{
    AddSetuidFile();
    ASSERT_EQ(Pack(Manifest("tar")), 0) << Errors();
    const section_table table = Sections();
    ArchiveKind kind = ArchiveUnknown;
    DetectArchiveKind(table, kind);
    EXPECT_EQ(kind, ArchiveTarGzip);
    tar_archive reader;
    const std::vector<Entry> entries = Walk(reader, Package(), table.archive_offset, table.archive_size);

    struct Expected {
        std::string name, mode_text, digits;
        std::string data;
    };
    // The digits keep only the low three octal places, so "1777" shows "777"; a link shows 777
    // with size 0 and no data.
    const std::vector<Expected> expected = {
        {"top/", "drwxr-xr-x ", "755", ""},
        {"top/data/", "drwxrwxrwt ", "777", ""},
        {"top/plain.txt", "-rw-r--r-T ", "644", "hello\n"},
        {"top/empty.txt", "-rw-r-S--- ", "640", ""},
        {"top/run.sh", "-rwxr-x--- ", "750", "#!/bin/sh\n"},
        {"top/setuid.php", "-rwsr-xr-x ", "755", "<?php"},
        {"top/link", "lrwxrwxrwx ", "777", ""},
        {"top/large.bin", "-rw-r--r-- ", "644", large_},
        {kPrefixName, "-rw-r--r-- ", "644", "split by the ustar prefix"},
        {kGnuName, "-rw-r--r-- ", "644", "needs a GNU long-name header"},
    };
    for (const Expected& want : expected) {
        const Entry* got = Find(entries, want.name);
        ASSERT_NE(got, nullptr) << want.name;
        EXPECT_EQ(got->mode_text, want.mode_text) << want.name;
        EXPECT_EQ(got->digits, want.digits) << want.name;
        EXPECT_EQ(got->size, static_cast<int32_t>(want.data.size())) << want.name;
        EXPECT_TRUE(got->data == want.data) << want.name;
    }
    // 13 = the 10 expected entries plus the three listed here.
    EXPECT_EQ(entries.size(), 13u);  // also top/d.../, top/d.../e.../ and top/data/.keep
    EXPECT_EQ(entries.front().name, "top/");  // folders come before what they hold

    // GNU tar reads the same section and sees the same long names.
    std::string listing;
    // -z because the tar section is gzip; -v is needed so modes and link targets appear in the
    // listing.
    ASSERT_EQ(testsupport::RunCommand("tar -tzvf " + SectionFile(table, "section2.tar.gz"), &listing), 0);
    EXPECT_NE(listing.find(kPrefixName), std::string::npos) << listing;
    EXPECT_NE(listing.find(kGnuName), std::string::npos);
    EXPECT_NE(listing.find("-rwsr-xr-x"), std::string::npos);
    EXPECT_NE(listing.find("top/link -> plain.txt"), std::string::npos);
}

TEST_F(ArchiveRoundTrip, ZipIsReadInPlaceThoughOtherBytesFollowIt)
{
    // Pack exits 1 here because archive_modes names a file that does not exist yet.
    ASSERT_EQ(Pack(Manifest("zip")), 1);  // setuid.php is not there yet: archive_modes names it
    AddSetuidFile();
    ASSERT_EQ(Pack(Manifest("zip")), 0) << Errors();
    const section_table table = Sections();
    // A nonzero section 3 proves other bytes follow the zip, so the reader cannot find the zip's
    // end from the end of the file.
    ASSERT_GT(table.localised_size, 0);  // section 3 and the trailer follow the zip
    ArchiveKind kind = ArchiveUnknown;
    DetectArchiveKind(table, kind);
    EXPECT_EQ(kind, ArchiveZip);
    zip_archive reader;
    const std::vector<Entry> entries = Walk(reader, Package(), table.archive_offset, table.archive_size);
    ASSERT_EQ(entries.size(), 13u);
    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
             {"top/plain.txt", "hello\n"}, {"top/large.bin", large_}, {kGnuName, "needs a GNU long-name header"},
             {"top/empty.txt", ""}, {"top/link", "plain.txt"}}) {
        const Entry* got = Find(entries, name);
        ASSERT_NE(got, nullptr) << name;
        EXPECT_TRUE(got->data == data) << name;
        EXPECT_EQ(got->size, static_cast<int32_t>(data.size()));
        EXPECT_EQ(got->mode_text, "");  // zip entries carry no mode texts
    }
    EXPECT_NE(Find(entries, "top/data/"), nullptr);

    std::string report;
    // unzip -t checks every entry's data; 2>&1 puts its complaints into report.
    EXPECT_EQ(testsupport::RunCommand("unzip -tq " + SectionFile(table, "section2.zip") + " 2>&1", &report), 0) << report;
}

TEST_F(ArchiveRoundTrip, InspectListsEntriesAndTheLocalesOfSection3)
{
    AddSetuidFile();
    ASSERT_EQ(Pack(Manifest("tar")), 0) << Errors();
    const json report = Inspect(Package());
    EXPECT_EQ(report["archive"]["kind"], "tar");
    const json& entries = report["archive"]["entries"];
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_EQ(entries[0], (json{{"name", "top/"}, {"type_and_permissions", "drwxr-xr-x "}, {"permission_digits", "755"}, {"size", 0}}));
    EXPECT_EQ(report["localised_files"]["locales"], (json{"de_DE", "fr"}));  // fr/sub/ is no locale
    EXPECT_EQ(report["description"]["item_count"], 13);
    // Sizes of the non-empty regular files: plain.txt 6, run.sh 10, large.bin 100000, setuid.php
    // 5, the prefix file 25 and the GNU-name file 28; empty files, folders and the link add
    // nothing.
    EXPECT_EQ(report["description"]["byte_count"], 6 + 10 + 100000 + 5 + 25 + 28);

    const section_table table = Sections();
    const json& trailer = report["trailer"];
    EXPECT_EQ(trailer["leading_offset"], 0);  // no driver carried
    EXPECT_EQ(trailer["description_offset"], table.description_offset);
    EXPECT_EQ(trailer["archive_offset"], table.archive_offset);
    EXPECT_EQ(trailer["localised_offset"], table.localised_offset);
    // The file ends 16 bytes after section 3, so those 16 bytes are the trailer.
    EXPECT_EQ(trailer["file_size"].get<int64_t>(), static_cast<int64_t>(table.localised_offset) + table.localised_size + 16);
}

TEST_F(ArchiveRoundTrip, InspectRefusesAFileWithoutATrailer)
{
    Put("not-a-package", "short");
    std::string out;
    // Exit status 1 with the message on standard error, hence 2>&1.
    EXPECT_EQ(testsupport::RunCommand(testsupport::ProgramPath("tarnwick-pack") + " inspect " + InSandbox("not-a-package") + " 2>&1", &out), 1);
    EXPECT_NE(out.find("not an installation executable"), std::string::npos) << out;
}

}  // namespace
