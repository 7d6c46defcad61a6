// The look the distributor screens share: the flat section header of the company colour and the cell with a
// title on the left and a value on the right.
#pragma once

#include <string>

#include "platform/ui/Navigator.h"
#include "platform/ui/Table.h"

namespace app {

inline constexpr double kDstrbFlatHeaderHeight = 50;
inline constexpr int kDstrbFontSize = 18;

// A flat header 50 points high with the title centred in white.
ui::HeaderModel dstrbFlatHeader(std::u16string title, double width = ui::kDetailWidth);
// Title in the theme's text colour, value in black, both in the theme font of size 18; no highlight.
ui::CellModel dstrbValueCell(std::u16string title, std::u16string value, double height);

}  // namespace app
