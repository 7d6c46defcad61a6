// app_e2e_scenario_app SCENARIO [kolvaet-app options]: kolvaet-app with one scenario played once the front page
// shows "connected", through the widgets as a person uses them (the steps the --play sequences share). Every step
// it reaches is a line "e2e: ..." on standard output; a step that fails says "e2e: step failed: ..." and closes.
//   manual-sync   the front page's status panel pulled down, its "Sincronizar", the sheet's "Sincronizar", and the
//                 window closed while the synchronisation runs
//   web-view      opens the back end's page (https://127.0.0.1:$KOLVAET_E2E_HTTPS_PORT/...) in a web view and
//                 reports the page's status; the test then ends the program
//   rows          prints the row counts of a few tables of both packages ("e2e: rows TABLE N") and closes the
//                 window
//   section-edit  once the split view shows (connected or not): "Bar Sol" from "Mis Clientes", "Otros datos" from
//                 its section menu, the e-mail field tapped, $KOLVAET_E2E_EMAIL typed over it and confirmed with
//                 the return key, then the window closed with the screen open; with $KOLVAET_E2E_SYNC "1" it
//                 first waits for the connection and, after the edit, goes back to the front page (which leaves
//                 the screen and stores the edit) and closes the window during the manual synchronisation
//   section-show  once the split view shows: "Bar Sol"'s e-mail as its other-data screen's field shows it
//                 ("e2e: email TEXT") and whether the row waits to be sent ("e2e: pending 0|1"), then closes
//   full-disk     every write of the KOLVA database's files fails as on a full file system (ENOSPC), its
//                 temporary file's creation at the open too; the first alert the start shows is said ("e2e: alert
//                 TITLE: MESSAGE", then "e2e: buttons A|B") and the window closed
//   full-disk-accept  the same, but the alert's button is tapped ("e2e: accepting") and the program left to end
//   refused-writes  as full-disk, but the system refuses the writes (EACCES), as for a file whose permissions
//                 were taken away
//   new-contact   once connected: "Bar Sol"'s "Personas de Contacto", "Añadir", $KOLVAET_E2E_CONTACT typed as the
//                 first name and "Nuevo" as the last, "Hecho", then the user's synchronisation from the front page
//                 and the window closed ("synchronisation completed" first); an alert ends it as a failed step
//                 with its text. With $KOLVAET_E2E_CONTACT_AT (seconds since 1970) the application's wall clock
//                 reads that instant while "Hecho" saves the contact: two homes' contacts of one second
//   delete-contact  once connected: "Bar Sol"'s "Personas de Contacto", "Eliminar", and the own "Eliminar" of the
//                 row of the contact whose first name is $KOLVAET_E2E_CONTACT, then the window closed
//   sync          once connected: the user's synchronisation from the front page, then the window closed
//   sync-close    once connected and the file $KOLVAET_E2E_GO exists: the user's synchronisation from the front
//                 page, the sheet's "Cerrar" tapped while it runs ("e2e: sheet closed while synchronising" when
//                 the sheet went), then the run's end waited for (an alert ends it as a failed step with its text)
//   comment-edit  once connected: "Cervecería El Grifo" from "Mis Clientes", its "Comentario", $KOLVAET_E2E_COMMENT
//                 typed over the text, then the window closed with the screen open (which stores it)
//   dedup         once connected: "Mis Clientes", "Bar Sol" held down, "Cervecería El Grifo" tapped, "Deduplicar";
//                 once the list no longer shows the merged one ("e2e: merged"), the window closed
//   comments      once the split view shows: the comment rows of "Bar Sol" and "Cervecería El Grifo" as the device
//                 holds them ("e2e: comment KEY TEXT pending 0|1"), then closes
//   contacts      once the split view shows: "Bar Sol"'s contact rows as the device holds them
//                 ("e2e: contact FIRST LAST pending 0|1"), then closes
#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/shell/AppContext.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/qt/SupportViews.h"
#include "engine/core/db/CVDatabase.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/decimal/DoubleText.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/WebView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "support/faultfile/FaultDbFile.h"

namespace {

using app::PlayResult;
using app::PlayRun;
using app::PlayStep;

void say(const std::string& line) {
    std::cout << "e2e: " << line << std::endl;
}

bool connected(app::KolvaetApp& app) {
    const auto& page = app.frontPage();
    return page && page->statusConnect() &&
           page->statusConnect()->textInfo().text() == u"Conectado con servidor OnLine";
}

// Passes every report of the page on to the screen and says how the page ended. It outlives the screen (and so
// its web view) and holds it weakly.
class ReportingDelegate final : public ui::WebViewDelegate {
  public:
    explicit ReportingDelegate(const std::shared_ptr<app::YxWebViewViewController>& screen) : screen_(screen) {}
    bool shouldStartLoad(const ui::WebRequest& request) override {
        const auto screen = screen_.lock();
        return screen && screen->shouldStartLoad(request);
    }
    void didStartLoad() override {
        if (const auto screen = screen_.lock())
            screen->didStartLoad();
    }
    void didFinishLoad(int status) override {
        say("web page status " + std::to_string(status));
        if (const auto screen = screen_.lock())
            screen->didFinishLoad(status);
    }
    void didFailLoad(int code, const std::u16string& description) override {
        say("web page failed " + std::to_string(code));
        if (const auto screen = screen_.lock())
            screen->didFailLoad(code, description);
    }

