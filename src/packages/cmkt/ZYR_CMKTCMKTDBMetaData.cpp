#include "packages/cmkt/ZYR_CMKTCMKTDBMetaData.h"

#include "packages/cmkt/CmktCatalogueMetaData.h"

namespace cmkt {

namespace {

// The lists' initial room, as the model's metadata creates them: three classes more than it lists, no attributes.
constexpr int32_t kClassListCapacity = 57;
constexpr int32_t kAttributeListCapacity = 7;

}  // namespace

ZYR_CMKTCMKTDBMetaData::ZYR_CMKTCMKTDBMetaData() {
    packages::fillDatabaseMetaData<CmktModel>(*this, u"CMKTDB", u"ZYR_CMKT", kClassListCapacity,
                                               kAttributeListCapacity);
}

}  // namespace cmkt
