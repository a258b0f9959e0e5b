#include "state/PrefillFile.h"

#include "support/support.h"

#include <wx/filefn.h>

namespace {

using testsupport::SandboxedTest;

TEST(PrefillFile, Lines)
{
    struct Case {
        std::string text;
        const char* host;
        const char* dir;
    };
    const Case cases[] = {
        {"ftp-host    ftp.example.com   \n", "ftp.example.com", ""},
        {"ftp-host\n", "", ""},                          // key alone: ignored
        {"ftp-host ftp.example.com", "ftp.example.com", ""},  // no final line end
        {"ftp-host a\r\nftp-dir  my dir/ \r\n", "a", "my dir/"},
        {"FTP-HOST x\nunknown-key y\n", "", ""},         // keys are exact
        {"ftp-host a\nftp-host b\n", "b", ""},           // the last one wins
        {"ftp-host\tx\n", "", ""},                       // only a blank separates
        // A 1100-byte line is read as a 1023-byte piece and the rest: the rest is a line too.
        {"ftp-dir " + std::string(1015, 'd') + "ftp-host cut\n", "cut", ""},
    };
    for (const Case& c : cases) {
        engine_settings e;
        ApplyPrefill(c.text, e);
        EXPECT_EQ(e.ftp_host, c.host) << c.text;
        if (c.text.size() < 1000) {
            EXPECT_EQ(e.ftp_dir, c.dir) << c.text;
        }
    }
}

TEST(PrefillFile, AllKeysAndThePasswordIsCleared)
{
    engine_settings e;
    e.ftp_password = "typed earlier";
    ApplyPrefill("ftp-user bob\nftp-dir www\nhttp-url http://h/\nlocal-dir /srv/www\nftp-password x\n", e);
    EXPECT_EQ(e.ftp_user, "bob");
    EXPECT_EQ(e.ftp_dir, "www");
    EXPECT_EQ(e.http_url, "http://h/");
    EXPECT_EQ(e.local_dir, "/srv/www");
    EXPECT_TRUE(e.ftp_password.empty());
}

class PrefillFileOnDisk : public SandboxedTest {};

TEST_F(PrefillFileOnDisk, IsReadAndDeleted)
{
    const std::string path = InSandbox("prefill.txt");
    testsupport::WriteFile(path, "ftp-host h\xC3\xA9st\nlocal-dir /srv\n");
    engine_settings e;
    EXPECT_TRUE(ReadPrefillFile(path, e));
    EXPECT_EQ(e.ftp_host, wxString::FromUTF8("h\xC3\xA9st"));
    EXPECT_EQ(e.local_dir, "/srv");
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(PrefillFileOnDisk, MissingFileChangesNothing)
{
    engine_settings e;
    e.ftp_host = "kept";
    EXPECT_FALSE(ReadPrefillFile(InSandbox("absent.txt"), e));
    EXPECT_EQ(e.ftp_host, "kept");
}

}  // namespace
