// The distributor detail, its general information and its comment and logistics screens over rows of the test's
// own.
#include <gtest/gtest.h>

#include "app/dashboards/DSTRBDHeader.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/DstrbTestStore.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvActivityData.h"
#include "app/shell/EmailAddress.h"
#include "app/shell/WebScreens.h"

namespace app {
namespace {

constexpr char16_t kLevante[] = u"0000200001";
constexpr char16_t kSur[] = u"0000200002";

DstrbInfo dstrbInfo(std::u16string key, std::size_t managers, std::size_t stores) {
    DstrbInfo i;
    i.key = std::move(key);
    i.name = u"Distribuciones Levante S.L.";
    i.taxNum = u"B46000001";
    i.city = u"Valencia";
    i.type = u"ZD1";
    i.telNumber = u"963000001";
    i.email = u"pedidos@levante.es";
    i.addresses = {{u"", u"CL", u"Mayor"}, {u"X", u"AV", u"del Puerto"}, {u"X", u"PZ", u"Reina"}};
    for (std::size_t m = 0; m < managers; ++m)
        i.managers.push_back({u"Juan", u"García", m == 0 ? DstrbText(u"X") : DstrbText(u"")});
    for (std::size_t s = 0; s < stores; ++s)
        i.storeAddresses.push_back({std::nullopt, u"PG", u"Fuente del Jarro"});
    return i;
}

// The activity tab's reads, without a package database.
class DstrbNoActivityData : public PdvActivityData {
  public:
    std::vector<PdvActivation> activations(const std::u16string&) override { return {}; }
    std::optional<std::u16string> statusText(const std::u16string&) override { return std::nullopt; }
    std::optional<std::u16string> pdvName(const std::u16string&) override { return std::nullopt; }
    std::optional<std::u16string> ownHeadName(const std::u16string&) override { return std::nullopt; }
    std::optional<PdvPlannedVisit> nextPlannedVisit(const std::u16string&) override { return std::nullopt; }
};

class DstrbDetailTest : public testing::DstrbTest {
  protected:
    void TearDown() override {
        // The dashboards' readings end before their figures go.
        EXPECT_TRUE(DashboardScreen::waitForReadings(60));
        pump(0.05);
        DashboardData::install(nullptr);
        PdvActivityData::install(nullptr);
        DstrbTest::TearDown();
    }
    void SetUp() override {
        DstrbTest::SetUp();
        PdvActivityData::install(std::make_shared<DstrbNoActivityData>());
        DashboardData::install(std::make_shared<testing::TableDashboardData>());
        // The detail pane's own root, under the screens the tests push.
        navigator_.push(ui::Pane::detail, std::make_shared<DSTRBDetail>(false, std::nullopt, store_), false);
        writeSettings(R"({"zyrservername": "srv.example.org", "syncTemp_user": "jgarcia"})");
        store_->infos[kLevante] = dstrbInfo(kLevante, 3, 2);
        store_->infos[kSur] = dstrbInfo(kSur, 0, 0);
    }
    std::shared_ptr<DSTRBDetail> rootDetail(const std::u16string& key) {
        auto d = std::make_shared<DSTRBDetail>(true, key, store_);
        navigator_.push(ui::Pane::master, d, false);
        return d;
    }
    std::size_t detailDepth() const { return navigator_.stack(ui::Pane::detail).size(); }
};

TEST_F(DstrbDetailTest, WithoutAKeyTheTableIsEmptyUntilADistributorIsLoaded) {
    auto d = std::dynamic_pointer_cast<DSTRBDetail>(navigator_.top(ui::Pane::detail));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numberOfSections(), 0);
    EXPECT_FALSE(d->headerController());
    d->addDataToDetail(std::u16string(kLevante));
    EXPECT_EQ(d->numberOfSections(), 3);
    EXPECT_EQ(d->numberOfRows(1), 1);
    EXPECT_EQ(d->headerController()->key(), kLevante);
    d->addDataToDetail(std::nullopt);
    EXPECT_EQ(d->numberOfSections(), 3) << "a later call without a key keeps the counts";
}

TEST_F(DstrbDetailTest, TheGeneralInformationRowGrowsByStoreAddressesAndManagers) {
    struct Case {
        std::size_t managers, stores;
        double height;
    };
    for (const auto& c : {Case{3, 2, 750}, Case{0, 0, 500}, Case{1, 0, 550}}) {
        store_->infos[u"K"] = dstrbInfo(u"K", c.managers, c.stores);
        auto d = std::make_shared<DSTRBDetail>(false, std::u16string(u"K"), store_);
        EXPECT_EQ(d->rowHeight({1, 0}), c.height);
    }
    auto d = rootDetail(kLevante);
    EXPECT_EQ(d->rowHeight({0, 0}), 80);
    EXPECT_EQ(d->rowHeight({2, 0}), 350);
}

TEST_F(DstrbDetailTest, ActividadesInARootDetailAddsHistorialAndLogisticsOpenOnce) {
    auto d = rootDetail(kLevante);
    auto& menu = *d->agrup();
    EXPECT_EQ(menu.numberOfSections(), 7);
    EXPECT_EQ(menu.numberOfRows(DSTRBDAgrup::kActividades), 1);

    menu.tapRow({DSTRBDAgrup::kActividades, 0});
    ASSERT_EQ(menu.numberOfRows(DSTRBDAgrup::kActividades), 2);
    EXPECT_EQ(menu.cell({DSTRBDAgrup::kActividades, 1}).texts.at(0), u"Historial");
    EXPECT_EQ(menu.cell({DSTRBDAgrup::kActividades, 0}).accessory, ui::Accessory::none);
    EXPECT_EQ(menu.cell({DSTRBDAgrup::kComentario, 0}).accessory, ui::Accessory::disclosure);
    auto* activities = dynamic_cast<PVActivities*>(navigator_.top(ui::Pane::detail).get());
    ASSERT_TRUE(activities);
    EXPECT_EQ(activities->bpRol(), u"D");

    menu.tapRow({DSTRBDAgrup::kLogistica, 0});
    const auto depth = detailDepth();
    EXPECT_TRUE(dynamic_cast<DSTRBLogic*>(navigator_.top(ui::Pane::detail).get()));
    menu.tapRow({DSTRBDAgrup::kLogistica, 0});
    EXPECT_EQ(detailDepth(), depth) << "the second choice opens nothing";

    // A non-root menu has no "Historial".
    auto other = std::make_shared<DSTRBDetail>(false, std::u16string(kLevante), store_);
    other->setSelectedPath(ui::IndexPath{DSTRBDAgrup::kActividades, 0});
    EXPECT_EQ(other->agrup()->numberOfRows(DSTRBDAgrup::kActividades), 1);
}

TEST_F(DstrbDetailTest, ADashboardLinkToAnotherDashboardKeepsCuadroMandoAndItsCloseClearsIt) {
    auto d = rootDetail(kLevante);
    d->agrup()->tapRow({DSTRBDAgrup::kCuentaResultados, 0});
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto profit = std::dynamic_pointer_cast<ProfitLossDashboard>(navigator_.modals().back());
    ASSERT_TRUE(profit);
    EXPECT_TRUE(d->cuadroMando());
    EXPECT_EQ(XoSettingController::statusNav(), std::optional<std::u16string>(u"mando"));

    profit->tapLink(ProfitLossDashboard::kInformeVenta);
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto purchases = std::dynamic_pointer_cast<DISTAgrupacionMarcaViewController>(navigator_.modals().back());
    ASSERT_TRUE(purchases) << "the link opened the purchase report";
    EXPECT_TRUE(d->cuadroMando());

    purchases->closeModal();
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_FALSE(d->cuadroMando());

    // A link to a subscreen ends the dashboard and clears the flag after opening it.
    d->agrup()->tapRow({DSTRBDAgrup::kCuentaResultados, 0});
    std::dynamic_pointer_cast<ProfitLossDashboard>(navigator_.modals().back())->tapLink(ProfitLossDashboard::kComment);
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_FALSE(d->cuadroMando());
    EXPECT_TRUE(dynamic_cast<DSTRBComment*>(navigator_.top(ui::Pane::detail).get()));
}

TEST_F(DstrbDetailTest, TheBackEndPagesAreOnTheConfiguredBackEnd) {
    auto d = rootDetail(kLevante);
    d->agrup()->tapRow({DSTRBDAgrup::kActividades, 0});
    d->agrup()->tapRow({DSTRBDAgrup::kActividades, 1});
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto history = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals().back());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->url, "https://srv.example.org/kolvaetweb/ldap/Ldap_servlet");
    EXPECT_EQ(history->tipoAplicacion, 3);
    EXPECT_EQ(history->pdv, kLevante);
    EXPECT_TRUE(d->cuadroMando());
    navigator_.dismiss(history);

    d->agrup()->tapRow({DSTRBDAgrup::kPlanesAccion, 0});
    auto plans = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals().back());
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->url,
              "https://srv.example.org/qor/bc/wa5_wa5/qor/zcrm_managerwa5/planesAccion.html?dist=0000200001&partner="
              "JGARCIA");
    EXPECT_EQ(plans->tipoAplicacion, 8);
    EXPECT_TRUE(plans->autenticarConHeaders);
    EXPECT_TRUE(plans->addTimestamp);
}

