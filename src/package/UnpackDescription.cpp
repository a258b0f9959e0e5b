#include "package/UnpackDescription.h"

#include "package/SectionFile.h"
#include "platform/SafeFile.h"

#include <wx/filename.h>
#include <zlib.h>

#include <algorithm>

const char* const kDescriptionTempFileName = "quorvex_installer_packager_unpack_tmp";

namespace {

// Inflates the section into out (when it could be opened) with 256-byte input and 4096-byte
// output steps. Stops at the end of the stream, on damage, or when the section is used up.
void InflateSection(SectionFile& in, int64_t size, wxFile& out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return;
    unsigned char input[256];
    unsigned char output[4096];
    int ret = Z_OK;
    while (size > 0 && (ret == Z_OK || ret == Z_BUF_ERROR)) {
        const long long got = in.Read(input, static_cast<std::size_t>(std::min<int64_t>(sizeof input, size)));
        if (got <= 0) break;
        size -= got;
        zs.next_in = input;
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = output;
            zs.avail_out = sizeof output;
            ret = inflate(&zs, Z_PARTIAL_FLUSH);
            const std::size_t produced = sizeof output - zs.avail_out;
            if (out.IsOpened() && produced > 0) out.Write(output, produced);
        } while (ret == Z_OK);
    }
    inflateEnd(&zs);
}

}  // namespace

bool UnpackDescription(const section_table& table, const wxString& driverFolder, wxString& descriptionPath)
{
    SectionFile in(table.path);
    if (!in.IsOpen()) return false;
    descriptionPath = wxFileName(driverFolder, kDescriptionTempFileName).GetFullPath();
    // A file that cannot be created leaves the description empty; start-up goes on.
    wxFile out;
    platform::CreateFileNoFollow(descriptionPath, &out);
    if (table.description_offset >= 0 && in.Seek(table.description_offset)) {
        InflateSection(in, table.description_size, out);
    }
    return true;
}
