// A sales-front change and a de-duplication in one session, after the first start over the demo back end: the
// change's confirmed replay says once that the front was updated, naming the point of sale, and nothing said of
// fronts comes after it; the de-duplication then started from a filtered list takes the merged point of sale out
// of it as soon as its outcome is told.
#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVHeaderController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/XoCambioFrente.h"
#include "packages/kolva/PdvHead.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace dedup_after_front_change_end_to_end {
namespace {

constexpr char16_t kCasaPepe[] = u"0000100003";  // "Restaurante Casa Pepe", Valencia
constexpr char16_t kCentral[] = u"0000100011";   // "Cafetería Central", front "RC"

class DedupAfterFrontChangeEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("dedup-after-front-change"); }
    // The messages of the alerts shown now, each closed with its "Aceptar", the top one first.
    static std::vector<std::u16string> acceptAlerts(KolvaetApp& app) {
        std::vector<std::u16string> said;
        for (int i = 0; i < 10 && app.window().alerts().visibleCount() > 0; ++i) {
            const auto alert = app.window().alerts().visibleAlert();
            if (alert)
                said.push_back(alert->message);

            const int before = app.window().alerts().visibleCount();
            QPushButton* accept = nullptr;
            for (auto* b : app.window().alerts().visibleButtons())
                if (b->text() == QStringLiteral("Aceptar"))
                    accept = b;
            if (!accept || !click(app, accept) ||
                !ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() < before; }, 10)) {
                ADD_FAILURE() << "an alert could not be closed with \"Aceptar\"";
                break;
            }
            testing::settle();
        }
        return said;
    }
    static std::vector<std::u16string> aboutFronts(const std::vector<std::u16string>& said) {
        std::vector<std::u16string> out;
        for (const auto& m : said)
            if (m.find(u"Frente de Ventas") != std::u16string::npos)
                out.push_back(m);
        return out;
    }
    static std::optional<ui::IndexPath> rowOf(const PVRootView& list, const std::u16string& key) {
        for (int s = 0; s < list.numberOfSections(); ++s)
            for (int r = 0; r < list.numberOfRows(s); ++r)
                if (const auto* row = list.rowAt({s, r}); row && row->key == key)
                    return ui::IndexPath{s, r};
        return std::nullopt;
    }
    // "Cafetería Central" from RC to RP, a direct change, as a rep makes it from its header.
    static void changeFrontOfCentral(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        auto list = openPointOfSaleList(app);
        ASSERT_TRUE(list);
        ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
        const auto central = rowOf(*list, kCentral);
        ASSERT_TRUE(central);
        ASSERT_TRUE(tapRow(app, list, *central));
        std::shared_ptr<PVController> detail;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                detail = topOf<PVController>(app, ui::Pane::detail);
                return detail && detail->key() == kCentral && detail->headerController() &&
                       viewShowing(app, detail->headerController());
            },
            30));
        testing::settle();
        ASSERT_TRUE(tapNamed(app, viewShowing(app, detail->headerController()), QStringLiteral("cambioFrente")));
        std::shared_ptr<XoCambioFrente> sheet;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto modals = navigator.modals();
                sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoCambioFrente>(modals.back());
                return sheet && !sheet->frentesPosibles().empty() && viewShowing(app, sheet);
            },
            10));
        testing::settle();
        const auto& fronts = sheet->frentesPosibles();
        const auto rp = std::find_if(fronts.begin(), fronts.end(), [](const PdvFront& f) { return f.code == u"RP"; });
        ASSERT_NE(rp, fronts.end());
        ASSERT_TRUE(tapRow(app, sheet, {1, static_cast<int>(rp - fronts.begin())}));
        ASSERT_TRUE(tapNamed(app, viewShowing(app, sheet), QStringLiteral("confirmar")));
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral);
                return navigator.modals().empty() && head && head->FRENTE_COD() == u"RP";
            },
            10));
    }
    // "Mis Clientes" narrowed to Valencia by its filter, "Restaurante Casa Pepe" held down and "Cafetería Central"
    // tapped, and "Deduplicar": the list, or null when a step failed.
    static std::shared_ptr<PVRootView> mergeCentralInAFilteredList(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        std::shared_ptr<PVRootView> result;
        [&] {
            auto list = openPointOfSaleList(app);
            ASSERT_TRUE(list);
            ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("filterButton")));
            std::shared_ptr<PVFilterContent> form;
            ASSERT_TRUE(ui::qt::testing::processUntil(
                [&] { return (form = std::dynamic_pointer_cast<PVFilterContent>(navigator.popover())) != nullptr; },
                10));
            testing::settle();
            ASSERT_TRUE(typeInto(navigator.viewFor(form), PVFilterContent::kFieldLocalidad, u"Valencia"));
            const auto kinds = form->rowKinds();
            const auto buscar = std::find(kinds.begin(), kinds.end(), PVFilterContent::Row::buscar);
            ASSERT_NE(buscar, kinds.end());
            ASSERT_TRUE(tapRow(app, form, {0, static_cast<int>(buscar - kinds.begin())}));
            ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy() && !navigator.popover(); }, 60));
            testing::settle();
            ASSERT_TRUE(list->lastFilter());
            ASSERT_TRUE(lists(*list, kCasaPepe) && lists(*list, kCentral))
                << "the filter lists both Valencia points of sale";

            const auto master = rowOf(*list, kCasaPepe);
            ASSERT_TRUE(master);
            ASSERT_TRUE(holdRow(app, list, *master));
            std::shared_ptr<PVControllerMultiSelect> selection;
            ASSERT_TRUE(ui::qt::testing::processUntil(
                [&] { return (selection = topOf<PVControllerMultiSelect>(app, ui::Pane::detail)) != nullptr; }, 10))
                << "a long press on the row opened no selection";
            testing::settle();
            const auto merged = rowOf(*list, kCentral);
            ASSERT_TRUE(merged);
            ASSERT_TRUE(tapRow(app, list, *merged));
            ASSERT_EQ(selection->keys(), (std::vector<std::u16string>{kCasaPepe, kCentral}));
            ASSERT_TRUE(tap(app, viewShowing(app, selection), QStringLiteral("Deduplicar")));
            result = list;
        }();
        return result;
    }
    static bool lists(const PVRootView& list, const std::u16string& key) {
        const auto& rows = list.rows();
        return std::any_of(rows.begin(), rows.end(), [&](const PdvRow& r) { return r.key == key; });
    }
};

