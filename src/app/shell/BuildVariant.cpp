/*
 * Gathers the edition constants set by the build into one value and makes changed copies of it. A
 * command-line text is checked by parseChoice first, and with() then lays the accepted pair over a
 * copy, so the original variant stays as it was.
 */
#include "app/shell/BuildVariant.h"

#include "platform/text/Utf.h"

// The values come from the CMake cache (src/app/shell/CMakeLists.txt).
#ifndef KOLVAET_COMPANY_MODE
#error "KOLVAET_COMPANY_MODE is set by the build"
#endif

namespace app {

BuildVariant BuildVariant::ofThisBuild() {
    // Filled by position, so the order here must match the fields of BuildVariant.
    return {platform::u16(KOLVAET_COMPANY_MODE),   platform::u16(KOLVAET_USER_ROLE),
            platform::u16(KOLVAET_ENVIRONMENT),    platform::u16(KOLVAET_MODEL),
            platform::u16(KOLVAET_APPLICATION_ID), platform::u16(KOLVAET_BUNDLE_VERSION)};
}

BuildVariant BuildVariant::withCompanyMode(std::u16string mode) {
    BuildVariant v = ofThisBuild();
    v.companyMode = std::move(mode);
    return v;
}

std::optional<BuildVariant::Choice> BuildVariant::parseChoice(std::string_view text, std::string& error) {
    const auto known = [](std::string_view value, std::initializer_list<const char16_t*> accepted) {
        for (const char16_t* a : accepted) {
            if (platform::u16(value) == a)
                return true;
        }
        return false;
    };
    // For VOQ/GA the slash is at 3, giving VOQ and GA. Only the first slash splits, so ZOLT/GA/x
    // leaves the role GA/x, which is refused.
    const std::size_t slash = text.find('/');
    const std::string_view mode = text.substr(0, slash);
    const std::string_view role = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
    if (slash == std::string_view::npos || !known(mode, {variant::kZolt, variant::kVoq}) ||
        !known(role, {variant::kRoleGC, variant::kRoleGA})) {
        error = "--variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"" +
                std::string(text) + "\"";
        return std::nullopt;
    }
    // Clears what an earlier failed call left.
    error.clear();
    return Choice{platform::u16(mode), platform::u16(role)};
}

BuildVariant BuildVariant::with(const Choice& choice) const {
    BuildVariant v = *this;
    v.companyMode = choice.companyMode;
    v.userRole = choice.userRole;
    return v;
}

}  // namespace app
