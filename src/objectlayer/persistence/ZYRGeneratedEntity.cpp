#include "objectlayer/persistence/ZYRGeneratedEntity.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace generated {

std::u16string toString(ZYRAbstractStructure& object, std::u16string_view entityName) {
    std::u16string text = platform::format(u"\t%@ = \n", std::u16string(entityName));
    const auto& metadata = object.classMetaData();
    const auto& attributes = metadata ? metadata->attributes() : nullptr;
    for (int32_t i = 0; attributes && i < attributes->size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
        if (!attribute || attribute->isAssociation())
            continue;
        std::u16string value;
        const auto& type = attribute->dataType();
        if (type && type->code() == ZYRDataType::BOOLEAN && !type->nullable())
            value = object.getAttributeBoolean(attribute->ident()) ? u"1" : u"0";
        else
            value = object.getAttributeValueToString(*attribute).value_or(u"(null)");
        text += platform::format(u"\t    %@ = %@,\n", attribute->name().value_or(u""), value);
    }
    text += platform::format(u"\t    isNew = %d,\n        isDirty = %d,\n        isDeleted = %d,\n\t\n",
                             object.isNew() ? 1 : 0, object.isDirty() ? 1 : 0, object.isDeleted() ? 1 : 0);
    return text;
}

void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int64_t value) {
    if (object.getAttributeLong(id) == value)
        return;
    // New first, so that a replicated entity takes no original-state copy for the key.
    object.setIsNew(true);
    const bool dirty = object.isDirty();
    object.setAttributeLong(id, value);
    object.setIsDirty(dirty);
}

void setIntKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int32_t value) {
    if (object.getAttributeInt(id) == value)
        return;
    object.setIsNew(true);
    const bool dirty = object.isDirty();
    object.setAttributeInt(id, value);
    object.setIsDirty(dirty);
}

void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, const std::u16string& value) {
    if (object.getAttributeNullableString(id) == value)
        return;
    object.setIsNew(true);
    const bool dirty = object.isDirty();
    object.setAttributeString(id, value);
    object.setIsDirty(dirty);
}

std::optional<std::u16string> primaryKeyText(ZYRAbstractLocalEntity& object) {
    const auto key = std::dynamic_pointer_cast<platform::StringBox>(object.i_pk());
    return key ? std::optional<std::u16string>(key->value()) : std::nullopt;
}

int64_t primaryKey(ZYRAbstractLocalEntity& object) {
    const auto key = std::dynamic_pointer_cast<platform::NumberBox>(object.i_pk());
    return key ? key->int64Value() : 0;
}

}  // namespace generated

// Replicated entities.

void ZYRGeneratedEntityRBS::create() {
    if (info_->plainCreate == ZYRPlainOperation::Unsupported)
        unrecognized(u"create");
    ZYRAbstractEntityRBS::create();
    clearRecord();
}

void ZYRGeneratedEntityRBS::update() {
    if (info_->plainUpdate == ZYRPlainOperation::Unsupported)
        unrecognized(u"update");
    ZYRAbstractEntityRBS::update(std::u16string());
    // A pending create keeps the record of the named operation that created it.
    if (!isCreated())
        clearRecord();
}

void ZYRGeneratedEntityRBS::delete_() {
    if (info_->plainDelete == ZYRPlainOperation::Unsupported)
        unrecognized(u"delete");
    if (isDeleted())
        return;
    if (isUnsubmittedCreate()) {
        cancelPending();
        return;
    }
    ZYRAbstractEntityRBS::delete_();
    clearRecord();
}

void ZYRGeneratedEntityRBS::defaultCreate() {
    setIsDirty(true);
    ZYRAbstractEntityRBS::create();
    clearRecord();
}

void ZYRGeneratedEntityRBS::defaultUpdate() {
    setIsDirty(true);
    ZYRAbstractEntityRBS::update(std::u16string());
    clearRecord();
}

void ZYRGeneratedEntityRBS::defaultDelete() {
    if (isNew()) {
        setIsNew(false);
        setIsDeleted(true);
        return;
    }
    if (isUnsubmittedCreate()) {
        cancelPending();
        return;
    }
    setIsDirty(true);
    ZYRAbstractEntityRBS::delete_();
    clearRecord();
}

void ZYRGeneratedEntityRBS::namedOperation(std::u16string_view name, const std::shared_ptr<ZYRJsonObject>& parameters,
                                           int32_t op) {
    setIsDirty(true);
    invokeOperationWithParametersWithOp(name, parameters ? parameters : ZYRJsonObject::getInstance(), op);
}

