// The commercial-terms lines screen and its line editor: the lists, ending and deleting lines, delete mode, the
// role's buttons, the editor's cascade, discount types, threshold lookup and policy state, and the rules of
// typing and reading numbers.
#include <gtest/gtest.h>

#include "app/dashboards/CommTermsFixture.h"
#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"
#include "platform/ui/AppLifecycle.h"
#include "support/MadridHours.h"

namespace app {
namespace {

using testing::ctDec;

// Dots are thousands separators and are dropped, and the comma is the decimal sign: "1.234,5"
// reads 1234.5 and ",5" reads 0.5. Text that is no number, the empty text included, reads 0 and is
// not an error.
TEST(CommTermsRules, TypedNumbersAndTypingRules) {
    struct Case {
        const char16_t* typed;
        const char* reads;
    };
    for (const auto& c : {Case{u"1.234,5", "1234.5"}, Case{u"12", "12"}, Case{u"0,01", "0.01"}, Case{u"a1", "0"},
                          Case{u"", "0"}, Case{u",5", "0.5"}})
        EXPECT_EQ(ct::readTypedNumber(c.typed), *ctDec(c.reads)) << platform::u8(c.typed);
    // Gives the same number as text with a decimal point, the form in which order quantities are
    // handed to the store.
    EXPECT_EQ(ct::typedToPlain(u"1.234,5"), u"1234.5");

    // The rule looks at the typed piece alone. A lone dot is refused, while a comma, a piece with
    // a digit in it and the empty piece of a deletion are taken.
    EXPECT_FALSE(ct::numberFieldAccepts(u"a"));
    EXPECT_FALSE(ct::numberFieldAccepts(u"."));
    EXPECT_TRUE(ct::numberFieldAccepts(u"a1"));  // a paste holding a digit is taken whole
    EXPECT_TRUE(ct::numberFieldAccepts(u","));
    EXPECT_TRUE(ct::numberFieldAccepts(u""));  // a deletion

    // The first argument is the length before typing: at 255 one more character fits and makes
    // 256, and at 256 nothing but a deletion is accepted.
    EXPECT_TRUE(ct::commentAccepts(255, u"x"));
    EXPECT_FALSE(ct::commentAccepts(256, u"x"));
    EXPECT_TRUE(ct::commentAccepts(256, u""));
}

// The sign of the discount is ignored and the limit itself is inside: -5 against 5 is inside,
// against 4.99 it is outside. Without a threshold a discount is outside, but with no discount at
// all the state is inside.
TEST(CommTermsRules, PolicyStateOfALine) {
    struct Case {
        const char* discount;
        const char* threshold;
        const char16_t* state;
    };
    for (const auto& c :
         {Case{"-5", "5", ct::kDentro}, Case{"-5", "4.99", ct::kFuera}, Case{"5", nullptr, ct::kFuera},
          Case{"-12", "10", ct::kFuera}, Case{"10", "10", ct::kDentro}, Case{nullptr, nullptr, ct::kDentro}}) {
        // A null text in a case stands for an unset value and must not reach ctDec as a number.
        const auto d = c.discount ? ctDec(c.discount) : std::nullopt;
        const auto t = c.threshold ? ctDec(c.threshold) : std::nullopt;
        EXPECT_EQ(ct::policyState(d, t), c.state)
            << (c.discount ? c.discount : "-") << " / " << (c.threshold ? c.threshold : "-");
    }
    EXPECT_EQ(ct::discountText(ctDec("12.5"), u"%"), u"12,50 %");
    EXPECT_EQ(ct::discountText(ctDec("0.3"), u"L"), u"0,30 L");
    // Without a unit the separating space remains at the end; without a discount the whole text is
    // empty, unit included.
    EXPECT_EQ(ct::discountText(ctDec("7.5"), std::nullopt), u"7,50 ");
    EXPECT_EQ(ct::discountText(std::nullopt, u"%"), u"");
}

// Opens the lines screen for P1 over the fixture's store and reads back which lines it lists.
class LinesScreenTest : public testing::CommTermsTest {
  protected:
    // Lines are read at loading, so a test fills the store before calling this.
    std::shared_ptr<XoCommTerms> open() {
        auto s = std::make_shared<XoCommTerms>(u"P1");
        s->viewDidLoad();
        return s;
    }
    // The ids in table order, so a comparison checks both the choice of lines and their order.
    std::vector<std::int64_t> ids(const XoCommTerms& s) const {
        std::vector<std::int64_t> out;
        for (const auto& l : s.table().datos())
            out.push_back(l.id);
        return out;
    }
};

TEST_F(LinesScreenTest, ActiveAndHistoricLists) {
    store_->lines = {line(1, daysFromNow(-20), u"F"), line(2, now()), line(3, daysFromNow(-1)),
                     line(4, daysFromNow(30))};
    auto s = open();
    EXPECT_EQ(s->title(), u"Condiciones Comerciales para Bar Pepe");
    EXPECT_EQ(ids(*s), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(s->table().row(0).state, u"Pdte. Aprobación");
    EXPECT_EQ(s->table().row(1).state, u"Activo");
    s->changeDataView();
    // The button names the list it would switch to, so it reads "Activas" while the historic lines
    // are shown.
    EXPECT_EQ(s->rightButtonTitle(), u"Activas");
    EXPECT_TRUE(s->buttonsHidden());
    EXPECT_EQ(ids(*s), (std::vector<std::int64_t>{3}));
    s->changeDataView();
    EXPECT_EQ(s->rightButtonTitle(), u"Históricas");
    EXPECT_EQ(ids(*s), (std::vector<std::int64_t>{1, 2, 4}));
}

// Lines that cannot be read show none and say so once in one sentence (the want of room as such): the opening, with
// its point of sale's name or its lines, and the historic lines.
TEST_F(LinesScreenTest, LinesThatCannotBeReadShowNoneAndSaySo) {
    // One active and one historic line, so an empty list in either view comes from the failed
    // reading and not from a lack of data.
    store_->lines = {line(1, daysFromNow(30)), line(3, daysFromNow(-1))};
    for (const char16_t* read : {u"head", u"lines"})
        for (const auto& f : testing::kReadFailures) {
            SCOPED_TRACE(platform::u8(std::u16string(read) + u": " + f.reason));
            // Set before opening, because the first reading happens while the screen loads.
            store_->fault = {read, f.reason};
            auto s = open();
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            // When the head cannot be read the lines still are, so the active one is listed; when
            // the lines themselves fail the list is empty. The string view makes this a comparison
            // of texts and not of pointers.
            EXPECT_EQ(ids(*s).size(), std::u16string_view(read) == u"head" ? 1u : 0u);
            // The switch to the historic list is tested with failing lines in both rounds,
            // whichever reading failed at the opening.
            store_->fault = {u"lines", f.reason};
            s->changeDataView();
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said)) << "the historic lines";
            EXPECT_TRUE(ids(*s).empty());
            store_->fault = {};
        }
}

// A line is deleted when it started today, is of type 07 or 08, or still awaits approval;
// otherwise it is invalidated, even when its start lies in the future. In both cases its end is
// moved to yesterday.
TEST_F(LinesScreenTest, EndingALineDeletesOrInvalidates) {
    struct Case {
        const char* what;
        std::u16string type;
        int startDays;
        std::u16string status;
        bool invalidates;
    };
    for (const auto& c : {Case{"started today", u"01", 0, u"", false}, Case{"type 07", u"07", -7, u"", false},
                          Case{"type 08", u"08", -7, u"", false}, Case{"awaiting approval", u"01", -7, u"F", false},
                          Case{"older line", u"01", -7, u"", true}, Case{"future start", u"01", 5, u"", true}}) {
        // The store outlives the cases, so its record is emptied to let each one expect exactly
        // one entry.
        store_->ended.clear();
        auto l = line(7, daysFromNow(30), c.status);
        l.discountType = c.type;
        l.dateIni = daysFromNow(c.startDays);
        open()->deleteCommCond(l);
        ASSERT_EQ(store_->ended.size(), 1u) << c.what;
        EXPECT_EQ(store_->ended[0].invalidate, c.invalidates) << c.what;
        EXPECT_TRUE(ct::sameDay(store_->ended[0].dateFin, daysFromNow(-1))) << c.what;
    }
}

// The first deleteItem enters delete mode, and the second asks for confirmation with the number of
// chosen lines. After the answer the chosen lines go, the others stay, and the mode is left.
TEST_F(LinesScreenTest, DeleteModeTreatsTheChosenLinesOnly) {
    store_->lines = {line(1, daysFromNow(9)), line(2, daysFromNow(9)), line(3, daysFromNow(9)),
                     line(4, daysFromNow(9))};
    store_->lines[2].pending = CTLine::Pending::created;  // made on the device, not sent
    auto s = open();
    s->deleteItem();
    ASSERT_TRUE(s->table().editing());
    EXPECT_EQ(s->deleteButtonTitle(), u"Borrar Selección");
    EXPECT_EQ(s->createButtonFrame().x(), 1024 - 215 - 150);
    s->tapRow({0, 0});  // row 1 ...
    s->tapRow({0, 1});  // (row 2 chosen and taken back)
    s->tapRow({0, 1});
    s->tapRow({0, 2});  // ... and row 3
    s->deleteItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 2 elementos");
    // Answer 1 is the confirming button; nothing is ended or cancelled before it.
    ASSERT_TRUE(alerts_.answer(1));
    EXPECT_FALSE(s->table().editing());
    ASSERT_EQ(store_->ended.size(), 1u);
    EXPECT_EQ(store_->ended[0].id, 1);
    EXPECT_EQ(store_->cancelled, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(ids(*s), (std::vector<std::int64_t>{2, 4}));
}

// Covers an empty list, a confirmation with nothing chosen, and a choice carried across the two
// lists.
TEST_F(LinesScreenTest, DeleteModeEdges) {
    auto s = open();
    s->deleteItem();  // an empty list
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"No hay líneas para eliminar");
    EXPECT_FALSE(s->table().editing());
    // Removes the first message, so that the next pending one must come from the second screen.
    alerts_.clear();

    store_->lines = {line(1, daysFromNow(9)), line(2, daysFromNow(9)), line(3, daysFromNow(-9))};
    // A new screen is needed to read the lines just put in the store.
    s = open();
    s->deleteItem();
    s->deleteItem();  // nothing chosen
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 0 elementos");
    // Confirming zero lines leaves delete mode without touching the store, and both active lines
    // remain.
    alerts_.answer(1);
    EXPECT_FALSE(s->table().editing());
    EXPECT_TRUE(store_->ended.empty());
    EXPECT_EQ(s->table().numberOfRows(), 2);

    // A choice survives a switch of lists: it stands for the same line, not for a position.
    s->deleteItem();
    s->tapRow({0, 1});
    s->changeDataView();
    EXPECT_FALSE(s->table().isSelected(0));  // the historic line at row 0 is not chosen
    s->changeDataView();
    EXPECT_TRUE(s->table().isSelected(1));
    s->deleteItem();
    alerts_.answer(1);
    ASSERT_EQ(store_->ended.size(), 1u);
    EXPECT_EQ(store_->ended[0].id, 2);
}

// For role GA the button has no frame either, and the create button moves to the right, to x 914
// instead of 659. Calling deleteItem directly does not enter delete mode, although there is a line
// to choose.
TEST_F(LinesScreenTest, RoleGAHasNoDeleteButton) {
    useVariant(u"VOQ", u"GA");
    store_->lines = {line(1, daysFromNow(9))};
    auto s = open();
    EXPECT_FALSE(s->hasDeleteButton());
    EXPECT_FALSE(s->deleteButtonFrame());
    EXPECT_EQ(s->createButtonFrame().x(), 1024 - 110);
    s->deleteItem();
    EXPECT_FALSE(s->table().editing());
}

// The editor over a small hierarchy: two rows share the format name "Caña" (the first one, CT1, wins).
class LineEditorTest : public LinesScreenTest {
  protected:
    // Fills the store with all that the editor's lists are built from: hierarchy, materials,
    // discount types and thresholds.
    void SetUp() override {
        LinesScreenTest::SetUp();
        store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"},
                             {u"CT2", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"},
                             {u"CT3", u"BOT", u"SG2", u"MK2", u"Botella", u"Sin", u"Marca Dos", u"Tercio"}};
        // The two materials differ in their format code, CT1 and CT2, which is how the tests can
        // tell which "Caña" row was taken.
        store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"},
                             {u"M2", u"Lager 20L", u"BAR", u"Barril", u"CT2"}};
        // The two marks after the name rule the start and the end date: "X" lets the type set the
        // date, "-" asks the user for it, and an empty mark gives no rule. The last value is the
        // discount the type brings, 5 for type 02.
        store_->types = {{u"01", u"Descuento libre", u"X", u"-", std::nullopt, std::nullopt, ctDec("0")},
                         {u"02", u"Descuento fijo", u"X", u"X", std::nullopt, std::nullopt, ctDec("5")},
                         {u"03", u"Fechas a elegir", u"-", u"-", std::nullopt, std::nullopt, ctDec("0")},
                         {u"09", u"Sin regla", u"", u"", std::nullopt, std::nullopt, ctDec("0")}};
        // The first row names the manager but leaves the format open; the second names the format
        // for any manager. Both fit the line the tests build, so the lookup has to rank them.
        store_->thresholdRows = {threshold(u"JGARCIA", u"*", "7", "0.2"), threshold(u"*", u"CT1", "5", "0.3")};
    }
    // Container BAR, brand MK1 and front FA are the same in each row, so manager and format alone
    // decide between them.
    static CTThreshold threshold(std::u16string manager, std::u16string format, const char* pct, const char* eur) {
        return {u"C", std::move(manager), u"BAR", std::move(format), u"MK1", u"FA", ctDec(pct), ctDec(eur), u""};
    }
    // Returns -1 when the text is not offered, which choose() turns into a failure before it can
    // be used as an index.
    static int indexOf(const CTChoiceList& list, std::u16string_view text) {
        for (std::size_t i = 0; i < list.texts.size(); ++i)
            if (list.texts[i] == text)
                return static_cast<int>(i);
        return -1;
    }
    // Picks by text, as a user would, so the tests do not depend on the order of a list. A failed
    // assertion leaves just this helper, and the calling test goes on with the field unchosen.
    void choose(XoCTItem& e, int row, std::u16string_view text) {
        const auto list = e.touchRow(row);
        ASSERT_TRUE(list) << row;
        const int i = indexOf(*list, text);
        ASSERT_GE(i, 0) << platform::u8(std::u16string(text));
        e.selectedObject(row, i);
    }
    // Opens the editor of the lines screen and chooses down to the material.
    std::shared_ptr<XoCTItem> upToMaterial() {
        // Kept in the fixture so that the screen lives on beside its editor and can be examined
        // after the editor closes. A second call replaces it with a new one.
        screen_ = open();
        screen_->createNewItem();
        auto e = screen_->editor();
        // The order matters: each list is built from the choices above it, and a row with nothing
        // chosen above offers no list.
        choose(*e, XoCTItem::rowEnvase, u"Barril");
        choose(*e, XoCTItem::rowSegmento, u"Lager");
        choose(*e, XoCTItem::rowMarca, u"Marca Uno");
        choose(*e, XoCTItem::rowFormato, u"Caña");
        choose(*e, XoCTItem::rowMaterial, u"Lager 30L");
        return e;
    }
    // Replaces the whole text, whatever its length, and then ends the editing, after which the
    // tests read the policy state. The discount text must be set, since its size is taken without
    // a check.
    void typeDiscount(XoCTItem& e, std::u16string_view text) {
        e.typeInField(XoCTItem::discountField, 0, e.discountText()->size(), text);
        e.endEditingField(XoCTItem::discountField);
    }
    // Filled by upToMaterial(); tests that call open() themselves leave it null.
    std::shared_ptr<XoCommTerms> screen_;
};

