// The segmentation screen: the refused image level, the authorisation combinations, the seasonal switch and its
// warning, the dates (noon of the picked day, time 0 shown empty), the questionnaire's result and what leaving
// records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/pdv/SegmentationFixture.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/shell/ShellFixture.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/ui/AppLifecycle.h"

namespace app::testing {
namespace {

namespace f = seg_fields;

// Drives the segmentation screen over an in-memory table of data and checks the shown texts,
// popovers, alerts and the operations recorded on leaving or closing. SetUp gives point P1 a
// segmentation row, a season that is off and the right to change type and image; a test then
// alters this data before it calls open, because the screen takes its values while opening. Edits
// stay in the screen until viewWillDisappear or the exit notification, after which the tests read
// recorded, lastSeg and lastSeason from the table.
class PdvSegmentationTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        useVariant(u"ZOLT", u"GC");
        data_->fronts[u"P1"] = u"FC";
        data_->seg[u"P1"] = {
            {f::kTipoEstab, u"1"}, {f::kNivelImg, u"2"}, {f::kOpb, std::nullopt}, {f::kTematico, u"Z"}};
        data_->other[u"P1"] = {u"", std::nullopt, std::nullopt, std::nullopt};
        authorise(f::kTipoEstab, u"ZBUP03");
        authorise(f::kNivelImg, u"ZBUP03");
        // Installed as the current data source for the screens, which are built from a key alone;
        // the rows can still be changed through data_ later.
        SegmentationData::install(data_);
    }
    void TearDown() override {
        // Takes the table out again before the base class tears down, so that no later test finds
        // it installed.
        SegmentationData::install(nullptr);
        ShellTest::TearDown();
    }
    void useVariant(std::u16string mode, std::u16string role) {
        auto v = variantWith(std::move(mode));
        v.userRole = std::move(role);
        install(v);
        // Set after install, so that the screens work with the Madrid zone whichever variant has
        // just been installed.
        AppContext::current().timeZone = zone_;
    }
    // A right is looked up by field, front and role type; "FC" is the front SetUp gives to P1. The
    // default "02" grants the change, while "01" in the table of cases below does not.
    void authorise(const std::u16string& field, const std::u16string& role, std::u16string value = u"02") {
        data_->auth[{field, u"FC", role}] = std::move(value);
    }
    std::shared_ptr<XoSegmentacion> open(const std::u16string& key = u"P1") {
        auto s = std::make_shared<XoSegmentacion>(key);
        s->viewDidLoad();
        s->viewWillAppear();
        return s;
    }
    // Builds the answer a selector hands back: the chosen value under the key the screen looks
    // for.
    static std::map<std::u16string, SegmentationValue> chosen(SegmentationValue v) { return {{u"kCustoObject", v}}; }
    // Counts over the whole history of alerts, including those from earlier screens. A test that
    // wants to start again from 0 has to call alerts_.clear().
    std::size_t warnings() const {
        std::size_t n = 0;
        for (const auto& a : alerts_.shown())
            n += a.spec.message == XoSegmentacion::kSeasonWarning ? 1 : 0;
        return n;
    }

    platform::TimeZone zone_ = *platform::TimeZone::named("Europe/Madrid");
    std::shared_ptr<TableSegmentationData> data_ = std::make_shared<TableSegmentationData>();
};

TEST_F(PdvSegmentationTest, ImageLevelOneIsRefusedAndKeepsTheSelectorOpen) {
    const auto s = open();
    s->tapRow({0, 1});
    ASSERT_TRUE(navigator_.popover());
    EXPECT_EQ(navigator_.popover()->className(), u"XoCustoSelect");
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 45 * 3}));
    // Level 1 is refused: the popover stays for another choice and the stored "Nivel 2" remains.
    // Level 3, chosen next, is accepted and closes it.
    s->customSelectedItem(chosen({f::kNivelImg, u"1", u"Nivel 1"}));
    EXPECT_TRUE(navigator_.popover());
    EXPECT_EQ(s->fieldText(f::kNivelImg), u"Nivel 2");
    s->customSelectedItem(chosen({f::kNivelImg, u"3", u"Nivel 3"}));
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(s->cell({0, 1}).texts.at(1), u"Nivel 3");
    s->viewWillDisappear();
    EXPECT_EQ(data_->recorded, (std::vector<std::u16string>{u"UPDATE_PDV_SEGMENTATION", u"UPDATE_PDV_GEN_DATA"}));
    EXPECT_EQ(data_->lastSeg->at(f::kNivelImg), std::optional<std::u16string>(u"3"));
}

