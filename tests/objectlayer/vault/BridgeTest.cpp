/*
 * Drives the C-style vault functions of the messaging side against DataVault objects and checks
 * the codes they return. The bridge is installed after the base fixture has set up a private home
 * and removed before that home goes, so the functions reach the vaults only in between. One test
 * follows a database key from a missing vault through creation, locking and a password change; the
 * other tries null arguments, a damaged keychain file and a removed bridge.
 */
#include "messaging/common/DataVaultBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "VaultFixture.h"
#include "objectlayer/vault/DataVaultMessagingBridge.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testing::bytes;

// The bridge hands out a buffer that the caller releases with free, so the default delete of
// unique_ptr would not match it.
struct Malloced {
    void operator()(uint8_t* p) const { std::free(p); }
};

// One read through the bridge: the code, and the bytes when there are any.
struct Read {
    int32_t code = -1;
    std::vector<uint8_t> value;
};

Read read(const char* vault, const char* item) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(1);  // the bridge must reset it
    int32_t length = -1;
    Read result;
    result.code = dataVaultGetValue(vault, item, &raw, &length);
    // Takes ownership before the code is looked at, so the buffer is freed on both paths; a null
    // pointer skips the deleter.
    std::unique_ptr<uint8_t, Malloced> owned(raw);
    if (result.code == kDataVaultSuccess) {
        result.value.assign(raw, raw + length);
    } else {
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(length, 0);
    }
    return result;
}

class BridgeTest : public testing::VaultFixture {
  protected:
    void SetUp() override {
        VaultFixture::SetUp();
        installDataVaultMessagingBridge();
    }
    void TearDown() override {
        uninstallDataVaultBridge();
        VaultFixture::TearDown();
    }
};

TEST_F(BridgeTest, MessagingStoreKeyRoundTripWithTheBridgeCodes) {
    const char* name = dataVaultMessagingVaultName();
    EXPECT_EQ(std::string(name).size(), 32u);
    EXPECT_STREQ(dataVaultDefaultPassword(), "BaxMorlinte");
    EXPECT_STREQ(dataVaultDefaultSalt(), "VonPrik");

    EXPECT_FALSE(dataVaultExists(name));
    // A missing vault counts as locked, though it does not exist.
    EXPECT_TRUE(dataVaultIsLocked(name));
    EXPECT_EQ(read(name, "DbKey").code, kDataVaultVaultMissing);
    EXPECT_EQ(dataVaultSetValue(name, "DbKey", bytes("k").data(), 1), kDataVaultVaultMissing);

    auto vault = DataVault::createVault(platform::u16(name), platform::u16(dataVaultDefaultPassword()),
                                        platform::u16(dataVaultDefaultSalt()));
    EXPECT_TRUE(dataVaultExists(name));
    EXPECT_FALSE(dataVaultIsLocked(name));
    EXPECT_EQ(read(name, "DbKey").code, kDataVaultItemMissing);

    const auto key = bytes("sixteen key byte");
    ASSERT_EQ(dataVaultSetValue(name, "DbKey", key.data(), static_cast<int32_t>(key.size())), kDataVaultSuccess);
    Read got = read(name, "DbKey");
    ASSERT_EQ(got.code, kDataVaultSuccess);
    EXPECT_EQ(got.value, key);
    // An empty value counts as missing, as the store expects when it makes a new key.
    ASSERT_EQ(dataVaultSetValue(name, "Empty", nullptr, 0), kDataVaultSuccess);
    EXPECT_EQ(read(name, "Empty").code, kDataVaultItemMissing);

    vault->lock();
    EXPECT_TRUE(dataVaultIsLocked(name));
    EXPECT_EQ(read(name, "DbKey").code, static_cast<int32_t>(DataVaultErrorCode::Locked));
    vault->unlock(platform::u16(dataVaultDefaultPassword()), platform::u16(dataVaultDefaultSalt()));

    // Changing the password needs an open vault, hence the unlock just before.
    ASSERT_EQ(dataVaultChangePassword(name, "NewPassword", "NewSalt"), kDataVaultSuccess);
    vault->lock();
    EXPECT_THROW(vault->unlock(u"BaxMorlinte", u"VonPrik"), DataVaultException);
    vault->unlock(u"NewPassword", u"NewSalt");
    EXPECT_EQ(read(name, "DbKey").value, key);
}

TEST_F(BridgeTest, NullArgumentsDamageAndNoBridge) {
    const char* name = dataVaultMessagingVaultName();
    DataVault::createVault(platform::u16(name), u"pw", u"salt");
    EXPECT_EQ(dataVaultGetValue(nullptr, "DbKey", nullptr, nullptr), kDataVaultFailed);
    EXPECT_EQ(dataVaultSetValue(name, nullptr, nullptr, 0), kDataVaultFailed);
    // Null data is accepted with length 0, as for "Empty" above, but refused with length 4.
    EXPECT_EQ(dataVaultSetValue(name, "DbKey", nullptr, 4), kDataVaultFailed);

    testsupport::writeFile(platform::Keychain::standardPath().string(), "damaged");
    EXPECT_EQ(read(name, "DbKey").code, kDataVaultKeychainReadFailed);
    // The two yes/no questions have no code to report the damage with, so they answer "absent" and
    // "locked".
    EXPECT_FALSE(dataVaultExists(name));
    EXPECT_TRUE(dataVaultIsLocked(name));

    uninstallDataVaultBridge();
    // The keychain file is still damaged here, yet the code is now that of a missing vault:
    // without the bridge the call no longer gets as far as the file.
    EXPECT_EQ(read(name, "DbKey").code, kDataVaultVaultMissing);
    EXPECT_TRUE(dataVaultIsLocked(name));
}

}  // namespace
}  // namespace objectlayer
