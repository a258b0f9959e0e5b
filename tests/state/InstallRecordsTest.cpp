/*
 * Tests for install_records, which keeps one record per install target in a per-user config file,
 * under a group for the package's id and another for its name, and also reads a machine-wide file
 * that it never writes. Open binds the records to an engine_settings and a package. Save writes
 * the engine's current target with the steps as they were at Open. List, ReadSettings, ReadSteps
 * and Load read records back, and Delete removes one. File inventories and the work folders of
 * unfinished runs are kept beside a record and go when it goes. StageOf and IsUnfinished turn
 * saved steps into a stage for the user.
 */
#include "state/install_records.h"

#include "platform/UserStore.h"
#include "state/RecordKey.h"
#include "support/support.h"

#include <wx/fileconf.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/wfstream.h>

#include <cstdlib>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Every test gets its own home for the store: the user's file and the machine-wide one.
class InstallRecordsTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Both store files resolve under the sandbox through these variables, which
        // StoreLivesUnderTheConfiguredHome checks.
        setenv("XDG_CONFIG_HOME", InSandbox("home/.config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", InSandbox("etc/xdg").c_str(), 1);
        // The id becomes the store's top group, as in "/4711/<name>/<key>/".
        package_.package_id = 4711;
        package_.package_name = "Shop Suite";
        package_.tarnwick_version = "3.0.6 build 12";
        package_.product_version = "2.1";
    }

    std::string UserFile() const { return platform::UserStoreFile("Quorvex", "Package Tarnwick").ToStdString(); }
    std::string MachineFile() const
    {
        return platform::MachineStoreFile("Quorvex", "Package Tarnwick").ToStdString();
    }

    // A remote target with FTP and HTTP logins and two steps done. Both passwords contain
    // "secret", so the saved file can be searched for them.
    static engine_settings RemoteSettings()
    {
        engine_settings e;
        e.http_enabled = true;
        e.package_folder_name = "shop";
        e.ftp_host = "ftp.example.com";
        e.ftp_user = "bob";
        e.ftp_password = "ftp-secret";
        e.ftp_dir = "public_html";
        e.ftp_port = 2121;
        e.http_url = "http://www.example.com/";
        e.http_user = "web";
        e.http_password = "web-secret";
        e.steps.package_uploaded = true;
        e.steps.product_verified = true;
        return e;
    }

    record_package package_;
};

TEST_F(InstallRecordsTest, StoreLivesUnderTheConfiguredHome)
{
    EXPECT_EQ(UserFile(), InSandbox("home/.config/Quorvex/Package Tarnwick.conf"));
    EXPECT_EQ(MachineFile(), InSandbox("etc/xdg/Quorvex/Package Tarnwick.conf"));
}

