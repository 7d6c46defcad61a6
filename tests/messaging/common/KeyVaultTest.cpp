/*
 * Checks the vault that keeps a random key behind a PIN, and the device id and store key kept
 * beside it. A registry hands out one object per vault id, while initWithDefaultPIN builds a
 * separate object from what the keychain holds; the tests use the latter to play the next process.
 * Time comes from a fake clock that moves only when a test moves it. Where an object's own answers
 * aren't enough, the tests look into the keychain directly to see which items exist.
 */
#include <cstdlib>
#include <ctime>

#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/TestHome.h"
#include "platform/keychain/Keychain.h"

namespace {

std::time_t fakeNow = 0;
std::time_t fakeClock() {
    return fakeNow;
}

// The vault tests share this one id, so a registry left filled would hand one test's vault to the
// next.
constexpr const char* kVault = "0123456789ABCDEF0123456789ABCDEF";

// The base class is set up first and torn down last, so the vault settings are made and undone
// while its environment stands.
class KeyVaultTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        ZYRKeyVault::clearRegistryForTesting();
        setKeyVaultPinHashIterations(1000);
        fakeNow = 1'800'000'000;
        // The clock stands still from here on; idle time passes only when a test adds to fakeNow.
        setKeyVaultClock(fakeClock);
    }
    void TearDown() override {
        setKeyVaultClock(nullptr);
        setKeyVaultDefaultPin("");
        ZYRKeyVault::clearRegistryForTesting();
        TestHome::TearDown();
    }
    // Looks the item up in the keychain by its tag, past the vault object, so it shows what is
    // really stored.
    static bool itemExists(int item) {
        auto tag = ZYRKeyVault::getKeyChainItem(kVault, item);
        platform::KeychainQuery query;
        query.itemClass = platform::KeychainClass::Key;
        query.attributes.applicationTag = std::vector<uint8_t>(tag->begin(), tag->end());
        platform::KeychainItem found;
        return platform::Keychain::standard().find(query, found) == platform::KeychainStatus::Success;
    }
};

}  // namespace

TEST_F(KeyVaultTest, NewVaultIsOpenWithAStableRandomKey) {
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    ASSERT_NE(vault, nullptr);
    EXPECT_EQ(ZYRKeyVault::getZYRKeyVault(kVault), vault);
    EXPECT_EQ(ZYRKeyVault::getZYRKeyVault(""), nullptr);
    EXPECT_FALSE(vault->isLocked());
    EXPECT_FALSE(vault->hasCustomPIN());
    auto key = vault->key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), ZYRKeyVault::kNewKeyLength);
    // This second object reads the stored key record, so equal keys mean the key was saved and not
    // made anew.
    auto again = ZYRKeyVault::initWithDefaultPIN(kVault);
    EXPECT_EQ(again->key(), key);
    EXPECT_EQ(again->retryCount(), 0);

    UI8* buffer = nullptr;
    UI32 length = 0;
    ASSERT_TRUE(keyVaultGetKey(kVault, &buffer, &length));
    EXPECT_EQ(KeyVaultBytes(buffer, buffer + length), *key);
    // The key comes back in a malloc'd copy that belongs to the caller, who has to free it.
    std::free(buffer);
    EXPECT_EQ(std::string(keyVaultDefaultId()).size(), 32u);
}

