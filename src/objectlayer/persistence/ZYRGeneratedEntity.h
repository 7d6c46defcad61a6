// The runtime bases of the generated classes, one per kind: a generated class derives from
// ZYRGeneratedClassBase<Self, one of these> and adds only typed members over the attribute ids of its model.
//
//   ZYRGeneratedEntityRBS                 replicated entity (ZYREntityDelegate): default and named operations, the
//                                         operation record {"cvp_name", "cvp_params"} in "cvpOperation"
//   ZYRGeneratedLocalEntity               local entity (ZYRLocalEntityDelegate)
//   ZYRGeneratedPullQuery                 <class>_pull_pq (ZYREntityDelegate); a new object takes its parameter
//                                         from the personalisation key
//   ZYRGeneratedSynchronizationParameters <class>SynchronizationParameters (ZYRSyncParamEntityDelegate)
//   ZYRGeneratedStructure                 subscription, key and operation-parameter structures (ZYRClassDelegate)
//
// Attribute values live in the base's value store, keyed by attribute id; a setter marks the object dirty when the
// value changes (equal values are the same value here: texts are values, not objects).
//
// Relationships. A parent keeps each child list once fetched (through the child class's get<R>s_for_<PARENT>
// finder, which has the pending filter) until clearRelationshipObjects or set<R>s; a child holds its parent weakly
// (a parent's lists hold the children, so a strong reference back would keep both alive for ever): a parent that
// is gone reads as unset and is looked up again from the foreign key. Setting a parent stores its key as the
// foreign key and copies the attributes the model names, without marking the child dirty.
//
// Errors: the unsupported plain operations and unknown ids fail as unrecognised operations; a named operation that
// fails before its commit rolls its transaction back, restores the object's state and raises the failure again.
// Threads: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRAbstractSynchronizationParameters.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"

namespace objectlayer {

class ZYRBigString;
class ZYRJsonObject;
class ZYRQuery;

// What a generated row offers its parent: the parent reference of one of its roles.
class ZYRGeneratedLinked {
  public:
    virtual ~ZYRGeneratedLinked() = default;
    // set<ROLE>:: (parent, fromParent): see ZYRGeneratedRow.
    virtual void setParentLink(int32_t roleId, const std::shared_ptr<ZYRAbstractLocalEntity>& parent,
                               bool fromParent) = 0;
};

namespace generated {
// The template's debugging text: "\t<ENTITY> = \n", a line "\t    <name> = <value>," per attribute, then the flags.
std::u16string toString(ZYRAbstractStructure& object, std::u16string_view entityName);
// Stores a new surrogate key: a different value marks the object new, never dirty.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int64_t value);
// Stores a new key part of 32 bits the same way.
void setIntKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int32_t value);
// The same for a text key (a property's key, a user name); a key not yet set differs from every text.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, const std::u16string& value);
// A row whose text columns are exactly as wide as the model states them ("varchar(10)" for ten characters) can
// hold fewer characters than its attributes allow: the database would cut a longer text to the column, and a cut
// key names another row. Before it is written, every text of `object` is measured against its column's width in
// stored (UTF-8) bytes; a text that does not fit raises kErrTextTooWide naming entity, attribute and width, and
// nothing is written.
inline constexpr int32_t kErrTextTooWide = 21022;
void refuseTextsWiderThanTheirColumns(ZYRAbstractLocalEntity& object);
// refresh of a row whose key the caller supplies: a new object reads the row that its key names, and raises the
// object-not-found error when there is none (a key not yet set names none); the object stays new then.
void refreshTheRowTheKeyNames(ZYRAbstractLocalEntity& object);
// The single key as a 64-bit value (0 for none).
int64_t primaryKey(ZYRAbstractLocalEntity& object);
// The single key as a text (none for none).
std::optional<std::u16string> primaryKeyText(ZYRAbstractLocalEntity& object);
// The log records of the row `object` of the class `info` through the package's log-record class, newest request
// first (ZYRGeneratedLogRecord.h); an empty list when it has none.
std::shared_ptr<ZYRObjectList> getLogRecords(const ZYRGeneratedClass& info, ZYRAbstractLocalEntity& object);

// The weak parent reference of one role: `held` tells a parent that is gone from one never set.
struct ParentLink {
    int32_t roleId = 0;
    std::weak_ptr<ZYRAbstractLocalEntity> parent;
    bool held = false;
};
using ParentLinks = std::vector<ParentLink>;

// The relationship ends of a class by attribute id (nullptr for another id).
const ZYRGeneratedChildren* childrenEnd(const ZYRGeneratedClass& info, int32_t id);
const ZYRGeneratedParent* parentEnd(const ZYRGeneratedClass& info, int32_t id);
// <R>s:: : the kept list, fetched first when there is none (and, by the end's switch, each child given this
// object as its parent without marking it dirty), then filtered.
std::shared_ptr<ZYRObjectList> children(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                                        bool pendingOnly, bool noDisableSubmit);
// set<R>s: keeps the list; no dirty marking.
void setChildren(ZYRAbstractLocalEntity& self, int32_t id, const std::shared_ptr<ZYRObjectList>& list);
// The list itself with both flags false; else a new list of the children that are pending (pendingOnly) and
// whose submission is not disabled (noDisableSubmit), in order.
std::shared_ptr<ZYRObjectList> filterChildren(const std::shared_ptr<ZYRObjectList>& list, bool pendingOnly,
                                              bool noDisableSubmit);
// get<R>sFilterBy:skip:take: and get<R>sSize: the query restricted to this parent's children (the caller's query
// object is changed in place), with its skip and take.
std::shared_ptr<ZYRObjectList> childrenFilterBy(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                                                const std::shared_ptr<ZYRQuery>& query, int32_t skip, int32_t take);
int32_t childrenSize(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                     const std::shared_ptr<ZYRQuery>& query);
// <ROLE>: the kept parent; when none is kept (never resolved, or gone), the parent of the foreign key.
std::shared_ptr<ZYRAbstractLocalEntity> parentOf(ZYRAbstractLocalEntity& self, const ZYRGeneratedParent& end,
                                                 ParentLink& link);
// set<ROLE>::.
void setParent(ZYRAbstractLocalEntity& self, const ZYRGeneratedParent& end, ParentLink& link,
               const std::shared_ptr<ZYRAbstractLocalEntity>& parent, bool fromParent);
// clearRelationshipObjects: drops every kept list and parent reference.
void clearRelationships(ZYRAbstractLocalEntity& self, const ZYRGeneratedClass& info, ParentLinks& links);
}  // namespace generated

