// The engine wrapper's per-thread connection pool: one getConnection and releaseToPool pair per iteration, at 1,
// 4 and 16 threads, beside the peer that pooling replaces, opening and closing an engine connection for each
// request. Both hold the package's read lock around the request, as the package database does: it admits 4
// threads at once (the profile's maximum), which also keeps 16 threads within the engine's 14 connections per
// database. The database file lies in a temporary folder made for the run.
// Run by hand, on an optimised build: build/<dir>/bench/objectlayer/objectlayer_connection_pool_bench
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace {

using objectlayer::zyr_qk_db_DatabaseManagerImpl;
using objectlayer::ZYRConnectionProfile;

// One database and manager for the whole run, made by the first benchmark thread that asks.
struct Database {
    Database() {
        folder = std::filesystem::temp_directory_path() / ("kolvaet-pool-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("KOLVAET_HOME", folder.c_str(), 1);
        platform::ApplicationHome::reset();
        (void)platform::ApplicationHome::ensureCreated();
        profile->setDatabaseName(u"Bench");
        profile->setString(u"packageName", u"Bench");
        profile->setMaxDbConnections(4);
        manager->createDatabase(profile, {u"CREATE TABLE t (id INTEGER PRIMARY KEY)"});
        connectionString = zyr_qk_db_DatabaseManagerImpl::connectionString(*profile);
        lock = manager->rwlock();
        lock->setMaxReaders(profile->maxDbConnections());
    }
    ~Database() {
        manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::shared_ptr<ZYRConnectionProfile> profile = ZYRConnectionProfile::getInstance();
    std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> manager = zyr_qk_db_DatabaseManagerImpl::getInstance();
    std::string connectionString;
    std::shared_ptr<objectlayer::ZYRReadWriteLockManager> lock;
};

Database& database() {
    static Database instance;
    return instance;
}

void BM_PoolGetRelease(benchmark::State& state) {
    Database& db = database();
    for (auto _ : state) {
        objectlayer::ZYRLockGuard guard(*db.lock, objectlayer::ZYRLockGuard::Mode::Read);
        auto cw = db.manager->getConnection(db.profile);
        benchmark::DoNotOptimize(cw.get());
        cw->releaseToPool();
    }
}

void BM_OpenCloseEngineConnection(benchmark::State& state) {
    Database& db = database();
    // The pool's idle connections would count against the engine's connection limit; every thread waits for
    // this at the start of the loop.
    if (state.thread_index() == 0)
        db.manager->closeConnection(db.profile);
    for (auto _ : state) {
        objectlayer::ZYRLockGuard guard(*db.lock, objectlayer::ZYRLockGuard::Mode::Read);
        CVError error;
        CVConnection* connection = CVDatabaseManager::OpenConnection(db.connectionString.c_str(), &error);
        if (connection == nullptr) {
            state.SkipWithError(("open failed: " + std::to_string(error.sqlcode)).c_str());
            break;
        }
        connection->Close(nullptr);
    }
}

}  // namespace

BENCHMARK(BM_PoolGetRelease)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK(BM_OpenCloseEngineConnection)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