  private:
    std::weak_ptr<app::YxWebViewViewController> screen_;
};

std::unique_ptr<ReportingDelegate> gReporting;

// Plays the steps of a scenario one after another over the running program, as `kolvaet-app-demo --play` does: the
// current step polled every 20 ms until it is done. A step that fails (or throws StepFailed, or outlasts its
// limit) is said ("e2e: step failed: NAME: REASON"), the window pictured under the home and closed. end() stops
// the play once the scenario's own moment has come (the window closed while something runs).
class ScenarioPlay : public std::enable_shared_from_this<ScenarioPlay> {
  public:
    ScenarioPlay(app::KolvaetApp& app, const std::string& scenario) : run_(app, scenario) {}

    void start(std::vector<PlayStep> steps) {
        steps_ = std::move(steps);
        stepStarted_ = std::chrono::steady_clock::now();
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, [timer, self = shared_from_this()] {
            if (!self->tick()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(app::SequencePlayer::kPollMilliseconds);
    }

    void end() { ended_ = true; }

    // Says "closing" and closes the window, as a person's click on its close box does; nothing is polled after.
    void close(PlayRun& run) {
        say("closing");
        end();
        run.app().window().close();
    }

  private:
    // False once there is nothing more to poll.
    bool tick() {
        if (ended_ || next_ >= steps_.size())
            return false;
        const PlayStep& step = steps_[next_];
        // A notice over the window (one button: a start over that waits for the edits to be sent) is read and
        // accepted, as a person does before going on; an error ends the play with its text.
        auto& alerts = run_.app().window().alerts();
        const auto alert = alerts.visibleAlert();
        PlayResult result;
        if (alert && alert->title == u"Error") {
            result = PlayResult::failed("the application says \"" + platform::u8(alert->message) + "\"");
        } else if (const auto buttons = alerts.visibleButtons(); alert && buttons.size() == 1) {
            say("message accepted: " + platform::u8(alert->message));
            app::play::tapButton(buttons.front());
            return true;
        } else {
            try {
                result = step.poll(run_);
            } catch (const app::StepFailed& e) {
                result = PlayResult::failed(e.what());
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStarted_).count();
        if (result.status == PlayResult::Status::wait && seconds > step.limitSeconds)
            result = PlayResult::failed("no answer after " + std::to_string(static_cast<int>(seconds)) + " s");
        if (result.status == PlayResult::Status::failed) {
            say("step failed: " + step.name + ": " + result.reason);
            run_.picture("scenario-failed");  // what the window showed, for the person reading the failure
            close(run_);
            return false;
        }
        if (result.status == PlayResult::Status::done) {
            ++next_;
            stepStarted_ = std::chrono::steady_clock::now();
        }
        return !ended_ && next_ < steps_.size();
    }

    PlayRun run_;
    std::vector<PlayStep> steps_;
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point stepStarted_;
    bool ended_ = false;
};

// What the steps hold of their play: it owns them.
using PlayRef = std::weak_ptr<ScenarioPlay>;

void closeWindow(const PlayRef& play, PlayRun& run) {
    if (const auto p = play.lock())
        p->close(run);
}

// Waits for the start-up: the front page connected (and says "connected").
PlayStep connectedStep() {
    return {"the connection",
            [](PlayRun& run) {
                if (!connected(run.app()))
                    return PlayResult::wait();
                say("connected");
                return PlayResult::done();
            },
            app::SequencePlayer::kStartLimitSeconds};
}

constexpr char16_t kBarSol[] = u"0000100001";

// The split view shows and the package database is open: a start on a registered home shows the split view
// before it opens the databases.
PlayStep splitViewStep() {
    return {"the split view",
            [](PlayRun& run) {
                if (app::play::navigatorOf(run).stack(ui::Pane::detail).empty())
                    return PlayResult::wait();
                try {
                    (void)kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kBarSol);
                } catch (const std::exception&) {
                    return PlayResult::wait();
                }
                say("split view");
                return PlayResult::done();
            },
            app::SequencePlayer::kStartLimitSeconds};
}

// The row `title` tapped on the point of sale's section menu until the detail pane shows a screen of `className`.
PlayStep openSectionStep(std::u16string title, std::u16string className) {
    struct Opening {
        bool tapped = false;
        app::play::Settle settled;
    };
    auto state = std::make_shared<Opening>();
    return {"the section " + app::play::quoted(title),
            [state, title = std::move(title), className = std::move(className)](PlayRun& run) {
                if (!state->tapped) {
                    if (!state->settled() || !app::play::tapSection(run, title))
                        return PlayResult::wait();
                    state->tapped = true;
                    return PlayResult::wait();
                }
                const auto shown = app::play::navigatorOf(run).stack(ui::Pane::detail);
                if (shown.empty() || shown.back()->className() != className || !state->settled())
                    return PlayResult::wait();
                return PlayResult::done();
            }};
}

// "Bar Sol" from "Mis Clientes", its container, and one of its sections from the section menu (its first
// section's rows show once "Información General" is opened).
std::vector<PlayStep> sectionOfBarSol(std::u16string title, std::u16string className) {
    auto pdv = std::make_shared<app::play::PdvPlayState>();
    std::vector<PlayStep> steps = app::play::selectBarSol(pdv);
    steps.push_back(app::play::containerStep(pdv));
    steps.push_back(openSectionStep(app::detail_texts::kInformacionGeneral, app::pdv_screens::kGeneralInformation));
    steps.push_back(openSectionStep(std::move(title), std::move(className)));
    return steps;
}

std::vector<PlayStep> otherDataOfBarSol() {
    return sectionOfBarSol(app::detail_texts::kOtrosDatos, app::pdv_screens::kOther);
}

std::vector<PlayStep> contactsOfBarSol() {
    return sectionOfBarSol(app::detail_texts::kPersonasContacto, app::PVContact::kClassName);
}

// The shown e-mail field of the other data, null while none shows.
ui::qt::TextFieldWidget* emailField(PlayRun& run) {
    auto* field = app::play::shownField(run, app::PVOther::kEmailField);
    return field && field->lineEdit() ? field : nullptr;
}

// The synchronisation from the front page's status panel; the window closed as soon as the sheet's run is under
// way after its "Sincronizar" (a quick run may be over by the time the sheet has settled), "not synchronising" said
// when it never was.
PlayStep closedDuringSynchronisation(PlayRef play) {
    PlayStep s = app::play::synchronisationStep([play](PlayRun& run) {
        say("not synchronising");
        closeWindow(play, run);
    });
    s.poll = [poll = std::move(s.poll), play](PlayRun& run) {
        const PlayResult result = poll(run);
        const auto modals = app::play::navigatorOf(run).modals();
        const auto sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<app::XoSincronizacion>(modals.back());
        if (sheet && sheet->running()) {
            say("synchronising");
            closeWindow(play, run);
            return PlayResult::wait();
        }
        return result;
    };
    return s;
}

void manualSync(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "manual-sync");
    play->start({connectedStep(), closedDuringSynchronisation(play)});
}

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The window closed once the screens have settled, with the screen the scenario left open.
PlayStep closedWhenSettled(const std::shared_ptr<ScenarioPlay>& play, std::string name) {
    auto settled = std::make_shared<app::play::Settle>();
    return {std::move(name), [play = PlayRef(play), settled](PlayRun& run) {
                if (!(*settled)())
                    return PlayResult::wait();
                closeWindow(play, run);
                return PlayResult::done();
            }};
}

void sectionEdit(app::KolvaetApp& app) {
    const bool sync = envText("KOLVAET_E2E_SYNC") == "1";
    const QString email = QString::fromStdString(envText("KOLVAET_E2E_EMAIL"));
    auto play = std::make_shared<ScenarioPlay>(app, "section-edit");
    std::vector<PlayStep> steps{splitViewStep()};
    if (sync)
        steps.push_back(connectedStep());
    for (auto& s : otherDataOfBarSol())
        steps.push_back(std::move(s));
    // The e-mail tapped, typed over and confirmed with the return key (which checks it).
    steps.push_back({"the e-mail typed", [email](PlayRun& run) {
                         auto* field = emailField(run);
                         if (!field)
                             return PlayResult::failed("the other data shows no e-mail field");
                         app::play::tap(field->lineEdit(), field->lineEdit()->rect().center());
                         app::play::replaceText(field->lineEdit(), email);
                         app::play::pressReturn(field->lineEdit());
                         if (const auto alert = run.app().window().alerts().visibleAlert())
                             return PlayResult::failed("the other data says \"" + platform::u8(alert->message) + "\"");
                         if (field->text() != email)
                             return PlayResult::failed("the e-mail field shows \"" + field->text().toStdString() +
                                                       "\"");
                         say("edited");
                         return PlayResult::done();
                     }});
    if (sync) {
        // The status panel is the front page's: going back to it leaves the screen, which stores the edit.
        steps.push_back(closedDuringSynchronisation(play));
    } else {
        steps.push_back(closedWhenSettled(play, "closing on the other data"));
    }
    play->start(std::move(steps));
}

void sectionShow(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "section-show");
    std::vector<PlayStep> steps{splitViewStep()};
    for (auto& s : otherDataOfBarSol())
        steps.push_back(std::move(s));
    steps.push_back({"the e-mail shown", [play = PlayRef(play)](PlayRun& run) {
                         auto* field = emailField(run);
                         if (!field)
                             return PlayResult::failed("the other data shows no e-mail field");
                         say("email " + field->text().toStdString());
                         const auto row = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kBarSol);
                         say(std::string("pending ") + (row && row->isPending() ? "1" : "0"));
                         closeWindow(play, run);
                         return PlayResult::done();
                     }});
    play->start(std::move(steps));
}

