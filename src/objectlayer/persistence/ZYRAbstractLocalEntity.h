// ZYRAbstractLocalEntity: a business object kept as one row of a package database table. It writes its row with
// insert, update and delete statements built from the class metadata (once per class, kept for the process),
// allocates generated keys, and reads a result-set row back into its attributes.
//
// The row frame (createCore, updateCore, deleteCore): the package lock for writing, the calling thread's
// connection, a transaction of its own unless the thread has one open (then the caller's, which only the caller
// ends), prepare, bind by position in attribute order, execute, set the flags. On every exit, normal or not: the
// statement is closed, its own transaction committed (or rolled back after a failure), the connection hold given
// back and the lock released. A ZYRPersistenceException is written to the call trace ("ZYRPersistenceException
// from createCore: -- <message>") and to the SQL trace ("exception is in createCore: <message>") on its way out;
// the object's flags change only on success.
//
// create, update and delete wrap the row operations in a call-trace record and a "PersistenceWrite" performance
// interval; save creates a new object, updates a dirty one and writes nothing otherwise.
//
// Statements (the table unquoted, every column in double quotes, one "?" per value):
//   insert into t("k","a","b") values (?,?,?)        every persistent attribute, large ones bound NULL
//   update t set "a"=?,"b"=? where "k"=? and "pending"=?   persistent, not large; key and "pending" in the where
//   delete from t where "k"=? and "pending"=?        every key attribute and "pending"
//
// Errors: ZYRPersistenceException 21020 (update of a new object), 21021 (delete of a new object), 3201 (no row
// inserted or updated), 21999 (an attribute type that cannot be bound), 21013 (a column type that cannot be read).
// Threads: any thread; each operation runs on the calling thread. The statement caches are shared and locked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "objectlayer/persistence/ZYRAbstractStructure.h"

namespace objectlayer {

class ZYRCFSCTraceRequest;
class ZYREntityMetaDataRBS;
class ZYRLocalEntityDelegate;
class ZYRQuery;
class ZYRObjectList;
class ZYRResultSetWrapper;
class ZYRStatementWrapper;
class ZYRStringList;

class ZYRAbstractLocalEntity : public ZYRAbstractStructure {
  public:
    static constexpr int32_t kErrUpdateNew = 21020;
    static constexpr int32_t kErrDeleteNew = 21021;
    static constexpr int32_t kErrUnbindable = 21999;
    static constexpr int32_t kErrUnreadable = 21013;

    // The statement kinds of bindCUD().
    enum class StatementType : int32_t { Insert = 0, Update = 1, Delete = 2 };

    // Generated key schemes of a key attribute.
    enum class KeyScheme : int32_t { None = 0, ServerId = 1, LocalId = 2, Guid = 3 };

    ZYRAbstractLocalEntity();
    ~ZYRAbstractLocalEntity() override;

    std::shared_ptr<ZYRClassDelegate> getEntityDelegate() const { return getClassDelegate(); }
    void setEntityDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate) { setClassDelegate(delegate); }
    // The entity record of the metadata; ZYRPersistenceException when the class metadata is not one.
    std::shared_ptr<ZYREntityMetaDataRBS> entityMetaData() const;

    // Creates when new, updates when dirty; then saves the cascading children. beforeSave() runs first.
    virtual void save();
    // Prepares the row before it is saved; nothing here (synchronisation-parameter entities fill theirs in).
    virtual void beforeSave() {}
    // The row operations with call trace and performance interval. delete_ is the entity operation "delete".
    virtual void create();
    virtual void update();
    virtual void delete_();
    // The row operations alone.
    void createCore();
    void updateCore();
    void deleteCore();
    // 21020 for "update", 21021 for "delete" when the object is new.
    void checkIsNew(std::u16string_view operation) const;
    // ZYRTextTooLongException (nothing written) when a string attribute's value is longer than its column keeps
    // whole (ZYRTextFit.h); the create and update of a row ask it before they write.
    void checkTextsFit();

    // The cached statements of the class (built on first use) and their builders.
    virtual std::u16string getCreateSQL();
    virtual std::u16string getUpdateSQL();
    virtual std::u16string getDeleteSQL();
    std::u16string generateCreateStatement() const;
    std::u16string generateUpdateStatement() const;
    std::u16string generateDeleteStatement() const;

