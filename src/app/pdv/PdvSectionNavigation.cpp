/*
 * Maps a position in the point-of-sale menu to the screen it opens, and builds the addresses of
 * back-end pages. Nothing is cached here: each address asks for the base again, and an empty base
 * gives an empty address.
 */
#include "app/pdv/PdvSectionNavigation.h"

#include "app/shell/BackendSession.h"
#include "app/shell/BuildVariant.h"
#include "platform/text/PercentEncoding.h"

namespace app {

PdvSectionTarget sectionTarget(std::u16string_view mode, std::u16string_view environment, int section) {
    using T = PdvSectionTarget;
    const bool zolt = mode == variant::kZolt;
    // The kZolt menu has the actions page at 5, which moves activations and alerts one place down:
    // section 6 is activations there and alerts elsewhere. Only section 2 depends on the
    // environment.
    switch (section) {
        case 0:
            return T::generalInformation;
        case 1:
            return T::activities;
        case 2:
            if (zolt)
                return environment == variant::kProd ? T::specialAgreements : T::commercialTerms;
            return T::specialAgreements;
        case 3:
            return T::installedBase;
        case 4:
            return T::monthlySales;
        case 5:
            return zolt ? T::actionsPage : T::activations;
        case 6:
            return zolt ? T::activations : T::alerts;
        case 7:
            return zolt ? T::alerts : T::dailySales;
        case 8:
            return zolt ? T::none : T::commercialConditions;
        case 9:
            return zolt ? T::none : T::profitAndLoss;
        case 10:
            return zolt ? T::none : T::financialSituation;
        default:
            return T::none;
    }
}

namespace {

std::string sectionOnBackend(const char* path) {
    const std::string base = backendBaseUrl();
    // A path without a server would look like a usable address, so the result stays empty and
    // callers can test for it.
    return base.empty() ? std::string() : base + path;
}

}  // namespace

std::string directoryServletUrl() {
    return sectionOnBackend("/kolvaetweb/ldap/Ldap_servlet");
}

std::string workflowUrl() {
    return sectionOnBackend("/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html");
}

std::string salesReportUrl(std::u16string_view key) {
    if (key.empty())
        return {};
    const std::string base = sectionOnBackend("/qor/bc/wa5_wa5/qor/zcrm_manager_cm/ventasfh.html?bp=");
    // Encoded because the key becomes a query value: a raw "&" in it would end the bp parameter
    // early.
    return base.empty() ? base : base + platform::percentEncode(key, platform::PercentSet::formValue);
}

}  // namespace app
