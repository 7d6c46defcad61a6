// The class delegate's operations on objects (declared in objectlayer/db/ZYRClassDelegate.h, where the package
// database's registry finds the class): new objects, JSON conversions and copies of the structures of this library.
#include "objectlayer/db/ZYRClassDelegate.h"

#include <array>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

namespace {

// The pending state of a replicated row; a copy never carries it over.
constexpr std::array<std::u16string_view, 5> kPendingStateAttributes = {u"pending", u"pendingChange", u"replayCounter",
                                                                        u"replayPending", u"replayFailure"};

bool isPendingState(const std::optional<std::u16string>& name) {
    if (!name)
        return false;
    for (std::u16string_view pending : kPendingStateAttributes) {
        if (*name == pending)
            return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<ZYRAbstractStructure> ZYRClassDelegate::newObject() const {
    const ZYRClassReference* clazz = clazz_ ? clazz_ : (metaData_ ? metaData_->klass() : nullptr);
    if (!clazz)
        return nullptr;
    auto object = std::dynamic_pointer_cast<ZYRAbstractStructure>(clazz->instantiate());
    if (object && !object->classMetaData())
        object->setClassMetaData(metaData_);
    return object;
}

std::shared_ptr<ZYRAbstractStructure> ZYRClassDelegate::fromJsonObject(
    const std::shared_ptr<ZYRJsonObject>& json) const {
    if (!json)
        return nullptr;
    auto object = newObject();
    if (!object)
        throw ZYRPersistenceException(0, u"fromJsonObject: the class " + name_ + u" makes no objects");
    object->readJson(*json);
    return object;
}

std::shared_ptr<ZYRObjectList> ZYRClassDelegate::fromJsonArray(const std::shared_ptr<ZYRJsonArray>& array) const {
    if (!array)
        return nullptr;
    auto list = ZYRObjectList::listWithCapacity(array->size());
    for (int32_t i = 0; i < array->size(); ++i)
        list->add(fromJsonObject(array->getObject(i)));
    return list;
}

std::shared_ptr<ZYRJsonObject> ZYRClassDelegate::toJsonObject(
    const std::shared_ptr<ZYRAbstractStructure>& object) const {
    if (!object)
        return nullptr;
    auto json = ZYRJsonObject::getInstance();
    object->writeJson(*json);
    return json;
}

std::shared_ptr<ZYRJsonArray> ZYRClassDelegate::toJsonArray(const std::shared_ptr<ZYRObjectList>& list) const {
    if (!list)
        return nullptr;
    auto array = ZYRJsonArray::listWithCapacity(list->size());
    for (int32_t i = 0; i < list->size(); ++i)
        array->add(toJsonObject(std::dynamic_pointer_cast<ZYRAbstractStructure>(list->item(i))));
    return array;
}

void ZYRClassDelegate::copyAll(ZYRAbstractStructure& target, ZYRAbstractStructure& source) const {
    copyAll(target, source, false);
}

void ZYRClassDelegate::copyAll(ZYRAbstractStructure& target, ZYRAbstractStructure& source, bool selfOnly) const {
    target.setIsDirty(true);
    const auto& metadata = target.classMetaData();
    if (!metadata || !metadata->attributes())
        return;
    const auto& attributes = *metadata->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (!attribute || isPendingState(attribute->name()))
            continue;
        const int32_t id = attribute->ident();
        const int32_t code = attribute->dataType() ? attribute->dataType()->code() : -1;
        const bool nullable = attribute->dataType() && attribute->dataType()->nullable();
        switch (code) {
            case ZYRDataType::OBJECT:
            case ZYRDataType::BIG_BINARY:
            case ZYRDataType::BIG_STRING:
                if (attribute->isAssociation()) {
                    if (selfOnly)
                        break;
                    target.setAttributeObject(id, nullptr);
                    // Loaded again on the next access.
                    const auto valid = source.classMetaData()->getAttribute(attribute->name().value_or(u"") + u"Valid");
                    target.setAttributeBoolean(valid->ident(), false);
                } else if (attribute->isBigAttribute()) {
                    // The content stays in the database; the handle is made again on use.
                    target.setAttributeLargeObject(id, nullptr);
                } else {
                    target.setAttributeObject(id, source.getAttributeObject(id));
                }
                break;
            case ZYRDataType::LIST:
                target.setAttributeObject(id, attribute->isAssociation() ? nullptr : source.getAttributeObject(id));
                break;
#define ZYR_COPY_CASE(Type, Code)                                                         \
    case Code:                                                                            \
        if (nullable)                                                                     \
            target.setAttributeNullable##Type(id, source.getAttributeNullable##Type(id)); \
        else                                                                              \
            target.setAttribute##Type(id, source.getAttribute##Type(id));                 \
        break;
                ZYR_COPY_CASE(Boolean, ZYRDataType::BOOLEAN)
                ZYR_COPY_CASE(String, ZYRDataType::STRING)
                ZYR_COPY_CASE(Binary, ZYRDataType::BINARY)
                ZYR_COPY_CASE(Char, ZYRDataType::CHAR)
                ZYR_COPY_CASE(Byte, ZYRDataType::BYTE)
                ZYR_COPY_CASE(Short, ZYRDataType::SHORT)
                ZYR_COPY_CASE(Int, ZYRDataType::INT)
                ZYR_COPY_CASE(Long, ZYRDataType::LONG)
                ZYR_COPY_CASE(Integer, ZYRDataType::INTEGER)
                ZYR_COPY_CASE(Decimal, ZYRDataType::DECIMAL)
                ZYR_COPY_CASE(Float, ZYRDataType::FLOAT)
                ZYR_COPY_CASE(Double, ZYRDataType::DOUBLE)
                ZYR_COPY_CASE(Date, ZYRDataType::DATE)
                ZYR_COPY_CASE(Time, ZYRDataType::TIME)
                ZYR_COPY_CASE(DateTime, ZYRDataType::DATE_TIME)
#undef ZYR_COPY_CASE
            default:
                throw ZYRPersistenceException(kErrCopyAll, std::u16string(u"copyAll error!"));
        }
    }
}

void ZYRClassDelegate::copyFlags(ZYRAbstractStructure& target, const ZYRAbstractStructure& source) {
    target.setIsNew(source.isNew());
    target.setIsDirty(source.isDirty());
    target.setIsDeleted(source.isDeleted());
}

}  // namespace objectlayer
