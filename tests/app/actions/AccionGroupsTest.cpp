// The parts of an action's groups and of the list's filter: the comment cards, the filter popover with its pickers
// and channels, and the activation states with their list.
#include <gtest/gtest.h>

#include <memory>

#include "AccionFixture.h"
#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoFiltroAccion.h"

namespace app::testing {
namespace {

// Comments ---------------------------------------------------------------------------------------------------------

class AccionCommentsTest : public AccionTest {
  protected:
    std::shared_ptr<XoAComentario> comments(const std::u16string& id) {
        detail_->mostrarDetalleAccion(id);
        return std::make_shared<XoAComentario>(detail_);
    }
    std::shared_ptr<XoAccionDetalle> detail_ = std::make_shared<XoAccionDetalle>(data_);
};

// No comment rows means an empty list from commentLines(), which a card shows as u"" rather than
// as a missing text. Cards lie 670 points apart: card 2 begins at 2 * 670 + 10 = 1350, and three
// cards make 3 * 670 = 2010.
TEST_F(AccionCommentsTest, AnActionWithoutCommentRowsShowsThreeEmptyCards) {
    data_->actions.push_back(action(u"A1", u"Uno", true));
    auto c = comments(u"A1");
    for (int i = 0; i < XoAComentario::kCards; ++i)
        EXPECT_EQ(c->comentario(i), u"");
    EXPECT_EQ(XoAComentario::buttonTitle(0), u"General");
    EXPECT_EQ(XoAComentario::buttonTitle(1), u"Responsable Acción");
    EXPECT_EQ(XoAComentario::buttonTitle(2), u"Comentario de MAs");
    EXPECT_EQ(XoAComentario::cardFrame(2, 500).origin.x, 1350);
    EXPECT_EQ(XoAComentario::contentWidth(), 2010);
}

// The text id picks the card: DESC goes to 0, ZRES to 1 and ZAMS to 2. Lines of one comment are
// joined without a separator, so the blank in u"General: barril" comes from the first line itself.
TEST_F(AccionCommentsTest, EachCardShowsItsOwnKindOfComment) {
    data_->actions.push_back(action(u"A1", u"Uno", true));
    data_->comments[{u"A1", u"DESC"}] = {u"General: ", u"barril"};
    data_->comments[{u"A1", u"ZRES"}] = {u"Del responsable"};
    data_->comments[{u"A1", u"ZAMS"}] = {u"De MAs"};
    auto c = comments(u"A1");
    EXPECT_EQ(c->comentario(0), u"General: barril");
    EXPECT_EQ(c->comentario(1), u"Del responsable");
    EXPECT_EQ(c->comentario(2), u"De MAs");
}

TEST_F(AccionCommentsTest, PressingTheButtonOfTheCardInViewKeepsIt) {
    data_->actions.push_back(action(u"A1", u"Uno", true));
    auto c = comments(u"A1");
    c->mostrarCom(1);
    EXPECT_EQ(c->highlighted(), 1);
    EXPECT_EQ(c->contentOffset(), 670);
    c->mostrarCom(1);
    EXPECT_EQ(c->highlighted(), 1);
    EXPECT_EQ(c->contentOffset(), 670);
}

TEST_F(AccionCommentsTest, ADragFromTheFirstToTheLastCardHighlightsTheMiddleButtonOnTheWay) {
    data_->actions.push_back(action(u"A1", u"Uno", true));
    auto c = comments(u"A1");
    c->swipe(ui::SwipeDirection::left);
    EXPECT_EQ(c->highlighted(), 1);
    c->swipe(ui::SwipeDirection::right);
    EXPECT_EQ(c->highlighted(), 0);
    std::vector<int> seen;
    // Records a value only when it differs from the last one, since a drag may notify on many
    // moves. The leading 0 shows that a notification comes while the first card is still
    // highlighted.
    const auto observation = c->observeChanges([&] {
        if (seen.empty() || seen.back() != c->highlighted())
            seen.push_back(c->highlighted());
    });
    c->beginDrag({1000, 300});
    // Steps of 67 from 1000 reach -340 exactly after 20 steps, as 20 * 67 = 1340; whole numbers in
    // a double bring no rounding, so the last point is included. The distance equals two cards of
    // 670.
    for (double x = 1000; x >= -340; x -= 67)
        c->moveDrag({x, 300});
    c->endDrag({-340, 300});
    // Compared before the swipes below, whose changes the observer can still add to `seen`.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->contentOffset(), 1340);
    // The window reports the ended drag as a swipe too: the cards have moved already.
    c->swipe(ui::SwipeDirection::left);
    EXPECT_EQ(c->contentOffset(), 1340);
    // A swipe of its own pages one card at a time.
    c->swipe(ui::SwipeDirection::right);
    EXPECT_EQ(c->highlighted(), 1);
    EXPECT_EQ(c->contentOffset(), 670);
}

// Filter -----------------------------------------------------------------------------------------------------------

class AccionFilterTest : public AccionTest, public XoFiltroAccionDelegate {
  protected:
    // Loading counts as done when both lists have as many entries as their tables. Fill the tables
    // beforehand: with both empty the condition holds at once, before a reading has been
    // delivered. The fixture is passed as the delegate and so has to outlive the filter.
    std::shared_ptr<XoFiltroAccion> loadedFilter() {
        auto f = std::make_shared<XoFiltroAccion>(this, data_);
        f->viewDidLoad();
        waitFor([&] {
            return f->listaTipos().size() == data_->typeRows.size() &&
                   f->listaEstatus().size() == data_->statusRows.size();
        });
        return f;
    }
    void buscarCon(const ActionCriteria& criteria) override { searches.push_back(criteria); }
    void limpiarFiltrosDelegado() override { ++clears; }
    // The parameter hides the member of the same name, hence `this->`. Keeping the sheet lets a
    // test tap its rows and go on using it after a search.
    void mostrarFiltroCanalHoreca(ui::ScreenPtr picker) override { this->picker = std::move(picker); }

