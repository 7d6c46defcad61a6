/*
 * Exercises the life of a vault: creating, locking, unlocking, storing values, changing the
 * password and deleting. Most checks run an action through the fixture's codeOf, which turns a
 * DataVaultException into its number and gives 0 when nothing is thrown. Open vault objects are
 * shared within the process, so the tests call forgetOpenVaults to act out a restart, after which
 * a vault has to be unlocked again. Several tests also read or damage the keychain underneath, to
 * see what is stored and how broken data is reported.
 */
#include "objectlayer/vault/DataVault.h"

#include <gtest/gtest.h>

#include "VaultFixture.h"
#include "objectlayer/vault/ZYRDataVault.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testing::bytes;

// Written as plain numbers and not taken from DataVaultErrorCode, so renumbering that enum makes
// these tests fail. Callers read the same numbers from the exception's user information.
constexpr int32_t kAlreadyExists = 2;
constexpr int32_t kDoesNotExist = 3;
constexpr int32_t kLocked = 4;
constexpr int32_t kInvalidPassword = 5;
constexpr int32_t kPolicyViolation = 6;
constexpr int32_t kRetryLimitExceeded = 7;
constexpr int32_t kKeychainReadFailed = 15;

class DataVaultTest : public testing::VaultFixture {};

TEST_F(DataVaultTest, CreateLockUnlockAndValuesSurviveAReopen) {
    auto vault = DataVault::createVault(u"main", u"BaxMorlinte", u"VonPrik");
    EXPECT_FALSE(vault->isLocked());
    EXPECT_TRUE(DataVault::vaultExists(u"main"));
    vault->setValue(u"DbKey", bytes("0123456789abcdef"));
    vault->setString(u"user", u"Zoë");
    EXPECT_EQ(vault->getValue(u"absent"), std::nullopt);

    vault->lock();
    EXPECT_TRUE(vault->isLocked());
    // A locked vault refuses reads and writes alike; it does not answer "no value", which an open
    // vault gives for an absent key.
    EXPECT_EQ(codeOf([&] { vault->getValue(u"DbKey"); }), kLocked);
    EXPECT_EQ(codeOf([&] { vault->setValue(u"DbKey", bytes("x")); }), kLocked);
    vault->unlock(u"BaxMorlinte", u"VonPrik");
    EXPECT_EQ(vault->getValue(u"DbKey"), bytes("0123456789abcdef"));

    // Another caller of the process shares the unlocked object; a new process starts locked.
    EXPECT_FALSE(DataVault::getVault(u"main")->isLocked());
    DataVault::forgetOpenVaults();
    auto reopened = DataVault::getVault(u"main");
    // After the restart the old object is no longer the shared one; comparing the pointers proves
    // that the values below are read by a different object.
    EXPECT_NE(reopened, vault);
    EXPECT_TRUE(reopened->isLocked());
    reopened->unlock(u"BaxMorlinte", u"VonPrik");
    EXPECT_EQ(reopened->getValue(u"DbKey"), bytes("0123456789abcdef"));
    EXPECT_EQ(reopened->getString(u"user"), u"Zoë");
    EXPECT_TRUE(reopened->deleteValue(u"user"));
    // The first delete returns true because a value was there; repeating it is no error and
    // returns false.
    EXPECT_FALSE(reopened->deleteValue(u"user"));
    EXPECT_EQ(reopened->getString(u"user"), std::nullopt);
}

TEST_F(DataVaultTest, MissingVaultWrongPasswordAndRetryLimitAreDistinctErrors) {
    EXPECT_EQ(codeOf([] { DataVault::getVault(u"nowhere"); }), kDoesNotExist);
    EXPECT_EQ(codeOf([] { DataVault::deleteVault(u"nowhere"); }), kDoesNotExist);
    auto vault = DataVault::createVault(u"v", u"right", u"salt");
    EXPECT_EQ(codeOf([] { DataVault::createVault(u"v", u"other", u"salt"); }), kAlreadyExists);

    EXPECT_EQ(codeOf([&] { vault->unlock(u"wrong", u"salt"); }), kInvalidPassword);
    EXPECT_TRUE(vault->isLocked()) << "a failed attempt locks";
    // Password and salt count together: the right password with another salt fails with the same
    // code, and raises the count to 2.
    EXPECT_EQ(codeOf([&] { vault->unlock(u"right", u"other salt"); }), kInvalidPassword);
    EXPECT_EQ(vault->failedAttempts(), 2);
    vault->unlock(u"right", u"salt");
    EXPECT_EQ(vault->failedAttempts(), 0) << "a right password resets the count";
}

