// The point-of-sale alert list, the full-screen list of one priority, the history by month, and the front page's
// alert tab.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "AlertFixture.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/MainTableViewController.h"
#include "app/shell/ReadFailures.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace app::testing {
namespace {

// Checks the alert lists and the front page's tab over one data_, with navigator_ telling which
// screens a tap opened. The full list and the tab read off the main thread, so a test must run the
// main queue, through loaded() or waitFor, before it checks their rows, badges or rebuild counts;
// the point of sale's list and the history are checked as soon as they are built. A change travels
// through data_: a test alters a row there, causes a reload, and then looks at what is shown.
class AlertListsTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        customizing();
    }
    static constexpr ui::Color kRed = ui::Color::rgb(255, 0, 0);
    // The colour of priority 3, as kRed is that of priority 1. It is not a colour for expiry
    // alerts: the unanswered ones of priority 1 in the thousand-alert test are red in the full
    // list.
    static constexpr ui::Color kPurple = ui::Color::rgb(127.5, 0, 127.5);
    // The full list reads its rows on a background thread: runs the main queue until they are in.
    static void loaded(const XoAlertExpandList& list) {
        // The deadline turns a read that never returns into a failure instead of a hang. The wait
        // ends when the first rows are in; the rest may still be on its way, which readingRest()
        // tells. The ASSERT below leaves only this helper, not the test that called it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (list.loading() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        ASSERT_FALSE(list.loading()) << "the list's read never came back";
    }
};

TEST_F(AlertListsTest, APointOfSaleWhoseOnlyAlertIsClosedHasNone) {
    auto a = alert(u"A1", u"1");
    a.status = u"E0003";
    data_->add(a);
    auto list = std::make_shared<XoAlertList>(u"P1", data_);
    list->viewWillAppear();
    EXPECT_EQ(list->title(), u"Alertas para Bar Sol");
    EXPECT_EQ(list->header(0)->title, u"Alertas Activas");
    ASSERT_EQ(list->numberOfRows(0), 1);
    EXPECT_EQ(list->cell({0, 0}).texts[0], u"No existen Alertas");
    list->tapRow({0, 0});
    EXPECT_TRUE(navigator_.modals().empty());
}

TEST_F(AlertListsTest, TheExpiryMarkDiffersBetweenTheTwoLists) {
    data_->add(alert(u"X1", u"3", u"ZT22", u"Z81"));
    data_->add(alert(u"X2", u"3", u"ZT22", u"Z82"));
    data_->addResult(u"X2", u"R10");
    data_->add(alert(u"A1", u"1"));
    XoAlertList pdv(u"P1", data_);
    XoAlertExpandList full(pdv.alerts(), data_);
    struct Case {
        const char16_t* id;
        std::optional<ui::Color> pdvMark;
        std::optional<ui::Color> fullMark;
        bool fullPlan;
    };
    // For expiry alerts the two lists are opposites. The point of sale's list gives the priority's
    // colour once there is a result and nothing before; the full list gives it until there is a
    // result, then drops it and sets tienePlan. An ordinary alert has its priority's colour in
    // both.
    const Case cases[] = {
        {u"X1", std::nullopt, kPurple, false},  // unanswered: no mark in the point of sale's list
        {u"X2", kPurple, std::nullopt, true},   // answered: "Tiene plan" in the full list
        {u"A1", kRed, kRed, false},
    };
    for (const auto& c : cases) {
        const auto a = *data_->byId(c.id);
        EXPECT_EQ(pdv.row(a).mark, c.pdvMark) << platform::u8(c.id);
        EXPECT_EQ(full.row(a).mark, c.fullMark) << platform::u8(c.id);
        EXPECT_EQ(full.row(a).tienePlan, c.fullPlan) << platform::u8(c.id);
    }
    const auto row = pdv.row(*data_->byId(u"A1"));
    EXPECT_EQ(row.text, u"Comercial");
    EXPECT_EQ(row.priorityLabel, u"Prioridad Critica");
    EXPECT_EQ(row.detail, u"Vencimiento: 15/01/2027");
}

