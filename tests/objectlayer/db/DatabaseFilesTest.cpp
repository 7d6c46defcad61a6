/*
 * Checks how the database manager creates, finds, deletes and re-keys the database file. Creation
 * runs the schema statements in a file with the suffix .new and renames it once they have
 * succeeded, so a file under the final name is a complete one. A file system wrapper that records
 * renames and attributes, and can refuse both, is put under the manager before each test. The
 * manager remembers whether the database exists, so several tests change the disk behind its back
 * and then check which answer it gives. Failures must leave the profile's path and key usable for
 * the next attempt.
 */
#include <filesystem>
#include <mutex>

#include "DbTestSupport.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileSystem.h"

namespace objectlayer::dbtest {
namespace {

namespace fs = std::filesystem;

// Records renames and keeps extended attributes in memory, or refuses them as a file system without them does.
class RecordingFiles : public platform::FileSystemWrapper {
  public:
    // Calls that are not overridden here go to the real file system, so the database files do
    // exist on disk.
    RecordingFiles() : FileSystemWrapper(platform::FileSystem::real()) {}
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before the outcome is known, so a refused rename is in the list as well.
        renames.emplace_back(from, to);
        return failRename ? std::make_error_code(std::errc::permission_denied) : target().rename(from, to);
    }
    std::error_code setExtendedAttribute(const fs::path& path, const std::string& name,
                                         const std::vector<uint8_t>& value) override {
        std::lock_guard<std::mutex> lock(mutex);
        // A refusal is returned as an error code and leaves no entry, so the manager has to carry
        // on from the return value.
        if (!attributesSupported)
            return std::make_error_code(std::errc::operation_not_supported);
        attributes[path.string() + "#" + name] = value;
        return {};
    }

    // Guards the two records while the manager calls in. The tests read them without it, after the
    // manager's call has returned.
    std::mutex mutex;
    std::vector<std::pair<fs::path, fs::path>> renames;
    // Keyed by path, a # and the attribute name, so one lookup checks both which file was marked
    // and with what.
    std::map<std::string, std::vector<uint8_t>> attributes;
    bool attributesSupported = true;
    bool failRename = false;
};

class DatabaseFilesTest : public DbTest {
  protected:
    // Has to come before the first createDatabase(), or that rename would go past the recorder.
    void SetUp() override { manager_->setFileSystemForTesting(&files_); }
    // The file name is the database name of the profile, T, with the extension .cvl.
    fs::path finalPath() const { return platform::ApplicationHome::documents() / "T.cvl"; }
    fs::path temporaryPath() const { return platform::ApplicationHome::documents() / "T.cvl.new"; }

    RecordingFiles files_;
};

TEST_F(DatabaseFilesTest, CreationBuildsUnderNewThenRenames) {
    EXPECT_FALSE(manager_->databaseExists(profile_));
    EXPECT_EQ(profile_->item(u"databaseFile"), platform::u16(finalPath().string()));
    // The inserted row is read back at the end, which shows that the work of these statements was
    // committed before the file was renamed.
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)", u"INSERT INTO a VALUES (5)"});
    ASSERT_EQ(files_.renames.size(), 1u);
    EXPECT_EQ(files_.renames[0].first, temporaryPath());
    EXPECT_EQ(files_.renames[0].second, finalPath());
    EXPECT_TRUE(fs::exists(finalPath()));
    EXPECT_FALSE(fs::exists(temporaryPath()));
    // The attribute belongs to the final path. Marking the temporary path would be recorded under
    // another key, and this lookup would give an empty vector.
    EXPECT_EQ(files_.attributes[finalPath().string() + "#com.apple.MobileBackup"], std::vector<uint8_t>{1});
    EXPECT_EQ(profile_->item(u"databaseFile"), platform::u16(finalPath().string()));
    // Creation must close what it opened: a pooled connection would still belong to the file under
    // its temporary name. Neither count can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(manager_->registeredConnectionCount() + manager_->idleConnectionCount(), 0);
    EXPECT_EQ(column(u"SELECT id FROM a"), std::vector<std::u16string>{u"5"});

    // The file is removed without telling the manager. It goes on answering from its cache, and
    // createDatabase() trusts that answer too, so the rename count stays at 1.
    fs::remove(finalPath());
    EXPECT_TRUE(manager_->databaseExists(profile_)) << "the answer is cached";
    manager_->createDatabase(profile_, {u"CREATE TABLE b (id INTEGER PRIMARY KEY)"});
    EXPECT_EQ(files_.renames.size(), 1u) << "an existing database is not built again";
}

// The engine's temporary file lies in the application's own folder: in the shared system folder two
// processes (or users) with a database of the same name would take each other's file name.
TEST_F(DatabaseFilesTest, TheTemporaryFileLiesInTheApplicationHome) {
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)"});
    auto cw = connect();
    // Checked while the connection is open, since the engine needs this file only while it is
    // running the database.
    EXPECT_TRUE(fs::exists(platform::ApplicationHome::temporary() / "T.~vl"));
    EXPECT_EQ(platform::ApplicationHome::temporary().parent_path(), platform::ApplicationHome::root());
    cw->releaseToPool();
}

