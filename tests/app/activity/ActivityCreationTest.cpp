// The activity creation without a window: the types and partners each build variant offers, the field rows and
// the completeness of each type, the values of the new activity, the wizard's steps and checks, and the objective
// selector's layout. The package is stood in for by a catalog of rows given here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/activity/ActivityCreation.h"
#include "app/activity/ActivityTestDates.h"
#include "app/activity/CreationTestRows.h"
#include "app/activity/CreationRules.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testdates::local;
using testing::RowsCatalog;
using testing::demoCatalog;

// Starts from this build's own variant and replaces only the mode and the role, so whatever else a
// variant holds stays as it is in the build under test.
BuildVariant variantOf(const char16_t* mode, const char16_t* role) {
    BuildVariant v = BuildVariant::ofThisBuild();
    v.companyMode = mode;
    v.userRole = role;
    return v;
}

// Keeps the order and the repetitions of the types, so comparing its result checks both the
// sequence offered and that no code appears twice by accident.
std::vector<std::u16string> codes(const std::vector<CreationType>& types) {
    std::vector<std::u16string> out;
    for (const auto& t : types)
        out.push_back(t.code);
    return out;
}

// A partner without a name comes out as an empty string, so an absent name and an empty one look
// the same in the comparisons that use this.
std::vector<std::u16string> names(const std::vector<CreationPartner>& list) {
    std::vector<std::u16string> out;
    for (const auto& p : list)
        out.push_back(p.name.value_or(u""));
    return out;
}

// Rules ----------------------------------------------------------------------------------------------------------

TEST(CreationRulesTest, FreeModeTypesOfEachVariant) {
    RowsCatalog c = demoCatalog();
    const CreationRules zoltGc(variantOf(u"ZOLT", u"GC"), c);
    const std::vector<std::u16string> gc{u"ZP10", u"ZP20", u"ZP40", u"ZP51", u"ZP70", u"ZG01", u"ZG02"};
    // The optional is dereferenced without a check here, as these variants are expected to have a
    // list. The comparison covers the order too, with the general types ZG01 and ZG02 at the end.
    EXPECT_EQ(codes(*zoltGc.freeTypes()), gc);
    EXPECT_EQ(codes(*zoltGc.freeTypes()), gc) << "a second opening offers the same list, each general type once";
    EXPECT_EQ(codes(*CreationRules(variantOf(u"ZOLT", u"GA"), c).freeTypes()),
              (std::vector<std::u16string>{u"ZP70", u"ZA10", u"ZA30", u"ZA70", u"ZG01", u"ZG02"}));
    EXPECT_EQ(codes(*CreationRules(variantOf(u"VOQ", u"GC"), c).freeTypes()),
              (std::vector<std::u16string>{u"ZS10", u"ZS40", u"ZG01", u"ZG02"}));
    // A variant with no free mode gives no value at all, which callers must tell apart from an
    // empty list.
    EXPECT_FALSE(CreationRules(variantOf(u"VOQ", u"GA"), c).freeTypes().has_value());
}

// The front alone does not settle the type: RF gives ZP10 under ZOLT with GC but ZS10 under VOQ
// with GC. An unknown front (XX) and an empty one both give an empty list, not an error.
TEST(CreationRulesTest, PartnerModeTypeFollowsTheSalesFront) {
    RowsCatalog c = demoCatalog();
    c.types.push_back({u"ZA20", u"Tipo ZA20"});
    // A second row with a code the catalog already has. The distributor lookup at the end of the
    // test returns both rows, which shows that it collects the matching rows and does not stop at
    // the first.
    c.types.push_back({u"ZP51", u"dup"});
    struct Case {
        const char16_t* mode;
        const char16_t* role;
        const char16_t* front;
        std::vector<std::u16string> expected;
    } cases[] = {
        {u"ZOLT", u"GC", u"RF", {u"ZP10"}}, {u"VOQ", u"GC", u"RF", {u"ZS10"}},  {u"ZOLT", u"GA", u"FA", {u"ZA10"}},
        {u"ZOLT", u"GC", u"RP", {u"ZP20"}}, {u"ZOLT", u"GA", u"FC", {u"ZA20"}}, {u"ZOLT", u"GC", u"XX", {}},
        {u"ZOLT", u"GC", u"", {}},
    };
    for (const auto& k : cases) {
        const CreationRules rules(variantOf(k.mode, k.role), c);
        const CreationPartner pdv{u"P", u"X", std::u16string(k.front), false};
        EXPECT_EQ(codes(rules.typesForPartner(PartnerKind::pointOfSale, pdv)), k.expected)
            << platform::u8(k.mode) << " " << platform::u8(k.front);
    }
    const CreationRules rules(variantOf(u"ZOLT", u"GC"), c);
    // For a point of sale the type depends on the partner's front, so no partner means no type.
    // For a distributor the type is found without looking at a partner, so the same null partner
    // still yields ZP51.
    EXPECT_TRUE(rules.typesForPartner(PartnerKind::pointOfSale, std::nullopt).empty());
    EXPECT_EQ(codes(rules.typesForPartner(PartnerKind::distributor, std::nullopt)),
              (std::vector<std::u16string>{u"ZP51", u"ZP51"}));
}

