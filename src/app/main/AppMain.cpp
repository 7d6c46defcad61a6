#include "app/main/AppMain.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/resources/AppImages.h"
#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/FrontPageLinks.h"
#include "app/shell/MiddlewareLinks.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/PackageLink.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/SupportServices.h"
#include "app/shell/Texts.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoMBOController.h"
#include "app/shell/XoOperaciones.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoStatusControlView.h"
#include "app/actions/AlertServices.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/SurveyAnswers.h"
#include "app/actions/SurveyPresenter.h"
#include "app/actions/TaskCloseFollowUp.h"
#include "app/actions/TaskServices.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/XoAccionScreens.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/actions/qt/XoAccionViews.h"
#include "app/activity/KolvaAgendaSource.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/DashboardScreens.h"
#include "app/dashboards/DstrbScreens.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/DstrbViews.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/PdvSections.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/PdvExtendedSearchView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/qt/ShellViews.h"
#include "app/shell/qt/SupportViews.h"
#ifdef KOLVAET_APP_WEB_VIEWS
#include "app/shell/qt/web/WebViews.h"
#endif
#include "objectlayer/util/MBOLogger.h"
#include "platform/decimal/DoubleText.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/HomeLock.h"
#include "platform/time/TimeZone.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

std::string usage(const AppPlays* plays) {
    const std::string program = plays ? plays->program : "kolvaet-app";
    const std::string indent(program.size() + 8, ' ');
    std::string text = "usage: " + program +
                       " [--settings] [--import-settings FILE] [--quit-after SECONDS] [--variant MODE/ROLE]\n" +
                       indent + "[--today YYYY-MM-DD]" + (plays ? " [--play NAME]" : "") +
                       " [--stall-log FILE] [--help] [--version]\n";
    if (plays) {
        std::string names;
        for (const auto& n : plays->names())
            names += (names.empty() ? "" : ", ") + n;
        text += indent + "(sequences: " + names + ")\n";
    }
    return text +
           "  --stall-log FILE   appends to FILE every stretch over 0.1 s in which the main thread handled no event,\n"
           "                     with its length and what ran\n";
}

namespace {

// "YYYY-MM-DD" of a day that exists (no 30 February), in the Gregorian calendar.
std::optional<AppOptions::Day> parseDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    AppOptions::Day day;
    day.year = std::stoi(text.substr(0, 4));
    day.month = std::stoi(text.substr(5, 2));
    day.day = std::stoi(text.substr(8, 2));
    // A day out of its month's range carries into the next one: what comes back then differs.
    const auto& gmt = platform::Calendar::gmt();
    const auto date = gmt.date(day.year, day.month, day.day);
    const auto back = date ? gmt.components(*date) : std::nullopt;
    if (!back || back->year != day.year || back->month != day.month || back->day != day.day)
        return std::nullopt;
    return day;
}

struct QtOption {
    std::string name;  // without its dashes
    bool takesValue = false;
    std::optional<std::string> value;  // given as -name=value (-style and -stylesheet only)
};

