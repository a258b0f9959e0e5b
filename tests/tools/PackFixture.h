#pragma once
// A sandbox with an application folder, a manifest and the packager: tests write the files they
// need, run tarnwick-pack on them and read the result with the driver's readers or inspect.
#include <nlohmann/json.hpp>

#include <string>

#include "package/section_table.h"
#include "support/support.h"

class PackFixture : public testsupport::SandboxedTest {
protected:
    // Writes a file below the sandbox (folders made as needed).
    void Put(const std::string& relative, const std::string& content);
    // Writes the manifest and runs "tarnwick-pack build" with it (and --no-driver unless args
    // name a driver); returns the exit status. The package is Package(); stderr goes to Errors().
    int Pack(const nlohmann::json& manifest, const std::string& args = "");
    std::string Package() const { return InSandbox("package.run"); }
    std::string Errors() const { return testsupport::ReadFile(InSandbox("pack-errors.txt")); }
    // Runs "tarnwick-pack inspect" on file; a failed inspection fails the test.
    nlohmann::json Inspect(const std::string& file);
    section_table Sections();
};
