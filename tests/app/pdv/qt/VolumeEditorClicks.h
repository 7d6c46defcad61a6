// The potential-volume line editor used as a person uses it: a level picked by a tap on its row and a tap on the
// entry of the picker popover that the row opens.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/VolumeViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::testing {

// Picks one level in the line editor with two clicks, waiting in between for the popover and
// afterwards for its end. Each step that fails returns its own message, so the caller's assertion
// names the row and what went wrong; success means the popover has closed again, which lets calls
// follow each other directly.
inline ::testing::AssertionResult pickVolumeLevel(ui::qt::QtNavigator& navigator, pdvqt::XoVPItemWidget* editor,
                                                  int row, const std::u16string& entry) {
    if (!editor)
        return ::testing::AssertionFailure() << "no line editor";
    std::optional<QRectF> at;
    // Only the row number is compared, not the section, and the last match wins.
    for (const auto& item : editor->canvas()->items())
        if (item.kind == ui::qt::TableCanvas::Item::Kind::row && item.path.row == row)
            at = item.rect;
    if (!at)
        return ::testing::AssertionFailure() << "the editor has no row " << row;
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, at->center().toPoint());
    std::shared_ptr<XoVContainer> picker;
    // The condition also stores the popover, so `picker` is set once the wait succeeds and keeps
    // the entries read below alive.
    if (!ui::qt::testing::processUntil(
            [&] { return (picker = std::dynamic_pointer_cast<XoVContainer>(navigator.popover())) != nullptr; }, 10))
        return ::testing::AssertionFailure() << "row " << row << " opened no picker";
    auto* list = dynamic_cast<ui::qt::TableWidget*>(navigator.viewFor(picker));
    const auto& entries = picker->datos();
    const auto it = std::find(entries.begin(), entries.end(), entry);
    if (!list || it == entries.end())
        return ::testing::AssertionFailure() << "the picker of row " << row << " offers no " << platform::u8(entry);
    // The entry's position in the data is its row in section 0: the third entry is {0, 2}.
    const auto rect = list->rectFor({0, static_cast<int>(it - entries.begin())});
    if (!rect)
        return ::testing::AssertionFailure() << "the picker's entry is not laid out";
    QTest::mouseClick(list->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    if (!ui::qt::testing::processUntil([&] { return navigator.popover() == nullptr; }, 10))
        return ::testing::AssertionFailure() << "the picker of row " << row << " stayed open";
    return ::testing::AssertionSuccess();
}

}  // namespace app::testing