TEST_F(AlertListsTest, FullListRowsNameThePointOfSale) {
    data_->add(alert(u"A1", u"3"));
    data_->add(alert(u"A2", u"3", u"ZT10", u"Z01", u"D1", u"ZKZDIS"));
    auto noDate = alert(u"A3", u"3", u"ZT10", u"Z09");
    // Without an expiry date the second text must be empty, not a bare "Vencimiento: " label.
    noDate.expiryDate.reset();
    data_->add(noDate);
    auto shown = std::make_shared<XoAlertExpandList>(data_->byPriority(u"3"), data_);
    navigator_.present(shown, ui::Presentation::formSheet({700, 720}));
    loaded(*shown);
    const auto& list = *shown;
    EXPECT_EQ(list.title(), u"Prioridad Alta");
    EXPECT_EQ(list.cell({0, 0}).texts,
              (std::vector<std::u16string>{u"Comercial en Bar Sol", u"Vencimiento: 15/01/2027"}));
    EXPECT_EQ(list.cell({0, 1}).texts[0], u"Alerta sin descripción") << "a distributor";
    EXPECT_EQ(list.cell({0, 2}).texts, (std::vector<std::u16string>{u"Alerta sin descripción", u""}));
    // The title comes from the priority of the alerts, so a list without alerts falls back to a
    // general one.
    EXPECT_EQ(XoAlertExpandList({}, data_).title(), u"Listado de alertas");
}

TEST_F(AlertListsTest, AClosingFromTheFullListRemovesTheRowAndRebuildsTheTab) {
    data_->add(alert(u"C1", u"1")).results = {{1, u"R01", u"ZAR1", false, false, false}};
    data_->add(alert(u"C2", u"1"));
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_);
    tabs->createLists(*page);
    waitFor([&] { return !tabs->reading(); });
    ASSERT_EQ(tabs->buttons().at(0).badge(), std::optional<std::u16string>(u"2"));
    // Taken after the first read has ended, so that the one further rebuild awaited below can only
    // come from the closing.
    const int before = tabs->rebuilds();

    tabs->overview()->tapInSection(0);
    auto list = std::dynamic_pointer_cast<XoAlertExpandList>(navigator_.modals().at(0));
    ASSERT_TRUE(list);
    loaded(*list);
    list->tapRow({0, 0});
    auto detail = std::dynamic_pointer_cast<XoAlertDetail>(navigator_.modals().at(1));
    ASSERT_TRUE(detail);
    detail->finalizeAlert();

    // Checked without running the queue: the row has to be gone by the time finalizeAlert returns.
    // The tab's rebuild comes later, hence the waitFor before its badge is read.
    ASSERT_EQ(list->alerts().size(), 1u);
    EXPECT_EQ(list->alerts()[0].alertId, u"C2");
    waitFor([&] { return tabs->rebuilds() == before + 1; });
    EXPECT_EQ(tabs->buttons().at(0).badge(), std::optional<std::u16string>(u"1"));
}