TEST_F(PdvSegmentationTest, AuthorisationDecidesTheFieldsAndTheSegmentadorButton) {
    struct Case {
        const char* name;
        std::u16string mode, role;
        std::vector<std::pair<std::u16string, std::u16string>> rows;  // (field, AUTORIZACION) for the role type
        bool tipo, imagen, segmentador;
    };
    // The segmentador button needs the right to both fields, as the questionnaire sets both type
    // and image. The last case has both rows at "02" and still gets nothing, because VOQ with GA
    // is excluded whatever the table grants.
    const std::vector<Case> cases{
        {"ZOLT GC, both", u"ZOLT", u"GC", {{f::kTipoEstab, u"02"}, {f::kNivelImg, u"02"}}, true, true, true},
        {"type without image", u"ZOLT", u"GC", {{f::kTipoEstab, u"02"}}, true, false, false},
        {"image not 02", u"ZOLT", u"GC", {{f::kTipoEstab, u"02"}, {f::kNivelImg, u"01"}}, true, false, false},
        {"ZOLT GA", u"ZOLT", u"GA", {{f::kTipoEstab, u"02"}, {f::kNivelImg, u"02"}}, true, true, true},
        {"VOQ GC", u"VOQ", u"GC", {{f::kTipoEstab, u"02"}, {f::kNivelImg, u"02"}}, true, true, true},
        {"VOQ GA never", u"VOQ", u"GA", {{f::kTipoEstab, u"02"}, {f::kNivelImg, u"02"}}, false, false, false},
    };
    const std::map<std::pair<std::u16string, std::u16string>, std::u16string> roleTypes{{{u"ZOLT", u"GC"}, u"ZBUP03"},
                                                                                        {{u"ZOLT", u"GA"}, u"ZGEACT"},
                                                                                        {{u"VOQ", u"GC"}, u"ZSGVOQ"},
                                                                                        {{u"VOQ", u"GA"}, u"ZSGVOQ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useVariant(c.mode, c.role);
        // Removes the rights granted by SetUp, which would otherwise let "type without image"
        // change the image as well.
        data_->auth.clear();
        for (const auto& [field, value] : c.rows)
            authorise(field, roleTypes.at({c.mode, c.role}), value);
        const auto s = open();
        EXPECT_EQ(s->tieneAutorizacionParaCampo(f::kTipoEstab), c.tipo);
        EXPECT_EQ(s->tieneAutorizacionParaCampo(f::kNivelImg), c.imagen);
        // The button sits in the header of section 0, so a height of 0 means that it is not
        // offered.
        EXPECT_EQ(s->header(0)->height, c.segmentador ? 45 : 0);
        EXPECT_EQ(s->cell({0, 0}).accessory, c.tipo ? ui::Accessory::disclosure : ui::Accessory::none);
        // A field the user may not change opens nothing.
        s->tapRow({0, 1});
        EXPECT_EQ(navigator_.popover() != nullptr, c.imagen);
        // The navigator is shared by all cases. A popover left open here would make the next case
        // without the right to the image look as if it had opened one.
        navigator_.dismissPopover();
    }
}

TEST_F(PdvSegmentationTest, SeasonSwitchWarnsOnceUntilTurnedOffAgain) {
    const auto s = open();
    // The season has no dates yet, so turning it on warns. Repeating "on" is no new change and
    // stays at 1; only off and on again brings the count to 2.
    s->cambioSeleccion(true);
    EXPECT_EQ(warnings(), 1u);
    s->cambioSeleccion(true);
    EXPECT_EQ(warnings(), 1u);
    s->cambioSeleccion(false);
    EXPECT_EQ(warnings(), 1u);
    s->cambioSeleccion(true);
    EXPECT_EQ(warnings(), 2u);
    EXPECT_EQ(alerts_.shown().back().spec.title, u"Aviso");
    EXPECT_EQ(alerts_.shown().back().spec.buttons, std::vector<std::u16string>{u"Aceptar"});
}

TEST_F(PdvSegmentationTest, StoredSeasonWithAMissingDateWarnsOnOpening) {
    const auto madrid = platform::Calendar(zone_);
    // The fields are the season mark, first day, last day and period type. The mark is on and the
    // last day is missing, which is enough for the warning on opening.
    data_->other[u"P1"] = {u"X", *madrid.date({2026, 7, 1, 12}), std::nullopt, u"V"};
    auto s = open();
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(s->fechaIniTemp(), u"01/07/2026");
    EXPECT_EQ(s->periodText(), u"Verano");

    // The first screen's warning is still in the history and would be counted against the second
    // one, whose dates are complete.
    alerts_.clear();
    data_->other[u"P1"] = {u"X", *madrid.date({2026, 7, 1, 12}), *madrid.date({2026, 9, 1, 12}), u"V"};
    s = open();
    EXPECT_EQ(warnings(), 0u);
    // Removing one date while the season is on leaves the period incomplete again, so the warning
    // comes at once and not only on the next opening.
    s->cleanFechaFinTemp();
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(PdvSegmentationTest, SwitchingOffClearsTheSeasonAndStoresTimeZero) {
    // Both dates are far from time 0, so the zeros checked below can only have been written by
    // switching the season off.
    data_->other[u"P1"] = {u"X", platform::Date::fromTimeIntervalSince1970(1.7e9),
                           platform::Date::fromTimeIntervalSince1970(1.71e9), u"V"};
    const auto s = open();
    s->cambioSeleccion(false);
    EXPECT_EQ(s->fechaIniTemp(), u"");
    EXPECT_EQ(s->fechaFinTemp(), u"");
    EXPECT_EQ(s->tipoTemporalidad(), std::nullopt);
    EXPECT_TRUE(s->isModify());
    s->viewWillDisappear();
    EXPECT_EQ(data_->recorded, std::vector<std::u16string>{u"UPDATE_PDV_OTHER_DATA"});
    const auto& saved = *data_->lastSeason;
    // The mark is saved as a present but empty text and the dates as time 0, while the period type
    // has no value at all. These are different kinds of "nothing" and must not be mixed up.
    EXPECT_EQ(saved.apertureTime, std::optional<std::u16string>(u""));
    EXPECT_EQ(saved.dateIni->timeIntervalSince1970(), 0);
    EXPECT_EQ(saved.dateFin->timeIntervalSince1970(), 0);
    EXPECT_EQ(saved.tipoTemporalidad, std::nullopt);
}

TEST_F(PdvSegmentationTest, PickedDayIsStoredAtNoonAndTimeZeroShowsEmpty) {
    // Time 0 is what switching off stores, so it has to be read back as "no date" and not shown as
    // a day in 1970.
    data_->other[u"P1"] = {u"X", platform::Date::fromTimeIntervalSince1970(0), std::nullopt, std::nullopt};
    const auto s = open();
    EXPECT_EQ(s->fechaIniTemp(), u"");
    s->tapRow({1, 1});
    ASSERT_TRUE(navigator_.popover());
    EXPECT_EQ(navigator_.popover()->className(), u"XoPickerViewController");
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 220}));
    const platform::Calendar madrid(zone_);
    // Only the day of the picked moment counts: 8:30 on 5 March 2027 is stored as 12:00 of the
    // same day. Noon keeps the day the same if the time is later shifted by an hour or two.
    s->changeDate(*madrid.date({2027, 3, 5, 8, 30}));
    EXPECT_EQ(s->fechaIniTemp(), u"05/03/2027");
    s->viewWillDisappear();
    ASSERT_TRUE(data_->lastSeason);
    const auto parts = madrid.components(*data_->lastSeason->dateIni);
    EXPECT_EQ(std::tuple(parts->year, parts->month, parts->day, parts->hour, parts->minute),
              std::tuple(2027, 3, 5, 12, 0));
}

