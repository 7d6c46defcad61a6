/*
 * Exercises a process-wide registry that maps an interface type to one shared implementation. The
 * tests register, replace and remove implementations of two small interfaces through
 * sharedInstance(), and check that a change hands back the implementation it displaced. Since the
 * registry outlives a test, the fixture removes both interfaces afterwards; tests that expect an
 * empty entry at the start depend on that. The last test lets several readers run against one
 * writer.
 */
#include "objectlayer/mbs/ZYRServiceRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace objectlayer {
namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual int id() const = 0;
};
struct GreeterImpl : Greeter {
    explicit GreeterImpl(int i) : i_(i) {}
    int id() const override { return i_; }
    int i_;
};
// Has no pure virtual function, so it can be created directly and serve as its own implementation.
struct OtherService {
    virtual ~OtherService() = default;
};

class ZYRServiceRegistryTest : public ::testing::Test {
  protected:
    // Unregistering an interface that has no entry just returns null, so this also fits tests that
    // registered neither.
    void TearDown() override {
        registry().unregisterService<Greeter>();
        registry().unregisterService<OtherService>();
    }
    static ZYRServiceRegistry& registry() { return ZYRServiceRegistry::sharedInstance(); }
};

TEST_F(ZYRServiceRegistryTest, SharedInstanceIsOneObject) {
    EXPECT_EQ(&ZYRServiceRegistry::sharedInstance(), &ZYRServiceRegistry::sharedInstance());
}

TEST_F(ZYRServiceRegistryTest, RegisterReplaceAndUnregisterReturnThePreviousImplementation) {
    EXPECT_EQ(registry().getService<Greeter>(), nullptr);
    auto first = std::make_shared<GreeterImpl>(1);
    auto second = std::make_shared<GreeterImpl>(2);

    EXPECT_EQ(registry().registerService<Greeter>(first), nullptr);
    EXPECT_EQ(registry().getService<Greeter>(), first);
    EXPECT_EQ(registry().registerService<Greeter>(second), first);
    EXPECT_EQ(registry().getService<Greeter>()->id(), 2);

    // Returns the second implementation and leaves nothing behind: a replaced implementation is
    // not kept to come back later.
    EXPECT_EQ(registry().unregisterService<Greeter>(), second);
    EXPECT_EQ(registry().getService<Greeter>(), nullptr);
    EXPECT_EQ(registry().unregisterService<Greeter>(), nullptr);
}

// The interface type is the key, so registering one interface neither fills nor replaces the entry
// of the other.
TEST_F(ZYRServiceRegistryTest, InterfacesAreKeptApart) {
    registry().registerService<Greeter>(std::make_shared<GreeterImpl>(7));
    EXPECT_EQ(registry().getService<OtherService>(), nullptr);
    registry().registerService<OtherService>(std::make_shared<OtherService>());
    EXPECT_EQ(registry().getService<Greeter>()->id(), 7);
}

TEST_F(ZYRServiceRegistryTest, RegisteringNullRemovesTheEntry) {
    auto impl = std::make_shared<GreeterImpl>(3);
    registry().registerService<Greeter>(impl);
    // Registering null acts like unregisterService: the former implementation is returned and the
    // entry is gone.
    EXPECT_EQ(registry().registerService<Greeter>(nullptr), impl);
    EXPECT_EQ(registry().getService<Greeter>(), nullptr);
}

TEST_F(ZYRServiceRegistryTest, ConcurrentReadersAndWritersSeeWholeEntries) {
    std::atomic<bool> stop{false};
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                // The local shared pointer keeps the implementation alive while id() runs, even if
                // the writer replaces the entry meanwhile. Null is accepted, because a reader may
                // run before the first registration.
                auto s = registry().getService<Greeter>();
                if (s && s->id() != 1 && s->id() != 2)
                    ++badReads;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // Alternates ids 1 and 2 (i = 0 gives 1, i = 1 gives 2) with a new object each time, so
        // readers may see no other id.
        registry().registerService<Greeter>(std::make_shared<GreeterImpl>(1 + i % 2));
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(badReads, 0);
}

}  // namespace
}  // namespace objectlayer
