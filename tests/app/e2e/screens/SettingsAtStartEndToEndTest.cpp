// kolvaet-app --settings over the demo back end: the "Configuración" sheet comes first, and once the rep closes
// it, with "Cancelar" or "Guardar", the start goes on as a start without the option does: the start screen's
// status moves past "Iniciando ...", the start-up registers and synchronises, and the split view comes.
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/InitializingView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace settings_at_start {
namespace {

using ui::qt::testing::processUntil;

class SettingsAtStart : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("settings-at-start"); }
    // Starts with the sheet open, closes it with the button of that caption, and follows the start.
    void closeTheSheetWith(const char* caption);

    // "localhost" typed as the server of the open sheet and saved: it is kept, and the start's failure to reach
    // any server is said once the sheet is gone.
    static void saveAServerAndHearTheFailure(KolvaetApp& app, const std::shared_ptr<SettingsSheet>& sheet) {
        auto* view = dynamic_cast<shellqt::SettingsSheetWidget*>(app.window().navigator().viewFor(sheet));
        ASSERT_TRUE(view);
        QLineEdit* server = view->field(QString::fromStdU16String(settings_keys::kServerName));
        ASSERT_TRUE(server);
        QTest::mouseClick(server, Qt::LeftButton);
        QTest::keyClick(server, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(server, QStringLiteral("localhost"));
        ASSERT_TRUE(tap(app, view, QStringLiteral("Guardar")));
        ASSERT_TRUE(processUntil([&] { return shownSheet(app) == nullptr; }, 10))
            << "\"Guardar\" left the sheet open";
        EXPECT_EQ(SettingsStore().load().values[settings_keys::kServerName], u"localhost");
        ASSERT_TRUE(processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 10))
            << "the registration's failure was not said after the sheet";
        const auto alert = app.window().alerts().visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, std::u16string(BALMORID_NONAMEAppDelegate::kRegisterNoNetwork));
    }
    static std::shared_ptr<SettingsSheet> shownSheet(KolvaetApp& app) {
        for (const auto& modal : app.window().navigator().modals())
            if (auto sheet = std::dynamic_pointer_cast<SettingsSheet>(modal))
                return sheet;
        return nullptr;
    }
};

void SettingsAtStart::closeTheSheetWith(const char* caption) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.settings = true;  // kolvaet-app --settings
    KolvaetApp app(options);
    app.start();
    std::shared_ptr<SettingsSheet> sheet;
    ASSERT_TRUE(processUntil([&] { return (sheet = shownSheet(app)) != nullptr; }, 10)) << "no sheet at the start";
    testing::settle();  // the sheet's slide
    auto* view = dynamic_cast<shellqt::SettingsSheetWidget*>(app.window().navigator().viewFor(sheet));
    ASSERT_TRUE(view);
    // The imported settings are what the sheet shows; saving them unchanged keeps the start's server.
    EXPECT_EQ(view->field(QStringLiteral("zyrusername"))->text(), QStringLiteral("JGARCIA"));
    const QString button = QString::fromUtf8(caption);
    ASSERT_TRUE(tap(app, view, button)) << "the sheet shows no \"" << caption << "\"";
    ASSERT_TRUE(processUntil([&] { return shownSheet(app) == nullptr; }, 10))
        << "\"" << caption << "\" left the sheet open";
    // The start goes on: the status moves on from "Iniciando ..." and the split view comes.
    const auto start = app.startScreen();
    ASSERT_TRUE(start);
    EXPECT_TRUE(processUntil(
        [&] { return !app.startScreen() || app.startScreen()->statusText() != std::u16string(u"Iniciando ..."); }, 60))
        << "the start screen still says \"Iniciando ...\" after \"" << caption << "\"";
    ASSERT_TRUE(reachesSplitView(app)) << "no start after \"" << caption << "\"";
    ASSERT_TRUE(app.delegate());
    EXPECT_EQ(app.delegate()->startupRuns(), 1);
    EXPECT_EQ(app.window().navigator().stack(ui::Pane::master).size(), 1u);
}

