/*
 * Turns an agreement's dates, amounts and type into list membership and light levels. The levels
 * are ordered grey, green, amber, red, so a combined light is simply the greatest one. The date
 * tests isRecent and isInForce decide whether a figure is judged at all, and the level functions
 * then compare its truncated value with the limits above. The screen's lights need an agreement in
 * force, while the cards' lights need only a recent one.
 */
#include "app/dashboards/PDVAAEERules.h"

#include <cmath>

#include "app/dashboards/XoCTRules.h"
#include "app/shell/AppContext.h"
#include "platform/time/Calendar.h"

namespace app::aaee {

namespace {

constexpr long long kAmountRedAbove = 11999;
constexpr long long kAmountGreenBelow = 6000;
constexpr long long kProfitGreenAbove = -29;
constexpr int kScreenProfitRedBelow = -70;
constexpr int kCardProfitRedBelow = -50;
constexpr int kRecentMonths = 6;

bool aaeeIsType(const Agreement& a, std::u16string_view type) {
    return a.tipo && *a.tipo == type;
}

}  // namespace

bool isLive(const Agreement& a) {
    if (!a.statAcuer)
        return false;
    const auto& s = *a.statAcuer;
    return s == u"A" || s == u"B" || s == u"C" || s == u"E";
}

// An agreement without a status passes both this test and listedAsHistoric, so the two lists
// overlap and their sizes must not be added.
bool listedAsLive(const Agreement& a) {
    return !a.statAcuer || a.statAcuer->empty() || isLive(a);
}

bool listedAsHistoric(const Agreement& a) {
    return !isLive(a);
}

bool listedOnTermsTab(const Agreement& a) {
    return listedAsLive(a);
}

// No end date counts as recent. The limit day itself is included: with today 15 July, an end on 15
// January is recent and one on 14 January is not.
bool isRecent(const Agreement& a, platform::Date today) {
    if (!a.fechaFin || *a.fechaFin >= today)
        return true;
    return !(*a.fechaFin < ct::addCalendar(today, -kRecentMonths, 0));
}

// A missing start date means not in force, however recent the agreement is.
bool isInForce(const Agreement& a, platform::Date today) {
    return a.fechaIni && !(today < *a.fechaIni) && isRecent(a, today);
}

long long wholeNumber(const CTDecimal& value) {
    // NaN has to be caught here, because converting it to an integer is undefined.
    if (!value || value->isNaN())
        return 0;
    return static_cast<long long>(std::trunc(value->toDouble()));
}

// Truncation comes before the comparison: 11999.99 becomes 11999 and stays amber, 12000 is red,
// 6000 is amber and 5999.99 is green.
int amountLevel(const CTDecimal& impAcPro) {
    const long long v = wholeNumber(impAcPro);
    if (v > kAmountRedAbove)
        return red;
    if (v < kAmountGreenBelow)
        return green;
    return amber;
}

int amountLight(const Agreement& a, platform::Date today) {
    return isInForce(a, today) ? amountLevel(a.impAcPro) : grey;
}

// No date test applies here, so an ended agreement still shows its unpaid instalments: 0 or
// missing is green, 3 amber, 4 red.
int unpaidLight(const Agreement& a) {
    const long long v = a.cuotasImpagadas.value_or(0);
    if (v > 3)
        return red;
    return v != 0 ? amber : green;
}

// With redBelow -70, -71 is red, -70 to -29 amber and -28 green. Truncation goes toward zero, so
// -70.9 counts as -70 and is amber.
int profitabilityLevel(const CTDecimal& rentabilidad, int redBelow) {
    const long long v = wholeNumber(rentabilidad);
    if (v < redBelow)
        return red;
    if (v > kProfitGreenAbove)
        return green;
    return amber;
}

int profitabilityLight(const Agreement& a, platform::Date today) {
    return isInForce(a, today) ? profitabilityLevel(a.rentabilidad, kScreenProfitRedBelow) : grey;
}

CTDate lastAmortisation(const std::vector<AgreementProfit>& profits) {
    CTDate latest;
    for (const auto& p : profits)
        if (p.mes && (!latest || *latest < *p.mes))
            latest = p.mes;
    return latest;
}

// Only year and month are compared. With today in May, May and April are green, March is amber,
// and any other month, a later one included, is red.
int lastAmortisationLight(const CTDate& month, platform::Date today) {
    if (!month)
        return grey;
    const platform::Calendar calendar(AppContext::current().zone());
    const auto m = calendar.components(*month);
    const auto now = calendar.components(today);
    const auto before = calendar.components(ct::addCalendar(today, -1, 0));
    const auto twoBefore = calendar.components(ct::addCalendar(ct::addCalendar(today, -1, 0), -1, 0));
    if (!m || !now || !before || !twoBefore)
        return red;
    const auto same = [&m](const platform::DateComponents& c) { return c.year == m->year && c.month == m->month; };
    if (same(*now) || same(*before))
        return green;
    if (same(*twoBefore))
        return amber;
    return red;
}

bool hasAmountLight(const Agreement& a) {
    return aaeeIsType(a, u"YFPE") || aaeeIsType(a, u"ZPEX");
}
bool hasUnpaidLight(const Agreement& a) {
    return aaeeIsType(a, u"YPRA");
}
bool hasProfitabilityLight(const Agreement& a) {
    // An agreement without a type also passes, since it matches no type name.
    return !aaeeIsType(a, u"YPRA");
}
bool hasLastAmortisationLight(const Agreement& a) {
    return hasAmountLight(a) || hasUnpaidLight(a);
}

// An agreement that has not started yet is coloured here, though amountLight would give it grey.
int cardAmountLight(const Agreement& a, platform::Date today) {
    return isRecent(a, today) ? amountLevel(a.impAcPro) : grey;
}

int cardProfitabilityLight(const Agreement& a, platform::Date today) {
    return isRecent(a, today) ? profitabilityLevel(a.rentabilidad, kCardProfitRedBelow) : grey;
}

// Takes the amount of each recent agreement whatever its type, unlike overallLight, which asks the
// has...Light rules first. An empty list, or one with old agreements only, gives grey.
int cardsOverallLight(const std::vector<Agreement>& list, platform::Date today) {
    int level = grey;
    for (const auto& a : list) {
        if (!isRecent(a, today))
            continue;
        const int l = amountLevel(a.impAcPro);
        if (l == red)
            return red;
        level = l > level ? l : level;
    }
    return level;
}

}  // namespace app::aaee
