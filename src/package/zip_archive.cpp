#include "package/zip_archive.h"

#include "package/DescriptorRegistry.h"
#include "package/SectionFile.h"

#include <zzip/lib.h>
#include <zzip/plugin.h>
#include <zzip/zzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Reader of the current zip entry: decompressed bytes from zziplib.
class ZipEntryReader : public entry_reader {
public:
    explicit ZipEntryReader(ZZIP_FILE* file) : file_(file) {}
    ~ZipEntryReader() override { zzip_file_close(file_); }
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    std::size_t Read(void* buffer, std::size_t length) override
    {
        if (ended_) return 0;
        const zzip_ssize_t got = zzip_file_read(file_, buffer, length);
        if (got <= 0) {
            ended_ = true;  // a damaged entry ends its data rather than failing forever
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

private:
    ZZIP_FILE* file_;
    bool ended_ = false;
};

// One open zip section: the file, the window [offset, offset + size) that zziplib sees as the
// whole file, zziplib's directory and the current entry's reader.
class ZipSection {
public:
    SectionFile file;
    int64_t offset = 0;
    int64_t size = 0;
    ZZIP_DIR* dir = nullptr;
    std::unique_ptr<ZipEntryReader> reader;
    // The current entry's name: its data is opened on the first EntryReader() call, so a pass
    // that only lists or skips entries never sets up an inflater.
    std::string entry_name;
    bool entry_opened = false;
    int64_t position = 0;  // zziplib's position in the file (not the descriptor's)

    static DescriptorRegistry<ZipSection>& Registry()
    {
        static DescriptorRegistry<ZipSection> registry;
        return registry;
    }

    static constexpr std::size_t kBufferSize = 65536;
    std::vector<unsigned char> buffer;
    int64_t buffer_start = 0;
    int64_t buffer_length = 0;

    ~ZipSection()
    {
        reader.reset();
        if (dir) zzip_dir_close(dir);
        Registry().Remove(file.fd());
    }

    // zziplib's I/O callbacks. Positions they return are relative to the section's start, and
    // no read goes past the section's end. zziplib reads the central directory in pieces of a
    // few dozen bytes, each after a seek: the position is kept here and the reads are served
    // from a buffer, so a directory of thousands of entries costs a few reads, not thousands of
    // system calls.
    static int NoOpen(zzip_char_t*, int, ...) { return -1; }
    static int KeepOpen(int) { return 0; }  // the SectionFile owns the descriptor

    static zzip_ssize_t Read(int fd, void* buffer, zzip_size_t length)
    {
        ZipSection* self = Registry().Find(fd);
        if (!self) return -1;
        const int64_t left = self->offset + self->size - self->position;
        if (left <= 0) return 0;
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, length));
        const long long got = self->ReadBuffered(static_cast<unsigned char*>(buffer), want);
        if (got > 0) self->position += got;
        return got;
    }

    static zzip_off_t Seek(int fd, zzip_off_t offset, int whence)
    {
        ZipSection* self = Registry().Find(fd);
        if (!self) return -1;
        int64_t target = 0;
        if (whence == SEEK_SET) {
            target = self->offset + offset;
        } else if (whence == SEEK_END) {
            target = self->offset + self->size + offset;
        } else {
            target = self->position + offset;
        }
        if (target < self->offset) {
            errno = EINVAL;
            return -1;
        }
        self->position = target;
        return static_cast<zzip_off_t>(target - self->offset);
    }

    static zzip_off_t FileSize(int fd)
    {
        ZipSection* self = Registry().Find(fd);
        return self ? static_cast<zzip_off_t>(self->size) : -1;
    }

    // Up to length bytes at position: from the buffer when it holds them, else read straight
    // into buffer (a large read) or through a refilled buffer (a small one).
    long long ReadBuffered(unsigned char* out, std::size_t length)
    {
        if (position >= buffer_start && position + static_cast<int64_t>(length) <= buffer_start + buffer_length) {
            std::memcpy(out, buffer.data() + (position - buffer_start), length);
            return static_cast<long long>(length);
        }
        if (length >= kBufferSize) return file.ReadAt(position, out, length);
        buffer.resize(kBufferSize);
        const int64_t left = offset + size - position;
        const long long got =
            file.ReadAt(position, buffer.data(), static_cast<std::size_t>(std::min<int64_t>(left, kBufferSize)));
        buffer_start = position;
        buffer_length = got > 0 ? got : 0;
        const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(buffer_length));
        std::memcpy(out, buffer.data(), n);
        return got < 0 ? got : static_cast<long long>(n);
    }

    static const zzip_plugin_io_handlers* Handlers()
    {
        static const zzip_plugin_io_handlers handlers = [] {
            zzip_plugin_io_handlers h{};
            h.fd.open = &NoOpen;
            h.fd.close = &KeepOpen;
            h.fd.read = &Read;
            h.fd.seeks = &Seek;
            h.fd.filesize = &FileSize;
            h.fd.sys = 0;  // never memory-map: a mapping would not know the section's offset
            h.fd.type = 0;
            h.fd.write = nullptr;
            return h;
        }();
        return &handlers;
    }
};

zip_archive::zip_archive() : guard_(ArchiveSectionGuard::Zip) {}

zip_archive::~zip_archive() { CloseSection(); }

bool zip_archive::OpenSection(const wxString& path, int32_t offset, int32_t size)
{
    if (!guard_.Acquire()) return false;
    open_ = std::make_unique<ZipSection>();
    if (!open_->file.Open(path) || offset < 0) return true;  // no entries
    const int64_t fileSize = open_->file.Size();
    if (fileSize < 0 || offset > fileSize) return true;
    open_->offset = offset;
    open_->position = offset;
    open_->size = std::min<int64_t>(std::max<int32_t>(size, 0), fileSize - offset);
    ZipSection::Registry().Add(open_->file.fd(), open_.get());
    zzip_error_t error = ZZIP_NO_ERROR;
    open_->dir = zzip_dir_fdopen_ext_io(open_->file.fd(), &error, nullptr, ZipSection::Handlers());
    return true;
}

bool zip_archive::CloseSection()
{
    if (open_) {
        open_.reset();
        guard_.Release();
    }
    return true;
}

bool zip_archive::NextEntry(archive_entry& entry)
{
    if (!open_ || !open_->dir) return false;
    ZZIP_DIRENT dirent;
    if (zzip_dir_read(open_->dir, &dirent) == 0) return false;
    entry.Clear();
    const char* name = dirent.d_name ? dirent.d_name : "";
    entry.SetName(name, strnlen(name, sizeof entry.name - 1));
    entry.size = std::max(dirent.st_size, 0);
    open_->reader.reset();
    open_->entry_name = name;
    open_->entry_opened = false;
    return true;
}

entry_reader* zip_archive::EntryReader()
{
    if (!open_ || !open_->dir) return nullptr;
    if (!open_->entry_opened) {
        open_->entry_opened = true;
        if (ZZIP_FILE* file = zzip_file_open(open_->dir, open_->entry_name.c_str(), O_RDONLY))
            open_->reader = std::make_unique<ZipEntryReader>(file);
    }
    return open_->reader.get();
}

bool zip_archive::SkipEntry(const archive_entry&) { return true; }
