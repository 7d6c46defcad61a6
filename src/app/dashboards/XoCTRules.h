// XoCTRules: the rules the commercial-terms screens share: reading a typed number, the typing rules of the
// editor's fields, the policy state of a line, the threshold order of the editor's lookup and the number texts.
//
// Threads: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboards/XoCTStore.h"

namespace app::ct {

inline constexpr char16_t kDentro[] = u"Dentro de política";
inline constexpr char16_t kFuera[] = u"Fuera de política";
inline constexpr char16_t kAny[] = u"*";
inline constexpr char16_t kAwaitingApproval[] = u"F";
// The comment takes new characters while shorter than this.
inline constexpr std::size_t kCommentLimit = 256;

// A typed number: every "." removed, "," made ".", then its leading number ("1.234,5" reads 1234.5; a text that
// does not start with a number reads 0).
platform::Decimal readTypedNumber(std::u16string_view text);
// The text handed to the line: "." removed and "," made "." ("1.234,5" gives "1234.5").
std::u16string typedToPlain(std::u16string_view text);
// A plain text ("." decimal point) read as the line's single-precision value; missing or unreadable gives 0.
platform::Decimal readSinglePrecision(const std::optional<std::u16string>& text);
// Whether a field of numbers takes an edit inserting `inserted`: a deletion, or a text holding a digit or ",".
bool numberFieldAccepts(std::u16string_view inserted);
// Whether the comment, now `current` long, takes an edit inserting `inserted`.
bool commentAccepts(std::size_t currentLength, std::u16string_view inserted);

// "Fuera de política" when |discount| > threshold (single precision, absent as 0), else "Dentro de política".
std::u16string policyState(const CTDecimal& discount, const CTDecimal& threshold);
// The editor's state of a typed discount against a threshold: within when discount <= threshold.
std::u16string typedPolicyState(const platform::Decimal& discount, const CTDecimal& threshold);

// Exactly two decimals ("12,50"); absent gives "".
std::u16string twoDecimals(const CTDecimal& value);
std::u16string oneDecimal(const CTDecimal& value);
// "12,50 %", "0,30 L"; "" without a discount.
std::u16string discountText(const CTDecimal& discount, const CTText& unit);
// The state column of a line: "Pdte. Aprobación" or "Activo" (lines screen); "Pendiente de Aprobación" or
// "Activo" (commercial-terms tab).
std::u16string lineStateShort(const CTLine& line);
std::u16string lineStateLong(const CTLine& line);
bool awaitingApproval(const CTText& status);

// Whether a threshold row matches the keys (each equal or "*").
bool thresholdMatches(const CTThreshold& t, const std::u16string& manager, const std::u16string& containerId,
                      const std::u16string& markId, const std::u16string& formatId, const std::u16string& frente);
// The lookup's order: FORMAT_ID, MARK_ID, CONTAINER_ID, FRENTE, MANAGER, each descending ("*" sorts before
// letters and digits, so a specific value comes first).
void orderThresholdsForLookup(std::vector<CTThreshold>& rows);
// The thresholds sheet's order: MANAGER, CONTAINER_ID, MARK_ID, FORMAT_ID, each descending.
void orderThresholdsForSheet(std::vector<CTThreshold>& rows);

// Hierarchy rows reduced to the first of each name (`level` 0 container, 1 segment, 2 mark, 3 format).
std::vector<CTHierarchy> distinctByName(const std::vector<CTHierarchy>& rows, int level);
std::u16string hierarchyName(const CTHierarchy& row, int level);

// Whether two instants fall on the same day of the calendar of the application's zone.
bool sameDay(platform::Date a, platform::Date b);
// The instant `months` calendar months (negative: back) and `days` days from `date`, in the application's zone.
platform::Date addCalendar(platform::Date date, int months, int days);
// "dd/MM/yyyy" in the application's zone; absent gives "".
std::u16string formatDay(const CTDate& date);

}  // namespace app::ct
