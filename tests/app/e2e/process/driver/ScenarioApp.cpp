// app_e2e_scenario_app SCENARIO [kolvaet-app options]: kolvaet-app with one scenario played once the front page
// shows "connected". Every step it reaches is a line "e2e: ..." on standard output.
//   manual-sync   opens the manual synchronisation, starts it and closes the window while it runs
//   web-view      opens the back end's page (https://127.0.0.1:$KOLVAET_E2E_HTTPS_PORT/...) in a web view and
//                 reports the page's status; the test then ends the program
//   rows          prints the row counts of a few tables of both packages ("e2e: rows TABLE N") and closes the
//                 window
//   section-edit  once the split view shows (connected or not): "Bar Sol"'s other-data screen on the detail pane,
//                 its e-mail changed to $KOLVAET_E2E_EMAIL, then the window closed with the screen open; with
//                 $KOLVAET_E2E_SYNC "1" it first waits for the connection and starts the manual synchronisation
//   section-show  once the split view shows: "Bar Sol"'s e-mail as its other-data screen shows it
//                 ("e2e: email TEXT") and whether the row waits to be sent ("e2e: pending 0|1"), then closes
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/main/AppMain.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoStatusConnect.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/WebView.h"

namespace {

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

// Runs `step` every 20 ms until it answers true.
void every20ms(std::function<bool()> step) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

void manualSync(app::KolvaetApp& app) {
    every20ms([&app] {
        if (!connected(app))
            return false;
        say("connected");
        app.frontPage()->realizarSincronizacion();
        for (const auto& modal : app.window().navigator().modals()) {
            if (auto sync = std::dynamic_pointer_cast<app::XoSincronizacion>(modal)) {
                sync->realizarSincronizacion();
                say(sync->running() ? "synchronising" : "not synchronising");
                say("closing");
                app.window().close();
                return true;
            }
        }
        say("no synchronisation screen");
        app.window().close();
        return true;
    });
}

constexpr char16_t kBarSol[] = u"0000100001";

// The split view shows and the package database is open: a start on a registered home shows the split view
// before it opens the databases.
bool splitViewShown(app::KolvaetApp& app) {
    if (app.window().navigator().stack(ui::Pane::detail).empty())
        return false;
    try {
        (void)kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kBarSol);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void sectionEdit(app::KolvaetApp& app) {
    const bool sync = envText("KOLVAET_E2E_SYNC") == "1";
    const std::u16string email = platform::u16(envText("KOLVAET_E2E_EMAIL"));
    every20ms([&app, sync, email] {
        if (!splitViewShown(app) || (sync && !connected(app)))
            return false;
        say("split view");
        auto& navigator = app.window().navigator();
        auto other = std::make_shared<app::PVOther>(kBarSol);
        navigator.push(ui::Pane::detail, other, false);
        other->beginEditing(app::PVOther::kEmailField);
        other->textChanged(app::PVOther::kEmailField, email);
        other->endEditing(app::PVOther::kEmailField);
        say("edited");
        if (sync) {
            app.frontPage()->realizarSincronizacion();
            for (const auto& modal : navigator.modals())
                if (auto screen = std::dynamic_pointer_cast<app::XoSincronizacion>(modal)) {
                    screen->realizarSincronizacion();
                    say(screen->running() ? "synchronising" : "not synchronising");
                }
        }
        say("closing");
        app.window().close();
        return true;
    });
}

void sectionShow(app::KolvaetApp& app) {
    every20ms([&app] {
        if (!splitViewShown(app))
            return false;
        auto other = std::make_shared<app::PVOther>(kBarSol);
        other->viewDidLoad();
        other->viewWillAppear();
        const auto cell = other->cell({0, 1});
        say("email " + platform::u8(cell.field ? cell.field->text : u"(none)"));
        const auto row = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kBarSol);
        say(std::string("pending ") + (row && row->isPending() ? "1" : "0"));
        app.window().close();
        return true;
    });
}

void webView(app::KolvaetApp& app) {
    const char* port = std::getenv("KOLVAET_E2E_HTTPS_PORT");
    const std::string url = std::string("https://127.0.0.1:") + (port ? port : "0") +
                            "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/planesAccion.html";
    every20ms([&app, url] {
        if (!connected(app))
            return false;
        say("connected");
        auto screen = app::YxWebViewViewController::initWithURL(url);
        app.window().navigator().present(screen, ui::Presentation::fullScreen());
        if (!screen->webView()) {
            say("no web view");
            return true;
        }
        gReporting = std::make_unique<ReportingDelegate>(screen);
        screen->webView()->setDelegate(gReporting.get());
        say("web view open");
        return true;
    });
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
    every20ms([&app] {
        if (!connected(app))
            return false;
        say("connected");
        auto& kolvaDb = *kolva::ZYR_KOLVAKOLVADB::instance();
        auto& cmktDb = *cmkt::ZYR_CMKTCMKTDB::instance();
        for (const char16_t* table : {u"kolva_1_0_pdv_ldctrl", u"kolva_1_0_pdv_head_ldctrl",
                                      u"kolva_1_0_frente_ventas_cust", u"kolva_1_0_horeca_channel_cust"})
            say("rows " + platform::u8(table) + " " + rowsOf(kolvaDb, table));
        for (const char16_t* table : {u"cmkt_1_0_action_ldctrl", u"cmkt_1_0_lead_ldctrl"})
            say("rows " + platform::u8(table) + " " + rowsOf(cmktDb, table));
        app.window().close();
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: app_e2e_scenario_app manual-sync|web-view|rows|section-edit|section-show [kolvaet-app "
                     "options]\n";
        return 2;
    }
    const std::string scenario = argv[1];
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    return app::runKolvaetApp(count, args.data(), [&scenario](app::KolvaetApp& app) {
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
        else
            say("unknown scenario " + scenario);
    });
}
