// The overview by priority: its sections and cards, the badge count, the reloads and what a tap opens.
#include <gtest/gtest.h>

#include <atomic>

#include "AlertFixture.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/MainTableViewController.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ScreenRead.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace app::testing {
namespace {

class AlertOverviewTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        customizing();
    }
    std::shared_ptr<MainTableViewController> overview() {
        auto o = std::make_shared<MainTableViewController>(data_);
        o->getCurrentSections();
        return o;
    }
    static std::vector<std::u16string> titles(MainTableViewController& o) {
        std::vector<std::u16string> out;
        for (int s = 0; s < o.numberOfSections(); ++s)
            out.push_back(o.titleForSection(s));
        return out;
    }
    static constexpr ui::Color kRed = ui::Color::rgb(255, 0, 0);
    static constexpr ui::Color kYellow = ui::Color::rgb(255, 255, 0);
};

TEST_F(AlertOverviewTest, SectionsFollowThePrioritiesPresentInTheirFixedOrder) {
    struct Case {
        std::vector<const char16_t*> priorities;
        std::vector<std::u16string> titles;
    };
    const Case cases[] = {
        {{}, {u"No existen Alertas"}},
        {{u"9", u"9"}, {u"Prioridad Baja"}},
        {{u"9", u"1", u"5"}, {u"Prioridad Crítica", u"Prioridad Media", u"Prioridad Baja"}},
        {{u"3", u"9", u"5", u"1"}, {u"Prioridad Crítica", u"Prioridad Alta", u"Prioridad Media", u"Prioridad Baja"}},
        // Codes of another numbering are never shown.
        {{u"2", u"4", u"3"}, {u"Prioridad Alta"}},
    };
    for (const auto& c : cases) {
        data_->entries.clear();
        int n = 0;
        for (const auto* p : c.priorities)
            data_->add(alert(u"A" + platform::u16(std::to_string(++n)), p));
        auto o = overview();
        EXPECT_EQ(titles(*o), c.titles);
    }
}

TEST_F(AlertOverviewTest, NoOpenAlertGivesOneEmptySectionAndNoBadge) {
    auto closed = alert(u"A1", u"1");
    closed.status = u"E0003";
    data_->add(closed);
    auto o = overview();
    EXPECT_EQ(o->numberOfSections(), 1);
    EXPECT_EQ(o->titleForSection(0), u"No existen Alertas");
    EXPECT_EQ(o->cardList(0), nullptr);
    EXPECT_EQ(o->contadorElementos(), 0);
    o->tapInSection(0);
    EXPECT_TRUE(navigator_.modals().empty());
}

// The front page shown before the start-up has opened the package: the overview cannot know its alerts, so it
// says it is loading (never "No existen Alertas") and shows no badge; the reload once the package is open shows
// the alerts and the badge at once.
TEST_F(AlertOverviewTest, APackageNotOpenYetShowsTheLoadingStateUntilTheReloadReadsIt) {
    struct Unbound : TableAlertData {
        std::atomic<bool> open{false};
        std::vector<AlertRow> byPriority(const std::u16string& priority) override {
            if (!open)
                throw objectlayer::ZYRPersistenceException(objectlayer::ZYRGeneratedPackage::kErrNoPackage,
                                                           u"no package database is bound for KOLVA");
            return TableAlertData::byPriority(priority);
        }
    };
    auto data = std::make_shared<Unbound>();
    data->pdvs = data_->pdvs;
    data->categories = data_->categories;
    data->add(alert(u"A1", u"1"));
    data->add(alert(u"A2", u"3"));
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data);
    tabs->createLists(*page);
    auto o = tabs->overview();
    EXPECT_FALSE(o->known());
    EXPECT_EQ(titles(*o), std::vector<std::u16string>{u"Cargando ..."});
    EXPECT_EQ(tabs->buttons().at(0).badge(), std::nullopt);

    // A reload that still cannot read keeps the loading state.
    tabs->updateAlertList();
    waitFor([&] { return !o->busy(); });
    EXPECT_EQ(titles(*o), std::vector<std::u16string>{u"Cargando ..."});

    data->open = true;
    tabs->updateAlertList();
    waitFor([&] { return !o->busy(); });
    EXPECT_TRUE(o->known());
    EXPECT_EQ(titles(*o), (std::vector<std::u16string>{u"Prioridad Crítica", u"Prioridad Alta"}));
    EXPECT_EQ(tabs->buttons().at(0).badge(), std::optional<std::u16string>(u"2"));
    EXPECT_TRUE(alerts_.shown().empty()) << "a package not open yet is nothing to tell";
}