TEST_F(InstallRecordsTest, SaveAndReadBack)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    EXPECT_FALSE(records.HasRecords());
    // The passive flag passed here is stored as "FTP passive mode", and Load hands it back through
    // its pointer.
    ASSERT_TRUE(records.Save(/*passive_mode=*/false));

    // The key is derived from the target settings; List returns these keys.
    const wxString key = RecordKey(engine);
    ASSERT_EQ(records.List(), std::vector<wxString>{key});
    EXPECT_TRUE(records.HasRecords());
    EXPECT_EQ(records.ReadProductVersion(key), "2.1");
    install_steps expected_steps;
    expected_steps.package_uploaded = expected_steps.product_verified = true;
    EXPECT_EQ(records.ReadSteps(key), expected_steps);

    install_settings read;
    ASSERT_TRUE(records.ReadSettings(key, read));
    EXPECT_TRUE(read.remote);
    EXPECT_TRUE(read.http_enabled);
    EXPECT_EQ(read.ftp_host, "ftp.example.com");
    EXPECT_EQ(read.ftp_user, "bob");
    EXPECT_EQ(read.ftp_dir, "public_html");
    EXPECT_EQ(read.ftp_port, 2121);
    EXPECT_EQ(read.package_folder_name, "shop");
    EXPECT_EQ(read.http_url, "http://www.example.com/");

    engine_settings fresh;
    install_records again;
    again.Open(fresh, package_);
    bool passive = true;
    ASSERT_TRUE(again.Load(key, &passive));
    EXPECT_FALSE(passive);
    EXPECT_EQ(fresh.ftp_host, "ftp.example.com");
    EXPECT_EQ(fresh.ftp_port, 2121);
    EXPECT_EQ(fresh.steps, expected_steps);
    // Load fills the target and steps into a fresh engine but never a password.
    EXPECT_TRUE(fresh.ftp_password.empty());

    // The store keeps the registry's hierarchy and value names, and no password at all.
    wxFileInputStream in(UserFile());
    wxFileConfig store(in);
    const wxString group = "/4711/Shop Suite/" + key + "/";
    for (const char* name : {"tarnwick_version", "product_version", "FTP passive mode", "step: package_uploaded",
                             "step: product_verified", "step: post_install_script", "step: product_configured",
                             "ftp_host", "ftp_dir", "ftp_user", "ftp_port", "package_folder_name", "http_url",
                             "local_dir", "install_type"})
        EXPECT_TRUE(store.HasEntry(group + name)) << name;
    EXPECT_EQ(store.Read(group + "tarnwick_version"), "3.0.6 build 12");
    EXPECT_EQ(store.Read(group + "install_type"), "remote");
    EXPECT_EQ(store.ReadLong(group + "ftp_port", 0), 2121);
    // With recursion off, this counts only entries at the root, so 0 means every value sits inside
    // a record's group.
    EXPECT_EQ(store.GetNumberOfEntries(false), 0u);
    const std::string file = ReadFile(UserFile());
    EXPECT_EQ(file.find("secret"), std::string::npos) << file;
}

TEST_F(InstallRecordsTest, SavingTheSameTargetReplacesAndStepsAreThoseOfOpen)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    records.Save(true);
    // A new password does not change the key, so the second Save replaces the record and List
    // stays at one.
    engine.ftp_password = "changed";
    engine.http_enabled = false;
    engine.steps.product_configured = true;  // after Open: not saved
    records.Save(true);
    ASSERT_EQ(records.List().size(), 1u);
    install_settings read;
    ASSERT_TRUE(records.ReadSettings(records.List()[0], read));
    // With HTTP off the saved record gives back no HTTP URL.
    EXPECT_TRUE(read.http_url.empty());
    EXPECT_FALSE(read.http_enabled);
    EXPECT_FALSE(records.ReadSteps(records.List()[0]).product_configured);
}

TEST_F(InstallRecordsTest, MissingValuesTakeTheDefaults)
{
    // A hand-written record with only ftp_host, plus the lines for its parent groups.
    WriteFile(UserFile(), "[4711]\n[4711/Shop Suite]\n[4711/Shop Suite/SPARSE]\nftp_host=h\n");
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    install_settings read;
    ASSERT_TRUE(records.ReadSettings("SPARSE", read));
    // Missing values read as defaults: port 21, a local install, HTTP off and no steps.
    EXPECT_EQ(read.ftp_port, 21);
    EXPECT_FALSE(read.remote);  // no install_type: local
    EXPECT_FALSE(read.http_enabled);
    EXPECT_TRUE(read.ftp_user.empty());
    EXPECT_EQ(records.ReadSteps("SPARSE"), install_steps());
    EXPECT_EQ(records.ReadProductVersion("SPARSE"), "");
    bool passive = false;
    // With no stored passive entry, Load sets passive to true, overwriting the false the test
    // passed in.
    ASSERT_TRUE(records.Load("SPARSE", &passive));
    EXPECT_TRUE(passive);
    // The engine's remote flag goes from true to false because the record has no install_type.
    EXPECT_FALSE(engine.remote);
    EXPECT_EQ(engine.ftp_host, "h");
}

