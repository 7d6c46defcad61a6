// A device's life against the demo back end, through the application's real start-up: the first start on an empty
// home with the demo settings imported (registration, connection, the pushed settings, both subscriptions, the full
// synchronisation, the change control, the reset operations answered by the back end, the completion recorded and
// the split view), the rows the data set gives the demo user, a second start that shows the split view right after
// the database check (its front page connected with nothing pending, then a change typed into a point of sale's
// other data and sent by the manual synchronisation that the front page's status panel starts; the application
// object then goes without the terminate hooks and stops its connection itself),
// and a start after the server raised the data-model version, which shows the update alert.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtWidgets/QLabel>

#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/XoOperaciones.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSincronizacion.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace first_start {
namespace {

namespace fs = std::filesystem;

// Whether a label of the window shows a text holding this piece.
bool windowShows(KolvaetApp& app, const QString& piece) {
    for (const QLabel* label : app.window().findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(piece))
            return true;
    return false;
}

// The device's home and the back end's folder side by side in one folder of the run.
class FirstStart : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("firststart"); }
    std::unique_ptr<demobackend::DemoBackend> startBackend(const std::string& dataModelVersion,
                                                           uint16_t messagingPort = 0) {
        auto options = demobackend::demoTestOptions(root_ / "backend", testsupport::localToday());
        options.stateFile = root_ / "backend" / "state.json";
        options.dataModelVersion = dataModelVersion;
        options.messagingPort = messagingPort;
        return std::make_unique<demobackend::DemoBackend>(options);
    }
    static size_t splitViewPanes(KolvaetApp& app) {
        return app.window().navigator().stack(ui::Pane::detail).size();
    }
};

// Counts of notifications by name while it lives.
class Posted {
  public:
    explicit Posted(std::initializer_list<const char16_t*> names) {
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char16_t* name : names) {
            const std::u16string n(name);
            counts_[n] = 0;
            observers_.emplace_back(center, center.addObserver(n, nullptr, [this, n](const platform::Notification&) {
                                        ++counts_[n];
                                    }));
        }
    }
    int operator[](const char16_t* name) const { return counts_.at(std::u16string(name)); }

  private:
    std::map<std::u16string, int> counts_;
    std::vector<platform::ScopedObserver> observers_;
};

