#include "objectlayer/query/metadata/ZYREntityMetaData.h"

#include <initializer_list>
#include <utility>

#include "objectlayer/util/ZYRBasicTypes.h"

namespace objectlayer {

namespace {

ZYRAttributeMetaData::Ptr systemAttribute(int32_t id, std::u16string name, std::optional<std::u16string> column,
                                          ZYRDataType::Ptr type) {
    auto record = ZYRAttributeMetaData::getInstance();
    record->setIdent(id);
    record->setName(std::move(name));
    record->setColumn(std::move(column));
    record->setDataType(std::move(type));
    return record;
}

using Parameter = std::pair<std::u16string, ZYRDataType::Ptr>;

ZYROperationMetaData::Ptr systemOperation(int32_t id, std::u16string name, ZYRDataType::Ptr returnType, bool isStatic,
                                          std::initializer_list<Parameter> parameters = {}) {
    auto record = ZYROperationMetaData::createOperationMetaData(id, std::move(name), std::move(returnType), isStatic);
    if (parameters.size() > 0) {
        auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(parameters.size()));
        int32_t position = 1;
        for (const auto& [parameterName, type] : parameters)
            list->add(ZYRParameterMetaData::createParameterMetaData(position++, parameterName, type));
        record->setParameters(std::move(list));
    }
    return record;
}

const ZYRDataType::Ptr& voidType() {
    return ZYRBasicTypes::t_void();
}

}  // namespace

ZYREntityMetaData::ZYREntityMetaData() = default;
ZYREntityMetaData::~ZYREntityMetaData() = default;

ZYRDataType::Ptr ZYREntityMetaData::ownType() const {
    return ZYRDataType::forName(name().value_or(std::u16string()));
}

ZYRDataType::Ptr ZYREntityMetaData::listType() const {
    return ZYRDataType::forName(name().value_or(std::u16string()) + u"*");
}

ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_pending(int32_t id) const {
    return systemAttribute(id, u"pending", u"\"_pf\"", ZYRBasicTypes::t_boolean());
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_pendingChange(int32_t id) const {
    return systemAttribute(id, u"pendingChange", u"\"_pc\"", ZYRBasicTypes::t_char());
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_replayCounter(int32_t id) const {
    return systemAttribute(id, u"replayCounter", u"\"_rc\"", ZYRBasicTypes::t_long());
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_replayPending(int32_t id) const {
    return systemAttribute(id, u"replayPending", u"\"_rp\"", ZYRBasicTypes::t_long());
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_replayFailure(int32_t id) const {
    return systemAttribute(id, u"replayFailure", u"\"_rf\"", ZYRBasicTypes::n_string());
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_dynamicAttributes(int32_t id) const {
    return systemAttribute(id, u"dynamicAttributes", u"\"_da\"",
                           ZYRDataType::forName(u"com.tarvik.reflection.DynamicAttributes"));
}
ZYRAttributeMetaData::Ptr ZYREntityMetaData::a_originalState(int32_t id) const {
    return systemAttribute(id, u"originalState", std::nullopt, ownType());
}

ZYROperationMetaData::Ptr ZYREntityMetaData::o_isNew(int32_t id) const {
    return systemOperation(id, u"isNew", ZYRBasicTypes::t_boolean(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_isDirty(int32_t id) const {
    return systemOperation(id, u"isDirty", ZYRBasicTypes::t_boolean(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_isPending(int32_t id) const {
    return systemOperation(id, u"isPending", ZYRBasicTypes::t_boolean(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_isCreated(int32_t id) const {
    return systemOperation(id, u"isCreated", ZYRBasicTypes::t_boolean(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_isUpdated(int32_t id) const {
    return systemOperation(id, u"isUpdated", ZYRBasicTypes::t_boolean(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_isDeleted(int32_t id) const {
    return systemOperation(id, u"isDeleted", ZYRBasicTypes::t_boolean(), false);
}

ZYROperationMetaData::Ptr ZYREntityMetaData::o_save(int32_t id) const {
    return systemOperation(id, u"save", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_create(int32_t id) const {
    return systemOperation(id, u"create", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_update(int32_t id) const {
    return systemOperation(id, u"update", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_delete(int32_t id) const {
    return systemOperation(id, u"delete", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_refresh(int32_t id) const {
    return systemOperation(id, u"refresh", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_cancelPending(int32_t id) const {
    return systemOperation(id, u"cancelPending", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_submitPending(int32_t id) const {
    return systemOperation(id, u"submitPending", voidType(), false);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_copyAll(int32_t id) const {
    return systemOperation(id, u"copyAll", voidType(), false, {{u"entity", ownType()}});
}

ZYROperationMetaData::Ptr ZYREntityMetaData::o_cancelPendingOperations(int32_t id) const {
    return systemOperation(id, u"cancelPendingOperations", voidType(), true);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_submitPendingOperations(int32_t id) const {
    return systemOperation(id, u"submitPendingOperations", voidType(), true);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_registerCallbackHandler(int32_t id) const {
    return systemOperation(id, u"registerCallbackHandler", voidType(), true);
}

ZYROperationMetaData::Ptr ZYREntityMetaData::o_find(int32_t id) const {
    return systemOperation(id, u"find", listType(), true, {{u"key", keyType_}});
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_load(int32_t id) const {
    return systemOperation(id, u"load", listType(), true, {{u"key", keyType_}});
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_findAll(int32_t id) const {
    return systemOperation(id, u"findAll", listType(), true);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_getPendingObjects(int32_t id) const {
    return systemOperation(id, u"getPendingObjects", listType(), true);
}
ZYROperationMetaData::Ptr ZYREntityMetaData::o_findWithQuery(int32_t id) const {
    return systemOperation(id, u"findWithQuery", listType(), true,
                           {{u"query", ZYRDataType::forName(u"com.tarvik.persistence.Query")}});
}

}  // namespace objectlayer
