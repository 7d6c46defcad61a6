// The application program: its options, the settings import, and the running application (window, navigator,
// main-queue bridge, context) that kolvaet-app's main and the end-to-end tests share.
//
//   kolvaet-app                          the start screen, then the split view with the front page; on the
//                                        offscreen platform the front page's picture goes to the home
//                                        ("front-page.png") and its path is printed
//   kolvaet-app --settings               the same, with the "Configuración" sheet open first: the start goes on
//                                        once the sheet is closed ("Guardar" or "Cancelar")
//   kolvaet-app --import-settings FILE   stores the settings file through the settings path (the password into
//                                        the keychain) and ends; no window
//   --quit-after SECONDS                 ends the application after that time (smoke runs)
//   --variant MODE/ROLE                  the company mode (ZOLT, VOQ) and user role (GC, GA) of this run in place
//                                        of the build's (the demo reaches every edition's screens)
//   --today YYYY-MM-DD                   the application's day is that day (its clock keeps the machine's time
//                                        of day), as the demo back end's --today gives its data
//   --play NAME                          (kolvaet-app-demo only, which adds the plays: AppPlays) once the
//                                        start-up is over, plays the named sequence of steps over the screens,
//                                        writes its pictures under the home ("screens/") and ends with status 0
//                                        when every step passed (plays/PlaySequences.h)
//   --stall-log FILE                     watches the main thread: every stretch over 0.1 s in which it handled
//                                        no event is appended to FILE as a line with its length and the work or
//                                        input that took it (StallWatch.h)
//   -platform NAME, -style NAME, ...     the toolkit's own options, which QApplication reads; any other word is
//                                        refused (a value without its option)
#pragma once

#include <QtCore/QPointer>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvDownload.h"
#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InitializingView.h"
#include "app/shell/SystemNetworkStatus.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NetworkStatus.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtUrlOpener.h"

namespace platform {
class ShiftedClock;
}