TEST_F(PdvSegmentationTest, PeriodTypeOfOneCharacterOnlyAndUnknownCodesShowEmpty) {
    struct Case {
        std::optional<std::u16string> stored;
        std::u16string shown;
    };
    // "VV" begins with a known code but is too long, and "Q" has the right length but is unknown;
    // both show empty, as does the empty text.
    for (const auto& c : std::vector<Case>{{u"V", u"Verano"}, {u"VV", u""}, {u"", u""}, {u"Q", u""}}) {
        data_->other[u"P1"] = {u"X", std::nullopt, std::nullopt, c.stored};
        EXPECT_EQ(open()->periodText(), c.shown);
    }
    data_->seg[u"P1"][f::kTipoEstab] = u"99";
    EXPECT_EQ(open()->fieldText(f::kTipoEstab), u"");
}

TEST_F(PdvSegmentationTest, PeriodRowsReactOnlyWhileTheSeasonIsOn) {
    const auto s = open();
    // SetUp stores an empty season mark, so the season is off and the row for the period type must
    // not open its selector.
    s->tapRow({1, 3});
    EXPECT_FALSE(navigator_.popover());
    s->cambioSeleccion(true);
    s->tapRow({1, 3});
    ASSERT_TRUE(navigator_.popover());
    const auto selector = std::dynamic_pointer_cast<XoCustoSelectTemporalidad>(navigator_.popover());
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->cell({0, 1}).texts.at(0), u"Invierno");
    selector->tapRow({0, 1});
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(s->periodText(), u"Invierno");
}