TEST_F(InstallRecordsTest, TlsModeAndPinnedCertificateTravelWithTheRecord)
{
    const wxString pin =
        "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    engine_settings engine = RemoteSettings();
    engine.ftp_tls = FTP_TLS_REQUIRED;
    engine.ftp_tls_fingerprint = pin;
    install_records records;
    records.Open(engine, package_);
    ASSERT_TRUE(records.Save(true));
    engine_settings fresh;
    install_records again;
    again.Open(fresh, package_);
    ASSERT_TRUE(again.Load(RecordKey(engine)));
    EXPECT_EQ(fresh.ftp_tls, FTP_TLS_REQUIRED);
    EXPECT_EQ(fresh.ftp_tls_fingerprint, pin);
    // The TLS mode is stored as text, not as a number.
    EXPECT_NE(ReadFile(UserFile()).find("ftp_tls=required"), std::string::npos);

    // Records from before, or with values this version does not know, try TLS without a pin.
    WriteFile(UserFile(), "[4711]\n[4711/Shop Suite]\n[4711/Shop Suite/OLD]\nftp_host=h\n"
                          "[4711/Shop Suite/ODD]\nftp_host=h\nftp_tls=sometimes\nftp_tls_fingerprint=AB:CD\n");
    for (const char* key : {"OLD", "ODD"}) {
        install_settings read;
        // Preset to OFF to show that ReadSettings writes TRY and does not leave the field
        // unchanged.
        read.ftp_tls = FTP_TLS_OFF;
        ASSERT_TRUE(again.ReadSettings(key, read));
        EXPECT_EQ(read.ftp_tls, FTP_TLS_TRY) << key;
        EXPECT_EQ(read.ftp_tls_fingerprint, "") << key;
    }
}

// A later run of the same installation saves its record again; only a fingerprint it was given
// replaces the pin, and with the pin the requirement of TLS stays.
TEST_F(InstallRecordsTest, APinnedCertificateStaysUntilAnotherFingerprintReplacesIt)
{
    // Two different fingerprints in the form NormalizeFingerprint gives.
    const wxString pin = NormalizeFingerprint(wxString(64, 'A'));
    const wxString other = NormalizeFingerprint(wxString(64, 'B'));
    const struct {
        const char* later_run;
        FtpTlsMode tls;
        wxString fingerprint;
        FtpTlsMode kept_tls;
        wxString kept_fingerprint;
    } cases[] = {
        {"names no fingerprint, tries TLS", FTP_TLS_TRY, "", FTP_TLS_REQUIRED, pin},
        {"names no fingerprint, TLS off", FTP_TLS_OFF, "", FTP_TLS_REQUIRED, pin},
        {"names another fingerprint", FTP_TLS_REQUIRED, other, FTP_TLS_REQUIRED, other},
    };
    // Each case saves a first run that requires TLS with pin, then saves a later run of the same
    // target and reads what was kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later_run);
        engine_settings first = RemoteSettings();
        first.ftp_tls = FTP_TLS_REQUIRED;
        first.ftp_tls_fingerprint = pin;
        install_records records;
        records.Open(first, package_);
        ASSERT_TRUE(records.Save(true));

        engine_settings later = RemoteSettings();
        later.ftp_tls = c.tls;
        later.ftp_tls_fingerprint = c.fingerprint;
        install_records again;
        again.Open(later, package_);
        ASSERT_TRUE(again.Save(true));

        install_settings read;
        ASSERT_TRUE(again.ReadSettings(RecordKey(later), read));
        EXPECT_EQ(read.ftp_tls, c.kept_tls);
        EXPECT_EQ(read.ftp_tls_fingerprint, c.kept_fingerprint);
    }
}

TEST_F(InstallRecordsTest, UnknownRecordLeavesTheEngineAlone)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    install_settings read;
    EXPECT_FALSE(records.ReadSettings("NOPE", read));
    // Load of an unknown key returns false and leaves every engine field as RemoteSettings set it.
    EXPECT_FALSE(records.Load("NOPE"));
    EXPECT_EQ(engine.ftp_host, "ftp.example.com");
    EXPECT_FALSE(records.Delete("NOPE"));
    // Reading and a failed Delete make no folder for the user's store.
    EXPECT_FALSE(wxDirExists(InSandbox("home/.config/Quorvex")));  // reading creates nothing
}

