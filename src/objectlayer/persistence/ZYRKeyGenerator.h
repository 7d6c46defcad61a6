// The package key generators and their shared row code.
//
// ZYRKeyGeneratorRow: one row of a key-generator table ("first_id", "last_id", "next_id", "remote_id",
// "batch_id"; key ("remote_id", "batch_id")), read and written on the package's key-generator connection, which
// commits every write at once and apart from the package's transactions. Every statement runs while holding the
// key-generator connection lock (one holder at a time, re-entrant), which both generators of a package share.
//
// ZYRKeyGenerator: hands out server-allocated ids from the ranges that synchronisation leaves in the table, in
// blocks of kBlockSize: the first id of a block comes from the table, whose "next_id" is then moved behind the
// block and committed before any id of the block is handed out; the rest come from memory. A block never reaches
// past its range's "last_id".
//
// A download brings the ranges with the server's view of their "next_id", which may be older than the device's own
// (an upload not yet made, a server that forgot it): with a floor table set, the generator also keeps how far it
// has drawn each range in that client-only table, which synchronisation never touches, and never hands out an id
// below it. Each block is written there before any of its ids is handed out.
//
// Lock order: a generator's own lock, then the key-generator connection lock. No package database lock is taken.
// Errors: ZYRSynchronizeRequiredException 23501 (notPopulatedCode) when no range has room; 21012 wraps a failed
// create or delete of the server generator; the connection's failures (3036, 3037, 3038, 3201, 3202) pass unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRCallbackHandler;
class ZYRDatabaseDelegate;
class ZYRJsonArray;
class ZYRJsonObject;
class ZYRObjectList;
class ZYRResultSetWrapper;

// The key of a key-generator row.
class ZYRKeyGeneratorPK : public platform::Object {
  public:
    ZYRKeyGeneratorPK() = default;
    ZYRKeyGeneratorPK(std::optional<std::u16string> remoteId, int64_t batchId)
        : remoteId_(std::move(remoteId)), batchId_(batchId) {}
    static std::shared_ptr<ZYRKeyGeneratorPK> getInstance() { return std::make_shared<ZYRKeyGeneratorPK>(); }

    const std::optional<std::u16string>& remoteId() const { return remoteId_; }
    void setRemoteId(std::optional<std::u16string> id) { remoteId_ = std::move(id); }
    int64_t batchId() const { return batchId_; }
    void setBatchId(int64_t id) { batchId_ = id; }

    // The JSON form {"remoteId": text, "batchId": long}, and the class conversions (nullptr for nullptr).
    std::shared_ptr<ZYRJsonObject> toJson() const;
    void fromJson(const ZYRJsonObject& json);
    static std::shared_ptr<ZYRKeyGeneratorPK> fromJson(const std::shared_ptr<ZYRJsonObject>& json);
    static std::shared_ptr<ZYRJsonObject> toJson(const std::shared_ptr<ZYRKeyGeneratorPK>& key);
    static std::shared_ptr<ZYRObjectList> fromJSONList(const std::shared_ptr<ZYRJsonArray>& array);
    static std::shared_ptr<ZYRJsonArray> toJSONList(const std::shared_ptr<ZYRObjectList>& list);

  private:
    std::optional<std::u16string> remoteId_;
    int64_t batchId_ = 0;
};

class ZYRKeyGeneratorRow : public platform::Object {
  public:
    // A failed create or delete of the server generator.
    static constexpr int32_t kErrStatement = 21012;
    // The last id of a placeholder row (all 64 bits set).
    static constexpr int64_t kPlaceholderLastId = -1;

    using Ptr = std::shared_ptr<ZYRKeyGeneratorRow>;
    using Text = std::optional<std::u16string>;

    ZYRKeyGeneratorRow() = default;
    ~ZYRKeyGeneratorRow() override;
    ZYRKeyGeneratorRow(const ZYRKeyGeneratorRow&) = delete;
    ZYRKeyGeneratorRow& operator=(const ZYRKeyGeneratorRow&) = delete;

    void initWithParameters(std::shared_ptr<ZYRDatabaseDelegate> dbDelegate, std::u16string tableName,
                            int64_t batchSize);

