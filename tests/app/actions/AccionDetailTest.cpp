// The action detail: its four ways in, the row heights, the group menu, the guarded reads with their log lines,
// the comments joined and the online page; and the header tables with the quota.
#include <gtest/gtest.h>

#include <memory>

#include "AccionFixture.h"
#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/shell/BackendSession.h"
#include "app/shell/WebScreens.h"

namespace app::testing {
namespace {

// The tests fill data_ with actions and tables, open a detail on it and check what it shows or
// where a tap leads through navigator_. action() makes a new action or, with true as its third
// argument, an old one.
class AccionDetailTest : public AccionTest {
  protected:
    std::shared_ptr<XoAccionDetalle> shown(const std::u16string& id) {
        auto d = std::make_shared<XoAccionDetalle>(data_);
        d->mostrarDetalleAccion(id);
        return d;
    }
    // The old action of the demo's kind: material, two channels and one front.
    void oldActionWithTarget() {
        auto a = action(u"A1", u"Barril de verano en terrazas", true);
        a.productId = u"100200";
        a.productText = u"Barril Aurora 30 L";
        data_->actions.push_back(a);
        // Two channels and one front are the three target rows counted in the 970 points of the
        // height test.
        data_->channelRowsTable = {{u"A1", u"02"}, {u"A1", u"03"}};
        data_->frontRows[u"A1"] = {u"RF"};
    }
};

// Nothing has been shown yet, so there is no header table and the back button is hidden. The row
// count is asserted first because the heights and the cell are then read by row index.
TEST_F(AccionDetailTest, TheEmptyPaneHasTwoEmptyRowsUnderAnEightyPointHeader) {
    XoAccionDetalle d(data_);
    EXPECT_EQ(d.header(0)->height, 80);
    ASSERT_EQ(d.numberOfRows(0), 2);
    EXPECT_EQ(d.rowHeight({0, 0}), 280);
    EXPECT_EQ(d.rowHeight({0, 1}), 275);
    EXPECT_TRUE(d.cell({0, 0}).texts.empty());
    EXPECT_FALSE(d.cabeceraTabla());
    EXPECT_TRUE(d.backButtonHidden());
}

TEST_F(AccionDetailTest, FirstRowHeightsFollowTheActionsKindMaterialAndTargetPublic) {
    oldActionWithTarget();
    data_->actions.push_back(action(u"A2", u"Nueva sin público", false));
    EXPECT_EQ(shown(u"A1")->rowHeight({0, 0}), 970);  // 720 + 50 + 50 + 3 × 50
    // A2 is a new action with neither material nor target rows, which makes its row far lower than
    // A1's. With an action shown, the first header has height 0, against 80 in the empty pane.
    EXPECT_EQ(shown(u"A2")->rowHeight({0, 0}), 450);
    EXPECT_EQ(shown(u"A2")->header(0)->height, 0);
}

TEST_F(AccionDetailTest, ANewActionFromAnActivationShowsItsTwoGroupsAndOpensTheComments) {
    data_->actions.push_back(action(u"A3", u"Carta con marcas Brisa", false));
    auto d = std::make_shared<XoAccionDetalle>(data_);
    navigator_.push(ui::Pane::detail, d, false);
    d->navegacionDesdeActivacion(u"A3");
    EXPECT_FALSE(d->backButtonHidden());
    auto groups = d->agrupacion();
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->numberOfSections(), 2);
    // A new action has the comment group first and the detail group second; an old one puts
    // Comentario third, so the same index means different groups.
    EXPECT_EQ(groups->cell({0, 0}).texts.at(0), u"Comentario");
    EXPECT_EQ(groups->cell({1, 0}).texts.at(0), u"Detalle Acción");
    groups->tapRow({0, 0});
    const auto stack = navigator_.stack(ui::Pane::detail);
    ASSERT_EQ(stack.size(), 2u);
    auto comments = std::dynamic_pointer_cast<XoAComentario>(stack.back());
    ASSERT_TRUE(comments);
    EXPECT_TRUE(comments->deActivacion());
}

TEST_F(AccionDetailTest, ADashboardsLinksLeaveTheDetailAsItIs) {
    oldActionWithTarget();
    auto d = shown(u"A1");
    navigator_.push(ui::Pane::detail, d, false);
    // An open group gives the links some state that they could disturb.
    d->marcarAgrupacion(ui::IndexPath{1, 0});
    PdvCuadroDeMandoDelegate& links = *d;
    using Link = void (PdvCuadroDeMandoDelegate::*)();
    const Link all[] = {&PdvCuadroDeMandoDelegate::metodoDelegadoAAEE,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoCommTerms,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoCommTermsMain,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoActividades,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoInfGeneral,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoDistribuidor,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoInformacionVentas,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoInstalacionesBarril,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoInstalaciones,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoCondiciones,
                        &PdvCuadroDeMandoDelegate::metodoDelegadoDistribuidorMarca,
                        &PdvCuadroDeMandoDelegate::cancelarCuadroMando};
    for (const Link link : all)
        (links.*link)();
    // Checked once, after all twelve calls. The stack is compared by pointer, so it must hold this
    // very screen and nothing on top; the key and the three groups show that the action is still
    // loaded.
    EXPECT_EQ(navigator_.stack(ui::Pane::detail), (std::vector<ui::ScreenPtr>{d}));
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(d->obtenerClaveAccion(), std::optional<std::u16string>(u"A1"));
    EXPECT_EQ(d->agrupacion()->numberOfSections(), 3);
    EXPECT_TRUE(d->esDetalle());
}

TEST_F(AccionDetailTest, AnOldActionHasThreeGroupsAndTheOpenOneLosesItsIndicator) {
    oldActionWithTarget();
    auto d = shown(u"A1");
    d->marcarAgrupacion(ui::IndexPath{1, 0});
    // Showing the same action again keeps the mark: group 1 has no indicator afterwards, while
    // group 0 still offers to open.
    d->mostrarDetalleAccion(u"A1");
    auto groups = d->agrupacion();
    ASSERT_EQ(groups->numberOfSections(), 3);
    EXPECT_EQ(groups->cell({0, 0}).texts.at(0), u"Marca / Formato");
    EXPECT_EQ(groups->cell({1, 0}).texts.at(0), u"Estatus Activaciones");
    EXPECT_EQ(groups->cell({2, 0}).texts.at(0), u"Comentario");
    EXPECT_EQ(groups->cell({1, 0}).accessory, ui::Accessory::none);
    EXPECT_EQ(groups->cell({0, 0}).accessory, ui::Accessory::disclosure);
}

TEST_F(AccionDetailTest, CommentRowsAreJoinedWithoutSeparatorsAndRowsWithoutTextAreSkipped) {
    data_->actions.push_back(action(u"A1", u"Uno", true));
    // The comments are keyed by action and text id. The middle row has no text, and the result
    // "abcd" shows that it leaves neither a gap nor a separator.
    data_->comments[{u"A1", u"DESC"}] = {u"ab", std::nullopt, u"cd"};
    auto d = shown(u"A1");
    EXPECT_EQ(d->comentarioConTextID(u"DESC"), u"abcd");
    EXPECT_EQ(d->comentarioConTextID(u"ZRES"), u"");
}

TEST_F(AccionDetailTest, AFailedReadIsLoggedAndGivesAnEmptyAnswer) {
    customizing();
    // The action, its channels and its product exist, so a null answer below comes from the
    // failing read and not from missing data.
    oldActionWithTarget();
    const struct {
        std::string read;
        std::u16string line;
    } cases[] = {
        {"statuses", u"No se ha podido obtener los datos de customizing de estado lectura bloqueada"},
        {"byId", u"Error al obtener los datos relativos a la accion lectura bloqueada"},
        {"channels", u"Error al obtener los datos relativos al Canal Horeca lectura bloqueada"},
        {"products", u"Error al obtener los datos relativos al producto lectura bloqueada"},
    };
    for (const auto& c : cases) {
        log_.clear();
        // One read fails at a time, set before the detail is made so that reads during the showing
        // fail as well.
        data_->failing = {c.read};
        auto d = shown(u"A1");
        if (c.read == "statuses")
            EXPECT_EQ(d->obtenerDescripcionParaEstado(u"E0002"), u"");
        else if (c.read == "byId")
            EXPECT_FALSE(d->cabecera());
        else if (c.read == "channels")
            EXPECT_FALSE(d->canalHoreca());
        else
            EXPECT_FALSE(d->listaMarcas());
        const auto lines = log();
        // Substrings are looked for because a log line may carry more than the message; the level
        // and the text must be in the same line.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::u16string& l) {
            return l.find(c.line) != std::u16string::npos && l.find(u"ERROR") != std::u16string::npos;
        });
        EXPECT_TRUE(found) << c.read;
    }
    data_->failing.clear();
}