TEST(CreationRulesTest, PartnerKindsTitlesAndCandidates) {
    RowsCatalog c = demoCatalog();
    const CreationRules rules(variantOf(u"ZOLT", u"GC"), c);
    struct Case {
        const char16_t* type;
        PartnerKind kind;
        const char16_t* title;
    } cases[] = {
        {u"ZP10", PartnerKind::pointOfSale, u"Punto de Venta"}, {u"ZS20", PartnerKind::pointOfSale, u"Punto de Venta"},
        {u"ZP30", PartnerKind::distributor, u"Distribuidor"},   {u"ZP51", PartnerKind::distributor, u"Distribuidor"},
        {u"ZA30", PartnerKind::distributor, u"Distribuidor"},   {u"ZA50", PartnerKind::distributor, u"Distribuidor"},
        {u"ZS40", PartnerKind::none, u"Descripción"},           {u"ZG01", PartnerKind::none, u"Descripción"},
    };
    // Kind and title are static and work from the type's code alone, so they need neither a
    // variant nor a catalog. That is why codes of other variants, such as ZS20 and ZA30, can be
    // checked in the same loop.
    for (const auto& k : cases) {
        EXPECT_EQ(CreationRules::partnerKind(k.type), k.kind) << platform::u8(k.type);
        EXPECT_EQ(CreationRules::partnerTitle(k.type), k.title) << platform::u8(k.type);
    }
    // ZA10 offers two of the four partners that ZP10 offers below, so the candidates depend on the
    // type and not just on its partner kind, which is the same for both.
    EXPECT_EQ(names(*rules.candidates(u"ZA10")), (std::vector<std::u16string>{u"Bar Sol", u"Mesón El Cordero"}));
    EXPECT_EQ(names(*rules.candidates(u"ZP10")),
              (std::vector<std::u16string>{u"Bar Sol", u"Cafetería La Plaza", u"Mesón El Cordero",
                                           u"Taberna Los Arcos"}))
        << "the three fronts sorted together by name";
    EXPECT_EQ(names(*rules.candidates(u"ZP20")), (std::vector<std::u16string>{u"Pub La Luna"}));
    EXPECT_EQ(names(*rules.candidates(u"ZA50")),
              (std::vector<std::u16string>{u"Almacenes Ruiz e Hijos", u"Bebidas del Sur S.A."}));
    // A type whose partner kind is none has no candidates at all, which is a missing value and not
    // an empty list.
    EXPECT_FALSE(rules.candidates(u"ZS40").has_value());
}

