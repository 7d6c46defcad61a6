// BuildVariant: the five build constants that choose the edition of the application. A build fixes them through
// CMake cache variables (KOLVAET_COMPANY_MODE, KOLVAET_USER_ROLE, KOLVAET_ENVIRONMENT, KOLVAET_MODEL,
// KOLVAET_APPLICATION_ID); the AppContext holds one, so tests build the other variants. Screens compare the
// values exactly, case-sensitive, with the literals below.
#pragma once

#include <string>

namespace app {

namespace variant {
inline constexpr char16_t kZolt[] = u"ZOLT";
inline constexpr char16_t kVoq[] = u"VOQ";
inline constexpr char16_t kRoleGC[] = u"GC";
inline constexpr char16_t kRoleGA[] = u"GA";
inline constexpr char16_t kDebug[] = u"DEBUG";
inline constexpr char16_t kProd[] = u"PROD";
inline constexpr char16_t kModelUI[] = u"UI";
inline constexpr char16_t kModelModel[] = u"MODEL";
}  // namespace variant

struct BuildVariant {
    std::u16string companyMode;    // "ZOLT" or "VOQ"
    std::u16string userRole;       // "GC" or "GA"
    std::u16string environment;    // "DEBUG" or "PROD"
    std::u16string model;          // "UI" or "MODEL"
    std::u16string applicationId;  // "KolvaEtTEST"
    // The installed build version (the bundle's build version), read as a floating-point number by the start-up.
    std::u16string bundleVersion;

    // The variant this program was built as.
    static BuildVariant ofThisBuild();
    // The default build with another company mode (tests).
    static BuildVariant withCompanyMode(std::u16string mode);

    bool isZolt() const { return companyMode == variant::kZolt; }
    bool isProd() const { return environment == variant::kProd; }
    bool tracksModelVersion() const { return model == variant::kModelModel; }
};

}  // namespace app
