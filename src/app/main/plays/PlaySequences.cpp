/*
 * Runs a named sequence of steps against the live application and ends the process with its
 * outcome. A registry maps each name to a factory; the player puts a start-up step before the
 * steps the factory makes, and a timer polls the current one. A step answers wait, done or failed:
 * done moves on to the next, failed ends the run, and wait lasts until the step's time limit. The
 * helpers in between send taps and key events to the widgets and tell when the screen has come to
 * rest.
 */
#include "app/main/plays/PlaySequences.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QChar>
#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <system_error>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/Settled.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Compared character for character with the front page's status text: if the wording differs
// there, the start step waits until its limit.
constexpr char16_t kConnected[] = u"Conectado con servidor OnLine";

// Every name in the map stands once in the order list, which keeps the names as they were first
// added; the map alone would give them alphabetically.
struct Registry {
    std::vector<std::string> order;
    std::map<std::string, PlaySequences::Factory> factories;

    void add(const std::string& name, PlaySequences::Factory factory) {
        // Asked before the map is written, as the assignment below creates the entry. Adding a
        // known name again replaces its factory and keeps its place in the list.
        if (!factories.contains(name))
            order.push_back(name);
        factories[name] = std::move(factory);
    }
};

// Built on first use, so a call made during static initialisation finds it ready, with the
// built-in names already listed ahead of any added later.
Registry& registry() {
    static Registry r = [] {
        Registry built;
        built.add("pdv-list", [] { return pdvListPlay(); });
        built.add("pdv-detail", [] { return pdvDetailPlay(); });
        built.add("pdv-sections", [] { return pdvSectionsPlay(PdvSectionsMode::edit); });
        built.add("pdv-sections-shown", [] { return pdvSectionsPlay(PdvSectionsMode::show); });
        built.add("agenda", [] { return agendaPlay(); });
        built.add("dashboards", [] { return dashboardsPlay(); });
        built.add("dashboards-profit", [] { return dashboardsProfitPlay(); });
        built.add("dashboards-distributor", [] { return dashboardsDistributorPlay(); });
        built.add("alerts", [] { return alertsPlay(); });
        built.add("actions", [] { return actionsPlay(); });
        built.add("pvol", [] { return pvolPlay(); });
        built.add("activity", [] { return activityPlay(); });
        built.add("tasks", [] { return tasksPlay(); });
        built.add("distributors", [] { return distributorsPlay(DistributorsMode::edit); });
        built.add("distributors-shown", [] { return distributorsPlay(DistributorsMode::show); });
        built.add("finance", [] { return financePlay(); });
        built.add("closing", [] { return closingPlay(); });
        built.add("closing-ga", [] { return closingQuotaPlay(); });
        built.add("commterms", [] { return commTermsPlay(); });
        built.add("stalls", [] { return stallsPlay(); });
        return built;
    }();
    return r;
}

// Seconds on a clock that never steps back; only the difference of two readings means anything.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The start-up is over once the split view shows and the front page reports the connection (on a first start
// that comes after the full synchronisation). A start that ends in an error alert (no subscription, a file that
// cannot be read) ends the sequence with that alert's text.
PlayStep startStep() {
    PlayStep s;
    s.name = "start";
    s.limitSeconds = SequencePlayer::kStartLimitSeconds;
    s.poll = [](PlayRun& run) {
        // Looked at before the connection, so that an error ends the run at once. An alert with
        // another title does not count here.
        if (const auto alert = run.app().window().alerts().visibleAlert(); alert && alert->title == u"Error")
            return PlayResult::failed("the application says \"" + platform::u8(alert->message) + "\"");
        const auto& page = run.app().frontPage();
        if (!page || !page->statusConnect() || page->statusConnect()->textInfo().text() != kConnected)
            return PlayResult::wait();
        run.say("started");
        return PlayResult::done();
    };
    return s;
}

}  // namespace