TEST_F(DatabaseFilesTest, AFailingSchemaStatementLeavesNoFinalFile) {
    try {
        // The second statement creates a table that exists by then, so the failure comes when part
        // of the schema is already in the temporary file.
        manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)", u"CREATE TABLE a (x INT)"});
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3206);
    }
    EXPECT_FALSE(fs::exists(finalPath()));
    // The cached answer must be false after a failure, or the next createDatabase() would take the
    // database as present and build nothing.
    EXPECT_FALSE(manager_->cachedDatabaseExists());
    EXPECT_EQ(profile_->item(u"databaseFile"), platform::u16(finalPath().string()));
    EXPECT_EQ(manager_->openEngineConnectionCount(), 0) << "no connection to the temporary file stays open";
    EXPECT_TRUE(files_.renames.empty());

    // The interrupted creation's file is not opened in place of a new one: it is removed and built again.
    ASSERT_TRUE(fs::exists(temporaryPath()));
    manager_->createDatabase(profile_, {u"CREATE TABLE b (id INTEGER PRIMARY KEY)"});
    EXPECT_FALSE(fs::exists(temporaryPath()));
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM b"), std::vector<std::u16string>{u"0"});
    auto cw = connect();
    // Table a was in the leftover file. That it can't be queried shows that the second creation
    // started from an empty database.
    EXPECT_THROW(cw->prepareStatement(u"SELECT id FROM a"), ZYRPersistenceException);
    cw->releaseToPool();
}

TEST_F(DatabaseFilesTest, ARenameFailureRaises3210) {
    // The schema succeeds here and only the last step fails, so the error names the temporary
    // path, where the finished file still lies.
    files_.failRename = true;
    try {
        manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)"});
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3210);
        EXPECT_EQ(error.message(), u"DB rename failed: " + platform::u16(temporaryPath().string()));
    }
    EXPECT_FALSE(manager_->cachedDatabaseExists());
    EXPECT_EQ(profile_->item(u"databaseFile"), platform::u16(finalPath().string()));
}

TEST_F(DatabaseFilesTest, NoExtendedAttributesDoesNotFailCreation) {
    files_.attributesSupported = false;
    traceOn();
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)"});
    EXPECT_TRUE(manager_->cachedDatabaseExists());
    // Deleting also resets the cached answer. Without that the second createDatabase() would do
    // nothing, and the single log line below would prove nothing about logging once.
    manager_->deleteDatabase(profile_);
    EXPECT_FALSE(fs::exists(finalPath()));
    EXPECT_FALSE(manager_->databaseExists(profile_));
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)"});
    const std::string trace = traceText();
    const std::string line = "fail to disable backup bit for";
    const size_t first = trace.find(line);
    ASSERT_NE(first, std::string::npos);
    // Two creations met the refusal, but a search starting just after the first hit must find no
    // second line.
    EXPECT_EQ(trace.find(line, first + 1), std::string::npos) << "logged once";
    manager_->deleteDatabase(profile_);
    EXPECT_NO_THROW(manager_->deleteDatabase(profile_)) << "a missing database is not an error";
}

// The start-over after an interrupted first start removes the files itself, then asks the manager, which saw
// the database before, to delete and create it: that must leave a database with the schema, not an error.
TEST_F(DatabaseFilesTest, ADatabaseRemovedBehindTheManagersBackIsDeletedAndMadeAgain) {
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)"});
    ASSERT_TRUE(manager_->databaseExists(profile_));
    // Open connections are closed first, so that the file is no longer in use when the test
    // removes it.
    manager_->closeConnection(profile_);
    ASSERT_TRUE(fs::remove(finalPath()));
    EXPECT_NO_THROW(manager_->deleteDatabase(profile_));
    EXPECT_FALSE(manager_->databaseExists(profile_));
    manager_->createDatabase(profile_, {u"CREATE TABLE b (id INTEGER PRIMARY KEY)"});
    EXPECT_TRUE(fs::exists(finalPath()));
    EXPECT_TRUE(manager_->cachedDatabaseExists());
}

