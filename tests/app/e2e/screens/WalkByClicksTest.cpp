// The walk by clicks: the program started on a synchronised demo home in each edition and role, and walked only
// through its widget tree as a finger would. Every visible, enabled button, bar button, tab, segment, table row
// (scrolled into view), dashboard link, text field and place of a drawn surface (the blocks, cards, pins and
// painted rows that views name through ui::qt::TapTargets) of the screens in front is clicked, the first row of
// each table is also held down until the table takes it as a long press, and where it leads is recorded: a screen
// pushed or presented, a popover, an alert, a visible change. First each control once in the whole walk, then,
// while a budget of clicks lasts, the controls that led to a screen again on each new path (the
// same section of another point of sale, the links of each dashboard), and last the guided ways: taps by the
// controls' texts to the screens that lie under one point of sale or task of many (kGuides), explored from there.
// While the program starts, the start screen's "Configuración" is tapped and its sheet left by "Cancelar".
// After each click the walk looks only once the application has settled (Settled.h) and a second look agrees,
// and its budget counts clicks: it makes the same clicks in the same order on a fast machine and a loaded one.
// The walk fails, with the path of clicks,
// when a menu entry, a point-of-sale section or a dashboard link leads to no screen, when a screen, sheet or popover
// that came has no way back (back button, a closing button, a tap outside, Esc), when a click on an enabled control
// changes nothing on the screen, and when a screen that the view registry or docs/screens.md names is reached by
// no path of clicks and kUnwalked does not say why. Controls that delete, restart, synchronise or log out are not
// clicked, web pages are not entered, and the walk stops at a depth. It prints the screens reached with the
// shortest path to each, and the texts that do not fit their boxes or that a widget drawn above them hides in part;
// a clicked control that another widget covers in part fails it too, and so do a text that reads at less than
// 4.5:1 on its ground and a breadcrumb row that leads elsewhere than the screen it names.
#include <gtest/gtest.h>

#include <QtCore/QAbstractAnimation>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/main/plays/Settled.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/SettingsSheet.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "platform/ui/qt/ViewRegistry.h"
#include "support/TestPaths.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace walk_by_clicks {
namespace {

using ui::qt::QtNavigator;
using ui::qt::ScreenView;

#ifdef KOLVAET_WALK_DEPTH
constexpr int kDepth = KOLVAET_WALK_DEPTH;
#else
constexpr int kDepth = 6;
#endif
#ifdef KOLVAET_WALK_CLICKS
constexpr int kClickBudget = KOLVAET_WALK_CLICKS;
#else
constexpr int kClickBudget = 500;  // past it, a control is tried again under a new path only if never tried yet
#endif
constexpr int kRowsPerTable = 12;     // the first rows on screen of each table (a section menu's whole list)
constexpr int kPlacesPerSurface = 6;  // the first places of each drawn surface (blocks, cards, pins)
constexpr int kWaysBackTried = 5;  // attempts to go back before the walk gives up on a screen
constexpr int kLeastShare = 30;    // the fewest clicks a way from the start gets when retried
constexpr int kEmptyVisits = 4;    // how often a screen that came with an alert is tried again on a new path
constexpr int kNewsSteps = 3;      // how far a retry's targets are looked through for a control never tried
constexpr int kGuideClicks = 40;   // the retries a guided way's end gets, past the untried controls it shows
constexpr int kLooks = 8;          // the looks at a settled screen until two in a row agree
constexpr std::chrono::seconds kStartSteps{20};  // how far ahead the start's delayed steps lie

// Texts of controls a finger must not touch in a walk: they delete, restart, synchronise or log out.
bool isExcluded(const QString& text) {
    static const QStringList words = {QStringLiteral("Reinici"),     QStringLiteral("Eliminar"),   QStringLiteral("Borrar"),     QStringLiteral("Sincroniz"),
                                      QStringLiteral("Salir"),       QStringLiteral("Desregistr"), QStringLiteral("Cerrar sesión"), QStringLiteral("Desconectar"),
                                      QStringLiteral("Restablecer"), QStringLiteral("Resetear")};
    return std::any_of(words.begin(), words.end(),
                       [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); });
}

// Texts of controls that send what their screen holds and so end it (a questionnaire's "Enviar Evaluación"):
// tried after the other new controls of their screen.
bool sendsAndEnds(const QString& text) {
    static const QStringList words = {QStringLiteral("Enviar"), QStringLiteral("Guardar"), QStringLiteral("Grabar")};
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return text.startsWith(w); });
}

// The screens that show a web page: the walk reaches them but does not enter the page (it needs the web engine,
// whose own allocations the sanitizers do not follow).
constexpr const char16_t* kWebScreens[] = {u"XoContenedorWeb", u"YxWebViewViewController"};

bool isWebScreen(const QString& front) {
    return std::any_of(std::begin(kWebScreens), std::end(kWebScreens),
                       [&](const char16_t* name) { return front.contains(QString::fromUtf16(name)); });
}

// The web screens shown by an empty view in place of their page.
void showWebScreensWithoutPages() {
    for (const char16_t* name : kWebScreens)
        ui::qt::ViewRegistry::add(name, [](const ui::ScreenPtr& s, QWidget* parent) {
            return new ui::qt::ScreenView(s, parent);
        });
}

// The links of a dashboard's bar that stand for the dashboard itself and do nothing: the monthly sales' fifth
// button.
bool standsForItself(const QString& dashboard, const std::u16string& image) {
    return dashboard == QStringLiteral("PDVInfoVentasViewController") && image == u"B_Informacion_Venta_Mensual.png";
}

// Lists whose rows are dragged (onto the agenda's days), not tapped.
bool isDragSource(const QString& owner) { return owner == QStringLiteral("XoDropSourceList"); }

// Lists whose rows a tap only highlights for a moment, by design: an action's activations.
bool onlyFlashes(const QString& owner) { return owner == QStringLiteral("XoAListaActivaciones"); }

// The texts of a sheet's closing buttons, in the order a person looks for them.
const QStringList& closingTexts() {
    static const QStringList texts = {QStringLiteral("Cerrar"),    QStringLiteral("Cancelar"), QStringLiteral("Atrás"), QStringLiteral("Terminado"),
                                      QStringLiteral("Aceptar"),   QStringLiteral("Volver"),   QStringLiteral("OK")};
    return texts;
}

// The widgets of that class under `root` (the views have no meta-object of their own, so findChildren cannot tell).
template <typename View>
std::vector<View*> childrenOf(QWidget* root) {
    std::vector<View*> out;
    for (auto* w : root->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<View*>(w))
            out.push_back(v);
    return out;
}

QString nameOf(const ui::ScreenPtr& s) { return s ? QString::fromStdU16String(s->className()) : QStringLiteral("?"); }

// What lies on the navigator: both stacks, the sheets and the popover, by class and key.
struct NavState {
    std::vector<QString> master, detail, modals;
    QString popover;
    bool operator==(const NavState&) const = default;
    QString text() const {
        const auto join = [](const std::vector<QString>& v) { return QStringList(v.begin(), v.end()).join(u" > "); };
        QString t = QStringLiteral("[menú: ") + join(master) + QStringLiteral("] [detalle: ") + join(detail) + QStringLiteral("]");
        if (!modals.empty())
            t += QStringLiteral(" [hojas: ") + join(modals) + QStringLiteral("]");
        if (!popover.isEmpty())
            t += QStringLiteral(" [popover: ") + popover + QStringLiteral("]");
        return t;
    }
};

struct Control {
    enum class Kind { button, row, hold, link, field, surface } kind = Kind::button;
    QPointer<QWidget> widget;  // the widget clicked
    QPoint at;                 // where, in its coordinates
    QRect area;                // what a finger may tap, in its coordinates (the whole widget when empty)
    QString owner;             // the class of the screen it belongs to
    QString text;              // what a person reads on it
    bool required = false;     // a menu entry, section or link: it must lead to a screen
    bool checked = false;      // a tab or segment already selected
    bool looksTappable = true;  // false for rows that show no highlight on a tap (read-only data)
    QPointer<QScrollArea> scroll;  // the scroll area to bring `at` into view first
    QString key() const { return owner + QStringLiteral(" / ") + text; }
    QString label() const { return owner + QStringLiteral(" «") + text + QStringLiteral("»"); }
};

// A way to screens that the walk's clicks do not reach within their budget (they lie under one point of sale of
// many, or under a task the front page lists below others): what a person reads on each control to tap, in turn
// (a field: the text typed into it). The walk taps its way there and explores from its end as from anywhere.
// A guided step that is no tap: the front page's status panel pulled down by a drag over the page.
constexpr std::u16string_view kSwipeDown = u"deslizar hacia abajo sobre la portada";

