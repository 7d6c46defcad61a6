#include "app/main/plays/PdvPlaySteps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointF>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <utility>

#include "app/pdv/PVAgrupController.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app::play {

namespace {

constexpr char16_t kMenuEntry[] = u"Mis Clientes";
constexpr char kTyped[] = "sol";
constexpr char16_t kBarSol[] = u"Bar Sol";

}  // namespace

std::string quoted(const std::u16string& text) {
    return "\"" + platform::u8(text) + "\"";
}

ui::qt::ScreenView* shownViewOf(PlayRun& run, const ui::ScreenPtr& screen) {
    if (!screen)
        return nullptr;
    QWidget& window = run.app().window();
    // The views have no meta-object of their own: findChildren would take every widget for one.
    for (auto* w : window.findChildren<QWidget*>()) {
        auto* view = dynamic_cast<ui::qt::ScreenView*>(w);
        if (!view || view->screen() != screen || !view->isVisibleTo(&window))
            continue;
        // A list being replaced fades out in a holder that takes no taps.
        bool leaving = false;
        for (QWidget* up = view; up && up != &window && !leaving; up = up->parentWidget())
            leaving = up->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (!leaving)
            return view;
    }
    return nullptr;
}

void tap(QWidget* widget, QPointF at) {
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

bool tapButton(QAbstractButton* button) {
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    tap(button, button->rect().center());
    return true;
}

bool tapButton(QWidget* root, const QString& name) {
    if (!root)
        return false;
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() &&
            (b->text() == name || b->accessibleName() == name || b->objectName() == name))
            return tapButton(b);
    return false;
}

bool tapTarget(QWidget* widget, const QString& text) {
    const auto* drawn = dynamic_cast<const ui::qt::TapTargets*>(widget);
    if (!drawn || !widget->isVisible())
        return false;
    for (const auto& target : drawn->tapTargets())
        if (target.text == text) {
            tap(widget, target.rect.center());
            return true;
        }
    return false;
}

bool clickRow(ui::qt::TableWidget* table, ui::IndexPath path) {
    const auto r = table ? table->rectFor(path) : std::nullopt;
    if (!r)
        return false;
    table->scrollArea()->ensureVisible(static_cast<int>(r->center().x()), static_cast<int>(r->center().y()));
    tap(table->canvas(), r->center());
    return true;
}


bool isZolt() {
    return AppContext::current().variant.isZolt();
}