// Walks down the cascade and then changes its top. The two hierarchy rows named "Caña" appear as
// one entry, and choosing it takes the first, CT1, so the material of CT2 is not offered.
TEST_F(LineEditorTest, CascadeListsAndDrops) {
    auto s = open();
    s->createNewItem();
    auto e = s->editor();
    ASSERT_TRUE(e);
    EXPECT_TRUE(s->isOpen());
    EXPECT_EQ(s->editorFrame().x(), 619);
    EXPECT_FALSE(e->touchRow(XoCTItem::rowSegmento));  // nothing chosen above it
    choose(*e, XoCTItem::rowEnvase, u"Barril");
    choose(*e, XoCTItem::rowSegmento, u"Lager");
    choose(*e, XoCTItem::rowMarca, u"Marca Uno");
    const auto formats = e->touchRow(XoCTItem::rowFormato);
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->texts, (std::vector<std::u16string>{u"Caña"}));
    // One entry gives a popover 45 high; the empty list in the next test gives 40.
    EXPECT_EQ(formats->popoverSize().height, 45);
    e->selectedObject(XoCTItem::rowFormato, 0);
    EXPECT_EQ(e->formatoObj()->categoryId, u"CT1");
    const auto materials = e->touchRow(XoCTItem::rowMaterial);
    EXPECT_EQ(materials->texts, (std::vector<std::u16string>{u"Lager 30L"}));
    e->selectedObject(XoCTItem::rowMaterial, 0);
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");

    // The same container keeps everything; another drops the fields below and the discount, not the type.
    choose(*e, XoCTItem::rowEnvase, u"Barril");
    EXPECT_EQ(e->material(), u"Lager 30L");
    // A different container makes the segment, format and material below it meaningless, so they
    // are emptied, while the discount type and its start date do not depend on it and remain.
    choose(*e, XoCTItem::rowEnvase, u"Botella");
    EXPECT_EQ(e->segmento(), u"");
    EXPECT_EQ(e->formato(), u"");
    EXPECT_EQ(e->material(), u"");
    EXPECT_EQ(e->tipo(), u"Descuento libre");
    EXPECT_TRUE(e->fechaInicio());
    // The threshold belongs to the old format: it is looked up again for the next one.
    EXPECT_FALSE(e->umbralObj());
}

