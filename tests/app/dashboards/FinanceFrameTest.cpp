// The finance screens of the second edition on tables of the test's own: the shared frame's formats, the
// financial query's partners, alerts, notifications and ends, and the rows of the conditions and rappels, the
// payment forms and blocks and the routes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/dashboards/CondicionesComerciales.h"
#include "app/dashboards/FinanceFrameTestData.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/dashboards/RappelViewController.h"
#include "app/dashboards/RutasFrecuencias.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/shell/AppContext.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"

namespace app {
namespace {

using testing::financeDec;
using testing::variantWith;

// Checks the finance screens against tables held in memory: plain tests cover the text and column
// helpers, and a fixture shows each screen and compares its titles, cells and alerts. SetUp
// installs the tables as the data source of the frame and TearDown takes them out, so a test fills
// the tables and then shows a screen or has it load again. Loads end on the main queue, which
// waitFor() runs until the screen is neither loading nor querying. The financial query goes
// through injected steps that record their order and can fail or change the tables halfway, in
// place of a server.
constexpr char16_t kFinPdv[] = u"0000100005";

// Noon GMT keeps the calendar day the same in zones less than twelve hours away. The fixture sets
// the application to GMT, so the 27th of February 2026 is shown as 27/02/2026.
platform::Date finDay(int y, int m, int d) {
    return platform::Calendar::gmt().date(y, m, d, 12, 0).value();
}

TEST(FinanceFrameFormatTest, PartnerNumbersOfOriginIdentifiers) {
    struct Case {
        const char16_t* identifier;
        const char16_t* expected;
    };
    // The width of 10 is a minimum, not a limit: "12345" gets five leading zeros, and twelve
    // digits pass uncut. With a colon the second piece counts, so "SRT:777:X" gives "777" behind
    // seven zeros.
    const Case cases[] = {
        {u"SRT:12345", u"0000012345"},        // a system code, a colon and the number
        {u"12345", u"0000012345"},            // without ":" padded as a whole
        {u"123456789012", u"123456789012"},   // longer than 10: sent as it is
        {u"SRT:777:X", u"0000000777"},        // two colons: the middle piece
        {u"SRT:", u"0000000000"},             // ends with its only colon: the empty piece, padded
    };
    for (const auto& c : cases)
        EXPECT_EQ(financePartnerNumber(c.identifier, 10), c.expected) << platform::u8(c.identifier);
}

TEST(FinanceFrameFormatTest, AmountsWithTheirUnitsAndPlainQuantities) {
    struct Case {
        const char* amount;
        std::optional<std::u16string> unit;
        const char16_t* expected;
    };
    // A unit takes three characters and a closing blank, so "L" is followed by three blanks and
    // "CAJA" loses its last letter. The percent sign has a layout of its own, without a closing
    // blank.
    const Case cases[] = {
        {"12.5", u"%", u"12,50     %"},          // a percentage: five blanks and "%"
        {"1234.5", u"CAJA", u"1.234,50 CAJ "},   // four characters cut to three
        {"3", u"L", u"3,00 L   "},               // shorter units padded to three
        {"-0.5", u"EUR", u"-0,50 EUR "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(financeAmountWithUnit(financeDec(c.amount), c.unit), c.expected) << c.amount;
    // Unlike the amounts above, a plain quantity keeps the decimal point and gets no extra zeros.
    // A missing one gives an empty text, not "0".
    EXPECT_EQ(financePlainNumber(financeDec("1.5")), u"1.5");
    EXPECT_EQ(financePlainNumber(std::nullopt), u"");
}

TEST(FinanceFrameFormatTest, ColumnsOverlapByOnePointAndTextsGetATrailingBlank) {
    const auto frames = financeColumnFrames(SituacionFinancieraViewController::debtColumns(), 44);
    ASSERT_EQ(frames.size(), 6u);
    // The left edges alone are compared, exactly and without tolerance. They lie 117, 90, 86, 70
    // and 123 apart; the width of the last column is not covered.
    const double xs[] = {0, 117, 207, 293, 363, 486};
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].origin.x, xs[i]) << i;
    // Two texts are given for six columns. The row still draws six texts, so the columns left over
    // count as empty.
    const auto row = financeColumnRow(CondicionesComercialesViewController::columns(), {u"A1", u""}, 44);
    std::vector<std::u16string> texts;
    // The row holds other drawing operations besides texts; get_if gives null for those and they
    // are passed over.
    for (const auto& op : row.ops())
        if (const auto* t = std::get_if<ui::DrawText>(&op))
            texts.push_back(t->text);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], u"A1 ");
    EXPECT_EQ(texts[1], u"") << "an empty column stays empty";
}

