/*
 * Writes installer package files byte by byte into a work folder. The layout is a shell stub, a
 * zlib-compressed description, an archive built by the system's tar or zip, and a tar of localised
 * files. A 16-byte trailer of four little-endian 32-bit offsets closes the file. The description
 * is a list of items, each a 4-byte id and a tag byte, with script contents kept in a heap that
 * precedes the index. HostileTar and TarOf write small Python scripts and run python3's tarfile
 * module, which stores entry names exactly as given and in the given order.
 */
#include "EnginePackage.h"

#include "support/support.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace enginetest {
namespace {

// The 32-bit value is written low byte first, through an unsigned cast so negative values keep
// their two's-complement bits: I32(258) gives 02 01 00 00.
std::string I32(int32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

// Two bytes, low first: I16(2) gives 02 00.
std::string I16(int16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// The id, the tag byte 0x04, a 4-byte length and the raw text with no terminator. Id 1 with "ab"
// takes 4+1+4+2 = 11 bytes.
std::string StringItem(int32_t id, const std::string& text)
{
    return I32(id) + std::string(1, '\x04') + I32(static_cast<int32_t>(text.size())) + text;
}

// A pair (child 1: stored blob with the content, child 2: the name) whose blob lives in heap.
std::string ScriptItem(int32_t id, const std::string& name, const std::string& content, std::string& heap)
{
    // The blob records the heap offset before the content is appended, then the content size
    // twice. The first script sits at 0; "<?php echo 'pong';" is 18 bytes long, so the second sits
    // at 18.
    const std::string blob = I32(1) + std::string(1, '\x05') + I32(static_cast<int32_t>(heap.size())) +
                             I32(static_cast<int32_t>(content.size())) + I32(static_cast<int32_t>(content.size()));
    heap += content;
    // The parent carries tag 0x80 and a 2-byte child count of 2: the blob numbered 1 and the name
    // numbered 2.
    return I32(id) + std::string(1, '\x80') + I16(2) + blob + StringItem(2, name);
}

// A list of texts, its children numbered from 0.
std::string ListItem(int32_t id, const std::vector<std::string>& texts)
{
    // The children take ids 0 to n-1 in list order, so two lists of equal length pair their
    // entries by position.
    std::string item = I32(id) + std::string(1, '\x80') + I16(static_cast<int16_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) item += StringItem(static_cast<int32_t>(i), texts[i]);
    return item;
}

std::string Description(const PackageSpec& contents)
{
    // The heap fills only through ScriptItem, so without scripts it stays empty.
    std::string heap;
    std::vector<std::string> items = {StringItem(1000, contents.package_name), StringItem(1093, contents.package_folder)};
    if (!contents.product_version.empty()) items.push_back(StringItem(1018, contents.product_version));
    if (contents.scripts) {
        items.push_back(ScriptItem(1004, "ping.php", "<?php echo 'pong';", heap));
        items.push_back(ScriptItem(1013, "untar.php", "<?php // untar", heap));
    }
    // A flag item is just its id, tag 0x01 and the byte 1; a flag that is off gets no item at all.
    const auto flag = [](int32_t id) { return I32(id) + std::string(1, '\x01') + std::string(1, '\x01'); };
    if (contents.post_install_after_config) items.push_back(flag(1091));
    if (contents.encoded_files) items.push_back(flag(1011));
    if (!contents.post_install_script.empty()) items.push_back(StringItem(1016, contents.post_install_script));
    if (contents.post_install_interactive) items.push_back(flag(1023));
    if (!contents.config_files.empty()) {
        items.push_back(ListItem(1031, contents.config_files));
        // Digests are written as a second list, matched to config_files by position.
        items.push_back(ListItem(1032, contents.config_digests));
    }
    // A zero byte and the item count open the index.
    std::string index = std::string(1, '\0') + I32(static_cast<int32_t>(items.size()));
    for (const std::string& item : items) index += item;
    // The heap comes first and the index follows it; the heap's size closes the block.
    return heap + index + I32(static_cast<int32_t>(heap.size()));
}

std::string Zlib(const std::string& data)
{
    // compressBound gives a worst-case size. compress overwrites size with the bytes it actually
    // wrote, and resize trims the rest.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// A name ending in "/" creates only that folder. Any other name gets its parent folders and then
// its content.
void MakeTree(const std::string& root, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, content] : files) {
        const fs::path path = fs::path(root) / name;
        if (name.back() == '/') {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            WriteFile(path.string(), content);
        }
    }
}

std::string MakeArchive(const std::string& work, const PackageSpec& contents)
{
    const std::string tree = work + "/tree";
    fs::create_directories(tree);
    MakeTree(tree, contents.files);
    std::string tops;
    // Only the tree's top-level entries are passed to the tool, each in single quotes.
    for (const auto& entry : fs::directory_iterator(tree)) tops += " '" + entry.path().filename().string() + "'";
    const std::string archive = work + (contents.zip ? "/archive.zip" : "/archive.tgz");
    // Sorted entries, so that tests know which file comes when.
    const std::string command = contents.zip ? "cd '" + tree + "' && find" + tops + " | LC_ALL=C sort | zip -q '" +
                                               archive + "' -@"
                                         : "tar --sort=name -czf '" + archive + "' -C '" + tree + "'" + tops;
    // A failed command records a non-fatal failure; the archive file is still read afterwards.
    if (RunCommand(command) != 0) ADD_FAILURE() << "could not build " << archive;
    return ReadFile(archive);
}

std::string LocalisedSection(const std::string& work, const PackageSpec& contents)
{
    // The locale-files folder is always created, so the section holds it even when localised is
    // empty.
    fs::create_directories(work + "/loc/locale-files");
    std::map<std::string, std::string> files;
    for (const auto& [path, content] : contents.localised) files["locale-files/" + path] = content;
    MakeTree(work + "/loc", files);
    if (RunCommand("tar czf '" + work + "/loc.tgz' -C '" + work + "/loc' locale-files") != 0)
        ADD_FAILURE() << "could not build the localised section";
    return ReadFile(work + "/loc.tgz");
}

}  // namespace

std::string BuildPackage(const std::string& work_folder, const PackageSpec& contents)
{
    fs::create_directories(work_folder);
    const std::string stub = "#!/bin/false\nstub of a test package\n";
    const std::string description = Zlib(Description(contents));
    // Non-empty archive_bytes replace the built archive, and then no tree or archive file is made.
    const std::string archive = contents.archive_bytes.empty() ? MakeArchive(work_folder, contents) : contents.archive_bytes;
    const std::string localised = LocalisedSection(work_folder, contents);
    // The stub is 13 + 23 = 36 bytes, so the description starts at 36. The archive starts at
    // second and ends at third, and the localised tar runs from third to the trailer.
    const auto first = static_cast<int32_t>(stub.size());
    const auto second = first + static_cast<int32_t>(description.size());
    const auto third = second + static_cast<int32_t>(archive.size());
    const std::string path = work_folder + "/package.run";
    // The trailer holds 0, then the start of the description, the start of the archive and the end
    // of the archive.
    WriteFile(path, stub + description + archive + localised + I32(0) + I32(first) + I32(second) + I32(third));
    return path;
}

std::string HostileTar(const std::string& work_folder, const std::vector<std::string>& names)
{
    fs::create_directories(work_folder);
    std::string list;
    // Each name is put in single quotes into a Python list literal.
    for (const std::string& name : names) list += "'" + name + "',";
    const std::string out = work_folder + "/hostile.tgz";
    const std::string script = "import io,tarfile\n"
                               "t=tarfile.open('" + out + "','w:gz')\n"
                               "for n in [" + list + "]:\n"
                               "  d=b'hostile '+n.encode()\n"
                               "  i=tarfile.TarInfo(n); i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
                               "t.close()\n";
    WriteFile(work_folder + "/hostile.py", script);
    if (RunCommand("/usr/bin/python3 '" + work_folder + "/hostile.py'") != 0) ADD_FAILURE() << "python tarfile failed";
    return ReadFile(out);
}

std::string TarOf(const std::string& work_folder, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::string data = work_folder + "/entries";
    fs::create_directories(data);
    std::string list;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each content goes to a file named by its index and is added under its given name, so
        // repeated names and the given order survive.
        WriteFile(data + "/" + std::to_string(i), entries[i].second);
        list += "'" + entries[i].first + "',";
    }
    const std::string out = work_folder + "/entries.tgz";
    const std::string script = "import tarfile\n"
                               "t=tarfile.open('" + out + "','w:gz')\n"
                               "for i,n in enumerate([" + list + "]):\n"
                               "  t.add('" + data + "/%d' % i, arcname=n)\n"
                               "t.close()\n";
    WriteFile(work_folder + "/entries.py", script);
    if (RunCommand("/usr/bin/python3 '" + work_folder + "/entries.py'") != 0) ADD_FAILURE() << "python tarfile failed";
    return ReadFile(out);
}

}  // namespace enginetest