void ZYRGeneratedEntityRBS::invokeOperationWithParametersWithOp(std::u16string_view name,
                                                                const std::shared_ptr<ZYRJsonObject>& parameters,
                                                                int32_t op) {
    // What the base operation changes in the object; put back when the transaction is rolled back, so that the
    // object does not claim a row that is not there.
    struct Saved {
        bool isNew, isDirty, isDeleted, pending;
        char16_t pendingChange;
        int64_t replayCounter, replayPending, replayFailure;
    } const saved{isNew(),         isDirty(),       isDeleted(),     pending(),
                  pendingChange(), replayCounter(), replayPending(), replayFailure()};
    const auto transaction = info_->package().database()->beginTransaction();
    try {
        switch (op) {
            case kOpCreate:
                ZYRAbstractEntityRBS::create();
                break;
            case kOpUpdate:
                ZYRAbstractEntityRBS::update(std::u16string(name));
                break;
            case kOpDelete:
                ZYRAbstractEntityRBS::delete_();
                break;
            default:
                break;
        }
        auto record = ZYRJsonObject::getInstance();
        record->setString(u"cvp_name", std::u16string(name));
        record->setObject(u"cvp_params", parameters ? parameters : ZYRJsonObject::getInstance());
        writeOperationRecord(record->toString());
    } catch (...) {
        // The failure that ended the operation is the one the caller gets; a failing rollback is only traced.
        try {
            transaction->rollback();
        } catch (const platform::Exception& error) {
            ZYRCFSCTrace::logError(platform::format(u"%@: rollback failed: %@:%@", className(), error.name(),
                                                    error.reason().value_or(u"")));
        } catch (...) {
            ZYRCFSCTrace::logError(platform::format(u"%@: rollback failed", className()));
        }
        setPending(saved.pending);
        setPendingChange(saved.pendingChange);
        setReplayCounter(saved.replayCounter);
        setReplayPending(saved.replayPending);
        setReplayFailure(saved.replayFailure);
        setIsNew(saved.isNew);
        setIsDeleted(saved.isDeleted);
        setIsDirty(saved.isDirty);
        throw;
    }
    transaction->commit();
}

void ZYRGeneratedEntityRBS::writeOperationRecord(const std::u16string& text) {
    const auto handle = cvpOperation();
    if (!handle) {
        throw ZYRPersistenceException(kErrNotSaved,
                                      platform::format(u"%@: no row for the operation record", className()));
    }
    handle->setValue(text);
}

std::shared_ptr<ZYRBigString> ZYRGeneratedEntityRBS::cvpOperation() {
    if (info_->recordId == 0)
        return nullptr;  // a class without an operation record (the log records)
    return std::dynamic_pointer_cast<ZYRBigString>(
        ZYRAbstractEntityRBS::getAttributeLargeObject(info_->recordId, true));
}

std::shared_ptr<ZYRBigString> ZYRGeneratedEntityRBS::cvpOperationLobs() {
    if (info_->recordLobsId == 0)
        return nullptr;
    return std::dynamic_pointer_cast<ZYRBigString>(
        ZYRAbstractEntityRBS::getAttributeLargeObject(info_->recordLobsId, true));
}

void ZYRGeneratedEntityRBS::clearRecord() {
    const auto handle = cvpOperation();
    if (handle && !handle->isNull())
        handle->setValue(std::nullopt);
}

platform::ObjectPtr ZYRGeneratedEntityRBS::operationParameter(std::u16string_view operation,
                                                              std::u16string_view parameter) {
    try {
        const auto handle = cvpOperation();
        if (!handle || handle->isNull())
            return nullptr;
        const auto text = handle->value();
        const auto record = text ? std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*text)) : nullptr;
        if (!record || record->getNullableString(u"cvp_name") != operation)
            return nullptr;
        const auto parameters = record->getObject(u"cvp_params");
        return parameters ? parameters->item(parameter) : nullptr;
    } catch (...) {
        // An unreadable record gives no parameter.
        return nullptr;
    }
}

std::optional<std::u16string> ZYRGeneratedEntityRBS::operationParameterText(std::u16string_view operation,
                                                                            std::u16string_view parameter) {
    try {
        return ZYRJsonValue::getNullableString(operationParameter(operation, parameter));
    } catch (...) {
        // A member of another kind gives no text.
        return std::nullopt;
    }
}

platform::ObjectPtr ZYRGeneratedEntityRBS::getAttributeJson(int32_t id) {
    if (isRecordId(id))
        return nullptr;
    return ZYRAbstractEntityRBS::getAttributeJson(id);
}