class FinanceScreenTest : public testing::ShellTest {
  protected:
    // The shell comes first, because the lines after it change the application context it sets up.
    // The tables must be installed before a screen is made.
    void SetUp() override {
        ShellTest::SetUp();
        install(variantWith(u"VOQ"));
        AppContext::current().timeZone = platform::TimeZone::gmt();
        tables_ = std::make_shared<testing::FinanceTables>();
        FinanceFrameData::install(tables_);
        steps_ = std::make_shared<testing::RecordingFinanceSteps>();
    }
    // The reverse of SetUp: the fixture lets go of its screens while their data source and the
    // shell still exist.
    void TearDown() override {
        screens_.clear();
        FinanceFrameData::install(nullptr);
        ShellTest::TearDown();
    }
    // Returns after the first load, so a test can read cells straight away. Screens that open as a
    // page sheet do not come through here and need a waitFor() of their own.
    template <typename S>
    std::shared_ptr<S> show(std::shared_ptr<S> s) {
        navigator_.push(ui::Pane::detail, s, false);
        screens_.push_back(s);
        waitFor(*s);
        return s;
    }
    // The defaults let a query through; with the network down or a status of 101 it is refused.
    // The options take the steps_ of this moment, so a test that wants new steps must replace
    // steps_ before calling this.
    std::shared_ptr<SituacionFinancieraViewController> situation(bool up = true, int status = 103) {
        SituacionFinancieraViewController::Options o;
        o.steps = steps_;
        o.networkUp = [up] { return up; };
        o.connectionStatus = [status] { return status; };
        return show(std::make_shared<SituacionFinancieraViewController>(kFinPdv, o));
    }
    // Gives up after 20 seconds without failing, so a hang shows up in the caller's next
    // expectation. The cast is null for screens other than the financial one, which alone has a
    // query to wait for besides loading. The last run delivers what was queued as the work ended.
    static void waitFor(const FinanceFrameScreen& s) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto* sit = dynamic_cast<const SituacionFinancieraViewController*>(&s);
        while ((s.loading() || (sit && sit->querying())) && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
        platform::MainQueue::runUntilIdle();
    }
    // The left button is the one titled "Consultar". The call returns when the query has ended,
    // whichever way it ended.
    void query(SituacionFinancieraViewController& s) {
        s.tapLeftButton();
        waitFor(s);
    }
    // Covers the alerts shown since the last clear(), in order. Comparing the whole vector
    // therefore also proves that no further alert came up.
    std::vector<std::u16string> alertMessages() const {
        std::vector<std::u16string> out;
        for (const auto& a : alerts_.shown())
            out.push_back(a.spec.title + u" / " + a.spec.message);
        return out;
    }
    // Rows differ in their number alone. The second date is missing on purpose and gives the empty
    // fourth column.
    static FinanceDebtRow debt(const char16_t* number) {
        return {number, u"RV", finDay(2026, 2, 27), std::nullopt, financeDec("310.25"), u"EUR", u"F-2026-001"};
    }

    std::shared_ptr<testing::FinanceTables> tables_;
    std::shared_ptr<testing::RecordingFinanceSteps> steps_;
    std::vector<ui::ScreenPtr> screens_;
};