    bool isNew() const { return isNew_; }
    void setIsNew(bool value) { isNew_ = value; }
    bool isDeleted() const { return isDeleted_; }
    void setIsDeleted(bool value) { isDeleted_ = value; }
    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool value) { isDirty_ = value; }

    // The stored fields; a change marks the object dirty.
    const Text& remoteId() const { return remoteId_; }
    void setRemoteId(Text id);
    int64_t firstId() const { return firstId_; }
    void setFirstId(int64_t id);
    int64_t lastId() const { return lastId_; }
    void setLastId(int64_t id);
    int64_t nextId() const { return nextId_; }
    void setNextId(int64_t id);
    int64_t batchId() const { return batchId_; }
    void setBatchId(int64_t id);

    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate() const { return dbDelegate_; }
    void setDbDelegate(std::shared_ptr<ZYRDatabaseDelegate> delegate) { dbDelegate_ = std::move(delegate); }
    const std::u16string& tableName() const { return tableName_; }
    void setTableName(std::u16string name) { tableName_ = std::move(name); }
    const Text& pkg() const { return pkg_; }
    void setPkg(Text name) { pkg_ = std::move(name); }
    int64_t batchSize() const { return batchSize_; }
    void setBatchSize(int64_t size) { batchSize_ = size; }

    std::shared_ptr<ZYRKeyGeneratorPK> pk() const { return std::make_shared<ZYRKeyGeneratorPK>(remoteId_, batchId_); }
    // The key's JSON text.
    std::u16string keyToString() const;

    // The JSON form: "firstId", "lastId", "nextId", "remoteId", "batchId" and "_op" ('C' new, else 'U' dirty,
    // else 'D' deleted, else 'N'). Reading sets the fields through their setters, then the flags from "_op".
    std::shared_ptr<ZYRJsonObject> toJson() const;
    void fromJson(const ZYRJsonObject& json);

    // Row statements, each on the key-generator connection; create, update and delete commit at once.
    void create();
    void update();
    void delete_();
    // create when new, update when dirty, else nothing.
    void save();
    // Rereads the row unless new; a row that is gone reads as zeros and no remote id.
    void refresh();
    // Reads the result set's current row; afterwards neither new nor dirty.
    void bind(ZYRResultSetWrapper& resultSet);
    // isNew, then the stored fields through their setters.
    void copyAll(const ZYRKeyGeneratorRow& other);

    // The row of the key, or nullptr.
    Ptr findRow(const ZYRKeyGeneratorPK& key);
    // Every row, by ascending "first_id".
    std::vector<Ptr> findAllRows();

  protected:
    // The class conversions of a generator class G (nullptr for nullptr).
    template <class G>
    static typename G::Ptr generatorFromJson(const std::shared_ptr<ZYRJsonObject>& json);
    template <class G>
    static std::shared_ptr<ZYRObjectList> generatorsFromJson(const std::shared_ptr<ZYRJsonArray>& array);
    static std::shared_ptr<ZYRJsonObject> rowToJson(const std::shared_ptr<ZYRKeyGeneratorRow>& row);
    static std::shared_ptr<ZYRJsonArray> rowsToJson(const std::shared_ptr<ZYRObjectList>& list);

    // A new, empty object of the same class with this object's delegate, table and batch size.
    virtual Ptr makeSibling() const = 0;
    // Whether create and delete replace a failure by 21012 (else they raise it again unchanged).
    virtual bool wrapsWriteFailures() const = 0;
    // The delegate for a statement; `mayLookUp` lets a generator without one take its registered generator's.
    virtual std::shared_ptr<ZYRDatabaseDelegate> delegateFor(bool mayLookUp) {
        (void)mayLookUp;
        return dbDelegate_;
    }

    // The generator's own lock, held by generateId for its whole run.
    std::recursive_mutex lock_;

  private:
    enum class Run { Query, Insert, Update, Delete };
    // Prepares the statement (its "%@" the table), lets `bind` set its parameters, runs it and hands a query's
    // result set to `read`; commits the key-generator connection after a write that succeeded.
    void runStatement(const std::u16string& sqlFormat, Run run, bool mayLookUp,
                      const std::function<void(class ZYRStatementWrapper&)>& bind,
                      const std::function<void(ZYRResultSetWrapper&)>& read, const std::function<void()>& onSuccess);
    void guardedWrite(const char16_t* operation, const std::function<void()>& body);
    void bindRowValues(class ZYRStatementWrapper& s) const;

    bool isNew_ = true;
    bool isDeleted_ = false;
    bool isDirty_ = false;
    Text remoteId_;
    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate_;
    std::u16string tableName_;
    Text pkg_;
    int64_t firstId_ = 0;
    int64_t lastId_ = 0;
    int64_t nextId_ = 0;
    int64_t batchId_ = 0;
    int64_t batchSize_ = 0;
};