    std::vector<ActionCriteria> searches;
    int clears = 0;
    ui::ScreenPtr picker;
};

// Three entries need 3 * 30 = 90 points; eight would need 240 and are cut to 140. The open footer
// stays at 160 in both cases, and a picker must end inside it: 15 + 140 = 155 and 5 + 90 = 95.
TEST_F(AccionFilterTest, ThePickerIsThirtyPointsPerElementUpToOneHundredForty) {
    customizing();
    for (int i = 0; i < 8; ++i)
        data_->typeRows.push_back({u"T" + std::u16string(1, char16_t(u'0' + i)), u"Tipo"});
    // customizing() gave 3 types and the loop added 8; the cut to 8 keeps those 3 and the first 5
    // added.
    data_->typeRows.resize(8);
    auto f = loadedFilter();
    f->tapRow({XoFiltroAccion::kTipo, 0});
    ASSERT_TRUE(f->selector());
    EXPECT_EQ(f->selector()->elementos().size(), 8u);
    EXPECT_EQ(f->selector()->frame(), (ui::Rect{10, 15, 330, 140}));
    // The picker lies inside its open footer, clear of the statuses' row below.
    EXPECT_EQ(f->footerHeight(XoFiltroAccion::kTipo), 160);
    EXPECT_LE(f->selector()->frame().maxY(), f->footerHeight(XoFiltroAccion::kTipo));
    // The closed form is 260 high, as checked after the choice below, so the open picker adds 150.
    EXPECT_EQ(f->contentSize(), (ui::Size{350, 410}));

    // Opening the statuses closes the types.
    f->tapRow({XoFiltroAccion::kEstatus, 0});
    EXPECT_EQ(f->footerHeight(XoFiltroAccion::kTipo), 0);
    EXPECT_EQ(f->footerHeight(XoFiltroAccion::kEstatus), 160);
    EXPECT_EQ(f->selector()->frame(), (ui::Rect{10, 5, 330, 90}));
    EXPECT_LE(f->selector()->frame().maxY(), f->footerHeight(XoFiltroAccion::kEstatus));

    f->selector()->tapRow({0, 1});
    EXPECT_EQ(f->descEstatus(), u"En ejecución");
    EXPECT_FALSE(f->selector());
    EXPECT_EQ(f->contentSize(), (ui::Size{350, 260}));
    f->buscar();
    ASSERT_EQ(searches.size(), 1u);
    ASSERT_TRUE(searches[0].status);
    EXPECT_EQ(searches[0].status->code, u"E0002");
    EXPECT_FALSE(searches[0].type);
}

// Channels are picked on a separate sheet handed over through the delegate, and the filter counts
// them when updateSelected() is called. A second tap on a row takes its channel out again. With
// none left the criterion must be nullopt, not an empty list, although the row shows u"0".
TEST_F(AccionFilterTest, ChosenChannelsAreCountedAndSentAndNoneSendsNoChannelCriterion) {
    customizing();
    auto f = loadedFilter();
    f->tapRow({XoFiltroAccion::kCanal, 0});
    auto sheet = std::dynamic_pointer_cast<PVHorecaFilter>(picker);
    ASSERT_TRUE(sheet);
    sheet->tapRow({0, 0});
    sheet->tapRow({0, 2});
    f->updateSelected();
    EXPECT_EQ(f->descCanal(), u"2");
    f->buscar();
    ASSERT_TRUE(searches.back().channels);
    ASSERT_EQ(searches.back().channels->size(), 2u);
    EXPECT_EQ(searches.back().channels->at(1).code, u"03");

    sheet->tapRow({0, 0});
    sheet->tapRow({0, 2});
    f->updateSelected();
    EXPECT_EQ(f->descCanal(), u"0");
    f->buscar();
    EXPECT_FALSE(searches.back().channels);
}

// Three searches: untouched, with a brand typed and deleted again, and with a brand. The first two
// must give criteria that are empty(), so a leftover u"" from the field cannot count as a filter.
// Tapping the clear row tells the delegate once and empties the brand.
TEST_F(AccionFilterTest, UntouchedOrWithAnEmptiedBrandTheFilterSendsNoCriterion) {
    customizing();
    auto f = loadedFilter();
    f->buscar();
    f->textChanged(XoFiltroAccion::kBrandField, u"Aur");
    f->textChanged(XoFiltroAccion::kBrandField, u"");
    f->buscar();
    f->textChanged(XoFiltroAccion::kBrandField, u"Aurora");
    f->buscar();
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_TRUE(searches[0].empty());
    EXPECT_TRUE(searches[1].empty());
    EXPECT_EQ(searches[2].brand, u"Aurora");
    f->tapRow({XoFiltroAccion::kLimpiar, 0});
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(f->descMarca(), u"");
}

// Activation states --------------------------------------------------------------------------------------------------

class AccionActivationsTest : public AccionTest {
  protected:
    void SetUp() override {
        AccionTest::SetUp();
        customizing();
        data_->actions.push_back(action(u"A1", u"Barril de verano", true));
        data_->actions.push_back(action(u"A2", u"Sin activaciones", true));
        detail_->mostrarDetalleAccion(u"A1");
    }
    // viewDidLoad() starts the reading and busy() turns false when it has been delivered, so the
    // list is complete on return. Activations must be added before the call.
    std::shared_ptr<XoAEstado> loaded(const std::u16string& id = u"A1") {
        detail_->mostrarDetalleAccion(id);
        auto s = std::make_shared<XoAEstado>(detail_, data_);
        s->viewDidLoad();
        waitFor([&] { return !s->busy(); });
        return s;
    }
    std::vector<std::u16string> shownNames(const XoAEstado& s) {
        std::vector<std::u16string> out;
        for (const auto& e : s.contenedor()->listadoActivaciones())
            out.push_back(XoAListaActivaciones::titulo(e));
        return out;
    }
    void search(XoAEstado& s) {
        s.realizarBusqueda();
        waitFor([&] { return !s.busy(); });
    }
    // L9 belongs to A9 and shares P1 with L1, so a reading that went by bp would bring it in
    // wrongly. L4 has neither name nor address, for the fallback texts and for filters that must
    // leave it out.
    void demoActivations() {
        data_->addActivation(u"A1", u"L1", u"P1", u"E0002", u"Cervecería El Grifo");
        data_->addActivation(u"A1", u"L2", u"P2", u"E0001", u"BAR SOL");
        data_->addActivation(u"A1", u"L3", u"P3", u"E0002", u"Bar Solera");
        data_->addActivation(u"A1", u"L4", u"P4", u"E0002", std::nullopt, u"Activación sin nombre");
        data_->addActivation(u"A9", u"L9", u"P1", u"E0002", u"Cervecería El Grifo");
        data_->addressRows[u"P1"] = {{u"X", u"Calle", u"Fuencarral", u"45", u"Madrid"}};
        data_->addressRows[u"P2"] = {{u"X", u"Calle", u"del Sol", u"12", u"Madrid"}};
        data_->addressRows[u"P3"] = {{u"X", u"Avenida", u"del Puerto", u"3", u"Valencia"}};
    }
    // The waiting and placeholder rows' text shadow on the device's system (7.1): gray, blur 10, offset (0, 3).
    static void expectGrayShadow(const ui::CellModel& c) {
        ASSERT_TRUE(c.textShadow);
        EXPECT_EQ(c.textShadow->offset, (ui::Size{0, 3}));
        EXPECT_EQ(c.textShadow->blur, 10);
        EXPECT_EQ(c.textShadow->color, ui::Color::grey(0.5));
    }
    std::shared_ptr<XoAccionDetalle> detail_ = std::make_shared<XoAccionDetalle>(data_);
};

TEST_F(AccionActivationsTest, WithoutActivationsTheControlsStayDisabledAndThePlaceholderShows) {
    auto s = loaded(u"A2");
    EXPECT_FALSE(s->controlesHabilitados());
    ASSERT_EQ(s->contenedor()->numberOfRows(0), 1);
    EXPECT_EQ(s->contenedor()->cell({0, 0}).texts.at(0), u"No existen Activaciones");
    EXPECT_EQ(s->contenedor()->rowHeight({0, 0}), 500);
    expectGrayShadow(s->contenedor()->cell({0, 0}));
}

// Built by hand instead of with loaded(), because the waiting row can be seen only until the main
// queue delivers the reading.
TEST_F(AccionActivationsTest, TheListWaitsForItsReadingThenShowsTheRowsByName) {
    demoActivations();
    auto s = std::make_shared<XoAEstado>(detail_, data_);
    s->viewDidLoad();
    ASSERT_TRUE(s->contenedor()->estaCalculando());
    EXPECT_EQ(s->contenedor()->cell({0, 0}).texts.at(0), u"Obteniendo Activaciones ... ");
    EXPECT_EQ(s->contenedor()->rowHeight({0, 0}), 500);
    expectGrayShadow(s->contenedor()->cell({0, 0}));
    waitFor([&] { return !s->busy(); });
    EXPECT_TRUE(s->controlesHabilitados());
    EXPECT_EQ(shownNames(*s), (std::vector<std::u16string>{u"Activación sin nombre", u"BAR SOL", u"Bar Solera",
                                                           u"Cervecería El Grifo"}));
    const auto row = s->contenedor()->cell({0, 1});
    EXPECT_EQ(row.texts, (std::vector<std::u16string>{u"BAR SOL", u"Calle del Sol ,Nº 12 en Madrid", u"Abierta"}));
    EXPECT_FALSE(row.textShadow);
    EXPECT_EQ(s->contenedor()->rowHeight({0, 1}), 100);
}

// The cases share one screen, and the last one shows four rows again, so a search filters what was
// read and not the result of the search before. Name and state must both hold: u"bar sol" finds L2
// and L3, and E0002 leaves L3.
TEST_F(AccionActivationsTest, SearchesByNameAddressAndState) {
    demoActivations();
    auto s = loaded();
    const struct {
        const char* what;
        std::u16string name, address;
        std::optional<ActionCodeText> state;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"a lower-case name found in capitals", u"bar sol", u"", std::nullopt, {u"BAR SOL", u"Bar Solera"}},
        {"name and state together", u"bar sol", u"", ActionCodeText{u"E0002", u"En curso"}, {u"Bar Solera"}},
        {"state alone, sorted by name",
         u"",
         u"",
         ActionCodeText{u"E0002", u"En curso"},
         {u"Activación sin nombre", u"Bar Solera", u"Cervecería El Grifo"}},
        {"an address in lower case", u"", u"madrid", std::nullopt, {u"BAR SOL", u"Cervecería El Grifo"}},
        {"no criterion shows all",
         u"",
         u"",
         std::nullopt,
         {u"Activación sin nombre", u"BAR SOL", u"Bar Solera", u"Cervecería El Grifo"}},
    };
    for (const auto& c : cases) {
        // Drops the state left by the case before; the two text fields are overwritten anyway, but
        // a state is set just for cases that have one.
        s->limpiarFiltros();
        s->textChanged(XoAEstado::kNameField, c.name);
        s->textChanged(XoAEstado::kAddressField, c.address);
        if (c.state)
            s->filtroSeleccionado(*c.state);
        search(*s);
        EXPECT_EQ(shownNames(*s), c.expected) << c.what;
    }
}

TEST_F(AccionActivationsTest, ClearingThenSearchingWithEmptyFieldsShowsAllWithoutTheState) {
    demoActivations();
    auto s = loaded();
    s->filtroSeleccionado({u"E0001", u"Abierta"});
    EXPECT_EQ(s->tituloEstado(), u"Abierta");
    search(*s);
    EXPECT_EQ(shownNames(*s), (std::vector<std::u16string>{u"BAR SOL"}));
    s->limpiarFiltros();
    EXPECT_EQ(s->tituloEstado(), u"");
    search(*s);
    EXPECT_EQ(shownNames(*s).size(), 4u);
}

// The second search starts before the main queue has run, so both can be under way together.
// Whatever order they finish in, the rows must be those for u"solera"; a late u"grifo" result
// would show Cervecería El Grifo.
TEST_F(AccionActivationsTest, ALateSearchResultNeverReplacesANewerOne) {
    demoActivations();
    auto s = loaded();
    s->textChanged(XoAEstado::kNameField, u"grifo");
    s->realizarBusqueda();
    s->textChanged(XoAEstado::kNameField, u"solera");
    s->realizarBusqueda();
    waitFor([&] { return !s->busy(); });
    EXPECT_EQ(shownNames(*s), (std::vector<std::u16string>{u"Bar Solera"}));
}

// Calls the static reading and filter without a screen. L4 has an "a" in its description but no
// name, so a filter that fell back to the shown title would let it through; its missing address
// must not match a text either.
TEST_F(AccionActivationsTest, AnActivationWithoutNameOrAddressDoesNotMatchANameOrAddressText) {
    demoActivations();
    const auto all = XoAEstado::leerActivaciones(*data_, u"A1");
    ASSERT_EQ(all.size(), 4u);
    for (const auto& e : XoAEstado::filtrar(all, u"a", u"", std::nullopt))
        EXPECT_TRUE(e.pdvName);
    for (const auto& e : XoAEstado::filtrar(all, u"", u"e", std::nullopt))
        EXPECT_TRUE(e.standardAddress);
}

// Four lead statuses at 45 points give the height of 180, so a state added to customizing()
// changes this number. Choosing row 3 closes the popover and sets the title.
TEST_F(AccionActivationsTest, TheStatePopoverIsFortyFivePointsPerState) {
    demoActivations();
    auto s = loaded();
    s->mostrarOpcionesEstado();
    ASSERT_TRUE(navigator_.popoverRecord());
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{450, 180}));
    EXPECT_EQ(navigator_.popoverRecord()->arrows, ui::kArrowUp);
    navigator_.popoverRecord()->content->tapRow({0, 3});
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(s->tituloEstado(), u"Cancelada");
}