TEST(CreationRulesTest, FieldRowsAndCompleteness) {
    using namespace creation_fields;
    // The rows are compared in order because the wizard addresses them by position. ZS40 starts
    // with the date while ZP70 starts with the description, so the same field can sit at a
    // different index in each type.
    EXPECT_EQ(CreationRules::fields(u"ZS40"), (std::vector<std::u16string>{kDate, kDescription, kObjectives}));
    EXPECT_EQ(CreationRules::fields(u"ZP51"), (std::vector<std::u16string>{kDate}));
    EXPECT_EQ(CreationRules::fields(u"ZA30"), (std::vector<std::u16string>{kDate, kObjectives}));
    EXPECT_EQ(CreationRules::fields(u"ZP70"), (std::vector<std::u16string>{kDescription, kDate}));
    EXPECT_EQ(CreationRules::fields(u"ZG01"),
              (std::vector<std::u16string>{kDescription, kName, kAddress, kPostalCode, kDate}));
    // A type without field rows gives an empty list and not a failure.
    EXPECT_TRUE(CreationRules::fields(u"ZP60").empty());

    // The instant itself does not matter to these cases: they differ in whether a date is there,
    // not in which one it is.
    const platform::Date when(1000);
    struct Case {
        // The initialisers below give the type, whether a partner is chosen, the planned date, the
        // address and the postal code. ZP10 and ZA30 turn complete only with the partner flag set,
        // ZG01 needs a postal code beside its address, and ZA70 and ZS40 get by with the date. A
        // draft without a type is incomplete whatever else it holds.
        CreationDraft draft;
        bool complete;
    } cases[] = {
        {{u"ZG01", false, when, u"Calle Mayor 1", u"28013"}, true},
        {{u"ZG01", false, when, u"Calle Mayor 1", u""}, false},
        {{u"ZA70", false, when, u"", u""}, true},
        {{u"ZS40", false, when, u"", u""}, true},
        {{u"ZP10", false, when, u"", u""}, false},
        {{u"ZP10", true, when, u"", u""}, true},
        {{u"ZP10", true, std::nullopt, u"", u""}, false},
        {{u"ZA30", false, when, u"", u""}, false},
        {{u"ZA30", true, when, u"", u""}, true},
        {{std::nullopt, true, when, u"", u""}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CreationRules::complete(k.draft), k.complete) << platform::u8(k.draft.type.value_or(u"-"));
}

TEST(CreationRulesTest, SearchKeepsNamesContainingTheTextIgnoringCase) {
    // The third partner has no name. It never matches a typed text, but it must still be in the
    // list when the text is empty, which is why the last check expects three.
    const std::vector<CreationPartner> all{{u"1", u"Bar Sol", {}, false},
                                           {u"2", u"Pub La Luna", {}, false},
                                           {u"3", std::nullopt, {}, false}};
    EXPECT_EQ(names(filterPartners(all, u"SOL")), (std::vector<std::u16string>{u"Bar Sol"}));
    EXPECT_EQ(names(filterPartners(all, u"a")), (std::vector<std::u16string>{u"Bar Sol", u"Pub La Luna"}));
    EXPECT_EQ(filterPartners(all, u"").size(), 3u);
}

// The creation's values ---------------------------------------------------------------------------------------------

class CreationValuesTest : public testing::ShellTest {
  protected:
    // Zone and clock are set after the base set-up, so nothing done there can replace them. The
    // context receives a pointer to the fixture's clock, which therefore has to live as long as
    // the code under test may read the time.
    void SetUp() override {
        ShellTest::SetUp();
        AppContext::current().timeZone = zone_;
        AppContext::current().clock = &clock_;
    }
    // Must stay declared before the clock: members are initialised in the order of declaration,
    // and the clock's starting time is computed from this zone.
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    platform::ManualClock clock_{local(zone_, 2015, 3, 10, 9, 0)};
};

TEST_F(CreationValuesTest, DurationEndAndPlanningWindow) {
    CreationRequest r;
    r.type = {u"ZP10", u"Visita"};
    r.kind = PartnerKind::pointOfSale;
    r.partner = CreationPartner{u"0000100001", u"BAR SOL", u"RF", false};
    // Late in the evening on purpose: with no duration given the activity lasts 40 minutes, so
    // 23:40 on the 10th ends at 00:20 on the 11th. The end's date has to move on with it.
    r.planned = local(zone_, 2015, 3, 10, 23, 40);
    const auto v = creationValues(r, std::nullopt, u"X");
    const platform::Calendar cal(zone_);
    const auto endC = cal.components(v.dateFin).value();
    EXPECT_EQ(endC.day, 11);
    EXPECT_EQ(endC.hour, 0);
    EXPECT_EQ(endC.minute, 20);
    EXPECT_EQ(cal.components(v.dateIni)->day, 10);
    // The window reaches back 14 days from the start, from 10 March to 24 February, 2015 not being
    // a leap year. Its end, 26 March, is 15 days after the day on which the activity ends and 16
    // after the day on which it starts.
    EXPECT_EQ(cal.components(v.dateMaxIni)->month, 2);
    EXPECT_EQ(cal.components(v.dateMaxIni)->day, 24);
    EXPECT_EQ(cal.components(v.dateMaxFin)->month, 3);
    EXPECT_EQ(cal.components(v.dateMaxFin)->day, 26);
    // With no description typed, the text is put together from the type's name and the partner's,
    // whose capitals are kept.
    EXPECT_EQ(v.description, u"Visita en BAR SOL");
    EXPECT_EQ(v.bpRol, u"ZCRPDV");
    EXPECT_EQ(v.bpNumber, u"0000100001");
    EXPECT_EQ(v.status, u"E0002");
    EXPECT_EQ(v.category, u"ZP2");

    // A missing duration and a duration of zero both fall back to 40 minutes, while 90 is taken as
    // given. The division by 60 shows that the times are in seconds. As the start is 23:40, the
    // plain difference is right only if the end time is not wrapped round at midnight.
    for (const auto& [duration, minutes] : std::vector<std::pair<std::optional<int64_t>, double>>{
             {std::nullopt, 40}, {0, 40}, {90, 90}}) {
        const auto w = creationValues(r, duration, u"X");
        EXPECT_DOUBLE_EQ((w.timeFin - w.timeIni) / 60, minutes);
    }
}

TEST_F(CreationValuesTest, DescriptionsAndGeneralVisitAddress) {
    CreationRequest r;
    r.type = {u"ZP70", u"Formación de tipo"};
    // A typed description wins over the type's own name, which is made different here so that a
    // mix-up would show.
    r.description = u"Formación";
    r.planned = local(zone_, 2015, 3, 10, 10, 0);
    auto v = creationValues(r, 30, u"X");
    EXPECT_EQ(v.description, u"Formación");
    EXPECT_EQ(v.bpRol, u"");
    EXPECT_FALSE(v.street.has_value());

    // The same request is turned into a general visit, the kind that carries an address and a
    // postal code of its own. The name is left out, and must then be recorded as missing and not
    // as an empty text.
    r.type = {u"ZG01", u"Visita genérica"};
    r.description = u"Reunión";
    r.address = u"Calle Mayor 1";
    r.postalCode = u"28013";
    v = creationValues(r, 30, u"X");
    EXPECT_EQ(v.description, u"Reunión");
    EXPECT_EQ(v.street, u"Calle Mayor 1");
    EXPECT_EQ(v.postCode, u"28013");
    EXPECT_FALSE(v.companyName.has_value()) << "no name typed";
}

// The wizard ----------------------------------------------------------------------------------------------------------

class WizardTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Declares the test's thread to be the main one, since it is this thread that pumps the
        // main queue in the tests below.
        platform::MainQueue::setMainThread();
        AppContext::current().timeZone = zone_;
        AppContext::current().clock = &clock_;
        // Filled afresh for each test. Tests that need other rows, statuses or faults change it
        // before they open the wizard.
        catalog_ = demoCatalog();
    }
    void TearDown() override {
        // Runs what is still queued while the fixture's members exist, so that no block is left to
        // run during a later test.
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }
    // Without a partner the wizard opens in free mode and starts with the choice of type. With one
    // it opens in partner mode, where the partner is fixed and the type is derived from it.
    std::shared_ptr<XoCreacionActividad> open(std::optional<CreationPartnerRef> partner = std::nullopt,
                                              BuildVariant variant = variantOf(u"ZOLT", u"GC")) {
        auto w = partner ? std::make_shared<XoCreacionActividad>(variant, catalog_, partner->key, partner->rol)
                         : std::make_shared<XoCreacionActividad>(variant, catalog_);
        // The values a creation would write, answered on the main queue as the package's recording does.
        w->setRecorder([this](CreationRequest r, std::function<void(const CreatedActivity&)> done) {
            recorded_.push_back(creationValues(r, catalog_.duration(r.type.code), u"ID"));
            // The block takes its own copy of the values, because a later creation may make the
            // vector grow and move its elements. The answer comes only when the queue is next
            // pumped, so tests must wait for it and cannot expect it right after the tap.
            platform::MainQueue::async([done, v = recorded_.back()] { done(v); });
        });
        // The popover opens at a height of 140. The sizes the wizard asks for afterwards are kept
        // in the popover's record, from which popoverHeights() reads them.
        navigator_.showPopover(w, {320, 140}, nullptr, ui::Rect(0, 0, 10, 10));
        return w;
    }
    // Pumps the main queue until `done` holds (a hang only reaches the limit).
    // Pumps the main queue until `done` holds; the limit is one only a hang reaches.
    template <class F>
    bool waitFor(F done) {
        // Measured on the steady clock, as the wizard's own clock is manual and does not advance
        // while the test waits.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            platform::MainQueue::runUntilIdle();
            // Nothing left to run on the main queue means that the awaited work is on another
            // thread, so the processor is given up before the next try.
            if (!done())
                std::this_thread::yield();
        }
        // Asks once more instead of returning a fixed value, so a condition met just as the limit
        // passes still counts. On a real hang this is false and the caller's ASSERT stops the
        // test.
        return done();
    }
    // A code that is not offered gives the number of types, one past the last row, and no error.
    // The row must be looked up before the choice, as the list then shrinks to the chosen type.
    std::size_t typeRow(const XoCreacionActividad& w, const char16_t* code) {
        const auto& t = w.tiposActividad();
        return static_cast<std::size_t>(
            std::find_if(t.begin(), t.end(), [&](const CreationType& x) { return x.code == code; }) - t.begin());
    }
    // The index is valid only for the list as it stands now. Reading and searching replace the
    // candidates, so tests wait for searching() to end before they ask for a row.
    std::size_t partnerRow(const XoCreacionActividad& w, const char16_t* name) {
        const auto& c = w.candidatos();
        return static_cast<std::size_t>(
            std::find_if(c.begin(), c.end(), [&](const CreationPartner& p) { return p.name == name; }) - c.begin());
    }
    std::size_t fieldRow(const XoCreacionActividad& w, const char16_t* label) {
        const auto& f = w.camposOtrosDatos();
        return static_cast<std::size_t>(std::find(f.begin(), f.end(), label) - f.begin());
    }
    // Heights in the order in which they were requested, so a superfluous resize shows up as well
    // as a wrong one.
    std::vector<double> popoverHeights() const {
        std::vector<double> out;
        for (const auto& s : navigator_.popoverRecord()->resizes)
            out.push_back(s.height);
        return out;
    }

    RowsCatalog catalog_;
    std::vector<CreatedActivity> recorded_;
    // Declared before the clock because the clock's initialiser uses it.
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    // Tuesday 15 March 2016, 10:32.
    platform::ManualClock clock_{local(zone_, 2016, 3, 15, 10, 32)};
};