TEST_F(PdvSegmentationTest, QuestionnaireResultSetsTypeAndImage) {
    const auto s = open();
    s->setTypeSeg(u"5", u"3");
    EXPECT_EQ(s->fieldText(f::kTipoEstab), u"Restaurante");
    EXPECT_EQ(s->fieldText(f::kNivelImg), u"Nivel 3");
    // A missing image and an empty one differ: no value keeps "Nivel 3", while the empty text in
    // the next call clears the field.
    s->setTypeSeg(u"11", std::nullopt);  // image unchanged
    EXPECT_EQ(s->fieldText(f::kNivelImg), u"Nivel 3");
    s->setTypeSeg(u"4", u"");  // no customizing row for the type; an empty image clears
    EXPECT_EQ(s->fieldText(f::kTipoEstab), u"");
    EXPECT_EQ(s->fieldText(f::kNivelImg), u"");
    s->setTypeSeg(std::nullopt, std::nullopt);
    s->mostrarSegmentador();
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), u"PVSegmSimulation");
}

// A segmentation that cannot be read shows empty, says so in one sentence (the want of room as such), and a value
// chosen on it stores nothing when the screen is left.
TEST_F(PdvSegmentationTest, ASegmentationThatCannotBeReadShowsEmptyAndStoresNothing) {
    for (const auto& f : kReadFailures) {
        SCOPED_TRACE(platform::u8(f.reason));
        data_->recorded.clear();
        data_->fault = {u"segmentation", f.reason};
        const auto s = open();
        EXPECT_TRUE(toldOnce(alerts_, f.said));
        // The loop variable f hides the namespace alias of the same name for f.said, but not here:
        // the name before "::" is looked up only among namespaces, types and templates, so
        // f::kTipoEstab still means the field.
        s->customSelectedItem(chosen({f::kTipoEstab, u"5", u"Restaurante"}));
        s->viewWillDisappear();
        EXPECT_TRUE(data_->recorded.empty()) << "nothing stored";
        // The fault stays on until the screen has been left and is cleared only then, ready for
        // the next reason.
        data_->fault = {};
    }
}

TEST_F(PdvSegmentationTest, WhatLeavingRecords) {
    struct Case {
        const char* name;
        bool hasRow;
        bool multiline;
        bool change;
        std::vector<std::u16string> recorded;
    };
    // A pending multiline row makes leaving update the point even when nothing was edited. Without
    // a segmentation row the chosen type has nowhere to go, so neither the segmentation nor the
    // point is recorded.
    const std::vector<Case> cases{
        {"untouched", true, false, false, {}},
        {"pending multiline row", true, true, false, {u"UPDATE_PDV_GEN_DATA"}},
        {"changed field", true, false, true, {u"UPDATE_PDV_SEGMENTATION", u"UPDATE_PDV_GEN_DATA"}},
        {"no segmentation row", false, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data_->recorded.clear();
        data_->multiline = c.multiline;
        // The row is not put back within the loop, so a case without a row has to stay after those
        // that need one.
        if (!c.hasRow)
            data_->seg.erase(u"P1");
        const auto s = open();
        if (c.change)
            s->customSelectedItem(chosen({f::kTipoEstab, u"5", u"Restaurante"}));
        s->viewWillDisappear();
        EXPECT_EQ(data_->recorded, c.recorded);
    }
}

TEST_F(PdvSegmentationTest, ClosingTheApplicationSavesAsLeavingDoes) {
    const auto s = open();
    // One change to the segmentation and one to the season, so that a single closing has to save
    // both: the season first, then the segmentation and the point.
    s->customSelectedItem(chosen({f::kTipoEstab, u"5", u"Restaurante"}));
    s->cambioSeleccion(true);
    AppContext::current().notificationCenter().post(std::u16string(ui::AppLifecycle::kExitNotification));
    EXPECT_EQ(data_->recorded, (std::vector<std::u16string>{u"UPDATE_PDV_OTHER_DATA", u"UPDATE_PDV_SEGMENTATION",
                                                            u"UPDATE_PDV_GEN_DATA"}));
    EXPECT_EQ(data_->lastSeason->apertureTime, std::optional<std::u16string>(u"X"));
}

}  // namespace
}  // namespace app::testing
