// A visit for "Bar Sol" created from its activity tab after the first start on an empty home: the wizard records
// it with two objectives, the detail opened through the menu takes two results and the three comments, and a
// manual synchronisation sends the creation with its children, which come back under the server's key.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/shell/RootViewController.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace activity_end_to_end {
namespace {

constexpr char16_t kSol[] = u"0000100001";

std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE> deviceMadeFor(const std::u16string& partner) {
    std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE> found;
    const auto list = kolva::ZYR_KOLVAACTVT_ACTIVE::findByBuinessPartner(partner);
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(list->getObject(i)))
            if (a->ACTVT_CAT() == u"ZP2")
                found = a;
    return found;
}

class ActivityEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("activity"); }
};

TEST_F(ActivityEndToEnd, AVisitCreatedFromThePointOfSaleIsDetailedAndSentWithItsChildren) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // "Agendar Visita" of Bar Sol's activity tab: the wizard in partner mode.
    auto tab = std::make_shared<PVActivities>(std::u16string(kSol));
    tab->setBpRol(u"P");
    navigator.push(ui::Pane::detail, tab, false);
    ui::qt::testing::processFor(0.3);
    auto* agendar = pdvqt::shownControl<QPushButton>(navigator.viewFor(tab), QStringLiteral("Agendar Visita"));
    ASSERT_NE(agendar, nullptr) << "the tab shows \"Agendar Visita\"";
    QTest::mouseClick(agendar, Qt::LeftButton);
    ui::qt::testing::processUntil(
        [&] { return std::dynamic_pointer_cast<XoCreacionActividad>(navigator.popover()) != nullptr; }, 10);
    auto wizard = std::dynamic_pointer_cast<XoCreacionActividad>(navigator.popover());
    ASSERT_TRUE(wizard) << "the tab opens the creation wizard";
    ASSERT_NE(wizard->tipoSeleccionado(), nullptr);
    EXPECT_EQ(wizard->tipoSeleccionado()->code, u"ZP10");
    picture(app, "activity-wizard.png");
    wizard->pickDate(app::play::nextWorkingDayAtTen());
    const auto objectivesRow = std::find(wizard->camposOtrosDatos().begin(), wizard->camposOtrosDatos().end(),
                                         std::u16string(creation_fields::kObjectives));
    ASSERT_NE(objectivesRow, wizard->camposOtrosDatos().end());
    wizard->tapField(static_cast<std::size_t>(objectivesRow - wizard->camposOtrosDatos().begin()));
    auto selector = wizard->selector();
    ASSERT_TRUE(selector);
    ASSERT_FALSE(selector->categs().empty());
    ASSERT_GE(selector->categs().size(), 2u);
    selector->select(0, 0);
    selector->select(1, 0);
    selector->cancelSelection();
    ui::qt::testing::processFor(0.3);
    wizard->accionNuevaActividad();
    ui::qt::testing::processUntil([&] { return !app.window().alerts().visibleButtons().empty(); }, 10);
    // Bar Sol has a visit still to plan: the question, answered "Crear".
    const auto buttons = app.window().alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    buttons[1]->click();
    ASSERT_TRUE(ui::qt::testing::processUntil([] { return deviceMadeFor(kSol) != nullptr; }, 30));
    const auto created = deviceMadeFor(kSol);
    const std::u16string localId = created->ACTVT_ID();
    // The rows are recorded off the main thread, the activity first.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(localId)->size() == 2; }, 30));
    EXPECT_EQ(localId.size(), 10u);
    EXPECT_EQ(created->getLastOperation(), u"CREATE_ACTVT");
    navigator.pop(ui::Pane::detail, false);

    // The detail and its menu through the shell's activity navigation.
    auto* menu = dynamic_cast<RootViewController*>(navigator.stack(ui::Pane::master).front().get());
    ASSERT_TRUE(menu);
    menu->navigateToActivity(MenuActivity{MenuActivity::Kind::open, localId, u"E0002"});
    const auto shownDetail = [&] {
        return std::dynamic_pointer_cast<XoActivityDetail>(navigator.stack(ui::Pane::detail).back());
    };
    const auto shownRoot = [&] {
        return std::dynamic_pointer_cast<XoActivityRoot>(navigator.stack(ui::Pane::master).back());
    };
    // Until the navigation has put up both screens with what the checks below read.
    ui::qt::testing::processUntil(
        [&] {
            const auto d = shownDetail();
            const auto r = shownRoot();
            return d && r && d->objetivos().size() == 2 && r->buttonTitle(0).has_value();
        },
        10);
    auto detail = shownDetail();
    ASSERT_TRUE(detail);
    auto root = shownRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(detail->objetivos().size(), 2u);
    EXPECT_EQ(root->buttonTitle(0), std::optional<std::u16string>(u"Detalle del PdV"));
    auto form = detail->actionInsertResu();
    ASSERT_TRUE(form);
    ui::qt::testing::processFor(0.3);
    form->select(0, 0);
    form->select(0, 1);
    form->cancelSelection();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail->resultados().size() == 2; }, 30));
    detail->textChanged(detail_field_ids::kObjectiveComment, u"Revisar el surtido de la terraza");
    detail->textChanged(detail_field_ids::kResultComment, u"Pedido de dos barriles");
    detail->textChanged(detail_field_ids::kNextComment, u"Llevar cartelería nueva");
    picture(app, "activity-detail.png");
    root->actionSalir();
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return kolva::ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(localId)->size() == 3; }, 30));

    synchronize(app);
    bool createSent = false;
    for (const auto& r : backend->replays())
        if (r.operation == "CREATE_ACTVT") {
            EXPECT_EQ(r.exception, "");
            createSent = true;
        }
    EXPECT_TRUE(createSent);
    EXPECT_FALSE(kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(localId)) << "the local id gave way";
    const auto confirmed = deviceMadeFor(kSol);
    ASSERT_TRUE(confirmed);
    EXPECT_NE(confirmed->ACTVT_ID(), localId);
    EXPECT_EQ(kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(confirmed->ACTVT_ID())->size(), 2)
        << "the objectives under the server's key";
    EXPECT_EQ(kolva::ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(confirmed->ACTVT_ID())->size(), 1);
}

}  // namespace
}  // namespace activity_end_to_end
}  // namespace app
