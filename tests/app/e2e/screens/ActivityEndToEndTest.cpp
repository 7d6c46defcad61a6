// A visit for "Bar Sol" created from its activity tab ("Mis Clientes", its row, "Actividades") after the first start
// on an empty home: the wizard records it with the day tapped in its picker and two objectives, the detail opened
// from the visit's block in "Mi Agenda" takes two results and the three comments typed into their boxes, "Salir"
// stores them, and a manual synchronisation sends the creation with its children, which come back under the
// server's key.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtCore/QDate>
#include <QtCore/QTime>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/activity/CreationRules.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/shell/AppContext.h"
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

class ActivityEndToEnd : public testing::ActivityTouchTest {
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
    auto tab = std::dynamic_pointer_cast<PVActivities>(
        openSectionOf(app, kSol, QStringLiteral("Bar Sol"), activities_texts::kTitle));
    ASSERT_TRUE(tab) << "\"Mis Clientes\", Bar Sol's row and its \"Actividades\" show the activity tab";
    auto* agendar = pdvqt::shownControl<QPushButton>(navigator.viewFor(tab), QStringLiteral("Agendar Visita"));
    ASSERT_NE(agendar, nullptr) << "the tab shows \"Agendar Visita\"";
    ASSERT_TRUE(click(app, agendar));
    ui::qt::testing::processUntil(
        [&] { return std::dynamic_pointer_cast<XoCreacionActividad>(navigator.popover()) != nullptr; }, 10);
    auto wizard = std::dynamic_pointer_cast<XoCreacionActividad>(navigator.popover());
    ASSERT_TRUE(wizard) << "the tab opens the creation wizard";
    ASSERT_NE(wizard->tipoSeleccionado(), nullptr);
    EXPECT_EQ(wizard->tipoSeleccionado()->code, u"ZP10");
    testing::settle();
    picture(app, "activity-wizard.png");
    const auto fieldRow = [&](const char16_t* label) {
        const auto& fields = wizard->camposOtrosDatos();
        return static_cast<int>(std::find(fields.begin(), fields.end(), std::u16string(label)) - fields.begin());
    };
    // The date row opens the picker under the rows: the next working day tapped on its month, 10:00 typed.
    ASSERT_TRUE(tapRow(app, wizard, {2, fieldRow(creation_fields::kDate)})) << "no date row";
    auto* wizardView = viewShowing<activityqt::CreationWizardWidget>(app, wizard);
    ASSERT_TRUE(wizardView);
    auto* picker = shownDatePicker(wizardView);
    ASSERT_TRUE(picker) << "the date row shows no picker";
    const platform::Date planned = app::play::nextWorkingDayAtTen();
    const auto day = *platform::Calendar(AppContext::current().zone()).components(planned);
    ASSERT_TRUE(tapDay(picker->calendar(), QDate(day.year, day.month, day.day)));
    ASSERT_TRUE(typeTime(picker->time(), QTime(10, 0)));
    ASSERT_EQ(wizard->planificacion(), std::optional<platform::Date>(planned)) << "the wizard keeps the day picked";
    // The objectives row: the first objective of each of the first two categories, and "Aceptar".
    ASSERT_TRUE(tapRow(app, wizard, {2, fieldRow(creation_fields::kObjectives)})) << "no objectives row";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return wizard->selector() != nullptr; }, 10));
    auto selector = wizard->selector();
    ASSERT_FALSE(selector->categs().empty());
    ASSERT_GE(selector->categs().size(), 2u);
    activityqt::ObjectiveSelectorWidget* selectorView = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (selectorView = viewShowing<activityqt::ObjectiveSelectorWidget>(app, selector)) != nullptr; },
        10));
    testing::settle();  // the sheet's fade
    ASSERT_GE(selectorView->tables().size(), 2u);
    ASSERT_TRUE(tapRow(app, selectorView->tables()[0]->screen(), {0, 0}));
    ASSERT_TRUE(tapRow(app, selectorView->tables()[1]->screen(), {0, 0}));
    ASSERT_TRUE(click(app, selectorView->titleBar()->button()));  // "Aceptar"
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "\"Aceptar\" left the selector open";
    testing::settle();
    ASSERT_TRUE(tapRow(app, wizard, {3, 0})) << "no \"Crear Actividad\"";
    ui::qt::testing::processUntil([&] { return !app.window().alerts().visibleButtons().empty(); }, 10);
    // Bar Sol has a visit still to plan: the question, answered "Crear".
    const auto buttons = app.window().alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(click(app, buttons[1]));
    ASSERT_TRUE(ui::qt::testing::processUntil([] { return deviceMadeFor(kSol) != nullptr; }, 30));
    const auto created = deviceMadeFor(kSol);
    const std::u16string localId = created->ACTVT_ID();
    // The rows are recorded off the main thread, the activity first.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(localId)->size() == 2; }, 30));
    EXPECT_EQ(localId.size(), 10u);
    EXPECT_EQ(created->getLastOperation(), u"CREATE_ACTVT");
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !navigator.popover(); }, 10)) << "the wizard stays";

    // The detail and its menu from the new visit's block in the agenda.
    const auto opened = openFromAgenda(app, localId);
    const auto detail = opened.first;
    const auto root = opened.second;
    ASSERT_TRUE(detail && root);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail->objetivos().size() == 2; }, 10));
    EXPECT_EQ(detail->objetivos().size(), 2u);
    EXPECT_EQ(root->buttonTitle(0), std::optional<std::u16string>(u"Detalle del PdV"));
    // "Seleccionar Resultados": the first two results of the first category, and "Aceptar".
    ASSERT_TRUE(tapNamed(app, viewShowing(app, detail), QStringLiteral("selectResults")));
    std::shared_ptr<XoActivityForm> form;
    activityqt::ActivityFormWidget* formView = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto modals = navigator.modals();
            form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
            return form && (formView = viewShowing<activityqt::ActivityFormWidget>(app, form)) != nullptr;
        },
        10))
        << "no results form";
    testing::settle();  // the sheet's fade
    ASSERT_FALSE(formView->tables().empty());
    ASSERT_TRUE(tapRow(app, formView->tables()[0]->screen(), {0, 0}));
    ASSERT_TRUE(tapRow(app, formView->tables()[0]->screen(), {0, 1}));
    ASSERT_TRUE(click(app, formView->titleBar()->button()));  // "Aceptar"
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail->resultados().size() == 2; }, 30));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));
    testing::settle();
    QWidget* detailView = navigator.viewFor(detail);
    ASSERT_TRUE(typeInto(detailView, detail_field_ids::kObjectiveComment, u"Revisar el surtido de la terraza"));
    ASSERT_TRUE(typeInto(detailView, detail_field_ids::kResultComment, u"Pedido de dos barriles"));
    ASSERT_TRUE(typeInto(detailView, detail_field_ids::kNextComment, u"Llevar cartelería nueva"));
    picture(app, "activity-detail.png");
    ASSERT_TRUE(tap(app, viewShowing(app, root), QString::fromStdU16String(root_texts::kExit)));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return kolva::ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(localId)->size() == 3; }, 30));
    ASSERT_TRUE(closeAgenda(app)) << "the agenda that came back stays";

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