TEST_F(WizardTest, FreeModeStepsSizeThePopoverInPlace) {
    auto w = open();
    // 100 plus 40 for each of the seven types that ZOLT with GC offers, which makes 380. The
    // button takes up the last 40, from 340 down.
    const double start = 100 + 40 * 7;
    EXPECT_DOUBLE_EQ(w->altoVista(), start);
    EXPECT_DOUBLE_EQ(w->buttonFrame().y(), start - 40);
    w->tapType(typeRow(*w, u"ZP10"));
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    EXPECT_TRUE(w->partnerListOpen());
    EXPECT_EQ(w->partnerHeaderTitle(), u"Punto de Venta");
    // The list ends at 135 + 465 = 600 and the button starts at 610. With its 40 the view comes to
    // 650, the second height in the record checked at the end.
    EXPECT_EQ(w->partnerTableFrame(), ui::Rect(5, 135, 310, 465));
    EXPECT_DOUBLE_EQ(w->buttonFrame().y(), 610);
    w->tapType(0);
    EXPECT_EQ(w->typeRows().size(), 1u) << "the chosen type cannot change";
    EXPECT_EQ(w->typeRows()[0].label, u"Tipo Actividad");
    EXPECT_EQ(w->typeRows()[0].detail, u"Visita");

    w->tapPartner(partnerRow(*w, u"Bar Sol"));
    // Choosing a partner collapses the list to a single row of height 50, and the field table
    // takes the room below it. The view shrinks from 650 to 210, and opening the date picker then
    // adds 220, which makes 430.
    EXPECT_EQ(w->partnerTableFrame(), ui::Rect(5, 45, 310, 50));
    EXPECT_EQ(w->fieldTableFrame(), ui::Rect(5, 85, 310, 300));
    EXPECT_DOUBLE_EQ(w->altoVista(), 50 + 40 * 4);
    w->tapField(fieldRow(*w, creation_fields::kDate));
    EXPECT_TRUE(w->mostrandoTomaFechas());
    EXPECT_DOUBLE_EQ(w->altoVista(), 50 + 40 * 4 + 220);
    // One resize for the opening and one for each step that changes the layout. The tap on the
    // type already chosen must not add a fifth.
    EXPECT_EQ(popoverHeights(), (std::vector<double>{start, 650, 210, 430}));
    EXPECT_EQ(navigator_.popover(), w) << "resized, never closed and reopened";
}

