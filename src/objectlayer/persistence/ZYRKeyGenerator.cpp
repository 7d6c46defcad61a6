#include "objectlayer/persistence/ZYRKeyGenerator.h"

#include <atomic>
#include <map>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRPackageInstances.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr char16_t kFindSql[] =
    u"select \"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\" from %@  where \"remote_id\"=? and "
    u"\"batch_id\"=?";
constexpr char16_t kFindAllSql[] =
    u"select x.\"first_id\",x.\"last_id\",x.\"next_id\",x.\"remote_id\",x.\"batch_id\" from %@ x order by "
    u"x.\"first_id\"";
constexpr char16_t kInsertSql[] =
    u"insert %@ (\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") values (?,?,?,?,?)";
constexpr char16_t kUpdateSql[] =
    u"update %@ set \"first_id\"=?,\"last_id\"=?,\"next_id\"=? where \"remote_id\"=? and \"batch_id\"=?";
constexpr char16_t kDeleteSql[] = u"delete %@ where \"remote_id\"=? and \"batch_id\"=?";

// The remote id of a placeholder row.
constexpr char16_t kPlaceholderRemoteId[] = u".";
// Rows present when synchronisation has added its ranges beside the two placeholders.
constexpr std::size_t kRowsWithPlaceholders = 4;
// Floor rows are told apart from the local generator's own rows in the same table by this mark before the range's
// remote id; their batch id is the range's first id, so that a range given again under the same key keeps its own.
constexpr char16_t kFloorMark = u'#';
// The highest id a range may hand out: one below the largest value, so "next_id" can always stand behind it.
constexpr int64_t kHighestId = INT64_MAX - 1;

// The lock of the key-generator connection: every statement on it, of either generator of any package, runs
// under it, since the one connection is shared by all threads.
std::recursive_mutex& keyGenConnectionLock() {
    static std::recursive_mutex lock;
    return lock;
}

// How often forgetDrawnBlocks ran: a block drawn before the last run is not handed out.
std::atomic<uint64_t> drawnBlocksForgotten{0};

ZYRPackageInstances<ZYRKeyGenerator>& registry() {
    static ZYRPackageInstances<ZYRKeyGenerator> one;
    return one;
}

}  // namespace

ZYRKeyGeneratorRow::~ZYRKeyGeneratorRow() = default;

void ZYRKeyGeneratorRow::initWithParameters(std::shared_ptr<ZYRDatabaseDelegate> dbDelegate, std::u16string tableName,
                                            int64_t batchSize) {
    dbDelegate_ = std::move(dbDelegate);
    tableName_ = std::move(tableName);
    batchSize_ = batchSize;
}

void ZYRKeyGeneratorRow::setRemoteId(Text id) {
    if (id.has_value() != remoteId_.has_value() || (id && *id != *remoteId_))
        isDirty_ = true;
    remoteId_ = std::move(id);
}

#define ZYR_ID_SETTER(Name, field)                   \
    void ZYRKeyGeneratorRow::set##Name(int64_t id) { \
        if (id != field)                             \
            isDirty_ = true;                         \
        field = id;                                  \
    }
ZYR_ID_SETTER(FirstId, firstId_)
ZYR_ID_SETTER(LastId, lastId_)
ZYR_ID_SETTER(NextId, nextId_)
ZYR_ID_SETTER(BatchId, batchId_)
#undef ZYR_ID_SETTER

void ZYRKeyGeneratorRow::runStatement(const std::u16string& sqlFormat, Run run, bool mayLookUp,
                                      const std::function<void(ZYRStatementWrapper&)>& bind,
                                      const std::function<void(ZYRResultSetWrapper&)>& read,
                                      const std::function<void()>& onSuccess) {
    const auto delegate = delegateFor(mayLookUp);
    if (!delegate)
        throw ZYRPersistenceException(0, u"key generator of " + tableName_ + u" has no package database");
    const auto database = delegate->database();
    const auto manager = database->manager();
    // Obtained before the connection lock: its failures pass unchanged.
    const auto connection = manager->getKeyGeneratorConnection(database->connectionProfile());
    std::lock_guard<std::recursive_mutex> hold(keyGenConnectionLock());
    struct Open {
        std::shared_ptr<ZYRStatementWrapper> statement;
        std::shared_ptr<ZYRResultSetWrapper> rows;
        void close() {
            if (rows)
                std::exchange(rows, nullptr)->close();
            if (statement)
                std::exchange(statement, nullptr)->close();
        }
        ~Open() {
            try {
                close();
            } catch (...) {
                // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
            }
        }
    } open;
    open.statement = connection->prepareStatement(platform::format(sqlFormat, tableName_));
    if (bind)
        bind(*open.statement);
    switch (run) {
        case Run::Query:
            open.rows = open.statement->executeQuery();
            if (read)
                read(*open.rows);
            break;
        case Run::Insert:
            open.statement->executeInsert();
            break;
        case Run::Update:
            open.statement->executeUpdate(true);
            break;
        case Run::Delete:
            open.statement->executeDelete(false);
            break;
    }
    open.close();
    if (onSuccess)
        onSuccess();
    if (run != Run::Query)
        manager->commitKeyGenChange();
}

