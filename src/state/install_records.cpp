/*
 * Keeps installation records in a file configuration. Every call opens the store afresh through
 * OpenStore, moves to the package's group and the record's escaped key, and reads or writes values
 * there, so nothing is cached between calls. Open must come first: it sets the engine settings
 * that Load fills and that Save and WriteWorkFolders key on, the package that names the group, and
 * the step copy that Save writes. Every writer holds one process-wide mutex, because each write
 * rewrites the whole file. Inventories and upgrade folders sit beside the store, under names
 * digested from group and key.
 */
#include "state/install_records.h"

#include "package/package_description.h"
#include "platform/UserStore.h"
#include "state/InventoryFile.h"
#include "state/RecordKey.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <mutex>

namespace {

// Both names go to UserStoreFile, MachineStoreFile and the wxFileConfig constructor, so the files
// read and written depend on them.
const char kVendor[] = "Quorvex";
const char kApplication[] = "Package Tarnwick";

// Value names inside a record's group. Reads default to false when a name is missing, so renaming
// one makes every existing record look as if that step had never run.
const char kStepUploaded[] = "step: package_uploaded";
const char kStepVerified[] = "step: product_verified";
const char kStepPostInstall[] = "step: post_install_script";
const char kStepConfigured[] = "step: product_configured";
// "work_dir" holds the record's work folders, joined by tabs. "work_dir_only" marks a record that
// WriteWorkFolders made only to hold them.
const char kWorkFolders[] = "work_dir";
const char kWorkFoldersOnly[] = "work_dir_only";

// Writers of the store, on whichever thread: a write reads the file, changes it and writes it
// back whole, so two at once would lose one.
std::mutex& StoreWriters()
{
    // A function-local static, built once even when the first callers race, and shared by every
    // install_records object in the process.
    static std::mutex writers;
    return writers;
}

wxString ReadText(wxFileConfig& store, const wxString& name)
{
    wxString value;
    // A missing value reads as the empty string.
    store.Read(name, &value, wxString());
    return value;
}

bool ReadFlag(wxFileConfig& store, const wxString& name, bool fallback)
{
    bool value = fallback;
    store.Read(name, &value, fallback);
    return value;
}

}  // namespace

wxString StoreGroupName(const wxString& name)
{
    // "%" is escaped first, so the "%2F" made for "/" is not escaped again: "a/b%" becomes "a%25"
    // after the first step, then "a%2Fb%25".
    wxString out(name);
    out.Replace("%", "%25");
    out.Replace("/", "%2F");
    if (out.StartsWith(".")) out = "%2E" + out.Mid(1);
    if (out.empty()) out = "%";  // an empty name would name the parent group
    return out;
}

install_records::install_records() = default;
install_records::~install_records() = default;

void install_records::Open(engine_settings& engine, const record_package& package)
{
    // The engine is not owned and must outlive this object. steps_ is a copy, so later changes to
    // engine.steps reach Save only through another Open.
    engine_ = &engine;
    package_ = package;
    steps_ = engine.steps;
}

wxString install_records::PackageGroup() const
{
    // The id is printed in decimal: id 42 with the name "pkg" gives "/42/pkg".
    return "/" + StoreGroupName(wxString::Format("%ld", package_.package_id)) + "/" +
           StoreGroupName(package_.package_name);
}