// The members every generated row class has over its object-layer base.
template <typename Base>
class ZYRGeneratedRow : public Base, public ZYRGeneratedLinked {
  public:
    const ZYRGeneratedClass& info() const { return *info_; }
    int64_t _pk() { return generated::primaryKey(*this); }
    std::u16string toString() override { return generated::toString(*this, info_->entityName); }
    void clearRelationshipObjects() {
        if (info_)
            generated::clearRelationships(*this, *info_, links_);
    }
    // The records whose component is the entity's name and whose entity key is this row's key text.
    std::shared_ptr<ZYRObjectList> getLogRecords() { return generated::getLogRecords(*info_, *this); }

    // Parent side, by the list attribute's id.
    std::shared_ptr<ZYRObjectList> children(int32_t id, bool pendingOnly, bool noDisableSubmit) {
        return generated::children(*this, childrenOf(id), pendingOnly, noDisableSubmit);
    }
    void setChildren(int32_t id, const std::shared_ptr<ZYRObjectList>& list) {
        (void)childrenOf(id);
        generated::setChildren(*this, id, list);
    }
    static std::shared_ptr<ZYRObjectList> filterChildren(const std::shared_ptr<ZYRObjectList>& list, bool pendingOnly,
                                                         bool noDisableSubmit) {
        return generated::filterChildren(list, pendingOnly, noDisableSubmit);
    }
    std::shared_ptr<ZYRObjectList> childrenFilterBy(int32_t id, const std::shared_ptr<ZYRQuery>& query, int32_t skip,
                                                    int32_t take) {
        return generated::childrenFilterBy(*this, childrenOf(id), query, skip, take);
    }
    int32_t childrenSize(int32_t id, const std::shared_ptr<ZYRQuery>& query) {
        return generated::childrenSize(*this, childrenOf(id), query);
    }

    // Child side, by the role's id.
    std::shared_ptr<ZYRAbstractLocalEntity> parentOf(int32_t roleId) {
        return generated::parentOf(*this, parentOfRole(roleId), linkOf(roleId));
    }
    void setParentLink(int32_t roleId, const std::shared_ptr<ZYRAbstractLocalEntity>& parent,
                       bool fromParent) override {
        generated::setParent(*this, parentOfRole(roleId), linkOf(roleId), parent, fromParent);
    }