TEST_F(FinanceScreenTest, TheQuerySendsEveryZsrtPartnerInOrderAndShowsTheRowsThatCameBack) {
    tables_->names[kFinPdv] = u"Bar Sol";
    // The second identifier has two colons, so its middle piece "7" is sent as 0000000007.
    tables_->origins[kFinPdv] = {u"SRT:100005", u"SRT:7:X"};
    auto s = situation();
    EXPECT_EQ(s->title(), u"Situación Financiera: Bar Sol");
    EXPECT_EQ(s->numberOfRows(0), 0) << "the tables stay empty until a query";
    steps_->duringStep = "sync:changes";
    // The tables are empty until the query reaches this step, so the rows shown afterwards must
    // come from a load that follows it. The hook takes the tables' mutex because it changes them
    // while the query is under way.
    steps_->during = [this] {
        std::lock_guard lock(tables_->mutex);
        tables_->credit = {{financeDec("5000"), financeDec("1234.4"), u"EUR", financeDec("24.68")}};
        tables_->debts = {debt(u"1800000001"), debt(u"1800000002")};
    };
    query(*s);
    const std::vector<std::u16string> partners = {u"0000100005", u"0000000007"};
    EXPECT_EQ(steps_->creditPartners, partners);
    EXPECT_EQ(steps_->debtPartners, partners);
    // Both figures are reset first. Asynchronous replay goes off before the first synchronisation
    // and comes back on after the changes are in, and the searches wait until both groups are
    // synchronised.
    const std::vector<std::string> order = {"reset:credit", "reset:debt",  "async:off",    "sync:group",
                                            "sync:group",   "search:credit", "search:debt", "sync:changes",
                                            "async:on"};
    EXPECT_EQ(steps_->calls(), order);
    ASSERT_EQ(s->numberOfRows(0), 3);
    EXPECT_EQ(s->cell({0, 0}).texts, (std::vector<std::u16string>{u"Concedido", u"5.000 EUR"}));
    // Credit figures are rounded to whole units, 1234.4 to 1.234, and the percentage to one
    // decimal, 24.68 to 24,7. Debts keep two decimals and have no blank before the currency.
    EXPECT_EQ(s->cell({0, 1}).texts, (std::vector<std::u16string>{u"Límite Gastado", u"1.234 EUR"}));
    EXPECT_EQ(s->cell({0, 2}).texts, (std::vector<std::u16string>{u"Grado de Agotamiento", u"24,7 %"}));
    ASSERT_EQ(s->numberOfRows(1), 2);
    EXPECT_EQ(s->cell({1, 0}).texts, (std::vector<std::u16string>{u"1800000001", u"RV", u"27/02/2026", u"",
                                                                 u"310,25EUR", u"F-2026-001"}));
    EXPECT_TRUE(alerts_.shown().empty()) << "credit and debts: no information alert";
    EXPECT_FALSE(s->loading());
}

TEST_F(FinanceScreenTest, MissingFiguresGiveOneInformationAlertPerQuery) {
    struct Case {
        std::vector<FinanceCreditRow> credit;
        int debts;
        std::optional<std::u16string> message;
    };
    const FinanceCreditRow noCurrency{financeDec("1"), financeDec("2"), std::nullopt, financeDec("3")};
    const FinanceCreditRow emptyCurrency{financeDec("1"), financeDec("2"), u"", financeDec("3")};
    // An empty currency counts as a missing credit limit. A currency without a value or no credit
    // row at all does not, so those cases complain about the debts alone, or about nothing when
    // there is one. The two blanks in the third message are part of the expected text.
    const Case cases[] = {
        {{noCurrency}, 0, u"Este PdV no tiene información de deuda."},
        {{}, 0, u"Este PdV no tiene información de deuda."},
        {{emptyCurrency}, 2, u"Este PdV no tiene  información de límite de crédito."},
        {{emptyCurrency}, 0, u"Este PdV no tiene información de límite de crédito o deuda."},
        {{noCurrency}, 1, std::nullopt},
    };
    tables_->origins[kFinPdv] = {u"SRT:100005"};
    auto s = situation();
    int i = 0;
    for (const auto& c : cases) {
        // One screen serves all the cases, so the alerts of the round before must go first or the
        // count of one would fail.
        alerts_.clear();
        tables_->credit = c.credit;
        tables_->debts.assign(static_cast<std::size_t>(c.debts), debt(u"1"));
        query(*s);
        if (c.message) {
            ASSERT_EQ(alertMessages(), std::vector<std::u16string>{u"Información / " + *c.message}) << i;
        } else {
            EXPECT_TRUE(alerts_.shown().empty()) << i;
        }
        // Without a currency the credit table shows its three titles alone.
        ASSERT_EQ(s->numberOfRows(0), 3) << i;
        EXPECT_EQ(s->cell({0, 0}).texts.size(), 1u) << i;
        ++i;
    }
}

