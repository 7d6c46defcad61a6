#include "platform/device/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/crypto/Uuid.h"
#include "support/httpserver/TempDir.h"

namespace platform {
namespace {

TEST(DeviceIdentity, IdentifierIsMadeOnceAndKeptInTheKeychain) {
    ::unsetenv(Keychain::kMasterKeyVariable);
    testsupport::TempDir dir("device");
    const auto path = dir.path() / "keychain.kc";
    std::string first;
    {
        Keychain keychain(path);
        ASSERT_EQ(deviceIdentifier(keychain, first), KeychainStatus::Success);
    }
    const auto uuid = crypto::uuidFromString(first);
    ASSERT_TRUE(uuid) << first;
    EXPECT_EQ((*uuid)[6] >> 4, 4) << "a random (version 4) UUID";

    Keychain reopened(path);
    std::string again;
    ASSERT_EQ(deviceIdentifier(reopened, again), KeychainStatus::Success);
    EXPECT_EQ(again, first);

    // A keychain that does not read gives its error, not a new identifier that would not last.
    testsupport::writeFile(path.string(), "damaged");
    std::string untouched = "unchanged";
    EXPECT_EQ(deviceIdentifier(reopened, untouched), KeychainStatus::Corrupted);
    EXPECT_EQ(untouched, "unchanged");
}

TEST(DeviceIdentity, ModelAndVersionTexts) {
    EXPECT_FALSE(deviceModel().empty());
    EXPECT_FALSE(systemVersion().empty());
}

}  // namespace
}  // namespace platform