    // The relationship attributes: a list with `load` is <R>s, without it the kept list; a role with `load` is
    // <ROLE>, without it the kept parent. Setting goes through set<R>s: and set<ROLE>:.
    platform::ObjectPtr getAttributeObject(int32_t id, bool load) override {
        if (info_) {
            if (const auto* end = generated::childrenEnd(*info_, id))
                return load ? platform::ObjectPtr(generated::children(*this, *end, false, false))
                            : ZYRAbstractStructure::getAttributeObject(id, false);
            if (const auto* end = generated::parentEnd(*info_, id))
                return load ? platform::ObjectPtr(generated::parentOf(*this, *end, linkOf(id)))
                            : platform::ObjectPtr(linkOf(id).parent.lock());
        }
        return Base::getAttributeObject(id, load);
    }
    using Base::getAttributeObject;
    void setAttributeObject(int32_t id, platform::ObjectPtr value) override {
        if (info_) {
            if (generated::childrenEnd(*info_, id)) {
                generated::setChildren(*this, id, std::dynamic_pointer_cast<ZYRObjectList>(value));
                return;
            }
            if (const auto* end = generated::parentEnd(*info_, id)) {
                generated::setParent(*this, *end, linkOf(id), std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(value),
                                     false);
                return;
            }
        }
        Base::setAttributeObject(id, std::move(value));
    }

  protected:
    // Keeps the class table and gives the object the class's metadata and delegate.
    void bindInfo(const ZYRGeneratedClass& info) {
        info_ = &info;
        generated::initObject(info, *this);
    }

    const ZYRGeneratedClass* info_ = nullptr;

  private:
    const ZYRGeneratedChildren& childrenOf(int32_t id) const {
        const auto* end = info_ ? generated::childrenEnd(*info_, id) : nullptr;
        if (!end)
            this->unrecognized(u"children");
        return *end;
    }
    const ZYRGeneratedParent& parentOfRole(int32_t id) const {
        const auto* end = info_ ? generated::parentEnd(*info_, id) : nullptr;
        if (!end)
            this->unrecognized(u"parent");
        return *end;
    }
    generated::ParentLink& linkOf(int32_t roleId) {
        for (generated::ParentLink& link : links_) {
            if (link.roleId == roleId)
                return link;
        }
        links_.push_back({roleId, {}, false});
        return links_.back();
    }

    generated::ParentLinks links_;
};

class ZYRGeneratedEntityRBS : public ZYRGeneratedRow<ZYRAbstractEntityRBS> {
  public:
    using Delegate = ZYREntityDelegate;
    // The operation kinds of invokeOperationWithParametersWithOp.
    static constexpr int32_t kOpCreate = 0;
    static constexpr int32_t kOpUpdate = 1;
    static constexpr int32_t kOpDelete = 2;

    virtual void initGenerated(const ZYRGeneratedClass& info) { bindInfo(info); }

    // The plain operations, as the model states them (ZYRPlainOperation).
    void create() override;
    void update() override;
    using ZYRAbstractEntityRBS::update;
    void delete_() override;

    // The default operations of the model's three kinds (the model names them).
    void defaultCreate();
    void defaultUpdate();
    void defaultDelete();
    // A non-default operation: marks dirty, then runs it with its parameters (an empty object when it has none).
    void namedOperation(std::u16string_view name, const std::shared_ptr<ZYRJsonObject>& parameters, int32_t op);
    // One package transaction: the base's create (0), update with the operation's name (1) or delete (2), then the
    // record {"cvp_name": name, "cvp_params": parameters} into "cvpOperation"; committed. Another kind is refused
    // with the unrecognised-operation error (InvalidArgumentException) before anything is written. A failure before the
    // commit rolls back, puts the object's flags and pending state back and raises again; a failing commit passes
    // on unchanged.
    void invokeOperationWithParametersWithOp(std::u16string_view name, const std::shared_ptr<ZYRJsonObject>& parameters,
                                             int32_t op);

    // The record handles (made on first use for a stored object; nullptr for a new one, and for a class that keeps
    // no record).
    std::shared_ptr<ZYRBigString> cvpOperation();
    std::shared_ptr<ZYRBigString> cvpOperationLobs();
    // The record's operation name, else the pending change's kind; a class that keeps no record answers from the
    // pending change alone.
    std::u16string getLastOperation() override;
    // The member of a parameter of the last call of the operation, from the record; nullptr when the record is
    // missing, of another operation, has no such member, or cannot be read. Never raises.
    platform::ObjectPtr operationParameter(std::u16string_view operation, std::u16string_view parameter);
    // The same for a text parameter; none also for a member that is not a text.
    std::optional<std::u16string> operationParameterText(std::u16string_view operation, std::u16string_view parameter);
    // The same as a boxed 32-bit number (nullptr for null, a missing record or a member that is no number).
    platform::ObjectPtr operationParameterInt(std::u16string_view operation, std::u16string_view parameter);
    // The same for a list of structures, rebuilt from its JSON array by the structure class's fromJSONList: nullptr
    // for a member that is null or not an array, or whose elements do not make structures.
    generated::ObjectListPtr operationParameterList(std::u16string_view operation, std::u16string_view parameter,
                                                    const ZYRGeneratedClass& structure);

    std::shared_ptr<ZYRAbstractLocalEntity> getDownloadState() { return i_getDownloadState(); }
    std::shared_ptr<ZYRAbstractEntityRBS> getOriginalState() { return i_getOriginalState(); }