// A list without entries is not the same as no list: the row can be opened because the choices
// above are made, and its popover shows one placeholder row. Tapping that row must not choose
// anything.
TEST_F(LineEditorTest, AnEmptyListOffersNothingToChoose) {
    store_->materials.clear();
    auto s = open();
    s->createNewItem();
    auto e = s->editor();
    choose(*e, XoCTItem::rowEnvase, u"Barril");
    choose(*e, XoCTItem::rowSegmento, u"Lager");
    choose(*e, XoCTItem::rowMarca, u"Marca Uno");
    choose(*e, XoCTItem::rowFormato, u"Caña");
    auto list = e->touchRow(XoCTItem::rowMaterial);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(list->popoverSize().height, 40);
    XoCTContainer popover(e, *list);
    EXPECT_EQ(popover.numberOfRows(0), 1);
    EXPECT_EQ(popover.cell({0, 0}).texts[0], u"No existen datos");
    popover.tapRow({0, 0});
    EXPECT_EQ(e->material(), u"");
}

// Goes through the four types on one editor, so each choice must also undo what the one before it
// had set or hidden.
TEST_F(LineEditorTest, DiscountTypesFixDatesAndDiscount) {
    auto e = upToMaterial();
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");
    ASSERT_TRUE(e->fechaInicio());
    EXPECT_TRUE(ct::sameDay(*e->fechaInicio(), now()));
    // The type sets the start to today, so its row is hidden, while the end must still be entered.
    EXPECT_FALSE(e->rowShown(XoCTItem::rowInicio));
    EXPECT_TRUE(e->rowShown(XoCTItem::rowFin));
    EXPECT_TRUE(e->discountEnabled());

    choose(*e, XoCTItem::rowTipo, u"Descuento fijo");
    // The type brings its own discount of 5, locks the field and counts it as a percentage.
    EXPECT_EQ(e->discountText(), u"5");
    EXPECT_FALSE(e->discountEnabled());
    EXPECT_EQ(e->unitIndex(), 0);
    EXPECT_EQ(e->estado(), std::u16string(ct::kDentro));  // 5 against the format's 5 %

    // "-" without a default shows row 6; "Crear" without the date asks for every field.
    choose(*e, XoCTItem::rowTipo, u"Fechas a elegir");
    EXPECT_TRUE(e->rowShown(XoCTItem::rowInicio));
    // The discount is given, so the dates are what is missing when the creation is refused.
    typeDiscount(*e, u"3");
    e->createItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Debe informar todos los campos");
    EXPECT_TRUE(store_->added.empty());
    // Opening the empty date row sets it to now at once.
    e->touchRow(XoCTItem::rowInicio);
    ASSERT_TRUE(e->fechaInicio());
    EXPECT_TRUE(ct::sameDay(*e->fechaInicio(), now()));

    // A type with no date rule and no default date asks for the start date too.
    choose(*e, XoCTItem::rowTipo, u"Sin regla");
    // With no rule the start is asked for but the end is not shown.
    EXPECT_TRUE(e->rowShown(XoCTItem::rowInicio));
    EXPECT_FALSE(e->rowShown(XoCTItem::rowFin));
    typeDiscount(*e, u"3");
    // Without this the message of the first refusal could still be pending and would pass for the
    // second.
    alerts_.clear();
    e->createItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Debe informar todos los campos");
}