TEST_F(DataVaultTest, PassingTheRetryLimitWipesTheValues) {
    auto vault = DataVault::createVault(u"v", u"right", u"salt");
    vault->setValue(u"DbKey", bytes("key bytes"));
    // With a limit of 2 the first two wrong passwords still give the invalid-password code, with
    // the count going to 1 and 2. The third goes past the limit, gives the retry-limit code and
    // wipes the values.
    vault->setRetryLimit(2);

    EXPECT_EQ(codeOf([&] { vault->unlock(u"wrong", u"salt"); }), kInvalidPassword);
    // The count lasts across a restart: it cannot be reset by starting again.
    DataVault::forgetOpenVaults();
    vault = DataVault::getVault(u"v");
    EXPECT_EQ(codeOf([&] { vault->unlock(u"wrong", u"salt"); }), kInvalidPassword);
    EXPECT_EQ(vault->failedAttempts(), 2);
    EXPECT_EQ(codeOf([&] { vault->unlock(u"wrong", u"salt"); }), kRetryLimitExceeded);

    // The wipe takes the values but not the vault: its password still opens it, the count returns
    // to 0 and the limit stays at 2.
    vault->unlock(u"right", u"salt");
    EXPECT_EQ(vault->getValue(u"DbKey"), std::nullopt) << "the values are gone";
    EXPECT_EQ(vault->failedAttempts(), 0);
    EXPECT_EQ(vault->retryLimit(), 2);
}

TEST_F(DataVaultTest, LockTimeOutLocksAnIdleVault) {
    double now = 1000;
    // The lambda reads the local variable by reference, so raising now moves the time on without
    // waiting. TearDown removes this clock again.
    DataVault::setClock([&] { return now; });
    auto vault = DataVault::createVault(u"v", u"pw", u"salt");
    vault->setLockTimeout(60);
    now += 59;
    EXPECT_FALSE(vault->isLocked());
    vault->setValue(u"a", bytes("1"));  // a use starts the period again
    // The clock stands at 1118 here, 118 seconds after the creation but 59 after the last use at
    // 1059, so the vault is still open. The read starts the period again, and at 1179 the vault
    // has been idle for 61 seconds and locks.
    now += 59;
    EXPECT_EQ(vault->getValue(u"a"), bytes("1"));
    now += 61;
    EXPECT_TRUE(vault->isLocked());
    EXPECT_EQ(codeOf([&] { vault->getValue(u"a"); }), kLocked);
    vault->unlock(u"pw", u"salt");
    EXPECT_EQ(vault->getValue(u"a"), bytes("1"));
    vault->setLockTimeout(0);
    now += 1e6;
    EXPECT_FALSE(vault->isLocked()) << "0 means no time-out";
}

TEST_F(DataVaultTest, PasswordPolicyAndPasswordChange) {
    auto vault = DataVault::createVault(u"v", u"BaxMorlinte", u"VonPrik");  // the default policy is off
    vault->setValue(u"k", bytes("value"));
    DataVaultPasswordPolicy policy;
    policy.enabled = true;
    policy.minimumLength = 10;
    policy.requireDigit = true;
    policy.requireUpper = true;
    vault->setPasswordPolicy(policy);
    EXPECT_EQ(vault->passwordPolicy(), policy);

    // Short1 has a digit and a capital but 6 characters instead of 10. The second word has neither
    // digit nor capital, and lowercase123 is long enough with digits but lacks the capital.
    for (const char16_t* weak : {u"Short1", u"longbutnodigit", u"lowercase123"}) {
        EXPECT_EQ(codeOf([&] { vault->changePassword(weak, u"s2"); }), kPolicyViolation) << platform::u8(weak);
    }
    vault->changePassword(u"Strong1Password", u"s2");
    vault->lock();
    EXPECT_EQ(codeOf([&] { vault->unlock(u"BaxMorlinte", u"VonPrik"); }), kInvalidPassword);
    vault->unlock(u"Strong1Password", u"s2");
    EXPECT_EQ(vault->getValue(u"k"), bytes("value")) << "a new password keeps the values";
    vault->lock();
    // This password satisfies the policy, so the code can come from the lock alone.
    EXPECT_EQ(codeOf([&] { vault->changePassword(u"Another1Password", u"s3"); }), kLocked);
}

