// Named sequences of steps that `kolvaet-app-demo --play NAME` plays once the start-up has shown the split view and
// the front page reports the connection: each screen brings its own sequence (a list of steps that open it, use
// it as a person would and write pictures of it under the home), registered by name. The player reports every
// outcome as a line "kolvaet-app: play NAME: ..." on standard output, then ends the application: status 0 when
// every step passed, 1 after the first step that failed or ran out of time (its line says which and why).
//
// Pictures go to $KOLVAET_HOME/screens/NAME.png; they are for people to look at, never compared.
//
// Threads: main thread only.
#pragma once

#include <QtCore/QChar>
#include <QtCore/QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace app {

class KolvaetApp;
struct AppPlays;

// What a step answers each time it is asked (every 20 ms until it is done or fails).
struct PlayResult {
    enum class Status { wait, done, failed };
    Status status = Status::wait;
    std::string reason;  // for failed

    static PlayResult wait() { return {}; }
    static PlayResult done() { return {Status::done, {}}; }
    static PlayResult failed(std::string reason) { return {Status::failed, std::move(reason)}; }
};

// What a step may use while the sequence plays.
class PlayRun {
  public:
    PlayRun(KolvaetApp& app, std::string sequence) : app_(app), sequence_(std::move(sequence)) {}
    KolvaetApp& app() { return app_; }
    // Prints "kolvaet-app: play SEQUENCE: LINE".
    void say(const std::string& line) const;
    // Writes the window as $KOLVAET_HOME/screens/NAME.png and says where; empty (and said) when it could not.
    std::filesystem::path picture(const std::string& name) const;
    // The same for one widget of the window (a screen's part), as it is drawn now.
    std::filesystem::path picture(const std::string& name, QWidget* widget) const;

  private:
    KolvaetApp& app_;
    std::string sequence_;
};

// Thrown by a shared step's helper that finds what the step waits for cannot come (a row the shown menu does not
// offer): the step fails at once with the reason instead of waiting for its limit.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PlayStep {
    static constexpr double kLimitSeconds = 120;  // only a hang reaches it

    std::string name;  // what the step does, named in its failure line
    std::function<PlayResult(PlayRun&)> poll;
    double limitSeconds = kLimitSeconds;
};

class PlaySequences {
  public:
    // Makes the steps of one play, with their own state.
    using Factory = std::function<std::vector<PlayStep>()>;

    // Adds or replaces a sequence.
    static void add(const std::string& name, Factory factory);
    static bool contains(const std::string& name);
    // The known names, in order.
    static std::vector<std::string> names();
    // The steps of a new play of `name`; nullopt for an unknown name.
    static std::optional<std::vector<PlayStep>> make(const std::string& name);
    // The plays as kolvaet-app-demo adds them to the application's options (runKolvaetApp).
    static const AppPlays& options();
};

// Plays one sequence over the running application and ends it. Made after KolvaetApp::start().
class SequencePlayer {
  public:
    SequencePlayer(KolvaetApp& app, const std::string& name);
    ~SequencePlayer();
    SequencePlayer(const SequencePlayer&) = delete;
    SequencePlayer& operator=(const SequencePlayer&) = delete;

    // How long the first start (registration and the full synchronisation) may take before the play gives up.
    static constexpr double kStartLimitSeconds = 900;
    static constexpr int kPollMilliseconds = 20;

  private:
    void tick();
    void finish(int status);

    PlayRun run_;
    std::string name_;
    std::vector<PlayStep> steps_;
    std::size_t next_ = 0;
    double stepStarted_ = 0;
    bool finished_ = false;
    std::unique_ptr<QObject> timerOwner_;
};

// Small pieces the sequences share.
namespace play {

// Answers true once the application has settled (Settled.h) on kSettledPolls polls in a row since the first call
// after the last true: the passes of the event loop between them run what the last action posted (layouts,
// main-queue tasks), and a slide, fade, background read or delayed step it started has ended.
class Settle {
  public:
    static constexpr int kSettledPolls = 3;
    bool operator()();

  private:
    int calm_ = 0;
};

// Presses the entry of the menu pane with this caption ("Mis Clientes").
PlayStep openMenuEntry(std::u16string caption);

// One key typed into a line edit (or a box of lines) as the keyboard sends it.
void typeKey(QWidget* edit, QChar c);
inline void typeKey(QWidget* edit, char c) {
    typeKey(edit, QChar::fromLatin1(c));
}
// The text already in a line or box selected, then `text` typed over it key by key.
void replaceText(QWidget* edit, const QString& text);
// The return key pressed in a line edit.
void pressReturn(QWidget* edit);

// "N what".
std::string count(std::size_t n, const char* what);

}  // namespace play

// The sequences of the screens built so far; PlaySequences registers them on first use.
std::vector<PlayStep> pdvListPlay();
std::vector<PlayStep> pdvDetailPlay();
// "pdv-sections" makes the edits of Bar Sol's section screens and synchronises them; "pdv-sections-shown" only
// opens the screens and says what they show.
enum class PdvSectionsMode { edit, show };
std::vector<PlayStep> pdvSectionsPlay(PdvSectionsMode mode);
std::vector<PlayStep> agendaPlay();
// "dashboards": the sales dashboards of Bar Sol; "dashboards-profit": the profit and loss (second edition);
// "dashboards-distributor" (second edition, role GA): a distributor's profit and loss and purchase report.
std::vector<PlayStep> dashboardsPlay();
std::vector<PlayStep> dashboardsProfitPlay();
std::vector<PlayStep> dashboardsDistributorPlay();
// "alerts" answers and closes a critical alert, then waits for the back end's "alerta".
std::vector<PlayStep> alertsPlay();
// "tasks" shows the three tabs, does a task, answers the questionnaire task and accepts the "ZA3" notice.
std::vector<PlayStep> tasksPlay();
// "pvol": Bar Sol's potential volume and installed base, the de-duplication of two demo points of sale and the
// locator's map.
std::vector<PlayStep> pvolPlay();
// "activity": a visit for Bar Sol created from its activity tab, its detail and root menu, and its results form.
std::vector<PlayStep> activityPlay();
// "actions" (GA or VOQ): the action list, its filter, an old action's detail, comments and activations.
std::vector<PlayStep> actionsPlay();
// "distributors" opens the distributor list, its filter, a detail and its sections, writes a comment and
// synchronises it; "distributors-shown" plays the same and shows the comment as the back end confirmed it.
enum class DistributorsMode { edit, show };
std::vector<PlayStep> distributorsPlay(DistributorsMode mode);
// "finance" (VOQ): a ZSRT point of sale's financial situation queried online, its conditions and rappels, payment
// forms and blocks, and routes.
std::vector<PlayStep> financePlay();
// "closing" closes Bar Sol's visit with a result, a next visit and its survey; "closing-ga" (role GA) has a closing
// refused for the commercial action's quota.
std::vector<PlayStep> closingPlay();
std::vector<PlayStep> closingQuotaPlay();
// "commterms" (ZOLT): a point of sale's commercial-terms lines, a new line and an ended one synchronised, the
// thresholds, the special agreements and their card dashboard.
std::vector<PlayStep> commTermsPlay();
// "stalls": the screens that read the most rows opened by clicks, each with the longest stall of the main thread.
std::vector<PlayStep> stallsPlay();

}  // namespace app
