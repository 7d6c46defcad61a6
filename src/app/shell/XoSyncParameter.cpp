/*
 * Starts synchronisations of the two packages and keeps the times that decide how much a
 * synchronisation asks for. The change synchronisations send a fixed list of groups, while the
 * application one first compares the stored time of its last run with today and picks its groups
 * from that and the company mode. Only when that run returns without an exception is the new time
 * stored, so a failed run stays due. Settings, clock, zone and mode come from the current
 * AppContext. Exceptions derived from std::exception end inside the methods that synchronise, so
 * callers get no failure result from them.
 */
#include "app/shell/XoSyncParameter.h"

#include <iostream>

#include "app/shell/AppContext.h"
#include "app/shell/PackageLink.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

namespace c = constants;

// Shared by both change synchronisations: the groups travel as one comma-separated text, so a
// group name must not contain a comma.
void synchronizeKolva(const std::vector<std::u16string>& groups) {
    try {
        XoSettingController::activarAsync();
        packageLinks().kolva->synchronize(platform::join(groups, u","));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";  // the synchronisation's own status reaches the callback handler
    }
}

// The time is stored as seconds since 1970 under the given key, the same form
// necesitaSincronizarCDM reads back. It comes from the context's clock, so the stored time and the
// later comparison use one source.
void storeNow(const char16_t* key) {
    auto& defaults = AppContext::current().userDefaults();
    defaults.setDouble(AppContext::current().clockOrSystem().now().timeIntervalSince1970(), key);
    (void)defaults.synchronize();
}

}  // namespace

const std::vector<std::u16string>& XoSyncParameter::cmktSyncParameterClasses() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The lists below work the same way.
    static const std::vector<std::u16string> classes{u"ZYR_CMKTLEAD_LDCTRL", u"ZYR_CMKTLEAD", u"ZYR_CMKTACTION_LDCTRL",
                                                     u"ZYR_CMKTACTION", u"ZYR_CMKTACTION_QUOTA_DATA"};
    return classes;
}

const std::vector<std::u16string>& XoSyncParameter::kolvaSyncParameterClasses() {
    static const std::vector<std::u16string> classes{
        u"ZYR_KOLVAACTVT_ACTIVE_LDCTRL", u"ZYR_KOLVAACTVT_ACTIVE", u"ZYR_KOLVAACTVT_CLOSE_LDCTRL",
        u"ZYR_KOLVAACTVT_CLOSED", u"ZYR_KOLVADIST_ACCUM_AGNO_CR_DW", u"ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW",
        u"ZYR_KOLVADIST_CR_DW", u"ZYR_KOLVADIST_MARCA_DW", u"ZYR_KOLVAOTHER_DATA_VOQ", u"ZYR_KOLVAPDV_AAEE_DW",
        u"ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ", u"ZYR_KOLVAPDV_ACTIVOS_DW", u"ZYR_KOLVAPDV_COMM_TERMS",
        u"ZYR_KOLVAPDV_COMMT_RAPPEL", u"ZYR_KOLVAPDV_CR_VOQ", u"ZYR_KOLVAPDV_HEAD_EXT", u"ZYR_KOLVAPDV_HEAD_LDCTRL",
        u"ZYR_KOLVAPDV_HEAD", u"ZYR_KOLVAPDV_IB_DW", u"ZYR_KOLVAPDV_RAPPEL", u"ZYR_KOLVAPDV_VISITAS_DW",
        u"ZYR_KOLVAPDV_ASOCPDV_AAEE_DW", u"ZYR_KOLVAPDV_GUARANTEE_AAEE_DW", u"ZYR_KOLVAPDV_PROFIT_AAEE_DW",
        u"ZYR_KOLVAPDV_LDCTRL", u"ZYR_KOLVAPDV", u"ZYR_KOLVAROUTES_VOQ",
        u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW", u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW",
        u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW", u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW",
        u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW", u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW",
        u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW", u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW",
        u"ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW", u"ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW", u"ZYR_KOLVAPDV_VTAS_MARCA_D_DW",
        u"ZYR_KOLVAPDV_VTAS_MARCA_DW", u"ZYR_KOLVAPDV_VTAS_SKU_D_DW", u"ZYR_KOLVAPDV_VTAS_SKU_DW",
        u"ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW", u"ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW", u"ZYR_KOLVARESELLER_LDCTRL",
        u"ZYR_KOLVARESELLER", u"ZYR_KOLVAALERT_ACTIVE_LDCTRL", u"ZYR_KOLVAALERT_ACTIVE", u"ZYR_KOLVATASK_LDCTRL",
        u"ZYR_KOLVATASK", u"ZYR_KOLVANOTIF_LDCTRL", u"ZYR_KOLVANOTIFICATION"};
    return classes;
}

