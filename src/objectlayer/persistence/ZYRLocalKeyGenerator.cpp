/*
 * Hands out local ids from a stored counter row, turns them into replay ids and connects both to a
 * database delegate. generateId asks nextBatch for a range when it has none, writes the row ahead
 * of each block of ids and then counts through the block in memory. replayIdOf and
 * isAnotherHomesReplayId first run checkHomeIdentity, which settles the home's identity from a
 * second row and the database file's fingerprint. These methods share one recursive lock, so the
 * nested calls can take it again. installKeyGenerators gives the delegate functions that look the
 * generators up at each call.
 */
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRPackageInstances.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The key of the counter row.
constexpr char16_t kCounterRemoteId[] = u"*";
constexpr int64_t kCounterBatchId = 1;

// The function-local static is built on first use, and thread-safely, so a package may register
// its generator even during static initialisation.
ZYRPackageInstances<ZYRLocalKeyGenerator>& localRegistry() {
    static ZYRPackageInstances<ZYRLocalKeyGenerator> one;
    return one;
}

// With 20 bits the mask is 1048575 and kReplayLocalIdMax below is 2^43 - 1, so a shifted local id
// never reaches the sign bit.
constexpr int64_t kHomeIdentityMask = (int64_t{1} << ZYRLocalKeyGenerator::kReplayHomeBits) - 1;
// The largest local id that a replay id can carry.
constexpr int64_t kReplayLocalIdMax = INT64_MAX >> ZYRLocalKeyGenerator::kReplayHomeBits;

// What tells one database file from its copies: the machine, the file system and file, and the path. 0 when the
// file cannot be found (no copy can be told then, and none is guessed).
int64_t fileFingerprint(const std::shared_ptr<ZYRDatabaseDelegate>& delegate) {
    std::string path;
    try {
        path = delegate ? platform::u8(delegate->getDbPath()) : std::string();
    } catch (const std::exception&) {
        return 0;
    }
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    std::ostringstream text;
    std::ifstream machine("/etc/machine-id");
    text << machine.rdbuf() << '\n'
         << static_cast<uint64_t>(info.st_dev) << '\n'
         << static_cast<uint64_t>(info.st_ino) << '\n'
         << (error ? path : canonical.string());
    const std::string bytes = text.str();
    const auto digest = platform::crypto::sha256(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // The first eight digest bytes become one number. Clearing the top bit and setting the lowest
    // makes it positive and odd: a folded value of 4 is returned as 5.
    uint64_t folded = 0;
    std::memcpy(&folded, digest.data(), sizeof folded);
    // Never 0, which stands for a file that was not found.
    return static_cast<int64_t>(folded & static_cast<uint64_t>(INT64_MAX)) | 1;
}

// A random identity other than `old`, never 0.
int64_t drawHomeIdentity(int64_t old) {
    for (;;) {
        const auto bytes = platform::crypto::randomBytes(sizeof(uint32_t));
        if (!bytes)
            throw ZYRPersistenceException(ZYRKeyGeneratorRow::kErrStatement,
                                          std::u16string(u"no random identity could be drawn for the home"));
        uint32_t value = 0;
        std::memcpy(&value, bytes->data(), sizeof value);
        // Keeps the low 20 of the 32 random bits, so 1048579 gives 3. A result of 0 or `old` is
        // discarded and drawn again; an `old` of 0 excludes nothing more.
        const int64_t identity = static_cast<int64_t>(value) & kHomeIdentityMask;
        if (identity != 0 && identity != old)
            return identity;
    }
}

double systemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

ZYRLocalKeyGenerator::Ptr ZYRLocalKeyGenerator::registeredInstance(const std::u16string& packageName) {
    return localRegistry().find(packageName);
}

ZYRLocalKeyGenerator::Ptr ZYRLocalKeyGenerator::getObjectInstance(const std::u16string& packageName) {
    return localRegistry().findOrMake(packageName, kClassSuffix);
}

// Storing nullptr makes the next getObjectInstance fall back to making a generator by class name.
void ZYRLocalKeyGenerator::setObjectInstance(const std::u16string& packageName, Ptr generator) {
    localRegistry().set(packageName, std::move(generator));
}

// The sibling gets the delegate, table name and batch size, but not the clock or the in-memory
// counters.
ZYRKeyGeneratorRow::Ptr ZYRLocalKeyGenerator::makeSibling() const {
    auto row = getInstance();
    row->initWithParameters(dbDelegate(), tableName(), batchSize());
    return row;
}

std::vector<ZYRLocalKeyGenerator::Ptr> ZYRLocalKeyGenerator::findAll() {
    std::vector<Ptr> list;
    for (auto& row : findAllRows())
        list.push_back(std::static_pointer_cast<ZYRLocalKeyGenerator>(row));
    return list;
}

// The offset is negative, so adding it moves the origin to 2009, and the cast drops the fraction:
// a clock at 1243814410.7 gives 10.
int64_t ZYRLocalKeyGenerator::clockSeed() const {
    const double seconds = (clock_ ? clock_() : systemSeconds()) + kEpochOffset;
    return static_cast<int64_t>(seconds);
}

// Both paths end with nextId() equal to inMemNextId_, which makes generateId reserve a block in
// the row before it hands out the first id of the range.
void ZYRLocalKeyGenerator::nextBatch() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const ZYRKeyGeneratorPK key(std::u16string(kCounterRemoteId), kCounterBatchId);
    const auto counter = find(key);
    if (!counter) {
        // The cast relies on makeSibling returning a ZYRLocalKeyGenerator; an override in a
        // derived class must keep to that.
        auto row = std::static_pointer_cast<ZYRLocalKeyGenerator>(makeSibling());
        row->setRemoteId(key.remoteId());
        row->setBatchId(key.batchId());
        // The seed comes from this generator's clock, since the sibling does not inherit one set
        // by setClock.
        row->setFirstId(clockSeed());
        row->setNextId(row->firstId());
        row->setLastId(kCounterLastId);
        row->save();
        setRemoteId(row->remoteId());
        setBatchId(row->batchId());
        setFirstId(row->firstId());
        setNextId(row->nextId());
        setLastId(row->lastId());
        inMemNextId_ = row->nextId();
        return;
    }
    const int64_t next = counter->nextId();
    // Comparing against the limit minus the batch size avoids a sum that could overflow. A next id
    // of 1000 with a batch size of 100 ends at 1100; close to the limit the end is kCounterLastId.
    const int64_t batchEnd = next <= kCounterLastId - batchSize() ? next + batchSize() : kCounterLastId;
    counter->setNextId(batchEnd);
    // Saved before this generator's own range is set, so a failed save leaves that range as it
    // was.
    counter->save();
    // The later writes of this generator go to the counter row.
    setRemoteId(key.remoteId());
    setBatchId(key.batchId());
    setFirstId(next);
    setNextId(next);
    setLastId(batchEnd);
    inMemNextId_ = next;
}

