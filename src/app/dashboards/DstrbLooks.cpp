/*
 * Builds the header and cell models that the distributor tables display, with fonts and text
 * colour taken from the company theme.
 */
#include "app/dashboards/DstrbLooks.h"

#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"

namespace app {

ui::HeaderModel dstrbFlatHeader(std::u16string title, double width) {
    CustomFlatHeader h({0, 0, width, kDstrbFlatHeaderHeight});
    // The title is copied into the drawing before it is moved into the model; in the other order
    // the header could be drawn without its text.
    h.setTitle(title);
    ui::HeaderModel m;
    m.title = std::move(title);
    m.height = kDstrbFlatHeaderHeight;
    m.drawing = h.draw();
    return m;
}

ui::CellModel dstrbValueCell(std::u16string title, std::u16string value, double height) {
    ui::CellModel c;
    c.texts = {std::move(title), std::move(value)};
    c.font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    c.selectable = false;
    c.height = height;
    return c;
}

}  // namespace app
