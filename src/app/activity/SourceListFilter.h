// SourceListFilter: the rows of the planner's list of unplanned activities and the search by filters that
// rebuilds it. Criteria combine by conjunction; texts match anywhere regardless of case; the date criterion
// looks at the start of the allowed planning range.
//
// Threads: any, one at a time for each instance; the name queries are called on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Date.h"
#include "platform/time/DateFormatter.h"
#include "platform/time/TimeZone.h"

namespace app {

// The date criterion.
enum class SourceDateFilter : int64_t { none = -1, past = 0, currentWeek = 1, future = 2 };

struct SourceCriteria {
    std::optional<std::u16string> localidad, cp, distrib, nomPdv, nomGC, appGC;
    SourceDateFilter fecha = SourceDateFilter::none;

    // Whether applying them rebuilds the list: a text criterion or a date criterion is set.
    bool anySet() const;
};

// An unplanned activity with what the criteria read of its partner.
struct SourceCandidate {
    std::u16string id;
    std::optional<std::u16string> bpName;  // the row's "BP_NAME"
    std::u16string description;            // ACTVT_DESC
    std::optional<std::u16string> typeText;
    std::optional<std::u16string> resellerName;
    std::optional<platform::Date> dateMaxIni, dateMaxFin;
    bool pointOfSale = false;                               // BP_ROL "ZCRPDV"
    std::optional<std::u16string> city, postalCode;         // of its point of sale's head, or else of its reseller
    std::optional<std::u16string> gcFirstName, gcLastName;  // of its point of sale
};

// The texts of a row.
struct SourceRowTexts {
    std::u16string title;
    std::u16string type;
    std::optional<std::u16string> reseller;
    std::u16string dates;  // "dd/MM/yyyy - dd/MM/yyyy", or "Creación Manual"
};

class SourceListFilter {
  public:
    // The ids of the unplanned activities at partners whose name matches a LIKE pattern (the filter asks for
    // "%text%"), in the query's order.
    using NameQuery = std::function<std::vector<std::u16string>(const std::u16string& text)>;

    SourceListFilter(const platform::TimeZone& zone, NameQuery distributorQuery, NameQuery pointOfSaleQuery);

    SourceRowTexts rowTexts(const SourceCandidate& c) const;

    // The candidates (in the base query's order) that meet the criteria. `now` and the week window serve the
    // date criterion.
    std::vector<SourceCandidate> apply(const SourceCriteria& criteria, const std::vector<SourceCandidate>& all,
                                       platform::Date now, platform::Date weekFirst, platform::Date weekLast) const;

  private:
    // A day as the rows show it, formatted once: the rows of a list share few days.
    const std::u16string& dayText(platform::Date day) const;

    platform::TimeZone zone_;
    // Made once: a list of thousands of rows formats two days per row.
    std::optional<platform::DateFormatter> dayFormatter_;
    mutable std::unordered_map<double, std::u16string> dayTexts_;
    NameQuery distributorQuery_;
    NameQuery pointOfSaleQuery_;
};

}  // namespace app