// One suite each, so that each start runs in a process of its own.
class SettingsAtStartCancelled : public SettingsAtStart {};
class SettingsAtStartSaved : public SettingsAtStart {};

TEST_F(SettingsAtStartCancelled, CancelarGoesOnWithTheStart) { closeTheSheetWith("Cancelar"); }
TEST_F(SettingsAtStartSaved, GuardarGoesOnWithTheStart) { closeTheSheetWith("Guardar"); }

// The start screen's "Configuración" tapped while a start cannot reach its server (the back end gone after the
// import): the registration's failure, whose "Aceptar" ends the application, waits until the rep has left the
// sheet, so that what the rep types there is saved; then it is said.
class SettingsTappedAtAFailingStart : public SettingsAtStart {};

TEST_F(SettingsTappedAtAFailingStart, TheEndingAlertWaitsForTheSheetAndWhatIsTypedThereIsSaved) {
    {
        auto backend = startBackend();
        ASSERT_EQ(importBackendSettings(*backend), "");
    }
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(processUntil([&] { return app.startScreen() != nullptr; }, 10));
    QWidget* start = app.window().navigator().viewFor(app.startScreen());
    auto* button = start ? start->findChild<QAbstractButton*>(QStringLiteral("settingsButton")) : nullptr;
    ASSERT_TRUE(button && button->isVisible()) << "the start screen shows no \"Configuración\"";
    ASSERT_TRUE(click(app, button));
    std::shared_ptr<SettingsSheet> sheet;
    ASSERT_TRUE(processUntil([&] { return (sheet = shownSheet(app)) != nullptr; }, 10)) << "no sheet";
    testing::settle();
    // The start meanwhile finds no server.
    ASSERT_TRUE(app.delegate());
    ASSERT_TRUE(processUntil([&] { return app.delegate()->registrationFailures() > 0; }, 60))
        << "the registration did not fail";
    testing::settle();  // what the failure hands to the main queue
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "an alert came over the open sheet";

    saveAServerAndHearTheFailure(app, sheet);
}

// The same failing start with the rep slower than the server's refusal: the failure's alert covers the start
// screen, its "Configuración" among them. The alert offers the sheet itself; what is typed there is saved, and the
// failure is said again once the sheet is left.
class SettingsFromTheAlertOfAFailingStart : public SettingsAtStart {};

TEST_F(SettingsFromTheAlertOfAFailingStart, ItsConfiguracionOpensTheSheetAndTheAlertComesBackAfterIt) {
    {
        auto backend = startBackend();
        ASSERT_EQ(importBackendSettings(*backend), "");
    }
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 60))
        << "the registration's failure was never said";
    testing::settle();
    const auto buttonOfAlert = [&](const QString& caption) -> QAbstractButton* {
        for (auto* b : app.window().alerts().visibleButtons())
            if (b->text() == caption)
                return b;
        return nullptr;
    };
    auto* configuracion = buttonOfAlert(QStringLiteral("Configuración"));
    ASSERT_TRUE(configuracion) << "the alert over the start screen offers no \"Configuración\"";
    ASSERT_TRUE(click(app, configuracion));
    std::shared_ptr<SettingsSheet> sheet;
    ASSERT_TRUE(processUntil([&] { return (sheet = shownSheet(app)) != nullptr; }, 10)) << "no sheet";
    testing::settle();
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "the alert stayed over the sheet";

    ASSERT_NO_FATAL_FAILURE(saveAServerAndHearTheFailure(app, sheet));
    EXPECT_TRUE(buttonOfAlert(QStringLiteral("Aceptar")));
    EXPECT_TRUE(buttonOfAlert(QStringLiteral("Configuración")));
}

}  // namespace
}  // namespace settings_at_start
}  // namespace app