TEST_F(DataVaultTest, StoredBytesHoldNeitherPasswordNorValues) {
    auto vault = DataVault::createVault(u"v", u"PasswordInClear", u"SaltInClear");
    vault->setString(u"secret", u"ValueInClear");
    vault->setValue(u"DbKey", bytes("BinaryKeyInClear"));

    // Neither the file nor the keychain's own decrypted items may hold them.
    platform::Keychain keychain = platform::Keychain::standard();
    std::string stored = testsupport::readFile(keychain.path().string());
    std::vector<platform::KeychainItem> items;
    // With just the class set and no service or account, the query is not narrowed to one vault or
    // value.
    platform::KeychainQuery all;
    all.itemClass = platform::KeychainClass::GenericPassword;
    ASSERT_EQ(keychain.findAll(all, items), platform::KeychainStatus::Success);
    ASSERT_EQ(items.size(), 3u);  // the record and two values
    for (const auto& item : items)
        stored.append(item.data.begin(), item.data.end());
    for (const char* clear : {"PasswordInClear", "SaltInClear", "ValueInClear", "BinaryKeyInClear"}) {
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    }
}

TEST_F(DataVaultTest, DeleteRemovesTheVaultAndItsValues) {
    auto vault = DataVault::createVault(u"v", u"pw", u"salt");
    vault->setValue(u"a", bytes("1"));
    DataVault::deleteVault(u"v");
    EXPECT_FALSE(DataVault::vaultExists(u"v"));
    EXPECT_TRUE(vault->isLocked());
    // The deleted vault's object lives on, and although it reports itself locked, its calls name
    // the missing vault as the reason.
    EXPECT_EQ(codeOf([&] { vault->getValue(u"a"); }), kDoesNotExist);
    EXPECT_EQ(codeOf([&] { vault->unlock(u"pw", u"salt"); }), kDoesNotExist);

    auto fresh = DataVault::createVault(u"v", u"pw", u"salt");
    // A new vault with the same name and password must not see the values of the deleted one.
    EXPECT_EQ(fresh->getValue(u"a"), std::nullopt);
    std::vector<platform::KeychainItem> items;
    platform::KeychainQuery all;
    all.itemClass = platform::KeychainClass::GenericPassword;
    ASSERT_EQ(platform::Keychain::standard().findAll(all, items), platform::KeychainStatus::Success);
    EXPECT_EQ(items.size(), 1u) << "only the new record";
}

TEST_F(DataVaultTest, DamagedKeychainIsAReadFailure) {
    auto vault = DataVault::createVault(u"v", u"pw", u"salt");
    testsupport::writeFile(platform::Keychain::standardPath().string(), "damaged");
    EXPECT_EQ(codeOf([] { DataVault::vaultExists(u"v"); }), kKeychainReadFailed);
    // The vault was open in memory, yet a read still goes to the keychain and notices the damage.
    EXPECT_EQ(codeOf([&] { vault->getValue(u"a"); }), kKeychainReadFailed);
    EXPECT_TRUE(vault->isLocked()) << "a record that cannot be read locks the vault";
}

TEST_F(DataVaultTest, DamagedRecordIsCorruptedNotAWrongPassword) {
    DataVault::createVault(u"v", u"pw", u"salt");
    // Without this, getVault could hand back the object that is already open and never parse the
    // damaged record.
    DataVault::forgetOpenVaults();
    platform::KeychainQuery record;
    record.itemClass = platform::KeychainClass::GenericPassword;
    // The vault's own record is found under this service with the vault name as the account, so
    // the update replaces that one item.
    record.attributes.service = "kolvaet.datavault";
    record.attributes.account = "v";
    platform::KeychainUpdate damage;
    damage.data = bytes("\x01 not a record");
    ASSERT_EQ(platform::Keychain::standard().update(record, damage), platform::KeychainStatus::Success);
    EXPECT_EQ(codeOf([] { DataVault::getVault(u"v"); }), static_cast<int32_t>(DataVaultErrorCode::Corrupted));
    DataVault::deleteVault(u"v");  // a damaged vault can still be removed
    EXPECT_FALSE(DataVault::vaultExists(u"v"));
}

TEST_F(DataVaultTest, ApplicationFaceUsesTheMessagingSalt) {
    auto app = ZYRDataVault::createVault(u"app", u"BaxMorlinte");
    app->setString(u"kLastActSync", u"1700000000");
    app->lock();
    EXPECT_EQ(codeOf([&] { app->unlock(u"wrong"); }), kInvalidPassword);
    // The front end opens the same vault with the password and the salt setting.
    DataVault::getVault(u"app")->unlock(u"BaxMorlinte", u"VonPrik");
    // Both classes share the open vault: the unlock made through DataVault is seen here, without a
    // second one.
    EXPECT_FALSE(ZYRDataVault::getVault(u"app")->isLocked());
    EXPECT_EQ(ZYRDataVault::getVault(u"app")->getString(u"kLastActSync"), u"1700000000");
    ZYRDataVault::deleteVault(u"app");
    EXPECT_EQ(codeOf([] { ZYRDataVault::getVault(u"app"); }), kDoesNotExist);
}

}  // namespace
}  // namespace objectlayer