TEST_F(DstrbDetailTest, ANonRootSectionIsMirroredByARootDetailInTheMasterPane) {
    struct MirrorList : ui::Screen, DetailListDelegate {
        std::u16string className() const override { return u"MirrorList"; }
        void viewEnd() override {}
        void willNavigateWithDetailController(const ui::ScreenPtr& s, ui::IndexPath p,
                                              const std::u16string& k) override {
            mirrored.push_back(s->className() + u" " + k + u" " + testing::TableDstrbStore::num(p.section));
        }
        bool lastNavigationObject() override { return true; }
        void popLastObject() override {}
        ui::ScreenPtr viewForPopOver() override { return nullptr; }
        bool getRoot() override { return true; }
        std::vector<std::u16string> mirrored;
    };
    auto list = std::make_shared<MirrorList>();
    auto d = std::make_shared<DSTRBDetail>(false, std::u16string(kLevante), store_);
    d->setDelegate(list);
    navigator_.push(ui::Pane::detail, d, false);
    d->agrup()->tapRow({DSTRBDAgrup::kComentario, 0});
    d->agrup()->tapRow({DSTRBDAgrup::kLogistica, 0});
    EXPECT_EQ(list->mirrored, (std::vector<std::u16string>{u"DSTRBComment 0000200001 4", u"DSTRBLogic 0000200001 0"}));
    EXPECT_EQ(detailDepth(), 4u);
}

