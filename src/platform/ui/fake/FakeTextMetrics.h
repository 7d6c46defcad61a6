// Text metrics with round numbers for logic tests: every UTF-16 code unit advances half the font's size (bold:
// six tenths), and lines are the font's size plus 4 points apart.
#pragma once

#include "platform/ui/TextLayout.h"

namespace ui::fake {

class FakeTextMetrics final : public TextMetrics {
  public:
    double width(std::u16string_view text, const FontSpec& font) const override;
    double lineHeight(const FontSpec& font) const override { return font.size + 4; }
};

}  // namespace ui::fake