    // Binds every parameter of one statement, in order.
    void bindCUD(ZYRStatementWrapper& statement, StatementType type);
    // Binds one attribute as parameter index + 1 and returns the new index; an attribute without a column is
    // skipped (index unchanged).
    int32_t bindToStatement(ZYRStatementWrapper& statement, const ZYRAttributeMetaDataRBS& attribute, int32_t index);

    // Assigns the missing generated keys (schemes 1 to 3).
    void generateKeys();
    // The key: the single key attribute's value; for a compound key a key object of the class's key class
    // (ZYRLocalEntityDelegate::getKeyObject) whose attributes of the key attributes' names carry the values, or,
    // when the class has no key class, a list of the key values in key order.
    platform::ObjectPtr i_pk();
    // The key as text: the single key's text form; for a compound key the key object's toString, or without a
    // key class the key texts, in key order, as "{a, b}".
    std::u16string pkToString();
    std::u16string keyToString() { return pkToString(); }

    // A new object of the class with this object's values and flags.
    std::shared_ptr<ZYRAbstractLocalEntity> cloneAll();

    // Reads the result set's current row: without names every persistent attribute that is neither large nor
    // lazily loaded, from column 1 on in attribute order; with names exactly the named ones, in that order.
    // Afterwards the object is neither new, dirty nor deleted.
    void bindNames(const std::shared_ptr<ZYRStringList>& names, ZYRResultSetWrapper& resultSet);
    virtual void bindAttributes(const ZYRObjectList& attributes, ZYRResultSetWrapper& resultSet, bool skipLazyLoad);
    void bindAttributesFromResultSet(ZYRResultSetWrapper& resultSet, const ZYRAttributeMetaDataRBS& attribute,
                                     int32_t index);

