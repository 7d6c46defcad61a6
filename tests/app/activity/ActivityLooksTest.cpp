/*
 * Checks the colour and the caption that ActivityLooks gives an activity, with partner data held
 * in memory. Each test fills a TablePartners, walks a table of cases, builds the label fields
 * through activity() and compares the answer with the expected one. The partner tables belong to
 * the test that fills them, so the two tests share no state.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/activity/ActivityLooks.h"

namespace app {
namespace {

// An absent key answers nullopt, while a stored empty string comes back as an optional holding an
// empty string. The caption cases need both: P9 is absent and P3 is present without a name.
class TablePartners : public PartnerLookup {
  public:
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> pointsOfSale;  // name, front
    std::map<std::u16string, std::u16string> distributors;

    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) const override {
        auto it = pointsOfSale.find(bp);
        return it == pointsOfSale.end() ? std::nullopt : std::optional(it->second.first);
    }
    std::optional<std::u16string> pointOfSaleFront(const std::u16string& bp) const override {
        auto it = pointsOfSale.find(bp);
        return it == pointsOfSale.end() ? std::nullopt : std::optional(it->second.second);
    }
    std::optional<std::u16string> distributorName(const std::u16string& bp) const override {
        auto it = distributors.find(bp);
        return it == distributors.end() ? std::nullopt : std::optional(it->second);
    }
};

// The fourth field stays empty and the description is fixed, so a caption of "Visita semanal"
// shows that the fallback was taken.
ActivityLabelFields activity(std::u16string type, std::u16string bp, std::u16string role) {
    return ActivityLabelFields{std::move(type), std::move(bp), std::move(role), std::nullopt, u"Visita semanal"};
}

TEST(ActivityLooksTest, ColoursByTypeFrontAndKind) {
    TablePartners partners;
    partners.pointsOfSale[u"P1"] = {u"Bar Sol", u"FA"};
    partners.pointsOfSale[u"P2"] = {u"Bar Luna", u"HO"};
    struct Case {
        const char16_t* type;
        const char16_t* bp;
        ColourKind kind;
        ui::Color colour;
    };
    // The front matters for ZP10: on P1 (FA) it is 204, 204, 0, on P2 (HO) it is 32, 85, 39. ZA10
    // has the second colour even on P1. The kind moves the alpha, 0.9 when editable and 0.3 when
    // read-only, but an unknown or empty type is opaque black for both kinds.
    const Case cases[] = {
        {u"ZP10", u"P1", ColourKind::editable, ui::Color::rgb(204, 204, 0, 0.9)},
        {u"ZS10", u"P1", ColourKind::readOnly, ui::Color::rgb(204, 204, 0, 0.3)},
        {u"ZA10", u"P1", ColourKind::editable, ui::Color::rgb(32, 85, 39, 0.9)},
        {u"ZP10", u"P2", ColourKind::editable, ui::Color::rgb(32, 85, 39, 0.9)},
        {u"ZP70", u"P2", ColourKind::readOnly, ui::Color::rgb(42, 110, 187, 0.3)},
        {u"ZA61", u"P2", ColourKind::editable, ui::Color::rgb(255, 121, 0, 0.9)},
        {u"ZG01", u"P2", ColourKind::editable, ui::Color::rgb(51, 204, 255, 0.9)},
        {u"ZS51", u"P2", ColourKind::readOnly, ui::Color::rgb(64, 170, 235, 0.3)},
        {u"ZX99", u"P2", ColourKind::editable, ui::Color::rgb(0, 0, 0, 1)},
        {u"ZX99", u"P2", ColourKind::readOnly, ui::Color::rgb(0, 0, 0, 1)},
        {u"", u"P1", ColourKind::readOnly, ui::Color::rgb(0, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        const ui::Color got =
            ActivityLooks::colourFor(activity(c.type, c.bp, std::u16string(kRolePointOfSale)), partners, c.kind);
        EXPECT_EQ(got.red, c.colour.red);
        EXPECT_EQ(got.green, c.colour.green);
        EXPECT_EQ(got.blue, c.colour.blue);
        // The alpha is a fraction, so it is compared with a tolerance of a few units in the last
        // place; the channels must match exactly.
        EXPECT_DOUBLE_EQ(got.alpha, c.colour.alpha);
    }
}

TEST(ActivityLooksTest, CaptionsFallBackToTheDescription) {
    TablePartners partners;
    partners.pointsOfSale[u"P1"] = {u"Bar Sol", u"FA"};
    partners.pointsOfSale[u"P3"] = {u"", u""};
    partners.distributors[u"D1"] = u"Distribuciones Norte";
    struct Case {
        const char16_t* bp;
        const char16_t* role;
        std::optional<std::u16string> company;
        const char16_t* caption;
    };
    // A partner number that finds no name goes straight to the description: P9 and D9 carry the
    // company "Empresa" and still expect "Visita semanal". The company name is used in the row
    // without partner and role, and there an empty one counts like a missing one.
    const Case cases[] = {
        {u"P1", u"ZCRPDV", std::nullopt, u"Bar Sol"},
        {u"P9", u"ZCRPDV", u"Empresa", u"Visita semanal"},    // not on the device
        {u"P3", u"ZCRPDV", std::nullopt, u"Visita semanal"},  // a head without a name
        {u"D1", u"ZKZDIS", std::nullopt, u"Distribuciones Norte"},
        {u"D9", u"ZKZDIS", u"Empresa", u"Visita semanal"},
        {u"", u"", u"Hostelería Sur", u"Hostelería Sur"},
        {u"", u"", u"", u"Visita semanal"},
        {u"", u"", std::nullopt, u"Visita semanal"},
    };
    for (const auto& c : cases) {
        ActivityLabelFields a = activity(u"ZP10", c.bp, c.role);
        a.companyName = c.company;
        EXPECT_EQ(ActivityLooks::captionFor(a, partners), c.caption);
    }
}

}  // namespace
}  // namespace app
