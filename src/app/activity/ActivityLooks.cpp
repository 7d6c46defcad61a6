/*
 * Looks up colours in a fixed table keyed by type code, with the strength chosen by the colour
 * kind. colourFor() tests the sales front first and otherwise hands over to colourForType(), while
 * captionFor() picks the text independently of both. Partner data comes only through the lookup
 * passed in, and no state is kept besides the constant table.
 */
#include "app/activity/ActivityLooks.h"

#include <array>
#include <initializer_list>

namespace app {

namespace {

constexpr double kEditableAlpha = 0.9;
constexpr double kReadOnlyAlpha = 0.3;

struct TypeColour {
    std::initializer_list<std::u16string_view> types;
    double red, green, blue;
};

// Tested in this order.
const std::array<TypeColour, 17>& typeColours() {
    // Static, so the arrays behind the type lists live as long as the table and the returned
    // reference stays valid.
    static const std::array<TypeColour, 17> table = {{
        {{u"ZP10", u"ZS10", u"ZA10"}, 32, 85, 39},
        {{u"ZP20", u"ZS20", u"ZA20"}, 255, 121, 0},
        {{u"ZP30", u"ZA30", u"ZS30"}, 122, 189, 0},
        {{u"ZP40", u"ZA40", u"ZS40"}, 100, 31, 4},
        {{u"ZP50", u"ZA50", u"ZS50"}, 142, 37, 141},
        {{u"ZP60", u"ZA60", u"ZS60"}, 0, 130, 0},
        {{u"ZP70", u"ZA70", u"ZS70"}, 42, 110, 187},
        {{u"ZP80", u"ZA80", u"ZS80"}, 195, 195, 195},
        {{u"ZP61"}, 227, 176, 117},
        {{u"ZS61"}, 163, 189, 49},
        {{u"ZA61"}, 255, 121, 0},
        {{u"ZP62", u"ZA62"}, 153, 153, 153},
        {{u"ZS62"}, 148, 166, 209},
        {{u"ZP63"}, 32, 123, 62},
        {{u"ZS63"}, 134, 148, 47},
        {{u"ZG01"}, 51, 204, 255},
        {{u"ZP51", u"ZS51", u"ZA51"}, 64, 170, 235},
    }};
    return table;
}

double alphaOf(ColourKind kind) {
    return kind == ColourKind::editable ? kEditableAlpha : kReadOnlyAlpha;
}

}  // namespace

ui::Color ActivityLooks::colourForType(std::u16string_view type, ColourKind kind) {
    // The first match wins. No code stands in two rows, so the order would matter only once a code
    // is repeated.
    for (const auto& row : typeColours())
        for (auto t : row.types)
            if (t == type)
                return ui::Color::rgb(row.red, row.green, row.blue, alphaOf(kind));
    return ui::Color::black();
}

ui::Color ActivityLooks::colourFor(const ActivityLabelFields& a, const PartnerLookup& partners, ColourKind kind) {
    // Only these two types ask for the front; "ZA10" keeps its table colour even for "FA". A
    // partner that is not on the device yields nullopt, which never equals "FA", so the type's
    // colour applies.
    if (a.type == u"ZP10" || a.type == u"ZS10") {
        if (partners.pointOfSaleFront(a.bpNumber) == u"FA")
            return ui::Color::rgb(204, 204, 0, alphaOf(kind));
    }
    return colourForType(a.type, kind);
}

std::u16string ActivityLooks::captionFor(const ActivityLabelFields& a, const PartnerLookup& partners) {
    std::optional<std::u16string> name;
    if (a.bpRole == kRolePointOfSale)
        name = partners.pointOfSaleName(a.bpNumber);
    else if (a.bpRole == kRoleDistributor)
        name = partners.distributorName(a.bpNumber);
    else
        name = a.companyName;
    // An empty name counts as missing. A point of sale or distributor without a name goes straight
    // to the description; its company name is not tried.
    if (name && !name->empty())
        return *name;
    return a.description;
}

}  // namespace app
