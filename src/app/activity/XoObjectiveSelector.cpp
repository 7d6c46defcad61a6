/*
 * Groups the objectives of one type by category and offers them both as small tables with computed
 * frames and as sections of one table. Lookups by position go through at(), which answers null
 * outside the groups. Whether a row is selected is asked of the delegate each time, so a tap reads
 * that answer, sends the opposite change and then announces it for redrawing.
 */
#include "app/activity/XoObjectiveSelector.h"

#include <algorithm>
#include <utility>

#include "app/shell/AppContext.h"
#include "platform/text/TextOps.h"
#include "platform/ui/Navigator.h"

namespace app {

std::u16string capitalizedTitle(const std::u16string& text) {
    return platform::capitalizedWords(text);
}

XoObjectiveSelector::XoObjectiveSelector(std::u16string type, CreationCatalog& catalog) : type_(std::move(type)) {
    for (auto& o : catalog.objectives(type_)) {
        auto it = std::find_if(categs_.begin(), categs_.end(),
                               [&](const Category& c) { return c.title == o.category; });
        // insert() returns the iterator to use from here on, since growing the vector invalidates
        // the earlier ones.
        if (it == categs_.end())
            it = categs_.insert(categs_.end(), Category{o.category, {}});
        it->elements.push_back(std::move(o));
    }
}

ui::Size XoObjectiveSelector::formSize() const {
    // Tables stand in pairs, so one or two categories fill a single line and a third starts
    // another, which needs the taller form. panelFrame() must switch at the same count.
    return categs_.size() < 3 ? ui::Size{660, 400} : ui::Size{660, 720};
}

ui::Rect XoObjectiveSelector::panelFrame() const {
    return categs_.size() < 3 ? ui::Rect(10, 60, 640, 330) : ui::Rect(10, 60, 640, 650);
}

ui::Rect XoObjectiveSelector::tableFrame(std::size_t i) const {
    const auto heightOf = [this](std::size_t k) {
        const double rows = k < categs_.size() ? static_cast<double>(categs_[k].elements.size()) : 0;
        // Six rows give 31 + 40 * 6 = 271; seven would give 311 and are cut to 305.
        return std::min(kHeaderHeight + kRowHeight * rows, kMaxTableHeight);
    };
    const double x = i % 2 == 0 ? 20 : 340;
    // From the third table on, each sits below the one two places before it, in the same column.
    const double y = i < 2 ? 70 : 90 + heightOf(i - 2);
    // With three elements in category 0 its table is 151 high and ends at 221, so table 2 starts
    // at 90 + 151 = 241.
    return {x, y, 300, heightOf(i)};
}

std::u16string XoObjectiveSelector::headerTitle(int tag) const {
    // Tag 75603 is category 2. A smaller tag than the first turns negative and must be caught
    // before the cast to an unsigned index.
    const int i = tag - kFirstTag;
    if (i < 0 || static_cast<std::size_t>(i) >= categs_.size())
        return u"N/A";
    return capitalizedTitle(categs_[static_cast<std::size_t>(i)].title);
}

const CreationObjective* XoObjectiveSelector::at(std::size_t category, std::size_t row) const {
    if (category >= categs_.size() || row >= categs_[category].elements.size())
        return nullptr;
    // The pointer stays good for the selector's lifetime, because categs_ does not change after
    // the constructor.
    return &categs_[category].elements[row];
}

bool XoObjectiveSelector::isSelected(std::size_t category, std::size_t row) const {
    const auto* o = at(category, row);
    return o && delegate_ && delegate_->estaSeleccionado(*o);
}

void XoObjectiveSelector::select(std::size_t category, std::size_t row) {
    if (const auto* o = at(category, row); o && delegate_)
        delegate_->addObjetivo(*o);
    notifyChanged();
}

void XoObjectiveSelector::deselect(std::size_t category, std::size_t row) {
    if (const auto* o = at(category, row); o && delegate_)
        delegate_->removeObjetivo(*o);
    notifyChanged();
}

int XoObjectiveSelector::numberOfRows(int section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= categs_.size())
        return 0;
    return static_cast<int>(categs_[static_cast<std::size_t>(section)].elements.size());
}

ui::CellModel XoObjectiveSelector::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    if (const auto* o = at(static_cast<std::size_t>(std::max(path.section, 0)), static_cast<std::size_t>(std::max(path.row, 0)))) {
        c.texts = {o->description};
        c.selected = isSelected(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row));
    }
    return c;
}

std::optional<ui::HeaderModel> XoObjectiveSelector::header(int section) const {
    return ui::HeaderModel{headerTitle(kFirstTag + section), kHeaderHeight, std::nullopt};
}

void XoObjectiveSelector::tapRow(ui::IndexPath path) {
    // Past this check a negative index would become a huge one, find no objective and still cause
    // a change notice in select().
    if (path.section < 0 || path.row < 0)
        return;
    const auto c = static_cast<std::size_t>(path.section);
    const auto r = static_cast<std::size_t>(path.row);
    if (isSelected(c, r))
        deselect(c, r);
    else
        select(c, r);
}

void XoObjectiveSelector::cancelSelection() {
    if (auto* n = AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

}  // namespace app
