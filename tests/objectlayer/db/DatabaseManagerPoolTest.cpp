/*
 * Checks how the database manager hands out, shares, takes back and closes connections. A
 * connection belongs to the thread that asked for it, so tests that need several at once start
 * helper threads, each holding one. With a maximum of 4 the pool keeps up to 5 connections, and
 * one more for key generation is shared by all threads, which explains most of the expected
 * counts. The manager itself doesn't hold threads to the maximum: the read lock does, and it must
 * be taken before the connection. The last tests cover choosing a manager by name and starting the
 * engine.
 */
#include <atomic>
#include <filesystem>
#include <future>
#include <semaphore>
#include <thread>

#include "DbTestSupport.h"
#include "objectlayer/db/ZYRDatabaseManagerFactory.h"

namespace objectlayer::dbtest {
namespace {

using PoolTest = DbTest;

// A thread that takes a connection of the manager and holds it until told to give it back.
class Holder {
  public:
    // Returns only when the thread has its connection, so counts read after the construction are
    // settled. The thread refers to the manager by reference, so the manager must outlive the
    // holder.
    Holder(zyr_qk_db_DatabaseManagerImpl& manager, const std::shared_ptr<ZYRConnectionProfile>& profile)
        : thread_([this, &manager, profile] {
              auto cw = manager.getConnection(profile);
              taken_.release();
              release_.acquire();
              cw->releaseToPool();
              done_.release();
          }) {
        taken_.acquire();
    }
    // Covers holders that were never told to give back. A std::thread destroyed while joinable
    // ends the process, so the thread is released and joined here; after giveBack() it is no
    // longer joinable and nothing is left to do.
    ~Holder() {
        if (thread_.joinable()) {
            release_.release();
            thread_.join();
        }
    }
    // Waits until the connection has really been released, so the caller can check the pool at
    // once. Call it at most once: done_ is released a single time, and a second call would wait
    // forever.
    void giveBack() {
        release_.release();
        done_.acquire();
        thread_.join();
    }

  private:
    std::binary_semaphore taken_{0};
    std::binary_semaphore release_{0};
    std::binary_semaphore done_{0};
    // Declared last because members are built in order of declaration and the thread uses the
    // semaphores as soon as it starts.
    std::thread thread_;
};

TEST_F(PoolTest, FirstConnectionFillsThePool) {
    auto first = manager_->getConnection(profile_);
    EXPECT_EQ(manager_->registeredConnectionCount(), 1);
    // The first request opens everything: 1 handed out, 4 idle and 1 for key generation make the 6
    // open engine connections.
    EXPECT_EQ(manager_->idleConnectionCount(), 4);
    EXPECT_NE(manager_->keyGenConnection(), nullptr);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 6);
    EXPECT_EQ(manager_->rwlock()->maxReaders(), 4);

    // The second request adds to the wrapper's count and not to the registered connections, so it
    // takes two releases before the wrapper goes back to the pool.
    EXPECT_EQ(manager_->getConnection(profile_), first) << "one thread asking twice gets the same wrapper";
    first->releaseToPool();
    EXPECT_EQ(manager_->registeredConnectionCount(), 1);
    first->releaseToPool();
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
    EXPECT_EQ(manager_->idleConnectionCount(), 5);
    first->releaseToPool();  // holds nothing now: changes nothing
    EXPECT_EQ(manager_->idleConnectionCount(), 5);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 6);
}

TEST_F(PoolTest, ReleaseBeyondTheLimitCloses) {
    manager_->getConnection(profile_)->releaseToPool();  // 5 idle: the pool is full
    std::vector<std::unique_ptr<Holder>> holders;
    // Each holder has its own thread and so gets its own connection; five requests from one thread
    // would share a wrapper and leave four connections idle.
    for (int i = 0; i < 5; ++i)
        holders.push_back(std::make_unique<Holder>(*manager_, profile_));
    EXPECT_EQ(manager_->idleConnectionCount(), 0);
    // An empty pool doesn't block or refuse a request: a sixth connection is opened, and with the
    // key generator's that makes 7.
    holders.push_back(std::make_unique<Holder>(*manager_, profile_));  // opens a sixth
    EXPECT_EQ(manager_->registeredConnectionCount(), 6);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 7);

    holders.back()->giveBack();  // T = 6 > 4 + 1: closed
    EXPECT_EQ(manager_->idleConnectionCount(), 0);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 6);
    holders[0]->giveBack();  // T = 5: back to the pool
    EXPECT_EQ(manager_->idleConnectionCount(), 1);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 6);
}