    // The record ids: no JSON form; a large-object read gives the handle only when loading from the database; a
    // write of either drops the value and the handle.
    platform::ObjectPtr getAttributeJson(int32_t id) override;
    void setAttributeJson(int32_t id, platform::ObjectPtr json) override;
    platform::ObjectPtr getAttributeLargeObject(int32_t id, bool loadFromDB) override;
    void setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) override;

  protected:
    // Writes the record text through the handle, and drops a record; seams for tests of the rollback.
    virtual void writeOperationRecord(const std::u16string& text);
    virtual void dropOperationRecord();

  private:
    bool isRecordId(int32_t id) const { return id == info_->recordId || id == info_->recordLobsId; }
    // Drops the record of a default operation, but never that of a create a named operation made and that was not
    // submitted: the server would replay a plain create and the named operation be lost.
    void clearRecord();
    // Runs the steps in one package transaction (joined when the thread has one open); a failure rolls back, puts
    // the object's flags and pending state back and raises again.
    void inTransaction(const std::function<void()>& steps);
    // isCreated with a change not yet submitted: a delete withdraws the create instead.
    bool isUnsubmittedCreate() const { return isCreated() && replayPending() != replayCounter(); }
};

class ZYRGeneratedLocalEntity : public ZYRGeneratedRow<ZYRAbstractLocalEntity> {
  public:
    using Delegate = ZYRLocalEntityDelegate;
    virtual void initGenerated(const ZYRGeneratedClass& info) { bindInfo(info); }
    // A nullable text ("string?") is served by the nullable pair alone, as its data type says; the plain pair
    // refuses it as an unrecognised operation (it would read an absent value as an empty text).
    std::u16string getAttributeString(int32_t id) override;
    void setAttributeString(int32_t id, const std::u16string& value) override;

  private:
    void refuseNullableText(int32_t id, std::u16string_view member) const;
};

class ZYRGeneratedPullQuery : public ZYRGeneratedRow<ZYRAbstractROEntity> {
  public:
    using Delegate = ZYREntityDelegate;
    // Metadata, delegate, then the parameter from the personalisation key when it has a value.
    virtual void initGenerated(const ZYRGeneratedClass& info);
};

class ZYRGeneratedSynchronizationParameters : public ZYRAbstractSynchronizationParameters {
  public:
    using Delegate = ZYRSyncParamEntityDelegate;
    // Metadata, delegate, the pull query's delegate; the parameter from the personalisation key when it has one;
    // then not user-defined.
    virtual void initGenerated(const ZYRGeneratedClass& info);
    const ZYRGeneratedClass& info() const { return *info_; }

    // The parameter: a different value, or the same one while not user-defined, marks dirty, stores and makes it
    // user-defined.
    std::optional<std::u16string> parameter() { return getAttributeNullableString(info_->parameterId); }
    void setParameter(const std::optional<std::u16string>& value);
    bool parameterUserDefined() { return getAttributeBoolean(info_->parameterUserDefinedId); }
    void setParameterUserDefined(bool value) { setAttributeBoolean(info_->parameterUserDefinedId, value); }
    std::optional<std::u16string> _pk() { return user_sp(); }
    std::u16string toString() override { return generated::toString(*this, info_->entityName); }
    void clearRelationshipObjects() {}

    // Setting the parameter by id goes through setParameter.
    void setAttributeNullableString(int32_t id, const std::optional<std::u16string>& value) override;
    using ZYRAbstractSynchronizationParameters::setAttributeNullableString;

  protected:
    std::u16string pullQueryClassName() const override;

  private:
    const ZYRGeneratedClass* info_ = nullptr;
};

class ZYRGeneratedStructure : public ZYRAbstractStructure {
  public:
    using Delegate = ZYRClassDelegate;
    virtual void initGenerated(const ZYRGeneratedClass& info);
    const ZYRGeneratedClass& info() const { return *info_; }

    // Structures' setters store without marking dirty.
    void setValueQuietly(int32_t id, const std::optional<std::u16string>& value);

    // A subscription's parameter: the kept value once set, before that a new pull-query object's parameter (the
    // personalisation key's value). Setting it keeps the value and makes it user-defined, not dirty.
    std::optional<std::u16string> subscriptionParameter();
    void setSubscriptionParameter(const std::optional<std::u16string>& value);
    bool userDefined() const { return userDefined_; }

    std::optional<std::u16string> getAttributeNullableString(int32_t id) override;
    void setAttributeNullableString(int32_t id, const std::optional<std::u16string>& value) override;
    std::u16string toString() override { return generated::toString(*this, info_->entityName); }

  private:
    const ZYRGeneratedClass* info_ = nullptr;
    bool userDefined_ = false;
};

}  // namespace objectlayer
