// XoActivityControl: the business rules about activities that the start-up, the callback handler and the activity
// screens share: who may change an activity, which detail an activity type has, the list of activities whose
// closing waits for a synchronisation, closing, the follow-up visit, local activity ids and the last recorded
// operation. Class operations only; no state besides three user-default entries.
//
// The rules reach the activities through ActivityStore, the narrow view of the activity family they need: the
// open activity's row, its comments and responsibles, the procedure durations. The real store (the default) reads
// ZYR_KOLVAACTVT_ACTIVE; the children and the duration customizing answer "none" until their families are
// generated. Tests install a store of their own (ScopedActivityStore).
//
// Nothing here opens a network connection: entity operations and submissions only record pending changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"

namespace app {

struct ResponsibleFacts {
    std::optional<std::u16string> isMain;  // "X" marks the main responsible
    std::u16string userId;
};

// One open activity as the rules read it.
struct ActivityFacts {
    std::u16string id;
    std::optional<std::u16string> type;
    std::optional<std::u16string> status;
    bool pending = false;
    int64_t replayPending = 0;
    std::u16string lastOperation;
    // nullopt: the object has no responsibles relationship.
    std::optional<std::vector<ResponsibleFacts>> responsibles = std::vector<ResponsibleFacts>{};
};

struct CommentFacts {
    bool pending = false;
    bool heldBack = false;  // disableSubmit
    int64_t replayPending = 0;
};

// What closing writes on the activity.
struct CloseValues {
    std::optional<platform::Date> nextVisitStart;  // NEXT_VISIT_DATE_INI / _TIME_INI
    std::optional<platform::Date> nextVisitEnd;    // NEXT_VISIT_DATE_FIN / _TIME_FIN
    platform::Date closedAt;                       // CLOUSURE_DATE / _TIME
};

// The follow-up visit's values.
struct FollowUpValues {
    std::u16string id;
    std::optional<std::u16string> bpRol, bpNumber, type, category, description;
    platform::Date dateIni, timeIni, dateFin, timeFin, dateMaxIni, dateMaxFin;
    std::u16string status;
    std::optional<std::u16string> street, postCode, companyName;  // for "ZG01"
    std::u16string createdBy;
    std::u16string comment;  // type "ZP01"
    std::u16string responsible;
};

class ActivityStore {
  public:
    virtual ~ActivityStore() = default;
    virtual std::optional<ActivityFacts> find(const std::u16string& id) = 0;
    // The activity's comments in the order found.
    virtual std::vector<CommentFacts> comments(const std::u16string& id) = 0;
    // Clears the comment's held-back flag without recording an operation, and submits it when `submit`.
    virtual void releaseComment(const std::u16string& id, std::size_t index, bool submit) = 0;
    // Minutes of the procedure duration of the type; nullopt when there is no row.
    virtual std::optional<int64_t> procedureDuration(const std::optional<std::u16string>& type) = 0;
    // Writes the values, records CLOSE_ACTVT and submits the activity.
    virtual void close(const std::u16string& id, const CloseValues& values) = 0;
    // Creates the activity with CREATE_ACTVT, its main responsible and its comment (not submitted).
    virtual void createFollowUp(const FollowUpValues& values) = 0;
};

ActivityStore& activityStore();
class ScopedActivityStore {
  public:
    explicit ScopedActivityStore(ActivityStore& store);
    ~ScopedActivityStore();
    ScopedActivityStore(const ScopedActivityStore&) = delete;
    ScopedActivityStore& operator=(const ScopedActivityStore&) = delete;

  private:
    ActivityStore* previous_;
};

class XoActivityControl {
  public:
    static constexpr char16_t kClosePendingKey[] = u"kACTVT_CLOSE_PENDING";
    static constexpr char16_t kNextVisitDatesKey[] = u"FECHAS_PROXIMA_VISITA";
    static constexpr char16_t kCommentStoreKey[] = u"ACTVT_COMMENT";
    static constexpr char16_t kCommentLocked[] = u"El comentario de Objetivo se encuentra bloqueado por otra transacción.";
    static constexpr char16_t kAbsentActivity[] = u"La actividad no existe en el dispositivo o está anulada.";
    static constexpr int64_t kDefaultFollowUpMinutes = 40;

    static bool esGestorPrincipal(const ActivityFacts& a);
    static bool puedeModificarActividad(const ActivityFacts& a);
    static bool tieneDetalleOnline(const std::optional<std::u16string>& type);
    static bool tieneDetalleBP(const std::optional<std::u16string>& type);
    static bool esVisitaAM(const std::optional<std::u16string>& type);
    static std::optional<std::u16string> obtenerTipoActPorFrente(const std::optional<std::u16string>& front);