TEST_F(WizardTest, DateRowStartsAtNowAndThePickerKeepsItsSteps) {
    auto w = open();
    w->tapType(typeRow(*w, u"ZP70"));
    ASSERT_TRUE(w->planificacion().has_value());
    EXPECT_EQ(*w->planificacion(), clock_.now());
    const auto rows = w->fieldRows();
    EXPECT_EQ(rows[1].label, u"Fecha y Hora");
    EXPECT_EQ(rows[1].detail, u"15/03/2016 10:32");
    // A type without a partner has no partner row in between, so the field table starts at 45 and
    // not at 85 as it does once a point of sale is chosen.
    EXPECT_EQ(w->fieldTableFrame(), ui::Rect(5, 45, 310, 300));
    w->tapField(1);
    // Nine o'clock is earlier than the picker allows. The earliest time is 10:32, and as the
    // picker moves in steps of five minutes the result is 10:35, because 10:30 would already lie
    // before it. On the next day that limit no longer matters and 10:02 simply becomes 10:00.
    w->pickDate(local(zone_, 2016, 3, 15, 9, 0));
    EXPECT_EQ(*w->planificacion(), local(zone_, 2016, 3, 15, 10, 35)) << "no time before the picker's creation";
    w->pickDate(local(zone_, 2016, 3, 16, 10, 2));
    EXPECT_EQ(*w->planificacion(), local(zone_, 2016, 3, 16, 10, 0));
}

TEST_F(WizardTest, PostalCodeTakesDigitsOnly) {
    auto w = open();
    w->tapType(typeRow(*w, u"ZG01"));
    w->tapField(fieldRow(*w, creation_fields::kPostalCode));
    EXPECT_EQ(w->editing(), std::u16string(creation_fields::kPostalCode));
    EXPECT_EQ(w->fieldFor(creation_fields::kPostalCode)->keyboard, ui::KeyboardKind::numeric);
    w->textChanged(creation_field_ids::kPostalCode, u"2801");
    // Each call passes the whole new text and not just the last key. A text with a letter in it is
    // refused as a whole, so the earlier 2801 stays.
    w->textChanged(creation_field_ids::kPostalCode, u"2801a");
    EXPECT_EQ(w->vCodigoPostal(), u"2801");
    // Only the kind of character is checked, not the length: eight digits are accepted, and so is
    // the empty text that clears the field.
    w->textChanged(creation_field_ids::kPostalCode, u"28013999");
    EXPECT_EQ(w->vCodigoPostal(), u"28013999");
    w->textChanged(creation_field_ids::kPostalCode, u"");
    EXPECT_EQ(w->vCodigoPostal(), u"");
}

TEST_F(WizardTest, SearchNarrowsOffTheMainThreadAndClearingRestoresTheList) {
    auto w = open();
    w->tapType(typeRow(*w, u"ZP10"));
    w->textChanged(creation_field_ids::kSearch, u"caf");  // typed while the list is still being read
    w->textChanged(creation_field_ids::kSearch, u"ca");
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    EXPECT_EQ(names(w->candidatos()), (std::vector<std::u16string>{u"Cafetería La Plaza"}));
    // Clearing the text brings the four partners back at once, without waiting. The queue is then
    // pumped to show that no result of an earlier search arrives afterwards and narrows the list
    // again.
    w->textChanged(creation_field_ids::kSearch, u"");
    EXPECT_EQ(w->candidatos().size(), 4u);
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(w->candidatos().size(), 4u);
}