// The program opens the back end's action plans only from a distributor's section menu, in a web container with
// the distributor and the user in its address; no control presents this screen with this page, so the scenario
// presents it itself.
void webView(app::KolvaetApp& app) {
    const char* port = std::getenv("KOLVAET_E2E_HTTPS_PORT");
    const std::string url = std::string("https://127.0.0.1:") + (port ? port : "0") +
                            "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/planesAccion.html";
    auto play = std::make_shared<ScenarioPlay>(app, "web-view");
    play->start({connectedStep(), {"the web view", [url](PlayRun& run) {
                                       auto screen = app::YxWebViewViewController::initWithURL(url);
                                       app::play::navigatorOf(run).present(screen, ui::Presentation::fullScreen());
                                       if (!screen->webView()) {
                                           say("no web view");
                                           return PlayResult::done();
                                       }
                                       gReporting = std::make_unique<ReportingDelegate>(screen);
                                       screen->webView()->setDelegate(gReporting.get());
                                       say("web view open");
                                       return PlayResult::done();
                                   }}});
}

// The window closed, as the last step of a scenario.
PlayStep closedStep(const std::shared_ptr<ScenarioPlay>& play) {
    return {"closing", [play = PlayRef(play)](PlayRun& run) {
                closeWindow(play, run);
                return PlayResult::done();
            }};
}

