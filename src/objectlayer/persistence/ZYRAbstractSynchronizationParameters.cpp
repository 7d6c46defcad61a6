#include "objectlayer/persistence/ZYRAbstractSynchronizationParameters.h"

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRSynchronizationParameterRows.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

ZYRAbstractSynchronizationParameters::ZYRAbstractSynchronizationParameters()
    : persistentQueryDelegate_(std::make_shared<ZYREntityDelegate>()) {}

ZYRAbstractSynchronizationParameters::~ZYRAbstractSynchronizationParameters() = default;

std::shared_ptr<ZYREntityDelegate> ZYRAbstractSynchronizationParameters::persistentQueryDelegate() {
    // The default delegate has no class; a generated class gives its own pull-query delegate.
    if (!persistentQueryDelegate_->metaData()) {
        const std::u16string name = pullQueryClassName();
        const auto classDelegate = getClassDelegate();
        const auto dbDelegate = classDelegate ? classDelegate->dbDelegate() : nullptr;
        if (!name.empty() && dbDelegate) {
            if (auto found = std::dynamic_pointer_cast<ZYREntityDelegate>(dbDelegate->getDelegate(name)))
                persistentQueryDelegate_ = std::move(found);
        }
    }
    return persistentQueryDelegate_;
}

void ZYRAbstractSynchronizationParameters::setPersistentQueryDelegate(std::shared_ptr<ZYREntityDelegate> delegate) {
    persistentQueryDelegate_ = delegate ? std::move(delegate) : std::make_shared<ZYREntityDelegate>();
}

// ---- user and size

std::optional<std::u16string> ZYRAbstractSynchronizationParameters::user_sp() {
    const auto attribute = classMetaData() ? classMetaData()->tryGetAttribute(u"user_sp") : nullptr;
    return attribute ? getAttributeValueToString(*attribute) : user_sp_;
}

void ZYRAbstractSynchronizationParameters::setUser_sp(const std::optional<std::u16string>& user) {
    if (user == user_sp())
        return;
    user_sp_ = user;
    if (const auto attribute = classMetaData() ? classMetaData()->tryGetAttribute(u"user_sp") : nullptr)
        setAttributeValueUsingString(user, *attribute);
    setIsDirty(true);
}

int32_t ZYRAbstractSynchronizationParameters::size_sp() {
    const auto attribute = classMetaData() ? classMetaData()->tryGetAttribute(u"size_sp") : nullptr;
    return attribute ? getAttributeInt(attribute->ident()) : size_sp_;
}

void ZYRAbstractSynchronizationParameters::setSize_sp(int32_t size) {
    size_sp_ = size;
    if (const auto attribute = classMetaData() ? classMetaData()->tryGetAttribute(u"size_sp") : nullptr) {
        const bool dirty = isDirty();
        setAttributeInt(attribute->ident(), size);
        setIsDirty(dirty);
    }
}

void ZYRAbstractSynchronizationParameters::beforeSave() {
    const auto classDelegate = getClassDelegate();
    const auto dbDelegate = classDelegate ? classDelegate->dbDelegate() : nullptr;
    setUser_sp(dbDelegate ? dbDelegate->getSyncUsername() : std::nullopt);
}

// ---- parameter values

ZYRAbstractStructure::AttributePtr ZYRAbstractSynchronizationParameters::companionOf(
    const ZYRAttributeMetaDataRBS& attribute) const {
    const auto companion = classMetaData() ? classMetaData()->tryGetAttribute(
                                                 platform::format(u"%@UserDefined", attribute.name().value_or(u"")))
                                           : nullptr;
    if (!companion || !companion->dataType() || companion->dataType()->code() != ZYRDataType::BOOLEAN)
        throw ZYRPersistenceException(kErrNoCompanion, std::nullopt);
    return companion;
}

bool ZYRAbstractSynchronizationParameters::isUserDefined(const ZYRAttributeMetaDataRBS& attribute) {
    return getAttributeBoolean(companionOf(attribute)->ident());
}

void ZYRAbstractSynchronizationParameters::setIsUserDefined(const ZYRAttributeMetaDataRBS& attribute, bool flag) {
    setAttributeBoolean(companionOf(attribute)->ident(), flag);
}

platform::ObjectPtr ZYRAbstractSynchronizationParameters::getAttributeForSub(const ZYRAttributeMetaDataRBS& attribute) {
    if (isUserDefined(attribute))
        return getAttributeValue(attribute);
    if (auto value = getDefaultKey(attribute))
        return value;
    if (isUserDefinedInPK(attribute))
        return nullptr;
    return getDefaultValue(attribute);
}