void ZYRGeneratedEntityRBS::setAttributeJson(int32_t id, platform::ObjectPtr json) {
    if (isRecordId(id)) {
        ZYRAbstractEntityRBS::setAttributeLargeObject(id, nullptr);
        return;
    }
    ZYRAbstractEntityRBS::setAttributeJson(id, std::move(json));
}

platform::ObjectPtr ZYRGeneratedEntityRBS::getAttributeLargeObject(int32_t id, bool loadFromDB) {
    if (isRecordId(id) && !loadFromDB)
        return nullptr;
    return ZYRAbstractEntityRBS::getAttributeLargeObject(id, loadFromDB);
}

void ZYRGeneratedEntityRBS::setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) {
    ZYRAbstractEntityRBS::setAttributeLargeObject(id, isRecordId(id) ? nullptr : std::move(handle));
}

// Pull queries.

namespace {

std::optional<std::u16string> textOf(const platform::ObjectPtr& value) {
    if (const auto text = std::dynamic_pointer_cast<platform::StringBox>(value))
        return text->value();
    return value ? std::optional<std::u16string>(value->description()) : std::nullopt;
}

}  // namespace

void ZYRGeneratedPullQuery::initGenerated(const ZYRGeneratedClass& info) {
    bindInfo(info);
    if (const auto value = generated::personalizationValue(info, info.defaultKey))
        setAttributeNullableString(info.parameterId, textOf(value));
}

// Synchronisation parameters.

void ZYRGeneratedSynchronizationParameters::initGenerated(const ZYRGeneratedClass& info) {
    info_ = &info;
    generated::initObject(info, *this);
    setPersistentQueryDelegate(std::dynamic_pointer_cast<ZYREntityDelegate>(generated::delegate(*info.pullQuery)));
    const auto value = generated::personalizationValue(info, info.defaultKey);
    if (value)
        setParameter(textOf(value));
    // Without a personalisation value the object starts clean.
    const bool dirty = isDirty();
    setParameterUserDefined(false);
    if (!value)
        setIsDirty(dirty);
}

void ZYRGeneratedSynchronizationParameters::setParameter(const std::optional<std::u16string>& value) {
    if (value == parameter() && parameterUserDefined())
        return;
    setDirty();
    ZYRAbstractSynchronizationParameters::setAttributeNullableString(info_->parameterId, value);
    setParameterUserDefined(true);
}

void ZYRGeneratedSynchronizationParameters::setAttributeNullableString(int32_t id,
                                                                       const std::optional<std::u16string>& value) {
    if (info_ && id == info_->parameterId) {
        setParameter(value);
        return;
    }
    ZYRAbstractSynchronizationParameters::setAttributeNullableString(id, value);
}

std::u16string ZYRGeneratedSynchronizationParameters::pullQueryClassName() const {
    return info_ && info_->pullQuery ? std::u16string(info_->pullQuery->entityName) : std::u16string();
}

// Structures and subscriptions.

void ZYRGeneratedStructure::initGenerated(const ZYRGeneratedClass& info) {
    info_ = &info;
    generated::initObject(info, *this);
}

void ZYRGeneratedStructure::setValueQuietly(int32_t id, const std::optional<std::u16string>& value) {
    const bool dirty = isDirty();
    ZYRAbstractStructure::setAttributeNullableString(id, value);
    setIsDirty(dirty);
}

std::optional<std::u16string> ZYRGeneratedStructure::subscriptionParameter() {
    if (userDefined_ || !info_->pullQuery)
        return ZYRAbstractStructure::getAttributeNullableString(info_->parameterId);
    const auto pullQuery =
        std::dynamic_pointer_cast<ZYRAbstractStructure>(info_->pullQuery->descriptor->klass->instantiate());
    return pullQuery ? pullQuery->getAttributeNullableString(info_->pullQuery->parameterId) : std::nullopt;
}

void ZYRGeneratedStructure::setSubscriptionParameter(const std::optional<std::u16string>& value) {
    setValueQuietly(info_->parameterId, value);
    userDefined_ = true;
}

std::optional<std::u16string> ZYRGeneratedStructure::getAttributeNullableString(int32_t id) {
    if (info_ && info_->pullQuery && id == info_->parameterId)
        return subscriptionParameter();
    return ZYRAbstractStructure::getAttributeNullableString(id);
}

void ZYRGeneratedStructure::setAttributeNullableString(int32_t id, const std::optional<std::u16string>& value) {
    if (info_ && info_->pullQuery && id == info_->parameterId) {
        setSubscriptionParameter(value);
        return;
    }
    setValueQuietly(id, value);
}

}  // namespace objectlayer