// The application's clock, whose wall time can be held at one instant for a while (the monotonic clock runs on).
class HeldWallClock final : public platform::Clock {
  public:
    explicit HeldWallClock(const platform::Clock& base) : base_(base) {}
    platform::Date now() const override {
        const double held = held_.load();
        return std::isnan(held) ? base_.now() : platform::Date::fromTimeIntervalSince1970(held);
    }
    uint64_t monotonicNanoseconds() const override { return base_.monotonicNanoseconds(); }
    void hold(double secondsSince1970) { held_.store(secondsSince1970); }
    void release() { held_.store(std::nan("")); }

  private:
    const platform::Clock& base_;
    std::atomic<double> held_{std::nan("")};
};

// The number of Bar Sol's contact of this first name that waits to be sent; none while there is none.
std::optional<std::u16string> newContactNumber(const std::u16string& first) {
    auto& db = *kolva::ZYR_KOLVAKOLVADB::instance();
    const auto connection = db.getConnectionWrapper();
    const auto statement = connection->prepareStatement(
        u"select \"a\" from kolva_1_0_pdv_contact_person where \"h\" = '0000100001' and \"pending\" = 1 and "
        u"\"b\" = ?");
    statement->setString(1, u"b", first);
    const auto result = statement->executeQuery();
    std::optional<std::u16string> number;
    if (result->next())
        number = result->getString(1, u"a");
    result->close();
    statement->close();
    connection->releaseToPool();
    return number;
}

