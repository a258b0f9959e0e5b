#pragma once
// Unpacks the driver that the packager carried in the stub region of the installation
// executable (see DriverRecord.h) into a fixed private per-user folder:
//
//   $XDG_DATA_HOME/tarnwick/driver/<first 16 hex digits of its SHA-256>/tarnwick-driver
//
// ($XDG_DATA_HOME defaults to ~/.local/share). The driver writes its catalogs, plug-ins and
// localised files beside itself and its logs one folder up, so they persist across runs, and
// every package built with the same driver shares one copy. The folders are made 0700; an
// existing copy is used only when its digest matches, and a new one is written under a temporary
// name and renamed into place, so a crash never leaves a half-written driver to be run.
#include <string>

namespace stub {

class EmbeddedDriver {
public:
    enum class Result { Ready, Absent, Failed };

    // installation: path of the installation executable. On Ready, driver holds the program to
    // start; on Failed, error says why; Absent means the package carries no driver.
    static Result Unpack(const std::string& installation, std::string& driver, std::string& error);

    // The per-user folder the drivers are unpacked into (without the digest part).
    static std::string DriverRoot();
};

}  // namespace stub