TEST_F(WizardTest, ALateSearchResultNeverReplacesANewerOne) {
    catalog_.pdvs.clear();
    // Enough rows to keep the first search, which matches all of them, busy while the second is
    // typed. The numbers end at 9999, so "bar 9999" fits exactly one name.
    for (int i = 0; i < 10000; ++i)
        catalog_.pdvs.push_back({platform::u16(std::to_string(i)), platform::u16("Bar " + std::to_string(i)),
                                 u"FA", false});
    auto w = open();
    w->tapType(typeRow(*w, u"ZP10"));
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    EXPECT_EQ(w->candidatos().size(), 10000u);
    w->textChanged(creation_field_ids::kSearch, u"bar");  // every row
    w->textChanged(creation_field_ids::kSearch, u"bar 9999");
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    // searching() turning false tells that the newest search is done, not that the older one has
    // nothing left to deliver. The extra rounds give a late result the chance to arrive before the
    // list is checked.
    for (int i = 0; i < 50; ++i)
        platform::MainQueue::runUntilIdle();
    EXPECT_EQ(names(w->candidatos()), (std::vector<std::u16string>{u"Bar 9999"}));
}

TEST_F(WizardTest, ChoosingAnotherPartnerKeepsTheDataAndDeduplicatedOnesCannotBeChosen) {
    auto w = open();
    w->tapType(typeRow(*w, u"ZP10"));
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    // The tap raises an alert and chooses nothing, so the list stays open for the next tap once
    // the alert is answered.
    w->tapPartner(partnerRow(*w, u"Mesón El Cordero"));
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, creation_texts::kDeduplicating);
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"OK"}));
    EXPECT_FALSE(w->cabeceraPdV().has_value());
    alerts_.answer(0);

    w->tapPartner(partnerRow(*w, u"Bar Sol"));
    w->pickDate(local(zone_, 2016, 3, 16, 10, 0));
    // Gives the activity an objective besides its date, so that the change of partner below can be
    // seen to keep both.
    w->addObjetivo({u"ZP10", u"O1", u"G1", u"Rotación", u"VENTA"});
    w->tapPartner(0);  // the collapsed row: back to the list
    EXPECT_TRUE(w->partnerListOpen());
    EXPECT_DOUBLE_EQ(w->popoverHeight(), 650);
    // While the list is open again the field rows are gone, but the values behind them are not:
    // the picked date and the count of one objective are back once another partner is chosen.
    EXPECT_TRUE(w->camposOtrosDatos().empty());
    w->tapPartner(partnerRow(*w, u"Taberna Los Arcos"));
    EXPECT_EQ(w->cabeceraPdV()->key, u"P1");
    EXPECT_EQ(*w->planificacion(), local(zone_, 2016, 3, 16, 10, 0));
    EXPECT_EQ(w->fieldRows()[1].detail, u"1");
}

TEST_F(WizardTest, PartnerModeDerivesTheTypeAndAMissingFrontStopsEverything) {
    auto w = open(CreationPartnerRef{u"P1", u"P"});
    ASSERT_NE(w->tipoSeleccionado(), nullptr);
    EXPECT_EQ(w->tipoSeleccionado()->code, u"ZP10");
    EXPECT_EQ(w->cabeceraPdV()->name, u"Taberna Los Arcos");
    EXPECT_EQ(w->camposOtrosDatos().size(), 2u);
    // In free mode a tap on the collapsed partner row reopens the list. Here the partner was given
    // from outside and must stay.
    w->tapPartner(0);
    EXPECT_TRUE(w->cabeceraPdV().has_value()) << "the fixed partner does not react to taps";

    // Without a front no type can be derived, so the wizard keeps the opening height of 140,
    // offers no button to create with and says why in an alert. A key that is not in the catalog
    // leaves it without a button too.
    auto none = open(CreationPartnerRef{u"P6", u"P"});
    EXPECT_DOUBLE_EQ(none->altoVista(), 140);
    EXPECT_FALSE(none->hasButton());
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, creation_texts::kNoFront);
    alerts_.answer(0);
    auto absent = open(CreationPartnerRef{u"NOPE", u"P"});
    EXPECT_FALSE(absent->hasButton());
}

// What the creation cannot read it says in one sentence (the want of room as such) and opens empty, never an empty
// list without a word nor "no front" for a partner that could not be read: the types, a type's partners, the
// fixed partner.
TEST_F(WizardTest, WhatCannotBeReadIsSaidAndOpensEmpty) {
    const struct {
        const char16_t* read;
        std::optional<CreationPartnerRef> partner;
    } cases[] = {{u"types", std::nullopt}, {u"partners", std::nullopt}, {u"partner", CreationPartnerRef{u"P1", u"P"}}};
    for (const auto& f : testing::kReadFailures)
        for (const auto& c : cases) {
            SCOPED_TRACE(platform::u8(std::u16string(c.read) + u": " + f.reason));
            // Makes just the named read fail, with the reason of this round. Set before opening,
            // because the types and the fixed partner are read as the wizard opens.
            catalog_.fault = {c.read, f.reason};
            auto w = open(c.partner);
            // Copied into a string so that the comparisons below compare the text and not the
            // addresses of two literals.
            const std::u16string read = c.read;
            if (read == u"types") {
                EXPECT_TRUE(w->tiposActividad().empty());
            } else if (read == u"partners") {
                w->tapType(typeRow(*w, u"ZP10"));
                ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
                EXPECT_TRUE(w->candidatos().empty());
            } else {
                EXPECT_DOUBLE_EQ(w->altoVista(), 140);
                EXPECT_FALSE(w->hasButton());
            }
            // The result is left unchecked on purpose of the next line: if no alert comes,
            // toldOnce() fails there with the trace of this case.
            waitFor([&] { return alerts_.pending() != nullptr; });
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            navigator_.dismissPopover();
        }
}