    // Pending-close list.
    static void guardarListaActividadesPendientesCierre(const std::vector<std::u16string>& ids);
    static std::vector<std::u16string> obtenerListaActividadesPendientesCierre();
    static void reinicarListaPendientesCierre();
    static bool estaPendienteCerrar(const std::u16string& id);
    static bool contieneActividad(const std::u16string& id, const std::vector<std::u16string>& list);
    static void insertarPendienteCierre(const std::u16string& id);
    static void eliminarPendienteCierre(const std::u16string& id);

    // Next-visit dates.
    static void guardarFechaProximaVisita(const std::u16string& id, platform::Date date);
    static std::optional<platform::Date> obtenerFechaProximaVisitaActividad(const std::u16string& id);
    static void eliminarFechasProximaVisita();

    static void permitirEnvioComentarios(const std::u16string& id);
    static void cerrarActividad(const std::u16string& id);
    static void comprobarCierres();

    // The follow-up visit of the closed activity C on date D.
    static std::optional<FollowUpValues> crearActividadProximaVisita(const ActivityFacts& closed,
                                                                     const std::optional<std::u16string>& bpRol,
                                                                     const std::optional<std::u16string>& bpNumber,
                                                                     platform::Date date, const std::u16string& comment,
                                                                     const std::optional<std::u16string>& front);
    // The minutes of a follow-up: the type's duration, or 40 when it is 0 or missing.
    static int64_t followUpMinutes(const std::optional<int64_t>& duration);
    // start, end, latest start, latest end of a follow-up on D lasting M minutes.
    struct FollowUpTimes {
        platform::Date start, end, maxIni, maxFin;
    };
    static FollowUpTimes followUpTimes(platform::Date date, int64_t minutes);
    // The day of an instant as a date column holds it: midnight GMT of its day in the context's zone (a date
    // column keeps the GMT day, which just after midnight in Madrid is still the day before).
    static platform::Date storedDay(platform::Date at);

    // A local activity id: "ddMMHHmmssSSS" of now, in the device's zone, 24-hour clock, unique on the device.
    static std::u16string generacionIdVirtual();
    // The same without the milliseconds ("ddMMHHmmss", ten characters), as the creation screen makes its ids.
    static std::u16string generacionIdVirtualCorto();

    static bool IS_PLANED(const ActivityFacts& a) { return a.lastOperation == u"PLAN_ACTVT"; }
    static bool IS_CLOSED(const ActivityFacts& a) { return a.lastOperation == u"CLOSE_ACTVT"; }
    static bool IS_CREATED(const ActivityFacts& a) { return a.lastOperation == u"CREATE_ACTVT"; }
    static bool IS_UPDATED(const ActivityFacts& a) { return a.lastOperation == u"UPDATE_ACTVT"; }

    // Local comment store.
    static std::u16string obtenerComentarioObjetivoParaIDACTVT(const std::u16string& id);
    static std::u16string obtenerComentarioResultadoParaIDACTVT(const std::u16string& id);
    static std::u16string obtenerComentarioProximaParaIDACTVT(const std::u16string& id);
    static void guardarCObjetivoParaIDACTVT(const std::u16string& id, const std::u16string& text);
    static void guardarCResultadoParaIDACTVT(const std::u16string& id, const std::u16string& text);
    static void guardarCProximaParaIDACTVT(const std::u16string& id, const std::u16string& text);
    static void eliminarComentariosParaIDACTVT(const std::u16string& id);

    // The alert shown when a comment cannot be written.
    static void showCommentLocked();
};

// The fields of a new activity row from the values of a creation or a follow-up visit (any values with these
// members): partner, dates and times, type, category, description, latest dates, id and status, and the address
// texts that are given.
template <typename Activity, typename Values>
void setNewActivityFields(Activity& a, const Values& v) {
    a.setBP_ROL(v.bpRol);
    a.setBP_NUMBER(v.bpNumber);
    a.setDATE_INI(v.dateIni);
    a.setTIME_INI(v.timeIni);
    a.setDATE_FIN(v.dateFin);
    a.setTIME_FIN(v.timeFin);
    a.setACTVT_TYPE(v.type);
    a.setACTVT_CAT(v.category);
    a.setACTVT_DESC(v.description);
    a.setDATE_MAX_INI(v.dateMaxIni);
    a.setDATE_MAX_FIN(v.dateMaxFin);
    a.setACTVT_ID(v.id);
    a.setSTATUS(v.status);
    if (v.street)
        a.setSTREET(*v.street);
    if (v.postCode)
        a.setPOST_CODE(*v.postCode);
    if (v.companyName)
        a.setCOMPANY_NAME(*v.companyName);
}

}  // namespace app
