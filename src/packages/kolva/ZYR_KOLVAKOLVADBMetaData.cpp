#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"

#include "packages/kolva/KolvaCatalogueMetaData.h"

namespace kolva {

namespace {

// The lists' initial room, as the model's metadata creates them: three classes more than it lists, no attributes.
constexpr int32_t kClassListCapacity = 292;
constexpr int32_t kAttributeListCapacity = 7;

}  // namespace

ZYR_KOLVAKOLVADBMetaData::ZYR_KOLVAKOLVADBMetaData() {
    packages::fillDatabaseMetaData<KolvaModel>(*this, u"KOLVADB", u"ZYR_KOLVA", kClassListCapacity,
                                               kAttributeListCapacity);
}

}  // namespace kolva
