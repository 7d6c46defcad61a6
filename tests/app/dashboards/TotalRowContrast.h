// Whether the texts of a dashboard's total row read on its grey: every label against both ends of every ground
// gradient of the row, by the relative-luminance contrast of body text (4.5:1).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/text/Utf.h"
#include "platform/ui/DisplayList.h"

namespace app::testing {

inline double relativeLuminance(const ui::Color& c) {
    const auto channel = [](double v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

inline double contrastRatio(const ui::Color& a, const ui::Color& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline void expectTextsReadOnTheirGround(const ui::DisplayList& row, const char* what) {
    const auto grounds = row.all<ui::DrawGradient>();
    ASSERT_FALSE(grounds.empty()) << what << " draws no ground";
    for (const auto& text : row.all<ui::DrawText>())
        for (const auto& g : grounds)
            for (const auto& ground : {g.start, g.end})
                EXPECT_GE(contrastRatio(text.color, ground), 4.5)
                    << what << ": «" << platform::u8(text.text) << "» on grey " << ground.red;
}

}  // namespace app::testing
