/*
 * Fills the rows of two list screens, handles their taps and sets up a date picker, reporting to
 * the owner through optional delegate pointers. The single-choice list keeps no trace of a tap and
 * just passes the chosen item on. The objective list toggles: a tap edits the check marks and
 * selected records first, then signals the change, then calls the delegate, so the delegate
 * already sees the new selection. The date picker works out its values in viewDidLoad, so its mode
 * and delegate must be set before that call.
 */
#include "app/shell/Selectors.h"

#include <algorithm>

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/Texts.h"
#include "app/shell/XoColorSelector.h"
#include "platform/time/Clock.h"

namespace app {

ui::CellModel XoCustoSelect::cell(ui::IndexPath path) const {
    ui::CellModel cell;
    // A row outside the list throws std::out_of_range here, a negative one too because the cast
    // makes it huge; tapRow ignores such rows instead.
    const auto& item = custom_.at(static_cast<std::size_t>(path.row));
    cell.texts = {item.SEG_TEXT};
    cell.font = XoColorSelector::fontForTextWithSize(15);
    cell.selectable = false;
    // The lowest image level is shown greyed, yet it stays selectable.
    if (item.SEG_NAME == constants::kSegNivelImg && item.SEG_VALUE == constants::kCustoSelectGrey) {
        cell.textColor = ui::Color::grey(2.0 / 3.0);  // the platform's light grey
    } else {
        cell.textColor = XoColorSelector::colorForText();
    }
    return cell;
}

void XoCustoSelect::tapRow(ui::IndexPath path) {
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= custom_.size() || !delegate_) {
        return;
    }
    delegate_->customSelectedItem({{constants::kCustoObject, custom_[static_cast<std::size_t>(path.row)]}});
}

bool XoCustoObjSelect::ticked(const std::u16string& desc) const {
    return std::any_of(selected_.begin(), selected_.end(),
                       [&](const ObjectiveRecord& r) { return r.OBJECTIVE_DESC == desc; });
}

ui::CellModel XoCustoObjSelect::cell(ui::IndexPath path) const {
    ui::CellModel cell;
    const auto row = static_cast<std::size_t>(path.row);
    const auto& desc = custom_.at(row);
    cell.texts = {desc};
    cell.font = XoColorSelector::fontForTextWithSize(15);
    cell.textColor = XoColor::greenBalmorid();
    cell.selectable = false;
    // Either source is enough: the mark list is empty until the first accepted tap, so records
    // selected at creation show through ticked().
    const bool marked = ticked(desc) || (row < checkMarks_.size() && checkMarks_[row]);
    cell.accessory = marked ? ui::Accessory::checkmark : ui::Accessory::none;
    return cell;
}

void XoCustoObjSelect::tapRow(ui::IndexPath path) {
    if (custom_.empty() || path.row < 0 || static_cast<std::size_t>(path.row) >= custom_.size()) {
        return;
    }
    if (custom_.front() == texts::kSeleccioneTipoActividad || custom_.front() == texts::kNoExistenObjetivos) {
        return;  // the owner's placeholder lists
    }
    const auto row = static_cast<std::size_t>(path.row);
    // Sizes the marks on the first accepted tap, so that both branches below can index by row.
    checkMarks_.resize(custom_.size(), false);
    const auto& desc = custom_[row];
    if (ticked(desc)) {
        checkMarks_[row] = false;
        auto copy = selected_;
        const auto it =
            std::find_if(copy.begin(), copy.end(), [&](const ObjectiveRecord& r) { return r.OBJECTIVE_DESC == desc; });
        // The delegate gets the place in the old selection, not the row: with rows A, B, C and
        // selection A, C, a tap on C reports 1 although its row is 2.
        const auto position = static_cast<std::size_t>(it - copy.begin());
        if (position < copy.size()) {
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(position));
        }
        selected_ = std::move(copy);
        notifyChanged();
        if (delegate_) {
            delegate_->removeItemSelectedAtPath(position);
        }
        return;
    }
    checkMarks_[row] = true;
    // Without a kept list, just the mark and the delegate call carry the choice.
    if (hasSelection_) {
        auto copy = selected_;
        if (records_) {
            for (const auto& record : records_()) {
                if (record.OBJECTIVE_DESC == desc) {
                    copy.push_back(record);
                    break;
                }
            }
        }
        selected_ = std::move(copy);
    }
    notifyChanged();
    if (delegate_) {
        delegate_->customObjSelectedItem(desc, path);
    }
}

void XoPickerViewController::viewDidLoad() {
    if (dateSelected_) {
        pickerDate_ = dateSelected_;
        if (delegate_) {
            delegate_->changeDate(*dateSelected_);
        }
    } else {
        dateSelected_ = AppContext::current().clockOrSystem().now();
        if (delegate_) {
            delegate_->changeDate(*dateSelected_);
        }
        pickerDate_ = dateSelected_;
    }
    if (dateMin_) {
        minimumDate_ = dateMin_;
    }
    if (dateMax_) {
        maximumDate_ = dateMax_;
    }
    mode_ = DatePickerMode::date;
    // Zero means not set, so date mode stays; 2, say, gives dateAndTime.
    if (datePickerMode_ != 0) {
        mode_ = static_cast<DatePickerMode>(datePickerMode_);
    }
    notifyChanged();
}

void XoPickerViewController::dateChange(platform::Date value) {
    pickerDate_ = value;
    if (delegate_) {
        delegate_->changeDate(value);
    }
}

}  // namespace app
