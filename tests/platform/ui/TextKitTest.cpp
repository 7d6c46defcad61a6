// Wrapping text, the heights of rows that fit their text, and text entry, with round-number metrics: a code unit
// is half the font's size wide (bold six tenths) and lines are the size plus 4 points apart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DisplayList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/fake/FakeTextInput.h"
#include "platform/ui/fake/FakeTextMetrics.h"

namespace ui {
namespace {

const fake::FakeTextMetrics kMetrics;
const FontSpec kTen = FontSpec::system(10);  // 5 points a code unit, 14 points a line

struct WrapCase {
    const char* name;
    std::u16string text;
    double width;
    int maxLines;
    std::vector<std::u16string> lines;
    bool truncated;
};

TEST(TextLayoutTest, BreaksAtSpacesLineBreaksAndWithinLongWords) {
    const std::vector<WrapCase> cases = {
        {"fits on one line", u"uno dos tres", 100, kUnlimitedLines, {u"uno dos tres"}, false},
        {"breaks at the last space that fits", u"uno dos tres", 40, kUnlimitedLines, {u"uno dos", u"tres"}, false},
        {"a line break always ends a line", u"uno\ndos", 100, kUnlimitedLines, {u"uno", u"dos"}, false},
        {"an empty paragraph is an empty line", u"uno\n\ndos", 100, kUnlimitedLines, {u"uno", u"", u"dos"}, false},
        {"a word wider than the line breaks inside", u"abcdefghij", 25, kUnlimitedLines, {u"abcde", u"fghij"}, false},
        {"spaces at a break go", u"uno    dos", 20, kUnlimitedLines, {u"uno", u"dos"}, false},
        {"a limit keeps the first lines and marks the cut",
         u"uno dos tres cuatro",
         40,
         2,
         {u"uno dos", u"tres\u2026"},
         true},
        {"a limit the text stays within cuts nothing", u"uno dos", 40, 2, {u"uno dos"}, false},
        {"one line is cut with an ellipsis", u"uno dos tres", 40, 1, {u"uno dos\u2026"}, true},
        {"one line that fits stays whole", u"uno dos", 40, 1, {u"uno dos"}, false},
        {"a surrogate pair is never split",
         u"\U0001F37A\U0001F37A\U0001F37A",
         15,
         kUnlimitedLines,
         {u"\U0001F37A", u"\U0001F37A", u"\U0001F37A"},
         false},
        {"empty text is one empty line", u"", 40, kUnlimitedLines, {u""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextBlock block = layoutText(c.text, kTen, c.width, c.maxLines, kMetrics);
        EXPECT_EQ(block.lines, c.lines);
        EXPECT_EQ(block.truncated, c.truncated);
        EXPECT_DOUBLE_EQ(block.height(), 14.0 * static_cast<double>(c.lines.size()));
        for (const auto& line : block.lines) {
            EXPECT_LE(kMetrics.width(line, kTen), c.width) << std::string(line.begin(), line.end());
        }
    }
}

TEST(TextLayoutTest, PlacesLinesByAlignmentInTheFrame) {
    const TextBlock block = layoutText(u"ab\nabcd", kTen, 100, kUnlimitedLines, kMetrics);  // 10 and 20 wide
    const Rect frame{0, 0, 100, 50};                                                        // 28 of 50 high
    struct Case {
        TextAlignment h;
        VerticalAlignment v;
        double firstX, secondX, top;
    };
    const std::vector<Case> cases = {
        {TextAlignment::left, VerticalAlignment::top, 0, 0, 0},
        {TextAlignment::center, VerticalAlignment::center, 45, 40, 11},
        {TextAlignment::right, VerticalAlignment::bottom, 90, 80, 22},
    };
    for (const auto& c : cases) {
        const auto lines = placeLines(block, frame, kTen, c.h, c.v, kMetrics);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].box, (Rect{c.firstX, c.top, 10, 14}));
        EXPECT_EQ(lines[1].box, (Rect{c.secondX, c.top + 14, 20, 14}));
    }
    // A block taller than its frame starts at the top whatever the alignment, so its first line stays in view.
    const auto tall =
        placeLines(block, Rect{0, 5, 100, 20}, kTen, TextAlignment::left, VerticalAlignment::bottom, kMetrics);
    EXPECT_EQ(tall[0].box.y(), 5);
}

TEST(TextLayoutTest, DisplayListTextCarriesItsLineLimitAndAlignment) {
    DisplayList list;
    list.text({0, 0, 50, 20}, u"Una línea", kTen, Color::black());
    list.wrappedText({0, 20, 50, 60}, u"Varias líneas de texto", kTen, Color::black(), TextAlignment::center,
                     kUnlimitedLines, VerticalAlignment::bottom);
    const auto texts = list.all<DrawText>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].lines, 1);
    EXPECT_EQ(texts[0].vertical, VerticalAlignment::center);
    EXPECT_EQ(texts[1].lines, kUnlimitedLines);
    EXPECT_EQ(texts[1].alignment, TextAlignment::center);
    EXPECT_EQ(texts[1].vertical, VerticalAlignment::bottom);
}

