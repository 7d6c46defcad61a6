// PDVAAEERules: the traffic lights of the special agreements. A light is a level from 0 to 3 (grey, green,
// amber, red), drawn with the image at that index of lightImages(); a combined light takes the greatest level.
// Figures are taken as whole numbers, truncated; a missing figure counts as 0.
//
// Two rule sets: the special agreements screen's (an in-force test, profitability limit -70) and the
// dashboard's cards (recent agreements only, profitability limit -50).
//
// Threads: any.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/dashboards/XoCTStore.h"

namespace app::aaee {

enum Light : int { grey = 0, green = 1, amber = 2, red = 3 };

inline constexpr std::array<const char16_t*, 4> kLightImages{u"3gris", u"3verde.png", u"3ambar.png", u"3rojo.png"};
inline const char16_t* lightImage(int level) {
    return kLightImages[static_cast<std::size_t>(level < 0 ? 0 : level > 3 ? 3 : level)];
}

// STAT_ACUER "A", "B", "C" or "E".
bool isLive(const Agreement& a);
// Listed under "Vivos": live, or without a status (absent or empty); under "Históricos": not live.
bool listedAsLive(const Agreement& a);
bool listedAsHistoric(const Agreement& a);
// Listed on the commercial-terms tab: no status, or one of "A", "B", "C", "E" and "".
bool listedOnTermsTab(const Agreement& a);

// `today` is today's day as a date column holds it (todayAsStoredDay()), as the agreements' dates are.
// Ended at most six calendar months before `today`, or not ended.
bool isRecent(const Agreement& a, platform::Date today);
// In force: started (on or before today) and recent.
bool isInForce(const Agreement& a, platform::Date today);

long long wholeNumber(const CTDecimal& value);

// Levels of the special agreements screen.
int amountLight(const Agreement& a, platform::Date today);         // in force only; IMPACPRO
int amountLevel(const CTDecimal& impAcPro);                        // the thresholds, without the in-force test
int unpaidLight(const Agreement& a);                               // CUOATIMAPG
int profitabilityLight(const Agreement& a, platform::Date today);  // in force only; RENTABILIDAD, limit -70
int profitabilityLevel(const CTDecimal& rentabilidad, int redBelow);
// The latest month of the profitability rows, or none.
CTDate lastAmortisation(const std::vector<AgreementProfit>& profits);
int lastAmortisationLight(const CTDate& month, platform::Date today);

// The agreement types' rules.
bool hasAmountLight(const Agreement& a);            // YFPE, ZPEX
bool hasUnpaidLight(const Agreement& a);            // YPRA
bool hasProfitabilityLight(const Agreement& a);     // every type but YPRA
bool hasLastAmortisationLight(const Agreement& a);  // YFPE, ZPEX, YPRA

// The overall light of the listed live agreements, in list order, stopping at red. `profitsOf` gives the
// profitability rows of an agreement number.
template <typename ProfitsOf>
int overallLight(const std::vector<Agreement>& list, platform::Date today, ProfitsOf&& profitsOf) {
    int level = grey;
    for (const auto& a : list) {
        const auto raise = [&level](int l) { level = l > level ? l : level; };
        if (hasAmountLight(a))
            raise(amountLight(a, today));
        if (hasUnpaidLight(a))
            raise(unpaidLight(a));
        if (hasProfitabilityLight(a))
            raise(profitabilityLight(a, today));
        if (hasLastAmortisationLight(a))
            raise(lastAmortisationLight(lastAmortisation(profitsOf(a.codAcuer)), today));
        if (level == red)
            break;
    }
    return level;
}

// The dashboard's cards: both lights grey for an old agreement.
int cardAmountLight(const Agreement& a, platform::Date today);
int cardProfitabilityLight(const Agreement& a, platform::Date today);
// The dashboard's overall amount light over the recent agreements, stopping at red.
int cardsOverallLight(const std::vector<Agreement>& list, platform::Date today);

}  // namespace app::aaee
