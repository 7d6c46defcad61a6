// ZYRLocalEntityDelegate: the class delegate of a client entity and the read paths of the entity layer: the
// object-query finder, the literal-SQL finders of named queries, key lookups, row counts, typed parameter binding
// and the turning of result rows into new objects. Nothing here writes.
//
// Every finder holds the package lock for reading and the calling thread's connection from before its statement
// is prepared until its result set and statement are closed, and gives both back on every exit.
//
// Errors (ZYRPersistenceException unless named): findWithQuery, getSize, findWithSQL and getEntity replace any
// failure by 21012 whose cause is the caught one (written to the call trace first); findEntities,
// findEntityWithKeys and load pass theirs unchanged: 21107 names and values of different lengths, 22100
// (ZYRNoSuchAttributeException) an unknown name, 21122 a wrong number of key values, 21119 more than one row for
// a key, 22400 (ZYRObjectNotFoundException) no row for load, 21123 a type that cannot be bound.
// Threads: any thread; the cached find-all statement is built under a lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/query/ZYRQuery.h"

namespace objectlayer {

class ZYRAbstractLocalEntity;
class ZYRAbstractStructure;
class ZYRCFSCTraceRequest;
class ZYRDataType;
class ZYREntityMetaDataRBS;
class ZYRObjectList;
class ZYRQueryResultSet;
class ZYRStatementWrapper;
class ZYRStringList;

class ZYRLocalEntityDelegate : public ZYRClassDelegate {
  public:
    static constexpr int32_t kErrFinder = 21012;
    static constexpr int32_t kErrNamesAndValues = 21107;
    static constexpr int32_t kErrTooManyRows = 21119;
    static constexpr int32_t kErrKeyCount = 21122;
    static constexpr int32_t kErrUnbindable = 21123;
    static constexpr int32_t kErrKeyObject = 21999;

    using ObjectListPtr = std::shared_ptr<ZYRObjectList>;
    using DataTypePtr = std::shared_ptr<ZYRDataType>;

    static std::shared_ptr<ZYRLocalEntityDelegate> delegateWithName(
        std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
        const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database);

    // The entity metadata; ZYRPersistenceException when the class has none.
    std::shared_ptr<ZYREntityMetaDataRBS> entityMetaData() const;

    // The object query: a select list without "*" gets the missing key attributes and loses the large ones.
    ObjectListPtr findWithQuery(const ZYRQuery::Ptr& query);
    // The number of rows of the query, counted by stepping through them.
    int32_t getSize(const ZYRQuery::Ptr& query);
    // Literal SQL with typed parameters, bound by position; `names` (may be empty: every attribute) are the
    // attributes of the result columns in order. Skip and take go to the connection.
    ObjectListPtr findWithSQL(const std::u16string& sql, int32_t skip, int32_t take);
    ObjectListPtr findWithSQL(const std::u16string& sql, const ObjectListPtr& types, const ObjectListPtr& values,
                              const std::shared_ptr<ZYRStringList>& names, int32_t skip = 0, int32_t take = 0);
    // The same SQL read as typed rows, not objects: a result set with the column names and types, filled from the
    // open cursor. Failures as findWithSQL (21012 with the cause).
    std::shared_ptr<ZYRQueryResultSet> findWithSQL(const std::u16string& sql, const ObjectListPtr& types,
                                                   const ObjectListPtr& values,
                                                   const std::shared_ptr<ZYRStringList>& columns,
                                                   const ObjectListPtr& columnTypes, int32_t skip, int32_t take);

    // The objects whose named attributes equal the values (every row without names).
    virtual ObjectListPtr findEntities(const std::shared_ptr<ZYRStringList>& names, const ObjectListPtr& values);
    // Entity states of findEntities with a state.
    static constexpr int32_t kStateCurrent = 0;
    static constexpr int32_t kStateOriginal = 1;
    static constexpr int32_t kStateDownload = 2;
    // As findEntities in one state of the rows. A client table has one row per key, which is its current and
    // downloaded state at once, and no original-state copies (an empty list); the replicated delegate filters.
    virtual ObjectListPtr findEntities(const std::shared_ptr<ZYRStringList>& names, const ObjectListPtr& values,
                                       int32_t entityState);
    ObjectListPtr findEntitiesWithParams(const std::u16string& name, const platform::ObjectPtr& value);
    // The one object of the key values (in key-list order), or nullptr.
    std::shared_ptr<ZYRAbstractLocalEntity> findEntityWithKeys(const ObjectListPtr& values);
    std::shared_ptr<ZYRAbstractLocalEntity> findEntityWithKey(const platform::ObjectPtr& value);
    // The object of the key (a key object, a list of values or one value); 22400 when there is none.
    std::shared_ptr<ZYRAbstractLocalEntity> load(const platform::ObjectPtr& key);
    // A key as its list of values: a key object's attribute values in attribute order, a list as it is, one
    // value as a one-element list.
    static ObjectListPtr fromKey(const platform::ObjectPtr& key);

    // A new, empty object of the class with its metadata.
    std::shared_ptr<ZYRAbstractLocalEntity> getEntity();
    // A new, empty key object of the class's composite key class: the registered class (ZYRClassRegistry) named by
    // the package name of the database metadata followed by the entity's keyClass. nullptr when the entity names
    // no key class or no such class is registered; 21999 "getKeyObject exception" (the failure as cause) when
    // making it fails or the class makes no structure.
    std::shared_ptr<ZYRAbstractStructure> getKeyObject();

    // Executes the statement and reads every row into a new object; the statement is the caller's to close.
    ObjectListPtr readResultSet(ZYRStatementWrapper& statement, const ZYRObjectList& attributes);
    // The same with a step on each new object before it is bound; failures are traced under `operation`.
    ObjectListPtr readResultSet(ZYRStatementWrapper& statement, const ZYRObjectList& attributes,
                                const std::function<void(ZYRAbstractLocalEntity&)>& beforeBind,
                                const char16_t* operation);

    // The cached find-all statement and its attribute list (built on first use).
    ObjectListPtr findAllAttrList();
    ObjectListPtr relationAttrList();
    std::u16string findAllQuery();
    std::u16string constructQueryString(const ZYRObjectList& attributes) const;

    // Binds parameter i + 1 with type i and value i, stopping at the first type without a value.
    static void bindParameterInStmtWrapper(ZYRStatementWrapper& statement, const ObjectListPtr& types,
                                           const ObjectListPtr& values);
    // One parameter by its type code; nullptr binds NULL; 21123 for a type that is not a plain value.
    static void bindParameterInStmtWrapper(ZYRStatementWrapper& statement, int32_t index, const ZYRDataType& type,
                                           const platform::ObjectPtr& value);

    std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& functionName) const;
    static void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& sql,
                                   int32_t rows);

  private:
    void setupAttributeLists();

    std::mutex listsMutex_;
    ObjectListPtr findAllAttrList_;               // guarded by listsMutex_
    ObjectListPtr relationAttrList_;              // guarded by listsMutex_
    std::optional<std::u16string> findAllQuery_;  // guarded by listsMutex_
};

}  // namespace objectlayer
