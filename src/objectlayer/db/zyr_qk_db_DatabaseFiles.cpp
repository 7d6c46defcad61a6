// The database file's life cycle (zyr_qk_db_DatabaseManagerImpl): default path, existence, creation under a
// temporary name, deletion, re-keying, and the index definitions read back from the catalog.
//
// Creation never leaves a half-built database under the final name: the file is built as "<file>.new", every
// schema statement runs and every connection to it closes before it is renamed into place. A "<file>.new" left by
// an interrupted creation is removed first, so the creation starts again from an empty file.
#include <array>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The extended attribute that keeps a file out of device backups, and its value.
constexpr const char* kBackupAttribute = "com.apple.MobileBackup";
constexpr uint8_t kExcludedFromBackup = 1;
// Index flags of a unique index (primary keys and unique keys have their own flags).
constexpr uint32_t kUniqueIndexFlags = 4;

std::filesystem::path pathOf(const std::u16string& text) {
    return std::filesystem::path(platform::u8(text));
}

// Gives the calling thread's request back when the scope ends.
class ReleaseOnExit {
  public:
    explicit ReleaseOnExit(std::shared_ptr<ZYRConnectionWrapper> wrapper) : wrapper_(std::move(wrapper)) {}
    ~ReleaseOnExit() {
        if (wrapper_)
            wrapper_->releaseToPool();
    }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

  private:
    std::shared_ptr<ZYRConnectionWrapper> wrapper_;
};

void removeAll(std::u16string& text, std::u16string_view part) {
    if (part.empty())
        return;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

}  // namespace

platform::FileSystem& zyr_qk_db_DatabaseManagerImpl::files() const {
    platform::FileSystem* fileSystem = fileSystem_.load();
    return fileSystem != nullptr ? *fileSystem : platform::FileSystem::real();
}

void zyr_qk_db_DatabaseManagerImpl::setFileSystemForTesting(platform::FileSystem* fileSystem) {
    fileSystem_.store(fileSystem);
}

void zyr_qk_db_DatabaseManagerImpl::setDefaults(const ProfilePtr& profile) {
    if (!profile)
        throw ZYRPersistenceException(kErrOpen, u"connection profile");
    if (profile->containsKey(u"databaseFile"))
        return;
    const std::u16string folder = platform::u16(platform::ApplicationHome::documents().string());
    profile->add(u"databaseFile", platform::format(u"%@/%@.cvl", folder, profile->getString(u"databaseName")));
}

bool zyr_qk_db_DatabaseManagerImpl::databaseExists(const ProfilePtr& profile) {
    setDefaults(profile);
    if (!databaseExists_.load())
        databaseExists_.store(files().exists(pathOf(profile->getString(u"databaseFile"))));
    return databaseExists_.load();
}

void zyr_qk_db_DatabaseManagerImpl::createDatabase(const ProfilePtr& profile,
                                                   const std::vector<std::u16string>& statements) {
    if (databaseExists(profile))
        return;
    const std::u16string finalPath = profile->getString(u"databaseFile");
    setDefaults(profile);
    ZYRSqlTrace::log(profile, u"create database :%@", finalPath);
    const std::u16string temporaryPath = finalPath + u".new";

    // The profile names the final file again however the creation ends; a failed creation also closes every
    // connection to the temporary file, so that none of them is handed out later for the real database.
    struct Restore {
        zyr_qk_db_DatabaseManagerImpl& manager;
        const ProfilePtr& profile;
        const std::u16string& finalPath;
        bool done = false;
        ~Restore() {
            if (!done) {
                try {
                    manager.closeConnection(profile);
                } catch (...) {
                    // A close in a destructor or after a failure must neither throw nor replace the failure being
                    // reported.
                }
            }
            profile->add(u"databaseFile", finalPath);
        }
    } restore{*this, profile, finalPath};

    // A file left by an interrupted creation may hold any part of the schema: start again from nothing.
    if (files().exists(pathOf(temporaryPath))) {
        if (std::error_code failed = files().remove(pathOf(temporaryPath))) {
            const std::u16string message = u"DB delete failed: " + temporaryPath;
            ZYRSqlTrace::throwableError(profile, u"%@", message);
            throw ZYRPersistenceException(kErrDelete, message);
        }
    }

    profile->add(u"databaseFile", temporaryPath);
    auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(getConnection(profile));
    for (const std::u16string& statement : statements) {
        MBO_LOG(5, u"create schema directly...");
        wrapper->executeNonQuery(statement);
    }
    // Nothing of the schema may depend on how the engine ends an open transaction at close.
    if (!wrapper->commit())
        wrapper->throwPersistenceException(kErrOpen);
    closeConnection(profile);
    restore.done = true;

    ZYRSqlTrace::log(profile, u"renaming database: %@ -> %@", temporaryPath, finalPath);
    if (files().rename(pathOf(temporaryPath), pathOf(finalPath))) {
        const std::u16string message = u"DB rename failed: " + temporaryPath;
        ZYRSqlTrace::throwableError(profile, u"%@", message);
        throw ZYRPersistenceException(
            kErrRename, message, ZYRBaseException::Arguments{std::make_shared<platform::StringBox>(temporaryPath)});
    }
    markExcludedFromBackup(profile, finalPath);
    databaseExists_.store(true);
}

