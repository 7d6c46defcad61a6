// The sales dashboards' reading: the period codes chosen from the figures present, and the two lists of lines
// built from the period rows, each run of one code closed by its total and the whole list by the point-of-sale
// total. A run is a stretch of consecutive rows with one code: a code that comes back after another starts a new
// run. The previous code starts as "00", so a run coded "00" after the first gets no total unless it is the last
// one; a first run coded "00" is closed like any other.
//
// The figures come through SalesFigureSource (KolvaSalesFigures reads the KOLVA entities; tests give tables).
//
// Threads: the reading runs on the dashboard's background thread; nothing here touches a screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/SalesRows.h"

namespace app {

// Which list: the beer articles grouped by brand, or the non-beer brands grouped by category.
enum class SalesKind { beer, nonBeer };

// The period a reading shows: a month code and, for the daily figures, a day code.
struct SalesPeriodCodes {
    std::optional<std::u16string> month;
    std::optional<std::u16string> day;
    // The month under which the year-to-date beer figures are stored (monthly only).
    std::optional<std::u16string> accumMonth;
};

// The greatest period code of a kind: `hasRow` false when the query gave no row, `value` absent when its value
// was null (no figures).
struct LastPeriod {
    bool hasRow = false;
    std::optional<std::u16string> value;
};

class SalesFigureSource {
  public:
    virtual ~SalesFigureSource() = default;
    virtual SalesPeriod period() const = 0;
    // The NAME of the point of sale's head row, if any.
    virtual std::optional<std::u16string> pointOfSaleName(const std::u16string& key) = 0;
    // Monthly beer: the greatest CODIGMES when the point of sale has article rows, else nothing.
    virtual std::optional<std::u16string> lastBeerMonth(const std::u16string& key) = 0;
    // Monthly: the latest CODIGMES of the point of sale's year-to-date article rows (one keyed statement).
    virtual std::optional<std::u16string> accumMonth(const std::u16string& key) = 0;
    // Monthly non-beer, and both kinds daily (month code followed by day code): the maximum query.
    virtual LastPeriod lastPeriod(const std::u16string& key, SalesKind kind) = 0;
    // The period rows of the codes, in the finder's order.
    virtual std::vector<SalesFigureRow> periodRows(const std::u16string& key, SalesKind kind,
                                                   const SalesPeriodCodes& codes) = 0;
    // The year-to-date rows that match a period row (monthly beer: the query on the year-to-date month, every row
    // it finds; the others: the finder's first row or none).
    virtual std::vector<SalesFigureRow> accumRows(const SalesFigureRow& row, SalesKind kind,
                                                  const SalesPeriodCodes& codes) = 0;
    // The total rows (brand or category) for a period row's code and month: monthly beer every brand row of the
    // point of sale and month (the reading keeps those whose code contains the row's); the others the finder's
    // first row or none.
    virtual std::vector<SalesFigureRow> totalRows(const SalesFigureRow& row, SalesKind kind) = 0;
    // The year-to-date rows of a total row (monthly beer: the query on the year-to-date month; else the finder).
    virtual std::vector<SalesFigureRow> totalAccumRows(const SalesFigureRow& total, SalesKind kind,
                                                       const SalesPeriodCodes& codes) = 0;
};

// The monthly brand totals are found by containment: brand "12" also brings "123", and a point-of-sale row
// coded "-" every brand row whose code contains "-".
bool totalMatches(const std::u16string& totalCode, const std::u16string& rowCode);

// A year-to-date lookup: monthly beer takes the row only when exactly one was found, the others the first.
std::optional<SalesFigureRow> chosenAccum(const std::vector<SalesFigureRow>& rows, bool onlyWhenSingle);

// Builds the list of one kind: lines, a total after each run and the point-of-sale total at the end.
std::vector<SalesLine> readSalesLines(SalesFigureSource& source, const std::u16string& key, SalesKind kind,
                                      const SalesPeriodCodes& codes);

// The codes a dashboard shows, chosen as it comes on screen (on its reading thread). `todayMonth` is today "yyyyMM",
// `todayDay` today "dd". Monthly non-beer is chosen only when `withNonBeer` (company mode VOQ).
struct SalesCodes {
    SalesPeriodCodes beer;
    SalesPeriodCodes nonBeer;
};
SalesCodes chooseSalesCodes(SalesFigureSource& source, const std::u16string& key, bool withNonBeer,
                            const std::u16string& todayMonth, const std::u16string& todayDay,
                            const SalesCodes& previous = {});

}  // namespace app