// `wallClock` outlives the application, whose context may name it.
void newContact(app::KolvaetApp& app, HeldWallClock& wallClock) {
    const QString first = QString::fromStdString(envText("KOLVAET_E2E_CONTACT"));
    // Installed before the event loop runs, on the main thread, where the screens read the context's clock.
    HeldWallClock* clock = nullptr;
    std::optional<double> at;
    if (const std::string text = envText("KOLVAET_E2E_CONTACT_AT"); !text.empty()) {
        at = platform::readDoubleValueC(text);
        clock = &wallClock;
        app::AppContext::current().clock = clock;
    }
    auto play = std::make_shared<ScenarioPlay>(app, "new-contact");
    std::vector<PlayStep> steps{connectedStep()};
    for (auto& s : contactsOfBarSol())
        steps.push_back(std::move(s));
    struct Typing {
        int phase = 0;
        app::play::Settle settled;
    };
    auto typing = std::make_shared<Typing>();
    steps.push_back({"the new contact", [typing, first, clock, at](PlayRun& run) {
                         auto& nav = app::play::navigatorOf(run);
                         const auto modals = nav.modals();
                         const auto editor =
                             modals.empty() ? nullptr : std::dynamic_pointer_cast<app::PVContactDetail>(modals.back());
                         if (!typing->settled())
                             return PlayResult::wait();
                         switch (typing->phase) {
                             case 0: {
                                 const auto contacts = app::play::top<app::PVContact>(run, ui::Pane::detail);
                                 if (!contacts || !app::play::tapButton(nav.viewFor(contacts), "newContact"))
                                     return PlayResult::wait();
                                 typing->phase = 1;
                                 return PlayResult::wait();
                             }
                             case 1: {
                                 auto* name = app::play::shownField(run, app::PVContactDetail::kNombre);
                                 auto* last = app::play::shownField(run, app::PVContactDetail::kApellido);
                                 if (!editor || !name || !last || !name->lineEdit() || !last->lineEdit())
                                     return PlayResult::wait();
                                 app::play::tap(name->lineEdit(), name->lineEdit()->rect().center());
                                 app::play::replaceText(name->lineEdit(), first);
                                 app::play::tap(last->lineEdit(), last->lineEdit()->rect().center());
                                 app::play::replaceText(last->lineEdit(), QStringLiteral("Nuevo"));
                                 typing->phase = 2;
                                 return PlayResult::wait();
                             }
                             case 2:
                                 if (clock && at)
                                     clock->hold(*at);
                                 if (!editor || !app::play::tapButton(nav.viewFor(editor), "hecho"))
                                     return PlayResult::failed("the contact editor shows no \"Hecho\"");
                                 typing->phase = 3;
                                 return PlayResult::wait();
                             default: {
                                 if (editor)
                                     return PlayResult::wait();
                                 // The editor saves once it has gone: the clock is held until the row is there.
                                 const auto number = newContactNumber(first.toStdU16String());
                                 if (!number)
                                     return PlayResult::wait();
                                 if (clock)
                                     clock->release();
                                 say("contact typed " + platform::u8(*number));
                                 return PlayResult::done();
                             }
                         }
                     }});
    steps.push_back(app::play::synchronisationStep());
    steps.push_back(closedStep(play));
    play->start(std::move(steps));
}

// Once connected: "Bar Sol"'s contact persons, "Eliminar", and the row's own "Eliminar" of the contact with the
// first name $KOLVAET_E2E_CONTACT; then the window closed.
void deleteContact(app::KolvaetApp& app) {
    const std::u16string first = platform::u16(envText("KOLVAET_E2E_CONTACT"));
    auto play = std::make_shared<ScenarioPlay>(app, "delete-contact");
    std::vector<PlayStep> steps{connectedStep()};
    for (auto& s : contactsOfBarSol())
        steps.push_back(std::move(s));
    struct Deleting {
        bool deleteMode = false;
        app::play::Settle settled;
    };
    auto deleting = std::make_shared<Deleting>();
    steps.push_back({"the contact deleted", [deleting, first](PlayRun& run) {
                         auto& nav = app::play::navigatorOf(run);
                         const auto contacts = app::play::top<app::PVContact>(run, ui::Pane::detail);
                         if (!deleting->settled() || !contacts)
                             return PlayResult::wait();
                         QWidget* view = nav.viewFor(contacts);
                         if (!deleting->deleteMode) {
                             if (!app::play::tapButton(view, "deleteMode"))
                                 return PlayResult::wait();
                             deleting->deleteMode = true;
                             return PlayResult::wait();
                         }
                         const auto& rows = contacts->contactos();
                         std::size_t row = 0;
                         while (row < rows.size() && rows[row].values.nombre != first)
                             ++row;
                         if (row == rows.size())
                             return PlayResult::failed("the list shows no contact " + platform::u8(first));
                         std::vector<QPushButton*> buttons;
                         for (auto* b : view ? view->findChildren<QPushButton*>(QStringLiteral("deleteContact"))
                                             : QList<QPushButton*>())
                             if (b->isVisible())
                                 buttons.push_back(b);
                         if (buttons.size() != rows.size())
                             return PlayResult::wait();
                         app::play::tapButton(buttons[row]);
                         say("contact deleted " + platform::u8(first));
                         return PlayResult::done();
                     }});
    steps.push_back(closedWhenSettled(play, "closing on the contacts"));
    play->start(std::move(steps));
}

void synchronise(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "sync");
    play->start({connectedStep(), app::play::synchronisationStep(), closedStep(play)});
}

// Waits until the file named by $KOLVAET_E2E_GO exists: the test's moment (a back end stopped meanwhile).
PlayStep goFileStep() {
    return {"the test's go", [file = envText("KOLVAET_E2E_GO")](PlayRun&) {
                std::error_code ec;
                if (file.empty() || !std::filesystem::exists(file, ec))
                    return PlayResult::wait();
                say("go");
                return PlayResult::done();
            }};
}