TEST_F(PoolTest, ClosingOneThreadLeavesTheOthersRegistered) {
    // Must have its connection before closeConnection() is called, since the test is about a
    // connection in use by another thread at that moment.
    Holder other(*manager_, profile_);
    auto mine = manager_->getConnection(profile_);
    // Closes the calling thread's connection, the idle ones and the key generator's. The other
    // thread's connection stays open, because it may be in the middle of a statement.
    manager_->closeConnection(profile_);
    EXPECT_EQ(mine->getConnection(), nullptr);
    EXPECT_EQ(manager_->idleConnectionCount(), 0);
    EXPECT_EQ(manager_->keyGenConnection(), nullptr);
    EXPECT_EQ(manager_->registeredConnectionCount(), 1);
    // The released connection goes into the emptied pool and is then the only one open, as the key
    // generator's has been closed.
    other.giveBack();
    EXPECT_EQ(manager_->idleConnectionCount(), 1);
    EXPECT_EQ(manager_->openEngineConnectionCount(), 1);
}

// Readers of the package lock (at most maxDbConnections at once) each take, use and give back a connection.
TEST_F(PoolTest, ManyThreadsNeverExceedTheMaximum) {
    exec({u"CREATE TABLE t (id INTEGER PRIMARY KEY)", u"INSERT INTO t VALUES (1)"});
    auto lock = manager_->rwlock();
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::atomic<int> mostOpen{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                // The guard is declared before the connection is requested and lives until the end
                // of the round, after releaseToPool(). With the lock given up earlier, a fifth
                // thread could ask while four still hold theirs, and the limits checked below
                // would no longer hold.
                ZYRLockGuard guard(*lock, ZYRLockGuard::Mode::Read);
                auto cw = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(manager_->getConnection(profile_));
                const int now = ++holding;
                // Raises the maximum without a lock. A failed exchange loads the current value
                // into seen and the test is repeated: a thread with 3 that finds 4 stored stops
                // and leaves the 4 in place.
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                const int open = manager_->openEngineConnectionCount();
                for (int seen = mostOpen.load(); open > seen && !mostOpen.compare_exchange_weak(seen, open);) {
                }
                try {
                    auto rows = cw->prepareStatement(u"SELECT id FROM t")->executeQuery();
                    if (!rows->next() || rows->getInt(1, u"id") != 1)
                        ++failures;
                    rows->close();
                } catch (...) {
                    // Counted instead of thrown on, because an exception that leaves a thread
                    // function ends the process.
                    ++failures;
                }
                --holding;
                cw->releaseToPool();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(most.load(), 4);
    // Five pooled connections and the key generator's: the number opened by the first request must
    // never grow, however the 320 rounds overlap.
    EXPECT_LE(mostOpen.load(), 6);
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
}

// Each failed open gives the pool lock back: the next request of the same thread goes through.
TEST_F(PoolTest, FailedOpensRaiseAndLeaveThePoolUsable) {
    exec({u"CREATE TABLE t (id INTEGER PRIMARY KEY)"});
    // Starts the cases with no open connection, so the zeros checked after each failure count only
    // what the failed open left behind.
    manager_->closeConnection(profile_);
    // Two ways to fail: a path that exists but is a folder, and a file whose parent folders don't
    // exist.
    std::filesystem::create_directories(home_.path() / "folder.cvl");
    const std::u16string folder = platform::u16((home_.path() / "folder.cvl").string());
    const std::u16string missing = platform::u16((home_.path() / "no" / "such" / "T.cvl").string());
    enum class Ask { Connection, KeyGenerator };
    struct Case {
        std::u16string file;
        Ask ask;
        int32_t code;
    };
    for (const Case& c : {Case{folder, Ask::Connection, 3031}, Case{missing, Ask::Connection, 3031},
                          Case{folder, Ask::KeyGenerator, 3037}}) {
        SCOPED_TRACE(platform::u8(c.file));
        // A separate profile for each case keeps the fixture's own profile intact for the query
        // after the loop.
        auto broken = newProfile(u"T");
        broken->setString(u"databaseFile", c.file);
        try {
            if (c.ask == Ask::Connection)
                manager_->getConnection(broken);
            else
                manager_->getKeyGeneratorConnection(broken);
            FAIL() << "no exception";
        } catch (const ZYRPersistenceException& error) {
            EXPECT_EQ(error.errorCode(), c.code);
            // The message starts with the engine's negative error number, so the cause isn't
            // replaced by a general text.
            EXPECT_EQ(error.message()->substr(0, 1), u"-");
        }
        EXPECT_EQ(manager_->registeredConnectionCount(), 0);
        EXPECT_EQ(manager_->keyGenConnection(), nullptr);
        EXPECT_EQ(manager_->openEngineConnectionCount(), 0);
    }
    // Uses the same thread as the failed opens. It would hang or fail here if one of them had kept
    // the pool lock or left a half-made registration.
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM t"), std::vector<std::u16string>{u"0"});
}

TEST_F(PoolTest, KeyGeneratorConnectionIsSharedAndCommits) {
    // Requesting any connection opens the key generator's too, and it stays open when the first
    // one goes back.
    manager_->getConnection(profile_)->releaseToPool();
    auto keys = manager_->getKeyGeneratorConnection(profile_);
    EXPECT_EQ(keys, manager_->keyGenConnection());
    // Asked from another thread on purpose: unlike getConnection(), this returns the same object
    // to every thread.
    EXPECT_EQ(std::async(std::launch::async, [&] { return manager_->getKeyGeneratorConnection(profile_); }).get(),
              keys);
    EXPECT_NO_THROW(manager_->commitKeyGenChange());
    // The manager still refers to the closed connection, so the commit is attempted and fails with
    // 3038 instead of being skipped.
    keys->close();
    try {
        manager_->commitKeyGenChange();
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3038);
    }
}

