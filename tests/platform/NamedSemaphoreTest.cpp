#include "platform/NamedSemaphore.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using platform::NamedSemaphore;

#include <unistd.h>

namespace {
// ctest runs test cases as separate processes in parallel: one name per process.
const std::string kName = "tarnwick_test_semaphore_" + std::to_string(getpid());
}

TEST(NamedSemaphore, ReleaseByAnotherOpenerWakesTheCreator)
{
    NamedSemaphore created = NamedSemaphore::Create(kName);
    ASSERT_TRUE(created.IsOpen());
    EXPECT_FALSE(created.Wait(std::chrono::milliseconds(20)));

    std::thread releaser([] { EXPECT_TRUE(platform::ReleaseNamedSemaphore(kName)); });
    EXPECT_TRUE(created.Wait(std::chrono::seconds(5)));
    releaser.join();
    EXPECT_EQ(created.Value(), 0);
}

TEST(NamedSemaphore, ReleaseWithoutSemaphoreDoesNothing)
{
    EXPECT_FALSE(NamedSemaphore::Open("tarnwick_test_semaphore_absent").IsOpen());
    EXPECT_TRUE(platform::ReleaseNamedSemaphore("tarnwick_test_semaphore_absent"));
}

TEST(NamedSemaphore, CreatorRemovesTheNameWhenClosed)
{
    { NamedSemaphore created = NamedSemaphore::Create(kName); }
    EXPECT_FALSE(NamedSemaphore::Open(kName).IsOpen());
}