TEST_F(KeyVaultTest, ChangedPinIsNeededByTheNextProcess) {
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    auto key = vault->key();
    EXPECT_EQ(vault->changePIN(nullptr, "", "x"), KeyVaultResult::NewPinMissing);
    EXPECT_EQ(vault->changePIN(nullptr, nullptr, "x"), KeyVaultResult::NewPinMissing);
    EXPECT_EQ(vault->changePIN(nullptr, "1234", "1235"), KeyVaultResult::ConfirmationDiffers);
    ASSERT_EQ(vault->changePIN(nullptr, "1234", "1234"), KeyVaultResult::Success);
    EXPECT_TRUE(vault->hasCustomPIN());
    // A new PIN changes how the key is locked away, not the key itself, so data encrypted earlier
    // stays readable.
    EXPECT_EQ(vault->key(), key);

    auto next = ZYRKeyVault::initWithDefaultPIN(kVault);
    EXPECT_TRUE(next->isLocked());
    // Opening with the default PIN was itself a wrong try, so the count stands at 1 before anyone
    // has entered a PIN.
    EXPECT_EQ(next->retryCount(), 1);
    EXPECT_FALSE(next->key());
    EXPECT_EQ(next->unlock(nullptr), KeyVaultResult::WrongPin);
    // Locked with a wrong old PIN: the unlock's code, and the PIN stays.
    EXPECT_EQ(next->changePIN("9999", "5555", "5555"), KeyVaultResult::WrongPin);
    EXPECT_EQ(next->unlock("1234"), KeyVaultResult::Success);
    EXPECT_EQ(next->key(), key);
    EXPECT_EQ(next->retryCount(), 0);

    ASSERT_TRUE(next->resetPIN());
    // The reset goes back to the default PIN, so the next object opens by itself again.
    EXPECT_FALSE(next->hasCustomPIN());
    EXPECT_FALSE(ZYRKeyVault::initWithDefaultPIN(kVault)->isLocked());
}

TEST_F(KeyVaultTest, RetryLimitWipesTheVault) {
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    ASSERT_TRUE(vault->configure(0, 3));
    ASSERT_EQ(vault->changePIN(nullptr, "1234", "1234"), KeyVaultResult::Success);
    // With a limit of 3, three wrong tries are answered as such, and the fourth goes over the
    // limit and wipes the vault. After that even the right PIN finds no key record.
    const KeyVaultResult expected[] = {KeyVaultResult::WrongPin, KeyVaultResult::WrongPin, KeyVaultResult::WrongPin,
                                       KeyVaultResult::RetriesExceeded};
    for (KeyVaultResult result : expected)
        EXPECT_EQ(vault->unlock("0000"), result);
    EXPECT_EQ(vault->unlock("1234"), KeyVaultResult::NoKeyRecord);
    EXPECT_FALSE(vault->key());
    for (int item = 1; item <= ZYRKeyVault::kItemCount; ++item)
        EXPECT_FALSE(itemExists(item)) << item;
    // The limit is kept with the vault: a new process reads it.
    EXPECT_EQ(ZYRKeyVault::initWithDefaultPIN(kVault)->maxRetriesAllowed(), ZYRKeyVault::kNoRetryLimit);
}

TEST_F(KeyVaultTest, CorrectPinBeforeTheLimitResetsTheCount) {
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    ASSERT_TRUE(vault->configure(0, 3));
    EXPECT_EQ(ZYRKeyVault::initWithDefaultPIN(kVault)->maxRetriesAllowed(), 3);
    ASSERT_EQ(vault->changePIN(nullptr, "1234", "1234"), KeyVaultResult::Success);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vault->unlock("0000"), KeyVaultResult::WrongPin);
    // The limit bites only on a further wrong try: after three failures the right PIN still opens
    // the vault and sets the count back to 0.
    EXPECT_EQ(vault->unlock("1234"), KeyVaultResult::Success);
    EXPECT_EQ(vault->retryCount(), 0);
    // Without the reset this would be the fourth failure and would wipe the vault; now it counts
    // as the first.
    EXPECT_EQ(vault->unlock("0000"), KeyVaultResult::WrongPin);
    ASSERT_TRUE(vault->configure(0, ZYRKeyVault::kNoRetryLimit));
    // Item 5 goes away when the retry limit is lifted.
    EXPECT_FALSE(itemExists(5));
}