TEST_F(FinanceScreenTest, WithoutZsrtOriginsOrWithoutAConnectionNothingIsSentAndTheFiguresStay) {
    tables_->origins[kFinPdv] = {u"SRT:100005"};
    tables_->debts = {debt(u"1800000001")};
    tables_->credit = {{financeDec("5000"), financeDec("0"), u"EUR", financeDec("0")}};
    {
        auto shown = situation();
        // Shows that these tables do fill the screen when a query is allowed, so the refusals
        // below are not owed to missing data.
        query(*shown);
        ASSERT_EQ(shown->numberOfRows(1), 1);
    }
    struct Case {
        bool origins, up;
        int status;
        const char16_t* alert;
    };
    // Each case breaks one condition: no origins, network down, or a status that is not accepted.
    // The first is reported as a message, the other two as the same connection error.
    const Case cases[] = {
        {false, true, 103, u"Mensaje: Situación Financiera / No existen origenes Sertan para este PdV"},
        {true, false, 103, u"Error: Situación Financiera / No es posible conectar con el servidor en estos momentos"},
        {true, true, 101, u"Error: Situación Financiera / No es posible conectar con el servidor en estos momentos"},
    };
    for (const auto& c : cases) {
        auto s = situation(c.up, c.status);
        // The origins change after the screen has loaded, so the query has to read them when the
        // button is tapped.
        tables_->origins[kFinPdv] = c.origins ? std::vector<std::u16string>{u"SRT:100005"} : std::vector<std::u16string>{};
        query(*s);  // a first query fills the tables where it may
        alerts_.clear();
        const auto before = steps_->calls().size();
        s->tapLeftButton();
        // Asked right after the tap, before the main queue runs again: a refused query must not
        // even begin to load.
        EXPECT_FALSE(s->loading()) << "no overlay";
        waitFor(*s);
        EXPECT_EQ(alertMessages(), std::vector<std::u16string>{c.alert});
        EXPECT_EQ(steps_->calls().size(), before) << "nothing sent";
    }
}

TEST_F(FinanceScreenTest, EveryWayTheQueryEndsSwitchesAsynchronousReplayBackOn) {
    struct Case {
        const char* failAt;
        bool connectionLost;
        bool figuresKept;
        const char16_t* alert;
    };
    // A failed search or group synchronisation does not stop the query: the figures are reloaded
    // and no alert appears. A lost connection raises an alert but still reloads. A failure at
    // "sync:changes" raises one and leaves the earlier figures on screen.
    const Case cases[] = {
        {"", false, false, nullptr},
        {"search:credit", false, false, nullptr},  // logged; the query goes on
        {"sync:group", false, false, nullptr},
        {"", true, false, u"Error: Situación Financiera / Se ha perdido la conexión con el servidor"},
        {"sync:changes", false, true, u"Error: Situación Financiera / No es posible conectar con el servidor en estos momentos"},
    };
    tables_->origins[kFinPdv] = {u"SRT:100005"};
    tables_->credit = {{financeDec("5000"), financeDec("0"), u"EUR", financeDec("0")}};
    for (const auto& c : cases) {
        // New steps for each round, made before situation() hands them to the screen, so neither
        // calls nor a failure set earlier carry over.
        steps_ = std::make_shared<testing::RecordingFinanceSteps>();
        auto s = situation();
        tables_->debts = {debt(u"1")};
        query(*s);  // the earlier figures: one debt
        // Set after the first query, which has to succeed to put one debt on screen.
        steps_->failAt = c.failAt;
        if (c.connectionLost) {
            steps_->duringStep = "sync:changes";
            // Posted to the main queue from within the step, so the loss of connection arrives
            // while the query is still running.
            steps_->during = [] { AppContext::current().notificationCenter().postOnMainQueue(u"ZYRConnectFailure"); };
        }
        // The tables now hold two debts and the screen shows one, so the row count tells the
        // outcomes apart: 2 means reloaded, 1 means the earlier figures were kept.
        tables_->debts = {debt(u"1"), debt(u"2")};
        alerts_.clear();
        query(*s);
        const auto calls = steps_->calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "async:on") << c.failAt;
        EXPECT_EQ(s->numberOfRows(1), c.figuresKept ? 1 : 2) << c.failAt;
        if (c.alert)
            EXPECT_EQ(alertMessages(), std::vector<std::u16string>{c.alert}) << c.failAt;
        else
            EXPECT_TRUE(alerts_.shown().empty()) << c.failAt;
        EXPECT_FALSE(s->loading()) << c.failAt;
    }
}

