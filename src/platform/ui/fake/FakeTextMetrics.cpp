/*
 * Width grows linearly with length: three units at size 10 measure 15, bold 18.
 */
#include "platform/ui/fake/FakeTextMetrics.h"

namespace ui::fake {

double FakeTextMetrics::width(std::u16string_view text, const FontSpec& font) const {
    return static_cast<double>(text.size()) * font.size * (font.bold ? 0.6 : 0.5);
}

}  // namespace ui::fake