// General information.

TEST_F(DstrbDetailTest, TheGeneralInformationShowsItsSectionsByData) {
    using S = DstrbInfoSection;
    struct Case {
        std::size_t managers, stores;
        std::vector<S> sections;
    };
    const Case cases[] = {
        {2, 1, {S::general, S::information, S::managers, S::storeAddresses}},
        {0, 0, {S::general, S::information}},
        {0, 2, {S::general, S::information, S::storeAddresses}},
    };
    for (const auto& c : cases) {
        DSTRBDHeader h(kLevante, dstrbInfo(kLevante, c.managers, c.stores), store_);
        EXPECT_EQ(h.sections(), c.sections);
        EXPECT_EQ(h.numberOfSections(), static_cast<int>(c.sections.size()));
    }
    auto info = dstrbInfo(kLevante, 2, 1);
    info.managers[1].lastName.reset();
    DSTRBDHeader h(kLevante, info, store_);
    EXPECT_EQ(h.header(0)->title, u"Distribuciones Levante S.L.");
    EXPECT_EQ(h.header(1)->title, u"Información General");
    EXPECT_EQ(h.header(2)->title, u"Gestores Comerciales");
    EXPECT_EQ(h.header(3)->title, u"Direcciónes");
    EXPECT_EQ(h.cell({0, 0}).texts, (std::vector<std::u16string>{u"CIF", u"B46000001"}));
    EXPECT_EQ(h.cell({1, 0}).texts, (std::vector<std::u16string>{u"Dirección Principal", u"PZ Reina"}))
        << "the last standard address wins";
    EXPECT_EQ(h.cell({1, 1}).field->text, u"pedidos@levante.es");
    EXPECT_EQ(h.cell({2, 0}).texts, (std::vector<std::u16string>{u"Juan García", u"KZ1"}));
    EXPECT_EQ(h.cell({2, 1}).texts, (std::vector<std::u16string>{u"N/A", u""}));
    EXPECT_EQ(h.cell({3, 0}).texts, (std::vector<std::u16string>{u"Dirección nave", u"PG Fuente del Jarro"}));
}

