// libcurl is initialised once for the whole test program, as start-up does for the driver.
#include <gtest/gtest.h>

#include "ftp/FTPSettings.h"

namespace {
class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(InitCurlLibrary()); }
    void TearDown() override { CleanupCurlLibrary(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);
}  // namespace