TEST_F(KeyVaultTest, IdlePeriod) {
    struct Case {
        std::time_t elapsed;
        bool locked;
    };
    // The period is 60 seconds and its end still belongs to it: 60 stays open, 61 locks. A clock
    // set back by 100 seconds doesn't lock either.
    const Case cases[] = {{59, false}, {60, false}, {61, true}, {-100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // The stored items go first, then the registered object, so each case starts with a new
        // vault and not with the previous case's PIN and period.
        ZYRKeyVault::resetVault(kVault);
        ZYRKeyVault::clearRegistryForTesting();
        fakeNow = 1'800'000'000;
        auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
        ASSERT_EQ(vault->changePIN(nullptr, "1234", "1234"), KeyVaultResult::Success);
        ASSERT_TRUE(vault->configure(60, ZYRKeyVault::kNoRetryLimit));
        // Items 2, 3 and 4 exist only while an idle period is set; the end of this test sees them
        // removed with a period of 0.
        EXPECT_TRUE(itemExists(2) && itemExists(3) && itemExists(4));
        fakeNow += c.elapsed;
        // A new process restores the PIN only while the period runs.
        auto next = ZYRKeyVault::initWithDefaultPIN(kVault);
        EXPECT_EQ(next->isLocked(), c.locked);
        // The object that was open all along must lock as well, not just the one built after the
        // time had passed.
        EXPECT_EQ(vault->isLocked(), c.locked);
    }
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    ASSERT_EQ(vault->unlock("1234"), KeyVaultResult::Success);
    ASSERT_TRUE(vault->configure(0, ZYRKeyVault::kNoRetryLimit));
    EXPECT_FALSE(itemExists(2) || itemExists(3) || itemExists(4));
}

TEST_F(KeyVaultTest, DefaultPinIsASetting) {
    setKeyVaultDefaultPin("0000");
    auto vault = ZYRKeyVault::getZYRKeyVault(kVault);
    EXPECT_FALSE(vault->hasCustomPIN());
    EXPECT_EQ(ZYRKeyVault::initWithDefaultPIN(kVault)->unlock("0000"), KeyVaultResult::Success);
    setKeyVaultDefaultPin("");
    auto next = ZYRKeyVault::initWithDefaultPIN(kVault);
    // The vault keeps the PIN it was made with. Once the default differs, the automatic try with
    // it fails and the vault stays locked.
    EXPECT_TRUE(next->isLocked());
}

TEST_F(KeyVaultTest, LetterFormAndCipher) {
    // One byte becomes two letters counted from A as 0, low half first: 0x3C has 12 in its low
    // half, which gives M, and 3 in its high half, which gives D.
    EXPECT_EQ(ZYRKeyVault::base32StringFromData({0x3C}), "MD");
    EXPECT_EQ(ZYRKeyVault::base32DataFromString("MD"), KeyVaultBytes{0x3C});
    KeyVaultBytes all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(ZYRKeyVault::base32DataFromString(ZYRKeyVault::base32StringFromData(all)), all);

    const KeyVaultBytes key(64, 7);
    const KeyVaultBytes plain{'s', 'e', 'c', 'r', 'e', 't'};
    auto one = ZYRKeyVault::encrypt(plain, key);
    auto two = ZYRKeyVault::encrypt(plain, key);
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);  // a fresh IV each time
    EXPECT_EQ(ZYRKeyVault::decrypt(*one, key), plain);
    // Only a different result is asked for here; whether a wrong key gives nothing or other bytes
    // is left open.
    EXPECT_NE(ZYRKeyVault::decrypt(*one, KeyVaultBytes(64, 8)), plain);
    EXPECT_FALSE(ZYRKeyVault::encrypt({}, key));
    EXPECT_FALSE(ZYRKeyVault::encrypt(KeyVaultBytes(ZYRKeyVault::kMaxPlaintext + 1), key));
    // The limit itself is still accepted, one byte more is not, and neither is an empty text.
    EXPECT_TRUE(ZYRKeyVault::encrypt(KeyVaultBytes(ZYRKeyVault::kMaxPlaintext), key));
    // Items are numbered from 1; the numbers 0 and 7 lie outside the range and have no tag.
    EXPECT_FALSE(ZYRKeyVault::getKeyChainItem(kVault, 0));
    EXPECT_FALSE(ZYRKeyVault::getKeyChainItem(kVault, 7));
}