class ZYRKeyGenerator : public ZYRKeyGeneratorRow {
  public:
    // No range has room.
    static constexpr int32_t kErrNotPopulated = 23501;
    // Ids reserved per table write.
    static constexpr int64_t kBlockSize = 20;

    using Ptr = std::shared_ptr<ZYRKeyGenerator>;

    // The class a package's generator is made from by name: the package name followed by this.
    static constexpr std::u16string_view kClassSuffix = u"KeyGenerator";

    static Ptr getInstance() { return std::make_shared<ZYRKeyGenerator>(); }
    // The registered generator of the package; when there is none, a new object of the class named by the package
    // name and kClassSuffix (ZYRClassRegistry), which a generated class registers as it is made; nullptr when no
    // such class is registered. What the class's factory raises passes to the caller.
    static Ptr getObjectInstance(const std::u16string& packageName);
    // The registered generator of the package, or nullptr (nothing is made).
    static Ptr registeredInstance(const std::u16string& packageName);
    // Registers (or replaces) the package's generator; it stays for the life of the process.
    static void setObjectInstance(const std::u16string& packageName, Ptr generator);

    // The next id; ZYRSynchronizeRequiredException 23501 when no range has room. Thread-safe.
    int64_t generateId();
    // Whether the table still has to be filled by the server (see the .cpp for the placeholder rows).
    bool initSync();
    // Every generator of the process drops the rest of the block it holds in memory and draws its next id from the
    // table: after a download took a range back (the server found it to be another device's), no id of it is
    // handed out. The ids dropped are never handed out either. Thread-safe.
    static void forgetDrawnBlocks();

    Ptr find(const ZYRKeyGeneratorPK& key) { return std::static_pointer_cast<ZYRKeyGenerator>(findRow(key)); }
    Ptr load(const ZYRKeyGeneratorPK& key) { return find(key); }
    std::vector<Ptr> findAll();
    // The stored generator that took the other's values (created when its key has no row).
    Ptr merge(const ZYRKeyGenerator& other);

    int64_t inMemoryNext() const { return inMemoryNext_; }
    int64_t inMemoryLast() const { return inMemoryLast_; }

    // The client-only table (the layout of this one) where the device keeps how far it has drawn each range; empty:
    // none, the synchronised table alone counts. Set before the first generateId.
    const std::u16string& floorTable() const { return floorTable_; }
    void setFloorTable(std::u16string table) { floorTable_ = std::move(table); }

    // The class conversions of the JSON form.
    using ZYRKeyGeneratorRow::fromJson;
    using ZYRKeyGeneratorRow::toJson;
    static Ptr fromJson(const std::shared_ptr<ZYRJsonObject>& json) { return generatorFromJson<ZYRKeyGenerator>(json); }
    static std::shared_ptr<ZYRJsonObject> toJson(const Ptr& generator) { return rowToJson(generator); }
    static std::shared_ptr<ZYRObjectList> fromJSONList(const std::shared_ptr<ZYRJsonArray>& array) {
        return generatorsFromJson<ZYRKeyGenerator>(array);
    }
    static std::shared_ptr<ZYRJsonArray> toJSONList(const std::shared_ptr<ZYRObjectList>& list) {
        return rowsToJson(list);
    }

    // Kept for the application; nothing here calls it. Without one a handler that does nothing is made and kept.
    std::shared_ptr<ZYRCallbackHandler> getCallbackHandler();
    void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler);

  protected:
    ZYRKeyGeneratorRow::Ptr makeSibling() const override;
    bool wrapsWriteFailures() const override { return true; }
    std::shared_ptr<ZYRDatabaseDelegate> delegateFor(bool mayLookUp) override;
    // The error code of the failure when no range has room; the generated package classes state their own.
    virtual int32_t notPopulatedCode() const { return kErrNotPopulated; }

  private:
    // The floor rows of the floor table (none without one).
    std::vector<Ptr> drawnFloors();
    // Records in the floor table that the range of `row` is drawn up to (not including) `next`.
    void recordFloor(const ZYRKeyGenerator& row, int64_t next, const std::vector<Ptr>& floors);

    std::u16string floorTable_;
    int64_t inMemoryLast_ = -1;  // guarded by lock_
    int64_t inMemoryNext_ = 0;   // guarded by lock_
    uint64_t blockEpoch_ = 0;    // guarded by lock_: the forgetDrawnBlocks count when the block was drawn
    std::shared_ptr<ZYRCallbackHandler> callbackHandler_;  // guarded by lock_
};

}  // namespace objectlayer