// A read that fails while a start-up runs is left to the start-up, which checks the databases itself and tells the
// rep once (its alert may end the program: a second alert for the same cause would stand in front of it); once
// the start-up has ended, the same failure is told.
TEST_F(AlertOverviewTest, AReadThatFailsWhileTheStartUpRunsIsLeftToIt) {
    struct Failing : TableAlertData {
        std::vector<AlertRow> byPriority(const std::u16string&) override {
            throw testing::readFailure(testing::kNoRoomReason);
        }
    };
    auto data = std::make_shared<Failing>();
    data->pdvs = data_->pdvs;
    data->categories = data_->categories;
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data);
    {
        const StartupRunning startup;
        tabs->createLists(*page);
        auto o = tabs->overview();
        tabs->updateAlertList();
        waitFor([&] { return !o->busy(); });
        platform::MainQueue::runUntilIdle();
        EXPECT_TRUE(alerts_.shown().empty()) << "told while the start-up runs";
    }
    tabs->updateAlertList();
    waitFor([&] { return !tabs->overview()->busy(); });
    platform::MainQueue::runUntilIdle();
    EXPECT_TRUE(testing::toldOnce(alerts_, testing::kNoRoomToReadText));
}

// The tab's badge is a 35-point circle; a long count's font shrinks inside its ring (2 points) and padding (3 each
// side), down to 12 points, and a count too long even at that size widens it into a pill to the right, off the
// tab's title; the last tab's moves left only as far as the page's edge asks.
TEST_F(AlertOverviewTest, TheBadgeGrowsToItsText) {
    struct HalfTheSizePerCharacter : ui::TextMetrics {
        double width(std::u16string_view text, const ui::FontSpec& font) const override {
            return font.size / 2 * static_cast<double>(text.size());
        }
        double lineHeight(const ui::FontSpec& font) const override { return font.size; }
    } metrics;
    constexpr double kPage = 703;
    AlertFrontPageTabs::TabButton button;
    EXPECT_FALSE(button.badgeFrame(metrics, kPage));
    struct Case {
        int count;
        double tabX;
        double fontSize;
        ui::Rect frame;
    };
    const std::vector<Case> cases = {
        {7, 0, 14, {80, -15, 35, 35}},
        {999, 0, 14, {80, -15, 35, 35}},     // 21 points at 14
        {3250, 0, 12, {80, -15, 35, 35}},    // 28 at 14, 24 at 12
        {32500, 0, 12, {80, -15, 40, 35}},   // 30 at 12, and 10 of ring and padding
        {32500, 588, 12, {71, -15, 40, 35}}, // the last tab: 4 points from the page's edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.tabX));
        button.count = c.count;
        button.frame = {c.tabX, 30, 100, 30};
        EXPECT_EQ(button.badgeFontFor(metrics).size, c.fontSize);
        EXPECT_EQ(button.badgeFrame(metrics, kPage), std::optional<ui::Rect>(c.frame));
    }
}

TEST_F(AlertOverviewTest, LowPriorityCardsHaveYellowStripesAndTheirTexts) {
    data_->add(alert(u"A1", u"9"));
    auto b = alert(u"A2", u"9", u"ZT10", u"Z02", u"D9", u"ZKZDIS");  // a distributor not on the device
    data_->add(b);
    auto o = overview();
    ASSERT_EQ(o->titleForSection(0), u"Prioridad Baja");
    const auto list = o->cardList(0);
    ASSERT_EQ(list->numberOfCards(), 2);
    const auto first = *list->cardAt(0);
    EXPECT_EQ(first.name, u"Bar Sol");
    EXPECT_EQ(first.category, u"Comercial");
    EXPECT_EQ(first.date, u"15/01/2027");
    EXPECT_EQ(first.stripe, kYellow);
    const auto second = *list->cardAt(1);
    EXPECT_EQ(second.name, u"N/A");
    EXPECT_EQ(second.category, u"Calidad");
    EXPECT_EQ(second.stripe, kYellow);
    EXPECT_FALSE(list->cardAt(2));
}

TEST_F(AlertOverviewTest, AnExpiryAlertWithAResultHasAClearStripe) {
    data_->add(alert(u"A1", u"1", u"ZT22", u"Z81"));
    data_->add(alert(u"A2", u"1", u"ZT22", u"Z82"));
    data_->addResult(u"A2", u"R10");
    data_->add(alert(u"A3", u"1"));
    data_->addResult(u"A3", u"R01");  // an ordinary alert keeps its colour with results
    auto list = overview()->cardList(0);
    EXPECT_EQ(list->cardAt(0)->stripe, kRed);
    EXPECT_EQ(list->cardAt(1)->stripe, ui::Color::clear());
    EXPECT_EQ(list->cardAt(2)->stripe, kRed);
}