// QApplication's own options (QGuiApplication's, QApplication's and the X11 platform's), with one dash or two, as
// it reads them from the command line before the program does.
std::optional<QtOption> qtOption(const std::string& arg) {
    static const std::pair<const char*, bool> known[] = {
        {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
        {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
        {"style", true}, {"stylesheet", true}, {"display", true}, {"geometry", true}, {"title", true},
        {"name", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false},
        {"sync", false}, {"testability", false}};
    if (arg.size() < 2 || arg[0] != '-')
        return std::nullopt;
    std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 1);
    std::optional<std::string> value;
    if (const auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
    }
    if (value && name != "style" && name != "stylesheet")
        return std::nullopt;
    for (const auto& [n, takesValue] : known) {
        if (name == n)
            return QtOption{name, takesValue, value};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> missingDisplay(const AppOptions& options) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if ((options.platform && !options.platform->empty()) || set("QT_QPA_PLATFORM") || set("DISPLAY") ||
        set("WAYLAND_DISPLAY"))
        return std::nullopt;
    return "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set): run it on a "
           "desktop, or without a window with QT_QPA_PLATFORM=offscreen";
}

std::unique_ptr<platform::ShiftedClock> clockOnDay(const AppOptions::Day& day, const platform::TimeZone& zone,
                                                   const platform::Clock& base, std::optional<double> secondsIntoDay) {
    const platform::Calendar calendar(zone);
    const auto wanted = calendar.date(day.year, day.month, day.day);
    if (secondsIntoDay) {
        const double shift = wanted ? (*wanted + *secondsIntoDay) - base.now() : 0.0;
        return std::make_unique<platform::ShiftedClock>(base, shift);
    }
    const auto today = calendar.startOfDay(base.now());
    const double shift = today && wanted ? *wanted - *today : 0.0;
    return std::make_unique<platform::ShiftedClock>(base, shift);
}

AppOptions parseArguments(int argc, char** argv, const AppPlays* plays) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings") {
            o.settings = true;
        } else if (arg == "--import-settings") {
            // An empty value is the same mistake as a missing one.
            if (i + 1 >= argc || *argv[i + 1] == '\0') {
                o.error = "--import-settings needs a file";
                return o;
            }
            o.importFile = argv[++i];
        } else if (arg == "--quit-after") {
            if (i + 1 >= argc) {
                o.error = "--quit-after needs a number of seconds";
                return o;
            }
            // Read as the C locale does: the process may run under a rep's Spanish one.
            const std::string value = argv[++i];
            const platform::DoubleRead seconds = platform::readDoubleC(value);
            if (seconds.consumed == 0 || seconds.consumed != value.size() || seconds.rangeError ||
                !(seconds.value >= 0)) {
                o.error = "--quit-after needs a number of seconds";
                return o;
            }
            o.quitAfter = seconds.value;
        } else if (arg == "--variant") {
            o.variant = BuildVariant::parseChoice(i + 1 < argc ? argv[++i] : "", o.error);
            if (!o.variant)
                return o;
        } else if (arg == "--today") {
            const std::string text = i + 1 < argc ? argv[++i] : "";
            o.today = parseDay(text);
            if (!o.today) {
                o.error = "--today needs a day as YYYY-MM-DD, not \"" + text + "\"";
                return o;
            }
        } else if (arg == "--play") {
            if (!plays) {
                o.error = "--play: kolvaet-app carries no plays; kolvaet-app-demo plays them "
                          "(scripts/run.sh --play NAME)";
                return o;
            }
            if (i + 1 >= argc) {
                o.error = "--play needs the name of a sequence";
                return o;
            }
            const std::string name = argv[++i];
            if (!plays->contains(name)) {
                o.error = "--play: no sequence named \"" + name + "\"";
                return o;
            }
            o.play = name;
        } else if (arg == "--stall-log") {
            if (i + 1 >= argc || *argv[i + 1] == '\0') {
                o.error = "--stall-log needs a file";
                return o;
            }
            o.stallLog = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (const auto qt = qtOption(arg)) {
            // The toolkit's own option, which QApplication takes off the command line; its value too.
            std::optional<std::string> value = qt->value;
            if (qt->takesValue && !value) {
                if (i + 1 >= argc) {
                    o.error = arg + " needs a value";
                    return o;
                }
                value = argv[++i];
            }
            if (qt->takesValue && value->empty()) {
                o.error = "-" + qt->name + " needs a value";
                return o;
            }
            if (qt->name == "platform")
                o.platform = value;
        } else if (arg.rfind("-", 0) == 0) {
            o.error = "unknown option " + arg;
            return o;
        } else {
            // A word without its option (as "ZOLT/GA" without --variant) would otherwise start the default run.
            o.error = "unexpected argument \"" + arg + "\"";
            return o;
        }
    }
    return o;
}