TEST_F(DedupAfterFrontChangeEndToEnd, OneFrontAlertNamingThePointOfSaleAndTheMergedOneLeavesTheFilteredList) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    changeFrontOfCentral(app);
    // The user's synchronisation sends it: its confirmed replay is said once, naming the point of sale.
    synchronize(app);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral);
            return head && !head->isPending() && app.window().alerts().visibleCount() > 0;
        },
        120))
        << "the change's replay was not confirmed with an alert";
    testing::settle();
    EXPECT_EQ(aboutFronts(acceptAlerts(app)),
              std::vector<std::u16string>{
                  u"Se ha actualizado el Frente de Ventas del PdV 'Cafetería Central' correctamente"});

    // The list narrowed to Valencia, and "Cafetería Central" merged into "Restaurante Casa Pepe".
    const auto list = mergeCentralInAFilteredList(app);
    ASSERT_TRUE(list);
    // The outcome is told by an alert; by then the list, read again, no longer holds the merged point of sale.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 60))
        << "the de-duplication's outcome was not told";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    EXPECT_FALSE(lists(*list, kCentral)) << "the filtered list still holds the merged point of sale";
    EXPECT_TRUE(lists(*list, kCasaPepe));
    EXPECT_TRUE(list->lastFilter()) << "the list stays filtered";
    const std::vector<std::u16string> said = acceptAlerts(app);
    ASSERT_EQ(said.size(), 1u) << "one alert for the de-duplication";
    EXPECT_NE(said[0].find(u"La deduplicación se ha iniciado correctamente"), std::u16string::npos);

    // Later changes of a point of sale's head ("Otros datos" of the master marks it) go up with the user's
    // synchronisation: their replays say nothing of fronts.
    const auto other = std::dynamic_pointer_cast<PVOther>(
        openSectionOf(app, kCasaPepe, QStringLiteral("Restaurante Casa Pepe"), detail_texts::kOtrosDatos));
    ASSERT_TRUE(other && viewShowing(app, other)) << "\"Otros datos\" did not open";
    testing::settle();
    ASSERT_TRUE(typeInto(viewShowing(app, other), PVOther::kTelefonoField, u"963000111"));
    backToMenu(app);
    testing::settle();
    synchronize(app);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCasaPepe);
            return head && !head->isPending();
        },
        120))
        << "the master's change was not confirmed";
    testing::settle();
    const auto later = acceptAlerts(app);
    EXPECT_TRUE(aboutFronts(later).empty()) << platform::u8(aboutFronts(later).empty() ? u"" : aboutFronts(later)[0]);
}

// The change still on the device when its point of sale is merged: the de-duplication's deletions send it with
// them, and its confirmed replay is said once, naming the point of sale, beside the de-duplication's outcome.
class DedupWithTheChangeOnTheDeviceEndToEnd : public DedupAfterFrontChangeEndToEnd {
  protected:
    void SetUp() override { useDemoHome("dedup-with-change-on-device"); }
};

