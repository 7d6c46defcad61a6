// What a table screen publishes: sections of rows, each row a CellModel, optional drawn headers and footers. The
// Qt table widget renders a TableSource; tests read it directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

enum class Accessory { none, disclosure, checkmark, detailButton };
enum class TableStyle { plain, grouped };

struct CellModel {
    std::vector<std::u16string> texts;  // [0] the main text, [1] the detail text
    Accessory accessory = Accessory::none;
    int style = 0;  // the screen's own cell kind (default, subtitle, value1 ...)
    double height = 44;
    std::optional<Color> textColor;
    std::optional<Color> detailColor;
    std::optional<Color> background;
    std::optional<FontSpec> font;
    ImageName image;
    bool selected = false;   // shown selected (multi-selection while editing)
    bool selectable = true;  // false: the highlight does not show on a tap (the tap still reaches the screen)
    // A self-drawn cell: drawn into (0, 0, width, height) of the row instead of the texts.
    std::optional<DisplayList> drawing;
};

struct HeaderModel {
    std::u16string title;
    double height = 28;
    // A drawn header or footer, in (0, 0, table width, height).
    std::optional<DisplayList> drawing;
};

class TableSource {
  public:
    virtual ~TableSource() = default;
    virtual TableStyle tableStyle() const { return TableStyle::plain; }
    virtual int numberOfSections() const { return 1; }
    virtual int numberOfRows(int section) const = 0;
    virtual CellModel cell(IndexPath path) const = 0;
    virtual std::optional<HeaderModel> header(int /*section*/) const { return std::nullopt; }
    virtual std::optional<HeaderModel> footer(int /*section*/) const { return std::nullopt; }
    // Editing with several rows selectable at once (the rows' `selected` flags show the choice).
    virtual bool isEditing() const { return false; }
    // A 5-point shadow above the content and under the first and last rows.
    virtual bool isShadowed() const { return false; }
    // Blank space above the first section (the base screens' header padding).
    virtual double headerPadding() const { return 0; }
    virtual std::optional<Color> backgroundColor() const { return std::nullopt; }
};

}  // namespace ui