// Rows 230 points wide: the text column is 200 points (40 code units of the 10-point font), 180 with an
// accessory.
TEST(CellHeightTest, RowsThatFitTheirTextGrowToItsWrappedLines) {
    auto cell = [](std::vector<std::u16string> texts, int lines, bool fits, Accessory a = Accessory::none) {
        CellModel c;
        c.texts = std::move(texts);
        c.font = FontSpec::system(10);
        c.lines = lines;
        c.fitsText = fits;
        c.accessory = a;
        return c;
    };
    const std::u16string threeLines = u"uno\ndos\ntres";
    const std::u16string thirtyEight(38, u'x');
    struct Case {
        const char* name;
        CellModel cell;
        double height;
    };
    const std::vector<Case> cases = {
        {"three lines and their padding", cell({threeLines}, kUnlimitedLines, true), 8 + 3 * 14 + 8},
        {"a row that does not ask keeps its height", cell({threeLines}, kUnlimitedLines, false), 44},
        {"one line fits the least height", cell({threeLines}, 1, true), 44},
        {"a line limit bounds the growth", cell({threeLines}, 2, true), 44},
        {"the detail line goes below the wrapped text", cell({threeLines, u"detalle"}, kUnlimitedLines, true),
         8 + 3 * 14 + 4 + 18 + 8},
        {"38 units fit the full column", cell({thirtyEight + u" y"}, kUnlimitedLines, true), 44},
        {"an accessory narrows the column", cell({thirtyEight}, kUnlimitedLines, true, Accessory::disclosure),
         8 + 2 * 14 + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(cellHeightForWidth(c.cell, false, 230, kMetrics), c.height);
        if (c.cell.fitsText) {
            // The height given is room for every line of the text.
            const auto layout = layoutCell(c.cell, false, 230, c.height, kMetrics);
            EXPECT_GE(layout.main.minY(), 0);
            EXPECT_LE(layout.detail ? layout.detail->maxY() : layout.main.maxY(), c.height);
        }
    }
    // Selection marks while editing narrow the column as well (38 units of 200 - 38 points: two lines).
    EXPECT_DOUBLE_EQ(cellHeightForWidth(cell({thirtyEight}, kUnlimitedLines, true), true, 230, kMetrics),
                     8 + 2 * 14 + 8);
}

// A row 230 points wide, 100 high: texts past the detail go to their frames, or without one to a right-aligned
// column at the row's right end; a framed main or detail text leaves its usual place empty.
TEST(CellTextPlacesTest, FurtherTextsGoToTheirFramesOrToTheRightColumn) {
    CellModel c;
    c.height = 100;
    c.texts = {u"nombre", u"tipo", u"estado", u"validez"};
    c.detailFont = FontSpec::system(15);
    c.textFrames = {std::nullopt, std::nullopt, std::nullopt,
                    CellTextFrame{{20, 70, 200, 30}, FontSpec::system(14), Color::black(), TextAlignment::right, 1}};
    auto layout = layoutCell(c, false, 230, 100, kMetrics);
    EXPECT_EQ(layout.mainBlock.lines, std::vector<std::u16string>{u"nombre"});
    EXPECT_EQ(layout.detailBlock.lines, std::vector<std::u16string>{u"tipo"});
    EXPECT_EQ(layout.detailFont.size, 15);
    ASSERT_EQ(layout.placed.size(), 2u);
    EXPECT_EQ(layout.placed[0].index, 3u);  // the framed ones first
    EXPECT_EQ(layout.placed[0].frame, (Rect{20, 70, 200, 30}));
    EXPECT_EQ(layout.placed[0].font.size, 14);
    EXPECT_EQ(layout.placed[0].alignment, TextAlignment::right);
    EXPECT_EQ(layout.placed[1].index, 2u);
    EXPECT_EQ(layout.placed[1].frame, (Rect{15, 0, 200, 100}));
    EXPECT_EQ(layout.placed[1].alignment, TextAlignment::right);
    EXPECT_EQ(layout.placed[1].block.lines, std::vector<std::u16string>{u"estado"});

    // Every text in a frame of its own: nothing in the main and detail places; the main one keeps the row's font.
    c.font = FontSpec::system(20);
    const auto at = [](Rect frame) {
        CellTextFrame f;
        f.frame = frame;
        return f;
    };
    c.textFrames = {at({10, 5, 200, 30}), at({20, 25, 200, 30}), at({20, 45, 200, 30})};
    layout = layoutCell(c, false, 230, 100, kMetrics);
    EXPECT_TRUE(layout.mainBlock.lines.empty());
    EXPECT_FALSE(layout.detail);
    ASSERT_EQ(layout.placed.size(), 4u);
    EXPECT_EQ(layout.placed[0].font.size, 20);
    EXPECT_EQ(layout.placed[1].font.size, 15);
    EXPECT_EQ(layout.placed[3].index, 3u) << "the one left without a frame";
    EXPECT_EQ(layout.placed[3].frame, (Rect{15, 0, 200, 100}));

    // In a row narrower than a frame reaches, the frame ends at the row's end and its text is cut there.
    c.texts[1] = std::u16string(30, u'x');
    layout = layoutCell(c, false, 150, 100, kMetrics);
    EXPECT_EQ(layout.placed[1].frame, (Rect{20, 25, 130, 30}));
    ASSERT_EQ(layout.placed[1].block.lines.size(), 1u);
    EXPECT_TRUE(layout.placed[1].block.truncated);
}

TEST(CellTextPlacesTest, ADetailBesideGoesToTheRightEndOfTheMainTextsLine) {
    CellModel c;
    c.detailBeside = true;
    c.texts = {u"nombre", u"valor"};
    c.font = kTen;
    c.detailFont = kTen;
    auto layout = layoutCell(c, false, 230, 35, kMetrics);
    EXPECT_FALSE(layout.detail);
    EXPECT_EQ(layout.main, (Rect{15, 10.5, 165, 14}));  // what the detail and the gap leave, centred
    ASSERT_EQ(layout.placed.size(), 1u);
    EXPECT_EQ(layout.placed[0].index, 1u);
    EXPECT_EQ(layout.placed[0].alignment, TextAlignment::right);
    EXPECT_EQ(layout.placed[0].frame, (Rect{55, 0, 160, 35}));  // up to the text column's right end
    EXPECT_EQ(layout.placed[0].block.lines, std::vector<std::u16string>{u"valor"});

    // A detail too long for what the main text leaves shrinks to fit it, down to the least size, then is cut.
    struct Long {
        std::size_t letters;
        double size;
        bool truncated;
    };
    for (const Long& l : {Long{25, 12, false}, Long{40, 12, true}}) {
        c.texts[1] = std::u16string(l.letters, u'x');
        c.detailFont = FontSpec::system(20);
        layout = layoutCell(c, false, 230, 35, kMetrics);
        ASSERT_EQ(layout.placed.size(), 1u);
        EXPECT_EQ(layout.placed[0].font.size, l.size) << l.letters;
        EXPECT_EQ(layout.placed[0].block.truncated, l.truncated) << l.letters;
        EXPECT_EQ(layout.main.x(), 15);
        EXPECT_GE(layout.main.width(), 30) << "the main text keeps its whole width";
    }
}

// An image as a row's accessory sits at the row's right end, centred in its height, and the texts end short of it:
// a long main text and a detail beside alike.
TEST(CellTextPlacesTest, AnAccessoryImageSitsAtTheRightEndAndTheTextsEndBeforeIt) {
    CellModel c;
    c.font = kTen;
    c.detailFont = kTen;
    c.accessoryImage = ImageName{u"marca.png"};
    EXPECT_EQ(accessoryImageFrame(c, 230, 45), (Rect{191, 10.5, 24, 24}));
    c.accessoryImageSize = {35, 35};
    EXPECT_EQ(accessoryImageFrame(c, 230, 45), (Rect{180, 5, 35, 35}));
    c.accessoryImageSize = {24, 24};
    EXPECT_EQ(accessoryImageFrame(CellModel{}, 230, 45), Rect{});

    c.texts = {std::u16string(60, u'x')};
    auto layout = layoutCell(c, false, 230, 45, kMetrics);
    EXPECT_EQ(layout.main.maxX(), 181);  // the image's left less the gap
    EXPECT_TRUE(layout.mainBlock.truncated);

    c.detailBeside = true;
    c.texts = {u"nombre", u"valor"};
    layout = layoutCell(c, false, 230, 45, kMetrics);
    ASSERT_EQ(layout.placed.size(), 1u);
    EXPECT_EQ(layout.placed[0].frame.maxX(), 181);
}

TEST(TextEntryTest, AFieldKeepsWhatItsKeyboardHasWithinItsMaximumLength) {
    auto field = [](KeyboardKind k, bool multiline, int maxLength) {
        TextFieldModel f;
        f.keyboard = k;
        f.multiline = multiline;
        f.maxLength = maxLength;
        return f;
    };
    struct Case {
        const char* name;
        TextFieldModel field;
        std::u16string proposed;
        std::u16string accepted;
    };
    const std::vector<Case> cases = {
        {"text takes anything", field(KeyboardKind::text, false, 0), u"Bar Sol, 12", u"Bar Sol, 12"},
        {"numeric takes the digits", field(KeyboardKind::numeric, false, 0), u"12a3 4", u"1234"},
        {"decimal takes a number's signs", field(KeyboardKind::decimal, false, 0), u"-1.234,5 L", u"-1.234,5"},
        {"one line turns line breaks into spaces", field(KeyboardKind::text, false, 0), u"uno\ndos", u"uno dos"},
        {"a box keeps its line breaks", field(KeyboardKind::text, true, 0), u"uno\r\ndos", u"uno\ndos"},
        {"a numeric box takes no line break", field(KeyboardKind::numeric, true, 0), u"1\n2", u"12"},
        {"the maximum length cuts the end", field(KeyboardKind::text, false, 5), u"2801345", u"28013"},
        {"the cut keeps a pair whole", field(KeyboardKind::text, false, 3), u"ab\U0001F37A", u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptedText(c.field, c.proposed), c.accepted);
    }
}

TEST(TextEntryTest, AFieldThatShowsItsRoomSaysHowMuchIsLeftAndWhenItIsFull) {
    auto field = [](bool multiline, int maxLength, std::u16string text) {
        TextFieldModel f;
        f.multiline = multiline;
        f.maxLength = maxLength;
        f.showsRemaining = true;
        f.text = std::move(text);
        return f;
    };
    TextFieldModel readOnly = field(true, 40, u"");
    readOnly.editable = false;
    TextFieldModel silent = field(true, 40, u"");
    silent.showsRemaining = false;
    struct Case {
        const char* name;
        TextFieldModel field;
        int left;
        std::u16string says;
    };
    const std::vector<Case> cases = {
        {"a box counts from its first character", field(true, 528, u"Terraza"), 521, u"Quedan 521 caracteres"},
        {"one left", field(true, 40, std::u16string(39, u'ñ')), 1, u"Queda 1 carácter"},
        {"a full box says its maximum", field(true, 40, std::u16string(40, u'ñ')), 0, u"Máximo de 40 caracteres"},
        {"an emoji takes two of the count", field(true, 40, u"\U0001F37A"), 38, u"Quedan 38 caracteres"},
        {"a line is quiet far from its end", field(false, 40, std::u16string(29, u'a')), 11, u""},
        {"a line counts down its last ten", field(false, 40, std::u16string(30, u'a')), 10, u"10"},
        {"a full line says 0", field(false, 241, std::u16string(241, u'a')), 0, u"0"},
        {"a field that is not edited says nothing", readOnly, 40, u""},
        {"a field that does not show its room says nothing", silent, 40, u""},
        {"no maximum, nothing to count", field(true, 0, u"texto"), -1, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remainingLength(c.field), c.left);
        EXPECT_EQ(remainingText(c.field), c.says);
    }
}

// A list screen with a search field and an editable postal-code row, as a controller publishes them.
class FormScreen final : public Screen, public TableSource {
  public:
    std::u16string className() const override { return u"FormScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return 1; }
    CellModel cell(IndexPath) const override {
        CellModel c;
        c.texts = {u"C.P."};
        c.field = postalCode();
        return c;
    }
    std::optional<TextFieldModel> searchField() const override {
        TextFieldModel f;
        f.id = u"buscar";
        f.role = TextFieldRole::search;
        f.placeholder = u"Buscar";
        f.text = search;
        return f;
    }
    TextFieldModel postalCode() const {
        TextFieldModel f;
        f.id = u"cp";
        f.keyboard = KeyboardKind::numeric;
        f.maxLength = 5;
        f.text = code;
        return f;
    }
    void textChanged(std::u16string_view field, std::u16string_view text) override {
        edits.emplace_back(field, text);
        (field == u"cp" ? code : search) = std::u16string(text);
    }
    void textSubmitted(std::u16string_view field) override { submitted.emplace_back(field); }

    std::u16string search, code;
    std::vector<std::pair<std::u16string, std::u16string>> edits;
    std::vector<std::u16string> submitted;
};

TEST(TextEntryTest, EachKeystrokeTheFieldTakesReachesTheScreenOnce) {
    FormScreen screen;
    fake::FakeTextInput search(screen, [&] { return *screen.searchField(); });
    EXPECT_EQ(search.type(u"Bar"), 3);
    search.submit();
    using Edit = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(screen.edits, (std::vector<Edit>{{u"buscar", u"B"}, {u"buscar", u"Ba"}, {u"buscar", u"Bar"}}));
    EXPECT_EQ(screen.submitted, std::vector<std::u16string>{u"buscar"});

    screen.edits.clear();
    fake::FakeTextInput code(screen, [&] { return screen.cell({0, 0}).field.value(); });
    // The letter and the digits past five never reach the screen.
    EXPECT_EQ(code.type(u"28a0134"), 5);
    EXPECT_EQ(screen.code, u"28013");
    EXPECT_EQ(screen.edits.back(), (Edit{u"cp", u"28013"}));
    EXPECT_FALSE(code.replace(u"28013"));  // the same text again is no edit
    EXPECT_TRUE(search.replace(u""));      // the clear button
    EXPECT_EQ(screen.search, u"");
}

}  // namespace
}  // namespace ui
