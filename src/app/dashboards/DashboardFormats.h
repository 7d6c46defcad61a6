// The dashboards' number formats: figures written in es_ES ("." groups thousands in threes, "," before the
// decimals, at least one integer digit), with a fixed number of decimals rounded half to even, through ICU. The
// sales tables receive their figures as plain texts ("-3.50000000") and read them back with numberFromString;
// the other tables format the rows' decimals directly.
//
// Threads: any (the ICU formatters are immutable once made).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/decimal/Decimal.h"
#include "platform/ui/Color.h"

namespace app {

// Reads a figure text as the row models write it: an optional "-", digits (groups may be separated by ","),
// optionally "." and decimals. Anything else, the empty text included, reads as nothing.
std::optional<platform::Decimal> numberFromString(std::u16string_view text);

// The number with `decimals` fraction digits ("1.234.568", "1.234,57", "-3,5"). NaN gives the empty text.
std::u16string formatNumber(const platform::Decimal& value, int decimals);
// As formatNumber; absent gives the empty text.
std::u16string formatNumber(const std::optional<platform::Decimal>& value, int decimals);
// The number followed by " %", or the empty text when there is no number.
std::u16string formatPercent(const std::optional<platform::Decimal>& value, int decimals);

// A figure text (row-model field) formatted with `decimals`, or "" when it does not read.
std::u16string formatFigure(const std::optional<std::u16string>& text, int decimals);
// A figure text as a percentage ("-3,5 %"), or "" when it does not read.
std::u16string formatFigurePercent(const std::optional<std::u16string>& text, int decimals);

// The colour of a percentage-change cell on a data row: red for a negative number; `otherwise` (black) for zero,
// positive and absent.
ui::Color variationColor(const std::optional<platform::Decimal>& value, ui::Color otherwise);
inline constexpr ui::Color kNegativeRed = ui::Color::rgb(200, 0, 0);  // pure red does not read on white (4.0:1)
// The same cell on a total row's dark grey, where neither that red nor black reads: a light red for a negative
// number, the row's white otherwise.
ui::Color totalVariationColor(const std::optional<platform::Decimal>& value);
inline constexpr ui::Color kNegativeRedOnTotal = ui::Color::rgb(255, 150, 150);

// A text read as a whole number from its leading digits (an optional sign first), 0 when there are none, written
// as a plain integer: the product code column ("0012" shows 12, "AB1" shows 0).
std::u16string leadingInteger(std::u16string_view text);

}  // namespace app