TEST_F(LineEditorTest, ThresholdAndPolicyState) {
    // The user's own row with format "*" loses to the manager "*" row with the format.
    auto e = upToMaterial();
    // The format outweighs the manager: the row for CT1 with 5 % is taken, not the user's own with
    // 7 %.
    ASSERT_TRUE(e->umbralObj());
    EXPECT_EQ(e->umbralObj()->manager, u"*");
    EXPECT_EQ(e->umbral(), u"5,00 %");
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");
    // The limit of 5 is still inside and 5,01 is outside, which also turns the policy row red.
    typeDiscount(*e, u"5");
    EXPECT_EQ(e->estado(), std::u16string(ct::kDentro));
    typeDiscount(*e, u"5,01");
    EXPECT_EQ(e->estado(), std::u16string(ct::kFuera));
    EXPECT_EQ(e->rows()[XoCTItem::rowPolitica].detailColor->red, 255);
    // Opening the empty end row sets its date, without which createItem would ask for the missing
    // fields.
    e->touchRow(XoCTItem::rowFin);
    e->createItem();
    ASSERT_EQ(store_->added.size(), 1u);
    const auto& v = store_->added[0].second;
    // A line outside the policy is stored as awaiting approval. Its discount is handed over with a
    // decimal point, together with the threshold that was in force.
    EXPECT_EQ(v.status, u"F");
    EXPECT_EQ(v.discount, u"5.01");
    EXPECT_EQ(v.discountUnit, u"%");
    EXPECT_EQ(v.threshold, ctDec("5"));
    EXPECT_EQ(v.productId, u"M1");
    EXPECT_EQ(v.orderUnit, u"BAR");
    EXPECT_FALSE(screen_->isOpen());
    ASSERT_EQ(screen_->table().numberOfRows(), 1);  // the new line is read back into the active list
}

