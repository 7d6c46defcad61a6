// XoSlotActivities: the list of a crowded slot's visits that its count block ("+N") stands for, in a popover
// beside the block. A tap on a row hands that visit to the agenda, which opens its actions as a tap on its block
// does.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class XoSlotActivities : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoSlotActivities";
    static constexpr double kRowHeight = 44;
    static constexpr ui::Size kSize{320, 440};

    XoSlotActivities(std::vector<std::u16string> ids, std::vector<std::u16string> captions,
                     std::function<void(const std::u16string&)> chosen)
        : ids_(std::move(ids)), captions_(std::move(captions)), chosen_(std::move(chosen)) {}

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }

    int numberOfRows(int section) const override { return section == 0 ? static_cast<int>(ids_.size()) : 0; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    void tapRow(ui::IndexPath path) override;

    const std::vector<std::u16string>& ids() const { return ids_; }

  private:
    std::vector<std::u16string> ids_;
    std::vector<std::u16string> captions_;
    std::function<void(const std::u16string&)> chosen_;
};

}  // namespace app
