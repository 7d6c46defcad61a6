// The shared read-only constants of the application: synchronisation-group names of both packages (the data
// model's names), user-default keys, codes and texts that several screens read. Values are exact.
#pragma once

namespace app::constants {

// Synchronisation groups, KOLVA.
// Posted on the main thread once a start has opened the stored packages: the front page came up before that on a
// later start, and reads its lists again.
inline constexpr char16_t kStoredPackagesOpen[] = u"XoStoredPackagesOpen";
// The zone of the business, in which the back end's days and times of day are meant and every screen shows them,
// whatever zone the machine is set to.
inline constexpr char kBusinessZone[] = "Europe/Madrid";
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

// Activity-type and customizing codes.
inline constexpr char16_t kZP60[] = u"ZP60";
inline constexpr char16_t kZA60[] = u"ZA60";
inline constexpr char16_t kZS60[] = u"ZS60";
inline constexpr char16_t kZP61[] = u"ZP61";
inline constexpr char16_t kZA61[] = u"ZA61";
inline constexpr char16_t kZS61[] = u"ZS61";
inline constexpr char16_t kZP62[] = u"ZP62";
inline constexpr char16_t kZA62[] = u"ZA62";
inline constexpr char16_t kZS62[] = u"ZS62";
inline constexpr char16_t kZP63[] = u"ZP63";
inline constexpr char16_t kZA63[] = u"ZA63";
inline constexpr char16_t kZS63[] = u"ZS63";
inline constexpr char16_t kZP64[] = u"ZP64";
inline constexpr char16_t kZA64[] = u"ZA64";
inline constexpr char16_t kZP30[] = u"ZP30";
inline constexpr char16_t kZA30[] = u"ZA30";
inline constexpr char16_t kZS30[] = u"ZS30";
inline constexpr char16_t kZP2[] = u"ZP2";
inline constexpr char16_t kZGEACT[] = u"ZGEACT";
inline constexpr char16_t kZDISSD[] = u"ZDISSD";
inline constexpr char16_t kZDISSC[] = u"ZDISSC";

// Alert priorities and states.
inline constexpr char16_t kPriorityCritical[] = u"1";
inline constexpr char16_t kPriorityHigh[] = u"3";
inline constexpr char16_t kPriorityMedium[] = u"5";
inline constexpr char16_t kPriorityLow[] = u"9";
inline constexpr char16_t kAlertActive[] = u"activa";
inline constexpr char16_t kAlertClosed[] = u"cerrada";

// Potential-volume sources.
inline constexpr char16_t kSourceParalelo[] = u"Paralelo";
inline constexpr char16_t kSourceFactDistribuidor[] = u"Fact por Distribuidor";
inline constexpr char16_t kSourceCompetencia[] = u"Competencia";

// Shared texts.
inline constexpr char16_t kBuscandoOtrosPdV[] = u"Buscando otros Puntos de Venta";
inline constexpr char16_t kDescargandoPdV[] = u"Descargando los datos  completos del Punto de Venta";
inline constexpr char16_t kSincronizacionDiaria[] =
    u"Sincronización diaria de los datos. Por favor no cierre la aplicación     ";
inline constexpr char16_t kErrorEnLaConexion[] = u"Error en la conexión";
inline constexpr char16_t kFiltros[] = u"    Filtros    ";
inline constexpr char16_t kOtrosPdV[] = u"   Otros PdV   ";
inline constexpr char16_t kMisClientes[] = u"Mis Clientes";
inline constexpr char16_t kMisDistribuidores[] = u"Mis Distribuidores";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kNoSePuedeConectar[] = u"No se puede realizar la conexión";
inline constexpr char16_t kOK[] = u"OK";
inline constexpr char16_t kInformacionDistribuidor[] = u"Información Distribuidor";

// The middleware and web back end's servers (production, test, development): configuration of this
// installation; the demo back end runs on the loopback interface.
inline constexpr char16_t kServerProduction[] = u"kolvaet.example.com";
inline constexpr char16_t kServerTest[] = u"kolvaet-test.example.com";
inline constexpr char16_t kServerDevelopment[] = u"127.0.0.1";

// Synchronisation names of the callback handler.
inline constexpr char16_t kSincronizacionNotif[] = u"SincronizacionNotif";
inline constexpr char16_t kSincronizacionTareas[] = u"SincronizacionTareas";

// Font of the "ZOLT" edition.
inline constexpr char16_t kBalmoridFont[] = u"BALMORID Core";

}  // namespace app::constants