// The user's synchronisation from the front page; the sheet's "Cerrar" tapped once its run is under way.
PlayStep closedWhileSynchronising() {
    PlayStep s = app::play::synchronisationStep();
    auto tapped = std::make_shared<bool>(false);
    s.poll = [poll = std::move(s.poll), tapped](PlayRun& run) {
        const PlayResult result = poll(run);
        auto& nav = app::play::navigatorOf(run);
        const auto modals = nav.modals();
        const auto sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<app::XoSincronizacion>(modals.back());
        if (*tapped || !sheet || !sheet->running())
            return result;
        *tapped = true;
        auto* view = app::play::shownView<app::shellqt::ManualSyncWidget>(run, sheet);
        if (!view || !app::play::tapButton(view->closeButton()))
            return PlayResult::failed("the synchronisation sheet shows no \"Cerrar\" to tap");
        const auto after = nav.modals();
        const bool gone = std::find(after.begin(), after.end(), sheet) == after.end();
        say(gone && sheet->running() ? "sheet closed while synchronising" : "sheet still shown after Cerrar");
        return PlayResult::wait();
    };
    return s;
}

void synchroniseAndClose(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "sync-close");
    play->start({connectedStep(), goFileStep(), closedWhileSynchronising(), closedStep(play)});
}

constexpr char16_t kElGrifo[] = u"0000100004";

void commentEdit(app::KolvaetApp& app) {
    const QString text = QString::fromStdString(envText("KOLVAET_E2E_COMMENT"));
    auto play = std::make_shared<ScenarioPlay>(app, "comment-edit");
    auto pdv = std::make_shared<app::play::PdvPlayState>();
    std::vector<PlayStep> steps{connectedStep()};
    for (auto& s : app::play::selectPointOfSale(pdv, u"Cervecería El Grifo", ""))
        steps.push_back(std::move(s));
    steps.push_back(app::play::containerStep(pdv));
    steps.push_back(openSectionStep(app::detail_texts::kInformacionGeneral, app::pdv_screens::kGeneralInformation));
    steps.push_back(openSectionStep(app::detail_texts::kComentarioMenu, app::PVComment::kClassName));
    steps.push_back({"the comment typed", [text](PlayRun& run) {
                         auto* field = app::play::shownField(run, app::PVComment::kTextField);
                         QWidget* edit = field ? (field->textEdit() ? static_cast<QWidget*>(field->textEdit())
                                                                    : static_cast<QWidget*>(field->lineEdit()))
                                               : nullptr;
                         if (!edit)
                             return PlayResult::wait();
                         app::play::tap(edit, edit->rect().center());
                         app::play::replaceText(edit, text);
                         if (field->text() != text)
                             return PlayResult::failed("the comment shows \"" + field->text().toStdString() + "\"");
                         say("comment typed");
                         return PlayResult::done();
                     }});
    steps.push_back(closedWhenSettled(play, "closing on the comment"));
    play->start(std::move(steps));
}

// The table path of the list's row of this point of sale, none while it lists none.
std::optional<ui::IndexPath> listRowOf(const app::PVRootView& list, const std::u16string& key) {
    for (int s = 0; s < list.numberOfSections(); ++s)
        for (int r = 0; r < list.numberOfRows(s); ++r)
            if (const app::PdvRow* row = list.rowAt({s, r}); row && row->key == key)
                return ui::IndexPath{s, r};
    return std::nullopt;
}

