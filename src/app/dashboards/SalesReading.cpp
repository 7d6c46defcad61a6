/*
 * Turns the source's flat period rows into display lines, and picks the period codes those rows
 * are queried with. The codes from chooseSalesCodes() are passed to readSalesLines(), which goes
 * once through the rows in the order given, pairs each with its year-to-date row and has
 * insertTotals() close a run when the group code changes. No state is kept here between calls:
 * earlier codes come in as an argument.
 */
#include "app/dashboards/SalesReading.h"

#include "app/dashboards/Texts.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"

namespace app {

namespace {

constexpr char16_t kFirstPreviousCode[] = u"00";
constexpr char16_t kPointOfSaleCode[] = u"-";

// The result refers into the row, so it must not outlive it.
const std::u16string& groupCode(const SalesFigureRow& row, SalesKind kind) {
    return kind == SalesKind::beer ? row.codMarca : row.codCateg;
}

void setGroupCode(SalesFigureRow& row, SalesKind kind, const std::u16string& code) {
    (kind == SalesKind::beer ? row.codMarca : row.codCateg) = code;
}

std::u16string totalHeader(const SalesFigureRow& row, SalesKind kind) {
    const auto& desc = kind == SalesKind::beer ? row.desMarca : row.desCateg;
    return platform::format(dashboard_texts::kTotalFmt, desc.value_or(u""));
}

// Monthly beer is the case where the source may return several rows. The answer therefore does two
// jobs: it makes a year-to-date lookup demand exactly one match, and it lets insertTotals()
// continue past the first total.
bool singleOnly(const SalesFigureSource& source, SalesKind kind) {
    return source.period() == SalesPeriod::monthly && kind == SalesKind::beer;
}

SalesLine lineOf(const SalesFigureSource& source, SalesKind kind, const SalesFigureRow& row,
                 const std::optional<SalesFigureRow>& accum) {
    if (kind == SalesKind::beer)
        return InfoVenta(source.period(), row, accum);
    return InfoVentaNoCerveza(source.period(), row, accum);
}

// The totals that close the run whose last period row is `row`.
void insertTotals(SalesFigureSource& source, SalesKind kind, const SalesFigureRow& row,
                  const SalesPeriodCodes& codes, std::vector<SalesLine>& lines) {
    const bool single = singleOnly(source, kind);
    for (const auto& total : source.totalRows(row, kind)) {
        // Tested before the year-to-date query, so a total that is not shown costs no lookup.
        if (!totalMatches(groupCode(total, kind), groupCode(row, kind)))
            continue;
        const auto accum = chosenAccum(source.totalAccumRows(total, kind, codes), single);
        if (kind == SalesKind::beer) {
            InfoMarca line(source.period(), total, accum);
            line.cabeceraMarca = totalHeader(row, kind);
            lines.emplace_back(std::move(line));
        } else {
            InfoCatNoCerveza line(source.period(), total, accum);
            line.cabeceraMarca = totalHeader(row, kind);
            lines.emplace_back(std::move(line));
        }
        if (!single)
            break;  // the finders give one total at most
    }
}

}  // namespace

// The direction matters: total "123" matches row "12", but total "12" does not match row "123".
bool totalMatches(const std::u16string& totalCode, const std::u16string& rowCode) {
    return totalCode.find(rowCode) != std::u16string::npos;
}

// An absent result does not drop the line: the callers still build it, without year-to-date
// figures.
std::optional<SalesFigureRow> chosenAccum(const std::vector<SalesFigureRow>& rows, bool onlyWhenSingle) {
    if (rows.empty() || (onlyWhenSingle && rows.size() != 1))
        return std::nullopt;
    return rows.front();
}

std::vector<SalesLine> readSalesLines(SalesFigureSource& source, const std::u16string& key, SalesKind kind,
                                      const SalesPeriodCodes& codes) {
    std::vector<SalesLine> lines;
    const auto rows = source.periodRows(key, kind, codes);
    const bool single = singleOnly(source, kind);
    std::u16string previousCode = kFirstPreviousCode;
    // Points into rows, which must not change during the loop.
    const SalesFigureRow* previous = nullptr;
    bool firstRun = true;  // the run in progress is the list's first
    // Rows coded A, A, B give A, A, total of A, B: the change is noticed on the first row of the
    // next run, so the total goes in before that row's line. The last run is closed after the
    // loop.
    for (const auto& row : rows) {
        if (previous && groupCode(row, kind) != previousCode) {
            // A run coded "00" looks like the start to this rule, so a later one is closed only as the last run;
            // the first run is closed whatever its code.
            if (previousCode != kFirstPreviousCode || firstRun)
                insertTotals(source, kind, *previous, codes, lines);
            firstRun = false;
        }
        previousCode = groupCode(row, kind);
        lines.push_back(lineOf(source, kind, row, chosenAccum(source.accumRows(row, kind, codes), single)));
        previous = &row;
    }
    // Without period rows the list stays empty, with no point-of-sale total either.
    if (previous) {
        insertTotals(source, kind, *previous, codes, lines);
        SalesFigureRow whole = *previous;  // a copy: the point-of-sale code is never stored
        // With this code the routine that closes a run also closes the list; the other fields
        // remain those of the last row.
        setGroupCode(whole, kind, kPointOfSaleCode);
        insertTotals(source, kind, whole, codes, lines);
    }
    return lines;
}

SalesCodes chooseSalesCodes(SalesFigureSource& source, const std::u16string& key, bool withNonBeer,
                            const std::u16string& todayMonth, const std::u16string& todayDay,
                            const SalesCodes& previous) {
    // Starting from the earlier codes keeps a month already chosen when a query gives no row;
    // today's month is then used only if there was none.
    SalesCodes codes = previous;
    if (source.period() == SalesPeriod::monthly) {
        if (auto month = source.lastBeerMonth(key))
            codes.beer.month = std::move(month);
        // Unlike the month, this is replaced even when the query finds nothing.
        codes.beer.accumMonth = source.accumMonth(key);
        if (!codes.beer.month) {
            codes.beer.month = todayMonth;
            MBO_LOG(4, u"%@", todayMonth);
        }
        if (withNonBeer) {
            const auto last = source.lastPeriod(key, SalesKind::nonBeer);
            // A row with a null value sets today's month over an earlier one, whereas no row
            // leaves the earlier one in place.
            if (last.hasRow)
                codes.nonBeer.month = last.value.value_or(todayMonth);
            if (!codes.nonBeer.month) {
                codes.nonBeer.month = todayMonth;
                MBO_LOG(4, u"%@", todayMonth);
            }
        }
        return codes;
    }
    // Daily: the maximum is the month code followed by the day code ("yyyyMMdd").
    const auto choose = [&](SalesKind kind, SalesPeriodCodes& out) {
        const auto last = source.lastPeriod(key, kind);
        if (last.hasRow && last.value) {
            // "20240517" gives month "202405" and day "17"; a value shorter than eight characters
            // gives an empty day.
            out.month = last.value->substr(0, 6);
            out.day = last.value->size() >= 8 ? last.value->substr(6, 2) : std::u16string();
        } else if (last.hasRow) {
            out.month = todayMonth;
            out.day = todayDay;
        }
        // Reached only with no row and no earlier month; the day is left untouched.
        if (!out.month) {
            out.month = todayMonth;
            MBO_LOG(4, u"%@00", todayMonth);
        }
    };
    choose(SalesKind::beer, codes.beer);
    // Daily figures choose both kinds, whatever withNonBeer says.
    choose(SalesKind::nonBeer, codes.nonBeer);
    return codes;
}

}  // namespace app
