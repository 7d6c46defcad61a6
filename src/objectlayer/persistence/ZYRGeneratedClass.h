// The hand-written side of the generated package classes: what a generated class states about itself (its class
// table, ZYRGeneratedClass), the per-class singletons (metadata and class delegate), the package binding through
// which every class of a package reaches its package database object, and the class-level operations that every
// kind shares (finders with their call-trace records, find and load, object queries, pending objects, JSON lists,
// subscriptions). The code generator (tools/codegen) writes, per class, one constant ZYRGeneratedClass and thin
// typed members that call into these functions; the logic lives here once.
//
// Package binding. Each package has one ZYRGeneratedPackage (a function-local static of the generated package
// file). The package database class binds itself when it builds its delegate and then makes every class delegate
// of the package through makeDelegate(). A class delegate made for an earlier binding (a test's earlier database)
// is made again at its next use, so the singletons always serve the bound package object.
//
// Errors: the class delegate's and the database's exceptions pass unchanged; find() logs "fail in <class>--find:
// <name>:<reason>" to the call trace and raises again; a class of an unbound package raises
// ZYRPersistenceException kErrNoPackage.
// Threads: the metadata singleton is made once (std::call_once); the delegate under the class state's mutex;
// everything else runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRMetaDataDescriptors.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRAbstractLocalEntity;
class ZYRAbstractStructure;
class ZYRCallbackHandler;
class ZYRClassDelegate;
class ZYRClassMetaDataRBS;
class ZYRDatabaseDelegate;
class ZYRJsonArray;
class ZYRObjectList;
class ZYRQuery;
class ZYRQueryResultSet;

// The take of a finder called without skip and take: the largest 32-bit value.
inline constexpr int32_t kGeneratedTakeAll = 2147483647;

// The package object that the generated classes of one package work with.
class ZYRGeneratedPackage {
  public:
    static constexpr int32_t kErrNoPackage = 21999;

    explicit ZYRGeneratedPackage(std::u16string_view name) : name_(name) {}
    ZYRGeneratedPackage(const ZYRGeneratedPackage&) = delete;
    ZYRGeneratedPackage& operator=(const ZYRGeneratedPackage&) = delete;

    // Binds the package database object (held weakly); a new object makes every class delegate anew.
    void bind(const std::shared_ptr<ZYRAbstractDBRBS>& database);
    // The bound object; kErrNoPackage when none is bound or it is gone.
    std::shared_ptr<ZYRAbstractDBRBS> database() const;
    // Counts the bindings: a class delegate made under another count is stale.
    uint64_t generation() const;
    std::u16string_view name() const { return name_; }

  private:
    std::u16string_view name_;
    mutable std::mutex mutex_;
    std::weak_ptr<ZYRAbstractDBRBS> database_;  // guarded by mutex_
    uint64_t generation_ = 0;                   // guarded by mutex_
};

// How a plain create, update or delete of a replicated entity behaves, as its model states it.
enum class ZYRPlainOperation : uint8_t {
    Unsupported,  // fails as an unrecognised operation
    Supported,    // the template's form (create / update keeping a pending create's record / delete with withdrawal)
    Base,         // the base class's own (an entity without operations of that kind)
};

struct ZYRGeneratedClass;

// A parent's one-to-many relationship, as its class states it.
struct ZYRGeneratedChildren {
    int32_t attributeId = 0;                        // the list attribute ("NOTIFCOMMENTSs")
    const ZYRGeneratedClass& (*child)() = nullptr;  // the child class
    std::size_t childFinder = 0;                    // its get<R>s_for_<PARENT> among the child's queries
    std::u16string_view fkAttribute{};              // the child's foreign-key attribute ("NOTIFICATION1FK")
    int32_t childRoleId = 0;                        // the child's reference to this parent
    bool backReferenceOnLoad = true;                // loading the list gives each child this object as parent
};

// An attribute a child copies from its parent when the parent is set.
struct ZYRCopiedAttribute {
    int32_t attributeId = 0;
    int32_t parentAttributeId = 0;
};

