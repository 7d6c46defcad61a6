/*
 * Gives a generated parameters object its starting key values and records which keys are set
 * afterwards. A key is paired with a boolean companion attribute that is found by name:
 * initializeKeys() puts it to false and setAttributeNullableString() puts it to true.
 * initGenerated() has to run before the keys are used, since it sets up the class information and
 * the defaults.
 */
#include "objectlayer/query/personalisation/ZYRGeneratedPersonalizationParameters.h"

#include "objectlayer/persistence/ZYRGeneratedEntity.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kCompanionSuffix = u"UserDefined";

}  // namespace

void ZYRGeneratedPersonalizationParameters::initGenerated(const ZYRGeneratedClass& info) {
    // Only the address is kept, so info must outlive this object. It is set before
    // initializeKeys() runs, which takes the client table name from it.
    info_ = &info;
    generated::initObject(info, *this);
    initializeKeys();
}

void ZYRGeneratedPersonalizationParameters::initializeKeys() {
    const auto metadata = classMetaData();
    if (!metadata || !metadata->attributes())
        return;
    const auto& attributes = *metadata->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto key = std::dynamic_pointer_cast<ZYRPersonalizationMetaData>(attributes.objectAtIndex(i));
        if (!key)
            continue;
        // A key with a default starts at it, not as set by the application.
        if (key->defaultValue())
            ZYRAbstractPersonalizationParameters::setAttributeNullableString(key->ident(), key->defaultValue());
        // The default above goes through the base class's setter by its full name, because the
        // override in this class would mark the key as set.
        setAttributeBoolean(companionOfKey(key->ident()), false);
    }
    if (info_)
        setClientPersonalizationTableName(std::u16string(info_->clientKeyTable));
}

// Finds the companion by name: a key named "color" has "colorUserDefined". The answer is also 0
// when the key exists but the metadata has no such attribute.
int32_t ZYRGeneratedPersonalizationParameters::companionOfKey(int32_t id) const {
    const auto metadata = classMetaData();
    const auto attribute = std::dynamic_pointer_cast<ZYRPersonalizationMetaData>(attributeById(id));
    if (!metadata || !attribute)
        return 0;
    const auto companion =
        metadata->tryGetAttribute(attribute->name().value_or(u"") + std::u16string(kCompanionSuffix));
    return companion ? companion->ident() : 0;
}

void ZYRGeneratedPersonalizationParameters::setAttributeString(int32_t id, const std::u16string& value) {
    setAttributeNullableString(id, std::optional<std::u16string>(value));
}

void ZYRGeneratedPersonalizationParameters::setAttributeNullableString(int32_t id,
                                                                       const std::optional<std::u16string>& value) {
    // The value goes in first, so if the base refuses the id with an exception, no companion is
    // marked. Setting a key to null counts as setting it.
    ZYRAbstractPersonalizationParameters::setAttributeNullableString(id, value);
    if (const int32_t companion = companionOfKey(id); companion != 0)
        setAttributeBoolean(companion, true);
}

platform::ObjectPtr ZYRGeneratedPersonalizationParameters::getAttributeLargeObject(int32_t id, bool /*loadFromDB*/) {
    return getAttributeJson(id);
}

void ZYRGeneratedPersonalizationParameters::setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) {
    setAttributeJson(id, std::move(handle));
}

std::u16string ZYRGeneratedPersonalizationParameters::toString() {
    return generated::toString(*this, info_ ? info_->entityName : std::u16string_view(u"PersonalizationParameters"));
}

}  // namespace objectlayer
