// The filter form and the Horeca channel sheet: the rows by role, what "Buscar" hands over, the sales-front
// picker, the channel order and the channel selection.
#include <gtest/gtest.h>

#include "PdvFixture.h"
#include "app/pdv/PVFilterContent.h"

namespace app {
namespace {

using testing::PdvListTest;

// Records what the form hands to the list.
class RecordingList : public PVFilterContentDelegate {
  public:
    // Keeps a copy of each request, so one form can search several times and the results can be
    // compared afterwards.
    void startSearch(const PdvFilterRequest& r) override { searches.push_back(r); }
    void resetFilters() override { ++resets; }
    // Holding the sheet here keeps it alive on its own, which the test with the discarded form
    // relies on.
    void showHorecaFilter(ui::ScreenPtr sheet) override { sheets.push_back(std::move(sheet)); }
    std::vector<PdvFilterRequest> searches;
    int resets = 0;
    std::vector<ui::ScreenPtr> sheets;
};

class PdvFilterTest : public PdvListTest {
  protected:
    // Builds a new form at each call, so a role set with useRole shows in the next form.
    std::shared_ptr<PVFilterContent> form() { return std::make_shared<PVFilterContent>(&list_, store_); }
    // Looks a row up by kind because its position depends on the role. A kind that is missing
    // yields the number of rows, one past the last valid index.
    static int rowOf(const PVFilterContent& f, PVFilterContent::Row kind) {
        const auto kinds = f.rowKinds();
        return static_cast<int>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
    }
    static void tap(PVFilterContent& f, PVFilterContent::Row kind) { f.tapRow({0, rowOf(f, kind)}); }
    RecordingList list_;
};

// Takes the first text of each row, the caption; the second text, where there is one, holds the
// chosen value.
std::vector<std::u16string> labels(const PVFilterContent& f) {
    std::vector<std::u16string> out;
    for (int r = 0; r < f.numberOfRows(0); ++r)
        out.push_back(f.cell({0, r}).texts.at(0));
    return out;
}

// The second role adds two manager fields ahead of the buttons. Nine rows give a height of 394 and
// eleven give 484.
TEST_F(PdvFilterTest, RowsByRole) {
    const std::vector<std::u16string> common = {
        u"Nombre", u"Calle", u"Localidad", u"Código Postal", u"Frente", u"Desarrollo Botella", u"Canal Horeca"};
    auto gc = common;
    gc.insert(gc.end(), {u"Buscar", u"Limpiar Filtros"});
    auto ga = common;
    ga.insert(ga.end(), {u"Nombre Gestor", u"Apellido Gestor", u"Buscar", u"Limpiar Filtros"});
    EXPECT_EQ(labels(*form()), gc);
    EXPECT_EQ(form()->preferredContentSize().height, 394);
    useRole(u"GA");
    EXPECT_EQ(labels(*form()), ga);
    EXPECT_EQ(form()->preferredContentSize().height, 484);
}

TEST_F(PdvFilterTest, AnUntouchedBuscarPassesEmptyTexts) {
    auto f = form();
    // The manager's name has no row under this role, so the text is ignored and nomGC stays unset
    // below.
    f->textChanged(PVFilterContent::kFieldNomGC, u"Lucía");  // not a field of this build
    tap(*f, PVFilterContent::Row::buscar);
    ASSERT_EQ(list_.searches.size(), 1u);
    const auto& r = list_.searches[0];
    // Compares with a filled optional, so an absent value would fail: these fields are passed as
    // empty text, while the front code, the manager fields and the channels are not passed at all.
    for (const auto* value : {&r.nombre, &r.localidad, &r.cp, &r.calle, &r.frente})
        EXPECT_EQ(*value, std::optional<std::u16string>(u""));
    // The untouched switch is handed over as an empty list and not as an absent one.
    EXPECT_EQ(r.botella, std::optional<std::vector<std::u16string>>(std::vector<std::u16string>{}));
    EXPECT_FALSE(r.codFrente);
    EXPECT_FALSE(r.nomGC);
    EXPECT_FALSE(r.appGC);
    EXPECT_FALSE(r.horeca);
}

TEST_F(PdvFilterTest, TypedTextsAndTheBottleSwitch) {
    useRole(u"GA");
    auto f = form();
    f->textChanged(PVFilterContent::kFieldNombre, u"Bar");
    f->textChanged(PVFilterContent::kFieldCp, u"28013");
    f->textChanged(PVFilterContent::kFieldAppGC, u"Martín");
    f->setBotella(true);
    const auto bottle = f->cell({0, rowOf(*f, PVFilterContent::Row::botella)}).toggle;
    ASSERT_TRUE(bottle);
    EXPECT_TRUE(bottle->on);
    EXPECT_EQ(bottle->onText, u"Si");
    EXPECT_EQ(bottle->offText, u"No");
    tap(*f, PVFilterContent::Row::buscar);
    // Searches again with the same form, to show that switching off goes back to an empty list and
    // leaves no "BO" behind.
    f->setBotella(false);
    tap(*f, PVFilterContent::Row::buscar);
    ASSERT_EQ(list_.searches.size(), 2u);
    EXPECT_EQ(list_.searches[0].nombre, u"Bar");
    EXPECT_EQ(list_.searches[0].cp, u"28013");
    EXPECT_EQ(list_.searches[0].appGC, u"Martín");
    // This role does have the field, but it was not typed into, so it stays unset, unlike an
    // untouched name, which is passed as empty text.
    EXPECT_FALSE(list_.searches[0].nomGC);
    EXPECT_EQ(*list_.searches[0].botella, std::vector<std::u16string>{u"BO"});
    EXPECT_TRUE(list_.searches[1].botella->empty());
}

// Opening the picker already counts as a choice: without any pickFront, the search carries the
// first front with both its description and its code.
TEST_F(PdvFilterTest, OpeningTheFrontPickerTakesTheFirstFront) {
    auto f = form();
    tap(*f, PVFilterContent::Row::frente);
    EXPECT_TRUE(f->pickerOpen());
    // The open picker needs more room than the 394 of the closed form.
    EXPECT_EQ(f->preferredContentSize().height, 600);
    tap(*f, PVFilterContent::Row::buscar);
    ASSERT_EQ(list_.searches.size(), 1u);
    EXPECT_EQ(list_.searches[0].frente, u"Activación");
    EXPECT_EQ(list_.searches[0].codFrente, u"FA");
    // The index counts from zero, so 3 is the fourth front.
    f->pickFront(3);
    EXPECT_EQ(f->cell({0, rowOf(*f, PVFilterContent::Row::frente)}).texts[1], u"Recuperación Cliente");
    tap(*f, PVFilterContent::Row::frente);  // closes
    EXPECT_FALSE(f->pickerOpen());
    tap(*f, PVFilterContent::Row::frente);  // opens again on the chosen front
    // Taking the first front applies when none is chosen yet; reopening must not overwrite the
    // earlier choice.
    EXPECT_EQ(f->frente(), u"Recuperación Cliente");
}

TEST_F(PdvFilterTest, NoFrontsOnTheDevice) {
    // Emptied before the form is made. Tapping the row then brings an alert and leaves the picker
    // closed, instead of opening it with nothing to pick.
    store_->frontRows.clear();
    auto f = form();
    tap(*f, PVFilterContent::Row::frente);
    EXPECT_FALSE(f->pickerOpen());
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    EXPECT_EQ(alerts_.pending()->message, u"No existen datos para Frente");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"Aceptar"});
}