TEST_F(AccionDetailTest, TheOnlinePageOfANewActionIsBuiltFromTheBackEndSession) {
    data_->actions.push_back(action(u"A3", u"Nueva", false));
    auto d = shown(u"A3");
    navigator_.push(ui::Pane::detail, d, false);
    // Section 1 of a new action is Detalle Acción, which opens the web page as a modal instead of
    // pushing a screen.
    d->agrupacion()->tapRow({1, 0});
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    auto web = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modalRecords().back().screen);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, backendBaseUrl() + "/kolvaetweb/ldap/Ldap_servlet");
    EXPECT_EQ(web->tipoAplicacion, 4);
    EXPECT_EQ(web->accion, u"A3");
    EXPECT_TRUE(d->mostrandoDetalle());
    // The flag is set while the page is open and cleared when the detail appears again, which the
    // test brings about by hand.
    d->viewWillAppear();  // the page closed
    EXPECT_FALSE(d->mostrandoDetalle());
    EXPECT_EQ(navigator_.stack(ui::Pane::detail).size(), 1u);
}

TEST_F(AccionDetailTest, TheListPushesTheCompactCopyAndTheGroupScreenWhenAGroupOpens) {
    oldActionWithTarget();
    auto detail = std::make_shared<XoAccionDetalle>(data_);
    auto list = std::make_shared<XoAccionPrincipal>(detail, data_);
    navigator_.push(ui::Pane::master, list, false);
    // A second detail lies under the real one, so the detail stack has two entries before a group
    // opens and three after it.
    navigator_.push(ui::Pane::detail, std::make_shared<XoAccionDetalle>(data_), false);
    navigator_.push(ui::Pane::detail, detail, false);
    list->viewDidLoad();
    // viewDidLoad starts a calculation, and the tap on the first row has to wait until it is over.
    waitFor([&] { return !list->estaCalculando(); });
    list->tapRow({0, 0});
    ASSERT_TRUE(detail->agrupacion());
    // Group 2 of an old action is Comentario. The tap has two effects: the comments go on the
    // detail stack, and a second XoAccionDetalle for the same action goes on the master stack.
    detail->agrupacion()->tapRow({2, 0});
    const auto master = navigator_.stack(ui::Pane::master);
    ASSERT_EQ(master.size(), 2u);
    auto copy = std::dynamic_pointer_cast<XoAccionDetalle>(master.back());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->esDetalle());
    EXPECT_EQ(copy->obtenerClaveAccion(), u"A1");
    // The copy has an 80 point header although it shows an action.
    EXPECT_EQ(copy->header(0)->height, 80);
    EXPECT_TRUE(std::dynamic_pointer_cast<XoAComentario>(navigator_.stack(ui::Pane::detail).back()));
    // In the copy, another group replaces the open one; the open one does nothing.
    copy->agrupacion()->tapRow({1, 0});
    auto stack = navigator_.stack(ui::Pane::detail);
    // Three again, not four: XoAEstado has taken the place of the comments above the two details.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<XoAEstado>(stack.back()));
    copy->agrupacion()->tapRow({1, 0});
    EXPECT_EQ(navigator_.stack(ui::Pane::detail).size(), 3u);
}

