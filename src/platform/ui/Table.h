// What a table screen publishes: sections of rows, each row a CellModel, optional drawn headers and footers. The
// Qt table widget renders a TableSource; tests read it directly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

enum class Accessory { none, disclosure, checkmark, detailButton };
enum class TableStyle { plain, grouped };

// Where one text of a row goes when the row places it itself, as a label at a frame of the row.
struct CellTextFrame {
    Rect frame;                    // in the row's coordinates; the text is clipped to it and centred in its height
    std::optional<FontSpec> font;  // none: the row's font for texts[0], the detail font for the others
    std::optional<Color> color;    // none: the row's text colour for texts[0], the detail colour for the others
    TextAlignment alignment = TextAlignment::left;
    int lines = 1;  // as CellModel::lines
};

// An on/off switch at a row's right end, centred in its height. A flip of it is a tap on the row: the screen
// decides the state, which the switch then shows, with the on or off text inside it when given.
struct SwitchModel {
    bool on = false;
    std::u16string onText, offText;
    Size size{51, 31};
    std::optional<Color> onTint;  // none: the platform's green
};

struct CellModel {
    // [0] the main text, [1] the detail text, further texts in frames of their own (textFrames) or, without one,
    // right-aligned at the row's right end, centred in its height (one above the other when there are several).
    std::vector<std::u16string> texts;
    // By the index of the text: texts[i] goes to textFrames[i] where that entry is set, instead of its place above.
    std::vector<std::optional<CellTextFrame>> textFrames;
    Accessory accessory = Accessory::none;
    // An image as the row's accessory, in place of `accessory`: at the row's right end, centred in its height.
    ImageName accessoryImage;
    Size accessoryImageSize{24, 24};
    int style = 0;  // the screen's own cell kind (default, subtitle, value1 ...)
    double height = 44;
    std::optional<Color> textColor;
    std::optional<Color> detailColor;
    std::optional<Color> background;
    std::optional<FontSpec> font;
    std::optional<FontSpec> detailFont;  // none: defaultDetailFont()
    // A shadow under every text of the row (its offset and colour; the blur is the platform's to approximate).
    std::optional<DrawShadow> textShadow;
    ImageName image;
    bool selected = false;   // shown selected (multi-selection while editing)
    bool selectable = true;  // false: the highlight does not show on a tap (the tap still reaches the screen)
    // A self-drawn cell: drawn into (0, 0, width, height) of the row instead of the texts.
    std::optional<DisplayList> drawing;
    // The detail beside the main text (a value-1 row): right-aligned at the row's right end on one line with the
    // main text, both centred in the row's height; the detail takes what the main text leaves, in a smaller font
    // where it must. Without it the detail goes under the main text.
    bool detailBeside = false;
    // Lines of the main text: 1 cuts it with "…", kUnlimitedLines wraps it whole, N wraps it to at most N.
    int lines = 1;
    // The row grows to its wrapped text at the table's width (`height` is then the least height).
    bool fitsText = false;
    // An editable text in the row (its frame within the row; an empty frame: the row's text area).
    std::optional<TextFieldModel> field;
    // A switch in the row, named by the row's main text.
    std::optional<SwitchModel> toggle;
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
    // The row's height without building its cell: a long list answers it so that the table asks only the rows
    // on screen for their cells. None: the height comes from cell() (and its text, with fitsText).
    virtual std::optional<double> rowHeight(IndexPath /*path*/) const { return std::nullopt; }
    virtual std::optional<HeaderModel> header(int /*section*/) const { return std::nullopt; }
    virtual std::optional<HeaderModel> footer(int /*section*/) const { return std::nullopt; }
    // Editing with several rows selectable at once (the rows' `selected` flags show the choice).
    virtual bool isEditing() const { return false; }
    // A 5-point shadow above the content and under the first and last rows.
    virtual bool isShadowed() const { return false; }
    // Blank space above the first section (the base screens' header padding).
    virtual double headerPadding() const { return 0; }
    virtual std::optional<Color> backgroundColor() const { return std::nullopt; }
    // A search field above the rows (list screens that narrow their rows by a typed text).
    virtual std::optional<TextFieldModel> searchField() const { return std::nullopt; }
};

// Where a text cell's texts go, in the row's coordinates: the generic table paints from it and sizes rows that
// fit their text with it, so the two agree.
struct CellTextLayout {
    static constexpr double kTextInset = 15;       // left of the text, and right of it without an accessory
    static constexpr double kAccessoryWidth = 35;  // right of the text with an accessory
    static constexpr double kAccessoryGap = 10;    // between the text and an accessory image
    static constexpr double kEditingIndent = 38;   // the selection mark while editing
    static constexpr double kImageSize = 30;
    static constexpr double kImageAdvance = 38;
    static constexpr double kWrapPadding = 8;  // above and below wrapped text
    static constexpr double kBesideGap = 10;            // between the main text and a detail beside it
    static constexpr double kBesideLeastFontSize = 12;  // a detail beside too long for its room shrinks to it

    Rect image;  // empty without an image
    Rect main;   // the main text's lines, from the top
    TextBlock mainBlock;
    FontSpec mainFont;
    std::optional<Rect> detail;
    TextBlock detailBlock;
    FontSpec detailFont;
    // The texts placed apart from the main and detail ones: those with a frame and those past the detail.
    struct Placed {
        std::size_t index = 0;  // into CellModel::texts
        Rect frame;
        TextBlock block;
        FontSpec font;
        std::optional<Color> color;  // the frame's; none: the text colour of texts[0], the detail colour of others
        TextAlignment alignment = TextAlignment::left;
    };
    std::vector<Placed> placed;
};

FontSpec defaultCellFont();
FontSpec defaultDetailFont();

// The texts' places in a row `width` by `height` points (`editing`: the table shows selection marks).
CellTextLayout layoutCell(const CellModel& cell, bool editing, double width, double height, const TextMetrics& metrics);
// Where a row `width` by `height` points draws its accessory image (empty without one).
Rect accessoryImageFrame(const CellModel& cell, double width, double height);
// The row's height at `width`: `cell.height`, or with fitsText at least what its wrapped texts need.
double cellHeightForWidth(const CellModel& cell, bool editing, double width, const TextMetrics& metrics);

}  // namespace ui