TEST_F(DstrbDetailTest, TheEmailRuleNeedsARealDotBeforeTwoOrMoreLetters) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    const Case cases[] = {
        {u"pedidos@levante.es", true},
        {u"Ana.Lopez+x@dist-sur.COM", true},
        {u"a@bcde", false},
        {u"a@bcd", false},
        {u"a@b.c", false},
        {u"a@b.example", true},
        {u"pedidos1@distribuidor.example", true},
        {u"@levante.es", false},
        {u"a b@levante.es", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validEmail(c.text), c.valid) << std::string(c.text, c.text + 1);
}

TEST_F(DstrbDetailTest, AnInvalidEmailAlertsAndIsStillStoredWhileAnUneditedOneStoresNothing) {
    DSTRBDHeader untouched(kLevante, dstrbInfo(kLevante, 0, 0), store_);
    untouched.actualizarEmail();
    EXPECT_TRUE(store_->ops.empty());

    DSTRBDHeader h(kLevante, dstrbInfo(kLevante, 0, 0), store_);
    h.textChanged(DSTRBDHeader::kEmailField, u"pedidos@levante");
    h.textEditingEnded(DSTRBDHeader::kEmailField);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"El Email introducido no es válido");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Aceptar"});
    h.actualizarEmail();
    h.actualizarEmail();
    untouched.actualizarEmail();
    EXPECT_EQ(store_->ops, std::vector<std::u16string>{u"RESELLER_UPDATE_EMAIL 0000200001 pedidos@levante"})
        << "stored once: a later store, of this header or another of the distributor, writes nothing older over it";
    EXPECT_EQ(untouched.emailText(), u"pedidos@levante") << "the headers of one distributor show one e-mail";

    // The detail stores the shown header's edit before it loads another distributor.
    store_->ops.clear();
    auto d = std::make_shared<DSTRBDetail>(false, std::u16string(kLevante), store_);
    d->headerController()->textChanged(DSTRBDHeader::kEmailField, u"nuevo@levante.es");
    d->addDataToDetail(std::u16string(kSur));
    EXPECT_EQ(store_->ops, std::vector<std::u16string>{u"RESELLER_UPDATE_EMAIL 0000200001 nuevo@levante.es"});
    EXPECT_EQ(d->headerController()->key(), kSur);
}

// Comment and logistics.

DstrbCommentRow dstrbComment(std::int64_t id, std::u16string ind, DstrbText text) {
    DstrbCommentRow r;
    r.id = id;
    r.ind = std::move(ind);
    r.text = std::move(text);
    return r;
}

DstrbCommentRow dstrbDeleted(DstrbCommentRow r) {
    r.deleted = true;
    return r;
}

