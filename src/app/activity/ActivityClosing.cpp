#include "app/activity/ActivityClosing.h"

#include <exception>
#include <memory>

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"

namespace app {

namespace {

void closingAlert(std::u16string message) {
    platform::MainQueue::async([message = std::move(message)] {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Error", message, {u"Aceptar"}, 0}, {});
    });
}

void closingAddToClosedAct(const std::u16string& id) {
    auto& defaults = AppContext::current().userDefaults();
    const auto stored = defaults.arrayForKey(constants::kClosedAct);
    auto list = stored ? std::make_shared<platform::ArrayBox>(stored->items()) : std::make_shared<platform::ArrayBox>();
    for (const auto& item : list->items())
        if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(item); s && s->value() == id)
            return;
    list->push_back(std::make_shared<platform::StringBox>(id));
    defaults.setObject(list, constants::kClosedAct);
}

}  // namespace

std::u16string surveyDoneKey(const std::u16string& activityId) {
    return std::u16string(kSurveyDoneKeyPrefix) + activityId;
}

bool surveyDone(const std::u16string& activityId) {
    return AppContext::current().userDefaults().boolForKey(surveyDoneKey(activityId));
}

ActivityClosing::ActivityClosing(ActivityClosingStore& store, ActivityDetailStore& detailStore)
    : store_(store),
      detailStore_(detailStore),
      counters_([&store](const std::u16string& id) { return store.quota(id); }) {}

bool ActivityClosing::isPendingCreated(const std::u16string& activityId) const {
    const auto facts = activityStore().find(activityId);
    return facts && XoActivityControl::IS_CREATED(*facts) && facts->pending;
}

ActivityClosing::Check ActivityClosing::canFinalize(const ClosingScreenState& state) {
    Check c;
    const auto a = store_.activity(state.activityId);
    const std::optional<std::u16string> type = a ? a->type : std::nullopt;
    const std::vector<ClosingResult> results = a ? a->results : std::vector<ClosingResult>{};
    c.mayClose =
        !resultsMissing(type, results) && !nextVisitIncomplete(state.nextVisitDate.has_value(), state.commentNext);
    if (AppContext::current().variant.userRole == variant::kRoleGA && !tieneCuota(store_, results, counters_)) {
        c.quotaError = std::u16string(closing_texts::kQuotaExceeded);
        c.mayClose = false;
    }
    return c;
}

std::u16string ActivityClosing::errorFinalize(const ClosingScreenState& state,
                                              const std::optional<std::u16string>& quotaError) {
    const auto a = store_.activity(state.activityId);
    return closingError(quotaError, a ? a->type : std::nullopt, a ? a->results : std::vector<ClosingResult>{},
                        state.nextVisitDate.has_value(), state.commentNext);
}

void ActivityClosing::deletePdv(const std::u16string& bpNumber) {
    try {
        store_.deletePdv(bpNumber);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error borrando PdV %@ - %@", bpNumber, platform::u16(e.what()));
    }
}

bool ActivityClosing::preFinalize(ClosingScreenState& state) {
    note_ = {};
    closingAddToClosedAct(state.activityId);
    const auto a = store_.activity(state.activityId);
    if (a && a->bpNumber) {
        const auto f = closingFollowUps(a->results, a->bpNumber);
        if (f.deletePdv)
            deletePdv(*a->bpNumber);
        note_.dbiCode = f.dbiCode;
        note_.activityId = f.dbiActivityId;
        if (f.mustSendMail) {
            note_.mustSendMail = 1;
            note_.pdvNumber = a->bpNumber;
            const auto m = store_.managerMail(*a->bpNumber);
            if (!m.pdvFound)
                MBO_LOG(4, u"No se encuentra el PdV %@", *a->bpNumber);
            else if (!m.userId)
                MBO_LOG(4, u"El PdV %@ no tiene gestor", *a->bpNumber);
            else if (!m.email)
                MBO_LOG(4, u"No se encuentra el empleado %@", *m.userId);
            note_.mailAddress = m.email;
        }
    }
    const bool closed = finalizeActivityGuarded(state);
    tareasPostFinalizacionActividad();
    return closed;
}

void ActivityClosing::forgetClosing(const std::u16string& activityId) {
    auto& defaults = AppContext::current().userDefaults();
    const auto stored = defaults.arrayForKey(constants::kClosedAct);
    if (!stored)
        return;
    auto list = std::make_shared<platform::ArrayBox>();
    for (const auto& item : stored->items())
        if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(item); !s || s->value() != activityId)
            list->push_back(item);
    defaults.setObject(list, constants::kClosedAct);
    defaults.synchronize();
}