struct Guide {
    struct Step {
        const char16_t* control;  // the control's text (or texts, between "|"); else the first that starts so
        const char16_t* typed = nullptr;
    };
    std::vector<std::u16string> variants;  // none: every edition and role
    std::vector<Step> steps;
    std::vector<std::u16string> towards;  // the screens it leads to: taken only while one is not reached
};

class Walk {
  public:
    explicit Walk(KolvaetApp& app) : app_(app), nav_(app.window().navigator()) {}

    // From the start screen, again after each time a click led away from it for good (a section menu's entry
    // that replaced the list), until no click is left to try: first each control once in the whole walk, then,
    // with the clicks the budget has left, the controls that led to a screen again on each new path.
    void run(const std::vector<const Guide*>& guides = {}) {
        waitUntilStill();
        const NavState start = navState();
        record(frontClass());
        walkFrom(start);
        retrying_ = true;
        walkFrom(start);
        for (const Guide* guide : guides)
            follow(start, *guide);
    }
    // The start screen's "Configuración", tapped while the program starts: the settings sheet comes over the
    // start screen (its texts checked as every screen's are), and its "Cancelar" takes it away, the start going
    // on to the split view.
    void settingsFromTheStartScreen() {
        path_ = {QStringLiteral("Configuración")};
        const auto sheet = [&]() -> ui::ScreenPtr {
            for (const auto& m : nav_.modals())
                if (m->className() == SettingsSheet::kClassName)
                    return m;
            return nullptr;
        };
        QWidget* start = nav_.viewFor(app_.startScreen());
        auto* button = start ? start->findChild<QAbstractButton*>(QStringLiteral("settingsButton")) : nullptr;
        if (!button || !button->isVisible()) {
            fail(QStringLiteral("la pantalla de inicio no muestra «Configuración»"));
            path_.clear();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        if (!ui::qt::testing::processUntil([&] { return sheet() != nullptr; }, 10)) {
            fail(QStringLiteral("«Configuración» de la pantalla de inicio no abre ninguna hoja"));
            path_.clear();
            return;
        }
        testing::settleScreen();  // its slide
        record(frontClass());
        QWidget* view = nav_.viewFor(sheet());
        QAbstractButton* cancel = nullptr;
        for (auto* b : view ? view->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
            if (b->text() == QStringLiteral("Cancelar") && b->isVisible())
                cancel = b;
        const auto ready = [&] {
            QWidget* hit = cancel ? app_.window().childAt(cancel->mapTo(&app_.window(), cancel->rect().center()))
                                  : nullptr;
            return hit && (hit == cancel || cancel->isAncestorOf(hit)) && cancel->isEnabled();
        };
        bool left = false;
        if (cancel && ui::qt::testing::processUntil(ready, 10)) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            left = ui::qt::testing::processUntil([&] { return sheet() == nullptr; }, 10);
        }
        if (!left)
            fail(QStringLiteral("la hoja de configuración no se cierra con «Cancelar»"));
        path_.clear();
    }
    // The start's own work over before the first click: its background reads done, its delayed steps run (the
    // notice the online requests bring after 2 s, the front page's change of background after 15 s: every
    // main-queue timer due within kStartSteps), and the screens it shows settled. On a loaded machine that work
    // may end well after the split view shows, and a walk that began meanwhile found its start screen gone, or
    // its background changed under a later click.
    void waitUntilStill() {
        settle();
        if (!ui::qt::testing::processUntil(
                [] {
                    const auto next = platform::MainQueue::nextTimerDeadline();
                    return !next || *next - platform::RunLoop::Clock::now() > kStartSteps;
                },
                ui::qt::testing::kHangSeconds))
            fail(QStringLiteral("el inicio deja pasos pendientes en la cola principal"));
        settle();
    }
    void walkFrom(const NavState& start) {
        for (int before = -1; before != clicks_;) {
            before = clicks_;
            if (navState() != start) {
                QStringList ways;
                if (!goBack(start, ways))
                    restore(start);
            }
            if (navState() != start)
                break;
            explore(0);
        }
    }
    // Taps the guide's way from the start, explores its end, and goes back to the start as a person would.
    void follow(const NavState& start, const Guide& guide) {
        if (std::all_of(guide.towards.begin(), guide.towards.end(), [&](const std::u16string& s) {
                return screens_.count(QString::fromStdU16String(s)) > 0;
            }))
            return;  // reached already (the questionnaire's task leaves the list once its survey is sent)
        QStringList ways;
        if (navState() != start && !goBack(start, ways))
            restore(start);
        for (const auto& step : guide.steps) {
            if (std::u16string_view(step.control) == kSwipeDown) {
                if (!swipeDownOverFrontPage()) {
                    fail(QStringLiteral("el camino guiado no despliega el panel de estado en ") + navState().text());
                    path_.clear();
                    return;
                }
                path_.push_back(QString::fromUtf16(kSwipeDown.data(), static_cast<qsizetype>(kSwipeDown.size())));
                settle();
                record(frontClass());
                continue;
            }
            const QStringList words = QString::fromUtf16(step.control).split(u'|');
            const auto listed = controls();
            auto c = std::find_if(listed.begin(), listed.end(), [&](const Control& k) { return words.contains(k.text); });
            if (c == listed.end())
                c = std::find_if(listed.begin(), listed.end(), [&](const Control& k) {
                    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return k.text.startsWith(w); });
                });
            if (c == listed.end() || !c->widget) {
                QStringList shown;
                for (const auto& k : listed)
                    shown << k.key();
                fail(QStringLiteral("el camino guiado no encuentra «") + words.join(QStringLiteral("» ni «")) +
                     QStringLiteral("» en ") + navState().text() + QStringLiteral("; hay: ") + shown.join(QStringLiteral(", ")));
                path_.clear();
                return;
            }
            // (A list opened anew on each way shows its search field empty.)
            const QString typed = step.typed ? QString::fromUtf16(step.typed) : QStringLiteral("Prueba");
            path_.push_back(step.typed ? c->label() + QStringLiteral(" = «") + typed + QStringLiteral("»") : c->label());
            click(*c, typed);
            settle();
            answerAlerts(false);
            tried_[c->key()] = true;
            record(frontClass());
        }
        sliceEnd_ = clicks_ + kGuideClicks;
        explore(0);
        const NavState end = navState();
        if (navState() != start && !goBack(start, ways)) {
            fail(QStringLiteral("sin camino de vuelta al inicio desde ") + end.text() + QStringLiteral(" (probado: ") +
                 ways.join(QStringLiteral(", ")) + QStringLiteral(")"));
            restore(start);
        }
        path_.clear();
    }

    // A finger's drag down over the front page, which pulls its status panel down; false when the page is not
    // shown or no panel came.
    bool swipeDownOverFrontPage() {
        auto* front = dynamic_cast<shellqt::FrontPageWidget*>(nav_.viewFor(app_.frontPage()));
        if (!front || !front->isVisible())
            return false;
        ++clicks_;
        ui::qt::testing::dragAt(front, QPoint(350, 300), QPoint(0, 120));
        return ui::qt::testing::processUntil([&] { return !front->statsContainers().empty(); }, 10);
    }

    // The screen classes shown on the way (in a pane, a sheet, a popover, or inside another screen's view), with
    // the shortest path of clicks to each.
    const std::map<QString, std::vector<QString>>& screens() const { return screens_; }

    void print(std::ostream& out) const {
        out << "Pantallas alcanzadas (" << reached_.size() << "), con el camino más corto:\n";
        for (const auto& [screen, path] : reached_)
            out << "  " << screen.toStdString() << "  ←  " << pathText(path).toStdString() << "\n";
        out << "Clases de pantalla mostradas (" << screens_.size() << "), con el camino más corto:\n";
        for (const auto& [screen, path] : screens_)
            out << "  " << screen.toStdString() << "  ←  " << pathText(path).toStdString() << "\n";
        out << "Clics: " << clicks_ << "\n";
        out << "Textos que no caben (" << unfit_.size() << "):\n";
        for (const auto& u : unfit_)
            out << "  " << u.toStdString() << "\n";
        out << "Textos que no se leen sobre su fondo (" << unreadable_.size() << "):\n";
        for (const auto& u : unreadable_)
            out << "  " << u.toStdString() << "\n";
    }
    const std::vector<QString>& failures() const { return failures_; }
    const std::map<QString, std::vector<QString>>& reached() const { return reached_; }

  private:
    static QString pathText(const std::vector<QString>& path) {
        return path.empty() ? QStringLiteral("(inicio)") : QStringList(path.begin(), path.end()).join(QStringLiteral(" → "));
    }
    void fail(const QString& what) { failures_.push_back(what + QStringLiteral("\n    camino: ") + pathText(path_)); }

    NavState navState() const {
        NavState s;
        const auto names = [](const std::vector<ui::ScreenPtr>& v) {
            std::vector<QString> out;
            for (const auto& screen : v)
                out.push_back(nameOf(screen) + QStringLiteral(":") + QString::fromStdU16String(screen->key()));
            return out;
        };
        s.master = names(nav_.stack(ui::Pane::master));
        s.detail = names(nav_.stack(ui::Pane::detail));
        s.modals = names(nav_.modals());
        if (const auto p = nav_.popover())
            s.popover = nameOf(p);
        return s;
    }

    // The layer in front: the popover's or the top sheet's, whichever lies over the other; null for the panes.
    QWidget* frontLayer() const {
        const auto children = nav_.root()->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto* w = qobject_cast<QWidget*>(*it);
            if (!w || !w->isVisible())
                continue;
            if (w == nav_.popoverLayer() && nav_.popover())
                return w;
            if (w->objectName() == QStringLiteral("modalLayer"))
                return w;
        }
        return nullptr;
    }
    bool popoverInFront() const { return nav_.popover() && frontLayer() == nav_.popoverLayer(); }

    // The class of what a person looks at first: the popover or top sheet in front, else both panes' tops.
    QString frontClass() const {
        if (popoverInFront())
            return nameOf(nav_.popover());
        if (const auto m = nav_.modals(); !m.empty() && frontLayer())
            return nameOf(m.back());
        const auto d = nav_.stack(ui::Pane::detail);
        const auto m = nav_.stack(ui::Pane::master);
        return (m.empty() ? QStringLiteral("?") : nameOf(m.back())) + QStringLiteral(" | ") +
               (d.empty() ? QStringLiteral("?") : nameOf(d.back()));
    }

    // Waits until the screen has settled after a click (app/main/plays/Settled.h: the main queue idle, no slide,
    // fade or flip running, no transition's timer pending, the background reads done) and a second look finds
    // what it shows unchanged: the walk looks only then, so that what it sees, and so the clicks it makes next,
    // are the same at any speed. A screen that never settles is a failure (only a hang reaches the limit).
    void settle() {
        QString before;
        for (int look = 0; look < kLooks; ++look) {
            if (!testing::settle()) {
                fail(QStringLiteral("la pantalla no se asienta: ") + QString::fromStdString(play::stillMoving()));
                return;
            }
            const QString now = shownTexts();
            if (look > 0 && now == before)
                return;
            before = now;
        }
    }

    // What a person sees: the navigator, the alerts, the texts and states of the shown labels, buttons and fields,
    // and a hash of the window's picture.
    QString fingerprint() const {
        const QImage image = app_.window().grab().toImage();
        return shownTexts() + QStringLiteral("|#") +
               QString::number(qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes())));
    }
    // The same without the picture (whose caret blinks in a focused field).
    QString shownTexts() const {
        QString f = navState().text();
        f += QString::number(app_.window().alerts().visibleCount());
        for (auto* w : app_.window().findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (auto* l = qobject_cast<QLabel*>(w))
                f += QStringLiteral("|L") + l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                f += QStringLiteral("|B") + b->text() + b->accessibleName() + (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) +
                     (b->isEnabled() ? QStringLiteral("e") : QStringLiteral("d"));
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                f += QStringLiteral("|E") + e->text();
        }
        return f;
    }

    // The widgets a finger can reach now: the popover's, else the top sheet's, else both panes with their bars.
    std::vector<QWidget*> scopes() const {
        if (popoverInFront())
            return {nav_.popoverFrame()};
        if (QWidget* layer = frontLayer())
            return {layer};
        std::vector<QWidget*> out;
        for (const auto pane : {ui::Pane::master, ui::Pane::detail}) {
            out.push_back(nav_.paneHost(pane));
            if (auto* bar = nav_.navigationBar(pane); bar && !nav_.paneHost(pane)->isAncestorOf(bar))
                out.push_back(bar);
        }
        return out;
    }

    static bool shown(QWidget* w) { return w && w->isVisible() && w->isEnabled() && !w->visibleRegion().isEmpty(); }

    // The screen a widget belongs to: the nearest view's, or the pane's top screen for a bar's buttons.
    QString ownerOf(QWidget* w) const {
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (auto* v = dynamic_cast<ScreenView*>(p))
                return nameOf(v->screen());
            for (const auto pane : {ui::Pane::master, ui::Pane::detail})
                if (p == nav_.navigationBar(pane)) {
                    const auto stack = nav_.stack(pane);
                    return stack.empty() ? QStringLiteral("?") : nameOf(stack.back());
                }
        }
        return QStringLiteral("?");
    }

    std::vector<Control> controls() const {
        std::vector<Control> out;
        std::map<QString, int> seen;
        const auto add = [&](Control c) {
            const int n = seen[c.key()]++;
            if (n > 0)
                c.text += QStringLiteral(" #") + QString::number(n + 1);
            out.push_back(std::move(c));
        };
        for (QWidget* scope : scopes()) {
            if (!scope)
                continue;
            for (auto* b : scope->findChildren<QAbstractButton*>()) {
                // A tool button's menu would hold the click in its own event loop.
                if (!shown(b) || (qobject_cast<QToolButton*>(b) && qobject_cast<QToolButton*>(b)->menu()))
                    continue;
                Control c;
                c.widget = b;
                c.at = b->visibleRegion().boundingRect().center();
                c.owner = ownerOf(b);
                c.text = !b->text().isEmpty()         ? b->text()
                         : !b->accessibleName().isEmpty() ? b->accessibleName()
                         : !b->objectName().isEmpty()     ? b->objectName()
                                                          : QString::fromLatin1(b->metaObject()->className());
                c.required = dynamic_cast<shellqt::MenuImageButton*>(b) != nullptr;
                c.checked = b->isCheckable() && b->isChecked();
                add(std::move(c));
            }
            for (auto* table : childrenOf<ui::qt::TableWidget>(scope)) {
                auto* canvas = table->canvas();
                // A table below the fold of the pane's own scroll area (an action's groups under its long header)
                // is scrolled to as a finger would.
                QScrollArea* outer = outerScroll(table, scope);
                if ((!shown(table) && !outer) || !canvas || !canvas->isVisible())
                    continue;
                const QRect visible = canvas->visibleRegion().boundingRect();
                const auto* source = table->screen()->tableSource();
                int rows = 0;
                bool held = false;
                for (const auto& item : canvas->items()) {
                    if (item.kind != ui::qt::TableCanvas::Item::Kind::row || rows >= kRowsPerTable)
                        continue;
                    // A row below the table's visible part is scrolled to first, as a finger would.
                    const QRect shownPart = item.rect.toRect() & visible;
                    const bool inView = shownPart.height() >= 4;
                    QScrollArea* scroll = table->scrollArea() ? table->scrollArea() : outer;
                    if (item.rect.height() < 4 || (!inView && !scroll))
                        continue;  // a hidden row, or one no scroll brings into view
                    Control c;
                    c.kind = Control::Kind::row;
                    c.widget = canvas;
                    c.at = inView ? shownPart.center() : item.rect.toRect().center();
                    c.area = inView ? shownPart : item.rect.toRect();
                    if (!inView)
                        c.scroll = scroll;
                    c.owner = nameOf(table->screen());
                    QString text;
                    const auto cell = source ? std::optional<ui::CellModel>(source->cell(item.path)) : std::nullopt;
                    if (cell && cell->field)
                        continue;  // the text field over the row is the control
                    ++rows;
                    c.looksTappable = !cell || (cell->selectable && !isDragSource(c.owner) && !onlyFlashes(c.owner));
                    if (cell)
                        for (const auto& t : cell->texts)
                            if (!t.empty()) {
                                text = QString::fromStdU16String(t);
                                break;
                            }
                    // A blank row (no text, no indicator) does not read as a control.
                    if (cell && text.isEmpty() && cell->accessory == ui::Accessory::none)
                        c.looksTappable = false;
                    c.text = QStringLiteral("fila ") + (text.isEmpty() ? QString(QStringLiteral("%1.%2"))
                                                                  .arg(item.path.section)
                                                                  .arg(item.path.row)
                                                            : text);
                    c.required = c.owner == QStringLiteral("PVController");
                    // The first row that reads as a control is also held down, once per screen: a long press
                    // that does nothing is no fault (few lists take one), so it is never called dead.
                    std::optional<Control> hold;
                    if (!held && cell && c.looksTappable) {
                        held = true;
                        hold = c;
                        hold->kind = Control::Kind::hold;
                        hold->text = QStringLiteral("mantener fila");
                        hold->required = false;
                        hold->looksTappable = false;
                    }
                    add(std::move(c));
                    if (hold)
                        add(std::move(*hold));
                }
            }
            for (auto* view : childrenOf<dashboardsqt::DashboardView>(scope)) {
                auto* dashboard = dynamic_cast<DashboardScreen*>(view->screen().get());
                if (!shown(view) || !dashboard)
                    continue;
                for (const auto& link : dashboard->links()) {
                    Control c;
                    c.kind = Control::Kind::link;
                    c.widget = view;
                    c.at = ui::qt::toQRect(link.frame).center().toPoint();
                    c.area = ui::qt::toQRect(link.frame).toRect();
                    c.owner = nameOf(view->screen());
                    c.text = QStringLiteral("enlace ") + QString::fromStdU16String(link.image.name);
                    c.required = !standsForItself(c.owner, link.image.name);
                    c.looksTappable = c.required;
                    add(std::move(c));
                }
            }
            // What a view draws itself and takes taps on: its blocks, cards, pins and painted rows.
            for (auto* w : scope->findChildren<QWidget*>()) {
                const auto* surface = dynamic_cast<const ui::qt::TapTargets*>(w);
                if (!surface || !shown(w))
                    continue;
                const QRect visible = w->visibleRegion().boundingRect();
                int places = 0;
                for (const auto& target : surface->tapTargets()) {
                    const QRect r = target.rect & visible;
                    if (r.width() < 4 || r.height() < 4 || places >= kPlacesPerSurface)
                        continue;
                    ++places;
                    Control c;
                    c.kind = Control::Kind::surface;
                    c.widget = w;
                    c.at = r.center();
                    c.area = r;
                    c.owner = ownerOf(w);
                    c.text = QStringLiteral("toque ") + target.text;
                    add(std::move(c));
                }
            }
            for (auto* e : scope->findChildren<QLineEdit*>()) {
                if (!shown(e) || e->isReadOnly())
                    continue;
                Control c;
                c.kind = Control::Kind::field;
                c.widget = e;
                c.at = e->rect().center();
                c.owner = ownerOf(e);
                c.text = QStringLiteral("campo ") + (e->placeholderText().isEmpty() ? e->objectName() : e->placeholderText());
                add(std::move(c));
            }
        }
        // A finger taps what lies on top: a control covered there by another widget (a table under a sheet drawn
        // inside the view) is not in reach.
        out.erase(std::remove_if(out.begin(), out.end(), [&](const Control& c) { return !c.scroll && !onTop(c); }),
                  out.end());
        return out;
    }
    // The scroll area inside `scope` whose content holds the widget scrolled out of view, if any.
    static QScrollArea* outerScroll(QWidget* w, QWidget* scope) {
        if (!w->isVisible() || !w->isEnabled())
            return nullptr;
        for (QWidget* p = w->parentWidget(); p && p != scope; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p); area && shown(area) && area->widget() &&
                                                            area->widget()->isAncestorOf(w))
                return area;
        return nullptr;
    }
    // Scrolls the control's place into view.
    static void scrollTo(const Control& c) {
        if (!c.scroll || !c.widget || !c.scroll->widget())
            return;
        const QPoint p = c.widget == c.scroll->widget() ? c.at : c.widget->mapTo(c.scroll->widget(), c.at);
        c.scroll->ensureVisible(p.x(), p.y());
    }
    bool onTop(const Control& c) const {
        if (!c.widget)
            return false;
        QWidget* window = &app_.window();
        QWidget* hit = window->childAt(c.widget->mapTo(window, c.at));
        return hit == c.widget || c.widget->isAncestorOf(hit);
    }

    // The control of that key as the screen shows it now.
    std::optional<Control> find(const QString& key) const {
        for (auto& c : controls())
            if (c.key() == key)
                return c;
        return std::nullopt;
    }

    // The widget that lies over part of what a finger may tap on the control (its place on top, the rest under
    // a sibling or an overlay drawn above it), if any; the part of the window it covers in `where`.
    QWidget* coverOf(const Control& c, QRect& where) const {
        if (!c.widget)
            return nullptr;
        QWidget* window = &app_.window();
        // What of the control its parents leave in view, inside a small margin (a neighbour's edge may touch it).
        constexpr int kEdge = 3;
        QRect area = (c.area.isEmpty() ? c.widget->rect() : c.area).adjusted(kEdge, kEdge, -kEdge, -kEdge);
        for (QWidget* p = c.widget; p && p != window; p = p->parentWidget()) {
            const QRect parentRect = p == c.widget ? p->rect() : QRect(c.widget->mapFrom(p, QPoint()), p->size());
            area &= parentRect;
        }
        if (area.isEmpty())
            return nullptr;
        constexpr int kAcross = 7, kDown = 3;
        for (int i = 0; i < kAcross; ++i)
            for (int j = 0; j < kDown; ++j) {
                const QPoint at(area.left() + area.width() * i / (kAcross - 1),
                                area.top() + area.height() * j / (kDown - 1));
                const QPoint inWindow = c.widget->mapTo(window, at);
                QWidget* hit = window->childAt(inWindow);
                if (!hit || hit == c.widget || c.widget->isAncestorOf(hit) || hit->isAncestorOf(c.widget))
                    continue;
                where = QRect(hit->mapTo(window, QPoint()), hit->size());
                return hit;
            }
        return nullptr;
    }

    // Clicks the control (a held row: presses it, holds it until the table takes the press as a long one, and
    // lifts the finger); a field is typed `typed` after the click. A control that another widget covers in part
    // is a fault a finger meets: named once.
    void click(const Control& c, const QString& typed = QStringLiteral("Prueba")) {
        ++clicks_;
        if (trace_)
            std::cerr << "clic " << clicks_ << ": " << pathText(path_).toStdString() << std::endl;
        scrollTo(c);
        QRect where;
        if (QWidget* cover = coverOf(c, where); cover && coveredNamed_.insert(c.key()).second) {
            const QString name =
                QString::fromLatin1(cover->metaObject()->className()) +
                (cover->objectName().isEmpty() ? QString()
                                               : QStringLiteral(" \"") + cover->objectName() + QStringLiteral("\""));
            fail(c.label() + QStringLiteral(": tapado en parte por ") + name +
                 QString(QStringLiteral(" (%1,%2 %3x%4)"))
                     .arg(where.x())
                     .arg(where.y())
                     .arg(where.width())
                     .arg(where.height()));
        }
        if (c.kind == Control::Kind::hold) {
            hold(c);
            return;
        }
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        if (c.kind == Control::Kind::field && c.widget) {
            QTest::keyClicks(c.widget, typed);
        }
    }

    // A finger on the row, held past the long-press time: lifted once the table took the press as a long one (or
    // the screen it led to replaced the table), so that the hold is the same at any speed.
    void hold(const Control& c) {
        const QPointer<QWidget> widget = c.widget;
        auto* canvas = dynamic_cast<ui::qt::TableCanvas*>(c.widget.data());
        if (!canvas)
            return;
        QTest::mousePress(canvas, Qt::LeftButton, {}, c.at);
        if (!ui::qt::testing::processUntil([&] { return !widget || !widget->isVisible() || canvas->longPressFired(); },
                                           ui::qt::testing::kHangSeconds))
            fail(QStringLiteral("la fila mantenida no llega a pulsación larga: ") + c.label());
        if (widget)
            QTest::mouseRelease(widget, Qt::LeftButton, {}, c.at);
    }

    // Answers the alerts that came: the first or the last button a walk may press. The alerts' titles.
    QStringList answerAlerts(bool last) {
        QStringList titles;
        auto& alerts = app_.window().alerts();
        for (int n = 0; n < 4 && alerts.visibleCount() > 0; ++n) {
            const auto spec = alerts.visibleAlert();
            titles << (spec ? QString::fromStdU16String(spec->title + u" " + spec->message).trimmed() : QString());
            if (trace_)
                std::cerr << "alerta: " << titles.back().toStdString() << std::endl;
            std::vector<QPushButton*> buttons;
            for (auto* b : alerts.visibleButtons())
                if (!isExcluded(b->text()))
                    buttons.push_back(b);
            if (buttons.empty()) {
                fail(QStringLiteral("una alerta sin botón que la cierre sin borrar, salir o sincronizar: ") + titles.back());
                return titles;
            }
            QTest::mouseClick(last ? buttons.back() : buttons.front(), Qt::LeftButton);
            settle();
        }
        return titles;
    }

    // The walk arrives at a screen: the first time, its texts are checked.
    void record(const QString& screen) {
        noteShownScreens();
        auto it = reached_.find(screen);
        if (it == reached_.end() || it->second.size() > path_.size()) {
            const bool first = it == reached_.end();
            reached_[screen] = path_;
            if (first)
                checkFit(screen);
        }
    }

    // The screens in view: the navigator's (both panes' tops, the sheets, the popover) and those shown inside
    // another screen's view.
    void noteShownScreens() {
        const auto note = [&](const QString& name) {
            if (const auto it = screens_.find(name); it == screens_.end() || it->second.size() > path_.size())
                screens_[name] = path_;
        };
        for (const ui::Screen* s : topScreens())
            if (s)
                note(QString::fromStdU16String(s->className()));
        for (auto* v : childrenOf<ScreenView>(&app_.window()))
            if (v->screen() && v->isVisible() && !v->visibleRegion().isEmpty())
                note(nameOf(v->screen()));
    }

    // Every text in front that does not fit its box (too big for it, cut, or over another): a failure.
    void checkFit(const QString& screen) {
        QWidget* front = frontLayer();
        const auto misfits = testsupport::textfit::misfits(front ? front : &app_.window(), screen);
        for (const auto& misfit : misfits) {
            unfit_.insert(misfit);
            fail(misfit);
        }
        // The picture of a screen whose texts do not fit, beside the test.
        if (!misfits.empty())
            app_.window().grab().save(QStringLiteral("walk-unfit-%1.png").arg(++unfitPictures_));
        // Every text reads on its ground at 4.5:1 or more; each one that does not is told once.
        for (const auto& faint : testsupport::textfit::lowContrasts(front ? front : &app_.window(), screen))
            if (unreadable_.insert(faint).second)
                fail(faint);
    }

    // The closing button of the top sheet, as a person looks for it.
    QAbstractButton* closingButton() const {
        const auto scope = scopes();
        if (scope.empty() || !scope.front())
            return nullptr;
        const auto buttons = scope.front()->findChildren<QAbstractButton*>();
        for (auto* b : buttons)
            if (shown(b) && b->objectName() == QStringLiteral("backButton"))
                return b;
        for (const auto& text : closingTexts())
            for (auto* b : buttons)
                if (shown(b) && (b->text() == text || b->accessibleName() == text))
                    return b;
        return nullptr;
    }
    QAbstractButton* backButton(ui::Pane pane) const {
        QWidget* bar = nav_.navigationBar(pane);
        if (!bar || !bar->isVisible())
            return nullptr;
        for (auto* b : bar->findChildren<QAbstractButton*>())
            if (b->objectName() == QStringLiteral("backButton") && shown(b))
                return b;
        // A full-pane screen's own "Atrás" (the dashboards draw their bar themselves).
        for (auto* b : nav_.paneHost(pane)->findChildren<QAbstractButton*>())
            if (shown(b) && (b->text() == QStringLiteral("Atrás") || b->accessibleName() == QStringLiteral("Atrás")))
                return b;
        return nullptr;
    }

    // The screens on top of both panes, the sheets and the popover, as objects.
    std::vector<const ui::Screen*> topScreens() const {
        std::vector<const ui::Screen*> out;
        for (const auto pane : {ui::Pane::master, ui::Pane::detail})
            if (const auto stack = nav_.stack(pane); !stack.empty())
                out.push_back(stack.back().get());
        for (const auto& m : nav_.modals())
            out.push_back(m.get());
        out.push_back(nav_.popover().get());
        return out;
    }

    // The shown screens, held weakly: a screen closed and opened anew (a dashboard's link to itself) is another
    // object, even where the allocator hands it the old one's address.
    std::vector<std::weak_ptr<ui::Screen>> heldTopScreens() const {
        std::vector<std::weak_ptr<ui::Screen>> out;
        for (const auto pane : {ui::Pane::master, ui::Pane::detail})
            if (const auto stack = nav_.stack(pane); !stack.empty())
                out.push_back(stack.back());
        for (const auto& m : nav_.modals())
            out.push_back(m);
        out.push_back(nav_.popover());
        return out;
    }
    bool sameTopScreens(const std::vector<std::weak_ptr<ui::Screen>>& held) const {
        const auto now = heldTopScreens();
        if (now.size() != held.size())
            return false;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].lock() != held[i].lock())
                return false;
        return true;
    }

    // Whether something lies over `target`: a popover or sheet it had not, or a pane's stack deeper than its.
    static bool covers(const NavState& now, const NavState& target) {
        return (target.popover.isEmpty() && !now.popover.isEmpty()) || now.modals.size() > target.modals.size() ||
               now.master.size() > target.master.size() || now.detail.size() > target.detail.size();
    }

    // Goes back towards `target` as a person would, while something covers it; the ways tried, and whether what
    // covered it went (a way back may also take the other pane back: the list's way back closes the point of
    // sale it had opened beside it).
    bool goBack(const NavState& target, QStringList& ways) {
        for (int attempt = 0; attempt < kWaysBackTried; ++attempt) {
            const NavState now = navState();
            if (now == target || !covers(now, target))
                return true;
            QAbstractButton* button = nullptr;
            if (popoverInFront()) {
                QWidget* layer = nav_.popoverLayer();
                const QRect frame(nav_.popoverFrame()->mapTo(layer, QPoint()), nav_.popoverFrame()->size());
                QPoint outside(4, layer->height() - 4);
                if (frame.contains(outside))
                    outside = {layer->width() - 4, layer->height() - 4};
                ways << QStringLiteral("toque fuera");
                QTest::mouseClick(layer, Qt::LeftButton, {}, outside);
            } else {
                if (now.modals.size() > target.modals.size())
                    button = closingButton();
                else if (now.master != target.master && now.master.size() >= target.master.size())
                    button = backButton(ui::Pane::master);
                else if (now.detail != target.detail && now.detail.size() >= target.detail.size())
                    button = backButton(ui::Pane::detail);
                if (button && !isExcluded(button->text())) {
                    ways << (button->text().isEmpty() ? button->accessibleName() : button->text());
                    QTest::mouseClick(button, Qt::LeftButton);
                } else {
                    ways << QStringLiteral("Esc");
                    QTest::keyClick(&app_.window(), Qt::Key_Escape);
                }
            }
            settle();
            answerAlerts(false);
            if (trace_)
                std::cerr << "vuelta por " << ways.back().toStdString() << ": " << navState().text().toStdString()
                          << std::endl;
        }
        return !covers(navState(), target);
    }

    // Puts the navigator back to `target` where the walk could not (so that it can go on).
    void restore(const NavState& target) {
        nav_.dismissPopover();
        while (nav_.modals().size() > target.modals.size())
            nav_.dismiss(nav_.modals().back());
        for (const auto pane : {ui::Pane::master, ui::Pane::detail}) {
            const auto size = pane == ui::Pane::master ? target.master.size() : target.detail.size();
            if (nav_.stack(pane).size() > size && size > 0)
                nav_.popTo(pane, size - 1, false);
        }
        settle();
        answerAlerts(false);
    }

    static bool deeper(const NavState& before, const NavState& after) {
        return (before.popover.isEmpty() && !after.popover.isEmpty()) || after.modals.size() > before.modals.size() ||
               after.master.size() > before.master.size() || after.detail.size() > before.detail.size();
    }
    // The same layers and stack depths: a screen replaced by another (a section, a tab's list) or none.
    static bool sameShape(const NavState& a, const NavState& b) {
        return a.popover.isEmpty() == b.popover.isEmpty() && a.modals.size() == b.modals.size() &&
               a.master.size() == b.master.size() && a.detail.size() == b.detail.size();
    }

    // A way back of the screen itself (tried after its other controls, since it leaves the screen).
    static bool isWayBack(const Control& c) {
        return closingTexts().contains(c.text) || (c.widget && c.widget->objectName() == QStringLiteral("backButton"));
    }

    // Whether the control lies in the pane that changed last (in a sheet or popover, everything is).
    bool inFocus(const Control& c) const {
        if (!focus_ || !c.widget || frontLayer())
            return true;
        QWidget* host = nav_.paneHost(*focus_);
        QWidget* bar = nav_.navigationBar(*focus_);
        return (host && host->isAncestorOf(c.widget)) || (bar && bar->isAncestorOf(c.widget));
    }
    // The pane that shows the widget (none inside a sheet or popover).
    std::optional<ui::Pane> paneOf(QWidget* w) const {
        for (const auto pane : {ui::Pane::master, ui::Pane::detail}) {
            QWidget* host = nav_.paneHost(pane);
            QWidget* bar = nav_.navigationBar(pane);
            if (w && ((host && host->isAncestorOf(w)) || (bar && bar->isAncestorOf(w))))
                return pane;
        }
        return std::nullopt;
    }
    static std::optional<ui::Pane> changedPane(const NavState& before, const NavState& after) {
        if (after.detail != before.detail)
            return ui::Pane::detail;
        if (after.master != before.master)
            return ui::Pane::master;
        return std::nullopt;
    }

    // The screens a click brought into view (those on top that were not before it), as where that control leads;
    // those it brought now.
    std::set<QString> noteTargets(const QString& key, const std::vector<const ui::Screen*>& shownBefore) {
        auto& targets = targets_[key];
        std::set<QString> now;
        for (const ui::Screen* s : topScreens())
            if (s && std::find(shownBefore.begin(), shownBefore.end(), s) == shownBefore.end())
                now.insert(QString::fromStdU16String(s->className()));
        targets.insert(now.begin(), now.end());
        return now;
    }
    bool untriedKey(const QString& key) const { return !tried_.count(key); }
    // Whether the control's click showed, on its own screen, a control never tried since (a block's buttons).
    bool bringsUntried(const QString& key) const {
        const auto it = brought_.find(key);
        return it != brought_.end() &&
               std::any_of(it->second.begin(), it->second.end(), [&](const QString& k) { return untriedKey(k); });
    }
    // Whether a screen class holds something new itself: never walked, a control of it never tried or shown only
    // by another tap on it, or it came with an alert the last times (empty there: another point of sale's may not
    // be), a few times over.
    bool holdsNewsItself(const QString& screen) const {
        const auto it = listed_.find(screen);
        const auto empty = cameEmpty_.find(screen);
        if (it == listed_.end() || (empty != cameEmpty_.end() && empty->second < kEmptyVisits))
            return true;
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](const QString& key) { return untriedKey(key) || bringsUntried(key); });
    }
    // How many screens past the control's the nearest news lies (0: on a screen it leads to, or on its own screen
    // through a tap it shows again), through controls that led to a screen; none within kNewsSteps. Unknown where
    // it leads: it may lead to news at once.
    std::optional<int> newsDistance(const QString& key) const {
        if (bringsUntried(key))
            return 0;
        const auto it = targets_.find(key);
        if (it == targets_.end() || it->second.empty())
            return 0;
        std::set<QString> seen(it->second.begin(), it->second.end());
        std::vector<QString> level(it->second.begin(), it->second.end());
        for (int steps = 0; steps <= kNewsSteps && !level.empty(); ++steps) {
            std::vector<QString> next;
            for (const auto& screen : level) {
                if (holdsNewsItself(screen))
                    return steps;
                const auto listed = listed_.find(screen);
                for (const auto& k : listed->second) {
                    const auto tried = tried_.find(k);
                    const auto targets = targets_.find(k);
                    if (tried == tried_.end() || !tried->second || targets == targets_.end())
                        continue;
                    for (const auto& t : targets->second)
                        if (seen.insert(t).second)
                            next.push_back(t);
                }
            }
            level = std::move(next);
        }
        return std::nullopt;
    }
    bool leadsToNews(const QString& key) const { return newsDistance(key).has_value(); }

    // A breadcrumb row leads where it reads: "Pantalla de inicio" to both panes' roots, any other row to a screen
    // on top of a pane (or a sheet) whose breadcrumb title is the row's.
    void checkBreadcrumbRow(const Control& c, const QStringList& crumbTitles) {
        const QString row = c.text.startsWith(QStringLiteral("fila ")) ? c.text.mid(5) : c.text;
        // A breadcrumb of the home screen alone only closes its popover (BreadcrumbPresenter); a row that reads a
        // heading has no class to look for.
        if (crumbTitles.size() < 2 || !crumbTitles.contains(row))
            return;
        if (row == QStringLiteral("Pantalla de inicio")) {
            if (nav_.stack(ui::Pane::master).size() != 1 || nav_.stack(ui::Pane::detail).size() != 1)
                fail(QStringLiteral("la fila «") + row + QStringLiteral("» de la navegación deja ") + navState().text());
            return;
        }
        QStringList shown;
        for (const ui::Pane pane : {ui::Pane::master, ui::Pane::detail}) {
            const auto stack = nav_.stack(pane);
            if (stack.empty())
                continue;
            const QString title =
                QString::fromStdU16String(XoNavViewController::titleForViewController({stack.back()->className(), {}}));
            if (title == row)
                return;
            shown << title;
        }
        for (const auto& m : nav_.modals())
            if (QString::fromStdU16String(XoNavViewController::titleForViewController({m->className(), {}})) == row)
                return;
        fail(QStringLiteral("la fila «") + row + QStringLiteral("» de la navegación lleva a ") + navState().text());
    }

    // Clicks one control and follows where it leads. False when the walk has left the screen it explores.
    enum class Result { stayed, nothing, left };
    Result tryControl(const QString& key, int depth, NavState& here) {
        const auto c = find(key);
        if (!c || !c->widget)
            return Result::stayed;
        path_.push_back(c->label());
        if (c->scroll) {
            scrollTo(*c);
            settle();
        }
        const QString before = fingerprint();
        const auto shownBefore = topScreens();
        const auto heldBefore = heldTopScreens();
        // The titles the breadcrumb's entries read by their class (a row that reads a heading instead has none).
        QStringList crumbTitles;
        if (c->owner == QStringLiteral("XoNavViewController"))
            for (const auto& e : XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{}))
                crumbTitles << QString::fromStdU16String(XoNavViewController::titleForViewController(e));
        click(*c);
        settle();
        noteShownScreens();
        QStringList alerts = answerAlerts(false);
        if (!alerts.isEmpty() && navState() == here) {
            // Again, with the alert's last button.
            if (const auto again = find(key); again && again->widget) {
                click(*again);
                settle();
                alerts << answerAlerts(true);
            }
        }
        Result result = Result::stayed;
        const NavState after = navState();
        if (c->owner == QStringLiteral("XoNavViewController") && c->kind == Control::Kind::row)
            checkBreadcrumbRow(*c, crumbTitles);
        const auto focus = focus_;
        focus_ = changedPane(here, after);
        // What covers the screen the click came from: a popover or sheet, or a push in its own pane. A push into the
        // other pane leaves that screen in view (the list beside the point of sale it opened), and the walk goes on
        // from there.
        const auto pane = paneOf(c->widget);
        const bool ownPaneChanged =
            !pane || (*pane == ui::Pane::master ? after.master != here.master : after.detail != here.detail);
        const bool covered = (here.popover.isEmpty() && !after.popover.isEmpty()) ||
                             after.modals.size() > here.modals.size() || (deeper(here, after) && ownPaneChanged);
        // A sheet or popover that the click closed on its way elsewhere (a dashboard's link to another section).
        const bool closedLayer =
            after.modals.size() < here.modals.size() || (!here.popover.isEmpty() && after.popover.isEmpty());
        if (covered || ((sameShape(here, after) || deeper(here, after)) && after != here)) {
            tried_[key] = true;
            // A screen that came with an alert ("no data") may show something on another path.
            for (const auto& screen : noteTargets(key, shownBefore)) {
                if (alerts.isEmpty())
                    cameEmpty_.erase(screen);
                else
                    ++cameEmpty_[screen];
            }
        }
        if (closedLayer && opensADetail(c->text) && after.detail == here.detail && alerts.isEmpty()) {
            // It closed its sheet and left the detail pane as it was, without a word (an object the device does not
            // hold is said so in an alert): the object it names was never shown.
            fail(QStringLiteral("el control cierra su hoja pero no abre nada en el detalle; queda en ") +
                 navState().text() + QStringLiteral(", venía de ") + here.text());
        }
        if (closedLayer && (deeper(here, after) || after.master != here.master || after.detail != here.detail)) {
            tried_[key] = true;
            noteTargets(key, shownBefore);
            record(frontClass());
            result = Result::left;
        } else if (covered) {
            // First the way back, then in again to walk the screen (whose own clicks may lead further away).
            const QString screen = frontClass();
            record(screen);
            QStringList ways;
            if (isWebScreen(screen)) {
                restore(here);  // the page's own way back is the web tests' (the walk shows no page)
            } else if (!goBack(here, ways)) {
                fail(QStringLiteral("sin camino de vuelta desde ") + screen + QStringLiteral(" (probado: ") +
                     ways.join(QStringLiteral(", ")) + QStringLiteral("); queda en ") + navState().text() +
                     QStringLiteral(", venía de ") + here.text());
                restore(here);
            } else if (navState() == here && depth + 1 < kDepth && (!retrying_ || leadsToNews(key))) {
                if (const auto again = find(key); again && again->widget) {
                    click(*again);
                    settle();
                    answerAlerts(false);
                    if (navState() != here) {
                        explore(depth + 1);
                        QStringList more;
                        if (!goBack(here, more))
                            restore(here);
                    }
                }
            }
            if (navState() != here)
                result = Result::left;
        } else if ((sameShape(here, after) || deeper(here, after)) && after != here) {
            // Replaced in place, or shown beside: the new screen is walked from here on. One replaced in place (the
            // next point of sale of the list) lies no deeper than the one it replaced.
            record(frontClass());
            const int next = deeper(here, after) ? depth + 1 : depth;
            if (next < kDepth)
                explore(next);
            const NavState now = navState();
            if (!sameShape(now, after))
                result = Result::left;
            here = now;
        } else if (after != here) {
            result = Result::left;  // the click was a way back
        } else if (c->required && sameTopScreens(heldBefore)) {
            // (A link to the dashboard shown closes it and opens it anew: the same screen, a new one of it.)
            fail(alerts.isEmpty() ? QStringLiteral("el control no lleva a ninguna pantalla")
                                  : QStringLiteral("el control no lleva a ninguna pantalla, solo a una alerta: ") +
                                        alerts.join(QStringLiteral("; ")));
        } else if (alerts.isEmpty() && !c->checked && c->looksTappable && sameTopScreens(heldBefore) &&
                   unchangedOnSecondLook(before)) {
            result = Result::nothing;
        }
        focus_ = focus;
        path_.pop_back();
        return result;
    }

    // The controls of a sheet that show the object they name in the detail pane (an alert's or a task's point of
    // sale, distributor or activity): besides closing the sheet, the detail pane must change.
    static bool opensADetail(const QString& label) {
        static const QStringList kOpensDetail = {QStringLiteral("Ver PdV"), QStringLiteral("Ver Distribuidor"),
                                                 QStringLiteral("Ver Actividad")};
        return kOpensDetail.contains(label.trimmed());
    }

    // Whether the screen shows what it showed before the click (`before`, its fingerprint) now, and again on a second
    // look after it has settled once more: only then is a click called dead.
    bool unchangedOnSecondLook(const QString& before) {
        if (fingerprint() != before)
            return false;
        settle();
        return fingerprint() == before;
    }

    // The next control of the screen in front to click on this path: one never tried in the walk, else, while
    // the budget of clicks lasts, one of the pane just changed that led to a screen before and is untried on this
    // path (the same section of another point of sale, a link of another section's dashboard). The way back is
    // left to goBack, and what the last click showed comes first. They are listed again after every click (a
    // switch changes the rows).
    std::optional<Control> nextControl(std::set<QString>& triedHere) {
        auto listed = controls();
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [](const Control& c) { return isWayBack(c) || isExcluded(c.text); }),
                     listed.end());
        std::stable_partition(listed.begin(), listed.end(), [&](const Control& c) { return !sendsAndEnds(c.text); });
        std::stable_partition(listed.begin(), listed.end(), [&](const Control& c) { return inFocus(c); });
        const auto untried = [&](const Control& c) { return !tried_.count(c.key()); };
        // What the last click brought (a tab's rows) before what was there already (the other tabs).
        const std::set<QString> before = std::exchange(listedBefore_, {});
        const auto broughtUntried = [&](const Control& c) {
            return untried(c) && !before.empty() && !before.count(c.key());
        };
        for (const auto& c : listed)
            listedBefore_.insert(c.key());
        // What the last pick showed beside itself, on the same screen.
        if (lastPick_ && lastPick_->second == navState() && !before.empty())
            for (const auto& c : listed)
                if (!before.count(c.key()) && c.key() != lastPick_->first)
                    brought_[lastPick_->first].insert(c.key());
        lastPick_.reset();
        for (const ui::Screen* s : topScreens())
            if (s)
                listed_[QString::fromStdU16String(s->className())];
        for (const auto& c : listed)
            listed_[c.owner].insert(c.key());
        // Tried again: what led to a screen, and a tap that shows controls never tried since (a block's buttons).
        const auto again = [&](const Control& c) {
            const auto it = tried_.find(c.key());
            return retrying_ && it != tried_.end() && (it->second || bringsUntried(c.key())) && inFocus(c) &&
                   !triedHere.count(c.key()) && clicks_ < (path_.empty() ? kClickBudget : sliceEnd_);
        };
        if (trace_) {
            std::cerr << "pantalla " << navState().text().toStdString() << ":";
            for (const auto& c : listed)
                if (untried(c) || again(c))
                    std::cerr << " [" << c.key().toStdString() << "]";
            std::cerr << std::endl;
        }
        const auto take = [&](const Control& c) {
            tried_.try_emplace(c.key(), false);
            triedHere.insert(c.key());
            lastPick_.emplace(c.key(), navState());
            return c;
        };
        // What the last click brought, then the new controls of the pane it changed (the point of sale a row
        // opened), then a retry there towards news, before the new controls elsewhere (the list's next row).
        const auto untriedInFocus = [&](const Control& c) { return untried(c) && inFocus(c); };
        for (const auto& pick :
             {std::function<bool(const Control&)>(broughtUntried), std::function<bool(const Control&)>(untriedInFocus)})
            for (auto& c : listed)
                if (pick(c))
                    return take(c);
        // Of the retries, first the one nearest to a screen still holding something new, then the others.
        const Control* nearest = nullptr;
        int distance = kNewsSteps + 1;
        for (const auto& c : listed)
            if (again(c))
                if (const auto d = newsDistance(c.key()); d && *d < distance) {
                    nearest = &c;
                    distance = *d;
                }
        if (nearest) {
            // From the start, each way to news gets its share of the clicks left, so that one rich branch (the
            // points of sale) does not spend them all.
            if (path_.empty()) {
                const auto ways = std::count_if(listed.begin(), listed.end(),
                                                [&](const Control& c) { return again(c) && leadsToNews(c.key()); });
                const int share = std::max<int>(kLeastShare, (kClickBudget - clicks_) / std::max<long>(1, ways));
                sliceEnd_ = std::min(kClickBudget, clicks_ + share);
            }
            return take(*nearest);
        }
        for (auto& c : listed)
            if (untried(c))
                return take(c);
        for (auto& c : listed)
            if (again(c)) {
                if (path_.empty())
                    sliceEnd_ = std::min(kClickBudget, clicks_ + kLeastShare);
                return take(c);
            }
        return std::nullopt;
    }

    void explore(int depth) {
        NavState here = navState();
        std::set<QString> triedHere;
        // A click that changes nothing is tried again after the others (it may select what is selected already).
        std::vector<QString> again;
        while (const auto control = nextControl(triedHere)) {
            const Result r = tryControl(control->key(), depth, here);
            if (r == Result::left)
                return;
            if (r == Result::nothing)
                again.push_back(control->key());
        }
        for (const auto& key : again) {
            const auto c = find(key);
            const Result r = tryControl(key, depth, here);
            if (r == Result::nothing && c) {
                path_.push_back(c->label());
                fail(QStringLiteral("el clic no cambia nada"));
                path_.pop_back();
            }
            if (r == Result::left)
                return;
        }
    }

    KolvaetApp& app_;
    QtNavigator& nav_;
    std::vector<QString> path_;
    bool retrying_ = false;           // the second round: controls tried again on new paths
    std::set<QString> listedBefore_;  // the controls listed before the last click
    std::map<QString, bool> tried_;   // the controls tried in the walk, by key: whether one led to a screen
    std::map<QString, std::set<QString>> targets_;  // the screen classes each control's clicks brought
    std::map<QString, std::set<QString>> listed_;   // the controls each screen class showed, by key
    std::map<QString, std::set<QString>> brought_;  // the controls each control's click showed on its own screen
    int unfitPictures_ = 0;
    int sliceEnd_ = kClickBudget;  // where the share of clicks of the way from the start being retried ends
    std::map<QString, int> cameEmpty_;  // the screen classes that came with an alert the last times, and how often
    std::optional<std::pair<QString, NavState>> lastPick_;  // the control picked last, and where
    std::map<QString, std::vector<QString>> reached_;
    std::map<QString, std::vector<QString>> screens_;
    std::set<QString> unfit_;
    std::set<QString> unreadable_;
    std::set<QString> coveredNamed_;  // the controls already named as covered in part
    std::vector<QString> failures_;
    int clicks_ = 0;
    std::optional<ui::Pane> focus_;  // the pane that the click into the explored screen changed
    bool trace_ = std::getenv("KOLVAET_WALK_TRACE") != nullptr;
};