// A priority of a thousand alerts: the list shows one loading row while it reads what its first screenful shows,
// then those rows while it reads the rest's in one read, and then every row from what was read; a row read later
// opens its own alert.
TEST_F(AlertListsTest, TheFullListReadsItsFirstScreenfulThenTheRestBehindALoadingRow) {
    constexpr int kAlerts = 1000;
    // Gives 500 ordinary alerts at even numbers and 500 expiry ones at odd numbers, half of these
    // answered. The remainder by 4 tells which: 1 and 997 leave 1 and have a result, 3 and 999
    // leave 3 and have none. The checks below pick their rows by this.
    for (int i = 0; i < kAlerts; ++i) {
        const auto id = u"A" + platform::u16(std::to_string(i));
        if (i % 2 == 0) {
            data_->add(alert(id, u"1"));
        } else {
            data_->add(alert(id, u"1", u"ZT22", u"Z81"));
            if (i % 4 == 1)
                data_->addResult(id, u"R10");
        }
    }
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_);
    tabs->createLists(*page);
    waitFor([&] { return !tabs->reading(); });
    // The tab's own reading has ended by now, so from here the counter holds only the full list's
    // reads.
    data_->listReads = 0;
    tabs->overview()->tapInSection(0);
    auto list = std::dynamic_pointer_cast<XoAlertExpandList>(navigator_.modals().at(0));
    ASSERT_TRUE(list);
    // Until the main queue takes the read's result.
    ASSERT_TRUE(list->loading());
    // The queue has not run since the tap, so the list is still loading here however fast the
    // background read was.
    ASSERT_EQ(list->numberOfRows(0), 1);
    EXPECT_EQ(list->cell({0, 0}).texts, std::vector<std::u16string>{u"Cargando ..."});
    list->tapRow({0, 0});
    EXPECT_EQ(navigator_.modals().size(), 1u) << "the loading row opens nothing";
    loaded(*list);
    ASSERT_EQ(list->numberOfRows(0), kAlerts);
    EXPECT_EQ(list->cell({0, 0}).texts[0], u"Comercial en Bar Sol");
    waitFor([&] { return !list->readingRest(); });
    EXPECT_EQ(data_->listReads, 2) << "the first screenful, then the rest";
    EXPECT_EQ(data_->lastListSize, static_cast<std::size_t>(kAlerts) - XoAlertExpandList::kFirstRows);
    EXPECT_EQ(list->rowHeight({0, 0}), std::optional<double>(60));
    // Building all thousand cells is what gives the later count its meaning: listReads must still
    // be 2 after every row has been drawn.
    for (int r = 0; r < kAlerts; ++r)
        ASSERT_EQ(list->cell({0, r}).height, 60);
    EXPECT_EQ(list->cell({0, 0}).texts[0], u"Comercial en Bar Sol");
    EXPECT_EQ(list->cell({0, 1}).texts[0], u"Caducidad en Bar Sol");
    EXPECT_TRUE(list->row(*data_->byId(u"A1")).tienePlan);
    EXPECT_FALSE(list->row(*data_->byId(u"A3")).tienePlan);
    EXPECT_EQ(list->row(*data_->byId(u"A3")).mark, kRed);
    EXPECT_EQ(list->cell({0, kAlerts - 2}).texts[0], u"Comercial en Bar Sol");
    EXPECT_EQ(list->cell({0, kAlerts - 1}).texts[0], u"Caducidad en Bar Sol");
    EXPECT_EQ(list->row(*data_->byId(u"A997")).tienePlan, true);
    EXPECT_EQ(list->row(*data_->byId(u"A999")).mark, kRed);
    EXPECT_EQ(data_->listReads, 2) << "none per row";
    list->tapRow({0, kAlerts - 1});
    ASSERT_EQ(navigator_.modals().size(), 2u);
    EXPECT_EQ(navigator_.modals().at(1)->key(), u"A999");
}

TEST_F(AlertListsTest, TheListsOfferTheHistoryOfTheirPartner) {
    data_->add(alert(u"A1", u"1"));
    auto list = std::make_shared<XoAlertList>(u"P1", data_);
    EXPECT_EQ(list->historyItemTitle(), u"Historial");
    list->tapHistoryItem();
    ASSERT_TRUE(list->history());
    EXPECT_TRUE(list->historyShown());
    // While the history is shown the list is no longer the table's source; the second tap on the
    // item brings the alerts back.
    EXPECT_EQ(list->tableSource(), nullptr);
    EXPECT_EQ(list->historyItemTitle(), u"Mostrar Alertas");
    list->tapHistoryItem();
    EXPECT_FALSE(list->historyShown());
    EXPECT_EQ(XoAlertExpandList({}, data_).historyItemTitle(), u"");
}