// The home made and claimed for this process: one program works on a home at a time, so that a second start
// never opens (nor, taking them for damaged, deletes) the databases a running one holds. Empty with the reason
// written to `err` when the home cannot be made or another process holds it.
// How long the end of the program waits for its background tasks.
constexpr std::chrono::seconds kBackgroundEndLimit{5};

// The application's end as closing its window makes it: the exit notification first (the screens save their
// edits), then the event loop ends and runKolvaetApp closes everything in order.
static void quitInOrder() {
    ui::AppLifecycle::prepareToTerminate();
    QCoreApplication::quit();
}

// `heldBy` (when given) gets the holder's process id (0 unknown) when another process holds the home.
static std::optional<platform::HomeLock> claimHome(std::ostream& err, std::optional<int>* heldBy = nullptr) {
    const auto home = platform::ApplicationHome::root();
    if (auto ec = platform::ApplicationHome::ensureCreated()) {
        err << "kolvaet-app: cannot create the application home " << home.string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    auto claim = platform::HomeLock::take(home);
    if (claim.heldElsewhere && heldBy)
        *heldBy = claim.holderPid > 0 ? static_cast<int>(claim.holderPid) : 0;
    if (claim.heldElsewhere) {
        err << "kolvaet-app: KolvaEt is already running on the application home " << home.string();
        if (claim.holderPid > 0)
            err << " (process " << claim.holderPid << ")";
        err << ": close it before starting another; nothing was changed\n";
    } else if (!claim.lock) {
        err << "kolvaet-app: " << claim.error << "\n";
    }
    return std::move(claim.lock);
}

// A second program started from a desktop has no terminal: the refusal is said in a window too, which closes with
// its button (or at --quit-after).
static int showHomeInUse(int argc, char** argv, const AppOptions& options, int holder) {
    QApplication qtApp(argc, argv);
    QString text = QStringLiteral("KolvaEt ya está abierto en este equipo");
    if (holder > 0)
        text += QStringLiteral(" (proceso %1)").arg(holder);
    text += QStringLiteral(". Ciérrelo antes de volver a abrirlo. No se ha cambiado nada.");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("KolvaEt"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("homeInUse"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    if (options.quitAfter)
        QTimer::singleShot(static_cast<int>(*options.quitAfter * 1000), &box, [&box] { box.done(0); });
    std::cerr << "kolvaet-app: said in a window: " << text.toStdString() << "\n";
    box.exec();
    return 1;
}

int importSettings(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
    // A file that cannot be imported is refused before the home is made.
    SettingsStore::Values values;
    if (const auto error = SettingsStore::readImport(file, values); !error.empty()) {
        err << "kolvaet-app: " << error << "\n";
        return 1;
    }
    const auto claim = claimHome(err);
    if (!claim)
        return 1;
    SettingsStore store;
    if (const auto error = store.save(values, true); !error.empty()) {
        err << "kolvaet-app: " << file.string() << ": " << error << "\n";
        return 1;
    }
    (void)AppContext::current().userDefaults().synchronize();
    out << "kolvaet-app: settings imported into " << store.settingsFile().string() << "\n";
    return 0;
}

KolvaetApp::KolvaetApp(AppOptions options) : options_(std::move(options)) {
    (void)platform::ApplicationHome::ensureCreated();
    registerAppImages();
    shellqt::registerShellViews();
    shellqt::registerMenuPaneViews();
    shellqt::registerSupportViews();
    shellqt::registerFrontPageViews();
    pdvqt::registerPdvViews();
    pdvqt::registerPdvDetailViews();
    pdvqt::registerExtendedSearchView();
    registerPointOfSaleList();
    registerPointOfSaleDetail();
    registerPointOfSaleExtendedSearch();
    registerPointOfSaleSections();
    registerDashboardScreens(PdvDetailServices::current().screens);
    dashboardsqt::registerDashboardViews();
    registerDistributorScreens();
    dashboardsqt::registerDistributorViews();
    registerPointOfSaleAlertList();
    actionsqt::registerAlertViews();
    actionsqt::registerSurveyViews();
    installActivitySurveyPresenter(std::make_shared<SurveyPresenter>(cmktSurveyStore()));
    actionsqt::registerActionViews();
    registerActionScreens();
    activityqt::registerActivityViews();
    activityqt::registerActivityScreenViews();
    registerWeekAgenda(makeKolvaAgendaSource());
    registerActivityDetail();
    // The partner's activity tab: its next visit opens the activity detail over the tab, "Agendar Visita" the
    // creation wizard for that partner.
    PVActivities::setOpeners(
        {[](PVActivities&, const PdvPlannedVisit& visit) {
             auto detail = std::make_shared<XoActivityDetail>(DetailRequest{visit.activityId, false, std::nullopt, 1},
                                                              kolvaActivityDetailStore());
             detail->setFromHistory(true);
             if (auto* n = AppContext::current().navigator)
                 n->push(ui::Pane::detail, detail, true);
         },
         [](PVActivities& tab, ui::Rect anchor) {
             const std::weak_ptr<ui::Screen> weak = tab.shared_from_this();
             mostrarCreacionActividad(tab.shared_from_this(), anchor, CreationPartnerRef{tab.key(), tab.bpRol()},
                                      [weak] {
                                          if (auto s = weak.lock())
                                              static_cast<PVActivities&>(*s).refrescoDatosActividad();
                                      });
         }});
    // An alert's "Agendar Visita" opens the activity creation for its partner.
    AlertServices alertServices;
    alertServices.openActivityCreation = [](const std::u16string& bpNumber, const std::u16string& role,
                                            ui::ScreenPtr anchor, ui::Rect anchorRect, std::function<void()> created) {
        mostrarCreacionActividad(std::move(anchor), anchorRect, CreationPartnerRef{bpNumber, role}, std::move(created));
    };
    AlertServices::install(std::move(alertServices));
    // The task and notice sheets; a questionnaire task embeds the survey screen, with the page form as its
    // alternative view.
    actionsqt::registerTaskViews();
    breadcrumb_ = std::make_unique<BreadcrumbPresenter>();
    BreadcrumbLink::registerBreadcrumb(breadcrumb_->navViewController());
#ifdef KOLVAET_APP_WEB_VIEWS
    shellqt::registerWebViews();
#endif
    bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
    // A failure no screen caught is said to the rep instead of ending the program through Qt's loop.
    ui::qt::setEventFailureHandler(sayEscapedFailure);
    if (options_.stallLog) {
        auto log = std::make_shared<std::ofstream>(*options_.stallLog, std::ios::app);
        const auto started = std::chrono::steady_clock::now();
        bridge_->watchStalls([log, started](const platform::StallWatch::Stall& stall) {
            const std::chrono::duration<double> at = std::chrono::steady_clock::now() - started;
            *log << std::fixed << std::setprecision(3) << at.count() << " s: stall "
                 << std::lround(stall.length.count() * 1000) << " ms: " << stall.what << std::endl;
        });
    }
    window_ = std::make_unique<ui::qt::AppWindow>();
    // Every conversion of a stored day or time (the object layer's, the screens', the formatters') takes the
    // process's zone: one zone for all of them, the business's, so that a machine set elsewhere shows and stores
    // what one in Spain does.
    if (const auto zone = platform::TimeZone::named(constants::kBusinessZone))
        platform::TimeZone::setCurrent(*zone);
    AppContext context;
    if (options_.variant)
        context.variant = context.variant.with(*options_.variant);
    context.navigator = &window_->navigator();
    context.alerts = &window_->alerts();
    context.network = &network_;
    context.mail = &mail_;
    context.urls = &urlOpener_;
    if (options_.today) {
        clock_ = clockOnDay(*options_.today, context.zone(), platform::Clock::system(), options_.secondsIntoToday);
        context.clock = clock_.get();
    }
    context_ = std::make_unique<ScopedAppContext>(std::move(context));
    // The panes' bars in the edition's corporate colour; the detail pane's bar offers the breadcrumb whenever a
    // screen lies over the front page (the sections hide their back buttons).
    window_->navigator().setBarTint(XoColorSelector::colorForTitles(), XoColorSelector::colorForTextOnTitles());
    auto showCrumbs = [crumbs = breadcrumb_.get()] { crumbs->showNavController(); };
    window_->navigator().setPaneBarButton(ui::Pane::detail, ui::BarButton{texts::kNavegacion, {}, showCrumbs});
    taskCloses_ = std::make_shared<TaskCloseFollowUp>();
    taskCloses_->observe(AppContext::current().notificationCenter());
    TaskServices taskServices;
    taskServices.openSurvey = [](const std::optional<std::u16string>& surveyId, const std::u16string& channel) {
        return embeddedTaskSurvey(cmktSurveyStore(), surveyId, channel);
    };
    taskServices.closeSent = [weak = std::weak_ptr<TaskCloseFollowUp>(taskCloses_)](const std::u16string& taskId) {
        if (const auto follow = weak.lock())
            follow->closeSent(taskId);
    };
    TaskServices::install(std::move(taskServices));
    window_->setOnClose(quitInOrder);
    window_->setOnBackground([] { ui::AppLifecycle::background(); });
    installSupportServices();
}

void KolvaetApp::installSupportServices() {
    // The screens ask from their own threads; the slot lets them see the delegate go (the destructor clears it
    // before the delegate ends).
    SupportServices services;
    services.obtenerOperacionesPendientes = [] { return XoOperaciones::obtenerOperacionesPendientes(); };
    services.KZ01hasPendingOperations = [] { return XoMBOController::KZ01hasPendingOperations(); };
    services.submitPendingOperationForKZ01 = [] { XoMBOController::submitPendingOperationForKZ01(); };
    services.synStatus = [slot = delegateSlot_]() -> std::shared_ptr<XoSyncController> {
        std::lock_guard<std::mutex> lock(slot->mutex);
        return slot->delegate ? slot->delegate->controller() : nullptr;
    };
    SupportServices::install(std::move(services));
}

KolvaetApp::~KolvaetApp() {
    window_->setOnBackground(nullptr);
    // A point-of-sale download still running stops and its thread ends while the packages are there.
    PdvDetailServices::install({});
    TaskServices::install({});
    pdvDownload_.reset();
    // A synchronisation still running (the manual one, or the start-up's) stops before anything it uses goes:
    // synchronisations are switched off, as the start-up's own stop does, and a manual run's thread is waited
    // for with the main queue running (it hands its last changes there).
    const bool ranStartUp = delegate_ != nullptr;
    const bool syncing = ranStartUp || XoSincronizacion::runsInProgress() > 0;
    const auto links = packageLinks();
    if (syncing) {
        links.kolva->allowSynchronizations(false);
        links.cmkt->allowSynchronizations(false);
        if (!XoSincronizacion::waitForRuns(30.0))
            std::cerr << "kolvaet-app: a synchronisation did not end within 30 seconds\n";
    }
    if (delegate_)
        delegate_->requestStop();  // a registration still waiting for the server ends now
    // A count of the status panel still running hands its figure to the main queue: it ends (the queue pumped
    // meanwhile) before the queue and the window go.
    if (frontPage_) {
        if (auto link = std::dynamic_pointer_cast<FrontPageStatusPanelLink>(frontPage_->statusPanel())) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (link->panel()->contando() && std::chrono::steady_clock::now() < until)
                platform::MainQueue::runFor(platform::Interval(0.01));
        }
    }
    {
        std::lock_guard<std::mutex> lock(delegateSlot_->mutex);
        delegateSlot_->delegate = nullptr;
    }
    SupportServices::install({});
    // The start-up stops at its next wait; its thread ends before the window and the context go.
    delegate_.reset();
    // The application's end stops the connection in every state, also where nobody ran the terminate hooks: the
    // messaging engine thread must not outlive the objects it uses.
    if (ranStartUp && middleware_)
        BALMORID_NONAMEAppDelegate::endConnection(*middleware_);
    middleware_.reset();
    // A dashboard still reading hands its rows over before the package databases close under it.
    if (!DashboardScreen::waitForReadings(30.0))
        std::cerr << "kolvaet-app: a dashboard's reading did not end within 30 seconds\n";
    if (ranStartUp) {
        // The delegate switched synchronisations on again when it went: off once more, so none starts meanwhile.
        links.kolva->allowSynchronizations(false);
        links.cmkt->allowSynchronizations(false);
    }
    // Work still running on a background thread (a list's reading, a count, a back-end request) ends while the
    // packages and the context are there; a back-end answer that comes from now on is dropped.
    if (!BALMORID_NONAMEAppDelegate::endBackgroundWork(30.0))
        std::cerr << "kolvaet-app: background work did not end within 30 seconds\n";
    if (ranStartUp) {
        // The package databases close before the program ends, so that the engine releases what it keeps for
        // them (their files, the synchronisation state) instead of leaving it to the process's end.
        links.kolva->closeConnections();
        links.cmkt->closeConnections();
    }
    if (syncing) {
        links.kolva->allowSynchronizations(true);
        links.cmkt->allowSynchronizations(true);
    }
    // A back-end request still running (the start-up's downloads) ends first: its thread is inside the TLS library.
    waitForUrlRequests(5.0);
    window_->setOnClose(nullptr);
    window_->setOnBackground(nullptr);
    context_.reset();
    window_.reset();
    ui::qt::setEventFailureHandler(nullptr);
    bridge_.reset();
}

void KolvaetApp::start() {
    XoSettingController::registerDefaultsFromSettingsBundle();
    XoSettingController::removeAllObjects();  // the launch starts a new breadcrumb
    BackendStartup::onLaunch();
    startScreen_ = std::make_shared<InitializingView>();
    window_->navigator().showFullWindow(startScreen_);
    makeMenuPane();
    window_->show();
    if (options_.settings) {
        // The start goes on once the sheet has gone, saved or cancelled, with what it holds then. Later, from
        // the main queue: the sheet's own dismissal is still running.
        startScreen_->openSettings([this, alive = std::weak_ptr<const int>(alive_)] {
            platform::MainQueue::async([this, alive] {
                if (alive.lock())
                    launch();
            });
        });
    } else {
        launch();
    }
    if (options_.quitAfter) {
        QTimer::singleShot(static_cast<int>(*options_.quitAfter * 1000), qApp, quitInOrder);
    }
}

void KolvaetApp::launch() {
    if (!startScreen_ || delegate_)
        return;  // the split view is there already, or the start-up runs
    if (options_.startSeconds) {
        platform::MainQueue::asyncAfter(platform::Interval(*options_.startSeconds), [this] { showSplitView(); });
        return;
    }
    middleware_ = makeRealMiddlewareLink();
    BALMORID_NONAMEAppDelegate::Hooks hooks;
    hooks.installSplitView = [this] { showSplitView(); };
    // The daily question and the pending-operations question follow the status panel's interval rule.
    hooks.mayAskNow = [] { return XoStatusControlView::puedePreguntarCadaTresHoras(); };
    hooks.maySynchronizeNow = [] { return XoStatusControlView::puedeSincronizarCadaTresHoras(); };
    hooks.frontPageSynchronize = [this] {
        if (frontPage_)
            frontPage_->realizarSincronizacion();
    };
    hooks.frontPageSubscribed = [this] {
        if (frontPage_)
            frontPage_->showSuscribed();
    };
    // An alert that ends the application ends it as closing the window does: the loop ends and everything the
    // application holds closes in order, where an exit from inside the loop would leave its threads running.
    hooks.endApplication = quitInOrder;
    delegate_ = std::make_unique<BALMORID_NONAMEAppDelegate>(*middleware_, startScreen_, std::move(hooks));
    pdvDownload_ = std::make_shared<PdvDownload>(PdvDownload::Options{});
    PdvDetailServices detail;
    // The section screens registered at construction stay.
    detail.screens = PdvDetailServices::current().screens;
    detail.download = pdvDownload_;
    detail.observeFrontChange = [this] {
        if (delegate_)
            delegate_->addObserverForCambioFrente();
    };
    PdvDetailServices::install(std::move(detail));
    {
        std::lock_guard<std::mutex> lock(delegateSlot_->mutex);
        delegateSlot_->delegate = delegate_.get();
    }
    window_->setOnBackground([this] { delegate_->applicationDidEnterBackground(); });
    delegate_->launch();
}

void KolvaetApp::showSplitView() {
    if (startScreen_) {
        startScreen_->dismiss();
    }
    if (!delegate_)  // the delegate adds the home entry itself
        XoSettingController::addController(BreadEntry{screen_classes::kNavigationController, u""});
    // The back end's share of the start-up: the action priority, then the bottle parametrisation.
    const auto server = XoSettingController::upperCaseServerName();
    if (server && !server->empty())
        BackendStartup::startDownloads();
    // The menu pane and the front page share the split view's surface (background, loading overlay) and reach
    // each other, the status panel and the two sheets through the links.
    if (!menu_)
        makeMenuPane();
    delete startLayer_.data();  // the split view's own layer shows the surface from now on
    frontPageLinks_ = std::make_unique<FrontPageLinks>(surface_);
    frontPage_ = makeFrontPage();
    frontPageLinks_->connect(frontPage_, menu_);
    window_->navigator().showSplitView(menu_, frontPage_);
    startScreen_.reset();
}

void KolvaetApp::makeMenuPane() {
    RootViewController::Hooks menuHooks;
    menuHooks.askForSync = [this] {
        if (delegate_)
            delegate_->askForSync();
    };
    surface_ = std::make_shared<SplitViewSurface>();
    menu_ = std::make_shared<RootViewController>(surface_, std::move(menuHooks));
    // Observing from now on: the first start announces its loading overlay while the start screen shows, and the
    // overlay covers the start screen until the split view takes the surface over.
    menu_->viewDidLoad();
    startLayer_ = new shellqt::SplitSurfaceLayer(surface_, window_->navigator().root());
    startLayer_->raise();
}

std::shared_ptr<DetailViewController> KolvaetApp::makeFrontPage() {
    DetailViewController::Services services;
    // Without the start-up (the timed mode of the window tests) there is no connection to ask about.
    services.connectionStatus = [this] { return middleware_ ? middleware_->connectionStatus() : 105; };
    services.stopConnection = [this](int seconds) {
        if (middleware_)
            middleware_->stopConnection(seconds);
    };
    services.askForSync = [this] {
        if (delegate_)
            delegate_->askForSync();
    };
    frontPageLinks_->fillServices(services);
    services.makeActionDetail = makeEmptyActionDetail;
    services.makeDistributorDetail = makeDistributorDetail;
    // "Ver PdV" of an alert's or a task's detail: the container the point-of-sale list shows a chosen key in.
    services.makePointOfSaleDetailFor = [](const std::u16string& number) -> ui::ScreenPtr {
        const auto& make = PdvScreens::detail();
        return make ? make(number) : nullptr;
    };
    // The alert, task and notice tabs.
    services.tabs = std::make_shared<AlertFrontPageTabs>();
    auto page = std::make_shared<DetailViewController>(std::move(services));
    // Without a display the front page is shown as a picture in the home.
    if (shellqt::runsOffscreen()) {
        shellqt::writeScreenshotOnFirstAppearance(*page, window_.get(), shellqt::frontPageScreenshotPath(),
                                                  [](const std::filesystem::path& file) {
                                                      if (file.empty())
                                                          std::cerr << "kolvaet-app: the front page screenshot "
                                                                       "could not be written\n";
                                                      else
                                                          std::cout << "kolvaet-app: front page screenshot: "
                                                                    << file.string() << std::endl;
                                                  });
    }
    return page;
}

namespace {

// SIGTERM and SIGINT end the application as closing its window does (the connection stopped, the databases
// closed, exit status 0), instead of the signal's default end that skips all of it. The handler only writes to
// a pipe; the main loop reads it.
int gQuitPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int) {
    const char byte = 'q';
    const int saved = errno;
    (void)!::write(gQuitPipe[1], &byte, 1);
    errno = saved;
}

class QuitSignals {
  public:
    QuitSignals() {
        if (::pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(gQuitPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            while (::read(gQuitPipe[0], &byte, 1) > 0) {
            }
            if (quitting_)
                return;
            quitting_ = true;
            ui::AppLifecycle::prepareToTerminate();
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT})
            (void)::sigaction(signal, &action, nullptr);
    }
    ~QuitSignals() {
        if (!notifier_)
            return;
        for (int signal : {SIGTERM, SIGINT})
            (void)::signal(signal, SIG_DFL);
        notifier_.reset();
        ::close(gQuitPipe[0]);
        ::close(gQuitPipe[1]);
        gQuitPipe[0] = gQuitPipe[1] = -1;
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    static inline bool quitting_ = false;
};

}  // namespace

int runKolvaetApp(int argc, char** argv, const std::function<void(KolvaetApp&)>& afterStart,
                  const AppPlays* plays) {
    const AppOptions options = parseArguments(argc, argv, plays);
    const std::string program = plays ? plays->program : "kolvaet-app";
    if (!options.error.empty()) {
        std::cerr << program << ": " << options.error << "\n" << usage(plays);
        return 2;
    }
    if (options.help) {
        std::cout << usage(plays);
        return 0;
    }
    if (options.version) {
        std::cout << program << " 1.0\n";
        return 0;
    }
    if (options.importFile) {
        return importSettings(*options.importFile, std::cout, std::cerr);
    }
    if (options.stallLog && !std::ofstream(*options.stallLog, std::ios::app)) {
        std::cerr << "kolvaet-app: the stall log " << options.stallLog->string() << " cannot be written\n";
        return 2;
    }
    // Without a display QApplication would end the program in the toolkit's abort.
    if (const auto missing = missingDisplay(options)) {
        std::cerr << program << ": " << *missing << "\n";
        return 1;
    }
    std::optional<int> heldBy;
    const auto claim = claimHome(std::cerr, &heldBy);
    if (!claim)
        return heldBy ? showHomeInUse(argc, argv, options, *heldBy) : 1;
    ui::qt::TimedApplication qtApp(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    int status = 0;
    {
        const QuitSignals quitSignals;
        KolvaetApp app(options);
        app.start();
        if (afterStart)
            afterStart(app);
        std::shared_ptr<void> player;
        if (options.play && plays)
            player = plays->start(app, *options.play);
        status = QApplication::exec();
        // Work left in the background (a read behind an overlay, a store, a synchronisation) may still use the
        // packages, the object layer and their statics: it ends before they go. The main queue is served
        // meanwhile, for a task that waits on it.
        const auto deadline = std::chrono::steady_clock::now() + kBackgroundEndLimit;
        while (platform::backgroundTasksRunning() > 0 && std::chrono::steady_clock::now() < deadline)
            (void)platform::MainQueue::runFor(platform::Interval(0.05));
        if (const auto left = platform::backgroundTasksRunning(); left > 0) {
            // Destroying what they use under them would be worse than leaving without the destructors: the
            // stored data is safe (every write is committed or rolled back by the engine), the defaults are
            // written now.
            (void)platform::UserDefaults::standard().synchronize();
            std::cerr << "kolvaet-app: " << left << " background task(s) still running at the end, not waited for\n";
            std::fflush(nullptr);
            std::_Exit(status);
        }
    }
    (void)platform::UserDefaults::standard().synchronize();
    return status;
}

}  // namespace app