// A new line's days are Madrid's at any hour: the start a type fixes as today and the end taken from the picker
// are kept as their date columns hold Madrid's day (half an hour after midnight in Madrid the GMT day is still the
// one before).
TEST_F(LineEditorTest, ANewLinesDaysAreMadridsAtAnyHour) {
    // Set before the editor is opened, so that the days it chooses are worked out in Madrid's
    // zone.
    AppContext::current().timeZone = platform::TimeZone::named("Europe/Madrid");
    // Gives the GMT day of a date, and passes an unset date on as unset, so a missing date fails
    // the comparison instead of being dereferenced.
    const auto keptDay = [](const CTDate& d) { return d ? platform::Calendar::gmt().startOfDay(*d) : std::nullopt; };
    for (const auto& c : testsupport::madridHoursOfDecember30()) {
        SCOPED_TRACE(c.what);
        // The clock must be moved before the type is chosen, because that choice takes the start
        // date from it.
        clock_.setNow(c.at);
        store_->added.clear();
        auto e = upToMaterial();
        choose(*e, XoCTItem::rowTipo, u"Descuento libre");
        typeDiscount(*e, u"5");
        e->touchRow(XoCTItem::rowFin);  // the picker's first date: now
        e->createItem();
        ASSERT_EQ(store_->added.size(), 1u);
        // The expected day is the same for each hour of the list, including those at which GMT is
        // still on the 29th.
        const auto madridsDay = platform::Calendar::gmt().date(2026, 12, 30);
        EXPECT_EQ(keptDay(store_->added[0].second.dateIni), madridsDay);
        EXPECT_EQ(keptDay(store_->added[0].second.dateFin), madridsDay);
    }
}

