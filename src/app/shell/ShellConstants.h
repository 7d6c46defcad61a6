// The shared read-only constants of the application: synchronisation-group names of both packages (the data
// model's names), user-default keys, codes and texts that several screens read. Values are exact.
#pragma once

namespace app::constants {

// Synchronisation groups, KOLVA.
inline constexpr char16_t kSyncGrpPdvLoadCtrl[] = u"SyncGrpPdvLoadCtrl";
inline constexpr char16_t kSyncGrpPdvData[] = u"SyncGrpPdvData";
inline constexpr char16_t kSyncGrpCustData[] = u"SyncGrpCustData";
inline constexpr char16_t kSyncGrpPdvHdExtSearch[] = u"SyncGrpPdvHdExtSearch";
inline constexpr char16_t kSyncGrpResellerData[] = u"SyncGrpResellerData";
inline constexpr char16_t kSyncGrpActvtActive[] = u"SyncGrpActvtActive";
inline constexpr char16_t kSyncGrpActiveActvtLoadCtrl[] = u"SyncGrpActiveActvtLoadCtrl";
// Two roles share this value: the point-of-sale download and the helpers, and the group queue.
inline constexpr char16_t kSyncGrpActvtClosed[] = u"SyncGrpActvtClosed";
inline constexpr char16_t kSyncGrpActvtClosedQueue[] = u"SyncGrpActvtClosed";
inline constexpr char16_t kSyncGrpClosedActvtLoadCtrl[] = u"SyncGrpClosedActvtLoadCtrl";
inline constexpr char16_t kSyncGrpPdvDistrDW[] = u"SyncGrpPdvDistrDW";
inline constexpr char16_t kSyncGrpPdvVOQDW[] = u"SyncGrpPdvVOQDW";
inline constexpr char16_t kSyncGrpAlertActive[] = u"SyncGrpAlertActive";
inline constexpr char16_t kSyncGrpActiveAlertsLoadCtrl[] = u"SyncGrpActiveAlertsLoadCtrl";
inline constexpr char16_t kSyncGrpTaskData[] = u"SyncGrpTaskData";
inline constexpr char16_t kSyncGrpTaskLoadCtrl[] = u"SyncGrpTaskLoadCtrl";
inline constexpr char16_t kSyncGrpNotifData[] = u"SyncGrpNotifData";
inline constexpr char16_t kSyncGrpNotifLoadCtrl[] = u"SyncGrpNotifLoadCtrl";
// CMKT.
inline constexpr char16_t kSyncGrpLead[] = u"SyncGrpLead";
inline constexpr char16_t kSyncGrpLeadLoadCtrl[] = u"SyncGrpLeadLoadCtrl";
inline constexpr char16_t kSyncEvalData[] = u"SyncEvalData";

// User-default keys shared by several parts.
inline constexpr char16_t kGruposGuardados[] = u"GruposGuardados";
inline constexpr char16_t kLastActSync[] = u"kLastActSync";
inline constexpr char16_t kLastAsk[] = u"kLastAsk";
inline constexpr char16_t kLastAllSync[] = u"kLastAllSync";
inline constexpr char16_t kActvtCloPending[] = u"ACTVTCloPending";
inline constexpr char16_t kActvtCrePending[] = u"ACTVTCrePending";
inline constexpr char16_t kZyrVersion[] = u"ZYR_VERSION";

// Notification and dictionary keys.
inline constexpr char16_t kRemoveView[] = u"kRemoveView";
inline constexpr char16_t kOnDemand[] = u"onDemand";
inline constexpr char16_t kChargerFromCDB[] = u"chargerFromCDB";
inline constexpr char16_t kSyncError[] = u"kSyncError";
inline constexpr char16_t kClosedAct[] = u"closedAct";
inline constexpr char16_t kCustoObject[] = u"kCustoObject";
inline constexpr char16_t kDictTag[] = u"kDictTag";
inline constexpr char16_t kDictAct[] = u"kDictAct";

// Row states of activities, alerts and tasks.
inline constexpr char16_t kStateNotPlanned[] = u"E0001";
inline constexpr char16_t kStatePlanned[] = u"E0002";
inline constexpr char16_t kStateClosed[] = u"E0003";
inline constexpr char16_t kStateCancelled[] = u"E0009";
inline constexpr char16_t kStateWithdrawn[] = u"E0010";

// Customizing codes.
inline constexpr char16_t kRolePdv[] = u"ZCRPDV";
inline constexpr char16_t kSegTipoEstab[] = u"ZGC_TIPOESTAB";
inline constexpr char16_t kSegNivelImg[] = u"ZGC_SGNIVELIMG";
// The customizing selector's value shown in grey.
inline constexpr char16_t kCustoSelectGrey[] = u"1";

// Synchronisation names of the callback handler.
inline constexpr char16_t kSincronizacionNotif[] = u"SincronizacionNotif";
inline constexpr char16_t kSincronizacionTareas[] = u"SincronizacionTareas";

// Font of the "ZOLT" edition.
inline constexpr char16_t kBalmoridFont[] = u"BALMORID Core";

}  // namespace app::constants
