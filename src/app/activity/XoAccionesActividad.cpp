/*
 * Decides once, in the constructor, which rows and buttons the popover has, then turns taps into
 * delegate calls or changes of its own state. Neither list changes afterwards, so tap() can refuse
 * a button that was not offered. Deleting takes two calls, tap() and then answerDelete(), and
 * other buttons do nothing in between. A picked end goes through pickEnd(), which raises it to
 * pickerMinimum() where there is one, stores it and tells the delegate.
 */
#include "app/activity/XoAccionesActividad.h"

#include <algorithm>

#include "app/activity/ActivityLooks.h"
#include "app/activity/PlannerDrop.h"
#include "app/activity/PlannerGeometry.h"

namespace app {

using platform::Date;

XoAccionesActividad::XoAccionesActividad(PopoverActivity activity, const platform::TimeZone& zone)
    : activity_(std::move(activity)), zone_(zone) {
    // A description without a type code is ignored: the "Tipo" row is still shown, with an empty
    // value.
    const std::u16string typeText = activity_.type.empty() ? std::u16string() : activity_.typeText.value_or(u"");
    if (activity_.hasPartnerDetail)
        rows_.push_back({u"Cuenta", activity_.bpNumber});
    rows_.push_back({u"Tipo", typeText});

    if (activity_.hasPartnerDetail)
        buttons_.push_back(Button::information);
    // A closed activity stops here: it gets the plain activity button even when it has an online
    // page, and mayModify is not looked at.
    if (activity_.closed) {
        buttons_.push_back(Button::activity);
        return;
    }
    buttons_.push_back(activity_.hasOnlineDetail ? Button::onlineDetail : Button::activity);
    if (activity_.mayModify) {
        buttons_.push_back(activity_.category == kDeviceCategory ? Button::deleteActivity : Button::cancelPlanning);
        buttons_.push_back(Button::changeDuration);
    }
}

std::u16string XoAccionesActividad::headerTitle() const {
    return activity_.bpName.empty() ? u"Acciones" : activity_.bpName;
}

std::u16string XoAccionesActividad::buttonTitle(Button b) {
    switch (b) {
        case Button::information:
            return u"Ver Información";
        case Button::onlineDetail:
            return u"Más detalles";
        case Button::activity:
            return u"Ver Actividad";
        case Button::deleteActivity:
            return u"Eliminar Actividad";
        case Button::cancelPlanning:
            return u"Cancelar Planificación";
        case Button::changeDuration:
            return u"Modificar Duración";
    }
    return {};
}

double XoAccionesActividad::contentHeight() const {
    // With four buttons and both rows this is 45 * 4 + 40 * 2 + 55 = 315, or 565 while the picker
    // is open.
    const double base = 45.0 * static_cast<double>(buttons_.size()) + 40.0 * static_cast<double>(rows_.size()) + 55;
    return pickerShown_ ? base + kPickerHeight : base;
}

// Without a start date, a start time or a joined start there is no minimum, and pickEnd() then
// takes the end as it comes.
std::optional<Date> XoAccionesActividad::pickerMinimum() const {
    if (!activity_.dateIni || !activity_.timeIni)
        return std::nullopt;
    const auto start = PlannerGeometry(zone_).join(*activity_.dateIni, *activity_.timeIni);
    if (!start)
        return std::nullopt;
    return *start + kMinimumDurationSeconds;
}

void XoAccionesActividad::tap(Button b) {
    // Cleared ahead of the checks below, so even a tap that is otherwise ignored removes the old
    // alert.
    alert_.reset();
    if (std::find(buttons_.begin(), buttons_.end(), b) == buttons_.end() || questionPending_ || !delegate_)
        return;
    switch (b) {
        case Button::information:
            if (activity_.partnerDeleted) {
                alert_ = Alert{u"El PdV seleccionado no está disponible", u"OK"};
            } else if (activity_.bpRole == kRolePointOfSale) {
                delegate_->navigateToPDV(activity_);
            } else if (!activity_.bpRole.empty()) {
                delegate_->navigateToDIST(activity_);
            }
            break;
        case Button::onlineDetail:
            // Only these two types are held back while their creation is still unsent; other types
            // open their page regardless.
            if ((activity_.type == u"ZP51" || activity_.type == u"ZA51") && activity_.created)
                alert_ =
                    Alert{u"La actividad aún no se ha creado en el servidor, por favor, realice una sincronización",
                          u"Entendido"};
            else
                delegate_->openOnlineDetail(activity_);
            break;
        case Button::activity:
            delegate_->navigateToActivity(activity_, true);
            break;
        case Button::deleteActivity:
            questionPending_ = true;
            break;
        case Button::cancelPlanning:
            delegate_->deletePlanification(activity_);
            break;
        case Button::changeDuration:
            pickerShown_ = !pickerShown_;
            break;
    }
}

void XoAccionesActividad::answerDelete(bool accept) {
    if (!questionPending_)
        return;
    // Reset before the delegate is called, so a second answer does nothing and a refusal simply
    // makes the buttons work again.
    questionPending_ = false;
    if (accept && delegate_)
        delegate_->deletePlanification(activity_);
}

void XoAccionesActividad::pickEnd(Date end) {
    if (const auto minimum = pickerMinimum(); minimum && end < *minimum)
        end = *minimum;
    // Both fields receive the same full instant, so the date and the time of the end cannot
    // disagree.
    activity_.dateFin = end;
    activity_.timeFin = end;
    if (delegate_) {
        if (!activity_.closed)
            delegate_->changeEnd(activity_, end);
        if (activity_.timeIni)
            delegate_->changeSizeToSelectedView(heightFor(*activity_.timeIni, end));
    }
}

double XoAccionesActividad::heightFor(Date timeIni, Date timeFin) {
    const auto& gmt = platform::Calendar::gmt();
    const auto s = gmt.components(timeIni);
    const auto e = gmt.components(timeFin);
    if (!s || !e)
        return 0;
    // Only hours and minutes count. From 23:30 to 00:15 the difference is 15 - 1410 = -1395, which
    // becomes 45 minutes, nine steps of 7 points, so 63. Equal times give 0, not a whole day.
    int32_t minutes = (60 * e->hour + e->minute) - (60 * s->hour + s->minute);
    if (minutes < 0)
        minutes += 1440;
    return minutes / static_cast<double>(grid::kStepMinutes) * grid::kStepHeight;
}

}  // namespace app