platform::ObjectPtr ZYRAbstractSynchronizationParameters::getAttributeForFilter(std::u16string_view name) {
    const auto attribute = classMetaData() ? classMetaData()->tryGetAttribute(name) : nullptr;
    return attribute ? getAttributeForSub(*attribute) : nullptr;
}

std::vector<platform::ObjectPtr> ZYRAbstractSynchronizationParameters::subscriptionValues(
    ZYRAbstractSynchronizationParameters& row) {
    ZYRSynchronizationParameterRows::Values values;
    const auto& attributes = *classMetaData()->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.objectAtIndex(i));
        if (attribute && attribute->isSynchronizationParameters())
            values.push_back(row.getAttributeForSub(*attribute));
    }
    return values;
}

void ZYRAbstractSynchronizationParameters::beforeSync() {
    if (!user_sp())
        beforeSave();
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getClassDelegate());
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"beforeSync: %@ has no entity delegate", className()));
    const std::optional<std::u16string> user = user_sp();
    auto keys = ZYRObjectList::getInstance();
    keys->add(platform::box(user.value_or(u"")));
    auto row = std::dynamic_pointer_cast<ZYRAbstractSynchronizationParameters>(delegate->findEntityWithKeys(keys));
    if (!row)
        row = std::dynamic_pointer_cast<ZYRAbstractSynchronizationParameters>(delegate->getEntity());
    if (!row)
        throw ZYRPersistenceException(0, platform::format(u"beforeSync: %@ makes no parameter rows", className()));

    const auto pullQuery = persistentQueryDelegate();
    for (const auto& rowValues : ZYRSynchronizationParameterRows::pullQueryRows(subscriptionValues(*row))) {
        auto list = ZYRObjectList::getInstance();
        for (const auto& value : rowValues)
            list->add(value);
        pullQuery->subscribe_pull(user.value_or(u""), list);
    }
}

// ---- entity operations

void ZYRAbstractSynchronizationParameters::create() {
    traced(Operation::Create);
}

void ZYRAbstractSynchronizationParameters::update() {
    traced(Operation::Update);
}

void ZYRAbstractSynchronizationParameters::delete_() {
    traced(Operation::Delete);
}

void ZYRAbstractSynchronizationParameters::save() {
    traced(Operation::Save);
}

// The row and its pull-query rows are one change: a subscription that fails (a pull-query row that cannot be
// stored) takes the parameter row back with it, and the object stays as it was, so that a later save stores both.
void ZYRAbstractSynchronizationParameters::saveWithSubscription() {
    const auto delegate = getClassDelegate();
    const auto database = delegate ? delegate->database() : nullptr;
    if (!database) {
        ZYRAbstractLocalEntity::save();
        beforeSync();
        return;
    }
    const bool wasNew = isNew();
    const bool wasDirty = isDirty();
    const auto transaction = database->beginTransaction();
    try {
        ZYRAbstractLocalEntity::save();
        beforeSync();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        try {
            transaction->rollback();
        } catch (...) {
            // The save's failure is the one reported.
        }
        setIsNew(wasNew);
        setIsDirty(wasDirty);
        throw;
    }
    transaction->commit();
}

void ZYRAbstractSynchronizationParameters::traced(Operation operation) {
    const char16_t* name = operation == Operation::Create   ? u"create"
                           : operation == Operation::Update ? u"update"
                           : operation == Operation::Delete ? u"delete"
                                                            : u"save";
    const auto record = allocInitialTraceRequest(name);
    const auto self = std::static_pointer_cast<ZYRAbstractLocalEntity>(shared_from_this());
    const auto syncParams = std::dynamic_pointer_cast<ZYRSyncParamEntityDelegate>(getClassDelegate());
    try {
        switch (operation) {
            case Operation::Create:
                ZYRAbstractLocalEntity::create();
                if (syncParams)
                    syncParams->onCreate(self);
                break;
            case Operation::Update:
                ZYRAbstractLocalEntity::update();
                if (syncParams)
                    syncParams->onUpdate(self);
                break;
            case Operation::Delete:
                ZYRAbstractLocalEntity::delete_();
                persistentQueryDelegate()->unsubscribe_all_pull();
                if (syncParams)
                    syncParams->onDelete(self);
                break;
            case Operation::Save:
                // The values the row is about to store must make pull-query rows; otherwise the save would keep a
                // row whose subscription can never be written.
                ZYRSynchronizationParameterRows::pullQueryRows(subscriptionValues(*this));
                saveWithSubscription();
                break;
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [exceptionName, reason] = platform::describeCurrentException();
        const std::u16string status = platform::format(u"fail in ZYRAbstractSynchronizationParameters--%@: %@:%@",
                                                       name, exceptionName, reason);
        ZYRCFSCTrace::logError(status);
        finishTraceRequest(record, status);
        throw;
    }
    finishTraceRequest(record, u"success");
}

}  // namespace objectlayer