void zyr_qk_db_DatabaseManagerImpl::markExcludedFromBackup(const ProfilePtr& profile, const std::u16string& path) {
    const std::error_code failed =
        files().setExtendedAttribute(pathOf(path), kBackupAttribute, std::vector<uint8_t>{kExcludedFromBackup});
    if (!failed)
        return;
    // Best effort: a file system without extended attributes still holds a working database.
    std::call_once(backupMarkWarning_, [&] {
        const std::u16string message =
            platform::format(u"fail to disable backup bit for %@: %s", path, failed.message());
        MBO_LOG(2, u"%@", message);
        ZYRSqlTrace::throwableError(profile, u"%@", message);
    });
}

void zyr_qk_db_DatabaseManagerImpl::deleteDatabase(const ProfilePtr& profile) {
    if (!databaseExists(profile))
        return;
    const std::u16string path = profile->getString(u"databaseFile");
    ZYRSqlTrace::log(profile, u"deleting database: %@", path);
    // A file that someone else removed since it was last seen is deleted all the same.
    const std::error_code failed = files().remove(pathOf(path));
    if (failed && failed != std::errc::no_such_file_or_directory) {
        const std::u16string message = u"DB delete failed: " + path;
        ZYRSqlTrace::throwableError(profile, u"%@", message);
        throw ZYRPersistenceException(kErrDelete, message);
    }
    closeConnection(profile);
    databaseExists_.store(false);
}

void zyr_qk_db_DatabaseManagerImpl::changeEncryptionKey(const std::optional<std::u16string>& key,
                                                        const ProfilePtr& profile) {
    if (!profile) {
        ZYRSqlTrace::throwableError(profile, u"changeEncryptionKey: profile is invalid");
        throw ZYRPersistenceException(kErrOpen, u"connection profile");
    }
    if (!databaseExists(profile))
        return;
    auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(getConnection(profile));
    {
        ReleaseOnExit release(wrapper);
        std::string newKey = platform::u8(key.value_or(u""));
        const bool changed =
            wrapper->getConnection() != nullptr && wrapper->getConnection()->ChangeEncryptionKey(newKey.c_str());
        std::fill(newKey.begin(), newKey.end(), '\0');
        if (!changed) {
            const ZYRPersistenceException failure = wrapper->lastEngineFailure(kErrChangeKey);
            ZYRSqlTrace::throwableError(profile, u"fail to change encryption key. Error:%@",
                                        failure.message().value_or(u""));
            throw failure;
        }
    }
    if (key)
        profile->setEncryptionKey(key);
    else
        profile->remove(u"encryptionKey");
}

void zyr_qk_db_DatabaseManagerImpl::populateTableIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                                         const ProfilePtr& profile) {
    auto wrapper = getConnection(profile);
    ReleaseOnExit release(wrapper);
    CVConnection* connection = wrapper ? wrapper->getConnection() : nullptr;
    if (connection == nullptr || !entity)
        return;
    const std::u16string table = entity->table().value_or(u"");
    CVDatabaseSchema* schema = connection->GetDatabaseSchema();
    if (schema == nullptr)
        return;
    if (CVTableSchema* tableSchema = schema->GetTableSchema(platform::u8(table).c_str())) {
        auto list = ZYRObjectList::getInstance();
        const std::u16string prefix = table + u"_";
        uint16_t iterator = 1;
        while (CVIndexSchema* index = tableSchema->NextIndex(&iterator)) {
            auto metadata = ZYRIndexMetaData::getInstance();
            std::u16string name = platform::u16(index->GetName());
            removeAll(name, prefix);
            metadata->setName(name);
            const uint16_t columns = index->GetColumnCount();
            for (uint16_t position = 1; position <= columns; ++position) {
                const char* column = index->GetColumnName(position);
                if (column == nullptr)
                    continue;
                try {
                    if (auto attribute = entity->getAttributeByColumn(platform::u16(column)))
                        metadata->attributes()->add(attribute);
                } catch (const ZYRNoSuchAttributeException&) {
                    // A column no attribute maps stays out of the index's attributes.
                }
            }
            if (index->GetIndexFlags() == kUniqueIndexFlags)
                metadata->setUnique(true);
            list->add(metadata);
            index->Close();
        }
        entity->setIndexList(list);
        entity->setIsLoadedFromDB(true);
        tableSchema->Close();
    }
    schema->Close();
}

}  // namespace objectlayer