// A child's reference to its parent (the role "NOTIFICATION1"), with its foreign key and resolved flag.
struct ZYRGeneratedParent {
    int32_t roleId = 0;
    int32_t fkId = 0;
    int32_t validId = 0;
    const ZYRGeneratedClass& (*parent)() = nullptr;
    std::span<const ZYRCopiedAttribute> copies{};
};

// A named, typed column of a result-set finder's rows.
struct ZYRGeneratedResultColumn {
    std::u16string_view name{};  // "x.CODIGMES", "(x.*)"
    std::u16string_view type{};  // a ZYRDataType name
};

// One named query of the model.
struct ZYRGeneratedQuery {
    std::u16string_view name{};  // the trace's function name
    // List finders: the stored text, run as "select " + text. Single finders: the statement as it stands.
    std::u16string_view text{};
    std::span<const std::u16string_view> parameterTypes{};  // ZYRDataType names, in placeholder order
    bool single = false;
    // Result-set finders: the columns of the rows, in select-list order (empty for the finders of objects).
    std::span<const ZYRGeneratedResultColumn> resultColumns{};
};

// The per-class state behind the singletons.
struct ZYRGeneratedState {
    std::once_flag metadataOnce;
    std::shared_ptr<ZYRClassMetaDataRBS> metadata;
    std::mutex delegateMutex;
    std::shared_ptr<ZYRClassDelegate> delegate;  // guarded by delegateMutex
    uint64_t generation = 0;                     // guarded by delegateMutex
};

// What a generated class states about itself. Constant data; the generator writes one per class.
struct ZYRGeneratedClass {
    std::u16string_view className{};   // "ZYR_KOLVAPDV_HEAD_LDCTRL": class-delegate and call-trace name
    std::u16string_view entityName{};  // "PDV_HEAD_LDCTRL": the metadata name
    const ZYRClassDescriptor* descriptor = nullptr;
    ZYRGeneratedPackage& (*package)() = nullptr;
    ZYRGeneratedState& (*state)() = nullptr;

    // Every stored statement of the class's named queries (the derived child finders included), in model order.
    std::span<const ZYRGeneratedQuery> queries{};
    // The relationships whose both ends are generated: the lists of a parent, the references of a child.
    std::span<const ZYRGeneratedChildren> children{};
    std::span<const ZYRGeneratedParent> parents{};
    // A replicated class whose model has no create, update or delete operation keeps no record: its last operation
    // is its pending change alone.
    bool recordFree = false;

    // Replicated entities: the operation-record attributes and the plain operations.
    int32_t recordId = 0;      // cvpOperation
    int32_t recordLobsId = 0;  // cvpOperationLobs
    ZYRPlainOperation plainCreate = ZYRPlainOperation::Unsupported;
    ZYRPlainOperation plainUpdate = ZYRPlainOperation::Unsupported;
    ZYRPlainOperation plainDelete = ZYRPlainOperation::Unsupported;
    // The key that a surrogate-key setter marks new instead of dirty (0: none).
    int32_t surrogateKeyId = 0;

    // List finder text of findAll:take: (after "select "); pull queries also the findSub statement.
    std::u16string_view findAllText{};
    std::u16string_view findSubText{};

    // Subscription companions. For a root: its three companions and the registry name of its synchronisation
    // parameters ("PDV_HEAD_LDCTRLSynchronizationParameters"). For a pull query, the subscription and the
    // synchronisation parameters: the parameter attribute (SyncpUseridParam / SyncpUserid), the user-name
    // attribute of a pull query, and the "UserDefined" companion of the synchronisation parameters.
    const ZYRGeneratedClass* pullQuery = nullptr;
    const ZYRGeneratedClass* subscription = nullptr;
    std::u16string_view synchronizationParametersName{};
    int32_t parameterId = 0;
    int32_t userNameId = 0;
    int32_t parameterUserDefinedId = 0;
    std::u16string_view defaultKey{};  // the personalisation key of the parameter ("PK_USERID")

    // Personalisation parameters: the client-only table of the client keys ("co_kolva_1_0_clientpersonalization").
    std::u16string_view clientKeyTable{};
};

