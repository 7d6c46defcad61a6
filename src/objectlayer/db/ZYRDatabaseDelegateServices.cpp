// The smaller services of the database delegate around synchronisation: the remote id, a new encryption key, the
// database path, the script version, the last synchronisation time of a group and the synchronisation trace line.
#include <exception>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBinaryUtil.h"
#include "objectlayer/util/ZYRDataEncryption.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

constexpr int32_t kErrNoKey = 21999;
using db_shared::kNoRemoteId;

// Works on its own copy of the text, so the caller's string keeps its dots.
std::u16string dotsToUnderscores(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u'.')
            c = u'_';
    }
    return text;
}

}  // namespace

// Replacing the source does not clear an id that is already kept: getRemoteId() returns that one
// before it looks at the source.
void ZYRDatabaseDelegate::setRemoteIdSource(RemoteIdSource source) {
    std::lock_guard<std::mutex> hold(remoteIdMutex_);
    remoteIdSource_ = std::move(source);
}

std::vector<std::optional<std::u16string>> ZYRDatabaseDelegate::keyGeneratorRemoteIds() const {
    RemoteIdSource source;
    {
        std::lock_guard<std::mutex> hold(remoteIdMutex_);
        // The source is copied under the mutex and called after its release. std::mutex is not
        // recursive, so a source that came back to getRemoteId() would otherwise lock it twice.
        source = remoteIdSource_;
    }
    return source ? source() : std::vector<std::optional<std::u16string>>{};
}

// Returns the kept id or asks the source for one, of whose ids only the first counts. A failure is
// logged and answered with no id, so callers see no difference between a failing source and one
// that has none yet.
std::optional<std::u16string> ZYRDatabaseDelegate::getRemoteId() const {
    RemoteIdSource source;
    {
        std::lock_guard<std::mutex> hold(remoteIdMutex_);
        if (remoteId_ || !remoteIdSource_)
            return remoteId_;
        source = remoteIdSource_;
    }
    try {
        const auto ids = source();
        auto id = ids.empty() ? std::nullopt : ids.front();
        // An absent id or kNoRemoteId is not kept, so the next call asks the source again.
        if (!id || *id == kNoRemoteId)
            return std::nullopt;
        // The mutex was free while the source ran, so two threads may both have asked; the later
        // one overwrites the value.
        std::lock_guard<std::mutex> hold(remoteIdMutex_);
        remoteId_ = std::move(id);
        return remoteId_;
    } catch (const std::exception&) {
        std::u16string name;
        try {
            if (const auto metadata = database()->metaData())
                name = metadata->name().value_or(u"");
        } catch (const std::exception&) {
            // The package is going away: the line names none.
        }
        // The inner handler has ended by now, so the current exception is again the one from the
        // source, not one thrown while reading the package name.
        const auto text = platform::format(u"%@: getRemoteId: %@", name,
                                           ZYRBaseException::reasonOf(std::current_exception()).value_or(u""));
        ZYRCFSCTrace::logError(text);
        MBO_LOG(2, u"%@", text);
        return std::nullopt;
    }
}

// Tries 256, 192 and 128 bits and takes the first size for which a key can be made, so a shorter
// key is used only after the longer ones have failed. A database must be ready to take the new
// key, as it is handed over at the end.
void ZYRDatabaseDelegate::generateEncryptionKey() {
    std::optional<ZYRDataEncryption::Binary> key;
    std::exception_ptr last;
    for (const int32_t bits : {256, 192, 128}) {
        try {
            key = ZYRDataEncryption::generateKey(bits);
            break;
        } catch (const platform::Exception&) {
            last = std::current_exception();
        }
    }
    if (!key) {
        std::u16string description;
        try {
            // Without a key each of the three attempts has thrown, so `last` is set, as
            // rethrow_exception requires. It holds the failure of the 128-bit attempt; raising it
            // again gives access to its name and reason.
            std::rethrow_exception(last);
        } catch (const platform::Exception& e) {
            ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", u"generateEncryptionKey",
                                                    platform::format(u"%@: %@", e.name(), e.reason().value_or(u""))));
            description = e.description();
        }
        throw ZYRPersistenceException(kErrNoKey, description, std::nullopt, last);
    }
    // The key is passed on as hexadecimal text, two digits a byte: 256 bits are 32 bytes and give
    // 64 digits.
    database()->changeEncryptionKey(ZYRBinaryUtil::toStringBase16(*key));
}

// A databaseFile entry in the profile is returned as it stands. Otherwise the path is built from
// the databaseName, so crm becomes crm.cvl in the documents directory.
std::u16string ZYRDatabaseDelegate::getDbPath() const {
    const auto profile = getConnectionProfile();
    if (auto file = profile->item(u"databaseFile"))
        return *file;
    return platform::format(u"%@/%@.cvl", platform::u16(platform::ApplicationHome::documents().string()),
                            profile->getString(u"databaseName"));
}

// Splits the prefix at its first colon and replaces the dots on both sides, which leaves the
// joining dot as the only one: my.crm:1.0 becomes my_crm.1_0. Without a colon the version is empty
// and the result ends in the dot.
std::u16string ZYRDatabaseDelegate::scriptVersion() const {
    const std::u16string prefix = database()->packageVersionedPrefix();
    const auto colon = prefix.find(u':');
    const std::u16string name = prefix.substr(0, colon);
    const std::u16string version = colon == std::u16string::npos ? std::u16string() : prefix.substr(colon + 1);
    return platform::format(u"%@.%@", dotsToUnderscores(name), dotsToUnderscores(version));
}

std::optional<platform::Date> ZYRDatabaseDelegate::getLastSynchronizationTime(const std::u16string& group) const {
    const auto db = database();
    ZYRLockGuard lock(*db->dblock(), ZYRLockGuard::Mode::Read);
    // Declared after `lock`, so the connection is given up while the read lock is still held.
    // `engine` points into this connection and must not be used beyond it.
    package_guards::PooledConnection connection(db->getConnectionWrapper());
    auto* engine = dynamic_cast<ZYRConnectionWrapperCV*>(connection.get().get());
    if (engine == nullptr)
        throw ZYRPersistenceException(0, u"the package's connection keeps no synchronisation state");
    return engine->getLastDownloadTime(group);
}

void ZYRDatabaseDelegate::traceSynchronize(const std::shared_ptr<ZYRConnectionProfile>& profile,
                                           const std::u16string& groups,
                                           const std::optional<std::u16string>& userContext,
                                           const std::optional<std::u16string>& remoteId) {
    // Tested before any text is formatted, so a disabled trace costs no more than this check.
    if (!profile || !ZYRSqlTrace::getEnabled(profile))
        return;
    // The finished line goes in as an argument of "%@", so that a percent sign in a group name or
    // user context is not read as a format.
    ZYRSqlTrace::log(profile, u"%@",
                     platform::format(u"Synchronizing... CVRemoteId<%@> SynchronizationGroup<%@> UserContext<%@> ",
                                      remoteId.value_or(u"Unknown"), groups, userContext.value_or(u"")));
}

}  // namespace objectlayer
