/*
 * Resolves class, entity and service names through the package's three maps, turning every failed
 * lookup into the same exception. The lists are never consulted, and setting a list does not fill
 * its map, so a record must be in the map to be found.
 */
#include "objectlayer/query/metadata/ZYRPackageMetaDataRBS.h"

#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"

namespace objectlayer {

namespace {
[[noreturn]] void throwNoSuchClass() {
    throw ZYRNoSuchClassException::noSuchClassExceptionWithErrorCode(ZYRNoSuchClassException::kErrorCode);
}
}  // namespace

ZYRPackageMetaDataRBS::ZYRPackageMetaDataRBS()
    : classList_(ZYRObjectList::getInstance()),
      entityList_(ZYRObjectList::getInstance()),
      serviceList_(ZYRObjectList::getInstance()),
      classMap_(ZYRClassMap::getInstance()),
      entityMap_(ZYREntityMap::getInstance()),
      serviceMap_(ZYRServiceMap::getInstance()) {}

ZYRPackageMetaDataRBS::~ZYRPackageMetaDataRBS() = default;

std::shared_ptr<ZYRClassMetaDataProtocol> ZYRPackageMetaDataRBS::getClass(std::u16string_view name) const {
    // The map setters accept nullptr, so a missing map is treated like a missing name.
    auto record = classMap_ ? classMap_->item(name) : nullptr;
    if (!record)
        throwNoSuchClass();
    return record;
}

ZYREntityMetaDataRBS::Ptr ZYRPackageMetaDataRBS::getEntity(std::u16string_view name) const {
    // A record of another kind becomes nullptr in the cast and is then reported as missing.
    auto record = entityMap_ ? std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entityMap_->item(name)) : nullptr;
    if (!record)
        throwNoSuchClass();
    return record;
}

ZYRServiceMetaData::Ptr ZYRPackageMetaDataRBS::getService(std::u16string_view name) const {
    auto record = serviceMap_ ? std::dynamic_pointer_cast<ZYRServiceMetaData>(serviceMap_->item(name)) : nullptr;
    if (!record)
        throwNoSuchClass();
    return record;
}

}  // namespace objectlayer