TEST_F(InstallRecordsTest, MachineWideRecordsAreReadButNeverWritten)
{
    WriteFile(MachineFile(), "[4711/Shop Suite/MACHINE]\nftp_host=central\ninstall_type=remote\n");
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    EXPECT_EQ(records.List(), std::vector<wxString>{"MACHINE"});
    ASSERT_TRUE(records.Load("MACHINE"));
    EXPECT_EQ(engine.ftp_host, "central");
    // Save writes to the user's file, so List now has two keys, and the machine file stays byte
    // for byte as written.
    records.Save(true);
    EXPECT_EQ(records.List().size(), 2u);
    EXPECT_EQ(ReadFile(MachineFile()), "[4711/Shop Suite/MACHINE]\nftp_host=central\ninstall_type=remote\n");
}

TEST_F(InstallRecordsTest, DeleteRemovesOneRecord)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    records.Save(true);
    const wxString first = RecordKey(engine);
    // A different folder gives another RecordKey, so this Save adds a second record instead of
    // replacing the first.
    engine.ftp_dir = "other";
    records.Save(true);
    ASSERT_EQ(records.List().size(), 2u);
    EXPECT_TRUE(records.Delete(first));
    EXPECT_EQ(records.List(), std::vector<wxString>{RecordKey(engine)});
}

TEST_F(InstallRecordsTest, InventoryTravelsWithItsRecordAndGoesWithIt)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    records.Save(true);
    const wxString key = RecordKey(engine);
    const std::string sha(64, 'a');
    // Names that a line format could break: a tab, a line break, a backslash, non-ASCII.
    const file_inventory made = {{"index.php", {120, sha}},
                                 {"odd\tname\\n", {0, std::string(64, '0')}},
                                 {"line\nbreak\tand tab", {7, sha}},
                                 {wxString::FromUTF8("b\xc3\xbc" "cher/\xc3\xa4.txt"), {3, ""}}};
    file_inventory read;
    EXPECT_FALSE(records.ReadInventory(key, read));  // an older record: none kept
    ASSERT_TRUE(records.WriteInventory(key, made));
    ASSERT_TRUE(records.ReadInventory(key, read));
    EXPECT_EQ(read.size(), made.size());
    for (const auto& [path, entry] : made) {
        ASSERT_EQ(read.count(path), 1u) << path;
        EXPECT_EQ(read[path].size, entry.size) << path;
        EXPECT_EQ(read[path].sha256, entry.sha256) << path;
    }

    // Another package's record of the same key has its own inventory.
    record_package other = package_;
    other.package_name = "Other";
    install_records others;
    others.Open(engine, other);
    EXPECT_FALSE(others.ReadInventory(key, read));

    records.Delete(key);
    // Delete takes the inventory with the record, and the failed read leaves the map empty.
    EXPECT_FALSE(records.ReadInventory(key, read));
    EXPECT_TRUE(read.empty());
}

TEST_F(InstallRecordsTest, DamagedInventoryReadsAsNone)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    const wxString key = RecordKey(engine);
    ASSERT_TRUE(records.WriteInventory(key, {{"a.php", {1, std::string(64, 'b')}}}));
    const std::string folder = InSandbox("home/.config/Quorvex/inventories");
    wxArrayString files;
    ASSERT_EQ(wxDir::GetAllFiles(folder, &files), 1u);
    // Each text replaces the whole inventory file, for example a non-numeric or empty size, a bad
    // escape, a path climbing out with ".." or an absolute path. Any one of them fails the whole
    // read and leaves no entries.
    for (const char* damage : {"abc\t1\ta.php\n", "\t\ta.php\n", "\tx\ta.php\n", "\t1\tbad\\escape\n",
                               "\t1\t../../.bashrc\n", "\t1\t/etc/passwd\n"}) {
        WriteFile(files[0].ToStdString(), damage);
        file_inventory read;
        EXPECT_FALSE(records.ReadInventory(key, read)) << damage;
        EXPECT_TRUE(read.empty()) << damage;
    }
}

