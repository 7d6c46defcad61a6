// The commercial-terms screen (links, ways out), its two tabs and the discount thresholds sheet.
#include <gtest/gtest.h>

#include "app/dashboards/CommTermsFixture.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/pdv/PVController.h"

namespace app {
namespace {

using testing::ctDec;

// A container that records which of its operations a screen called.
class CTRecordingContainer : public PdvCuadroDeMandoDelegate {
  public:
    // Names in the order in which the operations were called; a test that opens several screens
    // clears it between them.
    std::vector<std::string> calls;
    // Each override appends its own short name, so comparing the whole vector proves both that the
    // expected operation ran and that no other did.
    void cancelarCuadroMando() override { calls.push_back("cancelarCuadroMando"); }
    void metodoDelegadoAAEE() override { calls.push_back("AAEE"); }
    void metodoDelegadoCommTerms() override { calls.push_back("CommTerms"); }
    void metodoDelegadoCommTermsMain() override { calls.push_back("CommTermsMain"); }
    void metodoDelegadoActividades() override { calls.push_back("Actividades"); }
    void metodoDelegadoInfGeneral() override { calls.push_back("InfGeneral"); }
    void metodoDelegadoDistribuidor() override { calls.push_back("Distribuidor"); }
    void metodoDelegadoInformacionVentas() override { calls.push_back("InformacionVentas"); }
    void metodoDelegadoInstalacionesBarril() override { calls.push_back("InstalacionesBarril"); }
    void metodoDelegadoInstalaciones() override { calls.push_back("Instalaciones"); }
    void metodoDelegadoCondiciones() override { calls.push_back("Condiciones"); }
    void metodoDelegadoDistribuidorMarca() override { calls.push_back("DistribuidorMarca"); }
};

// Opens the screen for point of sale P1 with a recording container as its delegate and presents it
// on the fixture's navigator, so that leaving the screen can be observed on both.
class CommTermsMainTest : public testing::CommTermsTest {
  protected:
    // The delegate and the width are set before viewDidLoad, so they are in place when the screen
    // loads. The width is a parameter because the position of the links depends on it.
    std::shared_ptr<XoCommTermsMain> open(double width = 1024) {
        auto s = std::make_shared<XoCommTermsMain>(u"P1");
        s->setCuadroDeMandoDelegate(&container_);
        s->setViewWidth(width);
        navigator_.present(s, ui::Presentation::fullScreen());
        s->viewDidLoad();
        return s;
    }
    // Belongs to P1, the point of sale of the opened screen. The status stays optional, since an
    // unset one is a case of its own in the agreements list.
    Agreement agreement(std::u16string cod, std::optional<std::u16string> status) {
        Agreement a;
        a.idPdv = u"P1";
        a.codAcuer = std::move(cod);
        a.statAcuer = std::move(status);
        return a;
    }
    // The screen is given the address of this member, so it lives in the fixture and not in
    // open(), whose locals are gone when the screen uses it.
    CTRecordingContainer container_;
};

// The origin follows the width and may be negative. The three values fit half of (width - 887) cut
// toward zero: 68.5 gives 68 at 1024, -43.5 gives -43 at 800, and -443.5 gives -443 at 0. The
// second half checks that each way out calls one container operation and takes the screen off the
// top.
TEST_F(CommTermsMainTest, LinksBarAndWaysOut) {
    auto s = open();
    EXPECT_EQ(s->title(), u"Condiciones Comerciales para Bar Pepe");
    EXPECT_EQ(s->linksOrigin(), 68);
    const auto links = s->links();
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links.front().frame.x(), 68);
    EXPECT_EQ(links.back().frame.x() + links.back().frame.width(), 933);
    EXPECT_EQ(open(800)->linksOrigin(), -43);
    EXPECT_EQ(open(0)->linksOrigin(), -443);