    // The call-trace record of one operation (level 1 plain, level 2 detail, otherwise nullptr) and its end.
    virtual std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& functionName);
    void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& context);

    // Reloads the object from its row through the class delegate's load (the relationships too, or with
    // refreshSelfOnly the object's own attributes only); a new object is left alone; 22400 when the row is gone.
    virtual void refresh();
    void refreshSelfOnly();

    // Cascade operation codes (the replicated entities add theirs: 4 to 9).
    static constexpr int32_t kCascadeDelete = 2;
    static constexpr int32_t kCascadeSave = 3;
    static constexpr int32_t kCascadeSubmit = 4;
    static constexpr int32_t kCascadeUpdateStatus = 5;
    static constexpr int32_t kCascadeUpdateReplayCounter = 6;
    static constexpr int32_t kCascadeCancel = 7;
    static constexpr int32_t kCascadeReplayFailed = 8;
    static constexpr int32_t kCascadeDeleteOriginalState = 9;

    // The walks over cascading relationships (see ZYRAbstractLocalEntityCascade.cpp). cascadeSave saves the
    // children held in memory; cascadeDelete loads the children and deletes those not yet deleted. A child that
    // fails ends the walk; the children before it, and the parent's own row, stay written.
    virtual void cascadeSave();
    virtual void cascadeDelete();
    // Whether a related object was found; 21999 for an unknown code.
    bool cascade(int32_t code, const platform::ObjectPtr& data, int64_t replayCounter);
    // Whether a cascading child waits to be sent: the children that cancelling this object's pending state would
    // cancel with it (a parent whose own values are unchanged may still carry its children's changes).
    bool hasPendingCascadeChildren();
    virtual void cascadeOpToChild(int32_t code, const platform::ObjectPtr& data, ZYRAbstractLocalEntity& child,
                                  int64_t replayCounter);
    // Sets the child's link back to this object unless it holds one. The walk takes a link it made away again
    // once the child is done.
    void setParent(const ZYRAttributeMetaDataRBS* relationship, ZYRAbstractLocalEntity& child);
    // The children of a to-many relationship from the database (never nullptr).
    std::shared_ptr<ZYRObjectList> getChildren(const ZYRAttributeMetaDataRBS& relationship, bool pendingOnly,
                                               bool leaveOutDisabled);
    std::shared_ptr<ZYRObjectList> getChildrenWithFilter(const ZYRAttributeMetaDataRBS& relationship,
                                                         bool pendingOnly, bool leaveOutDisabled,
                                                         bool leaveOutSubmitted);
    // The children's original-state copies (state 1 of the child's delegate); nullptr when the relationship has no
    // inverse attribute with a foreign key.
    std::shared_ptr<ZYRObjectList> getChildrenFromOS(const ZYRAttributeMetaDataRBS& relationship);
    // Restricts a child query to this parent: the child's foreign-key attribute i equals this object's key i (as
    // text), the tests joined with "and" and with the query's condition. Returns the query; 21999 for more names
    // than key attributes.
    std::shared_ptr<ZYRQuery> combineChildrenQuery(const std::shared_ptr<ZYRQuery>& query,
                                                   const std::shared_ptr<ZYRStringList>& names);

    // Default keys: an attribute may name a personalisation key (defaultKey) of the package's personalisation
    // parameters. isUserDefinedInPK: false without a default key; otherwise the parameters' boolean companion
    // "<key>UserDefined", and 21111 "<key>UserDefined attribute error in PK." when the parameters have none (or
    // one of another type, or the package has no parameters). getDefaultKey: nullptr without a default key; else
    // the key's value when it has one, nullptr when the key was given by the user, else the key's default value.
    static constexpr int32_t kErrUserDefinedInPK = 21111;
    bool isUserDefinedInPK(const ZYRAttributeMetaDataRBS& attribute);
    platform::ObjectPtr getDefaultKey(const ZYRAttributeMetaDataRBS& attribute) override;

    // An association not yet held is loaded from the database when `load` is set and the object has a row.
    platform::ObjectPtr getAttributeObject(int32_t id, bool load) override;
    using ZYRAbstractStructure::getAttributeObject;
    // With isOld false the cascading relationships are written too.
    using ZYRAbstractStructure::writeJson;
    void writeJson(ZYRJsonObject& json, bool isOld) override;
    void writeJsonAssociation(ZYRJsonObject& json, const ZYRAttributeMetaDataRBS& relationship) override;

  private:
    // The children whose JSON the last writeJson put in: their large values are handles that stream from their
    // rows through the child objects, so the objects live until the next writeJson (the operation record is
    // written after the JSON is made).
    std::vector<std::shared_ptr<ZYRObjectList>> jsonChildren_;

    // The key object of a compound key with this object's key values, nullptr when the class has no key class;
    // 22100 when the key class lacks an attribute of a key attribute's name.
    std::shared_ptr<ZYRAbstractStructure> compositeKeyObject(const ZYRObjectList& keys);

    // The child entity of a relationship and the match of its foreign key with this object's key.
    struct ChildMatch {
        std::shared_ptr<ZYREntityMetaDataRBS> entity;
        std::shared_ptr<ZYRLocalEntityDelegate> delegate;
        std::shared_ptr<ZYRStringList> names;
        std::shared_ptr<ZYRObjectList> values;
    };
    // False when the relationship has no inverse attribute with a foreign key, or its child entity has no class
    // that makes objects (known at catalogue level only).
    bool childMatch(const ZYRAttributeMetaDataRBS& relationship, ChildMatch& match);

    // No parent link was made.
    static constexpr int32_t kNoLink = -1;
    // setParent, giving the inverse attribute's id when it set the link.
    int32_t linkParent(const ZYRAttributeMetaDataRBS* relationship, ZYRAbstractLocalEntity& child);
    static void unlinkParent(int32_t inverseId, ZYRAbstractLocalEntity& child);
    void applyToChild(const ZYRAttributeMetaDataRBS* relationship, bool linksParent, int32_t code,
                      const platform::ObjectPtr& data, ZYRAbstractLocalEntity& child, int64_t replayCounter);

    enum class RowOperation { Create, Update, Delete };
    void rowFrame(RowOperation operation);
    void tracedFrame(RowOperation operation);
    // The name the statement caches and the trace use: the class delegate's (generated class) name.
    std::u16string cacheName() const;
};

// The base of read-only entities (pull queries, operation replays) and of the replicated entities.
class ZYRAbstractROEntity : public ZYRAbstractLocalEntity {
  public:
    static constexpr int32_t kErrNotSingleKey = 21109;
    static constexpr int32_t kErrMultipleDownloadStates = 21110;

    // The downloaded copy of the object's row, or nullptr; 21109 unless the key has exactly one attribute,
    // 21110 when more than one row matches.
    virtual std::shared_ptr<ZYRAbstractLocalEntity> i_getDownloadState();
};

}  // namespace objectlayer