TEST_F(FinanceScreenTest, EverySecondConsultationFinishedReloadsTheFigures) {
    auto s = situation();
    tables_->credit = {{financeDec("5000"), financeDec("0"), u"EUR", financeDec("0")}};
    tables_->debts = {debt(u"1")};
    auto& center = AppContext::current().notificationCenter();
    // The first and third notifications are merely counted; the second and fourth reload. The
    // tables grow before the third, which must still show 1 row, and the fourth brings the 2.
    const int expectedRows[] = {0, 1, 1, 2};  // after the first, second, third and fourth
    for (int n = 0; n < 4; ++n) {
        if (n == 2)
            tables_->debts = {debt(u"1"), debt(u"2")};
        center.post(u"consultaDCTerminada");
        // At the first and third notification the row count is already the expected one, so the
        // loop below would end at once. This fixed run gives an unwanted reload the time to show
        // itself.
        platform::MainQueue::runFor(platform::Interval(0.05));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (s->numberOfRows(1) != expectedRows[n] && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
        EXPECT_EQ(s->numberOfRows(1), expectedRows[n]) << "notification " << n + 1;
    }
    // The counter starts again after a reload; otherwise the fourth notification would not have
    // behaved like the second.
    EXPECT_EQ(s->contador(), 0);
}

TEST_F(FinanceScreenTest, PaymentFormLines) {
    // Code "3" is listed twice to show which of two rows with the same code is used.
    const std::vector<FinancePaymentForm> forms = {
        {u"1", u"Contado"}, {u"2", u"Transferencia"}, {u"3", u"Recibo"}, {u"3", u"Recibo domiciliado"}};
    struct Case {
        const char16_t* codes;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"102", u"Contado\nTransferencia\n"},            // "0" skipped
        {u"11", u"Contado\nContado\n"},                   // a repeated code twice
        {u"3", u"Recibo domiciliado\n"},                  // the later customizing row wins
        {u"9", u"9\n"},                                   // without customizing: its code
        {u"", u""},
        {u"00", u""},
    };
    // Each character of the codes gives one line with a line break after it, the last included.
    // Skipped zeros leave no blank line, so "00" gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(financePaymentFormLines(c.codes, forms), c.expected) << platform::u8(c.codes);
}

TEST_F(FinanceScreenTest, PaymentsAndBlocksKeepTheirTextsWithoutFurtherData) {
    tables_->names[kFinPdv] = u"Bar Sol";
    // The first text holds payment codes, which the screen turns into names through the forms
    // below. The next two are shown as they are, and the last two are not used by this screen.
    tables_->other[kFinPdv] = {u"102", u"30 días", u"Bloqueo de pedidos", u"", u""};
    tables_->forms = {{u"1", u"Contado"}, {u"2", u"Transferencia"}};
    auto s = show(std::make_shared<pagosBloqueosViewController>(kFinPdv));
    EXPECT_EQ(s->title(), u"Condición de Pago y Bloqueo: Bar Sol");
    EXPECT_EQ(s->cell({0, 0}).texts, (std::vector<std::u16string>{u"Forma de Pago", u"Contado\nTransferencia\n"}));
    EXPECT_EQ(s->cell({0, 1}).texts, (std::vector<std::u16string>{u"Condición de Pago", u"30 días"}));
    EXPECT_EQ(s->cell({1, 0}).texts, (std::vector<std::u16string>{u"Bloqueo", u"Bloqueo de pedidos"}));
    EXPECT_EQ(*s->rowHeight({0, 0}), 200);
    // The next load finds no entry for this partner. That is no error, and the screen must not
    // blank what it already shows.
    tables_->other.clear();
    s->viewDidAppear();
    waitFor(*s);
    EXPECT_EQ(s->condPago(), u"30 días") << "the texts of the earlier load stay";
}

