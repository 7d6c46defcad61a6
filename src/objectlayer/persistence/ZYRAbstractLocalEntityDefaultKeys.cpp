// Attribute defaults taken from the package's personalisation keys.
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// An absent key and an empty one both count as no key, so the two methods below return early
// instead of searching the parameters.
bool hasDefaultKey(const ZYRAttributeMetaDataRBS& attribute) {
    return attribute.defaultKey() && !attribute.defaultKey()->empty();
}

// The personalisation parameters of the entity's package; nullptr when it has none.
std::shared_ptr<ZYRPersonalizationSource> parametersOf(const ZYRAbstractStructure& entity) {
    const auto classDelegate = entity.getClassDelegate();
    const auto dbDelegate = classDelegate ? classDelegate->dbDelegate() : nullptr;
    return dbDelegate ? dbDelegate->personalizationParameters() : nullptr;
}

}  // namespace

// Reads a BOOLEAN companion of the key, so key "region" needs an attribute "regionUserDefined".
// Without a key the answer is false; with one, missing parameters or a missing companion throw
// instead of giving false.
bool ZYRAbstractLocalEntity::isUserDefinedInPK(const ZYRAttributeMetaDataRBS& attribute) {
    if (!hasDefaultKey(attribute))
        return false;
    const std::u16string& key = *attribute.defaultKey();
    const auto parameters = parametersOf(*this);
    // The parameters are a structure too: their companions are read through its typed access.
    const auto structure = std::dynamic_pointer_cast<ZYRAbstractStructure>(parameters);
    const auto companion = structure && structure->classMetaData()
                               ? structure->classMetaData()->tryGetAttribute(platform::format(u"%@UserDefined", key))
                               : nullptr;
    // Each failed lookup above ends as a null companion, so this one test reports them all
    // together with the key.
    if (!companion || !companion->dataType() || companion->dataType()->code() != ZYRDataType::BOOLEAN)
        throw ZYRPersistenceException(kErrUserDefinedInPK, platform::format(u"%@UserDefined attribute error in PK.", key),
                                      ZYRBaseException::Arguments{platform::box(key)});
    return structure->getAttributeBoolean(companion->ident());
}

// A value set in the parameters wins, then the user-defined flag suppresses the default, and last
// comes the parameters' own default for the key.
platform::ObjectPtr ZYRAbstractLocalEntity::getDefaultKey(const ZYRAttributeMetaDataRBS& attribute) {
    if (!hasDefaultKey(attribute))
        return nullptr;
    const std::u16string& key = *attribute.defaultKey();
    const auto parameters = parametersOf(*this);
    if (parameters) {
        if (auto value = parameters->getValue(key))
            return value;
    }
    // With no parameters this call throws, because no companion can be found, so the dereference
    // of parameters below is not reached with a null pointer.
    if (isUserDefinedInPK(attribute))
        return nullptr;
    return parameters->getDefaultValue(key);
}

}  // namespace objectlayer