TEST_F(WizardTest, ChecksBeforeCreating) {
    // The statuses decide whether a question is asked: E0002 on P1 lets the creation go ahead,
    // while E0001 on P2 counts as pending and must be confirmed first.
    catalog_.statuses[u"P1"] = {u"E0002"};
    catalog_.statuses[u"P2"] = {u"E0001"};
    auto w = open(CreationPartnerRef{u"P1", u"P"});
    w->pickDate(local(zone_, 2016, 3, 20, 10, 0));  // a Sunday
    w->accionNuevaActividad();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, creation_texts::kWeekend);
    alerts_.answer(0);

    int created = 0;
    w->setOnCreated([&](const CreatedActivity&) { ++created; });
    w->pickDate(local(zone_, 2016, 3, 21, 10, 0));  // the Monday
    w->accionNuevaActividad();
    EXPECT_EQ(alerts_.pending(), nullptr) << "an open planned activity raises no question";
    // The button is disabled and the popover closed as soon as the creation is sent, before the
    // recorder has answered. The callback runs only when the queue is pumped, which is why the
    // count is waited for.
    EXPECT_FALSE(w->buttonEnabled());
    EXPECT_EQ(navigator_.popover(), nullptr);
    ASSERT_TRUE(waitFor([&] { return created == 1; }));

    auto second = open(CreationPartnerRef{u"P2", u"P"});
    second->setOnCreated([&](const CreatedActivity&) { ++created; });
    // No date is picked here: the planned time starts at the clock's now, a Tuesday, so the
    // weekend check lets it through and the question about the pending activity comes up.
    second->accionNuevaActividad();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message,
              u"Ya existe una actividad en estado pendiente para Bar Sol. ¿Está seguro de crear esta nueva "
              u"actividad?");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"Cancelar", u"Crear"}));
    // Cancelling must enable the button again, or the user could not try a second time. Answer 1
    // is the second button, the one that creates.
    alerts_.answer(0);
    EXPECT_TRUE(second->buttonEnabled());
    second->accionNuevaActividad();
    alerts_.answer(1);
    ASSERT_TRUE(waitFor([&] { return created == 2; }));

    auto incomplete = open();
    incomplete->accionNuevaActividad();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    EXPECT_EQ(alerts_.pending()->message, creation_texts::kIncomplete);
}

TEST_F(WizardTest, ObjectivesAreChosenInTheSelector) {
    // Two categories make two sections in the selector: the first holds O1 and O2, the second O3.
    // select(0, 1) therefore means O2 and select(1, 0) means O3.
    catalog_.objectiveRows = {{u"ZP10", u"O1", u"G1", u"Rotación", u"VENTA"},
                              {u"ZP10", u"O2", u"G1", u"Visibilidad", u"VENTA"},
                              {u"ZP10", u"O3", u"G2", u"Formación", u"MARCA"}};
    auto w = open(CreationPartnerRef{u"P1", u"P"});
    EXPECT_EQ(w->fieldRows()[1].detail, u"0");
    w->tapField(fieldRow(*w, creation_fields::kObjectives));
    auto sel = w->selector();
    ASSERT_TRUE(sel);
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_EQ(navigator_.modalRecords()[0].presentation.size, (ui::Size{660, 400}));
    sel->select(0, 1);
    sel->select(1, 0);
    // Choices reach the wizard at once, without the selector being confirmed or closed.
    EXPECT_EQ(w->fieldRows()[1].detail, u"2");
    sel->deselect(0, 1);
    EXPECT_EQ(w->fieldRows()[1].detail, u"1");
    EXPECT_EQ(w->request().objectives[0].code, u"O3");

    w->tapField(fieldRow(*w, creation_fields::kObjectives));
    auto again = w->selector();
    EXPECT_FALSE(again->isSelected(0, 0));
    EXPECT_FALSE(again->isSelected(0, 1));
    EXPECT_TRUE(again->isSelected(1, 0)) << "reopening shows the earlier choice";
    // The table view's taps: a selected row is deselected, another selected.
    EXPECT_TRUE(again->cell({1, 0}).selected);
    // A tap reverses the row's state: O3 was selected from before and is dropped, then O1 is
    // added, so exactly one objective remains.
    again->tapRow({1, 0});
    again->tapRow({0, 0});
    EXPECT_EQ(w->request().objectives.size(), 1u);
    EXPECT_EQ(w->request().objectives[0].code, u"O1");
    EXPECT_EQ(again->header(1)->title, u"Marca");
}