void deduplicate(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "dedup");
    auto pdv = std::make_shared<app::play::PdvPlayState>();
    std::vector<PlayStep> steps{connectedStep()};
    for (auto& s : app::play::selectPointOfSale(pdv, u"Bar Sol", ""))
        steps.push_back(std::move(s));
    struct Merging {
        int phase = 0;
        QPointF at;
        std::chrono::steady_clock::time_point pressed;
        app::play::Settle settled;
    };
    auto merging = std::make_shared<Merging>();
    steps.push_back({"the merge", [pdv, merging](PlayRun& run) {
                         auto& nav = app::play::navigatorOf(run);
                         auto* table = app::play::shownTable(run, pdv->list);
                         if (!table)
                             return PlayResult::wait();
                         const auto selection = app::play::top<app::PVControllerMultiSelect>(run, ui::Pane::detail);
                         switch (merging->phase) {
                             case 0: {  // Bar Sol held down, as a finger holds it
                                 const auto row = listRowOf(*pdv->list, kBarSol);
                                 if (!merging->settled() || !row)
                                     return PlayResult::wait();
                                 const auto r = table->rectFor(*row);
                                 if (!r)
                                     return PlayResult::failed("the list shows no row of Bar Sol");
                                 table->scrollArea()->ensureVisible(static_cast<int>(r->center().x()),
                                                                    static_cast<int>(r->center().y()));
                                 merging->at = r->center();
                                 QMouseEvent press(QEvent::MouseButtonPress, merging->at,
                                                   table->canvas()->mapToGlobal(merging->at), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier);
                                 QCoreApplication::sendEvent(table->canvas(), &press);
                                 merging->pressed = std::chrono::steady_clock::now();
                                 merging->phase = 1;
                                 return PlayResult::wait();
                             }
                             case 1: {  // let go once the hold is a long press
                                 if (std::chrono::steady_clock::now() - merging->pressed <
                                     std::chrono::milliseconds(ui::qt::TableWidget::kLongPressMs + 200))
                                     return PlayResult::wait();
                                 QMouseEvent release(QEvent::MouseButtonRelease, merging->at,
                                                     table->canvas()->mapToGlobal(merging->at), Qt::LeftButton,
                                                     Qt::NoButton, Qt::NoModifier);
                                 QCoreApplication::sendEvent(table->canvas(), &release);
                                 merging->phase = 2;
                                 return PlayResult::wait();
                             }
                             case 2: {  // El Grifo tapped into the selection
                                 if (!selection || !merging->settled())
                                     return PlayResult::wait();
                                 const auto row = listRowOf(*pdv->list, kElGrifo);
                                 if (!row || !app::play::clickRow(table, *row))
                                     return PlayResult::failed("the list shows no row of Cervecería El Grifo");
                                 merging->phase = 3;
                                 return PlayResult::wait();
                             }
                             case 3:
                                 if (!selection || !merging->settled())
                                     return PlayResult::wait();
                                 if (selection->keys() != std::vector<std::u16string>{kBarSol, kElGrifo})
                                     return PlayResult::failed("the selection is not Bar Sol and El Grifo");
                                 if (!app::play::tapButton(nav.viewFor(selection), QStringLiteral("Deduplicar")))
                                     return PlayResult::failed("the selection shows no \"Deduplicar\"");
                                 merging->phase = 4;
                                 return PlayResult::wait();
                             default:
                                 if (listRowOf(*pdv->list, kElGrifo) || !merging->settled())
                                     return PlayResult::wait();
                                 say("merged");
                                 return PlayResult::done();
                         }
                     }});
    steps.push_back(closedWhenSettled(play, "closing after the merge"));
    play->start(std::move(steps));
}

void comments(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "comments");
    play->start({splitViewStep(), {"the comment rows", [play = PlayRef(play)](PlayRun& run) {
                                       auto& db = *kolva::ZYR_KOLVAKOLVADB::instance();
                                       const auto connection = db.getConnectionWrapper();
                                       const auto statement = connection->prepareStatement(
                                           u"select \"a\", \"c\", \"pending\" from kolva_1_0_pdv_comment "
                                           u"where \"a\" in ('0000100001', '0000100004') order by \"a\", \"b\"");
                                       const auto result = statement->executeQuery();
                                       while (result->next())
                                           say("comment " + platform::u8(result->getString(1, u"a").value_or(u"")) +
                                               " " + platform::u8(result->getString(2, u"c").value_or(u"")) +
                                               " pending " +
                                               platform::u8(result->getString(3, u"pending").value_or(u"?")));
                                       result->close();
                                       statement->close();
                                       connection->releaseToPool();
                                       closeWindow(play, run);
                                       return PlayResult::done();
                                   }}});
}

void contacts(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "contacts");
    play->start({splitViewStep(), {"the contact rows", [play = PlayRef(play)](PlayRun& run) {
                                       auto& db = *kolva::ZYR_KOLVAKOLVADB::instance();
                                       const auto connection = db.getConnectionWrapper();
                                       const auto statement = connection->prepareStatement(
                                           u"select \"b\", \"c\", \"pending\" from kolva_1_0_pdv_contact_person "
                                           u"where \"h\" = '0000100001'");
                                       const auto result = statement->executeQuery();
                                       while (result->next())
                                           say("contact " + platform::u8(result->getString(1, u"b").value_or(u"")) +
                                               " " + platform::u8(result->getString(2, u"c").value_or(u"")) +
                                               " pending " +
                                               platform::u8(result->getString(3, u"pending").value_or(u"?")));
                                       result->close();
                                       statement->close();
                                       connection->releaseToPool();
                                       closeWindow(play, run);
                                       return PlayResult::done();
                                   }}});
}

template <typename Db>
std::string rowsOf(Db& db, const std::u16string& table) {
    try {
        const auto connection = db.getConnectionWrapper();
        const auto statement = connection->prepareStatement(u"select count(*) from " + table);
        const auto result = statement->executeQuery();
        std::string n = "none";
        if (result->next())
            n = platform::u8(result->getString(1, u"n").value_or(u"none"));
        result->close();
        statement->close();
        connection->releaseToPool();
        return n;
    } catch (const std::exception& e) {
        return std::string("error ") + e.what();
    }
}

