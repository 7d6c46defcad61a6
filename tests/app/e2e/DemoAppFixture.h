// The in-process end-to-end tests over the demo back end: a new home with the back end's folder beside it, the
// back end started on the day of the machine (or a fixed one), its settings imported as a user imports them, the first
// start waited for until the split view, and pictures of the window written under the home for people to look at. The
// test program gives testpaths::demoModelDir and testpaths::demoDataDir (kolvaet_test_paths).
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/e2e/AppHomeFixture.h"
#include "app/e2e/Settle.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/qt/ShellViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "support/TestPaths.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/syncserver/SyncTestServer.h"

namespace app::testing {

class DemoAppTest : public AppHomeTest {
  protected:
    // The home "<kind>/home", the back end's folder "<kind>/backend".
    void useDemoHome(const std::string& kind) {
        root_ = useNewHome(kind, "home").parent_path();
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        PdvScreens::clear();
        AppHomeTest::TearDown();
    }
    // The back end on the machine's day, or on the day given (which the application's clock is then given too).
    std::unique_ptr<demobackend::DemoBackend> startBackend(testsupport::SyncDate today = testsupport::localToday()) {
        auto options = demobackend::demoTestOptions(root_ / "backend", today);
        return std::make_unique<demobackend::DemoBackend>(options);
    }
    // The back end's settings imported into the home, as `kolvaet-app --import-settings` does; "" or the error.
    std::string importBackendSettings(demobackend::DemoBackend& backend) {
        const std::filesystem::path settings = root_ / "demo-settings.json";
        backend.writeSettings(settings);
        std::ostringstream out, err;
        const int status = importSettings(settings.string(), out, err);
        resetHome();
        return status == 0 ? std::string() : err.str() + " (status " + std::to_string(status) + ")";
    }
    // Whether the first start reached the split view within the limit.
    static bool reachesSplitView(KolvaetApp& app, double seconds = 240) {
        auto& navigator = app.window().navigator();
        return ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).size() == 1; },
                                             seconds);
    }
    // The menu pane's root screen of a started application (null before the split view).
    static std::shared_ptr<RootViewController> menuOf(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        const auto& stack = navigator.stack(ui::Pane::master);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<RootViewController>(stack.front());
    }
    // Goes back to the menu pane's grid as a person does, with the pane bar's back button, while a list lies over it.
    static void backToMenu(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        for (int i = 0; i < 5 && navigator.stack(ui::Pane::master).size() > 1; ++i) {
            QWidget* bar = navigator.navigationBar(ui::Pane::master);
            QAbstractButton* back = nullptr;
            for (auto* b : bar ? bar->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
                if (b->isVisible() && b->objectName() == QStringLiteral("backButton"))
                    back = b;
            const auto depth = navigator.stack(ui::Pane::master).size();
            if (!back || !click(app, back) ||
                !ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::master).size() < depth; }, 10))
                return;
        }
    }
    // Taps the menu entry with this caption on the menu pane's grid, gone back to first: false, with nothing tapped,
    // when the grid shows no such entry or it is greyed.
    static bool pressMenuEntry(KolvaetApp& app, std::u16string_view caption) {
        backToMenu(app);
        const auto menu = menuOf(app);
        auto* grid = menu ? dynamic_cast<shellqt::RootViewControllerWidget*>(app.window().navigator().viewFor(menu))
                          : nullptr;
        if (!grid)
            return false;
        const QString name = QString::fromStdU16String(std::u16string(caption));
        for (auto* button : grid->buttons())
            if (button->accessibleName() == name && button->isVisible() && button->isEnabled())
                return click(app, button);
        return false;
    }
    // "Mis Clientes" pressed and its list on the menu pane, its first read ended; null when it did not come.
    static std::shared_ptr<PVRootView> openPointOfSaleList(KolvaetApp& app) {
        if (!pressMenuEntry(app, u"Mis Clientes"))
            return nullptr;
        auto& navigator = app.window().navigator();
        const auto top = [&] { return std::dynamic_pointer_cast<PVRootView>(navigator.stack(ui::Pane::master).back()); };
        if (!ui::qt::testing::processUntil([&] { return top() != nullptr; }, 10))
            return nullptr;
        auto list = top();
        return ui::qt::testing::processUntil([&] { return !list->busy(); }, 60) ? list : nullptr;
    }
    // A point of the front page, at `top` or below, where a drag is the page's swipe: over no list that scrolls up
    // and down.
    static QPoint swipePoint(QWidget* front, int top) {
        for (int y = top; y <= 600; y += 40) {
            if (!ui::qt::listScrollsAt(front->childAt(350, y), front, Qt::Vertical))
                return {350, y};
        }
        return {350, top};
    }
    // The user's synchronisation, until its run has ended, as a person starts it: from the front page's status
    // panel, pulled down by a drag over the page, and the panel's "Sincronizar" (the panel is pushed up again at the
    // end). Where the detail pane shows another screen, the sheets shown are closed with their buttons and the menu
    // pane goes back to its grid, which takes the detail pane back to the front page. The sheet's own
    // "Sincronizar" is tapped, and the sheet closed with its button.
    static void synchronize(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        const auto shownSheet = [&]() -> std::shared_ptr<XoSincronizacion> {
            for (const auto& modal : navigator.modals())
                if (auto s = std::dynamic_pointer_cast<XoSincronizacion>(modal))
                    return s;
            return nullptr;
        };
        const auto shownFront = [&]() -> shellqt::FrontPageWidget* {
            const auto detail = navigator.stack(ui::Pane::detail);
            return detail.empty() || !navigator.modals().empty()
                       ? nullptr
                       : dynamic_cast<shellqt::FrontPageWidget*>(navigator.viewFor(detail.back()));
        };
        if (!shownFront()) {
            if (!closeSheets(app)) {
                std::string shown;
                for (const auto& modal : navigator.modals()) {
                    const ui::Screen& screen = *modal;
                    shown += std::string(" ") + typeid(screen).name() + " (buttons";
                    for (auto* b : navigator.viewFor(modal) ? navigator.viewFor(modal)->findChildren<QAbstractButton*>()
                                                            : QList<QAbstractButton*>())
                        if (b->isVisible())
                            shown += " \"" + (b->text().isEmpty() ? b->accessibleName() : b->text()).toStdString() + "\"";
                    shown += ")";
                }
                FAIL() << "a sheet over the screens could not be closed with its button:" << shown;
            }
            backToMenu(app);
            ASSERT_TRUE(ui::qt::testing::processUntil([&] { return shownFront() != nullptr; }, 10))
                << "the menu pane's grid did not take the detail pane back to the front page";
            settle();  // the slides back
        }
        QPointer<shellqt::FrontPageWidget> front = shownFront();
        std::shared_ptr<XoSincronizacion> sync;
        {
            // The panel is pulled down again when the page took it away (a synchronisation of its own ending).
            QPushButton* button = nullptr;
            const auto shownButton = [&] {
                const auto containers = front->statsContainers();
                auto* table = containers.empty() ? nullptr
                                                 : dynamic_cast<shellqt::ButtonTableWidget*>(
                                                       front->statusTableIn(containers.front()));
                button = table ? table->button(QStringLiteral("Sincronizar")) : nullptr;
                return button && button->isEnabled() && button->isVisible();
            };
            for (int wait = 0; wait < 240 && !shownButton(); ++wait) {
                if (front->statsContainers().empty())
                    ui::qt::testing::dragAt(front, swipePoint(front, 80), {0, 120});
                settle();
            }
            if (!shownButton()) {
                std::string seen;
                const auto containers = front->statsContainers();
                if (auto* table = containers.empty() ? nullptr
                                                     : dynamic_cast<shellqt::ButtonTableWidget*>(
                                                           front->statusTableIn(containers.front())))
                    for (auto* b : table->buttons())
                        seen += " \"" + b->text().toStdString() + (b->isEnabled() ? "\"" : "\" (greyed)");
                FAIL() << "the front page's status panel showed no \"Sincronizar\" to tap (panels "
                       << containers.size() << ", buttons" << seen << ")";
            }
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (sync = shownSheet()) != nullptr; }, 10))
                << "the panel's \"Sincronizar\" opened no sheet";
        }
        QPointer<shellqt::ManualSyncWidget> sheet = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sync));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->syncButton()->text(), QStringLiteral("Sincronizar"));
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return sheet && sheet->syncButton()->isEnabled() && sheet->syncButton()->isVisible(); }, 10))
            << "the sheet's \"Sincronizar\" could not be tapped";
        settle();  // the sheet's appearance
        QTest::mouseClick(sheet->syncButton(), Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([] { return XoSincronizacion::runsInProgress() == 0; }, 180))
            << "the synchronisation did not end";
        if (sheet && shownSheet() == sync)
            QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return shownSheet() != sync; }, 10))
            << "the sheet's close button left it open";
        if (front && !front->statsContainers().empty()) {
            ui::qt::testing::dragAt(front, swipePoint(front, 420), {0, -120});  // from below the panel
            ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !front || front->statsContainers().empty(); }, 10))
                << "the status panel did not go up";
        }
    }
    // The texts of one entity's rows on the back end whose attributes hold the given values.
    static std::vector<std::string> servedTexts(demobackend::DemoBackend& backend, const char* entityName,
                                         const std::map<std::string, std::string>& where, const char* textAttribute) {
        const demobackend::ModelEntity* entity = backend.model().entity(entityName, "KOLVA");
        if (!entity)
            return {"no entity " + std::string(entityName)};
        const auto column = [&](const std::string& attribute) {
            return static_cast<size_t>(entity->attribute(attribute)->columnNumber);
        };
        std::vector<std::string> out;
        for (const auto& row : backend.rows(entity->table)) {
            const bool matches = std::all_of(where.begin(), where.end(), [&](const auto& w) {
                return demobackend::valueText(row[column(w.first)]) == w.second;
            });
            if (matches)
                out.push_back(demobackend::valueText(row[column(textAttribute)]));
        }
        return out;
    }
    // A tap on the card of the row of cards that shows the list, where the row draws it; the row is first swiped
    // (wheel turns) until the card is wholly in view.
    static bool tapCard(KolvaetApp& app, const std::shared_ptr<ui::CardListSource>& list, int index) {
        for (auto* w : app.window().findChildren<QWidget*>()) {
            auto* row = dynamic_cast<ui::qt::CardListWidget*>(w);
            if (!row || row->source() != list || !row->isVisible())
                continue;
            const auto frame = [&] { return row->layout().cardFrame(index, row->height(), row->offset()); };
            for (int turn = 0; turn < 100 && (frame().x() < 0 || frame().x() + frame().width() > row->width());
                 ++turn) {
                const QPoint centre = row->rect().center();
                const int delta = frame().x() < 0 ? 120 : -120;
                QWheelEvent wheel(centre, row->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(row, &wheel);
                testing::settle();
            }
            const auto f = frame();
            if (f.x() < 0 || f.x() + f.width() > row->width())
                return false;
            QTest::mouseClick(
                row, Qt::LeftButton, {},
                QPoint(static_cast<int>(f.x() + f.width() / 2), static_cast<int>(f.y() + f.height() / 2)));
            testing::settle();
            return true;
        }
        return false;
    }
    // Scrolls the screen's tables until the text field with the id is on screen, then replaces its text by typing, as
    // a person selects what the box holds and types over it (or, given readBack(), only reads it). False when no
    // such field shows.
    static bool typeInto(QWidget* view, const std::u16string& id, const std::u16string& text) {
        if (!view)
            return false;
        const auto find = [&]() -> ui::qt::TextFieldWidget* {
            for (auto* w : view->findChildren<QWidget*>())
                if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                    return f;
            return nullptr;
        };
        ui::qt::TextFieldWidget* field = find();
        for (auto* w : view->findChildren<QWidget*>()) {
            auto* table = dynamic_cast<ui::qt::TableWidget*>(w);
            for (std::size_t i = 0; table && !field && i < table->canvas()->items().size(); ++i) {
                const QRectF rect = table->canvas()->items()[i].rect;
                table->scrollArea()->ensureVisible(static_cast<int>(rect.center().x()),
                                                   static_cast<int>(rect.center().y()));
                settle();
                field = find();
            }
            if (field)
                break;
        }
        if (!field)
            return false;
        if (text == readBack()) {
            lastTyped() = {field->text().toStdU16String(), field->remainingShown().toStdU16String()};
            return true;
        }
        // The finger's tap on the box gives it the keyboard: a box of lines takes it on its viewport.
        QWidget* tapped = field->textEdit() ? field->textEdit()->viewport() : field->editor();
        QTest::mouseClick(tapped, Qt::LeftButton, Qt::NoModifier, tapped->rect().center());
        settle();
        if (!field->editor()->hasFocus()) {
            ADD_FAILURE() << "a tap on the field " << platform::u8(id) << " did not give it the keyboard";
            return false;
        }
        QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        // Key by key; a letter beyond ASCII as the keyboard sends it, a key event that carries its text (an emoji's
        // two halves in one event).
        const QString typed = QString::fromStdU16String(text);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed[i];
            if (c.unicode() < 0x80) {
                QTest::keyClick(field->editor(), c.toLatin1());
                continue;
            }
            const qsizetype n = c.isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, field->editor(), Qt::Key_unknown, typed.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
        settle();
        // The field may have been built again by the screen's refresh: what shows is read from the one on screen.
        if (ui::qt::TextFieldWidget* shown = find())
            field = shown;
        lastTyped() = {field->text().toStdU16String(), field->remainingShown().toStdU16String()};
        return true;
    }
    // What the field that typeInto() typed into last showed when the typing ended: its text, and what it said of
    // the room left (empty when it says nothing).
    struct TypingResult {
        std::u16string text;
        std::u16string remaining;
    };
    static TypingResult& lastTyped() {
        static TypingResult last;
        return last;
    }
    // Given to typeInto() as the text, it types nothing: the field is only read (lastTyped() says what it shows).
    static const std::u16string& readBack() {
        static const std::u16string marker = u"\uFFFF(read back)";
        return marker;
    }

    // Clicks the button with the caption, as a finger taps it; false when the screen shows none.
    static bool tap(QWidget* view, const QString& caption) {
        if (!view)
            return false;
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->text() == caption && b->isVisible() && b->isEnabled()) {
                QTest::mouseClick(b, Qt::LeftButton);
                settle();
                return true;
            }
        return false;
    }
    // The view under the window that shows the screen (an embedded list as well as a pushed or presented screen),
    // of that class, shown now; null when none shows.
    template <typename View = ui::qt::ScreenView>
    static View* viewShowing(KolvaetApp& app, const ui::ScreenPtr& screen) {
        for (auto* w : app.window().findChildren<QWidget*>()) {
            auto* view = dynamic_cast<View*>(w);
            if (view && view->screen() == screen && view->isVisible())
                return view;
        }
        return nullptr;
    }
    // Whether a click at `at` of `widget` lands on it: nothing in the window covers it there.
    static bool onTop(KolvaetApp& app, QWidget* widget, QPoint at) {
        QWidget* window = &app.window();
        QWidget* hit = window->childAt(widget->mapTo(window, at));
        return hit == widget || widget->isAncestorOf(hit);
    }
    // Clicks the button as a finger taps it, once nothing covers it (a sheet still fading in); false when it is
    // hidden, greyed or stays covered.
    static bool click(KolvaetApp& app, QAbstractButton* shown) {
        // A view that refreshes meanwhile may delete the button it showed.
        const QPointer<QAbstractButton> button = shown;
        const auto ready = [&] {
            return button && button->isVisible() && button->isEnabled() && onTop(app, button, button->rect().center());
        };
        if (!ui::qt::testing::processUntil(ready, 10))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return true;
    }
    // Scrolls every scroll area around the widget until it is in view, as a finger moves a list.
    static void scrollIntoView(QWidget* widget) {
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget() &&
                                                             scroll->widget()->isAncestorOf(widget))
                scroll->ensureWidgetVisible(widget);
        settle();
    }
    // Clicks the button with the caption among the view's, as `click` does; false when the view shows none.
    static bool tap(KolvaetApp& app, QWidget* view, const QString& caption) {
        if (!view)
            return false;
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->text() == caption && b->isVisible())
                return click(app, b);
        return false;
    }
    // Clicks the button of that object name among the view's, as `click` does; false when the view shows none.
    static bool tapNamed(KolvaetApp& app, QWidget* view, const QString& objectName) {
        if (!view)
            return false;
        for (auto* b : view->findChildren<QAbstractButton*>(objectName))
            if (b->isVisible())
                return click(app, b);
        return false;
    }
    // Closes the sheet as a person does, with the tap on its view's back or closing button; false when its view
    // shows none or the sheet stays. A sheet already gone is left so.
    static bool closeSheet(KolvaetApp& app, const ui::ScreenPtr& sheet) {
        auto& navigator = app.window().navigator();
        const auto shown = [&] {
            const auto modals = navigator.modals();
            return std::find(modals.begin(), modals.end(), sheet) != modals.end();
        };
        if (!shown())
            return true;
        QWidget* view = navigator.viewFor(sheet);
        if (!view)
            return false;
        const auto buttons = view->findChildren<QAbstractButton*>();
        QAbstractButton* button = nullptr;
        for (auto* b : buttons)
            if (b->isVisible() && b->objectName() == QStringLiteral("backButton"))
                button = b;
        for (const char* text : {"Atrás", "Cerrar", "Salir", "Volver", "Terminado"})
            for (auto* b : buttons)
                if (!button && b->isVisible() &&
                    (b->text() == QString::fromUtf8(text) || b->accessibleName() == QString::fromUtf8(text)))
                    button = b;
        return button && click(app, button) && ui::qt::testing::processUntil([&] { return !shown(); }, 10);
    }
    // Every sheet closed with its button, the top one first.
    static bool closeSheets(KolvaetApp& app) {
        for (auto modals = app.window().navigator().modals(); !modals.empty();
             modals = app.window().navigator().modals())
            if (!closeSheet(app, modals.back()))
                return false;
        return true;
    }
    // Closes the popover shown as a person does, with a tap outside it on the layer it lies on; false when none is
    // shown or it stays.
    static bool tapOutsidePopover(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        QWidget* layer = navigator.popoverLayer();
        QWidget* frame = navigator.popoverFrame();
        if (!navigator.popover() || !layer || !frame || !layer->isVisible())
            return false;
        const QRect inside(frame->mapTo(layer, QPoint()), frame->size());
        QPoint outside(4, layer->height() - 4);
        if (inside.contains(outside))
            outside = {layer->width() - 4, layer->height() - 4};
        QTest::mouseClick(layer, Qt::LeftButton, {}, outside);
        return ui::qt::testing::processUntil([&] { return !navigator.popover(); }, 10);
    }
    // Taps the row at `path` of the table that shows the screen, as a finger does: the row is scrolled into view
    // first (by the table's own scroll area and the page's it lies on), then its visible part is clicked. False
    // when no table shows the screen, it has no such row, or something covers the row.
    static bool tapRow(KolvaetApp& app, const ui::ScreenPtr& screen, ui::IndexPath path) {
        // A table that is laid out again meanwhile (its list read again) is looked for anew.
        for (int attempt = 0; attempt < 20; ++attempt) {
            ui::qt::TableWidget* table = nullptr;
            if (!ui::qt::testing::processUntil(
                    [&] { return (table = viewShowing<ui::qt::TableWidget>(app, screen)) != nullptr; }, 10))
                return false;
            QPointer<ui::qt::TableCanvas> canvas = table->canvas();
            const auto rectOfRow = [&]() -> std::optional<QRect> {
                for (const auto& item : canvas->items())
                    if (item.kind == ui::qt::TableCanvas::Item::Kind::row && item.path == path)
                        return item.rect.toRect();
                return std::nullopt;
            };
            const auto row = rectOfRow();
            if (!row)
                return false;
            for (QWidget* w = canvas->parentWidget(); w; w = w->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
                    const QPoint centre = canvas->mapTo(scroll->widget(), row->center());
                    scroll->ensureVisible(centre.x(), centre.y(), 0, row->height() / 2);
                }
            settle();
            if (!canvas || rectOfRow() != row)
                continue;
            const QRect shown = *row & canvas->visibleRegion().boundingRect();
            if (shown.height() < 4 || !onTop(app, canvas, shown.center())) {
                settle();  // a list still fading in under another
                continue;
            }
            QTest::mouseClick(canvas, Qt::LeftButton, {}, shown.center());
            settle();
            return true;
        }
        return false;
    }
    // The first text of each row that the table showing the screen lays out in the section, in order.
    static std::vector<std::u16string> shownRowTexts(KolvaetApp& app, const ui::ScreenPtr& screen, int section) {
        std::vector<std::u16string> out;
        auto* table = viewShowing<ui::qt::TableWidget>(app, screen);
        const ui::TableSource* source = table ? table->screen()->tableSource() : nullptr;
        if (!source)
            return out;
        for (const auto& item : table->canvas()->items())
            if (item.kind == ui::qt::TableCanvas::Item::Kind::row && item.path.section == section) {
                const auto texts = source->cell(item.path).texts;
                out.push_back(texts.empty() ? std::u16string() : texts.front());
            }
        return out;
    }
    // The full names ("first last") of the contact persons that the back end serves for the business partner, from
    // the entity's rows (PDV_CONTACT_PERSON, RESELLER_CONTACT_PERSON), sorted.
    static std::vector<std::string> servedContactNames(demobackend::DemoBackend& backend, const char* entityName,
                                                       const std::string& partner) {
        const auto first = servedTexts(backend, entityName, {{"BP_NUMBER", partner}}, "NAME_FIRST");
        const auto last = servedTexts(backend, entityName, {{"BP_NUMBER", partner}}, "NAME_LAST");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < first.size() && i < last.size(); ++i)
            out.push_back(first[i] + " " + last[i]);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The text of the back end's page that the web container's view shows once its load has ended, with the view
    // without the engine (shellqt::registerWebContainerWithoutEngine); "" when none came.
    static std::string shownPageText(KolvaetApp& app, const std::shared_ptr<XoContenedorWeb>& web) {
        shellqt::WebContainerWithoutEngine* view = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                view = viewShowing<shellqt::WebContainerWithoutEngine>(app, web);
                return view && !web->cargandoVista() && !view->pageText().isEmpty();
            },
            120);
        return view ? view->pageText().toStdString() : std::string();
    }
    static void picture(KolvaetApp& app, const char* name) {
        const std::filesystem::path dir = platform::ApplicationHome::root() / "screens";
        std::filesystem::create_directories(dir);
        app.window().grab().save(QString::fromStdString((dir / name).string()));
    }
    // Taps the row of the screen's table whose first text reads `text`, as tapRow does; false when it lists none.
    static bool tapRowReading(KolvaetApp& app, const ui::ScreenPtr& screen, std::u16string_view text) {
        const ui::TableSource* source = screen ? screen->tableSource() : nullptr;
        for (int s = 0; source && s < source->numberOfSections(); ++s)
            for (int r = 0; r < source->numberOfRows(s); ++r)
                if (const auto texts = source->cell({s, r}).texts; !texts.empty() && texts.front() == text)
                    return tapRow(app, screen, {s, r});
        return false;
    }
    // The section with the title, tapped in the point of sale's menu on the master pane; its screen once shown. The
    // section shown before goes under it (the detail pane keeps no back button beside the menu), which stores
    // what was typed there.
    template <class S>
    static std::shared_ptr<S> openSection(KolvaetApp& app, std::u16string_view title) {
        const auto menu = topOf<PVController>(app, ui::Pane::master);
        if (!menu || !tapRowReading(app, menu->agrup(), title))
            return nullptr;
        return shownOnDetail<S>(app);
    }
    // The point of sale's container on the detail pane with its section menu shown, opened as a person does:
    // "Mis Clientes", every front when the user's own list does not hold it, and its row. Null when a step fails.
    static std::shared_ptr<PVController> openPointOfSale(KolvaetApp& app, std::u16string_view key) {
        auto list = openPointOfSaleList(app);
        if (!list)
            return nullptr;
        const auto rowOf = [&]() -> std::optional<ui::IndexPath> {
            for (int s = 0; s < list->numberOfSections(); ++s)
                for (int r = 0; r < list->numberOfRows(s); ++r)
                    if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                        return ui::IndexPath{s, r};
            return std::nullopt;
        };
        if (!rowOf() && (!tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")) ||
                         !ui::qt::testing::processUntil([&] { return !list->busy(); }, 60)))
            return nullptr;
        const auto at = rowOf();
        if (!at || !tapRow(app, list, *at))
            return nullptr;
        auto& navigator = app.window().navigator();
        std::shared_ptr<PVController> container;
        ui::qt::testing::processUntil(
            [&] {
                const auto stack = navigator.stack(ui::Pane::detail);
                container = stack.empty() ? nullptr : std::dynamic_pointer_cast<PVController>(stack.back());
                return container && container->key() == key && container->agrup() && viewShowing(app, container->agrup());
            },
            30);
        return container && container->key() == key ? container : nullptr;
    }
    // The dashboard's bar link with the tag, tapped where its view draws it; false when the view shows none.
    static bool tapLink(KolvaetApp& app, const std::shared_ptr<DashboardScreen>& dashboard, int tag) {
        settle();  // a sheet still sliding in does not yet show its links where they end up
        auto* view = viewShowing<dashboardsqt::DashboardView>(app, dashboard);
        for (const auto& link : view ? dashboard->links() : std::vector<LinkButton>{})
            if (link.tag == tag) {
                const QPoint at = ui::qt::toQRect(link.frame).center().toPoint();
                if (!onTop(app, view, at))
                    return false;
                QTest::mouseClick(view, Qt::LeftButton, {}, at);
                settle();
                return true;
            }
        return false;
    }
    // Holds the row at `path` of the table that shows the screen down as a finger does, until the table takes it as
    // a long press; false when no table shows the screen or it has no such row.
    static bool holdRow(KolvaetApp& app, const ui::ScreenPtr& screen, ui::IndexPath path) {
        auto* table = viewShowing<ui::qt::TableWidget>(app, screen);
        if (!table)
            return false;
        if (const auto rect = table->rectFor(path))
            table->scrollArea()->ensureVisible(static_cast<int>(rect->center().x()),
                                               static_cast<int>(rect->center().y()));
        settle();
        const auto rect = table->rectFor(path);
        if (!rect || !onTop(app, table->canvas(), rect->center().toPoint()))
            return false;
        const QPoint centre = rect->center().toPoint();
        QTest::mousePress(table->canvas(), Qt::LeftButton, {}, centre);
        ui::qt::testing::processFor(ui::qt::TableWidget::kLongPressMs / 1000.0 + 0.4);
        QTest::mouseRelease(table->canvas(), Qt::LeftButton, {}, centre);
        settle();
        return true;
    }
    // The screen of that class on top of the pane's stack, and the sheet of that class on top; null for another.
    template <class S>
    static std::shared_ptr<S> topOf(KolvaetApp& app, ui::Pane pane) {
        const auto stack = app.window().navigator().stack(pane);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<S>(stack.back());
    }
    template <class S>
    static std::shared_ptr<S> topSheet(KolvaetApp& app) {
        const auto modals = app.window().navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
    }
    // The screen of that class on top of the detail pane once its view shows; null when it does not come.
    template <class S>
    static std::shared_ptr<S> shownOnDetail(KolvaetApp& app) {
        std::shared_ptr<S> shown;
        ui::qt::testing::processUntil(
            [&] { return (shown = topOf<S>(app, ui::Pane::detail)) && viewShowing(app, shown); }, 10);
        settle();  // the push's slide
        return shown;
    }
    // The front page's tabs (alerts, tasks, notices) under the detail pane's root; null before the split view.
    static std::shared_ptr<AlertFrontPageTabs> tabsOf(KolvaetApp& app) {
        const auto stack = app.window().navigator().stack(ui::Pane::detail);
        const auto page = stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
        return page ? std::dynamic_pointer_cast<AlertFrontPageTabs>(page->tabs()) : nullptr;
    }
    // The sheet of that class once it is on top of the sheets and its fade has ended; null, with a failure, when it
    // does not come.
    template <typename Screen>
    static std::shared_ptr<Screen> presented(KolvaetApp& app) {
        std::shared_ptr<Screen> sheet;
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            sheet = topSheet<Screen>(app);
            return sheet != nullptr;
        }));
        settle();  // the sheet's fade, slow under the sanitizers
        return sheet;
    }
    // The sheet of the task or notice, from a tap on the front page's "Tareas" or "Avisos" and one on its row; null,
    // with the step that found nothing added as a failure, otherwise.
    template <typename Sheet>
    static std::shared_ptr<Sheet> openSheet(KolvaetApp& app, std::size_t tab, const std::u16string& id) {
        std::shared_ptr<AlertFrontPageTabs> tabs;
        const std::string where = "the tab " + std::to_string(tab) + " of the front page";
        if (!ui::qt::testing::processUntil([&] { return (tabs = tabsOf(app)) && tabs->buttons().size() == 3; }, 120)) {
            ADD_FAILURE() << "the front page shows no tabs";
            return nullptr;
        }
        auto* tabsView = viewShowing<actionsqt::AlertTabsWidget>(app, tabs);
        if (!tabsView || tabsView->tabButtons().size() <= tab) {
            ADD_FAILURE() << "no button of " << where;
            return nullptr;
        }
        QTest::mouseClick(tabsView->tabButtons()[tab], Qt::LeftButton);
        ui::qt::testing::processFor(0.6);  // a tap right after the release would be taken for a double click
        settle();
        ui::ScreenPtr list;
        int row = -1;
        ui::qt::testing::processUntil(
            [&] {
                if (tab == 1) {
                    const auto tasks = tabs->taskList();
                    list = tasks;
                    for (std::size_t i = 0; tasks && i < tasks->tareas().size(); ++i)
                        if (tasks->tareas()[i].taskId == id)
                            row = static_cast<int>(i);
                } else {
                    const auto notices = tabs->noticeList();
                    list = notices;
                    for (std::size_t i = 0; notices && i < notices->avisos().size(); ++i)
                        if (notices->avisos()[i].notifId == id)
                            row = static_cast<int>(i);
                }
                return row >= 0;
            },
            10);
        if (row < 0) {
            ADD_FAILURE() << platform::u8(id) << " is not listed on " << where;
            return nullptr;
        }
        if (!tapRow(app, list, {0, row})) {
            ADD_FAILURE() << "the row of " << platform::u8(id) << " is not on screen";
            return nullptr;
        }
        std::shared_ptr<Sheet> sheet;
        if (!ui::qt::testing::processUntil([&] { return (sheet = topSheet<Sheet>(app)) != nullptr; }))
            ADD_FAILURE() << "the row of " << platform::u8(id) << " opened no sheet";
        settle();  // the sheet's fade, slow under the sanitizers
        return sheet;
    }
    // Whether the sheet has left the sheets shown within the limit.
    static bool sheetGoes(KolvaetApp& app, const ui::ScreenPtr& sheet, double seconds = 10) {
        auto& navigator = app.window().navigator();
        return ui::qt::testing::processUntil(
            [&] {
                const auto modals = navigator.modals();
                return std::find(modals.begin(), modals.end(), sheet) == modals.end();
            },
            seconds);
    }
    std::filesystem::path root_;
};

}  // namespace app::testing
