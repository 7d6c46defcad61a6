#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"

#include <chrono>
#include <map>
#include <mutex>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRPackageInstances.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// The key of the counter row.
constexpr char16_t kCounterRemoteId[] = u"*";
constexpr int64_t kCounterBatchId = 1;

ZYRPackageInstances<ZYRLocalKeyGenerator>& localRegistry() {
    static ZYRPackageInstances<ZYRLocalKeyGenerator> one;
    return one;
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

void ZYRLocalKeyGenerator::setObjectInstance(const std::u16string& packageName, Ptr generator) {
    localRegistry().set(packageName, std::move(generator));
}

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

int64_t ZYRLocalKeyGenerator::clockSeed() const {
    const double seconds = (clock_ ? clock_() : systemSeconds()) + kEpochOffset;
    return static_cast<int64_t>(seconds);
}

void ZYRLocalKeyGenerator::nextBatch() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const ZYRKeyGeneratorPK key(std::u16string(kCounterRemoteId), kCounterBatchId);
    const auto counter = find(key);
    if (!counter) {
        auto row = std::static_pointer_cast<ZYRLocalKeyGenerator>(makeSibling());
        row->setRemoteId(key.remoteId());
        row->setBatchId(key.batchId());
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
    const int64_t batchEnd = next <= kCounterLastId - batchSize() ? next + batchSize() : kCounterLastId;
    counter->setNextId(batchEnd);
    counter->save();
    // The later writes of this generator go to the counter row.
    setRemoteId(key.remoteId());
    setBatchId(key.batchId());
    setFirstId(next);
    setNextId(next);
    setLastId(batchEnd);
    inMemNextId_ = next;
}

int64_t ZYRLocalKeyGenerator::generateId() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    try {
        if (batchId() == 0 || nextId() > lastId()) {
            nextBatch();
            setBatchId(kCounterBatchId);
        } else if (inMemNextId_ == 0) {
            inMemNextId_ = nextId();
        }
        const int64_t id = inMemNextId_;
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
    auto missing = [packageName](const char16_t* kind) {
        return ZYRPersistenceException(ZYRKeyGeneratorRow::kErrStatement,
                                       platform::format(u"no %@ key generator registered for %@", kind, packageName));
    };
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
    delegate.setRemoteIdSource([server] {
        std::vector<std::optional<std::u16string>> ids;
        if (const auto generator = server()) {
            for (const auto& row : generator->findAll())
                ids.push_back(row->remoteId());
        }
        return ids;
    });
    delegate.setInitialSyncCheck([server] {
        const auto generator = server();
        return generator && generator->initSync();
    });
}

}  // namespace objectlayer
