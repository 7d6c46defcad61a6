// The random key kept as a keychain item: made once, found again, refused when it has another size, and one key
// for threads that make it at the same time.
#include "platform/keychain/KeychainKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "support/httpserver/TempDir.h"

namespace platform {
namespace {

// Names the item by class, service and account. Both tests use this same query, which is what
// makes later calls find the first key.
KeychainQuery sealingKeyQuery() {
    KeychainQuery query;
    query.itemClass = KeychainClass::Key;
    query.attributes.service = "sealing";
    query.attributes.account = "PKG:1.0";
    return query;
}

class KeychainKeyTest : public ::testing::Test {
  protected:
    // A master key in the environment would stand in for the key file and make the result depend
    // on who runs the tests.
    void SetUp() override { ::unsetenv(Keychain::kMasterKeyVariable); }
    std::filesystem::path path() const { return dir_.path() / "keychain.kc"; }
    testsupport::TempDir dir_{"keychainkey"};
};

TEST_F(KeychainKeyTest, MadeOnceThenFoundAndOfTheRightSizeOnly) {
    Keychain keychain(path());
    std::vector<uint8_t> key;
    // With the create flag false a missing key is only reported and the output stays empty.
    EXPECT_EQ(loadOrCreateKey(keychain, sealingKeyQuery(), 32, false, key), KeychainStatus::ItemNotFound);
    EXPECT_TRUE(key.empty());
    ASSERT_EQ(loadOrCreateKey(keychain, sealingKeyQuery(), 32, true, key), KeychainStatus::Success);
    ASSERT_EQ(key.size(), 32u);
    const std::vector<uint8_t> first = key;
    std::vector<uint8_t> again;
    ASSERT_EQ(loadOrCreateKey(keychain, sealingKeyQuery(), 32, true, again), KeychainStatus::Success);
    EXPECT_EQ(again, first) << "the stored key, not a new one";
    KeychainItem item;
    ASSERT_EQ(keychain.find(sealingKeyQuery(), item), KeychainStatus::Success);
    EXPECT_EQ(item.attributes.accessible, std::string(keychain_accessible::kAlwaysThisDeviceOnly));
    // The stored key has 32 bytes and 16 are asked for. It is neither cut nor replaced, and the
    // output is emptied, so the key from the call before cannot be used by mistake.
    EXPECT_EQ(loadOrCreateKey(keychain, sealingKeyQuery(), 16, true, again), KeychainStatus::Corrupted);
    EXPECT_TRUE(again.empty());
}

TEST_F(KeychainKeyTest, ThreadsMakingTheKeyAtOnceAllGetTheStoredOne) {
    // Sized before the threads start, so the references they hold stay valid and each thread
    // writes its own element.
    std::vector<std::vector<uint8_t>> keys(4);
    std::vector<std::thread> threads;
    for (auto& key : keys)
        threads.emplace_back([&] {
            // Each thread opens its own Keychain on the shared path, so agreement has to come
            // through the file and not through a shared object.
            Keychain keychain(path());
            EXPECT_EQ(loadOrCreateKey(keychain, sealingKeyQuery(), 32, true, key), KeychainStatus::Success);
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& key : keys)
        EXPECT_EQ(key, keys[0]);
}

}  // namespace
}  // namespace platform