// Keys and paths with the parameter separator and quotes cannot add or change connection parameters.
TEST_F(DatabaseFilesTest, ReKeyedFilesOpenWithTheNewKeyOnly) {
    // Without quoting, the path would end at the semicolon and the rest would be read as a second
    // DBF parameter. The database would then be made as elsewhere.db, which the two checks after
    // creation look for.
    const fs::path folder = home_.path() / "odd;DBF=elsewhere.db";
    fs::create_directories(folder);
    const std::u16string file = platform::u16((folder / "T.cvl").string());
    profile_->setString(u"databaseFile", file);
    // The same trap for the key: taken apart at the semicolon, it would leave "other" as the key.
    // The new key has both kinds of quote but no semicolon.
    const std::u16string oldKey = u"old;DBKEY=other";
    const std::u16string newKey = u"n\"e'w";
    profile_->setEncryptionKey(oldKey);
    // Tracing with payload writes the most detail, so it is the setting under which a key would be
    // most likely to show up.
    traceOn(true);
    manager_->createDatabase(profile_, {u"CREATE TABLE a (id INTEGER PRIMARY KEY)", u"INSERT INTO a VALUES (1)"});
    EXPECT_FALSE(fs::exists(home_.path() / "elsewhere.db"));
    EXPECT_FALSE(fs::exists("elsewhere.db"));

    // Opens the file through the engine, not the manager, so the result doesn't depend on the
    // manager's own quoting. The key is inserted as given: callers add quotes where it contains a
    // semicolon.
    auto openWith = [&](const std::string& key) {
        CVError error;
        const std::string text = "DBF=\"" + platform::u8(file) + "\";DBKEY=" + key;
        CVConnection* connection = CVDatabaseManager::OpenConnection(text.c_str(), &error);
        if (connection != nullptr)
            connection->Close(nullptr);
        return connection != nullptr;
    };
    EXPECT_TRUE(openWith("\"old;DBKEY=other\""));
    EXPECT_FALSE(openWith("other"));

    try {
        // A new key with a semicolon is refused with 3030 although such a key worked at creation.
        // The profile must keep the old key, as the file is still encrypted with it, and the
        // connection used must be given back.
        manager_->changeEncryptionKey(u"not;plain", profile_);
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3030);
    }
    EXPECT_EQ(profile_->encryptionKey(), oldKey);
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
    EXPECT_NO_THROW(manager_->changeEncryptionKey(newKey, profile_));
    EXPECT_EQ(profile_->encryptionKey(), newKey);
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
    // With every connection closed the file must be opened anew, and only the new key opens it.
    manager_->closeConnection(profile_);
    EXPECT_FALSE(openWith("\"old;DBKEY=other\""));
    EXPECT_TRUE(openWith("n\"e'w"));
    EXPECT_EQ(column(u"SELECT id FROM a"), std::vector<std::u16string>{u"1"});

    const std::string trace = traceText();
    EXPECT_EQ(trace.find("old;DBKEY"), std::string::npos) << "no key in the trace";
    EXPECT_EQ(trace.find("n\"e'w"), std::string::npos) << "no key in the trace";
}

TEST_F(DatabaseFilesTest, ReKeyingAMissingDatabaseKeepsTheProfileKey) {
    profile_->setEncryptionKey(u"k1");
    // There is no file to re-key, so the call returns without an error, and k1 stays because
    // nothing was encrypted with k2.
    manager_->changeEncryptionKey(u"k2", profile_);
    EXPECT_EQ(profile_->encryptionKey(), u"k1");
    try {
        manager_->changeEncryptionKey(u"k2", nullptr);
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3031);
        EXPECT_EQ(error.message(), u"connection profile");
    }
}

TEST_F(DatabaseFilesTest, IndexesAreReadBackIntoTheEntity) {
    manager_->createDatabase(
        profile_, {u"CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                   u"other INTEGER NULL, UNIQUE (other))",
                   u"CREATE UNIQUE INDEX item_byCode ON item (code, other)", u"CREATE INDEX plain ON item (other)"});
    auto entity = ZYREntityMetaDataRBS::getInstance();
    entity->setTable(u"item");
    // Only code is mapped to an attribute; the column other is not. So item_byCode, which covers
    // both columns, comes back with one attribute.
    auto code = ZYRAttributeMetaDataRBS::getInstance();
    code->setName(u"code");
    code->setColumn(u"code");
    entity->attributes()->add(code);
    manager_->populateTableIndexes(entity, profile_);
    EXPECT_TRUE(entity->isLoadedFromDB());
    ASSERT_NE(entity->indexList(), nullptr);
    // Index name mapped to its unique flag and its number of attributes, so the checks don't
    // depend on the order in which the engine lists the indexes.
    std::map<std::u16string, std::pair<bool, size_t>> found;
    for (int32_t i = 0; i < entity->indexList()->size(); ++i) {
        auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i));
        ASSERT_NE(index, nullptr);
        found[index->name().value_or(u"")] = {index->unique(), static_cast<size_t>(index->attributes()->size())};
    }
    // The table name and underscore are cut from item_byCode, while plain has no such prefix and
    // keeps its name.
    ASSERT_EQ(found.count(u"byCode"), 1u);
    EXPECT_EQ(found[u"byCode"], (std::pair<bool, size_t>{true, 1})) << "the unmapped column is left out";
    ASSERT_EQ(found.count(u"plain"), 1u);
    EXPECT_FALSE(found[u"plain"].first);
    for (const auto& [name, info] : found) {
        if (name != u"byCode") {
            EXPECT_FALSE(info.first) << platform::u8(name) << ": only flags 4 mark an index unique";
        }
    }
    EXPECT_EQ(manager_->registeredConnectionCount(), 0);
}

}  // namespace
}  // namespace objectlayer::dbtest