TEST_F(DedupWithTheChangeOnTheDeviceEndToEnd, AChangeSentWithTheMergeIsSaidOnce) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    changeFrontOfCentral(app);
    const auto list = mergeCentralInAFilteredList(app);
    ASSERT_TRUE(list);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 60))
        << "the de-duplication's outcome was not told";
    // Both answers in: the outcome's and the replays'.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral);
            return !head || !head->isPending();
        },
        120));
    testing::settle();
    const auto said = acceptAlerts(app);
    EXPECT_EQ(aboutFronts(said),
              std::vector<std::u16string>{
                  u"Se ha actualizado el Frente de Ventas del PdV 'Cafetería Central' correctamente"});
    EXPECT_EQ(said.size(), 2u);

    // The change's replay brings the merged point of sale back neither now nor with a later synchronisation: the
    // filtered list and the whole list keep only the master.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    EXPECT_FALSE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral)) << "the merged point of sale came back";
    EXPECT_FALSE(lists(*list, kCentral)) << "the filtered list shows the merged point of sale again";
    EXPECT_TRUE(lists(*list, kCasaPepe));
    synchronize(app);
    testing::settle();
    acceptAlerts(app);
    EXPECT_FALSE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral));
    const auto master = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCasaPepe);
    ASSERT_TRUE(master) << "the master is gone";
    EXPECT_FALSE(master->isPending());
    const auto whole = openPointOfSaleList(app);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, whole), QStringLiteral("frontSwitch")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !whole->busy(); }, 60));
    EXPECT_FALSE(whole->lastFilter());
    EXPECT_FALSE(lists(*whole, kCentral)) << "the whole list shows the merged point of sale";
    EXPECT_TRUE(lists(*whole, kCasaPepe));
}

// A point of sale merged into another keeps its visits in the agenda until the back end moves them, and once the
// synchronisation after the merge has run, its own row stays on the device without its head. "Ver Información" of
// such a visit says that the point of sale is not available, and the agenda stays: it opens no point of sale
// without name, code or front.
class DedupThenAgendaEndToEnd : public DedupAfterFrontChangeEndToEnd {
  protected:
    void SetUp() override { useDemoHome("dedup-then-agenda"); }
};

constexpr char16_t kSol[] = u"0000100001";         // "Bar Sol"
constexpr char16_t kGrifo[] = u"0000100004";       // "Cervecería El Grifo"
constexpr char16_t kGrifosVisit[] = u"0004000009";  // its visit of this week's Tuesday

TEST_F(DedupThenAgendaEndToEnd, VerInformacionOfAVisitOfTheMergedPointOfSaleSaysItIsNotAvailable) {
    // A Wednesday: the week the agenda opens on is the one of the visit.
    constexpr testsupport::SyncDate kWednesday{2015, 3, 4};
    auto backend = startBackend(kWednesday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // "Cervecería El Grifo" merged into "Bar Sol" from the whole list, then the user's synchronisation.
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    const auto master = rowOf(*list, kSol);
    ASSERT_TRUE(master);
    ASSERT_TRUE(holdRow(app, list, *master));
    std::shared_ptr<PVControllerMultiSelect> selection;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (selection = topOf<PVControllerMultiSelect>(app, ui::Pane::detail)) != nullptr; }, 10));
    testing::settle();
    const auto merged = rowOf(*list, kGrifo);
    ASSERT_TRUE(merged);
    ASSERT_TRUE(tapRow(app, list, *merged));
    ASSERT_TRUE(tap(app, viewShowing(app, selection), QStringLiteral("Deduplicar")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 60))
        << "the de-duplication's outcome was not told";
    acceptAlerts(app);
    backToMenu(app);
    testing::settle();
    synchronize(app);
    testing::settle();
    acceptAlerts(app);
    ASSERT_FALSE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kGrifo)) << "the merged point of sale is still listed";

    ASSERT_TRUE(tapInBlocksPopover(app, kGrifosVisit, QStringLiteral("Ver Información")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 10))
        << "\"Ver Información\" of the merged point of sale's visit said nothing";
    const auto alert = app.window().alerts().visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, u"El PdV seleccionado no está disponible");
    EXPECT_TRUE(shownAgenda(app)) << "the agenda was left";
    const auto detail = topOf<PVController>(app, ui::Pane::detail);
    EXPECT_FALSE(detail && detail->key() == kGrifo) << "the merged point of sale was opened";
}

}  // namespace
}  // namespace dedup_after_front_change_end_to_end
}  // namespace app