const std::vector<std::u16string>& XoSyncParameter::changeGroups() {
    // The order matters: applicationGroups takes the first 13 entries and decides for itself about
    // the last one, kSyncGrpPdvLoadCtrl. A group added or moved here changes what that method
    // sends.
    static const std::vector<std::u16string> groups{
        c::kSyncGrpActvtActive,   c::kSyncGrpClosedActvtLoadCtrl, c::kSyncGrpActiveActvtLoadCtrl,
        c::kSyncGrpActvtClosed,   c::kSyncGrpActvtActive,         c::kSyncGrpPdvData,
        c::kSyncGrpTaskData,      c::kSyncGrpNotifData,           c::kSyncGrpAlertActive,
        c::kSyncGrpTaskLoadCtrl,  c::kSyncGrpNotifLoadCtrl,       c::kSyncGrpResellerData,
        c::kSyncGrpActiveAlertsLoadCtrl, c::kSyncGrpPdvLoadCtrl};
    return groups;
}

std::vector<std::u16string> XoSyncParameter::implementSyncParameter() {
    std::vector<std::u16string> skipped;
    const auto links = packageLinks();
    for (const auto& name : cmktSyncParameterClasses()) {
        // A false result puts the class on the skipped list and the loop goes on, so one such
        // class does not keep the others from getting their user. CMKT names come before KOLVA
        // names in the result.
        if (!links.cmkt->setSyncUser(name, XoSettingController::upperCaseSyncUser()))
            skipped.push_back(name);
    }
    for (const auto& name : kolvaSyncParameterClasses()) {
        if (!links.kolva->setSyncUser(name, XoSettingController::upperCaseSyncUser()))
            skipped.push_back(name);
    }
    return skipped;
}

void XoSyncParameter::salvarFechaUltimaSincronizacion() { storeNow(c::kLastAllSync); }
void XoSyncParameter::salvarFechaUltimaPregunta() { storeNow(c::kLastAsk); }

// Compares calendar days, not elapsed time: a run at 23:50 makes the next one due at 00:10, while
// one at 00:10 is still enough at 23:50 the same day.
bool XoSyncParameter::necesitaSincronizarCDM() {
    auto& defaults = AppContext::current().userDefaults();
    (void)defaults.synchronize();
    const auto last = platform::Date::fromTimeIntervalSince1970(defaults.doubleForKey(c::kLastAllSync));
    // The two dates' calendar days in the device's zone: what their full-style texts compare.
    const platform::Calendar calendar(AppContext::current().zone());
    const auto a = calendar.components(AppContext::current().clockOrSystem().now());
    const auto b = calendar.components(last);
    // A date that cannot be split into components counts as due, so the doubt leads to a
    // synchronisation too many, not to one missed.
    if (!a || !b)
        return true;
    return a->year != b->year || a->month != b->month || a->day != b->day;
}

void XoSyncParameter::sincronizarCambios() { synchronizeKolva(changeGroups()); }

void XoSyncParameter::sincronizarCambios(const std::u16string& group) {
    // This is a copy, so the extra group goes into this call alone and the shared list stays as it
    // is.
    auto groups = changeGroups();
    groups.push_back(group);
    synchronizeKolva(groups);
}

void XoSyncParameter::sincronizarCambiosCMKT() {
    try {
        XoSettingController::activarAsync();
        // No group text is passed here, unlike the KOLVA calls, which name their groups.
        packageLinks().cmkt->synchronize(std::nullopt);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
}

std::u16string XoSyncParameter::applicationGroups() {
    // Takes 13 of the 14 change groups and leaves kSyncGrpPdvLoadCtrl to the branches below. A due
    // ZOLT run sends 17 entries, a due VOQ run 16 and any other run 15; the VOQ one is the case
    // that goes without kSyncGrpPdvLoadCtrl.
    std::vector<std::u16string> groups(changeGroups().begin(), changeGroups().begin() + 13);
    const auto& mode = AppContext::current().variant.companyMode;
    const bool due = necesitaSincronizarCDM();
    if (mode == u"ZOLT" && due) {
        groups.insert(groups.end(), {c::kSyncGrpPdvDistrDW, c::kSyncGrpCustData, c::kSyncGrpResellerData,
                                     c::kSyncGrpPdvLoadCtrl});
    } else if (mode == u"VOQ" && due) {
        groups.insert(groups.end(), {c::kSyncGrpPdvDistrDW, c::kSyncGrpPdvVOQDW, c::kSyncGrpCustData});
    } else {
        groups.insert(groups.end(), {c::kSyncGrpCustData, c::kSyncGrpPdvLoadCtrl});
    }
    return platform::join(groups, u",");
}

void XoSyncParameter::sincronizarAplicacion() {
    try {
        // The groups must be worked out before the new time is stored: afterwards the day would
        // count as done and the larger ZOLT and VOQ lists would not be chosen.
        const auto groups = applicationGroups();
        XoSettingController::activarAsync();
        packageLinks().kolva->synchronize(groups);
        // Reached only when synchronize returns normally. Later runs on the same day then take the
        // shorter list.
        salvarFechaUltimaSincronizacion();
    } catch (const std::exception&) {
        // dropped: the date is then not stored
    }
}

}  // namespace app
