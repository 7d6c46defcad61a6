// The section menu and what its rows open: titles and shape by company mode and environment, the screens of each
// section in the detail pane and from a root container, the dashboard state and the breadcrumb's unwinding.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "app/pdv/PVAgrupController.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"

namespace app {
namespace {

using testing::DetailTest;
using ui::IndexPath;
using ui::Pane;

using testing::kBarSolKey;

// Stands for any section's screen: it reports the name and key it was made with, which is how the
// tests tell which section was opened and for which point of sale.
class SectionScreen : public ui::Screen {
  public:
    SectionScreen(std::u16string name, std::u16string key) : name_(std::move(name)), key_(std::move(key)) {}
    std::u16string className() const override { return name_; }
    std::u16string key() const override { return key_; }

  private:
    std::u16string name_, key_;
};

class SectionMenuTest : public DetailTest {
  protected:
    // Registers a factory for the section screens the tests open, then installs the services and
    // adds the one point of sale. Each factory captures name by value, as it is called long after
    // the loop variable is gone.
    void SetUp() override {
        DetailTest::SetUp();
        for (const char16_t* name :
             {pdv_screens::kGeneralInformation, pdv_screens::kSegmentacion, pdv_screens::kContact,
              pdv_screens::kActivities, pdv_screens::kAAEE, pdv_screens::kCommTermsMain, pdv_screens::kActivations,
              pdv_screens::kDailySales, pdv_screens::kAlertList, pdv_screens::kMonthlySales})
            screens_[name] = [name](const std::u16string& key) { return std::make_shared<SectionScreen>(name, key); };
        installServices();
        addFull(testing::head(kBarSolKey, u"Bar Sol", u"RC"));
    }
    // Fixes the role to GC so that cases vary by mode and environment only. It hides the base's
    // use(), hence the qualified call.
    void use(std::u16string mode, std::u16string environment = u"DEBUG") {
        DetailTest::use(std::move(mode), u"GC", std::move(environment));
    }
    // Runs from the bottom of the stack to the top, so back() is the screen on show.
    std::vector<std::u16string> detailClasses() const {
        std::vector<std::u16string> out;
        for (const auto& s : navigator_.stack(Pane::detail))
            out.push_back(s->className());
        return out;
    }
    std::shared_ptr<PVController> showDetail() {
        auto detail = std::make_shared<PVController>(false, kBarSolKey);
        navigator_.push(Pane::detail, detail, false);
        return detail;
    }
};

TEST_F(SectionMenuTest, TitlesByModeAndEnvironment) {
    struct Case {
        std::u16string mode, environment;
        int sections;
        std::vector<std::u16string> titles;
    };
    // Under ZOLT the environment changes only the third title. VOQ has no "Acciones", so
    // "Activaciones" moves from index 6 to 5, and its "Acuerdos especiales" has a small e: the
    // texts are compared exactly.
    const std::vector<Case> cases = {
        {u"ZOLT",
         u"DEBUG",
         8,
         {u"Información General", u"Actividades", u"Condiciones Comerciales", u"Información IdB",
          u"Información de Ventas", u"Acciones", u"Activaciones", u"Alertas"}},
        {u"ZOLT",
         u"PROD",
         8,
         {u"Información General", u"Actividades", u"Acuerdos Especiales", u"Información IdB", u"Información de Ventas",
          u"Acciones", u"Activaciones", u"Alertas"}},
        {u"VOQ",
         u"PROD",
         11,
         {u"Información General", u"Actividades", u"Acuerdos especiales", u"Información IdB", u"Información de Ventas",
          u"Activaciones", u"Alertas", u"Información de Salidas", u"Condiciones Comerciales", u"Cuenta Resultado",
          u"Situación Financiera"}},
    };
    for (const auto& c : cases) {
        use(c.mode, c.environment);
        PVAgrupController menu;
        ASSERT_EQ(menu.numberOfSections(), c.sections);
        std::vector<std::u16string> titles;
        for (int s = 0; s < menu.numberOfSections(); ++s) {
            // With no path chosen the sections are collapsed to their title row.
            EXPECT_EQ(menu.numberOfRows(s), 1);
            titles.push_back(menu.cell({s, 0}).texts.at(0));
            EXPECT_EQ(menu.cell({s, 0}).accessory, ui::Accessory::disclosure);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(PVAgrupController::hasBorder(), c.mode == u"ZOLT");
    }
}

TEST_F(SectionMenuTest, TheChosenSectionIsExpanded) {
    use(u"VOQ");
    PVAgrupController menu;
    // Section 0, row 3. The section opens to nine rows, the chosen one gets a background, and the
    // title row loses its disclosure mark and stays left aligned.
    menu.setSelectedPath(IndexPath{0, 3});
    ASSERT_EQ(menu.numberOfRows(0), 9);
    EXPECT_EQ(menu.cell({0, 3}).texts.at(0), u"Personas de Contacto");
    EXPECT_EQ(menu.cell({0, 8}).texts.at(0), u"Rutas y Frecuencias");
    EXPECT_TRUE(menu.cell({0, 3}).background);
    EXPECT_FALSE(menu.cell({0, 2}).background);
    EXPECT_EQ(menu.cell({0, 0}).accessory, ui::Accessory::none);
    EXPECT_FALSE(menu.isRightAligned({0, 0}));
    for (int r = 1; r < 9; ++r)
        EXPECT_TRUE(menu.isRightAligned({0, r}));

    // The same menu object follows the new mode: section 0 has eight rows under ZOLT where it had
    // nine under VOQ.
    use(u"ZOLT");
    menu.setSelectedPath(IndexPath{1, 0});
    // Choosing section 1 collapses section 0 again: only the section of the chosen path is open.
    EXPECT_EQ(menu.numberOfRows(0), 1);
    ASSERT_EQ(menu.numberOfRows(1), 2);
    EXPECT_EQ(menu.cell({1, 0}).texts.at(0), u"Actividades");
    EXPECT_EQ(menu.cell({1, 1}).texts.at(0), u"Historial");
    menu.setSelectedPath(IndexPath{0, 0});
    EXPECT_EQ(menu.numberOfRows(0), 8);
}

TEST_F(SectionMenuTest, SectionTargetsByModeAndEnvironment) {
    using T = PdvSectionTarget;
    struct Case {
        std::u16string mode, environment;
        int section;
        T target;
    };
    // The index alone doesn't name a section: 5 is the actions page under ZOLT but the activations
    // under VOQ. ZOLT has sections 0 to 7, so 8 gives none instead of failing.
    const std::vector<Case> cases = {
        {u"ZOLT", u"DEBUG", 2, T::commercialTerms},  {u"ZOLT", u"PROD", 2, T::specialAgreements},
        {u"ZOLT", u"DEBUG", 5, T::actionsPage},      {u"ZOLT", u"DEBUG", 6, T::activations},
        {u"ZOLT", u"DEBUG", 7, T::alerts},           {u"ZOLT", u"DEBUG", 8, T::none},
        {u"VOQ", u"DEBUG", 2, T::specialAgreements}, {u"VOQ", u"DEBUG", 5, T::activations},
        {u"VOQ", u"DEBUG", 7, T::dailySales},        {u"VOQ", u"DEBUG", 10, T::financialSituation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(sectionTarget(c.mode, c.environment, c.section), c.target);
    }
}

// Company mode "VOQ" (the test's build variant): the menu's sections 5 and 7 open the activations and the daily
// sales dashboard.
TEST_F(SectionMenuTest, VoqSectionsFiveAndSeven) {
    use(u"VOQ");
    auto detail = showDetail();
    ASSERT_TRUE(detail->agrup());
    detail->agrup()->tapRow({5, 0});
    EXPECT_EQ(detailClasses().back(), pdv_screens::kActivations);
    detail->agrup()->tapRow({7, 0});
    // The activations went onto the detail pane's stack; the daily sales are presented as a modal,
    // so the test looks in another place for them.
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), pdv_screens::kDailySales);
    EXPECT_EQ(navigator_.modals()[0]->key(), kBarSolKey);
}

TEST_F(SectionMenuTest, ADashboardLeavesMandoAndOneBreadcrumbEntry) {
    use(u"ZOLT", u"PROD");
    // Starts from the opposite state, so that the "mando" found below can only come from the tap.
    MenuNavigation::setStatus(MenuNavStatus::noMando);
    auto detail = showDetail();
    // The breadcrumb may be unset or hold entries already, so the test compares with this count
    // instead of a fixed size.
    const auto before = XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{}).size();
    detail->agrup()->tapRow({2, 0});
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), pdv_screens::kAAEE);
    EXPECT_EQ(XoSettingController::statusNav(), u"mando");
    EXPECT_TRUE(detail->cuadroMando());
    const auto after = XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), (BreadEntry{pdv_screens::kAAEE, kBarSolKey}));
    detail->cancelarCuadroMando();
    EXPECT_FALSE(detail->cuadroMando());
}

