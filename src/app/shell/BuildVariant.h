// BuildVariant: the five build constants that choose the edition of the application. A build fixes them through
// CMake cache variables (KOLVAET_COMPANY_MODE, KOLVAET_USER_ROLE, KOLVAET_ENVIRONMENT, KOLVAET_MODEL,
// KOLVAET_APPLICATION_ID); the AppContext holds one, so tests build the other variants. Screens compare the
// values exactly, case-sensitive, with the literals below.
//
// The demo chooses the company mode and the user role at run time (kolvaet-app --variant MODE/ROLE) so that one
// build reaches the screens of every edition; what the command line leaves out keeps the build's value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

    // A "MODE/ROLE" choice of the command line, such as "VOQ/GA": the company mode ("ZOLT" or "VOQ") and the
    // user role ("GC" or "GA"), exactly as the screens compare them.
    struct Choice {
        std::u16string companyMode;
        std::u16string userRole;
    };
    // The choice, or nullopt with `error` set to one sentence that names the text and the accepted values.
    static std::optional<Choice> parseChoice(std::string_view text, std::string& error);
    // This variant with the choice's company mode and user role; the other constants stay.
    BuildVariant with(const Choice& choice) const;

    bool isZolt() const { return companyMode == variant::kZolt; }
    bool isProd() const { return environment == variant::kProd; }
    bool tracksModelVersion() const { return model == variant::kModelModel; }
};

}  // namespace app