TEST_F(PdvFilterTest, ChannelOrder) {
    struct Case {
        const char* what;
        std::vector<PdvChannel> channels;  // as the finder returns them
        std::vector<std::u16string> codes;
    };
    // In the first case 01, 06 and 09 have fixed descriptions and move ahead in the fixed order,
    // while 10 and 11 follow as found. In the third, "Cafetería" is fixed, so 22 leads; 21 and 23
    // repeat a description already listed and are dropped.
    const std::vector<Case> cases = {
        {"the fixed descriptions first, then the rest as found",
         {{u"10", u"Noche"},
          {u"06", u"Cafetería"},
          {u"01", u"Bar  Popular"},
          {u"09", u"Restaurante Imagen"},
          {u"11", u"Playa"}},
         {u"01", u"06", u"09", u"10", u"11"}},
        {"a description with one space is not the first fixed one",
         {{u"02", u"Bar Popular"}, {u"03", u"Bar Convencional"}},
         {u"03", u"02"}},
        {"a description shared by two channels is listed once",
         {{u"20", u"Hotel"}, {u"21", u"Hotel"}, {u"22", u"Cafetería"}, {u"23", u"Cafetería"}},
         {u"22", u"20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> codes;
        for (const auto& ch : PVFilterContent::orderChannelHorecaCustom(c.channels))
            codes.push_back(ch.code);
        EXPECT_EQ(codes, c.codes);
    }
    // The first fixed description has two spaces, and the match is exact, which is why "Bar
    // Popular" with one space lands behind "Bar Convencional" above.
    EXPECT_EQ(PVFilterContent::getStringByOrder(0), u"Bar  Popular");
    EXPECT_EQ(PVFilterContent::getStringByOrder(8), u"Restaurante Imagen");
    // The fixed list has the positions 0 to 8; one past the end gives an empty text and not an
    // error.
    EXPECT_EQ(PVFilterContent::getStringByOrder(9), u"");
}

TEST_F(PdvFilterTest, ChoosingChannelsInTheSheet) {
    auto f = form();
    tap(*f, PVFilterContent::Row::horeca);
    ASSERT_EQ(list_.sheets.size(), 1u);
    auto sheet = std::dynamic_pointer_cast<PVHorecaFilter>(list_.sheets[0]);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->numberOfRows(0), 6);
    // "Cafetería" is the one fixed description among the demo channels, so it comes first.
    EXPECT_EQ(sheet->cell({0, 0}).texts[0], u"Cafetería");
    sheet->tapRow({0, 0});
    sheet->tapRow({0, 2});
    // Going back hands the selection to the form, which shows it as a count in text form.
    sheet->backAction();
    EXPECT_EQ(f->canalesSeleccionados(), u"2");
    EXPECT_EQ(f->cell({0, rowOf(*f, PVFilterContent::Row::horeca)}).texts[1], u"2");

    // Reopened, the sheet shows the channels chosen before, matched by code.
    tap(*f, PVFilterContent::Row::horeca);
    auto again = std::dynamic_pointer_cast<PVHorecaFilter>(list_.sheets[1]);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->cell({0, 0}).selected);
    EXPECT_FALSE(again->cell({0, 1}).selected);
    EXPECT_TRUE(again->cell({0, 2}).selected);
    // A selected channel is recognised by its code, so a different description does not matter.
    EXPECT_TRUE(again->isSelected(PdvChannel{u"01", u"otra descripción"}));
    // A second tap on a chosen channel takes it out again, so after both taps nothing is selected.
    again->tapRow({0, 0});
    again->tapRow({0, 2});
    again->backAction();
    EXPECT_EQ(f->canalesSeleccionados(), u"0");
    tap(*f, PVFilterContent::Row::buscar);
    ASSERT_EQ(list_.searches.size(), 1u);
    // Once the sheet has been confirmed the channels are passed even if none is left, so an empty
    // list here differs from the absent value of a form whose sheet was not opened.
    ASSERT_TRUE(list_.searches[0].horeca);
    EXPECT_TRUE(list_.searches[0].horeca->empty());
}

