// The engine's workers are toolkit threads: the toolkit's base library is initialised for the
// whole test run.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 1;
    return RUN_ALL_TESTS();
}
