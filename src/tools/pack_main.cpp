// tarnwick-pack: builds an installation executable from an application folder and a manifest,
// and prints what an installation executable holds.
//
//   tarnwick-pack build -m MANIFEST -o OUTPUT [--app DIR] [--locale-files DIR] [--archive tar|zip]
//                       [--stub PROGRAM] [--driver PROGRAM | --no-driver] [--search-dir DIR]...
//   tarnwick-pack inspect FILE
//
// Exit status: 0 done, 1 the build or the inspection failed, 2 a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/stdpaths.h>

#include "tools/pack/Inspector.h"
#include "tools/pack/PackageBuilder.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage: tarnwick-pack build -m MANIFEST -o OUTPUT [options]\n"
    "       tarnwick-pack inspect FILE\n"
    "build options:\n"
    "  --app DIR            the application folder (else the manifest's application_folder)\n"
    "  --locale-files DIR   folder of localised files, one subfolder per locale\n"
    "  --archive tar|zip    format of the application archive (default: the manifest's, else tar)\n"
    "  --stub PROGRAM       the stub program (default: tarnwick-stub beside this program)\n"
    "  --driver PROGRAM     the driver carried in the package (default: tarnwick-driver beside\n"
    "                       this program, when there is one)\n"
    "  --no-driver          carry no driver; the stub then uses one beside the package\n"
    "  --search-dir DIR     another folder in which to look for files the manifest names\n"
    "See docs/manifest.md for the manifest.\n";

// For help (no problem), the usage goes to stdout with status 0; otherwise it goes to stderr after
// the message, with status 2.
int Usage(const char* problem)
{
    if (problem) std::fprintf(stderr, "tarnwick-pack: %s\n", problem);
    std::fputs(kUsageText, problem ? stderr : stdout);
    return problem ? kUsage : 0;
}

int Failed(const wxString& error)
{
    // The message is printed as UTF-8, whatever characters the wxString holds.
    std::fprintf(stderr, "tarnwick-pack: %s\n", error.utf8_str().data());
    return kFailed;
}

// A program installed beside this one, else the one this build tree made.
wxString Companion(const wxString& name, const char* build_tree_path)
{
    // Looks first in the folder of the running executable, under the given name.
    wxFileName beside(wxStandardPaths::Get().GetExecutablePath());
    beside.SetFullName(name);
    if (beside.FileExists()) return beside.GetFullPath();
    // An empty result means neither place holds the program; the callers check for it.
    return wxFileName::FileExists(build_tree_path) ? wxString(build_tree_path) : wxString();
}

bool ParseArchive(const std::string& value, pack::BuildOptions& options)
{
    // Set before the value is checked; a bad value ends the run through Usage anyway.
    options.archive_given = true;
    if (value == "tar") options.archive = pack::ArchiveFormat::Tar;
    else if (value == "zip") options.archive = pack::ArchiveFormat::Zip;
    else return false;
    return true;
}

int Build(int argc, char** argv)
{
    pack::BuildOptions options;
    bool no_driver = false;
    // Arguments start at index 2, after the program name and the command.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-driver") {
            no_driver = true;
            continue;
        }
        // Checked before the option is matched, so every option except --no-driver takes the next
        // argument as its value.
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const wxString value = wxString::FromUTF8(argv[++i]);
        if (arg == "-m" || arg == "--manifest") options.manifest = value;
        else if (arg == "-o" || arg == "--output") options.output = value;
        else if (arg == "--app") options.application_folder = value;
        else if (arg == "--locale-files") options.localised_files = value;
        else if (arg == "--stub") options.stub = value;
        else if (arg == "--driver") options.driver = value;
        else if (arg == "--search-dir") options.search_dirs.push_back(value);
        else if (arg == "--archive") {
            // argv[i] is the value already taken above, passed as raw bytes to ParseArchive.
            if (!ParseArchive(argv[i], options)) return Usage("--archive takes tar or zip");
        } else return Usage(("unknown option " + arg).c_str());
    }
    if (options.manifest.empty() || options.output.empty()) return Usage("build needs -m MANIFEST and -o OUTPUT");
    // Checked after the loop, so the order of the two options does not matter.
    if (no_driver && !options.driver.empty()) return Usage("--driver and --no-driver exclude each other");
    if (options.stub.empty()) options.stub = Companion("tarnwick-stub", TARNWICK_BUILD_STUB);
    // A stub is required: with no --stub and no companion found, the build stops with status 1.
    if (options.stub.empty()) return Failed("no stub program found; give --stub");
    // The driver is optional: when none is found the build goes on without one, after a warning.
    if (!no_driver && options.driver.empty()) {
        options.driver = Companion("tarnwick-driver", TARNWICK_BUILD_DRIVER);
        if (options.driver.empty())
            std::fprintf(stderr, "tarnwick-pack: warning: no driver found to carry; the package will need "
                                 "tarnwick-driver beside it (or --driver PROGRAM)\n");
    }
    wxString error;
    // PackageBuilder reports problems that do not stop the build through this, with the same
    // prefix as the other warnings.
    const auto warn = [](const wxString& text) { std::fprintf(stderr, "tarnwick-pack: warning: %s\n", text.utf8_str().data()); };
    if (!pack::PackageBuilder::Build(options, warn, error)) return Failed(error);
    return 0;
}

int Inspect(int argc, char** argv)
{
    // Exactly three arguments: the program, the command and one file.
    if (argc != 3) return Usage("inspect takes one FILE");
    nlohmann::ordered_json out;
    wxString error;
    if (!pack::Inspector::Inspect(wxString::FromUTF8(argv[2]), out, error)) return Failed(error);
    // Scripts may hold encoded bytes that are not UTF-8: show them replaced rather than fail.
    std::puts(out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer(argc, argv);
    // The toolkit is set up before anything else, since Companion uses its file and path classes.
    if (!initializer.IsOk()) return Failed("cannot initialise the toolkit");
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "inspect") return Inspect(argc, argv);
    // Help is the only request that prints the usage to stdout and exits with 0.
    if (command == "--help" || command == "-h") return Usage(nullptr);
    // The comma operator returns 0 after printing; the version string is joined to the text at
    // compile time.
    if (command == "--version") return std::puts("tarnwick-pack " TARNWICK_VERSION), 0;
    return Usage(("unknown command " + command).c_str());
}