TEST_F(FirstStart, ADevicesFirstStartSecondStartAndANewerDataModel) {
    auto backend = startBackend("1.0");
    const uint16_t messagingPort = backend->messagingPort();
    {
        const fs::path settings = root_ / "demo-settings.json";
        backend->writeSettings(settings);
        std::ostringstream out, err;
        ASSERT_EQ(importSettings(settings.string(), out, err), 0) << err.str();
        resetHome();
    }

    // First start: everything from the registration to the split view.
    {
        Posted posted({u"ZYRConnectSuccess", u"SYNC_KZ01_COMPLETED", u"XoDailySincError"});
        KolvaetApp app(AppOptions{});
        // The first start's loading overlay covers the start screen while the reset operations run: it is still
        // there when the first full synchronisation is announced as completed.
        bool overlayOverStartScreen = false;
        auto& center = platform::NotificationCenter::defaultCenter();
        platform::ScopedObserver overlayCheck(
            center, center.addObserver(std::u16string(u"ControllerSync"), nullptr, [&](const platform::Notification&) {
                if (overlayOverStartScreen || splitViewPanes(app) != 0 ||
                    !windowShows(app, QString::fromUtf8("Sincronización diaria de los datos. Por favor no cierre")))
                    return;
                overlayOverStartScreen = true;
                app.window().grab().save(QStringLiteral("first-start-overlay.png"));
            }));
        app.start();
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return splitViewPanes(app) == 1; }, 240))
            << "the first start did not reach the split view";
        EXPECT_TRUE(overlayOverStartScreen) << "no loading overlay over the start screen";
        EXPECT_EQ(app.window().alerts().visibleCount(), 0);
        EXPECT_GE(posted[u"ZYRConnectSuccess"], 2) << "connection 103";
        EXPECT_EQ(posted[u"SYNC_KZ01_COMPLETED"], 1);
        EXPECT_EQ(posted[u"XoDailySincError"], 0);
        EXPECT_EQ(XoSettingController::obtenerZYRVersion(), u"1.0") << "the pushed custom 3, kept";
        auto& defaults = platform::UserDefaults::standard();
        EXPECT_GT(defaults.doubleForKey(constants::kLastAllSync), 0.0) << "the completion recorded";
        EXPECT_GT(defaults.doubleForKey(constants::kLastActSync), 0.0);
        EXPECT_EQ(defaults.stringForKey(u"old_syn_user"), u"JGARCIA");

        // The reset operations went up and each was answered without an exception.
        std::vector<std::string> resets;
        for (const auto& replay : backend->replays()) {
            EXPECT_EQ(replay.exception, "") << replay.operation;
            resets.push_back(replay.operation);
        }
        EXPECT_EQ(resets, (std::vector<std::string>{"RESET_ACTION_LDCTRL", "RESET_LEAD_LDCTRL", "PDV_HEAD_LDCTRL_RESET",
                                                     "PDV_LDCTRL_RESET"}));
        EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();

        // The data set's rows for the demo user, as the files of the data set give them.
        auto& kolvaDb = *kolva::ZYR_KOLVAKOLVADB::instance();
        auto& cmktDb = *cmkt::ZYR_CMKTCMKTDB::instance();
        struct Expected {
            const char16_t* table;
            int64_t rows;
        };
        const Expected kolvaRows[] = {
            {u"kolva_1_0_pdv_ldctrl", 8},          {u"kolva_1_0_pdv_head_ldctrl", 8},
            {u"kolva_1_0_frente_ventas_cust", 5},  {u"kolva_1_0_horeca_channel_cust", 6},
            {u"kolva_1_0_payment_form_voq_cust", 4},
        };
        for (const auto& e : kolvaRows)
            EXPECT_EQ(testing::countWith(kolvaDb, u"select count(*) from " + std::u16string(e.table)), e.rows)
                << platform::u8(e.table);
        // The commercial-action and lead load controls that the resets created, completed by the back end.
        const Expected cmktRows[] = {
            {u"cmkt_1_0_action_ldctrl", 1},
            {u"cmkt_1_0_lead_ldctrl", 41 + 1},  // the data set's 41 for the demo user and the reset's row
        };
        for (const auto& e : cmktRows)
            EXPECT_EQ(testing::countWith(cmktDb, u"select count(*) from " + std::u16string(e.table)), e.rows)
                << platform::u8(e.table);
        EXPECT_FALSE(kolvaDb.hasPendingOperations()) << "nothing left to send";
        EXPECT_FALSE(cmktDb.hasPendingOperations());
        // The front page says so, and its status panel counts nothing pending.
        ASSERT_TRUE(app.frontPage());
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [&] { return app.frontPage()->statusConnect()->textInfo().text() == u"Conectado con servidor OnLine"; },
            60))
            << platform::u8(app.frontPage()->statusConnect()->textInfo().text());
        EXPECT_EQ(XoOperaciones::obtenerOperacionesPendientes(), 0);
        ui::AppLifecycle::prepareToTerminate();  // as the program ends: the connection stops
    }
    resetHome();

    // Second start: the split view comes right after the database check, before the connection.
    {
        Posted posted({u"ZYRConnectSuccess"});
        int connectedAtSplitView = -1;
        KolvaetApp app(AppOptions{});
        app.start();
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                if (splitViewPanes(app) == 1 && connectedAtSplitView < 0)
                    connectedAtSplitView = posted[u"ZYRConnectSuccess"];
                return connectedAtSplitView >= 0;
            },
            120));
        EXPECT_EQ(connectedAtSplitView, 0);
        // Then the start-up connects as before, with the split view staying.
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return posted[u"ZYRConnectSuccess"] > 0; }, 120));
        EXPECT_EQ(splitViewPanes(app), 1u);

        // A change typed into a screen: an existing point of sale's telephone in its other data, recorded as the
        // section goes with the menu pane's way back to its grid.
        const auto container = openPointOfSale(app, u"0000100001");
        ASSERT_TRUE(container) << "\"Bar Sol\" did not open from \"Mis Clientes\"";
        ASSERT_TRUE(tapRowReading(app, container->agrup(), detail_texts::kInformacionGeneral));
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto stack = app.window().navigator().stack(ui::Pane::master);
                const auto menu = std::dynamic_pointer_cast<PVController>(stack.back());
                return menu && viewShowing(app, menu->agrup());
            },
            10))
            << "the point of sale's menu did not come to the menu pane";
        testing::settle();
        const auto menu = std::dynamic_pointer_cast<PVController>(app.window().navigator().stack(ui::Pane::master).back());
        ASSERT_TRUE(tapRowReading(app, menu->agrup(), detail_texts::kOtrosDatos));
        std::shared_ptr<PVOther> otherData;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto stack = app.window().navigator().stack(ui::Pane::detail);
                otherData = std::dynamic_pointer_cast<PVOther>(stack.back());
                return otherData && viewShowing(app, otherData);
            },
            10))
            << "\"Otros datos\" did not open";
        testing::settle();
        ASSERT_TRUE(typeInto(viewShowing(app, otherData), PVOther::kTelefonoField, u"911999999"));
        otherData.reset();
        backToMenu(app);
        testing::settle();
        const auto other = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(u"0000100001");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->TEL_NUMBER(), u"911999999");
        EXPECT_EQ(XoOperaciones::obtenerOperacionesPendientes(), 1);

        // The manual synchronisation sends it, with its point of sale's replay row: the back end answers that row
        // once, and nothing is pending.
        const auto pointOfSaleReplays = [&] {
            size_t n = 0;
            for (const auto& replay : backend->replays())
                n += replay.component == "KOLVA.PDV_rs" && replay.exception.empty() ? 1 : 0;
            return n;
        };
        const size_t before = pointOfSaleReplays();
        synchronize(app);
        EXPECT_EQ(pointOfSaleReplays(), before + 1);

        EXPECT_EQ(XoOperaciones::obtenerOperacionesPendientes(), 0);
        EXPECT_FALSE(kolva::ZYR_KOLVAKOLVADB::instance()->hasPendingOperations());
        EXPECT_EQ(objectlayer::ZYRApplicationImpl::getInstance()->connectionStatus(), 103);
        // The application object goes without the terminate hooks: it stops the connection itself.
    }
    EXPECT_NE(objectlayer::ZYRApplicationImpl::getInstance()->connectionStatus(), 103);
    resetHome();

    // The server now asks for data model 9.0: the next start shows the update alert.
    backend.reset();
    backend = startBackend("9.0", messagingPort);
    {
        Posted posted({u"ZYRMODELERRORVERSION"});
        KolvaetApp app(AppOptions{});
        app.start();
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return posted[u"ZYRMODELERRORVERSION"] > 0; }, 120))
            << "no update alert";
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return windowShows(app, QStringLiteral("Nueva Versión: 9.0")); }, 240))
            << "the update alert's new version";
        EXPECT_TRUE(windowShows(app, QStringLiteral("Versión Actual: 1.0")));
        ui::AppLifecycle::prepareToTerminate();
    }
}

}  // namespace
}  // namespace first_start
}  // namespace app