namespace app {

class DetailViewController;
class FrontPageLinks;
class RootViewController;
class SplitViewSurface;
class TaskCloseFollowUp;
class BreadcrumbPresenter;

struct AppOptions {
    bool settings = false;
    std::optional<std::filesystem::path> importFile;
    std::optional<double> quitAfter;
    // Without a value the middleware start-up runs (registration, subscription, synchronisation) and installs the
    // split view; with one, the start screen shows that long and the split view follows without a back end (tests
    // of the window).
    std::optional<double> startSeconds;
    // The company mode and role chosen on the command line; the build's when empty.
    std::optional<BuildVariant::Choice> variant;
    // The sequence that --play names (one the program's plays know).
    std::optional<std::string> play;
    // The file of --stall-log.
    std::optional<std::filesystem::path> stallLog;
    // The day of --today (year, month and day; a real day): the application's clock shows that date and the
    // machine's time of day.
    struct Day {
        int year = 0;
        int month = 0;  // 1 to 12
        int day = 0;    // 1 to 31
    };
    std::optional<Day> today;
    // With `today`, a test's fixed start: the clock starts at this many seconds into that day (in the
    // application's zone) and runs on from there, so that what depends on the time of day does not depend on when
    // the test runs. Not a command-line option.
    std::optional<double> secondsIntoToday;
    // The value of the toolkit's -platform (QApplication reads it itself).
    std::optional<std::string> platform;
    bool help = false;
    bool version = false;
    std::string error;  // a bad command line
};

class KolvaetApp;

// What a program adds to the application: the plays of the demo's program kolvaet-app-demo (the library app_plays).
// The program a rep runs, kolvaet-app, has none and refuses --play.
struct AppPlays {
    std::string program;  // the program's name, in its usage, its version and its option errors
    std::function<bool(const std::string&)> contains;
    std::function<std::vector<std::string>()> names;  // in order
    // Plays the named sequence over the started application; what it gives back lives until the event loop ends.
    std::function<std::shared_ptr<void>(KolvaetApp&, const std::string&)> start;
};

// `plays` null: kolvaet-app's options, without --play.
AppOptions parseArguments(int argc, char** argv, const AppPlays* plays = nullptr);
std::string usage(const AppPlays* plays = nullptr);
// Why the window could not be shown (no display, no -platform nor QT_QPA_PLATFORM), in a sentence; empty when it can.
std::optional<std::string> missingDisplay(const AppOptions& options);

// The clock of a run on `day` (its date in `zone`): `base` moved by whole days from its own date to that one, so
// that its time of day runs on; or, given `secondsIntoDay`, moved so that it reads that time of `day` now.
// `base` must outlive it.
std::unique_ptr<platform::ShiftedClock> clockOnDay(const AppOptions::Day& day, const platform::TimeZone& zone,
                                                   const platform::Clock& base,
                                                   std::optional<double> secondsIntoDay = std::nullopt);

// Imports a settings file into the application home; 0 on success, 1 with the reason on `err`.
int importSettings(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

// The running application. A QApplication must exist; main thread.
class KolvaetApp {
  public:
    explicit KolvaetApp(AppOptions options);
    ~KolvaetApp();

    // Shows the window with the start screen (and the settings sheet when asked for).
    void start();
    // Replaces the start screen by the split view: the menu pane on the left (the front page on the right is
    // empty until it exists).
    void showSplitView();

    ui::qt::AppWindow& window() { return *window_; }
    ui::qt::MainLoopBridge& bridge() { return *bridge_; }
    const std::shared_ptr<InitializingView>& startScreen() const { return startScreen_; }
    // The application delegate of the middleware start-up; null in the timed mode and while the sheet of
    // --settings is open.
    BALMORID_NONAMEAppDelegate* delegate() const { return delegate_.get(); }
    // The front page of the split view's right pane, once the split view is shown.
    const std::shared_ptr<DetailViewController>& frontPage() const { return frontPage_; }

  private:
    // The start proper: the middleware start-up (or, in the timed mode, the split view after its delay).
    void launch();
    std::shared_ptr<DetailViewController> makeFrontPage();
    // The menu pane and the surface it shares with the front page, made at the start so that the pane observes
    // the start-up's notifications; a layer over the start screen shows the surface until the split view does.
    void makeMenuPane();

    // What the status panel, the support screen and the manual synchronisation ask of the application.
    void installSupportServices();

    struct DelegateSlot {
        std::mutex mutex;
        BALMORID_NONAMEAppDelegate* delegate = nullptr;
    };
    std::shared_ptr<DelegateSlot> delegateSlot_ = std::make_shared<DelegateSlot>();
    AppOptions options_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    SystemNetworkStatus network_;  // the machine's interfaces, asked at every call
    ui::qt::QtUrlOpener urlOpener_;
    ui::MailtoComposer mail_{urlOpener_};
    // The clock of --today, which the context names; it outlives the context.
    std::unique_ptr<platform::ShiftedClock> clock_;
    std::unique_ptr<ScopedAppContext> context_;
    std::shared_ptr<InitializingView> startScreen_;
    std::unique_ptr<MiddlewareLink> middleware_;
    std::unique_ptr<BALMORID_NONAMEAppDelegate> delegate_;
    // The point-of-sale detail's on-demand download (its thread ends before the packages' links go).
    std::shared_ptr<PdvDownload> pdvDownload_;
    // The front page's links to the menu pane, the status panel and the sheets; they outlive the screens (the
    // window and the front page go first).
    std::unique_ptr<FrontPageLinks> frontPageLinks_;
    std::shared_ptr<SplitViewSurface> surface_;
    std::shared_ptr<RootViewController> menu_;
    QPointer<QWidget> startLayer_;  // a child of the window
    std::shared_ptr<DetailViewController> frontPage_;
    // The application's breadcrumb popover; the screens that catch its controller become the controller's delegate.
    std::unique_ptr<BreadcrumbPresenter> breadcrumb_;
    // What becomes of the task closes sent from their sheets, at the end of each synchronisation.
    std::shared_ptr<TaskCloseFollowUp> taskCloses_;
    // Held while the application lives: work queued for later (the start after the sheet) finds it gone.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// kolvaet-app's main (with `plays`, kolvaet-app-demo's). `afterStart` (the end-to-end tests' programs) runs once the
// application has started, before its event loop.
int runKolvaetApp(int argc, char** argv, const std::function<void(KolvaetApp&)>& afterStart = {},
                  const AppPlays* plays = nullptr);

}  // namespace app