// The form's popover can close beneath the open sheet (Esc closes the popover first); the sheet's taps and its
// "Aceptar" then reach no form.
TEST_F(PdvFilterTest, TheSheetOutlivesItsForm) {
    auto f = form();
    tap(*f, PVFilterContent::Row::horeca);
    ASSERT_EQ(list_.sheets.size(), 1u);
    auto sheet = std::dynamic_pointer_cast<PVHorecaFilter>(list_.sheets[0]);
    ASSERT_TRUE(sheet);
    // Lets go of the form while list_ still holds the sheet, so the calls below must work without
    // it.
    f.reset();
    sheet->tapRow({0, 0});
    EXPECT_TRUE(sheet->cell({0, 0}).selected);
    sheet->backAction();
}

TEST_F(PdvFilterTest, LimpiarClosesThePickerAndResets) {
    auto f = form();
    // Shows the form as the navigator's popover, so that the last check can tell that "Limpiar
    // Filtros" closes it.
    navigator_.showPopover(f, f->preferredContentSize(), nullptr, {});
    f->textChanged(PVFilterContent::kFieldNombre, u"Sol");
    tap(*f, PVFilterContent::Row::frente);
    // Makes sure the picker is really open, as the check that it closes would otherwise prove
    // nothing.
    ASSERT_TRUE(f->pickerOpen());
    tap(*f, PVFilterContent::Row::limpiar);
    EXPECT_FALSE(f->pickerOpen());
    EXPECT_EQ(list_.resets, 1);
    EXPECT_FALSE(navigator_.popover());
}

}  // namespace
}  // namespace app
