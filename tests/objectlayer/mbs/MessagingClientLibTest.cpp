/*
 * Checks the process-wide messaging client slot and the registration check beside it. Both are
 * shared state, so each test expects them unset at the start and clears them again before it ends.
 */
#include "objectlayer/mbs/MessagingClientLib.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "NullMessagingClient.h"

namespace objectlayer {
namespace {

using NullClient = testing::NullMessagingClient;

TEST(MessagingClientLibInstall, AbsentUntilInstalledAndInstallReturnsThePreviousClient) {
    EXPECT_EQ(MessagingClientLib::getInstance(), nullptr);
    auto first = std::make_shared<NullClient>();
    auto second = std::make_shared<NullClient>();
    EXPECT_EQ(MessagingClientLib::install(first), nullptr);
    EXPECT_EQ(MessagingClientLib::getInstance(), first);
    // Installing hands back the client that was replaced; null empties the slot in the same way.
    EXPECT_EQ(MessagingClientLib::install(second), first);
    EXPECT_EQ(MessagingClientLib::install(nullptr), second);
    EXPECT_EQ(MessagingClientLib::getInstance(), nullptr);
}

TEST(MessagingClientLibInstall, RegistrationIsFalseWithoutACheckOrWhenTheCheckThrows) {
    EXPECT_FALSE(MessagingClientLib::isApplicationRegistered());
    MessagingClientLib::setRegistrationCheck([] { return true; });
    EXPECT_TRUE(MessagingClientLib::isApplicationRegistered());
    // The exception does not reach the caller; it counts as not registered.
    MessagingClientLib::setRegistrationCheck([]() -> bool { throw std::runtime_error("not ready"); });
    EXPECT_FALSE(MessagingClientLib::isApplicationRegistered());
    MessagingClientLib::setRegistrationCheck(nullptr);
    EXPECT_FALSE(MessagingClientLib::isApplicationRegistered());
}

}  // namespace
}  // namespace objectlayer
