// The driver's unpack helper under `php -S` with tight limits, fed archives made here: it writes
// only what the driver's entry list names, stops at the listed size and checks the CRC-32, unpacks
// a 300 MB zip entry in resumable steps within memory_limit 128M and max_execution_time 5, reads
// tar headers as the driver's reader does (or refuses them as it does), and never writes through a
// link planted on the server.
#include "HelperClient.h"
#include "TarBytes.h"

#include "engine/remote/ArchiveUpload.h"
#include "engine/remote/HelperEntryList.h"
#include "ftp/CurlClient.h"
#include "package/archive_entry.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"
#include "support/PhpServer.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using testsupport::PhpServer;
using testsupport::ReadFile;
using testsupport::ReadTree;
using testsupport::WriteFile;

using remotetest::TarHeader;
using remotetest::WriteTgz;

namespace {

// ---- tar archives with every header field in the test's hands ----

// One pax record, its length counting itself.
std::string Pax(const std::string& key, const std::string& value)
{
    const std::string body = " " + key + "=" + value + "\n";
    size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    return std::to_string(length) + body;
}

TarHeader Entry(const std::string& name, char type, const std::string& content)
{
    TarHeader header;
    header.name = name;
    header.type = type;
    header.content = content;
    return header;
}
TarHeader File(const std::string& name, const std::string& content) { return Entry(name, '0', content); }
TarHeader Folder(const std::string& name) { return Entry(name, '5', ""); }
TarHeader LongName(const std::string& name) { return Entry("././@LongLink", 'L', name + std::string(1, '\0')); }
TarHeader PaxPath(const std::string& path) { return Entry("PaxHeaders/x", 'x', Pax("path", path)); }

// ---- zip archives: deflated members whose declared size may lie ----

struct Deflated {
    std::string data;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// Zeros with the number of each 64 KiB block in its first eight bytes, from byte at on, n bytes:
// deflate takes it down a thousandfold, as far as deflate goes, so that a piece of compressed
// input becomes a large piece of output; and a resume that lost or repeated a piece would show.
std::string MarkedZeros(uint64_t at, uint64_t n)
{
    std::string bytes(n, '\0');
    for (uint64_t block = (at + 65535) / 65536 * 65536; block < at + n; block += 65536) {
        const uint64_t number = block / 65536;
        for (int i = 0; i < 8 && block + i < at + n; ++i) bytes[block - at + i] = static_cast<char>(number >> (8 * i));
    }
    return bytes;
}

template <typename Produce>
Deflated Deflate(uint64_t size, Produce produce)
{
    Deflated out;
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t at = 0;
    do {
        std::string piece = produce(at, std::min<uint64_t>(1 << 20, size - at));
        out.crc = static_cast<uint32_t>(crc32(out.crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
        at += piece.size();
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, at >= size ? Z_FINISH : Z_NO_FLUSH);
            out.data.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (at < size);
    deflateEnd(&z);
    out.size = size;
    return out;
}

Deflated DeflateText(const std::string& text)
{
    return Deflate(text.size(), [&](uint64_t at, uint64_t n) { return text.substr(at, n); });
}

Deflated DeflateMarkedZeros(uint64_t size)
{
    return Deflate(size, [](uint64_t at, uint64_t n) { return MarkedZeros(at, n); });
}

struct ZipMember {
    std::string name;
    Deflated deflated;
    int64_t declared = -1;  // the size the zip states; -1: the true one
};

std::string Le(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

void WriteZip(const std::string& path, const std::vector<ZipMember>& members)
{
    std::ofstream out(path, std::ios::binary);
    std::string directory;
    uint64_t offset = 0;
    for (const ZipMember& m : members) {
        const uint64_t declared = m.declared < 0 ? m.deflated.size : static_cast<uint64_t>(m.declared);
        const uint16_t method = m.name.back() == '/' ? 0 : 8;
        const std::string data = method == 0 ? std::string() : m.deflated.data;
        const std::string common = Le(20, 2) + Le(0, 2) + Le(method, 2) + Le(0, 2) + Le(0x21, 2) + Le(m.deflated.crc, 4) +
                                   Le(data.size(), 4) + Le(declared, 4) + Le(m.name.size(), 2) + Le(0, 2);
        const std::string local = "PK\x03\x04" + common + m.name;
        out << local << data;
        directory += "PK\x01\x02" + Le(20, 2) + common + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(offset, 4) + m.name;
        offset += local.size() + data.size();
    }
    out << directory << "PK\x05\x06" << Le(0, 4) << Le(members.size(), 2) << Le(members.size(), 2)
        << Le(directory.size(), 4) << Le(offset, 4) << Le(0, 2);
}

std::string ListLine(uint64_t size, const std::string& content_for_crc, const std::string& name)
{
    char head[40];
    snprintf(head, sizeof head, "%llu %08lx ", static_cast<unsigned long long>(size),
             crc32(0, reinterpret_cast<const Bytef*>(content_for_crc.data()), static_cast<uInt>(content_for_crc.size())));
    return head + name + "\n";
}

// What the driver's reader makes of an archive: the entry names, and the helper's list.
std::unique_ptr<archive> OpenReader(const std::string& path)
{
    std::unique_ptr<archive> reader;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0) reader = std::make_unique<zip_archive>();
    else reader = std::make_unique<tar_archive>();
    if (!reader->OpenSection(wxString::FromUTF8(path), 0, static_cast<int32_t>(fs::file_size(path)))) return nullptr;
    return reader;
}

// The names the driver's tar reader gives, and in *passed_over those it left out.
std::vector<std::string> DriverNames(const std::string& path, std::vector<std::string>* passed_over)
{
    std::vector<std::string> names;
    tar_archive reader;
    if (!reader.OpenSection(wxString::FromUTF8(path), 0, static_cast<int32_t>(fs::file_size(path)))) return names;
    archive_entry entry;
    while (reader.NextEntry(entry)) {
        names.push_back(entry.name);
        reader.SkipEntry(entry);
    }
    *passed_over = reader.PassedOver();
    return names;
}

std::string DriverList(const std::string& path)
{
    auto reader = OpenReader(path);
    return reader ? HelperEntryList(*reader) : std::string();
}

class UnpackHelperLimitsTest : public testsupport::SandboxedTest {
protected:
    // PHP as a small host gives it: 128 MB of memory, five seconds of time per request (or less).
    void StartWeb(int seconds = 5)
    {
        helper_.reset();
        web_ = std::make_unique<PhpServer>();
        web_->AddSetting("memory_limit=128M");
        web_->AddSetting("max_execution_time=" + std::to_string(seconds));
        fs::create_directories(Work());
        ASSERT_TRUE(web_->Start(InSandbox("site"), InSandbox("php.log"))) << web_->Error();
    }
    std::string Package() const { return InSandbox("site/pkg"); }
    std::string Work() const { return InSandbox("site/pkg/w"); }
    // The archive (made in the work folder under name) with the helper beside it; list "" for the
    // driver's own list of the archive.
    void Place(const std::string& name, const std::string& list = "")
    {
        const std::string kind = name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0 ? "zip" : "tgz";
        WriteFile(Work() + "/h.php",
                  UnpackHelperScript(kToken, kKey, wxString::FromUTF8(name), "s.state", "l.files", kind,
                                     list.empty() ? DriverList(Work() + "/" + name) : list));
    }
    // One request of the helper; the answer's body, its mac checked.
    std::string Ask(const std::string& command)
    {
        if (!helper_) helper_ = std::make_unique<remotetest::HelperClient>(web_->Url("pkg/w/h.php"), kToken, kKey);
        const std::string answer = helper_->Ask(command);
        EXPECT_EQ(helper_->status, 200) << answer;
        return answer;
    }
    // Unpack steps until the helper is done: its last answer, and the number of steps in *steps.
    std::string Unpack(int* steps = nullptr)
    {
        std::string answer;
        int count = 0;
        while (count < 500 && answer.rfind("done ", 0) != 0) {
            answer = Ask("cmd=unpack");
            ++count;
            if (answer.rfind("more ", 0) != 0 && answer.rfind("done ", 0) != 0) break;
        }
        if (steps) *steps = count;
        return answer;
    }
    // The package folder's tree, without the work folder.
    std::map<std::string, std::string> Unpacked() const
    {
        auto tree = ReadTree(Package());
        for (auto it = tree.begin(); it != tree.end();) it = it->first.rfind("w/", 0) == 0 ? tree.erase(it) : std::next(it);
        return tree;
    }

    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kKey = "fedcba9876543210fedcba9876543210";
    std::unique_ptr<PhpServer> web_;
    std::unique_ptr<remotetest::HelperClient> helper_;
};

// With two seconds a step stops within a third of them, so the entry goes on over several steps,
// each inflating it anew from its start. (At one second the last steps' inflating up to where they
// resume took more than the second of CPU time PHP allows on a busy machine.)
TEST_F(UnpackHelperLimitsTest, A300MegabyteZipEntryCompletesUnderTightLimits)
{
    constexpr uint64_t kSize = 300ull << 20;
    fs::create_directories(Work());
    // The helper deletes the archive once it is unpacked: each round gets a copy.
    const std::string zip = InSandbox("h.zip");
    WriteZip(zip, {{"app/small.txt", DeflateText("small")}, {"app/big/data.bin", DeflateMarkedZeros(kSize)}});
    ASSERT_LT(fs::file_size(zip), 20u << 20);
    for (int seconds : {5, 2}) {
        SCOPED_TRACE(seconds);
        fs::remove(Work() + "/s.state");
        fs::remove_all(Package() + "/big");
        fs::copy_file(zip, Work() + "/h.zip", fs::copy_options::overwrite_existing);
        Place("h.zip");
        StartWeb(seconds);
        int steps = 0;
        const std::string answer = Unpack(&steps);
        ASSERT_EQ(answer, "done 2\n") << ReadFile(InSandbox("php.log"));
        EXPECT_EQ(ReadFile(Package() + "/small.txt"), "small");

        // Byte for byte, from the first to the last.
        const std::string path = Package() + "/big/data.bin";
        ASSERT_EQ(fs::file_size(path), kSize);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        for (uint64_t at = 0; at < kSize;) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const size_t got = static_cast<size_t>(in.gcount());
            ASSERT_GT(got, 0u);
            ASSERT_TRUE(std::string(buffer.data(), got) == MarkedZeros(at, got)) << "differs in the MB at " << at;
            at += got;
        }
        RecordProperty("steps_" + std::to_string(seconds), steps);
    }
}

// Each case: an archive, the list the helper gets ("" for the driver's own), what it must refuse
// and what it must leave in the package folder.
TEST_F(UnpackHelperLimitsTest, OnlyListedEntriesAreWrittenAndNeverMoreOrOtherThanListed)
{
    StartWeb();
    const std::string five_k(5000, 'x');
    struct Case {
        const char* what;
        std::function<void(const std::string& work)> make;
        const char* archive;
        std::string list;
        std::vector<std::string> refused;
        std::map<std::string, std::string> left;
    };
    const std::vector<Case> cases = {
        {"a zip entry declaring 1000 bytes that inflates to 300 MB",
         [](const std::string& work) {
             WriteZip(work + "/h.zip", {{"app/ok.txt", DeflateText("ok")},
                                        {"app/bomb.bin", Deflate(300ull << 20, [](uint64_t, uint64_t n) { return std::string(n, '\0'); }), 1000}});
         },
         "h.zip", "", {"refused longer app/bomb.bin"}, {{"ok.txt", "ok"}}},
        {"a tar entry with more data than listed",
         [&](const std::string& work) { WriteTgz(work + "/h.tgz", {File("app/ok.txt", "ok"), File("app/long.txt", five_k)}); },
         "h.tgz", ListLine(2, "ok", "app/ok.txt") + ListLine(1000, five_k.substr(0, 1000), "app/long.txt"),
         {"refused longer app/long.txt"}, {{"ok.txt", "ok"}}},
        {"a zip entry with less data than listed",
         [](const std::string& work) { WriteZip(work + "/h.zip", {{"app/short.txt", DeflateText("short")}}); },
         "h.zip", ListLine(6, "short!", "app/short.txt"), {"refused shorter app/short.txt"}, {}},
        {"an entry whose CRC-32 is not the listed one",
         [](const std::string& work) { WriteTgz(work + "/h.tgz", {File("app/a.txt", "real")}); },
         "h.tgz", ListLine(4, "fake", "app/a.txt"), {"refused crc app/a.txt"}, {}},
        {"entries the list does not name",
         [](const std::string& work) {
             WriteTgz(work + "/h.tgz", {Folder("app/"), File("app/listed.txt", "yes"), File("app/other.txt", "no"), Folder("app/sub/")});
         },
         "h.tgz", ListLine(3, "yes", "app/listed.txt"), {"refused unlisted app/other.txt", "refused unlisted app/sub/"},
         {{"listed.txt", "yes"}}},
        {"a name the archive holds twice: only the later one is written",
         [](const std::string& work) { WriteTgz(work + "/h.tgz", {File("app/twice.txt", "first"), File("app/twice.txt", "second!")}); },
         "h.tgz", "", {}, {{"twice.txt", "second!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Package());
        fs::create_directories(Work());
        c.make(Work());
        Place(c.archive, c.list);
        const std::string answer = Unpack();
        ASSERT_EQ(answer.rfind("done ", 0), 0u) << answer << ReadFile(InSandbox("php.log"));
        for (const std::string& refused : c.refused) EXPECT_NE(answer.find(refused + "\n"), std::string::npos) << answer;
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n') - 1, static_cast<long>(c.refused.size())) << answer;
        EXPECT_EQ(Unpacked(), c.left);
    }
}

// Headers that tar readers may take differently. The driver's reader and the helper must agree:
// the same name, or the entry passed over by the driver and refused by the helper; the entry
// after it is read by both either way.
TEST_F(UnpackHelperLimitsTest, TarHeaderVariantsAreReadAlikeByTheDriverAndTheHelper)
{
    StartWeb();
    const std::string zeros(155, '\0');
    std::string gnu_times = zeros;
    gnu_times.replace(0, 11, "14371573521");  // a GNU header's access time where ustar keeps the prefix
    struct Case {
        const char* what;
        std::vector<TarHeader> headers;  // the entry in question
        const char* name;                // as both read it; "" when both refuse it
    };
    const std::vector<Case> cases = {
        {"pax path, then GNU long name", {PaxPath("app/pax.txt"), LongName("app/gnu.txt"), File("app/short.txt", "v")}, ""},
        {"GNU long name, then pax path", {LongName("app/gnu.txt"), PaxPath("app/pax.txt"), File("app/short.txt", "v")}, ""},
        {"two GNU long names", {LongName("app/one.txt"), LongName("app/two.txt"), File("app/short.txt", "v")}, ""},
        {"two pax paths", {PaxPath("app/one.txt"), PaxPath("app/two.txt"), File("app/short.txt", "v")}, ""},
        {"v7 header with bytes in the prefix field", {{"short.txt", '0', "v", "app", std::string(8, '\0')}}, ""},
        {"GNU header with its times where ustar keeps the prefix",
         {{"app/short.txt", '0', "v", gnu_times, std::string("ustar  \0", 8)}}, ""},
        {"POSIX ustar prefix", {{"short.txt", '0', "v", "app/deep"}}, "app/deep/short.txt"},
        {"pax path alone", {PaxPath("app/" + std::string(120, 'p') + ".txt"), File("app/short.txt", "v")},
         "app/pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.txt"},
        {"GNU long name alone", {LongName("app/" + std::string(120, 'g') + ".txt"), File("app/short.txt", "v")},
         "app/gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg.txt"},
        {"GNU long name, then a pax header without a path", {LongName("app/gnu.txt"), Entry("PaxHeaders/x", 'x', Pax("mtime", "1")),
                                                              File("app/short.txt", "v")},
         "app/gnu.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Package());
        fs::create_directories(Work());
        std::vector<TarHeader> headers = {Folder("app/")};
        headers.insert(headers.end(), c.headers.begin(), c.headers.end());
        headers.push_back(File("app/after.txt", "after"));
        WriteTgz(Work() + "/h.tgz", headers);

        std::vector<std::string> expected = {"app/"};
        if (*c.name) expected.push_back(c.name);
        expected.push_back("app/after.txt");
        std::vector<std::string> passed_over;
        EXPECT_EQ(DriverNames(Work() + "/h.tgz", &passed_over), expected);
        EXPECT_EQ(passed_over.size(), *c.name ? 0u : 1u);

        Place("h.tgz");
        const std::string answer = Unpack();
        std::map<std::string, std::string> left = {{"after.txt", "after"}};
        if (*c.name) {
            const std::string relative = std::string(c.name).substr(4);
            left[relative] = "v";
            for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
                left[relative.substr(0, slash + 1)] = "";
            EXPECT_EQ(answer, "done 2\n");
        } else {
            EXPECT_EQ(answer.rfind("done 1\nrefused ambiguous ", 0), 0u) << answer;
        }
        EXPECT_EQ(Unpacked(), left);
    }
}

// A link at a file's name is removed and the file made anew, whatever it points at; a link where
// a folder goes is refused. Nothing outside the package folder changes.
TEST_F(UnpackHelperLimitsTest, LinksPlantedInThePackageFolderAreNeverWrittenThrough)
{
    StartWeb();
    const std::string outside = InSandbox("outside");
    fs::create_directories(outside);
    WriteFile(outside + "/target.txt", "keep");
    WriteFile(outside + "/hard.txt", "keep hard");
    fs::create_symlink(outside + "/target.txt", Package() + "/index.php");
    fs::create_symlink(outside + "/created.txt", Package() + "/dangling.php");
    fs::create_hard_link(outside + "/hard.txt", Package() + "/hard.php");
    fs::create_directory_symlink(outside, Package() + "/lib");
    WriteTgz(Work() + "/h.tgz", {File("app/index.php", "new index"), File("app/dangling.php", "new dangling"),
                                 File("app/hard.php", "new hard"), File("app/lib/in.php", "through the link")});
    Place("h.tgz");
    const std::string answer = Unpack();
    EXPECT_EQ(answer, "done 3\nrefused unwritable app/lib/in.php\n");

    EXPECT_EQ(ReadTree(outside), (std::map<std::string, std::string>{{"hard.txt", "keep hard"}, {"target.txt", "keep"}}));
    for (const auto& [name, content] : std::map<std::string, std::string>{
             {"index.php", "new index"}, {"dangling.php", "new dangling"}, {"hard.php", "new hard"}}) {
        EXPECT_FALSE(fs::is_symlink(Package() + "/" + name)) << name;
        EXPECT_EQ(ReadFile(Package() + "/" + name), content) << name;
    }
    EXPECT_TRUE(fs::is_symlink(Package() + "/lib"));
}

}  // namespace
