#pragma once
// Installation executables for the engine tests, made from a folder tree with the system's tar
// and zip (so the unpack is compared with what those tools extract), with a minimal package
// description: name, package folder, ping and untar scripts.
#include "support/support.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

struct PackageSpec {
    std::string package_name = "Test App";
    std::string package_folder = "app";
    std::string product_version;  // none when empty
    // Relative path inside the archive -> content; a path ending in "/" is a folder.
    std::map<std::string, std::string> files;
    bool zip = false;
    bool scripts = true;
    // The package runs its post-install script only after the configuration.
    bool post_install_after_config = false;
    // The package's encoded files (they need the Quorvex Loaders) and post-install script.
    bool encoded_files = false;
    std::string post_install_script;
    bool post_install_interactive = false;
    // The configuration files (paths below the package folder) and their default MD5 digests.
    std::vector<std::string> config_files;
    std::vector<std::string> config_digests;
    // Prebuilt archive bytes used instead of files (hostile archives).
    std::string archive_bytes;
    // The localised files (section 3): path below "locale-files/" -> content.
    std::map<std::string, std::string> localised = {{"en/readme.txt", "readme"}};
};

// Builds work_folder/package.run and returns its path; the archive is kept as
// work_folder/archive.tgz or archive.zip.
std::string BuildPackage(const std::string& work_folder, const PackageSpec& contents);

// A gzip tar whose entries carry exactly the given names (no checks), made by Python's tarfile.
std::string HostileTar(const std::string& work_folder, const std::vector<std::string>& names);

// A gzip tar of exactly these entries in this order (names may repeat), by Python's tarfile.
std::string TarOf(const std::string& work_folder, const std::vector<std::pair<std::string, std::string>>& entries);

using testsupport::ReadTree;

}  // namespace enginetest