void rows(app::KolvaetApp& app) {
    auto play = std::make_shared<ScenarioPlay>(app, "rows");
    play->start({connectedStep(),
                 {"the row counts", [play = PlayRef(play)](PlayRun& run) {
                      auto& kolvaDb = *kolva::ZYR_KOLVAKOLVADB::instance();
                      auto& cmktDb = *cmkt::ZYR_CMKTCMKTDB::instance();
                      for (const char16_t* table : {u"kolva_1_0_pdv_ldctrl", u"kolva_1_0_pdv_head_ldctrl",
                                                    u"kolva_1_0_frente_ventas_cust", u"kolva_1_0_horeca_channel_cust"})
                          say("rows " + platform::u8(table) + " " + rowsOf(kolvaDb, table));
                      for (const char16_t* table : {u"cmkt_1_0_action_ldctrl", u"cmkt_1_0_lead_ldctrl"})
                          say("rows " + platform::u8(table) + " " + rowsOf(cmktDb, table));
                      if (const auto p = play.lock())
                          p->end();
                      run.app().window().close();
                      return PlayResult::done();
                  }}});
}

// The KOLVA database's files as on a full file system (ENOSPC) or one that refuses their writes (EACCES): a new one
// (its temporary file, which each open makes) cannot be written, nor can any write of the open database; the other
// databases as they are.
void failTheWrites(bool refused) {
    const auto kolva = [](const std::string& path) { return path.find("KOLVA1_0") != std::string::npos; };
    const int errnum = refused ? EACCES : ENOSPC;
    cvDbFileSetTestCreateFault([kolva, errnum](const std::string& path) { return kolva(path) ? errnum : 0; });
    const auto failing = faultWrapper(FaultPlan{refused ? FaultKind::FailEacces : FaultKind::FailEnospc, 1, true},
                                      std::make_shared<FaultCounters>());
    cvDbSetTestFileWrapper([kolva, failing](std::unique_ptr<CVDbFile> file) {
        return kolva(file->Path()) ? failing(std::move(file)) : std::move(file);
    });
}

// `accept`: the alert's only button is tapped, and the program must end by itself; else the window is closed.
void fullDisk(app::KolvaetApp& app, bool accept) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, &app, accept] {
        auto& alerts = app.window().alerts();
        const auto alert = alerts.visibleAlert();
        if (!alert)
            return;
        timer->stop();
        timer->deleteLater();
        say("alert " + platform::u8(alert->title) + ": " + platform::u8(alert->message));
        std::string labels;
        for (const auto* button : alerts.visibleButtons())
            labels += (labels.empty() ? "" : "|") + button->text().toStdString();
        say("buttons " + labels);
        if (accept && !alerts.visibleButtons().empty()) {
            say("accepting");
            app::play::tapButton(alerts.visibleButtons().front());
            return;
        }
        say("closing");
        app.window().close();
    });
    timer->start(app::SequencePlayer::kPollMilliseconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr
            << "usage: app_e2e_scenario_app manual-sync|web-view|rows|section-edit|section-show|full-disk[-accept]|"
               "refused-writes|new-contact|delete-contact|sync|sync-close|contacts|comment-edit|dedup|comments "
               "[kolvaet-app options]\n";
        return 2;
    }
    const std::string scenario = argv[1];
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    if (scenario == "full-disk" || scenario == "full-disk-accept" || scenario == "refused-writes")
        failTheWrites(scenario == "refused-writes");
    // The scenarios run without --today: the application's clock is the system's.
    HeldWallClock wallClock(platform::Clock::system());
    return app::runKolvaetApp(count, args.data(), [&scenario, &wallClock](app::KolvaetApp& app) {
        if (scenario == "manual-sync")
            manualSync(app);
        else if (scenario == "web-view")
            webView(app);
        else if (scenario == "rows")
            rows(app);
        else if (scenario == "section-edit")
            sectionEdit(app);
        else if (scenario == "section-show")
            sectionShow(app);
        else if (scenario == "full-disk" || scenario == "full-disk-accept" || scenario == "refused-writes")
            fullDisk(app, scenario == "full-disk-accept");
        else if (scenario == "new-contact")
            newContact(app, wallClock);
        else if (scenario == "delete-contact")
            deleteContact(app);
        else if (scenario == "sync")
            synchronise(app);
        else if (scenario == "sync-close")
            synchroniseAndClose(app);
        else if (scenario == "contacts")
            contacts(app);
        else if (scenario == "comment-edit")
            commentEdit(app);
        else if (scenario == "dedup")
            deduplicate(app);
        else if (scenario == "comments")
            comments(app);
        else
            say("unknown scenario " + scenario);
    });
}