void ZYRKeyGeneratorRow::guardedWrite(const char16_t* operation, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        const auto [name, reason] = platform::describeCurrentException();
        ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", operation,
                                                platform::format(u"%@: %@", name, reason)));
        if (!wrapsWriteFailures())
            throw;
        throw ZYRPersistenceException(kErrStatement, reason, std::nullopt, std::current_exception());
    }
}

// The insert and the update take the row's five values in the same order.
void ZYRKeyGeneratorRow::bindRowValues(ZYRStatementWrapper& s) const {
    s.setLong(1, u"first_id", firstId_);
    s.setLong(2, u"last_id", lastId_);
    s.setLong(3, u"next_id", nextId_);
    s.setString(4, u"remote_id", remoteId_);
    s.setLong(5, u"batch_id", batchId_);
}

void ZYRKeyGeneratorRow::create() {
    guardedWrite(u"create", [this] {
        if (!remoteId_)
            remoteId_ = std::u16string();
        // The flags and the commit come after the statement ran; a failure of the statement commits nothing.
        runStatement(
            kInsertSql, Run::Insert, false,
            [this](ZYRStatementWrapper& s) { bindRowValues(s); },
            nullptr,
            [this] {
                isNew_ = false;
                isDeleted_ = false;
                isDirty_ = false;
            });
    });
}

void ZYRKeyGeneratorRow::update() {
    runStatement(
        kUpdateSql, Run::Update, true,
        [this](ZYRStatementWrapper& s) { bindRowValues(s); },
        nullptr,
        [this] {
            isNew_ = false;
            isDirty_ = false;
            isDeleted_ = false;
        });
}

void ZYRKeyGeneratorRow::delete_() {
    guardedWrite(u"delete", [this] {
        runStatement(
            kDeleteSql, Run::Delete, true,
            [this](ZYRStatementWrapper& s) {
                s.setString(1, u"remote_id", remoteId_);
                s.setLong(2, u"batch_id", batchId_);
            },
            nullptr,
            [this] {
                isNew_ = false;
                isDeleted_ = true;
            });
    });
}

void ZYRKeyGeneratorRow::save() {
    if (isNew_)
        create();
    else if (isDirty_)
        update();
}

void ZYRKeyGeneratorRow::bind(ZYRResultSetWrapper& rows) {
    setFirstId(rows.getLong(1, u"first_id"));
    setLastId(rows.getLong(2, u"last_id"));
    setNextId(rows.getLong(3, u"next_id"));
    setRemoteId(rows.getString(4, u"remote_id"));
    setBatchId(rows.getLong(5, u"batch_id"));
    isNew_ = false;
    isDirty_ = false;
}

void ZYRKeyGeneratorRow::copyAll(const ZYRKeyGeneratorRow& other) {
    isNew_ = other.isNew_;
    setFirstId(other.firstId_);
    setLastId(other.lastId_);
    setNextId(other.nextId_);
    setRemoteId(other.remoteId_);
    setBatchId(other.batchId_);
}

void ZYRKeyGeneratorRow::refresh() {
    if (isNew_)
        return;
    const auto stored = findRow(*pk());
    if (stored) {
        copyAll(*stored);
    } else {
        // The row is gone: its fields read as an empty row.
        setFirstId(0);
        setLastId(0);
        setNextId(0);
        setRemoteId(std::nullopt);
        setBatchId(0);
    }
    isNew_ = false;
    isDirty_ = false;
}

ZYRKeyGeneratorRow::Ptr ZYRKeyGeneratorRow::findRow(const ZYRKeyGeneratorPK& key) {
    Ptr found;
    runStatement(
        kFindSql, Run::Query, false,
        [&key](ZYRStatementWrapper& s) {
            s.setString(1, u"remoteId", key.remoteId());
            s.setLong(2, u"batchId", key.batchId());
        },
        [this, &found](ZYRResultSetWrapper& rows) {
            while (rows.next()) {
                found = makeSibling();
                found->bind(rows);
            }
        },
        nullptr);
    return found;
}

std::vector<ZYRKeyGeneratorRow::Ptr> ZYRKeyGeneratorRow::findAllRows() {
    std::vector<Ptr> list;
    runStatement(
        kFindAllSql, Run::Query, true, nullptr,
        [this, &list](ZYRResultSetWrapper& rows) {
            while (rows.next()) {
                auto row = makeSibling();
                row->bind(rows);
                list.push_back(std::move(row));
            }
        },
        nullptr);
    return list;
}

// The server-allocated generator.

ZYRKeyGenerator::Ptr ZYRKeyGenerator::registeredInstance(const std::u16string& packageName) {
    return registry().find(packageName);
}

ZYRKeyGenerator::Ptr ZYRKeyGenerator::getObjectInstance(const std::u16string& packageName) {
    return registry().findOrMake(packageName, kClassSuffix);
}

void ZYRKeyGenerator::setObjectInstance(const std::u16string& packageName, Ptr generator) {
    registry().set(packageName, std::move(generator));
}