TEST(DatabaseManagerFactory, TypeNamesAreExact) {
    // Names are matched with their case, and an unknown or missing name gives null rather than a
    // default manager, so callers must check the result.
    EXPECT_EQ(ZYRDatabaseManagerFactory::dbManagerOfType(u"corvalden"), nullptr);
    EXPECT_EQ(ZYRDatabaseManagerFactory::dbManagerOfType(std::nullopt), nullptr);
    auto concurrent = ZYRDatabaseManagerFactory::dbManagerOfType(u"Corvalden");
    ASSERT_NE(concurrent, nullptr);
    // The type name also decides the kind of read-write lock that the manager hands out.
    EXPECT_NE(std::dynamic_pointer_cast<ZYRConcurrentReadWriteLock>(concurrent->rwlock()), nullptr);
    auto multiple = ZYRDatabaseManagerFactory::dbManagerOfType(u"CorvaldenWithMultipleReadWriteLock");
    ASSERT_NE(multiple, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZYRMultipleReadWriteLock>(multiple->rwlock()), nullptr);
    EXPECT_EQ(ZYRDatabaseManagerFactory::productVersion(), u"2.3.5.369");
}

TEST(DatabaseManagerEngine, AManagerThatDidNotStartTheEngineRaises3032) {
    testing::TempHome home;
    // Needed for the test to mean anything: a manager from getInstance() that is still alive
    // elsewhere would keep the engine running, and the open below might succeed.
    ASSERT_FALSE(zyr_qk_db_DatabaseManagerImpl::isEngineStarted());
    // Built directly and not through getInstance(), which is the call that starts the engine.
    auto manager = std::make_shared<zyr_qk_db_DatabaseManagerImpl>();
    try {
        manager->getConnection(newProfile(u"T"));
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3032);
        EXPECT_EQ(error.message(), u"CV Database Manager initialization failed.");
    }
    EXPECT_EQ(manager->registeredConnectionCount(), 0);
    EXPECT_THROW(manager->getKeyGeneratorConnection(newProfile(u"T")), ZYRPersistenceException);
    {
        // The engine runs as long as this instance is held. Leaving the block drops it, and the
        // flag must be false again afterwards.
        auto started = zyr_qk_db_DatabaseManagerImpl::getInstance();
        EXPECT_TRUE(zyr_qk_db_DatabaseManagerImpl::isEngineStarted());
    }
    EXPECT_FALSE(zyr_qk_db_DatabaseManagerImpl::isEngineStarted());
}

}  // namespace
}  // namespace objectlayer::dbtest
