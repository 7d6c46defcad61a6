// The activations of a point of sale: the validity subtitle, the order by end and start date, the status texts
// and the header with the point of sale's name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ActivityDataFixture.h"
#include "app/pdv/PVActivations.h"

namespace app::testing {
namespace {

// Checks the activations list of a point of sale at two levels: the subtitle function on its own,
// and whole screens built from what the fixture's data_ serves. load creates the screen for a key
// and runs viewDidLoad, so leads, names and statuses have to be in data_ before it is called. The
// action opener is set on the class rather than on one screen, so it is cleared again after use.
class PdvActivationsTest : public ActivityDataTest {
  protected:
    std::shared_ptr<PVActivations> load(const std::u16string& key) {
        auto s = std::make_shared<PVActivations>(key);
        s->viewDidLoad();
        return s;
    }
};

// The end date brings its own separator and a trailing space, while a start date alone stops at
// its closing bracket.
TEST_F(PdvActivationsTest, SubtitleShowsTheDatesThatAreSet) {
    struct Case {
        const char* name;
        std::optional<platform::Date> ini, fin;
        std::u16string subtitle;
    };
    const std::vector<Case> cases{
        {"both dates", day(2015, 3, 1), day(2015, 3, 15), u"(01/03/2015) - (15/03/2015) "},
        {"only the end date", std::nullopt, day(2015, 3, 15), u" - (15/03/2015) "},
        {"only the start date", day(2015, 3, 1), std::nullopt, u"(01/03/2015)"},
        {"no dates", std::nullopt, std::nullopt, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdvActivation lead;
        lead.dateIni = c.ini;
        lead.dateFin = c.fin;
        EXPECT_EQ(PVActivations::subtitle(lead), c.subtitle);
    }
}

TEST_F(PdvActivationsTest, ListsByEndDateThenStartDateWithStatusTexts) {
    data_->statuses = {{u"E1", u"Abierta"}, {u"E2", u"Cerrada"}};
    data_->ownNames[u"P1"] = u"Bar Sol";
    // The rows go in unsorted. "tercera" starts first, on 1 February, but ends last, on 1 April,
    // so a sort by start date alone would put it ahead of "primera". The two that end on 15 March
    // are split by their start dates.
    data_->leads[u"P1"] = {
        {u"tercera", day(2015, 2, 1), day(2015, 4, 1), u"E1", u"A3"},
        {u"segunda", day(2015, 3, 2), day(2015, 3, 15), u"E2", u"A2"},
        {u"primera", day(2015, 3, 1), day(2015, 3, 15), u"ZZ", u"A1"},
        {u"sin fecha", std::nullopt, std::nullopt, std::nullopt, u"A0"},
    };
    const auto s = load(u"P1");
    EXPECT_EQ(s->title(), u"Activaciones");
    ASSERT_EQ(s->numberOfRows(0), 4);
    std::vector<std::u16string> order;
    for (int r = 0; r < 4; ++r)
        order.push_back(s->cell({0, r}).texts.at(0));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"sin fecha", u"primera", u"segunda", u"tercera"}));
    // A missing code and a code without a status row show no status.
    EXPECT_EQ(s->statusText(0), u"");
    EXPECT_EQ(s->statusText(1), u"");
    EXPECT_EQ(s->statusText(2), u"Cerrada");
    EXPECT_EQ(s->cell({0, 3}).texts.at(1), u"(01/02/2015) - (01/04/2015) ");
    EXPECT_EQ(s->header(0)->title, u"Activaciones para el PdV: (Bar Sol)");
    EXPECT_EQ(s->header(0)->height, 50);
    EXPECT_EQ(s->rowHeight({0, 0}), 60);

    std::u16string opened;
    PVActivations::setActionOpener([&](PVActivations&, const std::u16string& ref) { opened = ref; });
    // The row counts in displayed order: row 2 is "segunda" with A2, whereas index 2 in data_ is
    // "primera" with A1.
    s->tapRow({0, 2});
    PVActivations::setActionOpener({});
    EXPECT_EQ(opened, u"A2");
}

TEST_F(PdvActivationsTest, WithoutLeadsOrHeadShowsAnEmptyHeaderName) {
    // P2 has a name in extNames only, and the header still finds it; P3 has none in either map and
    // keeps the empty brackets.
    data_->extNames[u"P2"] = u"Otro";
    EXPECT_EQ(load(u"P2")->header(0)->title, u"Activaciones para el PdV: (Otro)");
    const auto none = load(u"P3");
    EXPECT_EQ(none->numberOfRows(0), 0);
    EXPECT_EQ(none->header(0)->title, u"Activaciones para el PdV: ()");
}

TEST_F(PdvActivationsTest, StatusLabelSitsByTheViewWidth) {
    const auto s = load(u"P1");
    s->setViewWidth(703);
    EXPECT_EQ(s->statusFrame(), ui::Rect(440, 5, 200, 35));
    s->setViewWidth(320);
    EXPECT_EQ(s->statusFrame(), ui::Rect(100, 0, 200, 35));
}

}  // namespace
}  // namespace app::testing
