// main() of every core test program without a main of its own: the engine's workers and the
// pool's connections are toolkit threads, the store, locale and paths ask the toolkit's
// application traits, and requests go through libcurl. Both libraries are set up once for the
// whole run, as start-up does for the driver.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "ftp/FTPSettings.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk() || !InitCurlLibrary()) return 1;
    const int result = RUN_ALL_TESTS();
    CleanupCurlLibrary();
    return result;
}
