#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"

namespace objectlayer {

ZYRDatabaseMetaDataProtocol::~ZYRDatabaseMetaDataProtocol() = default;

ZYRDatabaseMetaDataRBS::ZYRDatabaseMetaDataRBS()
    : publications_(ZYRStringList::getInstance()), publicationsMap_(std::make_shared<platform::DictionaryBox>()) {
    publications_->add(u"default");
}

ZYRDatabaseMetaDataRBS::~ZYRDatabaseMetaDataRBS() = default;

std::shared_ptr<ZYRObjectList> ZYRDatabaseMetaDataRBS::getEntitiesByPublication(std::u16string_view publication) const {
    return publicationsMap_ ? std::dynamic_pointer_cast<ZYRObjectList>(publicationsMap_->get(publication)) : nullptr;
}

}  // namespace objectlayer