// The header ------------------------------------------------------------------------------------------------------

class AccionHeaderTest : public AccionDetailTest {};

TEST_F(AccionHeaderTest, AnOldActionWithoutOriginsOrProductHasThreeSections) {
    customizing();
    auto a = action(u"A1", u"Degustación Aurora en barra", true);
    a.start = day(2015, 3, 1);
    a.parentDescr = u"Plan Degustaciones";
    data_->actions.push_back(a);
    auto d = shown(u"A1");
    auto& h = *d->cabeceraTabla();
    ASSERT_EQ(h.numberOfSections(), 3);
    EXPECT_EQ(h.numberOfRows(0), 5);
    EXPECT_EQ(h.numberOfRows(1), 2);
    // The quota section has its five rows even though no quota was entered for A1.
    EXPECT_EQ(h.numberOfRows(2), 5);
    EXPECT_EQ(h.header(0)->title, u"Degustación Aurora en barra");
    EXPECT_EQ(h.header(1)->title, u"Objetivo");
    EXPECT_EQ(h.header(2)->title, u"Cupo del gestor");
    EXPECT_EQ(h.header(2)->height, 50);
    // Row by row in display order. Dates are written day first, so 1 March 2015 is 01/03/2015, and
    // an end date without a value leaves an empty text rather than a missing row.
    const std::pair<std::u16string, std::u16string> general[] = {{u"Tipo Acción", u"Activación de barril"},
                                                                 {u"Fecha Inicio", u"01/03/2015"},
                                                                 {u"Fecha Fin", u""},
                                                                 {u"Estatus", u"En ejecución"},
                                                                 {u"Nombre Plan", u"Plan Degustaciones"}};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(h.fila({0, row}), general[row]) << row;
}

