/*
 * Builds an installation executable from a manifest and the command-line options. Build::Run loads
 * the manifest, lets non-empty options override its folders and archive format, scans the
 * application and localised files, and computes the facts recorded in the description. It then
 * writes one output file section by section: stub, optional compressed driver, compressed item
 * file, application archive, localised files archive and a 16-byte trailer of offsets. Output goes
 * to a .part file that is made executable and renamed only when every step succeeded.
 */
#include "tools/pack/PackageBuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include "stub/DriverRecord.h"
#include "tools/pack/DescriptionBuilder.h"
#include "tools/pack/FolderScanner.h"
#include "tools/pack/GzipStream.h"
#include "tools/pack/ItemFileWriter.h"
#include "tools/pack/LittleEndian.h"
#include "tools/pack/OutputFile.h"
#include "tools/pack/TarWriter.h"
#include "tools/pack/ZipWriter.h"
#include "tools/pack/ZlibDeflater.h"

namespace pack {

namespace {

// The largest size that the trailer's and the description's signed 32-bit fields can hold.
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();

bool ReadWhole(const wxString& path, std::string& data)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Md5Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    // The 16-byte MD5 digest is turned into hex by the Sha256 helper's encoder.
    return stub::Sha256::Hex(digest, length);
}

// The single top-level folder of the application, which the driver replaces by the package
// folder when it installs; empty when the application folder holds anything else at its top.
std::string TopFolder(const std::vector<ArchiveItem>& items)
{
    std::string top;
    int count = 0;
    for (const ArchiveItem& item : items) {
        const std::size_t slash = item.name.find('/');
        // Top-level entries have no slash, or only a trailing one: "app/" counts, "app/bin" does
        // not.
        if (slash == std::string::npos || slash + 1 == item.name.size()) {
            ++count;
            if (item.kind == ArchiveItem::Kind::Folder) top = item.name;
        }
    }
    // Example: {"app/", "app/run"} gives "app/". Adding "README" makes the count 2 and the result
    // empty. A lone top-level file gives a count of 1 but leaves top empty.
    return count == 1 ? top : std::string();
}

class Build {
public:
    Build(const BuildOptions& options, const PackageBuilder::Warn& warn, wxString& error)
        : options_(options), warn_(warn), error_(error)
    {
    }

    bool Run()
    {
        if (!manifest_.Load(options_.manifest, options_.search_dirs, error_)) return false;
        // Non-empty options replace the manifest's values; the application folder is checked only
        // after this, so either source can supply it.
        if (!options_.application_folder.empty()) manifest_.application_folder = options_.application_folder;
        if (!options_.localised_files.empty()) manifest_.localised_files = options_.localised_files;
        if (options_.archive_given) manifest_.archive = options_.archive;
        if (manifest_.application_folder.empty()) return Fail("no application folder: give --app or application_folder");
        // Facts needs the scanned entries and the top folder, and WritePackage needs the facts,
        // hence this order.
        return ScanApplication() && ScanLocalisedFiles() && Facts() && WritePackage();
    }

private:
    bool ScanApplication()
    {
        const std::string root = manifest_.application_folder.utf8_string();
        if (!FolderScanner::Scan(root, "", application_, error_)) return false;
        // Modes from archive_modes are applied after scanning and before the top folder is found.
        if (!FolderScanner::ApplyModes(manifest_.archive_modes, application_, error_)) return false;
        top_ = TopFolder(application_);
        if (top_.empty())
            warn_("the application folder does not hold exactly one top folder; the driver installs "
                  "entries without a folder directly into the target");
        return true;
    }

    bool ScanLocalisedFiles()
    {
        ArchiveItem base;
        base.name = "locale-files/";
        base.kind = ArchiveItem::Kind::Folder;
        base.mode = 0755;
        // The locale-files/ folder entry is always present, so the localised section holds at
        // least one entry even when no folder is given.
        localised_.push_back(base);
        if (manifest_.localised_files.empty()) return true;
        return FolderScanner::Scan(manifest_.localised_files.utf8_string(), base.name, localised_, error_);
    }

    bool Facts()
    {
        std::int64_t bytes = 0;
        for (const ArchiveItem& item : application_) bytes += item.size;
        // Both the total byte count and the entry count must fit the int32 facts.
        if (bytes > kMaxFileSize || application_.size() > static_cast<std::size_t>(kMaxFileSize))
            return Fail("the application is too large for a package (2 GiB at most)");
        facts_.entry_count = static_cast<std::int32_t>(application_.size());
        facts_.byte_count = static_cast<std::int32_t>(bytes);
        // Configuration file paths are relative to the package folder, which replaces the top folder.
        const std::string root = manifest_.application_folder.utf8_string() + "/" + top_;
        for (const PathMode& config : manifest_.config_files) {
            std::string data;
            if (!ReadWhole(root + config.path.utf8_string(), data))
                return Fail(wxString::Format("configuration file %s not found below %s", config.path, root));
            // One digest per configuration file, in manifest order.
            facts_.config_digests.push_back(Md5Hex(data));
        }
        return true;
    }

