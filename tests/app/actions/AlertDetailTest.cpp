// The alert detail: its title, toolbar and permission, the buttons of its result area, and scheduling a visit.
#include <gtest/gtest.h>

#include "AlertFixture.h"
#include "app/actions/XoAlertDetail.h"

namespace app::testing {
namespace {

// Checks what the alert detail shows for a given row of the table: title, toolbar, finish button
// and the lines of the result area. The tests add the alert themselves, change the partner, role,
// authorisation or opener, and open a new detail, since the customizing alone holds no alert.
// Title and manager permission are read from a detail that was constructed but not presented; the
// rest goes through open() and the fake navigator. The last tests follow the ways out of the
// sheet, to the creation of a visit and to the partner.
class AlertDetailTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        customizing();
    }
    // The detail presented and appeared, as the overview opens it.
    std::shared_ptr<XoAlertDetail> open(const std::u16string& id, bool hideButton = false) {
        auto d = std::make_shared<XoAlertDetail>(id, u"activa", data_);
        // Set before presenting, so that the toolbar is already right when the sheet appears.
        d->setHideButton(hideButton);
        navigator_.present(d, XoAlertDetail::presentation());
        return d;
    }
};

TEST_F(AlertDetailTest, TitlesByPartnerAndRepetition) {
    struct Case {
        const char16_t* bp;
        const char16_t* role;
        const char16_t* retries;
        std::u16string title;
    };
    // The role picks the table searched: ZCRPDV the points of sale, ZKZDIS the distributors. D9
    // and P9 are in neither. A missing distributor gives "N/A" when there are repetitions and the
    // bare "Alerta" at 0, while a missing point of sale gives the bare title even with 2.
    const Case cases[] = {
        {u"P1", u"ZCRPDV", u"2", u"Alerta de Bar Sol (2º Repetición)"},
        {u"P1", u"ZCRPDV", u"0", u"Alerta de Bar Sol"},
        {u"D1", u"ZKZDIS", u"1", u"Alerta de Bebidas del Sur S.A. (1º Repetición)"},
        {u"D9", u"ZKZDIS", u"2", u"Alerta de N/A (2º Repetición)"},
        {u"D9", u"ZKZDIS", u"0", u"Alerta"},
        {u"P9", u"ZCRPDV", u"2", u"Alerta"},
    };
    for (const auto& c : cases) {
        // The cases share the id A1 and find() returns the first match, so an entry left over
        // would answer for the later cases.
        data_->entries.clear();
        auto a = alert(u"A1", u"1", u"ZT10", u"Z01", c.bp, c.role);
        a.retries = c.retries;
        data_->add(a);
        // The sheet is not presented, so the title has to be complete once the constructor has
        // run.
        EXPECT_EQ(XoAlertDetail(u"A1", u"activa", data_).title(), c.title) << platform::u8(c.title);
    }
}

TEST_F(AlertDetailTest, ToolbarByRoleAndOpener) {
    struct Case {
        const char16_t* bp;
        const char16_t* role;
        bool deleted;
        bool fromHistory;
        std::vector<std::u16string> items;
        double width;
    };
    const Case cases[] = {
        {u"P1", u"ZCRPDV", false, false, {u"Ver PdV", u"", u"Agendar Visita"}, 200},
        {u"D1", u"ZKZDIS", false, false, {u"Ver Distribuidor", u"", u"Agendar Visita"}, 200},
        {u"P1", u"", false, false, {u"", u"Agendar Visita"}, 200},
        {u"P1", u"ZCRPDV", true, false, {u""}, 200},
        {u"P1", u"ZCRPDV", false, true, {u"", u"Agendar Visita"}, 100},
    };
    for (const auto& c : cases) {
        data_->entries.clear();
        // Partners outlive the clearing of the entries, so the flag is written in each round;
        // otherwise the deleted case would spoil the one after it.
        data_->pdvs[u"P1"].deleted = c.deleted;
        data_->add(alert(u"A1", u"1", u"ZT10", u"Z01", c.bp, c.role));
        const auto d = open(u"A1", c.fromHistory);
        EXPECT_EQ(d->toolbarItems(), c.items);
        // The width follows the opener and not the number of items: the same two items take 200
        // with an empty role and 100 when opened from the history.
        EXPECT_EQ(d->toolbarWidth(), c.width);
        navigator_.dismiss(d);
    }
}

