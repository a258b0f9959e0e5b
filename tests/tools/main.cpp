// test_tools: the tests of the packager, inspect and the stub. The same program also plays the
// driver for the stub tests: started with TARNWICK_FAKE_DRIVER_RECORD set, it records the command
// line it was given and acts as FakeDriver.h says instead of running the tests.
#include <gtest/gtest.h>

#include "FakeDriver.h"

int main(int argc, char** argv)
{
    if (FakeDriver::Requested()) return FakeDriver::Run(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