TEST_F(FinanceScreenTest, RoutesAndFrequenciesReloadOnEachAppearance) {
    tables_->routeRows[kFinPdv] = {u"Ruta 12 Norte", u"Ruta 14 Centro"};
    tables_->other[kFinPdv] = {u"", u"", u"", u"Semanal", u"Quincenal"};
    auto s = show(std::make_shared<rutasFrecuenciasViewController>(kFinPdv));
    EXPECT_EQ(s->title(), u"Rutas y Frecuencias: ") << "no name: the initial title, ending with a blank";
    ASSERT_EQ(s->numberOfRows(1), 2);
    EXPECT_EQ(s->cell({1, 1}).texts, std::vector<std::u16string>{u"Ruta 14 Centro"});
    EXPECT_EQ(s->cell({0, 0}).texts, (std::vector<std::u16string>{u"Visita de Pre-Venta", u"Semanal"}));
    EXPECT_EQ(s->cell({0, 1}).texts, (std::vector<std::u16string>{u"Visita de Tele-Venta", u"Quincenal"}));
    tables_->routeRows[kFinPdv].push_back(u"Ruta 20 Sur");
    // Called by hand to stand for coming back to the screen. The route added above shows only
    // because each appearance reads the tables again.
    s->viewDidAppear();
    waitFor(*s);
    EXPECT_EQ(s->numberOfRows(1), 3);
}

TEST_F(FinanceScreenTest, ConditionColumnsAndAFailedReadShowsTheError) {
    tables_->names[kFinPdv] = u"Bar Sol";
    FinanceTermRow percent{u"M1", u"Cerveza 33", financeDec("12.5"), u"%", financeDec("1"), u"CAJ",
                           finDay(2026, 1, 1), finDay(2026, 6, 30)};
    // The counterpart to the row above: a unit longer than three characters, and neither the
    // quantity nor the unit it refers to.
    FinanceTermRow units{u"M2", u"Barril", financeDec("3"), u"CAJAS", std::nullopt, std::nullopt,
                         finDay(2026, 1, 1), finDay(2026, 6, 30)};
    tables_->terms[kFinPdv] = {percent, units};
    auto s = show(std::make_shared<CondicionesComercialesViewController>(kFinPdv));
    EXPECT_EQ(s->title(), u"Cond. Comeriales: Bar Sol");
    ASSERT_EQ(s->numberOfRows(0), 2);
    EXPECT_EQ(s->cell({0, 0}).texts, (std::vector<std::u16string>{u"M1", u"Cerveza 33", u"12,50     %", u"1",
                                                                 u" CAJ", u"01/01/2026 - 30/06/2026"}));
    // "CAJAS" is cut to "CAJ". The fifth column puts a blank before its unit, and that blank stays
    // when there is no unit.
    const auto second = s->cell({0, 1}).texts;
    EXPECT_EQ(second[2], u"3,00 CAJ ");
    EXPECT_EQ(second[3], u"") << "without _BY the column stays empty";
    EXPECT_EQ(second[4], u" ") << "without MAT_UNIT only the blank";
    // The next read fails. Unlike a read that finds nothing, this raises an alert, yet the rows on
    // screen are kept in both cases.
    tables_->failing = true;
    s->viewDidAppear();
    waitFor(*s);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown().back().spec.title, u"Error");
    EXPECT_EQ(s->numberOfRows(0), 2) << "the rows of the earlier load stay";
}

