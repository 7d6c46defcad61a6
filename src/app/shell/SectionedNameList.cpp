/*
 * Builds the title header and the search field as models for the table screens, both sized from
 * the menu pane's width.
 */
#include "app/shell/SectionedNameList.h"

#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"

namespace app {

ui::HeaderModel sectionedListHeader(const std::u16string& title) {
    ui::HeaderModel h;
    h.title = title;
    ui::DisplayList d;
    d.fillRect({0, 0, ui::kMasterWidth, h.height}, XoColorSelector::colorForTitles());
    // The 30 taken off the width leaves 15 on each side of the title.
    d.text({15, 0, ui::kMasterWidth - 30, h.height}, h.title, XoColorSelector::fontForTextWithSize(18),
           XoColorSelector::colorForTextOnTitles());
    h.drawing = std::move(d);
    return h;
}

ui::TextFieldModel sectionedListSearchField(std::u16string id, std::u16string text, std::u16string placeholder) {
    ui::TextFieldModel f;
    f.id = std::move(id);
    f.text = std::move(text);
    f.placeholder = std::move(placeholder);
    f.role = ui::TextFieldRole::search;
    // Starting at 150 and 150 narrower than the pane, it ends at the pane's right edge.
    f.frame = {150, 0, ui::kMasterWidth - 150, 50};  // beside the filter button
    return f;
}

}  // namespace app