void PlayRun::say(const std::string& line) const {
    std::cout << "kolvaet-app: play " << sequence_ << ": " << line << std::endl;
}

// Gives an empty path when the file cannot be written; that is said in the output but does not
// fail the step.
fs::path PlayRun::picture(const std::string& name) const {
    return picture(name, &app_.window());
}

fs::path PlayRun::picture(const std::string& name, QWidget* widget) const {
    const fs::path dir = platform::ApplicationHome::root() / "screens";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (name + ".png");
    if (ec || !widget || !widget->grab().save(QString::fromStdString(file.string()), "PNG")) {
        say("the picture " + file.string() + " could not be written");
        return {};
    }
    say("picture " + file.string());
    return file;
}

namespace play {

// True only after kSettledPolls calm polls in a row. Any movement sets the count back to zero, and
// so does a true answer, so the next use waits for a full row again. With a limit of 3, a moving
// poll followed by three calm ones gives true on the third.
bool Settle::operator()() {
    calm_ = stillMoving().empty() ? calm_ + 1 : 0;
    if (calm_ < kSettledPolls)
        return false;
    calm_ = 0;
    return true;
}

PlayStep openMenuEntry(std::u16string caption) {
    // Taken before the caption is moved into the poll below.
    const std::string name = platform::u8(caption);
    PlayStep s;
    s.name = "opening \"" + name + "\"";
    // The poll is a const lambda, so what it changes between calls lives behind shared pointers.
    auto settled = std::make_shared<Settle>();
    auto backs = std::make_shared<int>(0);
    s.poll = [caption = std::move(caption), name, settled, backs](PlayRun& run) {
        auto& navigator = run.app().window().navigator();
        // The grid is the bottom screen of the master stack; whatever lies above it must be left
        // first.
        const auto master = navigator.stack(ui::Pane::master);
        auto menu = master.empty() ? nullptr : std::dynamic_pointer_cast<RootViewController>(master.front());
        if (!menu)
            return PlayResult::failed("the menu pane is not shown");
        // A list over the grid: the pane bar's back button, as a finger goes back to the grid.
        if (master.size() > 1) {
            QWidget* bar = navigator.navigationBar(ui::Pane::master);
            auto* back = bar ? bar->findChild<QAbstractButton*>(QStringLiteral("backButton")) : nullptr;
            // Counts the taps of the whole step, one a poll: eight are allowed and the ninth
            // fails, so a list that does not close cannot hold the step until its limit.
            if (!back || !back->isVisible() || ++*backs > 8)
                return PlayResult::failed("the menu pane shows no back button to its grid");
            play::tapButton(back);
            return PlayResult::wait();
        }
        // Reached only with the grid alone on the stack, so the calm polls are counted from its
        // return and not during the way back.
        if (!(*settled)())
            return PlayResult::wait();
        auto* grid = dynamic_cast<shellqt::RootViewControllerWidget*>(navigator.viewFor(menu));
        if (!grid)
            return PlayResult::failed("the menu pane shows no grid");
        const QString wanted = QString::fromStdU16String(caption);
        for (auto* button : grid->buttons())
            if (button->accessibleName() == wanted && button->isVisible()) {
                if (!play::tapButton(button))
                    return PlayResult::failed("\"" + name + "\" is disabled");
                return PlayResult::done();
            }
        return PlayResult::failed("the menu has no \"" + name + "\"");
    };
    return s;
}

// The key code is 0 because the text of the event carries the character. sendEvent delivers before
// it returns, so events on the stack are enough.
void typeKey(QWidget* edit, QChar c) {
    const QString text(c);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QCoreApplication::sendEvent(edit, &release);
}

// The first character typed replaces the selection and the rest follow it. An empty text types
// nothing and leaves the old one selected.
void replaceText(QWidget* edit, const QString& text) {
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(edit, &selectAll);
    for (const QChar c : text)
        typeKey(edit, c);
}

void pressReturn(QWidget* edit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
    QCoreApplication::sendEvent(edit, &release);
}

// The noun is used as given: 1 with "contacts" reads "1 contacts".
std::string count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

}  // namespace play

