#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"

#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "platform/core/Format.h"

namespace objectlayer {

ZYRAttributeMetaDataRBS::ZYRAttributeMetaDataRBS() = default;
ZYRAttributeMetaDataRBS::~ZYRAttributeMetaDataRBS() = default;

ZYRAttributeMetaDataRBS::Ptr ZYRAttributeMetaDataRBS::getInstance() {
    return std::make_shared<ZYRAttributeMetaDataRBS>();
}

ZYRAttributeMetaDataRBS::Ptr ZYRAttributeMetaDataRBS::attributeMetaDataWith(
    int32_t ident, ZYRDataType::Ptr dataType, Text sqlType, Text name, const Text& shortName, Text column,
    Text sqlDefault, int32_t maxLength, int32_t precision, int32_t scale, Text defaultValue, bool defaultIsNull,
    Text defaultKey, bool isKey, bool isStatic, bool isNullable, bool isLazyLoad, bool isAssociation,
    bool isCascadeParent, int32_t generatedScheme, bool isSynchronizationParameters, int32_t personalizationType,
    bool isEncrypted) {
    Ptr record;
    if (isAssociation) {
        record = ZYRRelationshipMetaData::getInstance();
    } else if (personalizationType == kNoPersonalization) {
        record = getInstance();
    } else {
        auto personalization = ZYRPersonalizationMetaData::getInstance();
        personalization->setPersonalizationType(personalizationType);
        personalization->setIsEncrypted(isEncrypted);
        record = std::move(personalization);
    }
    record->ident_ = ident;
    record->dataType_ = std::move(dataType);
    record->sqlType_ = std::move(sqlType);
    record->shortName_ = shortName && !shortName->empty() ? shortName : name;
    record->name_ = std::move(name);
    record->sqlDefault_ = std::move(sqlDefault);
    record->maxLength_ = maxLength;
    record->precision_ = precision;
    record->scale_ = scale;
    record->defaultValue_ = defaultIsNull ? std::nullopt : std::move(defaultValue);
    record->defaultKey_ = std::move(defaultKey);
    record->isKey_ = isKey;
    record->isStatic_ = isStatic;
    record->isNullable_ = isNullable;
    record->isLazyLoad_ = isLazyLoad;
    record->isAssociation_ = isAssociation;
    record->isCascadeParent_ = isCascadeParent;
    record->column_ = isAssociation ? Text(u"none") : std::move(column);
    record->generatedScheme_ = generatedScheme;
    record->isSynchronizationParameters_ = isSynchronizationParameters;
    return record;
}

bool ZYRAttributeMetaDataRBS::isPersistent() const {
    return column_ && !column_->empty() && *column_ != u"none";
}

bool ZYRAttributeMetaDataRBS::isList() const {
    return dataType_ && dataType_->code() == ZYRDataType::LIST;
}

bool ZYRAttributeMetaDataRBS::isBigString() const {
    return typeNameContains(dataType_, u"bigString");
}

bool ZYRAttributeMetaDataRBS::isBigBinary() const {
    return typeNameContains(dataType_, u"bigBinary");
}

std::u16string ZYRAttributeMetaDataRBS::description() const {
    return platform::format(u"%@ (%d)", name_.value_or(u"(null)"), ident_);
}

}  // namespace objectlayer