namespace generated {

using ObjectListPtr = std::shared_ptr<ZYRObjectList>;

// The singletons.
std::shared_ptr<ZYRClassMetaDataRBS> metaData(const ZYRGeneratedClass& info);
std::shared_ptr<ZYRClassDelegate> delegate(const ZYRGeneratedClass& info);
// Makes the class's delegate of its kind for the package's delegate and database (the package database class
// calls it for every class while it builds its delegate) and keeps it as the singleton.
std::shared_ptr<ZYRClassDelegate> makeDelegate(const ZYRGeneratedClass& info,
                                               const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                                               const std::shared_ptr<ZYRAbstractDBRBS>& database);

// Sets the metadata and the delegate of a new object of the class.
void initObject(const ZYRGeneratedClass& info, ZYRAbstractStructure& object);

// The value of the package's personalisation key, or nullptr (no key, no personalisation class, no value).
platform::ObjectPtr personalizationValue(const ZYRGeneratedClass& info, std::u16string_view key);

// Finders. Values are boxed (nullptr binds NULL), one per parameter type of the query.
ObjectListPtr findList(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                       std::span<const platform::ObjectPtr> values, int32_t skip, int32_t take);
std::shared_ptr<ZYRAbstractLocalEntity> findSingle(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                                                   std::span<const platform::ObjectPtr> values);
ObjectListPtr findAll(const ZYRGeneratedClass& info, int32_t skip, int32_t take);
// A result-set finder: the rows of "select " + text as values of the query's result columns (every row read, no
// open cursor). Traced like a list finder, with the number of rows.
std::shared_ptr<ZYRQueryResultSet> findResultSet(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                                                 std::span<const platform::ObjectPtr> values, int32_t skip,
                                                 int32_t take);
// The object of the key, or nullptr; traced as "find".
std::shared_ptr<ZYRAbstractLocalEntity> find(const ZYRGeneratedClass& info, const platform::ObjectPtr& key);
// The same for the values of a key of several parts, in key order; the trace record's context is the key text.
std::shared_ptr<ZYRAbstractLocalEntity> findWithKeys(const ZYRGeneratedClass& info, const ObjectListPtr& keys,
                                                     const std::optional<std::u16string>& keyText);
// The object of a composite key's key object (its attribute values, in the key class's order, which is the key
// order), or nullptr; the trace record's context is the key object's text.
std::shared_ptr<ZYRAbstractLocalEntity> findWithKeyObject(const ZYRGeneratedClass& info,
                                                          const std::shared_ptr<ZYRAbstractStructure>& key);
// The object of the key; ZYRObjectNotFoundException 22400 when there is none.
std::shared_ptr<ZYRAbstractLocalEntity> load(const ZYRGeneratedClass& info, const platform::ObjectPtr& key);
ObjectListPtr findWithQuery(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRQuery>& query);
int32_t getSize(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRQuery>& query);

// The values text of a finder's trace record: each value's text and ";", then "skip=%d;" and "take=%d" for a skip
// and take of 0 or more.
std::u16string traceValues(std::span<const platform::ObjectPtr> values, int32_t skip, int32_t take);

// Replicated classes.
ObjectListPtr getPendingObjects(const ZYRGeneratedClass& info);
ObjectListPtr getPendingObjects(const ZYRGeneratedClass& info, int32_t skip, int32_t take);
void submitPendingOperations(const ZYRGeneratedClass& info);
void cancelPendingOperations(const ZYRGeneratedClass& info);
std::shared_ptr<ZYRCallbackHandler> callbackHandler(const ZYRGeneratedClass& info);
void registerCallbackHandler(const ZYRGeneratedClass& info, std::shared_ptr<ZYRCallbackHandler> handler);

// JSON lists: fromJSONList gives nullptr for nullptr, toJSONList an empty array; otherwise one object per element,
// in order.
ObjectListPtr fromJSONList(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRJsonArray>& array);
std::shared_ptr<ZYRJsonArray> toJSONList(const ZYRGeneratedClass& info, const ObjectListPtr& list);

// Subscription roots (info is the root's).
ObjectListPtr getSubscriptions(const ZYRGeneratedClass& root);
void addSubscription(const ZYRGeneratedClass& root, const std::shared_ptr<platform::Object>& subscription);
void removeSubscription(const ZYRGeneratedClass& root, const std::shared_ptr<platform::Object>& subscription);
std::shared_ptr<ZYRAbstractLocalEntity> getSynchronizationParameters(const ZYRGeneratedClass& root);
// The pull-query row of the user and value, or nullptr (findSub:withSyncpUserid:).
std::shared_ptr<ZYRAbstractLocalEntity> findSub(const ZYRGeneratedClass& pullQuery,
                                                const std::optional<std::u16string>& user,
                                                const std::optional<std::u16string>& value);

// Boxing of finder arguments.
inline platform::ObjectPtr boxValue(const std::u16string& value) {
    return platform::box(value);
}
inline platform::ObjectPtr boxValue(const std::optional<std::u16string>& value) {
    return value ? platform::ObjectPtr(platform::box(*value)) : nullptr;
}
inline platform::ObjectPtr boxValue(const platform::ObjectPtr& value) {
    return value;
}
inline platform::ObjectPtr boxValue(int64_t value) {
    return platform::box(value);
}
inline platform::ObjectPtr boxValue(int32_t value) {
    return platform::box(value);
}
inline platform::ObjectPtr boxValue(bool value) {
    return platform::box(value);
}
inline platform::ObjectPtr boxValue(const platform::Decimal& value) {
    return ZYRDecimalBox::box(value);
}
inline platform::ObjectPtr boxValue(const std::optional<platform::Decimal>& value) {
    return value ? platform::ObjectPtr(ZYRDecimalBox::box(*value)) : nullptr;
}
inline platform::ObjectPtr boxValue(platform::Date value) {
    return platform::box(value);
}
inline platform::ObjectPtr boxValue(const std::optional<platform::Date>& value) {
    return value ? platform::ObjectPtr(platform::box(*value)) : nullptr;
}

}  // namespace generated