TEST_F(DstrbDetailTest, SavingACommentUpsertsOneRowOrUpdatesTheFirstAndDeletesTheOthers) {
    struct Case {
        std::vector<DstrbCommentRow> rows;
        std::vector<std::u16string> ops;
    };
    const Case cases[] = {
        {{}, {u"UPSERT_RESELLER_COMMENT 0000200002 00 Nuevo", u"submitPending 0000200002"}},
        {{dstrbComment(12, u"02", u"c"), dstrbComment(10, u"00", u"a"), dstrbComment(11, u"01", u"b")},
         {u"DELETE_RESELLER_COMMENT_FROM_CDB 11", u"DELETE_RESELLER_COMMENT_FROM_CDB 12",
          u"UPDATE_RESELLER_COMMENT 10 0000200002 00 Nuevo", u"UPDATE_RESELLER 0000200002",
          u"submitPending 0000200002"}},
        // A row an earlier save deleted, still waiting for the back end, is not deleted again.
        {{dstrbComment(10, u"00", u"a"), dstrbDeleted(dstrbComment(11, u"01", u"b"))},
         {u"UPDATE_RESELLER_COMMENT 10 0000200002 00 Nuevo", u"UPDATE_RESELLER 0000200002",
          u"submitPending 0000200002"}},
    };
    for (const auto& c : cases) {
        store_->ops.clear();
        store_->commentRows[kSur] = c.rows;
        auto screen = std::make_shared<DSTRBComment>(kSur, store_);
        navigator_.push(ui::Pane::detail, screen, false);
        screen->textChanged(DSTRBComment::kTextField, u"Nuevo");
        navigator_.pop(ui::Pane::detail, false);
        EXPECT_EQ(store_->ops, c.ops);
    }
    store_->ops.clear();
    auto unedited = std::make_shared<DSTRBComment>(kSur, store_);
    navigator_.push(ui::Pane::detail, unedited, false);
    navigator_.pop(ui::Pane::detail, false);
    EXPECT_TRUE(store_->ops.empty()) << "leaving without an edit saves nothing";
}

TEST_F(DstrbDetailTest, TheCommentShowsPendingTextsFirstAndSkipsDeletedRows) {
    auto pending = dstrbComment(1, u"00", u"Antiguo");
    pending.updateText = u"Confirmado mañana";
    auto created = dstrbComment(2, u"01", std::nullopt);
    created.upsertText = u"Creado";
    auto deleted = dstrbComment(3, u"02", u"Borrado");
    deleted.deleted = true;
    store_->commentRows[kSur] = {pending, created, deleted, dstrbComment(4, u"03", u"Fijo")};
    auto screen = std::make_shared<DSTRBComment>(kSur, store_);
    navigator_.push(ui::Pane::detail, screen, false);
    // Nothing between the rows: a comment the back end keeps in several rows reads as it was typed.
    EXPECT_EQ(screen->shownText(), u"Confirmado mañanaCreadoFijo");
    EXPECT_EQ(screen->cell({0, 0}).field->text, screen->shownText());
    EXPECT_EQ(screen->title(), u"Comentario");

    store_->commentRows.erase(kSur);
    auto empty = std::make_shared<DSTRBComment>(kSur, store_);
    navigator_.push(ui::Pane::detail, empty, false);
    EXPECT_EQ(empty->shownText(), u"");
}

TEST_F(DstrbDetailTest, TheLogisticsShowBothHeadersEvenWithoutRows) {
    store_->logisticRows[{kLevante, u"ZDISSC"}] = {{u"0000200002", u"Bebidas del Sur S.A."}};
    auto full = std::make_shared<DSTRBLogic>(kLevante, store_);
    navigator_.push(ui::Pane::detail, full, false);
    EXPECT_EQ(full->numberOfRows(0), 1);
    EXPECT_EQ(full->numberOfRows(1), 0);
    EXPECT_EQ(full->cell({0, 0}).texts, (std::vector<std::u16string>{u"0000200002", u"Bebidas del Sur S.A."}));

    auto none = std::make_shared<DSTRBLogic>(kSur, store_);
    navigator_.push(ui::Pane::detail, none, false);
    EXPECT_EQ(none->title(), u"Datos Logísticos");
    ASSERT_EQ(none->numberOfSections(), 2);
    EXPECT_EQ(none->header(0)->title, u"SubConcesionarios");
    EXPECT_EQ(none->header(1)->title, u"SubDistribuidores");
    EXPECT_EQ(none->numberOfRows(0) + none->numberOfRows(1), 0);
}

}  // namespace
}  // namespace app