std::vector<PlayStep> selectBarSol(std::shared_ptr<PdvPlayState> state) {
    std::vector<PlayStep> steps;
    steps.push_back(openMenuEntry(kMenuEntry));

    steps.push_back({"the list", [state](PlayRun& run) {
                         if (!state->list)
                             state->list = top<PVRootView>(run, ui::Pane::master);
                         if (!state->list || state->list->busy())
                             return PlayResult::wait();
                         return PlayResult::done();
                     }});

    // "Bar Sol" is outside the user's own list: the front switch shows every front's points of sale.
    steps.push_back({"every front", [state](PlayRun& run) {
                         if (!state->tapped) {
                             auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                             if (!view || !view->frontSwitch())
                                 return PlayResult::failed("the list has no front switch");
                             const int own = state->list->frontSwitchTag();
                             view->frontSwitch()->click();
                             if (state->list->frontSwitchTag() == own)
                                 return PlayResult::failed("the front switch did not change the list");
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         if (state->list->busy() || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         run.say("every front: " + count(state->list->dataSource().size(), "points of sale"));
                         return PlayResult::done();
                     }});

    steps.push_back({"selecting \"Bar Sol\"", [state](PlayRun& run) {
                         auto& list = *state->list;
                         if (state->typed < sizeof(kTyped) - 1) {
                             auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                             if (!view || !view->table()->searchField())
                                 return PlayResult::failed("the list has no search field");
                             typeKey(view->table()->searchField()->lineEdit(), kTyped[state->typed++]);
                             return PlayResult::wait();
                         }
                         // The search runs off the main thread once the typing has paused.
                         if (list.searchText() != platform::u16(kTyped) || list.busy() || !state->settled())
                             return PlayResult::wait();
                         for (int s = 0; s < list.numberOfSections(); ++s)
                             for (int r = 0; r < list.numberOfRows(s); ++r) {
                                 const PdvRow* row = list.rowAt({s, r});
                                 if (row && row->name == kBarSol) {
                                     state->key = row->key;
                                     list.tapRow({s, r});
                                     run.say("selected " + platform::u8(state->key));
                                     return PlayResult::done();
                                 }
                             }
                         std::string listed;
                         for (const auto& row : list.rows())
                             listed += " " + quoted(row.name);
                         return PlayResult::failed("\"sol\" did not list \"Bar Sol\"; it listed" + listed);
                     }});
    return steps;
}

PlayStep containerStep(std::shared_ptr<PdvPlayState> state,
                       std::function<PlayResult(PlayRun&, pdvqt::PVControllerWidget&)> shown) {
    PlayStep s;
    s.name = "the detail container";
    s.poll = [state, shown = std::move(shown)](PlayRun& run) {
        auto container = top<PVController>(run, ui::Pane::detail);
        if (!container || container->key() != state->key || !container->headerController())
            return PlayResult::wait();
        auto* view = widgetOf<pdvqt::PVControllerWidget>(run, container);
        if (!view || !view->header() || !state->settled())
            return PlayResult::wait();
        state->container = container;
        return shown ? shown(run, *view) : PlayResult::done();
    };
    return s;
}

PlayStep sectionStep(std::shared_ptr<PdvPlayState> state, ui::IndexPath path, std::u16string className,
                     std::string pictureName, bool voqOnly) {
    PlayStep s;
    s.name = "the section " + std::to_string(path.section) + "." + std::to_string(path.row) + " (" +
             platform::u8(className) + ")";
    s.poll = [state, path, className = std::move(className), pictureName = std::move(pictureName),
              voqOnly](PlayRun& run) {
        if (voqOnly && isZolt())
            return PlayResult::done();
        const auto& owner = state->root ? state->root : state->container;
        if (!state->tapped) {
            if (!owner || !owner->agrup())
                return PlayResult::failed("the container shows no section menu");
            if (path.section >= owner->agrup()->numberOfSections() ||
                path.row >= owner->agrup()->numberOfRows(path.section))
                return PlayResult::failed("the section menu has no row " + std::to_string(path.section) + "." +
                                          std::to_string(path.row));
            owner->agrup()->tapRow(path);
            state->tapped = true;
            return PlayResult::wait();
        }
        const auto shown = navigatorOf(run).stack(ui::Pane::detail);
        if (shown.empty() || shown.back()->className() != className || !state->settled())
            return PlayResult::wait();
        if (!state->root) {
            state->root = top<PVController>(run, ui::Pane::master);
            if (!state->root || !state->root->isRoot())
                return PlayResult::failed("no root copy of the container on the menu pane");
        }
        run.say("section " + quoted(PVAgrupController::titleFor(path)) + ": " + platform::u8(className));
        run.picture(pictureName);
        state->next();
        return PlayResult::done();
    };
    return s;
}

bool tapLeave(PlayRun& run, const ui::ScreenPtr& screen) {
    QWidget* view = shownViewOf(run, screen);
    for (const char* name : {"backButton", "atras", "cerrar", "Atrás", "Cerrar", "Salir", "Volver"})
        if (tapButton(view, QString::fromUtf8(name)))
            return true;
    return false;
}

bool tapMasterBack(PlayRun& run) {
    return tapButton(navigatorOf(run).navigationBar(ui::Pane::master), QStringLiteral("backButton"));
}

void drag(QWidget* top, QPoint at, QPoint by) {
    QWidget* under = top->childAt(at);
    QWidget* widget = under ? under : top;
    const QPointF from = widget->mapFrom(top, at);
    const auto send = [widget](QEvent::Type type, QPointF to, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, to, widget->mapToGlobal(to), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step)
        send(QEvent::MouseMove, from + QPointF(by) * step / kSteps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPointF(by), Qt::LeftButton, Qt::NoButton);
}

}  // namespace app::play
