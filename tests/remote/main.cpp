// The pool's connections are toolkit threads and every connection is a libcurl handle: the
// toolkit's base library and libcurl are set up once for the whole test run, as start-up does.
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