TEST_F(WizardTest, TheTableViewWalksFromTypeToCreation) {
    auto w = open();
    ASSERT_EQ(w->tableSource(), w.get());
    EXPECT_EQ(w->header(0)->title, u"Tipo de Actividad");
    EXPECT_EQ(w->numberOfRows(0), 7);
    // The sections follow the wizard's steps: 0 holds the types, 1 the partners, 2 the fields and
    // 3 the button that creates. Row 0 of section 1 is Bar Sol, as the partners are sorted by
    // name.
    w->tapRow({0, static_cast<int>(typeRow(*w, u"ZP10"))});
    ASSERT_TRUE(waitFor([&] { return !w->searching(); }));
    EXPECT_EQ(w->numberOfRows(0), 1);
    EXPECT_EQ(w->header(1)->title, u"Punto de Venta");
    ASSERT_TRUE(w->searchField().has_value());
    EXPECT_EQ(w->cell({1, 0}).texts[0], u"Bar Sol");
    w->tapRow({1, 0});
    EXPECT_FALSE(w->searchField().has_value());
    EXPECT_EQ(w->cell({1, 0}).texts, (std::vector<std::u16string>{u"Punto de Venta", u"Bar Sol"}));
    EXPECT_EQ(w->cell({2, 0}).texts, (std::vector<std::u16string>{u"Fecha y Hora", u"15/03/2016 10:32"}));
    w->tapRow({3, 0});
    EXPECT_EQ(alerts_.pending(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !recorded_.empty(); }));
    EXPECT_EQ(recorded_[0].description, u"Visita en Bar Sol");
    EXPECT_EQ(recorded_[0].bpNumber, u"P2");
}

TEST_F(WizardTest, TextRowsCarryTheirFields) {
    auto w = open();
    w->tapType(typeRow(*w, u"ZG01"));
    const auto postal = w->cell({2, static_cast<int>(fieldRow(*w, creation_fields::kPostalCode))});
    ASSERT_TRUE(postal.field.has_value());
    EXPECT_EQ(postal.field->id, creation_field_ids::kPostalCode);
    EXPECT_EQ(postal.field->keyboard, ui::KeyboardKind::numeric);
    // Address and postal code are the only texts entered. The date is already set to now, so the
    // draft is complete even though description and name stay empty.
    w->textChanged(creation_field_ids::kAddress, u"Calle Mayor 1");
    w->textChanged(creation_field_ids::kPostalCode, u"28013");
    w->accionNuevaActividad();
    EXPECT_EQ(alerts_.pending(), nullptr) << "no description needed";
    ASSERT_TRUE(waitFor([&] { return !recorded_.empty(); }));
    EXPECT_EQ(recorded_[0].street, u"Calle Mayor 1");
}

// The selector's layout -----------------------------------------------------------------------------------------------

TEST(ObjectiveSelectorTest, TablesInTwoColumns) {
    RowsCatalog c;
    // Takes the next code from the number of rows so far, which keeps the codes distinct across
    // calls. The order of the calls is the order in which the tables are expected.
    const auto add = [&](const char16_t* cat, int n) {
        for (int i = 0; i < n; ++i)
            c.objectiveRows.push_back({u"ZP10", platform::u16(std::to_string(c.objectiveRows.size())), cat,
                                       u"Objetivo", cat});
    };
    add(u"VENTA", 2);
    add(u"MARCA", 9);
    XoObjectiveSelector two(u"ZP10", c);
    // A table is 31 high plus 40 for each row, so two rows make 111. Nine rows would make 391, but
    // the height stops at 305.
    EXPECT_EQ(two.tableFrame(0), ui::Rect(20, 70, 300, 111));
    EXPECT_EQ(two.tableFrame(1), ui::Rect(340, 70, 300, 305));
    EXPECT_EQ(two.formSize(), (ui::Size{660, 400}));
    EXPECT_EQ(two.panelFrame(), ui::Rect(10, 60, 640, 330));
    EXPECT_EQ(two.headerTitle(XoObjectiveSelector::kFirstTag + 1), u"Marca");
    // A tag past the last category has no title of its own and gives a placeholder instead of
    // reading beyond the list.
    EXPECT_EQ(two.headerTitle(XoObjectiveSelector::kFirstTag + 7), u"N/A");

    add(u"SERVICIO", 1);
    add(u"OTROS", 3);
    add(u"QUINTA", 1);
    // Built anew because rows were added to the catalog since the first selector. The third and
    // fourth tables start 20 below the end of the first and second.
    XoObjectiveSelector five(u"ZP10", c);
    EXPECT_EQ(five.tableFrame(2), ui::Rect(20, 90 + 111, 300, 71));
    EXPECT_EQ(five.tableFrame(3), ui::Rect(340, 90 + 305, 300, 151));
    EXPECT_EQ(five.tableFrame(4), ui::Rect(20, 90 + 71, 300, 71)) << "below the table two places before";
    EXPECT_EQ(five.formSize(), (ui::Size{660, 720}));
    EXPECT_EQ(five.panelFrame(), ui::Rect(10, 60, 640, 650));

    // A type with no objectives has no tables, yet the form does not shrink below 660 by 400.
    XoObjectiveSelector none(u"ZX99", c);
    EXPECT_TRUE(none.categs().empty());
    EXPECT_EQ(none.formSize(), (ui::Size{660, 400}));
}

}  // namespace
}  // namespace app
