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
// Errors: the unsupported plain operations and unknown ids fail as unrecognised operations; a named operation that
// fails before its commit rolls its transaction back, restores the object's state and raises the failure again.
// Threads: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRAbstractSynchronizationParameters.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"

namespace objectlayer {

class ZYRBigString;
class ZYRJsonObject;

namespace generated {
// The template's debugging text: "\t<ENTITY> = \n", a line "\t    <name> = <value>," per attribute, then the flags.
std::u16string toString(ZYRAbstractStructure& object, std::u16string_view entityName);
// Stores a new surrogate key: a different value marks the object new, never dirty.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int64_t value);
// Stores a new key part of 32 bits the same way.
void setIntKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int32_t value);
// The same for a text key (a property's key, a user name); a key not yet set differs from every text.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, const std::u16string& value);
// The single key as a 64-bit value (0 for none).
int64_t primaryKey(ZYRAbstractLocalEntity& object);
// The single key as a text (none for none).
std::optional<std::u16string> primaryKeyText(ZYRAbstractLocalEntity& object);
// The log records of the row `object` of the class `info` through the package's log-record class, newest request
// first (ZYRGeneratedLogRecord.h); an empty list when it has none.
std::shared_ptr<ZYRObjectList> getLogRecords(const ZYRGeneratedClass& info, ZYRAbstractLocalEntity& object);
}  // namespace generated

// The members every generated row class has over its object-layer base.
template <typename Base>
class ZYRGeneratedRow : public Base {
  public:
    const ZYRGeneratedClass& info() const { return *info_; }
    int64_t _pk() { return generated::primaryKey(*this); }
    std::u16string toString() override { return generated::toString(*this, info_->entityName); }
    void clearRelationshipObjects() {}
    // The records whose component is the entity's name and whose entity key is this row's key text.
    std::shared_ptr<ZYRObjectList> getLogRecords() { return generated::getLogRecords(*info_, *this); }

  protected:
    // Keeps the class table and gives the object the class's metadata and delegate.
    void bindInfo(const ZYRGeneratedClass& info) {
        info_ = &info;
        generated::initObject(info, *this);
    }

    const ZYRGeneratedClass* info_ = nullptr;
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
    // record {"cvp_name": name, "cvp_params": parameters} into "cvpOperation"; committed. A failure before the
    // commit rolls back, puts the object's flags and pending state back and raises again; a failing commit passes
    // on unchanged.
    void invokeOperationWithParametersWithOp(std::u16string_view name, const std::shared_ptr<ZYRJsonObject>& parameters,
                                             int32_t op);

    // The record handles (made on first use for a stored object; nullptr for a new one, and for a class that keeps
    // no record).
    std::shared_ptr<ZYRBigString> cvpOperation();
    std::shared_ptr<ZYRBigString> cvpOperationLobs();
    std::u16string getLastOperation() override { return lastOperationFromRecord(); }
    // The member of a parameter of the last call of the operation, from the record; nullptr when the record is
    // missing, of another operation, has no such member, or cannot be read. Never raises.
    platform::ObjectPtr operationParameter(std::u16string_view operation, std::u16string_view parameter);
    // The same for a text parameter; none also for a member that is not a text.
    std::optional<std::u16string> operationParameterText(std::u16string_view operation, std::u16string_view parameter);

    std::shared_ptr<ZYRAbstractLocalEntity> getDownloadState() { return i_getDownloadState(); }
    std::shared_ptr<ZYRAbstractEntityRBS> getOriginalState() { return i_getOriginalState(); }

    // The record ids: no JSON form; a large-object read gives the handle only when loading from the database; a
    // write of either drops the value and the handle.
    platform::ObjectPtr getAttributeJson(int32_t id) override;
    void setAttributeJson(int32_t id, platform::ObjectPtr json) override;
    platform::ObjectPtr getAttributeLargeObject(int32_t id, bool loadFromDB) override;
    void setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) override;

  protected:
    // Writes the record text through the handle; a seam for tests of the rollback.
    virtual void writeOperationRecord(const std::u16string& text);

  private:
    bool isRecordId(int32_t id) const { return id == info_->recordId || id == info_->recordLobsId; }
    void clearRecord();
    // isCreated with a change not yet submitted: a delete withdraws the create instead.
    bool isUnsubmittedCreate() const { return isCreated() && replayPending() != replayCounter(); }
};

class ZYRGeneratedLocalEntity : public ZYRGeneratedRow<ZYRAbstractLocalEntity> {
  public:
    using Delegate = ZYRLocalEntityDelegate;
    virtual void initGenerated(const ZYRGeneratedClass& info) { bindInfo(info); }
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