TEST_F(SectionMenuTest, DetailPaneAndRootContainer) {
    use(u"ZOLT");
    auto detail = showDetail();
    // The collapsed menu of the detail pane reaches only row 0 of a section; segmentation needs a root container.
    detail->selectRowForZOLT({0, 1});
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 1u);
    detail->agrup()->tapRow({0, 0});
    EXPECT_EQ(detailClasses(), (std::vector<std::u16string>{u"PVController", pdv_screens::kGeneralInformation}));

    // A root container with a choice replaces the section screen in the detail pane.
    auto root = std::make_shared<PVController>(true, kBarSolKey);
    // The path and the detail navigation are set before reloadData(), after which the root's menu
    // shows section 0 open with its eight rows.
    root->setSelectedPath(IndexPath{0, 0});
    root->setHasDetailNavigation(true);
    root->reloadData();
    navigator_.push(Pane::master, root, false);
    ASSERT_EQ(root->agrup()->numberOfRows(0), 8);
    // The rows below the section's title keep its first screen under them.
    root->agrup()->tapRow({0, 1});
    EXPECT_EQ(detailClasses(), (std::vector<std::u16string>{u"PVController", pdv_screens::kGeneralInformation,
                                                            pdv_screens::kSegmentacion}));
    // Row 3 takes the place of the segmentation that row 1 had opened, while the general
    // information stays underneath; the stack keeps three screens.
    root->agrup()->tapRow({0, 3});
    EXPECT_EQ(detailClasses(),
              (std::vector<std::u16string>{u"PVController", pdv_screens::kGeneralInformation, pdv_screens::kContact}));
    // The title row of another section unwinds down to the container first, so nothing of section
    // 0 is left. The root also moves its own path, which opens section 1.
    root->agrup()->tapRow({1, 0});
    EXPECT_EQ(detailClasses(), (std::vector<std::u16string>{u"PVController", pdv_screens::kActivities}));
    EXPECT_EQ(root->selectedPath(), (IndexPath{1, 0}));
    EXPECT_EQ(root->agrup()->numberOfRows(1), 2);
}

