// The actions list: its reading with the waiting row, the validity texts, the quick search, the filter search and
// the shrinking name font.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AccionFixture.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoFiltroAccion.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeTextMetrics.h"

namespace app::testing {
namespace {

// Exercises the actions list from its reading to the choice of a row, and the filter and
// activation screens where a reading fails. Tests fill data_, open a list with viewDidLoad() and
// wait for estaCalculando() to turn false. The quick search or a filter's criteria then change the
// rows shown, and a tap hands the chosen action to the shared detail_. Validity texts, the
// criteria search and the font size are checked through static functions, which need no opened
// list. The tables must be filled before a list is opened, since the reading takes its rows from
// them.
class AccionListTest : public AccionTest {
  protected:
    std::shared_ptr<XoAccionPrincipal> loadedList() {
        auto list = std::make_shared<XoAccionPrincipal>(detail_, data_);
        list->viewDidLoad();
        waitFor([&] { return !list->estaCalculando(); });
        return list;
    }
    static std::vector<std::u16string> ids(const std::vector<ActionRow>& rows) {
        std::vector<std::u16string> out;
        for (const auto& r : rows)
            out.push_back(r.actionId);
        return out;
    }
    std::shared_ptr<XoAccionDetalle> detail_ = std::make_shared<XoAccionDetalle>(data_);
};

// The blanks at the end belong to the texts: two after the closing bracket, one after the others.
TEST_F(AccionListTest, ValidityTextsForEachPairOfPlannedDates) {
    const struct {
        std::optional<platform::Date> start, end;
        std::u16string text;
    } cases[] = {
        {day(2015, 3, 1), day(2015, 3, 15), u"Periodo validez [01/03/2015 a 15/03/2015]  "},
        {day(2015, 3, 1), std::nullopt, u"Fecha inicio validez: 01/03/2015 "},
        {std::nullopt, day(2015, 3, 15), u"Fecha fin validez: 15/03/2015 "},
        {std::nullopt, std::nullopt, u"Sin periodo de validez "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XoAccionPrincipal::textoValidez(c.start, c.end), c.text);
}

// Opened without loadedList(), to see the list before the main queue has run. The waiting text
// takes up a row that can be tapped like an action, so the tap must leave the detail without a
// key. That row is 670 points high, an action's row 100.
TEST_F(AccionListTest, ShowsOneWaitingRowWhileReadingThenTheActionsWithTheirTexts) {
    customizing();
    auto a = action(u"A1", u"Barril de verano", true, u"ZA01", u"E0002");
    a.start = day(2015, 3, 1);
    a.end = day(2015, 3, 15);
    data_->actions = {a, action(u"A2", u"Sin textos", false, u"ZZ99", u"E0999")};
    auto list = std::make_shared<XoAccionPrincipal>(detail_, data_);
    list->viewDidLoad();
    ASSERT_TRUE(list->estaCalculando());
    ASSERT_EQ(list->numberOfRows(0), 1);
    EXPECT_EQ(list->cell({0, 0}).texts.at(0), u"Obteniendo acciones");
    EXPECT_EQ(list->rowHeight({0, 0}), 670);
    list->tapRow({0, 0});
    EXPECT_FALSE(detail_->obtenerClaveAccion());

    waitFor([&] { return !list->estaCalculando(); });
    ASSERT_EQ(list->numberOfRows(0), 2);
    EXPECT_EQ(list->rowHeight({0, 1}), 100);
    const auto first = list->cell({0, 0}).texts;
    EXPECT_EQ(first, (std::vector<std::u16string>{u"Barril de verano", u"Activación de barril", u"En ejecución",
                                                  u"Periodo validez [01/03/2015 a 15/03/2015]  "}));
    // Codes without customizing show "".
    const auto second = list->cell({0, 1}).texts;
    EXPECT_EQ(second.at(1), u"");
    EXPECT_EQ(second.at(2), u"");

    list->tapRow({0, 1});
    EXPECT_EQ(detail_->obtenerClaveAccion(), u"A2");
    EXPECT_TRUE(detail_->esDetalle());
}

// An empty reading still gives one row, so a tap can land on it and has to be ignored.
TEST_F(AccionListTest, WithoutActionsThePlaceholderSaysSoAndATapDoesNothing) {
    auto list = loadedList();
    ASSERT_EQ(list->numberOfRows(0), 1);
    EXPECT_EQ(list->cell({0, 0}).texts.at(0), u"No existen acciones");
    EXPECT_EQ(list->rowHeight({0, 0}), 670);
    // The device's system (7.1) is not one whose placeholder text has the gray shadow.
    EXPECT_FALSE(list->cell({0, 0}).textShadow);
    list->tapRow({0, 0});
    EXPECT_FALSE(detail_->obtenerClaveAccion());
}

// What the actions' screens cannot read they say in one sentence (the want of room as such) and show empty: the
// list, the filter's types and statuses (one sentence for both), an action's activations.
TEST_F(AccionListTest, ListsThatCannotBeReadShowEmptyAndSaySo) {
    // The tables do hold rows, so an empty screen can come only from the failed reading.
    customizing();
    data_->actions = {action(u"A1", u"Barril de verano", true)};
    data_->addActivation(u"A1", u"L1", u"P1", u"E0002", u"Cervecería El Grifo");
    struct NoFilter : XoFiltroAccionDelegate {
        void buscarCon(const ActionCriteria&) override {}
        void limpiarFiltrosDelegado() override {}
        void mostrarFiltroCanalHoreca(ui::ScreenPtr) override {}
    } delegate;
    const struct {
        std::vector<std::string> reads;
        std::function<bool()> openedEmpty;
    } cases[] = {
        {{"all"},
         [&] {
             auto list = std::make_shared<XoAccionPrincipal>(detail_, data_);
             list->viewDidLoad();
             waitFor([&] { return !list->estaCalculando(); });
             return list->cell({0, 0}).texts.at(0) == u"No existen acciones";
         }},
        {{"types", "statuses"},
         [&] {
             auto f = std::make_shared<XoFiltroAccion>(&delegate, data_);
             f->viewDidLoad();
             // The lists are empty before the reading as well, so waiting for the alert is what
             // proves that it has failed.
             waitFor([&] { return alerts_.pending() != nullptr; });
             return f->listaTipos().empty() && f->listaEstatus().empty();
         }},
        {{"activations"},
         [&] {
             detail_->mostrarDetalleAccion(u"A1");
             auto s = std::make_shared<XoAEstado>(detail_, data_);
             s->viewDidLoad();
             waitFor([&] { return !s->busy(); });
             return s->contenedor()->listadoActivaciones().empty();
         }},
    };
    for (const auto& c : cases)
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(c.reads.front() + ": " + platform::u8(f.reason));
            data_->failing = c.reads;
            data_->failReason = f.reason;
            EXPECT_TRUE(c.openedEmpty());
            waitFor([&] { return alerts_.pending() != nullptr; });
            // With types and statuses failing together there must still be one alert, not one per
            // reading.
            EXPECT_TRUE(toldOnce(alerts_, f.said));
        }
    // failReason can stay set: check() looks at it just for reads listed in `failing`.
    data_->failing.clear();
}

// A keystroke searches the rows still shown, not the full list. u"bar" finds A1 and A2 without
// regard to case; the shorter u"ba" would also fit Bavaria, yet A3 stays out until the text is
// empty. A5 has no description and so matches neither text, but returns with the rest.
TEST_F(AccionListTest, QuickSearchNarrowsOnEachKeystrokeAndOnlyAnEmptyTextBringsAllBack) {
    data_->actions = {action(u"A1", u"Barril de verano", true), action(u"A2", u"BARRA libre", true),
                      action(u"A3", u"Bavaria", true), action(u"A4", u"Brisa", false)};
    data_->actions.push_back(action(u"A5", u"", false));
    data_->actions.back().description.reset();
    auto list = loadedList();
    list->textChanged(XoAccionPrincipal::kSearchField, u"bar");
    EXPECT_EQ(ids(list->acciones()), (std::vector<std::u16string>{u"A1", u"A2"}));
    list->textChanged(XoAccionPrincipal::kSearchField, u"ba");
    EXPECT_EQ(ids(list->acciones()), (std::vector<std::u16string>{u"A1", u"A2"}));
    list->textChanged(XoAccionPrincipal::kSearchField, u"");
    EXPECT_EQ(list->acciones().size(), 5u);
}

// Criteria are joined by "and", channels among themselves by "or". For u"Aurora" the products give
// A3, A9 and A3: A9 is no action in the table and drops out, and A3 is listed once. Channels 01
// and 02 give A4, A1, A9 and A4, hence A4 before A1, in the order of the channel rows.
TEST_F(AccionListTest, FilterCriteriaNarrowEachOther) {
    data_->actions = {action(u"A1", u"Uno", true, u"ZA01", u"E0001"), action(u"A2", u"Dos", true, u"ZA01", u"E0002"),
                      action(u"A3", u"Tres", true, u"ZA02", u"E0002"),
                      action(u"A4", u"Cuatro", false, u"ZA02", u"E0001")};
    data_->productRows = {{u"A3", u"P1", u"Aurora Barril 30 L"},
                          {u"A9", u"P9", u"Aurora fuera del dispositivo"},
                          {u"A2", u"P2", u"Brisa 1/3"},
                          {u"A3", u"P3", u"Aurora Barril 20 L"}};
    data_->channelRowsTable = {{u"A4", u"01"}, {u"A1", u"02"}, {u"A9", u"01"}, {u"A4", u"02"}, {u"A2", u"03"}};
    // In reverse table order, so a result of A2, A1 shows that the given list was returned and not
    // a new reading.
    const std::vector<ActionRow> shown = {data_->actions[1], data_->actions[0]};
    const ActionCodeText za01{u"ZA01", u"Activación"}, e0002{u"E0002", u"En ejecución"};
    const std::vector<ActionCodeText> twoChannels = {{u"01", u"Cafetería"}, {u"02", u"Restaurante"}};
    const struct {
        const char* what;
        ActionCriteria criteria;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"type and status", {za01, e0002, std::nullopt, std::nullopt}, {u"A2"}},
        {"status alone reads by status", {std::nullopt, e0002, std::nullopt, std::nullopt}, {u"A2", u"A3"}},
        {"a brand of two products lists the action once",
         {std::nullopt, std::nullopt, u"Aurora", std::nullopt},
         {u"A3"}},
        {"status then brand", {std::nullopt, e0002, u"Brisa", std::nullopt}, {u"A2"}},
        {"two channels give either", {std::nullopt, std::nullopt, std::nullopt, twoChannels}, {u"A4", u"A1"}},
        {"no criterion keeps the list", {}, {u"A2", u"A1"}},
        {"an empty brand is no criterion", {std::nullopt, std::nullopt, u"", std::nullopt}, {u"A2", u"A1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(XoAccionPrincipal::buscarAcciones(*data_, c.criteria, shown)), c.expected) << c.what;
    // The brand text is wrapped in % on both sides. The first pattern comes from the Aurora case,
    // the first with a brand.
    EXPECT_EQ(data_->likePatterns.front(), u"%Aurora%");
}

TEST_F(AccionListTest, BuscarConClosesThePopoverAndShowsTheResult) {
    data_->actions = {action(u"A1", u"Uno", true, u"ZA01"), action(u"A2", u"Dos", true, u"ZA02")};
    auto list = loadedList();
    list->mostrarFiltros();
    ASSERT_TRUE(navigator_.popover());
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{350, 260}));
    list->buscarCon({ActionCodeText{u"ZA02", u""}, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(ids(list->acciones()), (std::vector<std::u16string>{u"A2"}));
    // Clearing reads the actions again, so the list is waited for before counting.
    list->limpiarFiltrosDelegado();
    waitFor([&] { return !list->estaCalculando(); });
    EXPECT_EQ(list->acciones().size(), 2u);
}

// u"Corto" at 20 is 5 * 10 = 50 wide and 24 high, so the starting size stays. The 40 characters at
// 15 are 40 * 7.5 = 300 wide, just filling the frame. With 3 points of height not even size 1
// fits, as its line takes 5, and the result is 0.
TEST_F(AccionListTest, TheNameFontShrinksUntilTheDescriptionFitsAndIsZeroWhenItNeverFits) {
    const ui::fake::FakeTextMetrics metrics;  // half the size per character, size + 4 per line
    const ui::Size frame{300, 30};
    EXPECT_EQ(XoAccionPrincipal::tamaFuenteParaTexto(u"Corto", frame, 20, metrics), 20);
    // 40 characters fill 300 points on one line at size 15; at 16 they wrap onto two lines, 40 points high.
    EXPECT_EQ(XoAccionPrincipal::tamaFuenteParaTexto(u"Promoción especial de barril en terrazas", frame, 20, metrics),
              15);
    EXPECT_EQ(XoAccionPrincipal::tamaFuenteParaTexto(u"Corto", ui::Size{300, 3}, 20, metrics), 0);
}

// Metrics at which no text fits a 30-point label.
class TallLineMetrics final : public ui::TextMetrics {
  public:
    double width(std::u16string_view text, const ui::FontSpec& font) const override {
        return static_cast<double>(text.size()) * font.size * 0.5;
    }
    // The same height at every size, so shrinking the font cannot help and the search for a size
    // ends at 0.
    double lineHeight(const ui::FontSpec&) const override { return 100; }
};

// The list gets a plain pointer to the metrics, so they must live as long as cells are asked for.
// The sizes 15 and 20 match the ones worked out for the font function. When no size fits, the name
// turns into u"" while the type text keeps its place at index 1.
TEST_F(AccionListTest, ARowFitsItsNameFontAndLeavesOutANameThatFitsAtNoSize) {
    customizing();
    data_->actions = {action(u"A1", u"Promoción especial de barril en terrazas", true), action(u"A2", u"Corto", true)};
    auto list = loadedList();
    const ui::fake::FakeTextMetrics fake;
    list->setTextMetrics(&fake);
    EXPECT_EQ(list->cell({0, 0}).font->size, 15);
    EXPECT_EQ(list->cell({0, 1}).font->size, 20);
    const TallLineMetrics tall;
    list->setTextMetrics(&tall);
    EXPECT_EQ(list->cell({0, 0}).texts.at(0), u"");
    EXPECT_EQ(list->cell({0, 0}).texts.at(1), u"Activación de barril");
}

}  // namespace
}  // namespace app::testing