void PlaySequences::add(const std::string& name, Factory factory) {
    registry().add(name, std::move(factory));
}

bool PlaySequences::contains(const std::string& name) {
    return registry().factories.contains(name);
}

std::vector<std::string> PlaySequences::names() {
    return registry().order;
}

// An unknown name gives no value, which differs from an empty list of steps. The factory runs at
// each call, so a run does not get the steps of an earlier one.
std::optional<std::vector<PlayStep>> PlaySequences::make(const std::string& name) {
    const auto& factories = registry().factories;
    const auto it = factories.find(name);
    if (it == factories.end())
        return std::nullopt;
    return it->second();
}

const AppPlays& PlaySequences::options() {
    static const AppPlays plays{"kolvaet-app-demo", [](const std::string& name) { return contains(name); },
                                [] { return names(); },
                                [](KolvaetApp& app, const std::string& name) -> std::shared_ptr<void> {
                                    // Whoever holds this pointer keeps the run going: releasing
                                    // the last one destroys the player and its timer.
                                    return std::make_shared<SequencePlayer>(app, name);
                                }};
    return plays;
}

SequencePlayer::SequencePlayer(KolvaetApp& app, const std::string& name)
    : run_(app, name), name_(name), timerOwner_(std::make_unique<QObject>()) {
    steps_.push_back(startStep());
    if (auto steps = PlaySequences::make(name))
        for (auto& s : *steps)
            steps_.push_back(std::move(s));
    // The limit of the start step counts from here; later steps get theirs when the one before is
    // done.
    stepStarted_ = now();
    auto* timer = new QTimer(timerOwner_.get());  // owned by timerOwner_
    // The connection ends with the timer, which dies with the player, so the captured pointer does
    // not outlive its object.
    QObject::connect(timer, &QTimer::timeout, [this] { tick(); });
    timer->start(kPollMilliseconds);
}

SequencePlayer::~SequencePlayer() = default;

// One poll a tick: a step must return quickly and answer wait, since the event loop it is waiting
// for runs only between ticks.
void SequencePlayer::tick() {
    // The timer may fire again between finish and the end of the loop; the result must not be
    // reported twice.
    if (finished_)
        return;
    if (next_ >= steps_.size()) {
        run_.say("done");
        finish(0);
        return;
    }
    PlayStep& step = steps_[next_];
    PlayResult result;
    try {
        // Nothing may be thrown out of a slot into Qt's event loop, so exceptions become failures
        // of the step.
        result = step.poll(run_);
    } catch (const StepFailed& e) {
        result = PlayResult::failed(e.what());
    } catch (const std::exception& e) {
        result = PlayResult::failed(std::string("an exception: ") + e.what());
    }
    switch (result.status) {
        case PlayResult::Status::done:
            ++next_;
            stepStarted_ = now();
            return;
        case PlayResult::Status::failed:
            run_.say("failed at " + step.name + ": " + result.reason);
            finish(1);
            return;
        case PlayResult::Status::wait:
            // The limit is looked at only on a wait: a step that answers done late still counts as
            // done.
            if (now() - stepStarted_ > step.limitSeconds) {
                run_.say("failed at " + step.name + ": no result within " +
                         std::to_string(static_cast<long>(step.limitSeconds)) + " seconds");
                finish(1);
            }
            return;
    }
}

// The status becomes the exit code of the process: 0 when all steps are done, 1 on a failure or a
// passed limit.
void SequencePlayer::finish(int status) {
    finished_ = true;
    // The timer goes with its owner once the loop has returned to it.
    QTimer::singleShot(0, qApp, [status] {
        // The lambda holds only the status, so it works even if the player is gone by then. The
        // preparation comes before exit, while the loop still runs.
        ui::AppLifecycle::prepareToTerminate();
        QCoreApplication::exit(status);
    });
}

}  // namespace app