TEST_F(SectionMenuTest, TheBreadcrumbsFirstEntryUnwindsBothPanes) {
    use(u"ZOLT");
    auto detail = showDetail();
    detail->agrup()->tapRow({0, 0});
    ASSERT_EQ(navigator_.stack(Pane::detail).size(), 2u);
    // Index 0 is the container itself, so the section screen above it is popped and one screen
    // remains.
    detail->navigateToIndex(0);
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 1u);
    EXPECT_TRUE(detail->pushing());
    EXPECT_TRUE(detail->pile());
}

// The pages the container opens are on the back end's own address, with the point of sale's key.
TEST_F(SectionMenuTest, WorkflowAndReportPagesAreOnTheBackEndsAddress) {
    use(u"ZOLT");
    writeSettings(R"({"zyrservername": "SRV.Example.ORG", "backend_https_port": "8443"})");
    // Without a key there is no page to open, and the result is an empty address, not one with a
    // blank parameter.
    EXPECT_EQ(salesReportUrl(u""), "");
    // The host is put in lower case and the key is percent-encoded: "0000 1&x" becomes
    // 0000%201%26x. A raw & would end the bp parameter early.
    EXPECT_EQ(salesReportUrl(u"0000 1&x"),
              "https://srv.example.org:8443/qor/bc/wa5_wa5/qor/zcrm_manager_cm/ventasfh.html?bp=0000%201%26x");
    // The workflow page opens in the web container, which connects to its address at once: a loopback port that
    // nothing serves, so that the test reaches no other host.
    writeSettings(R"({"zyrservername": "127.0.0.1", "backend_https_port": "9"})");
    auto detail = showDetail();
    detail->mostrarWorkFlow();
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto web = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals()[0]);
    ASSERT_TRUE(web);
    // The page's query names the point of sale.
    EXPECT_EQ(web->url.rfind("https://127.0.0.1:9/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html?", 0), 0u)
        << web->url;
    EXPECT_NE(web->url.find("&pdv=0000100001"), std::string::npos) << web->url;
    EXPECT_EQ(web->tipoAplicacion, 7);
    EXPECT_EQ(web->pdv, kBarSolKey);
    EXPECT_TRUE(detail->cuadroMando());
    EXPECT_EQ(XoSettingController::statusNav(), u"mando");
    // The refused connection ends the container's loading before the test ends (no request outlives it).
    for (int i = 0; i < 600 && web->cargandoVista(); ++i)
        pump(0.1);
    EXPECT_FALSE(web->cargandoVista());
}

}  // namespace
}  // namespace app
