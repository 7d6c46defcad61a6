#include "app/shell/BuildVariant.h"

#include "platform/text/Utf.h"

// The values come from the CMake cache (src/app/shell/CMakeLists.txt).
#ifndef KOLVAET_COMPANY_MODE
#error "KOLVAET_COMPANY_MODE is set by the build"
#endif

namespace app {

BuildVariant BuildVariant::ofThisBuild() {
    return {platform::u16(KOLVAET_COMPANY_MODE),   platform::u16(KOLVAET_USER_ROLE),
            platform::u16(KOLVAET_ENVIRONMENT),    platform::u16(KOLVAET_MODEL),
            platform::u16(KOLVAET_APPLICATION_ID), platform::u16(KOLVAET_BUNDLE_VERSION)};
}

BuildVariant BuildVariant::withCompanyMode(std::u16string mode) {
    BuildVariant v = ofThisBuild();
    v.companyMode = std::move(mode);
    return v;
}

}  // namespace app