// Percentage and euro per litre have separate limits in the same threshold row, so changing the
// unit switches the limit from 5 % to 0,30 €/L. The discount of 4 typed as a percentage is cleared
// with its state, since it would mean something else in the new unit.
TEST_F(LineEditorTest, EuroPerLitreUnitAndNoThreshold) {
    auto e = upToMaterial();
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");
    typeDiscount(*e, u"4");
    e->segmentedControlIndexChanged(1);
    EXPECT_EQ(e->discountText(), u"");
    EXPECT_EQ(e->estado(), u"");
    EXPECT_EQ(e->umbral(), u"0,30 €/L");
    typeDiscount(*e, u"0,25");
    e->touchRow(XoCTItem::rowFin);
    e->createItem();
    ASSERT_EQ(store_->added.size(), 1u);
    EXPECT_EQ(store_->added[0].second.discountUnit, u"L");
    EXPECT_EQ(store_->added[0].second.threshold, ctDec("0.3"));
    // 0.25 is within the limit of 0.3, so the line needs no approval and its status is empty.
    EXPECT_EQ(store_->added[0].second.status, u"");

    // The lookup is made anew by the editor opened next. With no threshold found, the label says
    // so and any discount typed counts as outside.
    store_->thresholdRows.clear();
    e = upToMaterial();
    EXPECT_EQ(e->umbral(), u"No definido");
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");
    typeDiscount(*e, u"0,5");
    EXPECT_EQ(e->estado(), std::u16string(ct::kFuera));
}