    bool WritePackage()
    {
        const std::string output = options_.output.utf8_string();
        // Writing goes to a side file, so an existing output is replaced only by a complete
        // package.
        const std::string part = output + ".part";
        if (!out_.Open(part)) return Fail(wxString::Format("cannot create %s", part));
        const bool written = WriteStub() && WriteDriver() && WriteDescription() && WriteArchive() &&
                             WriteLocalised() && WriteTrailer();
        // Close runs even after a failed write, so the handle is released before the side file is
        // removed.
        const bool closed = out_.Close();
        if (!written || !closed || chmod(part.c_str(), 0755) != 0 || std::rename(part.c_str(), output.c_str()) != 0) {
            std::remove(part.c_str());
            // A failed step has already set error_; only close, chmod or rename failures get this
            // generic message.
            return error_.empty() ? Fail(wxString::Format("cannot write %s", output)) : false;
        }
        return true;
    }

    bool WriteStub()
    {
        std::string stub;
        // An empty stub is treated as unreadable.
        if (!ReadWhole(options_.stub, stub) || stub.empty())
            return Fail(wxString::Format("cannot read the stub program %s", options_.stub));
        return Write(stub);
    }

    bool WriteDriver()
    {
        // Without a driver, the leading offset stays 0 in the trailer.
        if (options_.driver.empty()) return true;
        std::string driver, packed;
        if (!ReadWhole(options_.driver, driver) || driver.empty())
            return Fail(wxString::Format("cannot read the driver program %s", options_.driver));
        // The driver is megabytes of machine code: the default level packs it nearly as small in a
        // fraction of the time of the best one.
        if (!ZlibDeflater::Compress(driver, packed, Z_DEFAULT_COMPRESSION) || packed.size() > static_cast<std::size_t>(kMaxFileSize))
            return Fail("cannot compress the driver program");
        stub::DriverRecord record;
        record.stored_size = static_cast<std::int32_t>(packed.size());
        record.data_size = static_cast<std::int32_t>(driver.size());
        stub::Sha256 sha;
        sha.Update(driver.data(), driver.size());
        record.sha256 = sha.Finish();
        // The leading offset is the position of the driver record's header, which comes right
        // before the compressed driver bytes.
        leading_offset_ = out_.Position();
        return Write(record.EncodeHeader()) && Write(packed);
    }

    bool WriteDescription()
    {
        std::string item_file, compressed;
        // ItemFileWriter writes its own message into error_ on failure.
        if (!ItemFileWriter::Write(DescriptionBuilder::Build(manifest_, facts_), item_file, error_)) return false;
        if (!ZlibDeflater::Compress(item_file, compressed)) return Fail("cannot compress the description");
        // Taken just before the write, so it is the position of the description's first compressed
        // byte.
        offsets_[0] = out_.Position();
        return Write(compressed);
    }

    bool WriteArchive()
    {
        offsets_[1] = out_.Position();
        if (manifest_.archive == ArchiveFormat::Zip) {
            // The zip writer receives the section's start position.
            ZipWriter zip(out_, offsets_[1]);
            for (const ArchiveItem& item : application_)
                if (!zip.Add(item, error_)) return false;
            return zip.Finish(error_);
        }
        return WriteTarGz(application_);
    }

    bool WriteLocalised()
    {
        offsets_[2] = out_.Position();
        return WriteTarGz(localised_);
    }

    bool WriteTarGz(const std::vector<ArchiveItem>& items)
    {
        GzipStream gzip(out_);
        TarWriter tar(gzip);
        for (const ArchiveItem& item : items)
            if (!tar.Add(item, error_)) return false;
        if (!tar.Finish(error_)) return false;
        // Fail returns false, so a failed gzip finish still ends the chain, and it leaves a
        // message.
        return gzip.Finish() || Fail("cannot compress the archive");
    }

    // Leading offset (the carried driver, or 0), then the three section offsets.
    bool WriteTrailer()
    {
        // The trailer is four int32 values (16 bytes); the check keeps every offset and the final
        // file size within int32.
        if (out_.Position() + 16 > kMaxFileSize) return Fail("the package would exceed 2 GiB");
        std::string trailer;
        PutI32(trailer, static_cast<std::int32_t>(leading_offset_));
        for (std::int64_t offset : offsets_) PutI32(trailer, static_cast<std::int32_t>(offset));
        return Write(trailer);
    }

    bool Write(const std::string& bytes)
    {
        if (!out_.Write(bytes)) return Fail(wxString::Format("cannot write %s", options_.output));
        return true;
    }

    bool Fail(const wxString& text)
    {
        error_ = text;
        return false;
    }

    const BuildOptions& options_;
    const PackageBuilder::Warn& warn_;
    wxString& error_;
    Manifest manifest_;
    std::vector<ArchiveItem> application_;
    std::vector<ArchiveItem> localised_;
    std::string top_;
    ArchiveFacts facts_;
    OutputFile out_;
    std::int64_t leading_offset_ = 0;
    std::int64_t offsets_[3] = {0, 0, 0};
};

}  // namespace

bool PackageBuilder::Build(const BuildOptions& options, const Warn& warn, wxString& error)
{
    error.clear();
    // Cleared first because WritePackage relies on an empty error to tell whether a step has
    // already reported.
    return pack::Build(options, warn, error).Run();
}

}  // namespace pack
