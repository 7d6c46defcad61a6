// The steps by touch that the activity end-to-end tests share: a point of sale's section reached from "Mis
// Clientes" (every front, the name typed into the search field, its row, the section's row), an activity opened
// from "Mi Agenda" (its block on the week's grid, the actions popover's "Ver Actividad"), its results chosen in
// the form that "Seleccionar Resultados" opens, and a picker's day and time chosen by taps on the month's grid and
// digits typed into the time field.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QTime>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/pdv/PVAgrupController.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app::testing {

class ActivityTouchTest : public DemoAppTest {
  protected:
    // The message of the alert shown now, answered with its "Aceptar"; "" when none shows.
    static std::u16string acceptAlert(KolvaetApp& app) {
        std::u16string message;
        QPushButton* accept = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                const auto alert = app.window().alerts().visibleAlert();
                for (auto* b : alert ? app.window().alerts().visibleButtons() : std::vector<QPushButton*>{})
                    if (b->text() == QStringLiteral("Aceptar") && b->isVisible()) {
                        accept = b;
                        message = alert->message;
                    }
                return accept != nullptr;
            },
            5);
        if (accept) {
            QTest::mouseClick(accept, Qt::LeftButton);
            testing::settle();
        }
        return message;
    }
    // "Mis Clientes", every front, the name typed into the list's search field, the row of the point of sale with
    // the key, then the row of its section menu that reads `section`: the screen the detail pane shows then, null
    // when a step found nothing to tap.
    static ui::ScreenPtr openSectionOf(KolvaetApp& app, const std::u16string& key, const QString& name,
                                       const std::u16string& section) {
        auto& navigator = app.window().navigator();
        auto list = openPointOfSaleList(app);
        auto* view = list ? viewShowing<pdvqt::PVRootViewWidget>(app, list) : nullptr;
        if (!view)
            return nullptr;
        // The point of sale may lie on a front outside the user's own list.
        if (!click(app, view->frontSwitch()) || !ui::qt::testing::processUntil([&] { return !list->busy(); }, 60))
            return nullptr;
        auto* search = view->table()->searchField();
        if (!search)
            return nullptr;
        QTest::mouseClick(search->editor(), Qt::LeftButton);
        QTest::keyClicks(search->editor(), name);
        testing::settle();
        std::optional<ui::IndexPath> at;
        const auto findRow = [&] {
            at.reset();
            for (int s = 0; s < list->numberOfSections() && !at; ++s)
                for (int r = 0; r < list->numberOfRows(s) && !at; ++r)
                    if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                        at = ui::IndexPath{s, r};
            return !list->busy() && at.has_value();
        };
        if (!ui::qt::testing::processUntil(findRow, 60) || !tapRow(app, list, *at))
            return nullptr;
        std::shared_ptr<PVController> detail;
        if (!ui::qt::testing::processUntil(
                [&] {
                    detail = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::detail).back());
                    return detail && detail->key() == key && detail->agrup() &&
                           viewShowing<ui::qt::TableWidget>(app, detail->agrup());
                },
                30))
            return nullptr;
        testing::settle();
        const auto rowOf = [&](const PVAgrupController& agrup) -> std::optional<ui::IndexPath> {
            for (int s = 0; s < agrup.numberOfSections(); ++s)
                for (int r = 0; r < agrup.numberOfRows(s); ++r) {
                    const auto texts = agrup.cell({s, r}).texts;
                    if (std::find(texts.begin(), texts.end(), section) != texts.end())
                        return ui::IndexPath{s, r};
                }
            return std::nullopt;
        };
        const auto shownAfter = [&](const ui::ScreenPtr& before) {
            ui::ScreenPtr shown;
            ui::qt::testing::processUntil(
                [&] {
                    const auto top = navigator.stack(ui::Pane::detail).back();
                    if (top != before && top != detail)
                        shown = top;
                    return shown != nullptr;
                },
                30);
            return shown;
        };
        auto agrup = detail->agrup();
        auto sectionRow = rowOf(*agrup);
        if (!sectionRow) {
            // A section of the general data: its group's first row opens it, and the menu pane's copy of the
            // section menu shows the group's rows.
            if (!tapRow(app, agrup, {0, 0}))
                return nullptr;
            const auto first = shownAfter(detail);
            std::shared_ptr<PVController> root;
            if (!first || !ui::qt::testing::processUntil(
                              [&] {
                                  root = std::dynamic_pointer_cast<PVController>(
                                      navigator.stack(ui::Pane::master).back());
                                  return root && root->isRoot() && root->agrup() && rowOf(*root->agrup()) &&
                                         viewShowing<ui::qt::TableWidget>(app, root->agrup());
                              },
                              30))
                return nullptr;
            testing::settle();
            agrup = root->agrup();
            sectionRow = rowOf(*agrup);
            if (!tapRow(app, agrup, *sectionRow))
                return nullptr;
            const auto shown = shownAfter(first);
            testing::settle();
            return shown;
        }
        if (!tapRow(app, agrup, *sectionRow))
            return nullptr;
        const auto shown = shownAfter(detail);
        testing::settle();
        return shown;
    }

    // The agenda's sheet, while shown.
    static std::shared_ptr<XoWeekCalendar> shownAgenda(KolvaetApp& app) {
        for (const auto& m : app.window().navigator().modals())
            if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                return a;
        return nullptr;
    }
    // "Mi Agenda" tapped on the menu grid: the agenda once its week and its list of unplanned visits are read, or
    // null.
    static std::shared_ptr<XoWeekCalendar> openAgenda(KolvaetApp& app) {
        if (!pressMenuEntry(app, u"Mi Agenda"))
            return nullptr;
        std::shared_ptr<XoWeekCalendar> agenda;
        ui::qt::testing::processUntil(
            [&] {
                agenda = shownAgenda(app);
                return agenda && !agenda->building() && agenda->planner().sourceKnown();
            },
            30);
        return agenda && !agenda->building() && agenda->planner().sourceKnown() ? agenda : nullptr;
    }
    // The agenda, where it came back over the menu, closed with "Terminado"; its question whether to synchronise
    // answered "No". False when it stays.
    static bool closeAgenda(KolvaetApp& app) {
        ui::qt::testing::processUntil([&] { return shownAgenda(app) != nullptr; }, 2);
        const auto agenda = shownAgenda(app);
        auto* view = agenda ? viewShowing<activityqt::WeekCalendarWidget>(app, agenda) : nullptr;
        if (!agenda)
            return true;
        if (!view || !click(app, view->closeButton()))
            return false;
        testing::settle();
        for (auto* b : app.window().alerts().visibleButtons())
            if (b->text() == QStringLiteral("No"))
                click(app, b);
        return ui::qt::testing::processUntil([&] { return !shownAgenda(app); }, 10);
    }

    // "Mi Agenda", the weeks gone through with the arrow until one shows the activity's block, the block tapped
    // and its popover's button of that caption; false, with the failure recorded, where a step found nothing to tap.
    static bool tapInBlocksPopover(KolvaetApp& app, const std::u16string& activityId, const QString& caption,
                                   int weeksAhead = 2) {
        // The agenda comes back by itself once an activity opened from it is left.
        if (!shownAgenda(app) &&
            !ui::qt::testing::processUntil([&] { return pressMenuEntry(app, u"Mi Agenda"); }, 10)) {
            ADD_FAILURE() << "no \"Mi Agenda\" to tap";
            return false;
        }
        std::shared_ptr<XoWeekCalendar> agenda;
        const auto ready = [&] {
            agenda = shownAgenda(app);
            return agenda && !agenda->building() && !agenda->busy();
        };
        if (!ui::qt::testing::processUntil(ready, 30)) {
            ADD_FAILURE() << "the agenda did not open";
            return false;
        }
        auto* view = viewShowing<activityqt::WeekCalendarWidget>(app, agenda);
        if (!view) {
            ADD_FAILURE() << "the agenda shows no view";
            return false;
        }
        const auto block = [&]() -> std::optional<QRect> {
            for (const AgendaBlock& b : agenda->blocks())
                if (b.activityId == activityId)
                    return QRect(static_cast<int>(b.frame.x()), static_cast<int>(b.frame.y()),
                                 static_cast<int>(b.frame.width()), static_cast<int>(b.frame.height()));
            return std::nullopt;
        };
        testing::settle();  // the grid's fade-in
        for (int week = 0; week < weeksAhead && !block(); ++week) {
            if (!click(app, view->nextButton()) || !ui::qt::testing::processUntil(ready, 30)) {
                ADD_FAILURE() << "the agenda's arrow did not show the next week";
                return false;
            }
            testing::settle();
        }
        const auto frame = block();
        if (!frame) {
            ADD_FAILURE() << "no block of the activity in the agenda";
            return false;
        }
        view->gridScroll()->ensureVisible(frame->center().x(), frame->center().y(), 0, frame->height() / 2);
        testing::settle();
        const QRect shown = *frame & view->grid()->visibleRegion().boundingRect();
        if (shown.height() < 4 || !onTop(app, view->grid(), shown.center())) {
            ADD_FAILURE() << "the activity's block is not in reach";
            return false;
        }
        QTest::mouseClick(view->grid(), Qt::LeftButton, {}, shown.center());
        testing::settle();
        QPushButton* open = nullptr;
        if (!ui::qt::testing::processUntil(
                [&] {
                    auto* popover = view->actionsPopover();
                    for (auto* b : popover && popover->isVisible() ? popover->buttons() : std::vector<QPushButton*>{})
                        if (b->text() == caption && b->isVisible())
                            open = b;
                    return open != nullptr;
                },
                10) ||
            !click(app, open)) {
            ADD_FAILURE() << "the block's popover shows no \"" << caption.toStdString() << "\"";
            return false;
        }
        return true;
    }
    // The same with "Ver Actividad": the detail and its menu, or nulls (with the failure recorded).
    static std::pair<std::shared_ptr<XoActivityDetail>, std::shared_ptr<XoActivityRoot>> openFromAgenda(
        KolvaetApp& app, const std::u16string& activityId, int weeksAhead = 2) {
        auto& navigator = app.window().navigator();
        if (!tapInBlocksPopover(app, activityId, QStringLiteral("Ver Actividad"), weeksAhead))
            return {};
        std::shared_ptr<XoActivityDetail> detail;
        std::shared_ptr<XoActivityRoot> root;
        if (!ui::qt::testing::processUntil(
                [&] {
                    detail = std::dynamic_pointer_cast<XoActivityDetail>(navigator.stack(ui::Pane::detail).back());
                    root = std::dynamic_pointer_cast<XoActivityRoot>(navigator.stack(ui::Pane::master).back());
                    return detail && root && detail->key() == activityId && root->buttonTitle(0).has_value() &&
                           viewShowing(app, root) && viewShowing(app, detail);
                },
                30)) {
            ADD_FAILURE() << "\"Ver Actividad\" did not open the activity with its menu";
            return {};
        }
        testing::settle();
        return {detail, root};
    }

    // "Seleccionar Resultados" of the detail, the results that `wanted` takes (by category and row) tapped in the
    // form, and its "Aceptar"; false, with the failure recorded, where a step found nothing to tap. Where `item` is
    // given, each result tapped is completed in the action picker that opens beside its row: the picker's row that
    // `item` names is tapped.
    static bool chooseResults(KolvaetApp& app, const std::shared_ptr<XoActivityDetail>& detail,
                              const std::function<bool(const XoActivityForm&, std::size_t, std::size_t)>& wanted,
                              const std::function<std::optional<int>(const XoContenedorAcciones&)>& item = {}) {
        auto& navigator = app.window().navigator();
        if (!tapNamed(app, viewShowing(app, detail), QStringLiteral("selectResults"))) {
            ADD_FAILURE() << "the detail shows no \"Seleccionar Resultados\"";
            return false;
        }
        std::shared_ptr<XoActivityForm> form;
        activityqt::ActivityFormWidget* view = nullptr;
        if (!ui::qt::testing::processUntil(
                [&] {
                    const auto modals = navigator.modals();
                    form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
                    return form && (view = viewShowing<activityqt::ActivityFormWidget>(app, form)) != nullptr;
                },
                10)) {
            ADD_FAILURE() << "no results form";
            return false;
        }
        testing::settle();  // the sheet's fade
        int tapped = 0;
        for (std::size_t c = 0; c < form->categs().size() && c < view->tables().size(); ++c)
            for (std::size_t r = 0; r < form->categs()[c].elements.size(); ++r)
                if (wanted(*form, c, r)) {
                    if (!tapRow(app, view->tables()[c]->screen(), {0, static_cast<int>(r)})) {
                        ADD_FAILURE() << "the result's row is not in reach";
                        return false;
                    }
                    if (item && !pickItem(app, item))
                        return false;
                    ++tapped;
                }
        if (tapped == 0) {
            ADD_FAILURE() << "the form shows no such result";
            return false;
        }
        if (!click(app, view->titleBar()->button()) || !sheetGoes(app, form, 30)) {  // "Aceptar"
            ADD_FAILURE() << "\"Aceptar\" left the form open";
            return false;
        }
        testing::settle();
        return true;
    }

    // The row that `item` names tapped in the action picker shown beside a result; false, with the failure
    // recorded, when no picker opens, it lists no such row or it stays.
    static bool pickItem(KolvaetApp& app, const std::function<std::optional<int>(const XoContenedorAcciones&)>& item) {
        auto& navigator = app.window().navigator();
        std::shared_ptr<XoContenedorAcciones> picker;
        if (!ui::qt::testing::processUntil(
                [&] {
                    picker = std::dynamic_pointer_cast<XoContenedorAcciones>(navigator.popover());
                    return picker && viewShowing<ui::qt::TableWidget>(app, picker);
                },
                10)) {
            ADD_FAILURE() << "the result opened no action picker";
            return false;
        }
        testing::settle();  // the popover's fade
        const auto row = item(*picker);
        if (!row || !tapRow(app, picker, {0, *row})) {
            ADD_FAILURE() << "the action picker lists no such item";
            return false;
        }
        if (!ui::qt::testing::processUntil([&] { return navigator.popover() != picker; }, 10)) {
            ADD_FAILURE() << "the action picker stays after its row";
            return false;
        }
        testing::settle();
        return true;
    }

    // The next visit's day and time chosen in the picker that a tap on its row opens, which a tap beside it closes.
    static bool pickNextVisit(KolvaetApp& app, const std::shared_ptr<XoActivityDetail>& detail, QDate day,
                              QTime time) {
        auto& navigator = app.window().navigator();
        std::optional<ui::IndexPath> row;
        for (int s = 0; s < detail->numberOfSections() && !row; ++s)
            for (int r = 0; r < detail->numberOfRows(s) && !row; ++r) {
                const auto texts = detail->cell({s, r}).texts;
                if (std::find(texts.begin(), texts.end(), std::u16string(detail_texts::kNextDate)) != texts.end())
                    row = ui::IndexPath{s, r};
            }
        if (!row || !tapRow(app, detail, *row)) {
            ADD_FAILURE() << "no row of the next visit's day";
            return false;
        }
        pdvqt::XoPickerViewWidget* picker = nullptr;
        if (!ui::qt::testing::processUntil(
                [&] {
                    picker = navigator.popover() ? viewShowing<pdvqt::XoPickerViewWidget>(app, navigator.popover())
                                                 : nullptr;
                    return picker != nullptr;
                },
                10)) {
            ADD_FAILURE() << "the row opened no picker";
            return false;
        }
        testing::settle();  // the popover's fade
        const bool picked = tapDay(picker->calendar(), day) && typeTime(picker->time(), time);
        if (!picked)
            ADD_FAILURE() << "the picker did not take the day and time";
        if (!tapOutsidePopover(app)) {
            ADD_FAILURE() << "a tap beside the picker left it open";
            return false;
        }
        testing::settle();
        return picked;
    }

    // The creation wizard's date picker once its date row has shown it, settled; null when it does not show.
    static pdvqt::XoPickerViewWidget* shownDatePicker(activityqt::CreationWizardWidget* wizard) {
        pdvqt::XoPickerViewWidget* picker = nullptr;
        if (!ui::qt::testing::processUntil(
                [&] {
                    picker = dynamic_cast<pdvqt::XoPickerViewWidget*>(wizard->pickerView());
                    return picker && picker->isVisible();
                },
                10))
            return nullptr;
        testing::settle();
        return picker;
    }
    // The day tapped on the calendar's month grid, the month arrows tapped first until its month shows; true once
    // the calendar shows the day chosen.
    static bool tapDay(QCalendarWidget* calendar, QDate day) {
        if (!calendar)
            return false;
        auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        for (int i = 0; i < 24 && prev && next; ++i) {
            const int shown = calendar->yearShown() * 12 + calendar->monthShown();
            const int wanted = day.year() * 12 + day.month();
            if (shown == wanted)
                break;
            QTest::mouseClick(shown < wanted ? next : prev, Qt::LeftButton);
            testing::settle();
        }
        const auto place = ui::qt::calendarDayPlace(*calendar, day);
        if (!place.grid)
            return false;
        QTest::mouseClick(place.grid->viewport(), Qt::LeftButton, {}, place.rect.center());
        testing::settle();
        return calendar->selectedDate() == day;
    }

    // The time typed into the field over what it shows: a double tap on its hours, their digits (which move on to
    // the minutes), the minutes' and Enter, as a person types it.
    static bool typeTime(ui::qt::TimeField* field, QTime time) {
        if (!field || !field->isVisible())
            return false;
        // The hours' digits where the field draws them, double-tapped to take them.
        auto* line = field->findChild<QLineEdit*>();
        if (!line)
            return false;
        const QPoint hours = field->hoursPlace();
        QTest::mouseDClick(line, Qt::LeftButton, {}, hours);
        QTest::keyClicks(field, time.toString(QStringLiteral("HHmm")));
        QTest::keyClick(field, Qt::Key_Return);
        testing::settle();
        if (field->time() != time)
            ADD_FAILURE() << "the time field shows " << field->text().toStdString() << " after typing";
        return field->time() == time;
    }
};

}  // namespace app::testing