TEST_F(InstallRecordsTest, PackagesKeepTheirOwnGroups)
{
    // A package name from the package itself can never reach another package's records.
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    records.Save(true);

    // Each hostile name is escaped into a group of its own: it finds no records, saves one beside
    // them, and the original package still has one.
    for (const char* name : {"../../4711/Shop Suite", "..", "a/b", "%2F"}) {
        record_package other = package_;
        other.package_name = name;
        install_records others;
        others.Open(engine, other);
        EXPECT_FALSE(others.HasRecords()) << name;
        others.Save(true);
        EXPECT_EQ(others.List().size(), 1u) << name;
    }
    EXPECT_EQ(records.List().size(), 1u);
    // Once escaped, a name can hold no '/' and cannot be the parent "..", so it cannot step into
    // another group.
    EXPECT_EQ(StoreGroupName("a/b%"), "a%2Fb%25");
    EXPECT_EQ(StoreGroupName(".."), "%2E.");
}

TEST(InstallSteps, StageOfASavedInstallation)
{
    struct Case {
        bool uploaded, verified, post_install, configured;
        const char* stage;
        bool unfinished;
    };
    // In this table, "configured" needs verification, the post-install script and configuration
    // even without an upload. A skipped post-install gives "incomplete", and an upload without
    // verification gives "uploaded".
    const Case cases[] = {
        {true, true, true, true, "configured", false},   {false, true, true, true, "configured", false},
        {true, true, true, false, "installed", false},   {true, true, false, true, "incomplete", true},
        {false, true, false, false, "incomplete", true}, {true, false, true, true, "uploaded", true},
        {false, false, true, true, "not uploaded", true},
    };
    for (const Case& c : cases) {
        install_steps s;
        s.package_uploaded = c.uploaded;
        s.product_verified = c.verified;
        s.post_install_script = c.post_install;
        s.product_configured = c.configured;
        EXPECT_EQ(StageOf(s), c.stage);
        EXPECT_EQ(IsUnfinished(s), c.unfinished) << c.stage;
    }
    // A local installation's files are installed, not uploaded.
    install_steps unpacked;
    unpacked.package_uploaded = true;
    // With false for a local install, an upload alone reads as "files installed" and no steps as
    // "not installed".
    EXPECT_EQ(StageOf(unpacked, false), "files installed");
    EXPECT_EQ(StageOf(install_steps(), false), "not installed");
    unpacked.product_verified = true;
    EXPECT_EQ(StageOf(unpacked, false), "incomplete");
}

}  // namespace

namespace {

// Work folders of unfinished runs: a target without a record gets one for them, which goes again
// with its last work folder unless the installation's own record has been saved over it since.
TEST_F(InstallRecordsTest, WorkFoldersOfUnfinishedRuns)
{
    engine_settings engine = RemoteSettings();
    install_records records;
    records.Open(engine, package_);
    const wxString key = RecordKey(engine);
    const std::vector<wxString> two = {"shop/krw-work-dir-1", "shop/krw work dir 2"};

    // The target has no record yet, so one is made for the work folders, holding the engine's
    // settings but no steps.
    ASSERT_TRUE(records.WriteWorkFolders(two, true));
    EXPECT_EQ(records.ReadWorkFolders(key), two);
    install_settings read;
    ASSERT_TRUE(records.ReadSettings(key, read));
    EXPECT_EQ(read.ftp_host, "ftp.example.com");
    EXPECT_EQ(records.ReadSteps(key), install_steps());  // nothing is installed yet
    // An empty list removes that record, since it was kept only for the work folders.
    ASSERT_TRUE(records.WriteWorkFolders({}, true));
    EXPECT_FALSE(records.HasRecords());

    ASSERT_TRUE(records.WriteWorkFolders(two, true));
    // Now the installation's own record replaces it, and emptying the list later leaves the
    // record.
    ASSERT_TRUE(records.Save(true));  // the installation's own record: it stays
    EXPECT_EQ(records.ReadWorkFolders(key), two);
    ASSERT_TRUE(records.WriteWorkFolders({two[1]}, true));
    EXPECT_EQ(records.ReadWorkFolders(key), std::vector<wxString>{two[1]});
    ASSERT_TRUE(records.WriteWorkFolders({}, true));
    EXPECT_TRUE(records.ReadWorkFolders(key).empty());
    EXPECT_EQ(records.List(), std::vector<wxString>{key});
    // True because Save stored the steps from RemoteSettings that the engine held at Open.
    EXPECT_EQ(records.ReadSteps(key).package_uploaded, true);
}

}  // namespace