TEST_F(AlertDetailTest, OnlyTheExactAuthorisation02AllowsEditing) {
    struct Case {
        std::optional<std::u16string> gc;
        bool permitted;
    };
    // The code is compared as text, so "2" is refused although it is the same number as "02". No
    // row at all, the nullopt case, refuses as well.
    const Case cases[] = {{u"02", true}, {u"2", false}, {u"", false}, {u"03", false}, {std::nullopt, false}};
    // customizing() grants 02 to Z01, Z02, Z81 and Z82. Z03 is outside that set, so the row
    // written in the loop is the only one for this alert.
    data_->add(alert(u"A1", u"1", u"ZT10", u"Z03"));
    for (const auto& c : cases) {
        if (c.gc)
            data_->gcAuth[{u"ZT10", u"Z03"}] = *c.gc;
        else
            data_->gcAuth.erase({u"ZT10", u"Z03"});
        // The alert stays the same and a new detail is opened per case, so each one looks up the
        // authorisation just written.
        const auto d = open(u"A1");
        EXPECT_EQ(d->permiso(), c.permitted);
        EXPECT_EQ(d->finishButton().has_value(), c.permitted);
        EXPECT_EQ(d->headerContainer()->cell({1, 0}).field->editable, c.permitted);
        navigator_.dismiss(d);
    }
}

TEST_F(AlertDetailTest, AManagerBuildReadsTheGaColumn) {
    BuildVariant v = BuildVariant::ofThisBuild();
    v.userRole = u"GA";
    install(v);
    // Written after install(v), so that the zone and the network go into the context in force from
    // then on.
    AppContext::current().timeZone = platform::TimeZone::gmt();
    AppContext::current().network = &network_;
    data_->add(alert(u"A1", u"1"));
    // The GC table does hold 02 for this pair, from customizing(). The refusal shows that a
    // manager's permission does not fall back on it.
    EXPECT_FALSE(XoAlertDetail(u"A1", u"activa", data_).permiso()) << "no GA row";
    data_->gaAuth[{u"ZT10", u"Z01"}] = u"02";
    EXPECT_TRUE(XoAlertDetail(u"A1", u"activa", data_).permiso());
}

TEST_F(AlertDetailTest, ResultAreaButtonsOfOrdinaryAndExpiryAlerts) {
    data_->add(alert(u"A1", u"1"));
    data_->add(alert(u"A2", u"1"));
    data_->addResult(u"A2", u"R01");
    data_->add(alert(u"X1", u"3", u"ZT22", u"Z81"));

    const auto fresh = open(u"A1");
    EXPECT_EQ(fresh->finishButton()->title, u"Finalizar");
    EXPECT_TRUE(fresh->createLine().visible);
    EXPECT_EQ(fresh->createLine().title, u"Añadir Resultado");
    EXPECT_EQ(fresh->createLine().frame, (ui::Rect{500, 65, 150, 30}));
    EXPECT_FALSE(fresh->deleteLine().visible);
    EXPECT_FALSE(fresh->cancelLine().visible);

    const auto answered = open(u"A2");
    // A1 and A2 differ in one seeded result, which swaps the two lines: without it only creating
    // is offered, with it only deleting.
    EXPECT_FALSE(answered->createLine().visible) << "an ordinary alert with a result";
    EXPECT_TRUE(answered->deleteLine().visible);

    const auto expiry = open(u"X1");
    EXPECT_EQ(expiry->finishButton()->title, u"Grabar");
    EXPECT_EQ(expiry->createLine().title, u"Añadir Plan de Acción");
    EXPECT_EQ(expiry->createLine().frame, (ui::Rect{750, 65, 150, 30}));
    EXPECT_EQ(expiry->resultContainer()->cell({0, 0}).texts[0], u"No existe Plan de Acción");
    // "Grabar" leaves the sheet and the alert open.
    expiry->tapFinish();
    // Three sheets were presented and saving took down the expiry one, leaving those of A1 and A2.
    EXPECT_EQ(navigator_.modals().size(), 2u);
    EXPECT_EQ(data_->find(u"X1")->row.status, u"E0001");
    EXPECT_EQ(data_->count(u"ALERT_CLOSE"), 0);
}

