// The address popover of a partner: its rows, and the street taken from the standard address.
#include <gtest/gtest.h>

#include "app/activity/XoPopOverPendientes.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

// The last address marked X decides alone: if it is incomplete, the header's street is used, not
// an earlier complete address.
TEST(XoPopOverPendientesTest, TheStreetComesFromTheLastStandardAddressWhenComplete) {
    // The leading X marks a standard address; street type, street name and number follow.
    const PdvAddressRow first{u"X", u"Calle", u"Mayor", u"1"};
    const PdvAddressRow second{u"X", u"Avenida", u"del Puerto", u"22"};
    const PdvAddressRow other{u"", u"Plaza", u"Nueva", u"3"};
    const PdvAddressRow noNumber{u"X", u"Calle", u"Feria", std::nullopt};
    struct Case {
        const char* name;
        std::vector<PdvAddressRow> addresses;
        std::u16string street;
    };
    // In the first case the unmarked Plaza Nueva between the two is skipped, and the later marked
    // one is joined as type, space, name, then ",Nº " and the number. In the second, Calle Mayor 1
    // is complete but comes earlier, so the result is the header's Calle Feria 22.
    const Case cases[] = {
        {"two standard addresses: the later one", {first, other, second}, u"Avenida del Puerto,Nº 22"},
        {"the standard one without a number: the header's street", {first, noNumber}, u"Calle Feria 22"},
        {"no standard address", {other}, u"Calle Feria 22"},
        {"no address at all", {}, u"Calle Feria 22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XoPopOverPendientes::streetText(c.addresses, u"Calle Feria 22"), c.street);
    }
}

// Absent values leave their row in place with an empty text, so the row positions are the same for
// each kind of partner.
TEST(XoPopOverPendientesTest, RowsOfAPointOfSaleOfADistributorAndOfNoPartner) {
    const XoPopOverPendientes pdv(
        PartnerAddress{u"Taberna Los Arcos", u"0000100006", u"Taberna", u"Calle Feria 22", u"Sevilla", u"41004"});
    EXPECT_EQ(pdv.title(), u"Taberna Los Arcos");
    // Compares titles, values and order at once; the checks by index further down rely on this
    // order.
    const std::vector<std::pair<std::u16string, std::u16string>> rows{{u"Código PdV", u"0000100006"},
                                                                       {u"Canal Horeca", u"Taberna"},
                                                                       {u"Calle y número", u"Calle Feria 22"},
                                                                       {u"Municipio", u"Sevilla"},
                                                                       {u"Código postal", u"41004"}};
    EXPECT_EQ(pdv.rows(), rows);

    // A distributor: its number, town and postal code; no channel or street of its own.
    const XoPopOverPendientes distributor(PartnerAddress{u"Distribuciones Sur", u"0000200001", u"", u"", u"Málaga",
                                                         u"29004"});
    // Index 1 is the channel and 2 the street, both empty here, while the town stays at 3.
    const auto d = distributor.rows();
    EXPECT_EQ(d[0].second, u"0000200001");
    EXPECT_EQ(d[1].second, u"");
    EXPECT_EQ(d[2].second, u"");
    EXPECT_EQ(d[3].second, u"Málaga");

    const XoPopOverPendientes none{PartnerAddress{}};
    EXPECT_EQ(none.title(), u"");
    // The row's title is added to a failure's message, converted to UTF-8 for the output, to tell
    // which row was not empty.
    for (const auto& [title, value] : none.rows())
        EXPECT_EQ(value, u"") << platform::u8(title);
}

}  // namespace
}  // namespace app