// What the alerts' screens cannot read they say in one sentence (the want of room as such): a point of sale's list
// opens empty; a tap on an alert of the list or of the overview, or on the history, opens nothing and leaves the
// list shown.
TEST_F(AlertListsTest, AlertsThatCannotBeReadAreSaidAndTheListStays) {
    data_->add(alert(u"A1", u"1"));
    using Fail = std::function<void(std::u16string_view)>;
    // Each case makes the reads fail with `fail` where its tap reads, and answers whether the screen stayed.
    const struct {
        const char* what;
        const char16_t* read;
        std::function<bool(const Fail& fail)> tap;
    } cases[] = {
        {"the point of sale's list", u"byPartner",
         [&](const Fail& fail) {
             // The hook is set before the list exists, so its very first read of the partner's
             // alerts fails; the screen must then look like that of a point of sale without
             // alerts.
             data_->beforeRead = fail;
             auto list = std::make_shared<XoAlertList>(u"P1", data_);
             list->viewWillAppear();
             return list->cell({0, 0}).texts[0] == u"No existen Alertas";
         }},
        {"an alert of the list", u"comments",
         [&](const Fail& fail) {
             auto list = std::make_shared<XoAlertList>(u"P1", data_);
             data_->beforeRead = fail;
             list->tapRow({0, 0});
             return navigator_.modals().empty();
         }},
        {"an alert of the overview", u"comments",
         [&](const Fail& fail) {
             auto overview = std::make_shared<MainTableViewController>(data_);
             overview->getCurrentSections();
             data_->beforeRead = fail;
             overview->showDetailForPath({0, 0});
             return navigator_.modals().empty();
         }},
        {"the history", u"byPartner",
         [&](const Fail& fail) {
             auto list = std::make_shared<XoAlertList>(u"P1", data_);
             // Set only once the list is built: the list and the history both read byPartner, and
             // an earlier hook would make the list's own read fail instead of the history's.
             data_->beforeRead = fail;
             list->tapHistoryItem();
             return !list->historyShown() && list->tableSource() == list.get();
         }},
    };
    for (const auto& c : cases)
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(std::string(c.what) + ": " + platform::u8(f.reason));
            // The hook gets the name of each read and throws only for the one the case names, so
            // the others still work. It holds its own copies of the name and the reason because
            // data_ keeps it beyond this expression.
            EXPECT_TRUE(c.tap([read = c.read, reason = f.reason](std::u16string_view r) {
                if (r == read)
                    throw readFailure(reason);
            }));
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            // The next case builds its list before it sets a hook of its own, and a hook left over
            // could fail that reading.
            data_->beforeRead = nullptr;
        }
}

TEST_F(AlertListsTest, MonthNamesAndTheMonthOfADate) {
    const std::pair<int, std::optional<std::u16string>> names[] = {
        {0, std::nullopt}, {1, u"Enero"}, {3, u"Marzo"}, {9, u"Septiembre"}, {12, u"Diciembre"}, {13, std::nullopt}};
    for (const auto& [month, name] : names)
        EXPECT_EQ(XoAlertHistory::getMonthString(month), name) << month;
    XoAlertHistory history(u"P1", data_);
    // The call does more than return the month: it also leaves the date's year in year(), as the
    // next check shows.
    EXPECT_EQ(history.getDatMonth(day(2014, 3, 15)), 3);
    EXPECT_EQ(history.year(), 2014);
}

