// The potential-volume lists of a point of sale: the hierarchy names that order them (XoProp, XoComp), the two
// ordered lists the screen shows, the totals in the screen's number format, the volume texts and the dump of the
// accumulated sales into the own lines of type "1".
//
// Order: own lines of type "1" first, then the others; each group by container type, segment and brand grouping
// of its category, ignoring case; competitor lines by the format's container type, the material's segment and
// brand grouping. A line whose category has no hierarchy row has nil names, and a nil name sorts before every
// text (so such lines come first in their group); equal lines keep their stored order.
//
// Threads: main thread (the store's thread); the text functions are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/decimal/Decimal.h"
#include "app/pdv/PdvVolumeStore.h"

namespace app {

// The type of an own line.
inline constexpr char16_t kVolTypeDistributor[] = u"1";
inline constexpr char16_t kVolTypeParallel[] = u"2";

// "1.234,50": at least one integer digit, exactly two decimals (halves to the even digit), "," as decimal and "."
// as grouping separator in groups of three.
std::u16string formatLitres(double value);
// A formatted total read back: every "." removed, "," turned into ".", read as a number (0 when it is none).
double parseLitres(std::u16string_view text);
// The leading number of a text (blanks skipped, sign, digits, one ".", an exponent), as the platform's float value
// of a string reads it; 0 when the text does not start with a number.
float floatValue(std::u16string_view text);
// The same leading number kept as the decimal typed ("123.45" stays 123.45, where the float is 123.44999695); 0
// when the text does not start with a number.
platform::Decimal decimalValue(std::u16string_view text);
// The volume as the change sheet shows it: its plain decimal text with the point turned into a comma; "0" without
// a value.
std::u16string volumeEditText(const std::optional<double>& vol);

// The names of one own category, for ordering.
struct XoProp {
    OptText CONTAINER, SEGMENT, MARK;
    std::int64_t SK = 0;
    // initWithCid:withSK: the first hierarchy row with that CATEGORY_ID; without one the names stay nil.
    static XoProp make(std::u16string_view cid, std::int64_t sk, const std::vector<OwnCategoryRow>& categories);
};

// The names of one competitor line, for ordering.
struct XoComp {
    OptText COMP_FORMAT, COMP_MAT, MARK, SEGMENT;
    std::int64_t SK = 0;
    // initWithCOMP_FORMAT:withCOMP_MAT:withMARK:withSK:withS: COMP_MAT and SEGMENT from the first material row of
    // `mat`, COMP_FORMAT (its container type) from the first format row of `format`; MARK as given.
    static XoComp make(std::u16string_view format, std::u16string_view mat, OptText mark, std::int64_t sk,
                       const std::vector<CompFormatRow>& formats, const std::vector<CompMatRow>& materials);
};

// Ascending, ignoring case; nil before any text.
int compareNames(const OptText& a, const OptText& b);

// The own lines in display order (type "1" first), every given row kept.
std::vector<VolOwnRow> orderOwnLines(const std::vector<VolOwnRow>& rows, const std::vector<OwnCategoryRow>& cats);
std::vector<VolCompRow> orderCompLines(const std::vector<VolCompRow>& rows, const std::vector<CompFormatRow>& formats,
                                       const std::vector<CompMatRow>& materials);
// The accumulated rows in the report's order (container type, segment, brand grouping of their category).
std::vector<VolAccumRow> orderAccumRows(const std::vector<VolAccumRow>& rows, const std::vector<OwnCategoryRow>& cats);

struct VolumeLists {
    std::vector<VolOwnRow> dProp;   // without deleted lines and lines with an empty CAT_PROP
    std::vector<VolCompRow> dComp;  // without deleted lines and lines with an empty CAT_COMP_FORMAT
};
// createDataForContainer: both lists afresh from the store, ordered and filtered.
VolumeLists buildVolumeLists(PdvVolumeStore& store, const std::u16string& key);

// Totals, formatted. Own and competitor totals add the volumes in single precision (a missing one adds 0).
std::u16string totalOwn(const std::vector<VolOwnRow>& rows);
std::u16string totalComp(const std::vector<VolCompRow>& rows);
std::u16string totalOfTotals(std::u16string_view own, std::u16string_view comp);
// All twelve months of every row, in double precision.
std::u16string totalAccum(const std::vector<VolAccumRow>& rows);
// The three totals of the data view: own, competitor, all.
std::vector<std::u16string> dataTotals(const VolumeLists& lists);

// The twelve months of one row in single precision (a missing month adds 0).
float accumSum(const VolAccumRow& row);

// dumpData without the screen: each accumulated row's twelve-month sum goes into the type-"1" own line of its
// category (found in the own lines read once at the start, deleted ones included): created when there is none;
// an equal volume on a deleted line withdraws the deletion; a different volume is written over a pending line
// (updateCore) or recorded by UPDATE_PDV_VOLPOT_OWN, whose failure skips that row. Type-"2" lines are never
// touched.
void dumpAccumulated(PdvVolumeStore& store, const std::u16string& key);

}  // namespace app