std::unique_ptr<wxFileConfig> install_records::OpenStore() const
{
    wxLogNull quiet;  // a damaged store file reads as empty; writes are not reported
    const wxString local = platform::UserStoreFile(kVendor, kApplication);
    // Values are written to the per-user file only; the machine-wide file is read for entries the
    // user file lacks.
    auto store = std::make_unique<wxFileConfig>(kApplication, kVendor, local,
                                                platform::MachineStoreFile(kVendor, kApplication),
                                                wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    // Files this configuration writes get no group or other permissions.
    store->SetUmask(0077);
    return store;
}

void install_records::Open(engine_settings& engine, const package_description& description)
{
    // Only the id, the name and the two versions are taken from the description.
    record_package package;
    package.package_id = description.package_id();
    package.package_name = description.package_name();
    package.tarnwick_version = description.tarnwick_version();
    package.product_version = description.product_version();
    Open(engine, package);
}

bool install_records::HasRecord(wxFileConfig& store, const wxString& key) const
{
    // The path is absolute, so the answer does not depend on where the store's current path
    // points.
    return store.HasGroup(PackageGroup() + "/" + StoreGroupName(key));
}

std::vector<wxString> install_records::List() const
{
    std::vector<wxString> keys;
    auto store = OpenStore();
    // A package with no records yields an empty list. This store is never flushed, so listing
    // writes nothing.
    if (!store->HasGroup(PackageGroup())) return keys;
    store->SetPath(PackageGroup());
    wxString name;
    // Record groups are written as StoreGroupName(RecordKey(...)), and 32 hex digits pass through
    // StoreGroupName unchanged, so the group names listed are the keys themselves.
    long cookie = 0;
    for (bool more = store->GetFirstGroup(name, cookie); more; more = store->GetNextGroup(name, cookie))
        keys.push_back(name);
    return keys;
}

// Reads the whole list from a fresh store on every call.
bool install_records::HasRecords() const { return !List().empty(); }

bool install_records::ReadSettings(const wxString& key, install_settings& settings) const
{
    auto store = OpenStore();
    // Returns before any value is read, so settings stay untouched when the record is missing.
    if (!HasRecord(*store, key)) return false;
    store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
    settings.ftp_host = ReadText(*store, "ftp_host");
    settings.ftp_dir = ReadText(*store, "ftp_dir");
    settings.ftp_user = ReadText(*store, "ftp_user");
    settings.http_url = ReadText(*store, "http_url");
    settings.local_dir = ReadText(*store, "local_dir");
    settings.package_folder_name = ReadText(*store, "package_folder_name");
    settings.ftp_port = static_cast<int>(store->ReadLong("ftp_port", 21));
    // Any value other than exactly "remote", a missing one included, means a local installation.
    settings.remote = ReadText(*store, "install_type") == "remote";
    // Records written before TLS was known, or holding an unknown mode, try TLS.
    settings.ftp_tls = FTP_TLS_TRY;
    ParseFtpTlsMode(ReadText(*store, "ftp_tls"), &settings.ftp_tls);
    settings.ftp_tls_fingerprint = NormalizeFingerprint(ReadText(*store, "ftp_tls_fingerprint"));
    // Records written before SFTP was known are FTP records.
    settings.ftp_protocol = FtpProtocol::Ftp;
    ParseFtpProtocol(ReadText(*store, "ftp_protocol"), &settings.ftp_protocol);
    settings.sftp_host_key = ReadText(*store, "sftp_host_key");
    settings.ssh_key_file = ReadText(*store, "ssh_key_file");
    settings.ssh_agent = ReadFlag(*store, "ssh_agent", false);
    // Save writes an empty URL when HTTP is off, so this turns the stored URL back into the flag.
    settings.http_enabled = !settings.http_url.empty();
    return true;
}

wxString install_records::ReadProductVersion(const wxString& key) const
{
    auto store = OpenStore();
    // A missing record and a record that stores an empty version both give "".
    if (!HasRecord(*store, key)) return wxString();
    store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
    return ReadText(*store, "product_version");
}

bool install_records::WriteProductVersion(const wxString& key, const wxString& version)
{
    std::lock_guard<std::mutex> lock(StoreWriters());
    wxLogNull quiet;
    auto store = OpenStore();
    if (!HasRecord(*store, key)) return false;
    store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
    // If Write fails, Flush is skipped and nothing reaches the file.
    return store->Write("product_version", version) && store->Flush();
}

install_steps install_records::ReadSteps(const wxString& key) const
{
    install_steps steps;
    auto store = OpenStore();
    // A missing record gives a default-constructed install_steps.
    if (!HasRecord(*store, key)) return steps;
    store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
    steps.package_uploaded = ReadFlag(*store, kStepUploaded, false);
    steps.product_verified = ReadFlag(*store, kStepVerified, false);
    steps.post_install_script = ReadFlag(*store, kStepPostInstall, false);
    steps.product_configured = ReadFlag(*store, kStepConfigured, false);
    return steps;
}

bool install_records::Load(const wxString& key, bool* passive_mode)
{
    install_settings read;
    // The record is read into a local first, so a failed read leaves the engine as it was.
    // Passwords, HTTP login, upload mode, timeouts and the work folder name are never assigned
    // here and keep their current values.
    if (!engine_ || !ReadSettings(key, read)) return false;
    engine_->remote = read.remote;
    engine_->http_enabled = read.http_enabled;
    engine_->package_folder_name = read.package_folder_name;
    engine_->ftp_host = read.ftp_host;
    engine_->ftp_user = read.ftp_user;
    engine_->ftp_dir = read.ftp_dir;
    engine_->ftp_port = read.ftp_port;
    engine_->ftp_tls = read.ftp_tls;
    engine_->ftp_tls_fingerprint = read.ftp_tls_fingerprint;
    engine_->ftp_protocol = read.ftp_protocol;
    engine_->sftp_host_key = read.sftp_host_key;
    engine_->ssh_key_file = read.ssh_key_file;
    engine_->ssh_agent = read.ssh_agent;
    engine_->http_url = read.http_url;
    engine_->local_dir = read.local_dir;
    // ReadSteps and the passive-mode read each open the store again, after the settings were
    // already copied.
    engine_->steps = ReadSteps(key);
    if (passive_mode) {
        auto store = OpenStore();
        store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
        *passive_mode = ReadFlag(*store, "FTP passive mode", true);
    }
    return true;
}

bool install_records::Save(bool passive_mode)
{
    // Save takes the lock itself. WriteWorkFolders already holds it when it saves, and std::mutex
    // cannot be locked twice by one thread, so the work is done in SaveLocked.
    std::lock_guard<std::mutex> lock(StoreWriters());
    return SaveLocked(passive_mode);
}

bool install_records::SaveLocked(bool passive_mode)
{
    if (!engine_) return false;
    const engine_settings& s = *engine_;
    wxLogNull quiet;  // write failures are not reported
    // The first record of this user makes the store's folder; reading never does.
    wxFileName::Mkdir(wxFileName(platform::UserStoreFile(kVendor, kApplication)).GetPath(), 0700,
                      wxPATH_MKDIR_FULL);
    auto store = OpenStore();
    // The key comes from the current settings, so a changed host, user, folder or package folder
    // saves a new record instead of overwriting the one that was loaded.
    store->SetPath(PackageGroup() + "/" + StoreGroupName(RecordKey(s)));
    bool ok = store->Write("tarnwick_version", package_.tarnwick_version);
    ok &= store->Write("product_version", package_.product_version);
    ok &= store->Write("FTP passive mode", passive_mode);
    ok &= store->Write(kStepUploaded, steps_.package_uploaded);
    ok &= store->Write(kStepVerified, steps_.product_verified);
    ok &= store->Write(kStepPostInstall, steps_.post_install_script);
    ok &= store->Write(kStepConfigured, steps_.product_configured);
    ok &= store->Write("ftp_host", s.ftp_host);
    ok &= store->Write("ftp_dir", s.ftp_dir);
    ok &= store->Write("ftp_user", s.ftp_user);
    ok &= store->Write("ftp_port", static_cast<long>(s.ftp_port));
    // A pinned certificate stays until a fingerprint given replaces it, and the requirement of
    // TLS with it: a later run whose settings name none (a settings file that leaves it out)
    // must not turn a pinned account back into one that takes plain FTP or any certificate.
    wxString fingerprint = s.ftp_tls_fingerprint;
    FtpTlsMode tls = s.ftp_tls;
    // Example: the stored record pins fingerprint F with TLS tried, and this run gives none. F is
    // kept and the mode is written as required. A run that gives a fingerprint writes it, with its
    // own mode.
    if (fingerprint.empty()) {
        fingerprint = NormalizeFingerprint(ReadText(*store, "ftp_tls_fingerprint"));
        if (!fingerprint.empty()) tls = FTP_TLS_REQUIRED;
    }
    ok &= store->Write("ftp_tls", FtpTlsModeName(tls));
    ok &= store->Write("ftp_tls_fingerprint", fingerprint);
    ok &= store->Write("ftp_protocol", FtpProtocolName(s.ftp_protocol));
    ok &= store->Write("sftp_host_key", s.sftp_host_key);
    ok &= store->Write("ssh_key_file", s.ssh_key_file);
    ok &= store->Write("ssh_agent", s.ssh_agent);
    ok &= store->Write("package_folder_name", s.package_folder_name);
    ok &= store->Write("http_url", s.http_enabled ? s.http_url : wxString());
    ok &= store->Write("local_dir", s.local_dir);
    ok &= store->Write("install_type", wxString(s.remote ? "remote" : "local"));
    // A record written whole is a real one now, whatever made it first.
    store->DeleteEntry(kWorkFoldersOnly, false);
    // Flush runs first, so the values written are saved even when one Write failed; the result
    // still reports that failure.
    return store->Flush() && ok;
}

bool install_records::Delete(const wxString& key)
{
    std::lock_guard<std::mutex> lock(StoreWriters());
    auto store = OpenStore();
    if (!HasRecord(*store, key)) return false;
    // The path is absolute, so the group is removed wherever the store's current path points.
    store->DeleteGroup(PackageGroup() + "/" + StoreGroupName(key));
    DeleteInventory(key);
    return store->Flush();
}

namespace {

// The store's folder, then one of its subfolders with a file or folder per record.
wxString BesideTheStore(const wxString& kind, const wxString& package_group, const wxString& key)
{
    const wxString folder = wxFileName(platform::UserStoreFile(kVendor, kApplication)).GetPath();
    const wxString name = package_group + "/" + StoreGroupName(key);
    // The path is the store's folder, then "inventories" or "upgrades", then 32 hex digits. That
    // digest is taken from the UTF-8 of the escaped "/id/name/key", so any package name gives a
    // fixed-length file name.
    return folder + "/" + kind + "/" + RecordDigest(std::string(name.utf8_str()));
}

}  // namespace

wxString install_records::InventoryPath(const wxString& key) const
{
    return BesideTheStore("inventories", PackageGroup(), key);
}

wxString install_records::UpgradeFolder(const wxString& key) const
{
    return BesideTheStore("upgrades", PackageGroup(), key);
}

void install_records::DeleteInventory(const wxString& key) const
{
    wxLogNull quiet;
    // Quiet, so a missing or undeletable file raises no message.
    if (wxFileName::FileExists(InventoryPath(key))) wxRemoveFile(InventoryPath(key));
}

bool install_records::ReadInventory(const wxString& key, file_inventory& inventory) const
{
    return LoadInventoryFile(InventoryPath(key), inventory);
}

bool install_records::WriteInventory(const wxString& key, const file_inventory& inventory) const
{
    return SaveInventoryFile(InventoryPath(key), inventory);
}

std::vector<wxString> install_records::ReadWorkFolders(const wxString& key) const
{
    std::vector<wxString> folders;
    auto store = OpenStore();
    if (!HasRecord(*store, key)) return folders;
    store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
    // wxTOKEN_STRTOK drops empty tokens: "a\t\tb" yields two folders, and a missing value yields
    // none.
    wxStringTokenizer paths(ReadText(*store, kWorkFolders), "\t", wxTOKEN_STRTOK);
    while (paths.HasMoreTokens()) folders.push_back(paths.GetNextToken());
    return folders;
}

bool install_records::WriteWorkFolders(const std::vector<wxString>& folders, bool passive_mode)
{
    // Checked before the lock: without Open there is no key to write under.
    if (!engine_) return false;
    std::lock_guard<std::mutex> lock(StoreWriters());
    const wxString key = RecordKey(*engine_);
    {
        auto store = OpenStore();
        // With no record and nothing to store, no record is made. Otherwise a record is saved with
        // every step cleared, so it claims no finished step, steps_ is restored, and the record is
        // marked work-folder-only. The scope ends before the store is opened again below.
        if (!HasRecord(*store, key)) {
            if (folders.empty()) return true;
            const install_steps kept = steps_;
            steps_ = install_steps();
            const bool saved = SaveLocked(passive_mode);
            steps_ = kept;
            if (!saved) return false;
            store = OpenStore();
            store->SetPath(PackageGroup() + "/" + StoreGroupName(key));
            store->Write(kWorkFoldersOnly, true);
            if (!store->Flush()) return false;
        }
    }
    wxLogNull quiet;
    auto store = OpenStore();
    const wxString group = PackageGroup() + "/" + StoreGroupName(key);
    store->SetPath(group);
    // A record made only for its work folders disappears with its last one. SaveLocked clears the
    // mark, so a real record keeps its group.
    if (folders.empty() && ReadFlag(*store, kWorkFoldersOnly, false)) {
        // The store leaves the group before deleting it.
        store->SetPath("/");
        store->DeleteGroup(group);
        return store->Flush();
    }
    wxString joined;
    // Folders are joined by tabs: {"a", "b"} is written as "a\tb".
    for (const wxString& folder : folders) joined += (joined.empty() ? "" : "\t") + folder;
    // An empty list removes the value, so ReadWorkFolders then finds none.
    if (joined.empty())
        store->DeleteEntry(kWorkFolders, false);
    else
        store->Write(kWorkFolders, joined);
    return store->Flush();
}