// The class-level face of a generated class over its runtime base (ZYRGeneratedEntityRBS and the others).
// Self provides info() and state(); this adds the factory and the singletons. A base that makes its objects itself
// (a package's key generators: each one registered, or the one local generator) offers makeInstance(), which the
// factory then calls.
template <typename Self, typename Base>
class ZYRGeneratedClassBase : public Base {
  public:
    // A new object, with the class's metadata and delegate (or the base's own).
    static std::shared_ptr<Self> getInstance() {
        if constexpr (requires { Base::makeInstance(); }) {
            return Base::makeInstance();
        } else {
            auto object = std::make_shared<Self>();
            object->initGenerated(Self::info());
            return object;
        }
    }
    static platform::ObjectPtr newObject() { return getInstance(); }
    static std::shared_ptr<ZYRClassMetaDataRBS> metaData() { return generated::metaData(Self::info()); }
    static std::shared_ptr<typename Base::Delegate> delegate() {
        return std::dynamic_pointer_cast<typename Base::Delegate>(generated::delegate(Self::info()));
    }
    std::shared_ptr<ZYRClassMetaDataRBS> getClassMetaData() const { return metaData(); }
    static generated::ObjectListPtr fromJSONList(const std::shared_ptr<ZYRJsonArray>& array) {
        return generated::fromJSONList(Self::info(), array);
    }
    static std::shared_ptr<ZYRJsonArray> toJSONList(const generated::ObjectListPtr& list) {
        return generated::toJSONList(Self::info(), list);
    }
};

// The class operations of a replicated class's pending rows and callback handler, for the hand-written base
// templates of system classes (the generator writes them into the classes it makes).
template <typename Self>
struct ZYRGeneratedPendingStatics {
    static generated::ObjectListPtr getPendingObjects() { return generated::getPendingObjects(Self::info()); }
    static generated::ObjectListPtr getPendingObjects(int32_t skip, int32_t take) {
        return generated::getPendingObjects(Self::info(), skip, take);
    }
    static void submitPendingOperations() { generated::submitPendingOperations(Self::info()); }
    static void cancelPendingOperations() { generated::cancelPendingOperations(Self::info()); }
    static std::shared_ptr<ZYRCallbackHandler> callbackHandler() { return generated::callbackHandler(Self::info()); }
    static void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
        generated::registerCallbackHandler(Self::info(), std::move(handler));
    }
};

}  // namespace objectlayer