ZYRKeyGeneratorRow::Ptr ZYRKeyGenerator::makeSibling() const {
    auto row = getInstance();
    row->initWithParameters(dbDelegate(), tableName(), batchSize());
    return row;
}

std::shared_ptr<ZYRDatabaseDelegate> ZYRKeyGenerator::delegateFor(bool mayLookUp) {
    if (!dbDelegate() && mayLookUp && pkg()) {
        const auto registered = getObjectInstance(*pkg());
        if (registered && registered.get() != this)
            setDbDelegate(registered->dbDelegate());
    }
    return dbDelegate();
}

std::vector<ZYRKeyGenerator::Ptr> ZYRKeyGenerator::findAll() {
    std::vector<Ptr> list;
    for (auto& row : findAllRows())
        list.push_back(std::static_pointer_cast<ZYRKeyGenerator>(row));
    return list;
}

std::vector<ZYRKeyGenerator::Ptr> ZYRKeyGenerator::drawnFloors() {
    std::vector<Ptr> floors;
    if (floorTable_.empty())
        return floors;
    auto reader = getInstance();
    reader->initWithParameters(dbDelegate(), floorTable_, batchSize());
    for (auto& row : reader->findAll()) {
        const auto& remote = row->remoteId();
        if (remote && !remote->empty() && remote->front() == kFloorMark)
            floors.push_back(std::move(row));
    }
    return floors;
}

void ZYRKeyGenerator::recordFloor(const ZYRKeyGenerator& row, int64_t next, const std::vector<Ptr>& floors) {
    if (floorTable_.empty())
        return;
    const std::u16string remote = kFloorMark + row.remoteId().value_or(std::u16string());
    for (const auto& floor : floors) {
        if (floor->remoteId() == remote && floor->batchId() == row.firstId()) {
            floor->setNextId(next);
            floor->update();
            return;
        }
    }
    auto floor = getInstance();
    floor->initWithParameters(dbDelegate(), floorTable_, batchSize());
    floor->setRemoteId(remote);
    floor->setBatchId(row.firstId());
    floor->setFirstId(row.firstId());
    floor->setLastId(row.lastId());
    floor->setNextId(next);
    floor->create();
}

int64_t ZYRKeyGenerator::generateId() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const uint64_t epoch = drawnBlocksForgotten.load();
    if (inMemoryNext_ <= inMemoryLast_ && blockEpoch_ == epoch)
        return inMemoryNext_++;
    const auto floors = drawnFloors();
    for (const auto& row : findAll()) {
        int64_t next = row->nextId();
        const int64_t last = std::min(row->lastId(), kHighestId);
        // Never below what this device drew of any range that overlaps this one, whatever a download said.
        for (const auto& floor : floors)
            if (floor->firstId() <= last && floor->lastId() >= row->firstId())
                next = std::max(next, floor->nextId());
        if (next > last)
            continue;  // exhausted, or a placeholder
        // The block ends at the range's last id when less than a block is left.
        const int64_t blockLast = last - next >= kBlockSize - 1 ? next + (kBlockSize - 1) : last;
        // Both written before an id of the block is handed out: the floor, which no download moves back, and the
        // synchronised row, which tells the server.
        recordFloor(*row, blockLast + 1, floors);
        row->setNextId(blockLast + 1);
        row->update();
        // Taken only after the row is written, so a failed write hands out nothing.
        inMemoryNext_ = next + 1;
        inMemoryLast_ = blockLast;
        blockEpoch_ = epoch;
        return next;
    }
    throw ZYRSynchronizeRequiredException(notPopulatedCode(),
                                          u"Illegal key generator status: the key generator must be populated first.");
}

void ZYRKeyGenerator::forgetDrawnBlocks() {
    drawnBlocksForgotten.fetch_add(1);
}

bool ZYRKeyGenerator::initSync() {
    auto rows = findAll();
    if (rows.empty()) {
        for (int64_t batch = 1; batch <= 2; ++batch) {
            auto placeholder = std::static_pointer_cast<ZYRKeyGenerator>(makeSibling());
            placeholder->setRemoteId(std::u16string(kPlaceholderRemoteId));
            placeholder->setLastId(kPlaceholderLastId);
            placeholder->setBatchId(batch);
            placeholder->create();
        }
        return true;
    }
    if (rows.size() == kRowsWithPlaceholders) {
        for (const auto& row : rows) {
            if (row->lastId() == kPlaceholderLastId)
                row->delete_();
        }
        rows = findAll();
    }
    if (rows.empty())
        return false;
    const auto& first = rows.front();
    return first->lastId() == kPlaceholderLastId || first->nextId() > first->lastId();
}

ZYRKeyGenerator::Ptr ZYRKeyGenerator::merge(const ZYRKeyGenerator& other) {
    auto stored = find(*other.pk());
    if (!stored)
        stored = std::static_pointer_cast<ZYRKeyGenerator>(makeSibling());
    stored->copyAll(other);
    stored->save();
    return stored;
}

}  // namespace objectlayer