TEST_F(AccionHeaderTest, ANewActionWithTwoProvincesHasATargetPublicAndNoQuota) {
    data_->actions.push_back(action(u"A3", u"Carta", false));
    data_->provinceRows[u"A3"] = {u"Valencia", u"Sevilla"};
    data_->channelRowsTable = {{u"A3", u"77"}};
    const auto d = shown(u"A3");
    auto& h = *d->cabeceraTabla();
    ASSERT_EQ(h.numberOfSections(), 3);
    EXPECT_EQ(h.header(2)->title, u"Público objetivo");
    // One channel and two provinces make three rows: each province has a row of its own under the
    // same label. The section count is three as for the old action above, so the title has to tell
    // target public from quota.
    ASSERT_EQ(h.numberOfRows(2), 3);
    // A channel code without customizing.
    EXPECT_EQ(h.fila({2, 0}), (std::pair<std::u16string, std::u16string>{u"Canal Horeca", u"Sin descripción"}));
    EXPECT_EQ(h.fila({2, 1}), (std::pair<std::u16string, std::u16string>{u"Provincia", u"Valencia"}));
    EXPECT_EQ(h.fila({2, 2}), (std::pair<std::u16string, std::u16string>{u"Provincia", u"Sevilla"}));
}

TEST_F(AccionHeaderTest, QuotaValuesWithAndWithoutAQuotaRowAndTheCostWithAndWithoutCurrency) {
    auto withCurrency = action(u"A1", u"Uno", true);
    withCurrency.unitCost = 12;
    withCurrency.unitCostCurrency = u"EUR";
    auto withoutCurrency = action(u"A2", u"Dos", true);
    withoutCurrency.unitCost = 12;
    withoutCurrency.unitCostCurrency = u"";
    // A3 gets neither a quota row nor a cost, so all five of its values are empty and no 0 is
    // derived.
    data_->actions = {withCurrency, withoutCurrency, action(u"A3", u"Tres", true)};
    // Planned, assigned and implemented, in that order; the available amount is derived: 100 - 30
    // - 20 = 50.
    data_->quotas[u"A1"] = {100, 30, 20};
    // Missing figures count as 0 in the subtraction, 10 - 0 - 0 = 10, but are themselves shown
    // empty.
    data_->quotas[u"A2"] = {10, std::nullopt, std::nullopt};
    const struct {
        std::u16string id;
        std::vector<std::u16string> values;  // Planificado, Disponible, Asignado, Implementado, Coste
    } cases[] = {
        {u"A1", {u"100", u"50", u"30", u"20", u"12 EUR"}},
        {u"A2", {u"10", u"10", u"", u"", u"12"}},
        {u"A3", {u"", u"", u"", u"", u""}},
    };
    const std::u16string titles[] = {u"Planificado", u"Disponible", u"Asignado", u"Implementado", u"Coste"};
    for (const auto& c : cases) {
        const auto d = shown(c.id);
        auto& h = *d->cabeceraTabla();
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(h.celdaParaCupo(row).first, titles[row]);
            EXPECT_EQ(h.celdaParaCupo(row).second, c.values[static_cast<size_t>(row)]) << row;
        }
    }
}

TEST_F(AccionHeaderTest, TheMaterialRowShowsTheProductIdAsANumber) {
    auto a = action(u"A1", u"Uno", true);
    // The leading zeros vanish in the display: 000100200 becomes 100200.
    a.productId = u"000100200";
    a.productText = u"Barril Aurora 30 L";
    data_->actions.push_back(a);
    const auto d = shown(u"A1");
    auto& h = *d->cabeceraTabla();
    // The product adds a sixth row to the five of an action without one, and it comes last, at
    // index 5.
    ASSERT_EQ(h.numberOfRows(0), 6);
    EXPECT_EQ(h.fila({0, 5}),
              (std::pair<std::u16string, std::u16string>{u"Material de acción", u"100200 - Barril Aurora 30 L"}));
}

}  // namespace
}  // namespace app::testing
