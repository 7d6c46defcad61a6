// A generated package's database object of its own (not the process's instance) on a database file in the test's
// temporary home, for the tests of every package: the fixture is a template over the package database class
// (ZYR_KOLVAKOLVADB, ZYR_CMKTCMKTDB), which must offer Token and make_shared. The synchronisation user is "alice";
// PackageFixture's stand-in key sources count server ids from 1001 and local ids from 101.
//
// The file is opened without flushing its writes to storage (the profile's setFlushForTesting): every commit of a
// test would otherwise wait for the disk, and that was most of a package test's time. What a test reads back in the
// same process is the same either way; a test of what survives a crash overrides flushesToStorage() to answer true.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace packagetest {

using namespace objectlayer;

// Personalisation parameters that only answer values: what the generated companions read of the key PK_USERID.
class FixedPersonalisation : public ZYRAbstractStructure, public ZYRPersonalizationSource {
  public:
    std::optional<std::u16string> userId;

    void initWithClassDelegate(const std::shared_ptr<ZYRClassDelegate>&) override {}
    void load() override {}
    void reset() override {}
    void setUsername(const ZYRPersonalizationSource::Text&) override {}
    void setPassword(const ZYRPersonalizationSource::Text&) override {}
    void saveUserNamePassword() override {}
    KeyValues getAllPersonalizationKeys() override { return {}; }
    std::vector<std::u16string> encryptedKeyNames() override { return {}; }
    platform::ObjectPtr getValue(const std::u16string& key) override {
        return key == u"PK_USERID" && userId ? platform::ObjectPtr(platform::box(*userId)) : nullptr;
    }
    platform::ObjectPtr getDefaultValue(const std::u16string&) override { return nullptr; }
};

// A package database on a fresh home, created for the user "alice", with helpers that run SQL on it.
template <class Database>
class PackageDatabaseFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getConnectionProfile()->setFlushForTesting(flushesToStorage());
        db_->getSynchronizationProfile()->setUser(u"alice");
        installKeySources();
        createPackageDatabase();
    }
    // Before the database is created; by default the package's own key generators serve.
    virtual void installKeySources() {}
    // Whether the database file flushes its writes to storage as an application's does; no by default.
    virtual bool flushesToStorage() const { return false; }

    // Creating a package's schema runs its hundreds of table, index and publication statements, most of a
    // package test's time. The first test of a program that needs the schema creates it as the application does
    // and keeps a copy beside the tests' homes (KOLVAET_TEST_TMP), named by the statements and the test program
    // itself, so that a rebuilt program or a changed schema never meets an old copy; the tests after it (in this
    // process or in the one-test processes beside it) start from a copy of that file, which is the database the
    // statements create. A test of what survives a crash (flushesToStorage()) creates its file itself.
    void createPackageDatabase() {
        if (flushesToStorage() || db_->databaseExists()) {
            db_->createDatabase();
            return;
        }
        const std::filesystem::path file = platform::u8(db_->getConnectionProfile()->getString(u"databaseFile"));
        const std::filesystem::path copy = templateFile();
        std::error_code failed;
        if (std::filesystem::exists(copy, failed)) {
            std::filesystem::create_directories(file.parent_path());
            std::filesystem::copy_file(copy, file, failed);
            if (!failed) {
                db_->createDatabase();  // finds the file: nothing to create
                return;
            }
            std::filesystem::remove(file, failed);
        }
        db_->createDatabase();
        // Another process may be writing the same copy: each writes its own, then one rename wins whole.
        const std::filesystem::path partial = copy.string() + "." + std::to_string(::getpid()) + ".part";
        std::filesystem::copy_file(file, partial, std::filesystem::copy_options::overwrite_existing, failed);
        if (!failed)
            std::filesystem::rename(partial, copy, failed);
        if (failed)
            std::filesystem::remove(partial, failed);
    }
    std::filesystem::path templateFile() const {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        const std::filesystem::path folder =
            std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / "package-schemas";
        std::filesystem::create_directories(folder);
        std::error_code failed;
        const auto program = std::filesystem::path("/proc/self/exe");
        const auto size = std::filesystem::file_size(program, failed);
        const auto written = std::filesystem::last_write_time(program, failed).time_since_epoch().count();
        const std::size_t hash = statementsHash() ^
                                 (std::hash<std::string>{}(std::to_string(size) + ":" + std::to_string(written)) << 1);
        return folder / ("schema-" + std::to_string(hash) + ".cvl");
    }

    // The hash of the package's create statements. The package database registers its own classes, so every
    // database object of the package in a process has the same statements: they are made and hashed once per
    // package and program (hundreds of statements, a noticeable part of a short test).
    std::size_t statementsHash() const {
        static const std::size_t hash = [this] {
            std::u16string key;
            for (const std::u16string& statement : db_->delegate()->sqlCreateStatements())
                key += statement + u'\n';
            return std::hash<std::u16string>{}(key);
        }();
        return hash;
    }

    // Another database object of the package (to reopen the test's file), opened as the fixture opens its own.
    std::shared_ptr<Database> newDatabase() const {
        auto db = std::make_shared<Database>(typename Database::Token{});
        db->getConnectionProfile()->setFlushForTesting(flushesToStorage());
        return db;
    }

    void exec(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
        connection->releaseToPool();
    }
    // Every row of the query, its first `columns` columns joined by ",", NULL written "(null)".
    std::vector<std::u16string> rows(const std::u16string& sql, int32_t columns) {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::u16string> out;
        while (result->next()) {
            std::u16string row;
            for (int32_t c = 1; c <= columns; ++c)
                row += (c > 1 ? u"," : u"") +
                       (result->isNull(c, u"c") ? u"(null)" : result->getString(c, u"c").value_or(u"(null)"));
            out.push_back(row);
        }
        result->close();
        statement->close();
        connection->releaseToPool();
        return out;
    }
    std::vector<std::u16string> column(const std::u16string& sql) { return rows(sql, 1); }
    // The tables as the file's catalogue gives them.
    std::vector<testsupport::SyncTableSchema> describeTables(const std::vector<std::string>& names) {
        return packagetest::describeTables(*db_, names);
    }

    objectlayer::testing::TempHome home_;
    std::shared_ptr<Database> db_ = std::make_shared<Database>(typename Database::Token{});
};

// The same with stand-in key sources that count from 1000 (server ids) and 100 (local ids).
template <class Database>
class PackageFixture : public PackageDatabaseFixture<Database> {
  protected:
    void installKeySources() override {
        this->db_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
    }

    int64_t nextServerId_ = 1000;
    int64_t nextLocalId_ = 100;
};

}  // namespace packagetest
