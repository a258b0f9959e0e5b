// The engine's workers are toolkit threads and every request goes through libcurl: both are
// initialised once for the whole test run, as start-up does for the driver.
#include "ftp/FTPSettings.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk() || !InitCurlLibrary()) return 1;
    const int result = RUN_ALL_TESTS();
    CleanupCurlLibrary();
    return result;
}
