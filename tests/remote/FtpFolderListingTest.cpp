// Listings of many folders taken at once over several connections (vsftpd on loopback): each
// folder's entries land in its own slot whatever connection listed it, a folder that cannot be
// listed spoils only its own slot, and links stay links.
#include "UpgradeFixture.h"

#include "engine/remote/FtpFolderListing.h"
#include "engine/remote/FtpParallel.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace remotetest;
namespace fs = std::filesystem;

namespace {

class FtpFolderListingTest : public UpgradeTest {};

// name -> "kind size" of one listing, to compare and print.
std::map<std::string, std::string> EntriesOf(const ftp_folder_listing& listing)
{
    std::map<std::string, std::string> shown;
    for (const auto& [name, entry] : listing.entries) {
        const char* kind = entry.kind == ftp_listed::Kind::File     ? "file"
                           : entry.kind == ftp_listed::Kind::Folder ? "folder"
                                                                    : "link";
        shown[name.utf8_string()] = std::string(kind) + (entry.kind == ftp_listed::Kind::File ? " " + std::to_string(entry.size) : "");
    }
    return shown;
}

TEST_F(FtpFolderListingTest, EachFolderGetsItsOwnListingAndAFailureStaysInItsSlot)
{
    // Many small folders, so that every connection lists several and the slots interleave.
    Tree files = {{"lib/deep/f.php", std::string(7000, 'f')}, {"top.txt", "top"}};
    for (int i = 0; i < 12; ++i) files["m" + std::to_string(i) + "/x" + std::to_string(i) + ".txt"] = std::string(i, 'x');
    InstallVersion("v1", files);
    fs::create_symlink("/etc/hostname", Package() + "/lib/link.php");

    std::vector<ftp_folder_listing> listings;
    bool ran = false;
    OnWorker([&](CInstallerThread& worker) {
        const wxString top = worker.Context().Settings().package_folder_name + "/";
        std::vector<wxString> folders = {top + "lib", top + "nowhere", top + "lib/deep"};
        for (int i = 0; i < 12; ++i) folders.push_back(top + wxString::Format("m%d", i));
        CFtpParallel parallel(worker, 3);
        listings = ListFtpFolders(parallel, worker.Context().Settings().FtpLoginDirUrl(), folders, &ran);
    });
    ASSERT_TRUE(ran);
    ASSERT_EQ(listings.size(), 15u);
    EXPECT_TRUE(listings[0].listed);
    EXPECT_EQ(EntriesOf(listings[0]), (std::map<std::string, std::string>{{"deep", "folder"}, {"link.php", "link"}}));
    EXPECT_FALSE(listings[1].listed);
    EXPECT_FALSE(listings[1].error.empty());
    EXPECT_EQ(EntriesOf(listings[2]), (std::map<std::string, std::string>{{"f.php", "file 7000"}}));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(listings[3 + i].listed);
        EXPECT_EQ(EntriesOf(listings[3 + i]), (std::map<std::string, std::string>{
                                              {"x" + std::to_string(i) + ".txt", "file " + std::to_string(i)}}));
    }
}

}  // namespace