TEST_F(FinanceScreenTest, TheRappelPageSheetOpensItsDetailAndAceptarClosesItWhole) {
    tables_->names[kFinPdv] = u"Bar Sol";
    tables_->rappelRows[kFinPdv] = {{u"R-1", u"Volumen anual", finDay(2026, 1, 1), finDay(2026, 12, 31), u"Anual"},
                                    {u"R-2", u"Sin líneas", finDay(2026, 1, 1), std::nullopt, u"Mensual"}};
    // Lines are stored under the partner and the agreement joined by "/". R-2 has no entry, so its
    // detail has nothing to show.
    tables_->lines[std::u16string(kFinPdv) + u"/R-1"] = {
        {u"M1", u"Cerveza 33", financeDec("2"), u"%", financeDec("100"), u"HL", std::nullopt, std::nullopt}};
    auto conditions = show(std::make_shared<CondicionesComercialesViewController>(kFinPdv));
    conditions->tapRightButton();
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_EQ(navigator_.modalRecords()[0].presentation.style, ui::ModalStyle::pageSheet);
    auto list = std::dynamic_pointer_cast<RappelViewController>(navigator_.modals().back());
    ASSERT_TRUE(list);
    waitFor(*list);
    EXPECT_EQ(list->title(), u"Rappeles de Bar Sol");
    ASSERT_EQ(list->numberOfRows(0), 2);
    EXPECT_EQ(list->cell({0, 0}).accessory, ui::Accessory::disclosure);
    // The fourth text is the period, with two blanks after each date.
    EXPECT_EQ(RappelViewController::rappelTexts(list->rappelData()[0])[3], u"Desde 01/01/2026  Hasta 31/12/2026  ");

    // The lines are looked up before the detail is opened, so an agreement without any gives an
    // alert in place of an empty screen. As the list holds every alert of the test, none of the
    // loads before raised one.
    list->tapRow({0, 1});
    EXPECT_EQ(alertMessages(), std::vector<std::u16string>{u"Información / No hay información sobre este acuerdo"});
    EXPECT_EQ(navigator_.modals().size(), 1u) << "nothing pushed";

    list->tapRow({0, 0});
    // The list and its detail count as two entries of the same sheet; the closing steps below are
    // told apart by this number.
    ASSERT_EQ(navigator_.modals().size(), 2u);
    auto detail = std::dynamic_pointer_cast<RappelDetailViewController>(navigator_.modals().back());
    ASSERT_TRUE(detail);
    waitFor(*detail);
    EXPECT_EQ(detail->title(), u"Condiciones de Rappel: R-1");
    EXPECT_EQ(detail->leftButtonTitle(), u"Atrás") << "the list's title while the detail is shown";
    EXPECT_EQ(detail->header(0)->title, u"Volumen anual");
    EXPECT_EQ(detail->cell({0, 0}).texts[2], u"2,00     %");

    // Back removes the detail alone. The list then appears again and loads again, hence the wait
    // before its title is read.
    detail->tapLeftButton();
    waitFor(*list);
    EXPECT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(list->title(), u"Rappeles de Bar Sol") << "back on the list: read again, with its name";

    // The detail is opened a second time because the first was closed with the other button.
    list->tapRow({0, 0});
    detail = std::dynamic_pointer_cast<RappelDetailViewController>(navigator_.modals().back());
    ASSERT_TRUE(detail);
    detail->tapRightButton();
    EXPECT_TRUE(navigator_.modals().empty()) << "Aceptar closes the page sheet, not only the detail";
}

TEST_F(FinanceScreenTest, ConsultingOpensThePaymentsInAPageSheet) {
    auto s = situation();
    EXPECT_EQ(s->leftButtonTitle(), u"Consultar");
    EXPECT_EQ(s->rightButtonTitle(), u"Cond. Pagos y Bloqueos");
    s->tapRightButton();
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_EQ(navigator_.modalRecords()[0].screen->className(), u"pagosBloqueosViewController");
    auto payments = std::dynamic_pointer_cast<pagosBloqueosViewController>(navigator_.modals().back());
    waitFor(*payments);
    // The left button closes this screen, whereas on the financial screen underneath it starts a
    // query.
    payments->tapLeftButton();
    EXPECT_TRUE(navigator_.modals().empty()) << "Atrás dismisses the page sheet";
}

}  // namespace
}  // namespace app