class DeviceIdTest : public TestHome {};

TEST_F(DeviceIdTest, FileCopy) {
    ECString id("keep");
    EXPECT_EQ(GetDevIdFromFile(id), -1);
    SetDevIdIntoFile(ECString(""));
    EXPECT_EQ(GetDevIdFromFile(id), -1);
    EXPECT_STREQ(id.GetString(), "keep");
    // The length of 5 is given because a plain C string would end at the zero after "ab". The
    // result is compared through str() for the same reason.
    const std::string withNul("ab\0cd", 5);
    SetDevIdIntoFile(ECString(std::string_view(withNul)));
    ASSERT_EQ(GetDevIdFromFile(id), 0);
    EXPECT_EQ(id.str(), withNul);
    RemoveDevIdFromFile();
    EXPECT_EQ(GetDevIdFromFile(id), -1);
}

TEST_F(DeviceIdTest, KeychainCopyMovesToTheDeviceOnlyClass) {
    ECString id;
    EXPECT_EQ(GetDevIdFromKeyChain(id), -3);
    // Removing something that isn't there counts as success, while reading it gives -3.
    EXPECT_EQ(RemoveDevIdFromKeyChain(), 0);
    EXPECT_EQ(RemoveDbEncryptionKeyFromKeyChain(), 0);

    platform::KeychainItem item;
    item.itemClass = platform::KeychainClass::Key;
    item.attributes.applicationTag = std::vector<uint8_t>{'y', 'v', 't', '_', 'd', 'e', 'v', '_', 'i', 'd'};
    // The item is planted with another access class. Reading the id through GetDevIdFromKeyChain
    // must move it to the device-only class and leave its bytes as they are.
    item.attributes.accessible = std::string(platform::keychain_accessible::kWhenUnlocked);
    item.data = {'i', 'd', '\0', '7'};
    ASSERT_EQ(platform::Keychain::standard().add(item), platform::KeychainStatus::Success);
    ASSERT_EQ(GetDevIdFromKeyChain(id), 0);
    // The literal is split because "\07" would be read as a single octal escape.
    EXPECT_EQ(id.str(), std::string("id\0" "7", 4));
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Key;
    query.attributes.applicationTag = item.attributes.applicationTag;
    platform::KeychainItem stored;
    ASSERT_EQ(platform::Keychain::standard().find(query, stored), platform::KeychainStatus::Success);
    EXPECT_EQ(stored.attributes.accessible, std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly));
    EXPECT_EQ(stored.data, item.data);
}

TEST_F(DeviceIdTest, StoreKeyItemHoldsTheComplementAndIsReplaced) {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::GenericPassword;
    query.attributes.generic = std::vector<uint8_t>{'i', 'o', 't', 'a', '_', 'k', 'e', 'y'};
    ASSERT_EQ(GenerateDbEncryptionKey(), 0);
    std::vector<platform::KeychainItem> first;
    ASSERT_EQ(platform::Keychain::standard().findAll(query, first), platform::KeychainStatus::Success);
    ASSERT_EQ(GenerateDbEncryptionKey(), 0);
    std::vector<platform::KeychainItem> second;
    // All matches are fetched, not just one, so a second item left beside the replaced one would
    // show up in the count.
    ASSERT_EQ(platform::Keychain::standard().findAll(query, second), platform::KeychainStatus::Success);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].data.size(), 16u);
    EXPECT_NE(first[0].data, second[0].data);
    unsigned char bytes[2] = {0x00, 0xF0};
    // Each bit is flipped in place: 0x00 becomes 0xFF and 0xF0 becomes 0x0F. A length of 0 touches
    // nothing.
    ComplementBytes(bytes, 2);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x0F);
    ComplementBytes(bytes, 0);
    EXPECT_EQ(bytes[0], 0xFF);
}