void ZYRLocalKeyGenerator::checkHomeIdentity() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (identityChecked_)
        return;
    // The identity row uses the range columns for other values: the next id holds the identity,
    // the first id the first local id under it, and the last id the file's fingerprint.
    const ZYRKeyGeneratorPK key{std::u16string(kIdentityRemoteId), kIdentityBatchId};
    auto row = find(key);
    const int64_t fingerprint = fileFingerprint(dbDelegate());
    const int64_t stored = row ? row->nextId() : 0;
    // A stored identity outside 1 to 1048575 is replaced even when the fingerprint matches,
    // because it would not fit the low bits of a replay id.
    if (!row || row->lastId() != fingerprint || stored <= 0 || stored > kHomeIdentityMask) {
        // A home without an identity, or one copied (or moved) from where its identity was drawn: the ids it
        // draws from here on are its own. Where the copy was made is where this process began counting, else
        // where the counter row stands; a process may have handed out up to one block below the row's "next_id".
        const auto counter = find(ZYRKeyGeneratorPK(std::u16string(kCounterRemoteId), kCounterBatchId));
        const int64_t start = firstIdOfProcess_ != 0 ? firstIdOfProcess_ : counter ? counter->nextId() : 0;
        // A start of 1000 gives 980, and a start of 5 gives 0 instead of a negative id.
        const int64_t from = std::max<int64_t>(0, start - kBlockSize);
        const bool renewed = row != nullptr;
        if (!row) {
            row = std::static_pointer_cast<ZYRLocalKeyGenerator>(makeSibling());
            row->setRemoteId(key.remoteId());
            row->setBatchId(key.batchId());
        }
        // Passing the stored identity keeps the new one from being equal to it.
        row->setNextId(drawHomeIdentity(stored));
        row->setFirstId(from);
        row->setLastId(fingerprint);
        try {
            row->save();
        } catch (...) {
            // The identity holds for this process; the next start draws another, which only renews it.
            const auto [name, reason] = platform::describeCurrentException();
            ZYRCFSCTrace::logError(
                platform::format(u"The home's replay identity was not stored: %@: %@", name, reason));
        }
        if (renewed)
            ZYRCFSCTrace::logError(
                std::u16string(u"The database file is not the one its replay identity was drawn "
                               u"for: the home takes an identity of its own."));
    }
    // Read from the row object, so the new values hold even when saving them failed.
    homeIdentity_ = row->nextId();
    identityFrom_ = row->firstId();
    // Set last, so that an exception from reading the rows or drawing the identity leaves the
    // check to be repeated by the next call.
    identityChecked_ = true;
}