// A refused piece returns false and leaves the text alone, while "a1" is taken whole because it
// holds a digit, even though it does not read as a number.
TEST_F(LineEditorTest, TypingIntoTheFields) {
    auto e = upToMaterial();
    choose(*e, XoCTItem::rowTipo, u"Descuento libre");
    EXPECT_FALSE(e->typeInField(XoCTItem::discountField, 0, 0, u"x"));
    EXPECT_TRUE(e->typeInField(XoCTItem::discountField, 0, 0, u"a1"));
    EXPECT_EQ(e->discountText(), u"a1");
    EXPECT_FALSE(e->typeInField(XoCTItem::unitsField, 0, 0, u"b"));
    EXPECT_TRUE(e->typeInField(XoCTItem::unitsField, 0, 0, u"1.234,5"));
    const std::u16string long255(255, u'x');
    // The first insertion fills 255 characters and the next makes 256, after which nothing more is
    // taken.
    EXPECT_TRUE(e->typeInComment(0, 0, long255));
    EXPECT_TRUE(e->typeInComment(255, 0, u"y"));
    EXPECT_FALSE(e->typeInComment(256, 0, u"z"));
    EXPECT_EQ(e->comment()->size(), 256u);
    // Replaces the "a1" typed above with a readable discount before the line is created.
    typeDiscount(*e, u"2");
    e->touchRow(XoCTItem::rowFin);
    e->createItem();
    ASSERT_EQ(store_->added.size(), 1u);
    EXPECT_EQ(store_->added[0].second.orderCuant, u"1234.5");
}