bool ActivityClosing::finalizeActivityGuarded(ClosingScreenState& state) {
    const auto facts = activityStore().find(state.activityId);
    if (facts && XoActivityControl::IS_CREATED(*facts) && facts->pending) {
        closingAlert(closing_texts::kCreationPendingAtClose);
        forgetClosing(state.activityId);
        return false;
    }
    // A close already recorded and not yet confirmed by the server would be recorded a second time.
    if (facts && XoActivityControl::IS_CLOSED(*facts) && facts->pending) {
        closingAlert(closing_texts::kOperationsPending);
        forgetClosing(state.activityId);
        return false;
    }
    try {
        finalizeActivity(state);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception: No se ha podido finalizar la actividad");
        MBO_LOG(4, u"MENSAJE: %@", platform::u16(e.what()));
        forgetClosing(state.activityId);
        return false;
    }
    return true;
}

void ActivityClosing::finalizeActivity(ClosingScreenState& state) {
    const std::u16string& id = state.activityId;
    if (state.objModify)
        detailStore_.storeComment(id, u"ZP01", state.commentObjec);
    if (state.resuModify)
        detailStore_.storeComment(id, u"ZP02", state.commentResult);
    if (state.nextModify)
        detailStore_.storeComment(id, u"ZP03", state.commentNext);
    XoActivityControl::insertarPendienteCierre(id);
    state.objModify = state.resuModify = state.nextModify = false;

    const auto a = store_.activity(id);
    if (!a)
        throw std::runtime_error("la actividad no existe");
    auto& rules = activityStore();
    const auto facts = rules.find(id);

    bool pending = a->objectivePending;
    for (const auto& r : a->results)
        pending = pending || r.pending;
    const auto comments = rules.comments(id);
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (!comments[i].pending && !comments[i].heldBack)
            continue;
        pending = true;
        if (facts && !facts->pending && comments[i].heldBack)
            rules.releaseComment(id, i, false);
        break;
    }

    const platform::Date now = AppContext::current().clockOrSystem().now();
    std::optional<platform::Date> nextEnd;
    if (state.nextVisitDate) {
        const int64_t minutes = rules.procedureDuration(a->type).value_or(0);
        platform::DateComponentsDelta delta;
        delta.minutes = static_cast<int32_t>(minutes);
        nextEnd = platform::Calendar(AppContext::current().zone()).adding(*state.nextVisitDate, delta);
    }
    store_.setClosure(id, now, state.nextVisitDate, nextEnd);

    const auto synStatus = SupportServices::current().synStatus;
    const bool named = cambioCMKT(store_, *a, XoSettingController::upperCaseSyncUser(), [&](const std::u16string& i) {
        if (const auto sync = synStatus ? synStatus() : nullptr)
            sync->anadirACTVT_CLOSED_PENDING(i);
    });
    const auto front = cambiarFrente(store_, *a);

    if (state.nextVisitDate && facts) {
        try {
            XoActivityControl::crearActividadProximaVisita(*facts, a->bpRol, a->bpNumber, *state.nextVisitDate,
                                                           state.commentNext, front);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"No se ha podido crear la visita con la información de próxima visita: %@",
                    platform::u16(e.what()));
        }
    }

    if (pending || named) {
        if (state.nextVisitDate)
            XoActivityControl::guardarFechaProximaVisita(id, *state.nextVisitDate);
        store_.planAgain(id);
    } else {
        XoActivityControl::cerrarActividad(id);
    }
    auto& defaults = AppContext::current().userDefaults();
    defaults.removeObjectForKey(surveyDoneKey(id));
    defaults.synchronize();
}

void ActivityClosing::tareasPostFinalizacionActividad() {
    auto info = std::make_shared<platform::DictionaryBox>();
    if (note_.mustSendMail)
        info->set(u"mustSendMail", platform::NumberBox::fromInt64(*note_.mustSendMail));
    if (note_.mailAddress)
        info->set(u"mailToSendAddress", std::make_shared<platform::StringBox>(*note_.mailAddress));
    if (note_.pdvNumber)
        info->set(u"mailToSendPdV", std::make_shared<platform::StringBox>(*note_.pdvNumber));
    if (note_.dbiCode)
        info->set(u"DBIcode", std::make_shared<platform::StringBox>(*note_.dbiCode));
    if (note_.activityId)
        info->set(u"DBIactivityID", std::make_shared<platform::StringBox>(*note_.activityId));
    AppContext::current().notificationCenter().postOnMainQueue(kClosedNotification, nullptr, info);
}

}  // namespace app