// Every screen of the application: the classes with a view of their own in the registry, and those the generic
// table draws (docs/screens.md names them; ScreensPageTest holds the page to the registry).
std::set<QString> screensOfTheApplication() {
    std::set<QString> out;
    for (const auto& name : ui::qt::ViewRegistry::names())
        out.insert(QString::fromStdU16String(name));
    std::ifstream in(std::filesystem::path(testpaths::docsDir) / "screens.md");
    const std::regex row(R"(^\|[^|]*\|\s*`([A-Za-z_][A-Za-z0-9_]*)`[^|]*\|\s*generic table\s*\|)");
    std::string line;
    while (std::getline(in, line))
        if (std::smatch m; std::regex_search(line, m, row))
            out.insert(QString::fromStdString(m[1].str()));
    return out;
}

// The screens that a walk by clicks does not reach in the variants named (none named: in any), and why.
struct Unwalked {
    const char16_t* screen;
    std::vector<std::u16string> variants;
    const char* why;
};
const Unwalked kUnwalked[] = {
    // Reached another way than by a tap.
    {u"InitializingView", {}, "the start screen: shown while the program starts, before the walk begins"},
    {u"XoRestartCover", {}, "the restart's cover: the walk presses nothing that restarts"},
    {u"XoSincronizacion", {}, "the manual synchronisation: the walk presses nothing that synchronises"},
    {u"YxWebViewViewController", {}, "opened from inside a back end's web page, which the walk does not enter"},
    {u"XoContenedorAcciones", {}, "the action picker of an activity's closing, which the walk does not start"},
    {u"XoCTUmbralComment", {}, "a threshold's comment: the demo's thresholds carry none"},
    // Only in the other edition or role.
    {u"XoCommTermsMain", {u"VOQ/GC", u"VOQ/GA"}, "the first edition's commercial terms"},
    {u"XoCTUmbrales", {u"VOQ/GC", u"VOQ/GA"}, "the first edition's discount thresholds"},
    {u"XoCommTerms", {u"VOQ/GC", u"VOQ/GA"}, "the first edition's lines of the commercial terms"},
    {u"CondicionesComercialesViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's section"},
    {u"SituacionFinancieraViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's general information row"},
    {u"pagosBloqueosViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's general information row"},
    {u"rutasFrecuenciasViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's general information row"},
    {u"PDVCuentaResultadoVOQViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's section"},
    {u"PDVInfoVentasDiarioViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "a second edition's section"},
    {u"DSTBRootView",
     {u"VOQ/GC"},
     "no \"Mis Distribuidores\" in this menu (an alert's \"Ver Distribuidor\" may lead there)"},
    {u"DSTRBFilter", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"DSTRBDetail", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"DSTRBLogic", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"DSTRBComment", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"DISTCuentaResultadoViewController", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"DISTAgrupacionMarcaViewController", {u"VOQ/GC"}, "in \"Mis Distribuidores\""},
    {u"PdvExtendedSearch", {u"ZOLT/GA", u"VOQ/GA"}, "\"Otros PdV\" is the GC role's"},
    {u"PVControllerMultiSelect", {u"ZOLT/GA", u"VOQ/GA"}, "the GA role's list of points of sale takes no long press"},
    // Not offered to this edition or role.
    {u"RappelViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "in the second edition's commercial conditions"},
    {u"RappelDetailViewController", {u"ZOLT/GC", u"ZOLT/GA"}, "in the second edition's commercial conditions"},
    {u"XoAccionPrincipal", {u"ZOLT/GC"}, "this menu has \"On-line\" in place of \"Mis Acciones\""},
    {u"XoFiltroAccion", {u"ZOLT/GC"}, "in \"Mis Acciones\", which this menu has not"},
    {u"XoAComentario", {u"ZOLT/GC"}, "in \"Mis Acciones\", which this menu has not"},
    {u"PVSegmSimulation", {u"VOQ/GA"}, "this edition's GA role has no right to the segmentation's fields: no segmenter"},
    {u"XoCambioFrente", {u"VOQ/GA"}, "this edition's GA role changes no front: no \"Cambio de Frente\""},
    {u"XoCustoSelect", {u"VOQ/GA"}, "this edition's GA role has no right to the segmentation's fields: no choices"},
    // Opened by no screen.
    {u"XoTCuestionario", {}, "a task's questionnaire shows XoEncuesta, its pages XoTPreguntas"},
    // Not in the demo's data for this role.
    {u"RappelViewController", {u"VOQ/GA"}, "the rappels are those of two points of sale of a front outside both lists of the GA role"},
    {u"RappelDetailViewController", {u"VOQ/GA"}, "the rappels are those of two points of sale of a front outside both lists of the GA role"},
};

// Of the points of sale in the list a representative starts from, "Pub La Luna" has agreements and open
// activities and "Taberna La Marina" commercial terms; the commercial conditions and rappels are those of "Hotel
// Mirador del Puerto", in the list of every front.
const Guide kGuides[] = {
    {{u"VOQ/GC", u"VOQ/GA"},
     {{u"Mis Clientes"}, {u"campo", u"Pub La Luna"}, {u"fila Pub La Luna"}, {u"fila Acuerdos especiales"}, {u"Detalle"}},
     {u"PDVAAEEDetails"}},
    {{u"ZOLT/GC", u"ZOLT/GA"},
     {{u"Mis Clientes"}, {u"campo", u"Pub La Luna"}, {u"fila Pub La Luna"}, {u"fila Condiciones Comerciales"},
      {u"Más información"}, {u"Detalle"}},
     {u"PDVAAEEDetails"}},
    {{}, {{u"Mis Clientes"}, {u"campo", u"Pub La Luna"}, {u"fila Pub La Luna"}, {u"fila Actividades"}},
     {u"XoActivityForm"}},
    {{u"ZOLT/GC", u"ZOLT/GA"},
     {{u"Mis Clientes"}, {u"campo", u"Taberna La Marina"}, {u"fila Taberna La Marina"}, {u"fila Condiciones Comerciales"}},
     {u"XoCommTerms"}},
    {{u"VOQ/GC"},
     {{u"Mis Clientes"}, {u"Ver todos los PdV"}, {u"campo", u"Hotel Mirador"},
      {u"fila Hotel Mirador del Puerto"}, {u"fila Condiciones Comerciales"}},
     {u"RappelViewController", u"RappelDetailViewController"}},
    // "Cambio de Frente" is offered on the point of sale of one front: "Bar La Tasca", in the list of every front.
    // The walk's own way there (that list's rows) may be spent on the rows a long press selects.
    {{u"ZOLT/GC", u"VOQ/GC"},
     {{u"Mis Clientes"}, {u"Ver todos los PdV"}, {u"campo", u"Bar La Tasca"}, {u"fila Bar La Tasca"},
      {u"Cambio de Frente"}},
     {u"XoCambioFrente"}},
    // The questionnaire task lies in the front page's tasks, under the tasks the walk opens first; where the walk
    // reached it, it may have sent its survey, and the task is no longer listed.
    {{},
     {{u"Tareas"}, {u"fila Cuestionario de calidad en el punto de venta"}},
     {u"XoTPreguntas", u"XoEncuesta"}},
    // The status panel comes with a drag down over the front page, where it then covers the tabs (last, for
    // that); its "Soporte" opens the support sheet.
    {{}, {{kSwipeDown.data()}, {u"Soporte"}}, {u"XoStatusControlView", u"XoSoporte"}},
};

std::vector<const Guide*> guidesOf(const std::u16string& variant) {
    std::vector<const Guide*> out;
    for (const Guide& g : kGuides)
        if (g.variants.empty() || std::find(g.variants.begin(), g.variants.end(), variant) != g.variants.end())
            out.push_back(&g);
    return out;
}

bool unwalked(const QString& screen, const std::u16string& variant) {
    return std::any_of(std::begin(kUnwalked), std::end(kUnwalked), [&](const Unwalked& u) {
        return screen == QString::fromUtf16(u.screen) &&
               (u.variants.empty() || std::find(u.variants.begin(), u.variants.end(), variant) != u.variants.end());
    });
}

// One suite per edition and role, so that each walk runs in a process of its own.
class WalkFixture : public testing::DemoAppTest {
  protected:
    void walk(const char16_t* mode, const char16_t* role) {
        useDemoHome("walk");
        auto backend = startBackend();
        ASSERT_EQ(importBackendSettings(*backend), "");
        AppOptions options;
        options.variant = BuildVariant::Choice{mode, role};
        KolvaetApp app(options);
        showWebScreensWithoutPages();
        app.start();
        Walk walk(app);
        walk.settingsFromTheStartScreen();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        const std::u16string variant = std::u16string(mode) + u"/" + role;
        walk.run(guidesOf(variant));
        std::cout << "Recorrido " << platform::u8(mode) << "/" << platform::u8(role) << "\n";
        walk.print(std::cout);
        // At least the menu grid, its lists and a point of sale.
        EXPECT_GE(walk.reached().size(), 5u);
        for (const auto& f : walk.failures())
            ADD_FAILURE() << f.toStdString();
        const auto all = screensOfTheApplication();
        ASSERT_GT(all.size(), 60u) << "the registry and docs/screens.md name some ninety screens";
        for (const auto& screen : all)
            if (!walk.screens().count(screen) && !unwalked(screen, variant))
                ADD_FAILURE() << "no path of clicks reaches " << screen.toStdString()
                              << " (named by the view registry or docs/screens.md); where only another way leads "
                                 "to it, kUnwalked says which and why";
    }
};

class WalkZoltGc : public WalkFixture {};
class WalkZoltGa : public WalkFixture {};
class WalkVoqGc : public WalkFixture {};
class WalkVoqGa : public WalkFixture {};

TEST_F(WalkZoltGc, EveryScreenIsReachedAndLeftByClicks) { walk(u"ZOLT", u"GC"); }
TEST_F(WalkZoltGa, EveryScreenIsReachedAndLeftByClicks) { walk(u"ZOLT", u"GA"); }
TEST_F(WalkVoqGc, EveryScreenIsReachedAndLeftByClicks) { walk(u"VOQ", u"GC"); }
TEST_F(WalkVoqGa, EveryScreenIsReachedAndLeftByClicks) { walk(u"VOQ", u"GA"); }

}  // namespace
}  // namespace walk_by_clicks
}  // namespace app