    struct Case {
        std::function<void(XoCommTermsMain&)> act;
        const char* call;
    };
    // The number passed to tapLink selects the destination and is not its position in the bar:
    // with five links, 6 is still valid and leads to Condiciones.
    for (const auto& c : {Case{[](XoCommTermsMain& m) { m.tapLink(5); }, "Instalaciones"},
                          Case{[](XoCommTermsMain& m) { m.tapLink(6); }, "Condiciones"},
                          Case{[](XoCommTermsMain& m) { m.tapLink(0); }, "InfGeneral"},
                          Case{[](XoCommTermsMain& m) { m.tapLink(3); }, "AAEE"},
                          Case{[](XoCommTermsMain& m) { m.navigateToAAEE(); }, "AAEE"},
                          Case{[](XoCommTermsMain& m) { m.navigateToCommTerms(); }, "CommTerms"},
                          Case{[](XoCommTermsMain& m) { m.dismissView(); }, "cancelarCuadroMando"}}) {
        // All cases share one container, so the names left by the previous case must go first.
        container_.calls.clear();
        // Each case needs its own screen, because the action before it has closed the last one.
        auto m = open();
        c.act(*m);
        EXPECT_EQ(container_.calls, (std::vector<std::string>{c.call}));
        // Either no modal is left or the top one is another screen, such as one that an earlier
        // open() in this test put there.
        EXPECT_TRUE(navigator_.modals().empty() || navigator_.modals().back() != m);
    }
}

// Of the five agreements just the one with status X is left out; an unset or empty status still
// counts as live, which is why the second row listed is agreement 3. The conditions list has its
// own rule, by end date and approval.
TEST_F(CommTermsMainTest, TabsListLiveAgreementsAndConditions) {
    store_->agreementRows = {agreement(u"1", u"A"), agreement(u"2", u"X"), agreement(u"3", std::nullopt),
                             agreement(u"4", u""), agreement(u"5", u"E")};
    // Shown below as "12.345,7", rounded to one decimal, and as "24" months.
    store_->agreementRows[0].costeTeo = ctDec("12345.67");
    store_->agreementRows[0].numMeses = 24;
    store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"}};
    store_->types = {{u"01", u"Descuento libre", u"X", u"-", std::nullopt, std::nullopt, ctDec("0")}};
    auto past = line(1, daysFromNow(-30), u"F");
    past.discount = ctDec("-12");
    auto within = line(2, daysFromNow(10));
    within.discount = ctDec("7.5");
    store_->lines = {past, within, line(3, daysFromNow(-2))};
    auto s = open();
    const auto* aaee = s->tableAAEE();
    ASSERT_EQ(aaee->numberOfRows(), 4);
    EXPECT_EQ(aaee->datos()[1].codAcuer, u"3");
    EXPECT_EQ(aaee->row(0)[4], u"24");
    EXPECT_EQ(aaee->row(0)[5], u"12.345,7");
    const auto* coco = s->tableCoCo();
    ASSERT_EQ(coco->numberOfRows(), 2);
    // The discount keeps its minus sign in this table, with two decimals and the unit.
    EXPECT_EQ(coco->row(0), (std::vector<std::u16string>{u"Lager 30L", u"-12,00 %", u"Descuento libre",
                                                         u"Fuera de política", u"Pendiente de Aprobación", u""}));
    EXPECT_EQ(coco->row(1)[1], u"7,50 %");
    EXPECT_EQ(coco->row(1)[3], u"Dentro de política");
    EXPECT_EQ(coco->row(1)[4], u"Activo");
}

// The thresholds sheet over one hierarchy row and three thresholds. Each threshold holds its code,
// manager, container, format, brand, front, percentage, amount and comment, and "*" stands for any
// value.
class ThresholdsTest : public testing::CommTermsTest {
  protected:
    // The base SetUp comes first, so these rows go into a fixture that is already prepared.
    void SetUp() override {
        CommTermsTest::SetUp();
        store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"}};
        // C1 is for front FA, C3 for FC, and C2 has "*" as its front and so belongs to both.
        store_->thresholdRows = {
            {u"C1", u"JGARCIA", u"BAR", u"CT1", u"MK1", u"FA", ctDec("5"), ctDec("0.3"), u"Solo barril"},
            {u"C2", u"*", u"*", u"*", u"*", u"*", ctDec("1234.5"), std::nullopt, u"Para todos"},
            {u"C3", u"*", u"BAR", u"*", u"*", u"FC", ctDec("3"), ctDec("0.1"), u""}};
    }
    std::shared_ptr<XoCTUmbrales> open() {
        auto s = std::make_shared<XoCTUmbrales>(u"P1");
        s->viewDidLoad();
        return s;
    }
};

// The sheet opens on the front of the point of sale, FA, and lists the rows of that front together
// with those of "*". Codes are replaced by their hierarchy names, "*" is left as it is, and an
// unset amount gives an empty cell: C2 reads "1.234,50%" and then nothing.
TEST_F(ThresholdsTest, StartsOnTheOwnFrontAndSwitches) {
    auto s = open();
    EXPECT_EQ(s->segmentTitles().size(), 3u);
    EXPECT_EQ(s->selectedSegment(), 0);
    EXPECT_EQ(s->frenteLabel(), u"FA");
    ASSERT_EQ(s->arrayDatos().size(), 2u);
    EXPECT_EQ(s->row(0),
              (std::vector<std::u16string>{u"JGARCIA", u"Barril", u"Marca Uno", u"Caña", u"5,00%", u"0,30"}));
    EXPECT_EQ(s->row(1), (std::vector<std::u16string>{u"*", u"*", u"*", u"*", u"1.234,50%", u""}));
    EXPECT_EQ(s->commentOfRow(0), u"Solo barril");
    // Switching to FC drops C1 and brings in C3, while C2 stays.
    s->segmentedControlIndexChanged(1);
    EXPECT_EQ(s->frenteLabel(), u"FC");
    ASSERT_EQ(s->arrayDatos().size(), 2u);          // the "*" front is under every front
    EXPECT_EQ(s->arrayDatos()[0].condCode, u"C3");  // by manager, then container, descending
    EXPECT_EQ(s->row(0)[1], u"Barril");
    EXPECT_EQ(s->arrayDatos()[1].condCode, u"C2");
}

// ZZ matches none of the segments, so nothing is selected. The list is then empty altogether: not
// even the "*" row, which appears under each known front, is shown.
TEST_F(ThresholdsTest, UnknownFrontGivesAnEmptySheet) {
    store_->heads[0].frenteCod = u"ZZ";
    auto s = open();
    EXPECT_FALSE(s->selectedSegment());
    EXPECT_EQ(s->frenteLabel(), u"");
    EXPECT_TRUE(s->arrayDatos().empty());
}

// The sheet is presented by the screen itself, so the container must have received no call.
TEST_F(CommTermsMainTest, ThresholdsOpenAsASheet) {
    auto s = open();
    s->showUmbrales();
    ASSERT_FALSE(navigator_.modals().empty());
    EXPECT_EQ(navigator_.modals().back()->className(), XoCTUmbrales::kClassName);
    EXPECT_TRUE(container_.calls.empty());
}

}  // namespace
}  // namespace app