// Opens two stored lines for viewing: a normal one, and one whose product and discount type are
// not in the store's lists. The second must open with empty names instead of failing.
TEST_F(LineEditorTest, ViewModeAndMissingCustomizing) {
    auto shown = line(5, daysFromNow(9));
    shown.discount = ctDec("-7.5");
    shown.orderCuant = ctDec("1234");
    store_->lines = {shown, line(6, daysFromNow(9))};
    store_->lines[1].productId = u"NOPE";
    store_->lines[1].discountType = u"ZZ";
    auto s = open();
    s->tapRow({0, 0});
    auto e = s->editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mode(), XoCTItem::Mode::view);
    EXPECT_EQ(e->navigationTitle(), u"Condición Comercial");
    EXPECT_FALSE(e->rightButton());
    EXPECT_EQ(e->bottomButton(), u"Cerrar");
    // The minus sign of the stored -7.5 is not shown in the editor, unlike in the conditions table
    // of the main screen.
    EXPECT_EQ(e->discountText(), u"7,50");
    EXPECT_EQ(e->unitsText(), u"1.234");
    // In view mode the choice rows above the material are hidden, and touching the type row offers
    // no list.
    EXPECT_FALSE(e->rowShown(XoCTItem::rowEnvase));
    EXPECT_FALSE(e->touchRow(XoCTItem::rowTipo));
    s->tapRow({0, 1});  // nothing opens over an open editor
    EXPECT_EQ(s->editor(), e);
    // The open editor has to be closed first; until then a tap on another row is ignored.
    e->cancelTapped();
    EXPECT_FALSE(s->isOpen());

    s->tapRow({0, 1});
    e = s->editor();
    EXPECT_EQ(e->material(), u"");
    EXPECT_EQ(e->tipo(), u"");
    EXPECT_FALSE(e->viewUnit());  // no discount field without the type
    EXPECT_EQ(s->table().row(1).material, u"");
    EXPECT_EQ(s->table().row(1).type, u"");
}

// The exit notification makes an open editor store its line if it is complete. Before the type is
// chosen nothing is stored and the editor stays open; type 02 brings both dates and the discount,
// so the next notification stores the line and closes the editor.
TEST_F(LineEditorTest, ClosingTheApplicationKeepsACompleteNewLine) {
    // Posts the notification through the context's centre, as the application does on leaving, and
    // does not call the editor directly.
    const auto exitApp = [] {
        AppContext::current().notificationCenter().post(std::u16string(ui::AppLifecycle::kExitNotification), nullptr,
                                                        nullptr);
    };
    auto e = upToMaterial();  // no type yet: nothing can be stored
    exitApp();
    EXPECT_TRUE(store_->added.empty());
    EXPECT_TRUE(screen_->isOpen());
    choose(*e, XoCTItem::rowTipo, u"Descuento fijo");
    exitApp();
    ASSERT_EQ(store_->added.size(), 1u);
    EXPECT_EQ(store_->added[0].second.discount, u"5");
    EXPECT_FALSE(screen_->isOpen());
    // A second notification must not store the line again, so the count stays at one.
    exitApp();  // the closed editor no longer listens
    EXPECT_EQ(store_->added.size(), 1u);
}

// The bottom button reads "Cerrar" for this role, as it does in view mode, yet the fields can be
// edited and createItem stores the line.
TEST_F(LineEditorTest, RoleGAClosesAndStillCreates) {
    useVariant(u"VOQ", u"GA");
    auto e = upToMaterial();
    EXPECT_EQ(e->bottomButton(), u"Cerrar");
    choose(*e, XoCTItem::rowTipo, u"Descuento fijo");
    EXPECT_TRUE(e->typeInField(XoCTItem::unitsField, 0, 0, u"2"));
    e->createItem();
    ASSERT_EQ(store_->added.size(), 1u);
    EXPECT_EQ(store_->added[0].second.orderCuant, u"2");
}

// Changing an existing line has its own check and message: with the discount emptied it is
// refused, and with one typed the line is updated under its own id instead of being added.
TEST_F(LineEditorTest, ModifyModeNeedsADiscount) {
    auto l = line(5, daysFromNow(9));
    store_->lines = {l};
    auto s = open();
    s->tapRow({0, 0});
    s->cancel();
    // Built directly in modify mode with the screen as its delegate; the screen is given as a raw
    // pointer, so it must outlive the editor's calls.
    auto e = std::make_shared<XoCTItem>(XoCTItem::Mode::modify, l, u"P1");
    e->setDelegate(s.get());
    EXPECT_EQ(e->rightButton(), u"Modificar");
    e->typeInField(XoCTItem::discountField, 0, e->discountText()->size(), u"");
    e->createItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Debe informar el descuento");
    e->typeInField(XoCTItem::discountField, 0, 0, u"3");
    s->editDataAtPath(0);
    s->cancel();
    e->createItem();
    EXPECT_EQ(store_->updated, (std::vector<std::int64_t>{5}));
}

}  // namespace
}  // namespace app