TEST_F(AlertDetailTest, AClosedDetailShowsNoResultsAndNoButtons) {
    data_->add(alert(u"A1", u"1"));
    data_->addResult(u"A1", u"R01");
    // The word passed here decides, not the row: the alert is still E0001, has a result and is
    // authorised, yet the detail shows neither the result nor a finish button.
    auto d = std::make_shared<XoAlertDetail>(u"A1", u"cerrada", data_);
    navigator_.present(d, XoAlertDetail::presentation());
    EXPECT_EQ(d->resultContainer()->cell({0, 0}).texts[0], u"No existen resultados");
    EXPECT_FALSE(d->finishButton());
}

TEST_F(AlertDetailTest, SchedulingAVisitNeedsThePartner) {
    data_->add(alert(u"A1", u"1", u"ZT10", u"Z01", u"P9", u"ZCRPDV"));  // not on the device
    data_->add(alert(u"A2", u"1", u"ZT10", u"Z01", u"P1", u""));
    data_->add(alert(u"A3", u"1", u"ZT10", u"Z01", u"D1", u"ZKZDIS"));

    open(u"A1")->agendarVisita();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existe datos para ese interlocutor comercial");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Aceptar"});

    // Still one message after this call: an empty role ends the action silently, before the search
    // that reports a missing partner.
    open(u"A2")->agendarVisita();  // no role: nothing
    EXPECT_EQ(alerts_.shown().size(), 1u);
    EXPECT_FALSE(navigator_.popover());

    // Without the creation installed the item does nothing; with it, the creation opens for the partner.
    open(u"A3")->agendarVisita();
    EXPECT_FALSE(navigator_.popover());
    std::u16string asked;
    std::function<void()> created;
    // Works on a copy of the installed services, so the connection status and the inline runner of
    // the fixture stay in place when the creation is added.
    AlertServices services = *AlertServices::current();
    services.openActivityCreation = [&](const std::u16string& bp, const std::u16string& role, ui::ScreenPtr anchor,
                                        ui::Rect rect, std::function<void()> onCreated) {
        // Keeps the arguments and the callback in locals of the test, so the installed function
        // may run only while the test body does.
        asked = bp + u"/" + role;
        created = std::move(onCreated);
        navigator_.showPopover(std::make_shared<XoPickerViewController>(), {320, 500}, std::move(anchor), rect);
    };
    AlertServices::install(std::move(services));
    auto d = open(u"A3");
    d->agendarVisita();
    // The creation receives the distributor's role as "D", not as the ZKZDIS of the alert's row.
    EXPECT_EQ(asked, u"D1/D");
    ASSERT_TRUE(navigator_.popover());
    ASSERT_TRUE(created);
    created();  // a creation closes the popover
    EXPECT_FALSE(navigator_.popover());
}

TEST_F(AlertDetailTest, VerPdVTellsTheOpenerAfterTheSheetHasGone) {
    struct Opener : XoAlertDetailProtocol {
        std::vector<std::u16string> calls;
        void dNavigateToBP(const std::optional<std::u16string>& n, const std::optional<std::u16string>& r) override {
            // An absent value is written like an empty one, so the expected text "P1/ZCRPDV"
            // proves that both were given.
            calls.push_back(n.value_or(u"") + u"/" + r.value_or(u""));
        }
        // Goes into the same list, so an update sent along with the navigation would make the
        // comparison below fail.
        void updateForFinalize() override { calls.push_back(u"update"); }
    };
    const auto opener = std::make_shared<Opener>();
    data_->add(alert(u"A1", u"1"));
    auto d = open(u"A1");
    d->setDelegate(opener);
    d->navigateToPdv();
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_EQ(opener->calls, std::vector<std::u16string>{u"P1/ZCRPDV"});
}

}  // namespace
}  // namespace app::testing