// A row's first drawing would read each card's results and texts on the main thread, a table scan each at field
// size: the background reload reads the first cards with the groups, and only a card past them reads its own.
TEST_F(AlertOverviewTest, TheBackgroundReloadReadsTheFirstCardsSoThatDrawingThemReadsNothing) {
    for (char16_t i = u'0'; i <= u'9'; ++i)
        data_->add(alert(std::u16string(u"A") + i, u"1", u"ZT22", u"Z81"));
    data_->addResult(u"A2", u"R10");
    auto o = std::make_shared<MainTableViewController>(data_, false);
    o->updateAlertList();
    waitFor([&] { return !o->busy(); });
    auto list = o->cardList(0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->numberOfCards(), 10);
    const int before = data_->mainThreadResultReads;
    for (int k = 0; k < static_cast<int>(MainTableViewController::kCardsReadAhead); ++k) {
        const auto card = list->cardAt(k);
        ASSERT_TRUE(card) << k;
        EXPECT_EQ(card->category, u"Caducidad") << k;
        EXPECT_EQ(card->stripe, k == 2 ? ui::Color::clear() : kRed) << k;
        (void)list->card(k, {MultipleListViewController::kColumnWidth, MainTableViewController::kRowHeight});
    }
    EXPECT_EQ(data_->mainThreadResultReads, before);
    EXPECT_EQ(list->cardAt(9)->stripe, kRed);
    EXPECT_GT(data_->mainThreadResultReads, before);
}

TEST_F(AlertOverviewTest, AClosedAlertLeavesWithTheBackgroundReloadAndTheBadgeButStaysAfterRefrescarDatos) {
    data_->add(alert(u"A1", u"1"));
    data_->add(alert(u"A2", u"1"));
    auto o = overview();
    ASSERT_EQ(o->contadorElementos(), 2);
    data_->find(u"A2")->row.status = u"E0003";

    o->refrescarDatos();
    EXPECT_EQ(o->group(alerts::Priority::critical).size(), 2u) << "kept until the next cleaning";
    EXPECT_EQ(o->cardList(0)->numberOfCards(), 2);
    EXPECT_EQ(o->contadorElementos(), 1);
    EXPECT_EQ(o->group(alerts::Priority::critical).size(), 1u) << "the count cleans in place";

    o->refrescarDatos();
    o->updateAlertList();
    waitFor([&] { return !o->busy(); });
    EXPECT_EQ(o->group(alerts::Priority::critical).size(), 1u);
    EXPECT_EQ(o->cardList(0)->numberOfCards(), 1);
}

TEST_F(AlertOverviewTest, ACardOpensTheDetailSheetOfItsAlert) {
    data_->add(alert(u"A1", u"3"));
    data_->add(alert(u"A2", u"3"));
    auto o = overview();
    o->cardList(0)->tapCard(1);
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    const auto& m = navigator_.modalRecords()[0];
    const auto detail = std::dynamic_pointer_cast<XoAlertDetail>(m.screen);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->key(), u"A2");
    EXPECT_EQ(m.presentation.style, ui::ModalStyle::formSheet);
    EXPECT_EQ(m.presentation.size, (ui::Size{920, 700}));
    EXPECT_EQ(m.presentation.transition, ui::ModalTransition::crossDissolve);
    o->showDetailForPath({0, 5});  // past the list: nothing
    o->showDetailForPath({7, 0});
    EXPECT_EQ(navigator_.modalRecords().size(), 1u);
}

TEST_F(AlertOverviewTest, AfterEveryCriticalAlertIsClosedTheFirstHeaderOpensTheHighOnes) {
    data_->add(alert(u"C1", u"1"));
    data_->add(alert(u"H1", u"3"));
    data_->add(alert(u"H2", u"3"));
    auto o = overview();
    data_->find(u"C1")->row.status = u"E0003";
    o->updateAlertList();
    waitFor([&] { return !o->busy(); });
    ASSERT_EQ(o->titleForSection(0), u"Prioridad Alta");
    o->tapInSection(0);
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_EQ(navigator_.modalRecords()[0].presentation.size, (ui::Size{700, 720}));
    const auto list = std::dynamic_pointer_cast<XoAlertExpandList>(navigator_.modalRecords()[0].screen);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), u"Prioridad Alta");
    ASSERT_EQ(list->alerts().size(), 2u);
    EXPECT_EQ(list->alerts()[0].alertId, u"H1");
}

}  // namespace
}  // namespace app::testing