TEST_F(AlertListsTest, TheHistoryGroupsTheLastTwelveMonthsNewestFirst) {
    const auto at = [&](const char16_t* id, platform::Date init, const char16_t* status) {
        auto a = alert(id, u"5");
        a.initDate = init;
        a.status = status;
        data_->add(a);
    };
    at(u"H1", day(2026, 12, 3), u"E0001");
    at(u"H2", day(2026, 10, 9), u"E0003");
    at(u"H3", day(2026, 10, 1), u"E0003");
    at(u"H4", day(2026, 1, 20), u"E0003");
    at(u"H5", day(2025, 12, 31), u"E0003");  // thirteen months back: left out
    XoAlertHistory history(u"P1", data_);
    // Today is 29 December 2026, so a section's number is how many months it lies back: 0 is
    // December, 2 is October, 11 is January 2026.
    ASSERT_EQ(history.numberOfSections(), 12);
    EXPECT_EQ(history.header(0)->title, u"Diciembre");
    EXPECT_EQ(history.header(2)->title, u"Octubre");
    EXPECT_EQ(history.header(11)->title, u"Enero");
    // H1 alone. H5 also falls in a December, but that of 2025, so a month is matched together with
    // its year.
    EXPECT_EQ(history.numberOfRows(0), 1);
    EXPECT_EQ(history.numberOfRows(2), 2);
    EXPECT_EQ(history.numberOfRows(1), 1) << "an empty month keeps one empty row";
    EXPECT_TRUE(history.cell({1, 0}).texts.empty());
    EXPECT_EQ(history.numberOfRows(11), 1);
    // The row count of 1 above would be the same for an empty month; only the items prove that H4
    // is there.
    EXPECT_EQ(history.meses()[11].items.at(0).alertId, u"H4");
    // A row opens the detail without the partner's button.
    history.tapRow({2, 1});
    const auto detail = std::dynamic_pointer_cast<XoAlertDetail>(navigator_.modals().at(0));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->key(), u"H3");
    EXPECT_EQ(detail->toolbarWidth(), 100);
    EXPECT_FALSE(detail->finishButton()) << "a closed alert is not closed again";
}

TEST_F(AlertListsTest, TheTabBadgeFollowsTheOpenAlerts) {
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_);
    tabs->createLists(*page);
    waitFor([&] { return !tabs->reading(); });
    ASSERT_EQ(tabs->buttons().size(), 3u) << "Alertas, Tareas, Avisos";
    // Used only until the next rebuild, which may replace the buttons; after it they are fetched
    // from tabs again.
    const auto& b = tabs->buttons()[0];
    EXPECT_EQ(b.title, u"Alertas");
    EXPECT_EQ(b.frame, (ui::Rect{703 - 345, 30, 100, 30}));
    EXPECT_TRUE(b.highlighted);
    EXPECT_FALSE(b.badge()) << "no open alert, no badge";

    data_->add(alert(u"A1", u"1"));
    data_->add(alert(u"A2", u"9"));
    tabs->refrescoAlertasTerminado();
    EXPECT_FALSE(tabs->buttons()[0].badge()) << "read off the main thread, what was shown stays meanwhile";
    waitFor([&] { return tabs->buttons()[0].badge() == std::optional<std::u16string>(u"2"); });
    EXPECT_TRUE(tabs->buttons()[0].highlighted) << "the current tab stays current";

    // A close seen by the overview's rows leaves the badge at the next rebuild of the button, without a query.
    data_->find(u"A2")->row.status = u"E0003";
    tabs->changeViewToAlert();
    EXPECT_EQ(tabs->buttons()[0].badge(), std::optional<std::u16string>(u"2")) << "the overview holds its rows";
    data_->entries.clear();
    auto held = alert(u"A1", u"1");
    held.status = u"E0003";
    data_->add(held);
    // Fetches the rows anew, so the next rebuild of the button counts a closed A1 and nothing
    // open. A count of zero shows no badge at all, not a 0.
    tabs->overview()->refrescarDatos();
    tabs->changeViewToAlert();
    EXPECT_FALSE(tabs->buttons()[0].badge());
}

TEST_F(AlertListsTest, TheEndOfASynchronisationRebuildsTheTabAfterItsDelivery) {
    auto page = std::make_shared<DetailViewController>();
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_);
    tabs->createLists(*page);
    waitFor([&] { return !tabs->reading(); });
    const int before = tabs->rebuilds();
    data_->add(alert(u"N1", u"1"));
    AppContext::current().notificationCenter().post(u"kFIN_SINCRONIZACION", nullptr);
    // The notification only schedules the work: the count has to stand still until the main queue
    // runs, and then go up by exactly one.
    EXPECT_EQ(tabs->rebuilds(), before) << "not inside the notification";
    waitFor([&] { return tabs->rebuilds() == before + 1; });
    EXPECT_EQ(tabs->buttons()[0].badge(), std::optional<std::u16string>(u"1"));
    EXPECT_EQ(tabs->overview()->titleForSection(0), u"Prioridad Crítica");
}

}  // namespace
}  // namespace app::testing