int64_t ZYRLocalKeyGenerator::replayIdOf(int64_t localId) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    checkHomeIdentity();
    if (localId < 0 || localId > kReplayLocalIdMax)
        throw ZYRPersistenceException(ZYRKeyGeneratorRow::kErrStatement,
                                      std::u16string(u"the local ids have outgrown the replay ids"));
    // Local id 5 under identity 3 gives 5 * 1048576 + 3 = 5242883.
    return (localId << kReplayHomeBits) | homeIdentity_;
}

bool ZYRLocalKeyGenerator::isAnotherHomesReplayId(int64_t replayId) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    checkHomeIdentity();
    // For 5242883 the identity is 3 and the local id 5. A home with identity 7 answers true if its
    // identityFrom_ is 4, but false if it is 6, as the id is then older than its identity.
    return replayId > 0 && (replayId & kHomeIdentityMask) != homeIdentity_ &&
           (replayId >> kReplayHomeBits) >= identityFrom_;
}

int64_t ZYRLocalKeyGenerator::generateId() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    try {
        // A batch id of 0 marks a generator without a range. The test uses the reserved nextId(),
        // not the in-memory counter, so ids left in the current block may be skipped, but they are
        // not handed out twice.
        if (batchId() == 0 || nextId() > lastId()) {
            nextBatch();
            setBatchId(kCounterBatchId);
        } else if (inMemNextId_ == 0) {
            // The range was set without the in-memory counter, so counting starts at the reserved
            // next id.
            inMemNextId_ = nextId();
        }
        const int64_t id = inMemNextId_;
        // The block is used up. At 1000 the row is first moved to 1020, then 1000 to 1019 are
        // handed out without another write.
        if (inMemNextId_ >= nextId()) {
            const int64_t stored = nextId();
            setNextId(stored + kBlockSize);
            try {
                update();
            } catch (...) {
                // The row still holds the old "next_id": ids from there on are not reserved.
                setNextId(stored);
                throw;
            }
        }
        ++inMemNextId_;
        // checkHomeIdentity uses this as the point where the process began counting.
        if (firstIdOfProcess_ == 0)
            firstIdOfProcess_ = id;
        return id;
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", u"generateId",
                                                platform::format(u"%@: %@", name, reason)));
        throw;
    }
}

void installKeyGenerators(ZYRDatabaseDelegate& delegate, const std::u16string& packageName,
                          ZYRKeyGeneratorSources sources) {
    // Captures the package name by value because the installed functions outlive this call.
    auto missing = [packageName](const char16_t* kind) {
        return ZYRPersistenceException(ZYRKeyGeneratorRow::kErrStatement,
                                       platform::format(u"no %@ key generator registered for %@", kind, packageName));
    };
    // The fallback looks the generator up on each call, so one registered after the installation
    // is still found.
    auto server = sources.server ? std::move(sources.server)
                                 : [packageName] { return ZYRKeyGenerator::getObjectInstance(packageName); };
    auto local = sources.local ? std::move(sources.local)
                               : [packageName] { return ZYRLocalKeyGenerator::getObjectInstance(packageName); };
    delegate.setKeySources(
        [server, missing] {
            const auto generator = server();
            if (!generator)
                throw missing(u"server");
            return generator->generateId();
        },
        [local, missing] {
            const auto generator = local();
            if (!generator)
                throw missing(u"local");
            return generator->generateId();
        });
    delegate.setReplayIdSource({[local, missing](int64_t localId) {
                                    const auto generator = local();
                                    if (!generator)
                                        throw missing(u"local");
                                    return generator->replayIdOf(localId);
                                },
                                [local](int64_t replayId) {
                                    // Without a local generator the answer is false, whereas the
                                    // function above raises an exception.
                                    const auto generator = local();
                                    return generator && generator->isAnotherHomesReplayId(replayId);
                                }});
    delegate.setRemoteIdSource([server] {
        std::vector<std::optional<std::u16string>> ids;
        // Without a server generator the list is empty.
        if (const auto generator = server()) {
            for (const auto& row : generator->findAll())
                ids.push_back(row->remoteId());
        }
        return ids;
    });
    delegate.setInitialSyncCheck([server] {
        // Without a server generator the check answers false, so it does not ask for an initial
        // synchronisation.
        const auto generator = server();
        return generator && generator->initSync();
    });
}

}  // namespace objectlayer
