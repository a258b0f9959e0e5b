#pragma once
// Decides which driver program the stub starts, in this order:
//   1. the program named by the environment variable TARNWICK_DRIVER (development and tests);
//   2. the driver carried inside the installation executable (EmbeddedDriver);
//   3. tarnwick-driver in the folder of the installation executable.
#include <string>

namespace stub {

class DriverLocator {
public:
    // False with a reason when none of them can be started.
    static bool Locate(const std::string& installation, std::string& driver, std::string& error);
};

}  // namespace stub