// A missing city makes the whole address text nullopt. Of the addresses marked u"X" the last one
// wins, so `later` beats `full`, and a list without a mark gives none.
TEST_F(AccionActivationsTest, AddressTextsAndTheStandardAddressChosen) {
    const ActionPdvAddress full{u"X", u"Calle", u"Mayor", u"5", u"Madrid"};
    const ActionPdvAddress noCity{u"X", u"Calle", u"Mayor", u"5", std::nullopt};
    EXPECT_EQ(XoAEstado::valorDireccion(full), u"Calle Mayor ,Nº 5 en Madrid");
    EXPECT_FALSE(XoAEstado::valorDireccion(noCity));
    const ActionPdvAddress other{u"", u"Calle", u"Otra", u"1", u"Sevilla"};
    const ActionPdvAddress later{u"X", u"Plaza", u"Nueva", u"2", u"Madrid"};
    const auto chosen = XoAEstado::direccionEstandar({full, other, later});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->street, u"Nueva");
    EXPECT_FALSE(XoAEstado::direccionEstandar({other}));

    ActivationEntry e;
    e.pdvName = u"Bar Sol";
    // An address that exists but lacks its city gives an empty subtitle, which differs from no
    // address at all, where the text says the location is unknown.
    const struct {
        std::optional<ActionPdvAddress> address;
        std::u16string subtitle;
    } cases[] = {{full, u"Calle Mayor ,Nº 5 en Madrid"}, {noCity, u""}, {std::nullopt, u"Ubicación desconocida"}};
    for (const auto& c : cases) {
        e.standardAddress = c.address;
        EXPECT_EQ(XoAListaActivaciones::subtitulo(e), c.subtitle);
    }
}

}  // namespace
}  // namespace app::testing
