// Offscreen: text fields and their intents, editable rows and the search field of the generic table, rows that
// grow to their wrapped text, a blurred text shadow and a row's switch, a 10,000-row table that asks only for the rows
// on screen, and the alert box that gives its message the height it needs.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QtWidgets/QGraphicsEffect>

#include "QtTestApp.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/SwitchWidget.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace ui::qt {
namespace {

using Edit = std::pair<std::u16string, std::u16string>;

// Records the text intents and keeps what was typed, as a controller does.
class TypingScreen : public Screen {
  public:
    std::u16string className() const override { return u"TypingScreen"; }
    // The new text is stored before notifyChanged(), so that a view that refreshes on the notice
    // reads it back from `texts`. Both views are copied into strings, since a string_view does not
    // own its characters.
    void textChanged(std::u16string_view field, std::u16string_view text) override {
        edits.emplace_back(field, text);
        texts[std::u16string(field)] = std::u16string(text);
        notifyChanged();
    }
    void textSubmitted(std::u16string_view field) override { submitted.emplace_back(field); }
    // `edits` keeps every change in order, to check what was sent and how often.
    std::vector<Edit> edits;
    std::vector<std::u16string> submitted;
    // The latest text by field id. A field has no entry until its first edit, and the models built
    // from this map take that as an empty text.
    std::map<std::u16string, std::u16string> texts;
};

// Points of sale narrowed by the search field, with an editable "Observaciones" row first.
class SearchListScreen final : public TypingScreen, public TableSource {
  public:
    std::u16string className() const override { return u"SearchListScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfSections() const override { return 2; }
    // The count comes from the same shown() that cell() indexes, so the two agree for a given
    // search text: 1 + 4 rows at first, 1 + 2 once "Luna" is typed.
    int numberOfRows(int section) const override { return section == 0 ? 1 : static_cast<int>(shown().size()); }
    CellModel cell(IndexPath p) const override {
        CellModel c;
        if (p.section == 0) {
            c.texts = {u"Observaciones"};
            TextFieldModel f;
            f.id = u"obs";
            f.placeholder = u"Introduce la respuesta aquí";
            f.maxLength = 10;
            // The row's model gives back what was typed. A fixed text here would wipe the field at
            // the refresh that follows each edit.
            f.text = texts.count(u"obs") ? texts.at(u"obs") : u"";
            f.frame = {150, 5, 300, 34};
            c.field = f;
        } else {
            // The row is an index into the narrowed list, so it holds only as long as the search
            // text it was counted with; a table must count again after an edit.
            c.texts = {shown()[static_cast<std::size_t>(p.row)]};
        }
        return c;
    }
    std::optional<TextFieldModel> searchField() const override {
        TextFieldModel f;
        f.id = u"buscar";
        f.role = TextFieldRole::search;
        f.placeholder = u"Buscar";
        // The search text makes the same round trip: typed, kept in `texts`, and given back in the
        // model.
        f.text = texts.count(u"buscar") ? texts.at(u"buscar") : u"";
        return f;
    }
    // The search is for the exact letters, capitals included, anywhere in the name. An empty
    // needle is found at position 0 of every name, so without a search all four are listed.
    std::vector<std::u16string> shown() const {
        const std::u16string needle = texts.count(u"buscar") ? texts.at(u"buscar") : u"";
        std::vector<std::u16string> out;
        for (const auto* name : {u"Bar Sol", u"Cafetería La Plaza", u"Bar Luna", u"Pub La Luna"}) {
            if (std::u16string(name).find(needle) != std::u16string::npos) {
                out.emplace_back(name);
            }
        }
        return out;
    }
};

// A long warning that asks to be shown whole, and a second row that keeps its single line.
class WrappingScreen final : public Screen, public TableSource {
  public:
    std::u16string className() const override { return u"WrappingScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return 2; }
    CellModel cell(IndexPath p) const override {
        CellModel c;
        // Both rows have the same text and the same height of 44, so any difference between them
        // comes from the two settings row 0 adds.
        c.texts = {kWarning};
        c.height = 44;
        if (p.row == 0) {
            c.lines = kUnlimitedLines;
            c.fitsText = true;
        }
        return c;
    }
    static constexpr char16_t kWarning[] =
        u"Al reiniciar vas a restaurar la última copia existente en el servidor. No debes usar esta opción si "
        u"tienes operaciones pendientes en la tablet.";
};

// A grouped section headed by a long name (an action's), in a header two lines high.
class LongHeaderScreen final : public Screen, public TableSource {
  public:
    std::u16string className() const override { return u"LongHeaderScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return 1; }
    CellModel cell(IndexPath) const override {
        CellModel c;
        c.texts = {u"Tipo Acción"};
        return c;
    }
    std::optional<HeaderModel> header(int) const override {
        // The 50 is the header's height, fixed by the screen: the title has to wrap within it, as
        // the header does not ask to grow.
        return HeaderModel{u"Promoción especial de barril en terrazas", 50, std::nullopt};
    }
};

// 10,000 rows that give their height without a cell, and count the cells asked for.
class LongListScreen final : public Screen, public TableSource {
  public:
    static constexpr int kRows = 10000;
    std::u16string className() const override { return u"LongListScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return kRows; }
    // With the heights known from here, the table can place 10,000 rows without building a cell
    // for each, which is what lets the count of cells stay small.
    std::optional<double> rowHeight(IndexPath) const override { return 44; }
    CellModel cell(IndexPath p) const override {
        // Counts inside a const method, hence the mutable member. Tests set it back to 0 before
        // the step they measure.
        ++cellsAsked;
        CellModel c;
        c.texts = {u"Punto de venta " + std::u16string(ui::qt::fromQString(QString::number(p.row)))};
        return c;
    }
    void tapRow(IndexPath p) override { taps.push_back(p); }
    mutable int cellsAsked = 0;
    std::vector<IndexPath> taps;
};

// A placeholder row with a blurred text shadow over a row with a switch that the screen turns on a tap.
class ShadowAndSwitchScreen final : public Screen, public TableSource {
  public:
    std::u16string className() const override { return u"ShadowAndSwitchScreen"; }
    const TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return 2; }
    CellModel cell(IndexPath p) const override {
        CellModel c;
        c.height = 60;
        if (p.row == 0) {
            c.texts = {u"No existen Activaciones"};
            // An offset of 0,3 and a blur of 10: the test reads these same values back from the
            // effect the table used.
            c.textShadow = DrawShadow{{0, 3}, 10, Color::grey(0.5)};
        } else {
            c.texts = {u"Temporalidad"};
            c.toggle = SwitchModel{on, u"Si", u"No", {51, 31}, std::nullopt};
        }
        return c;
    }
    // The tap is recorded even when the screen is locked, and the notice goes out either way: a
    // switch that flipped itself under the finger is set back by the refresh, with `on` unchanged.
    void tapRow(IndexPath p) override {
        taps.push_back(p);
        if (p.row == 1 && !locked)
            on = !on;
        notifyChanged();
    }
    bool on = false;
    bool locked = false;  // the screen refuses to change
    std::vector<IndexPath> taps;
};

// Each test gets a new AppWindow from WindowTest. Tests of a single widget build a host of their
// own instead and leave that window empty.
class TextTableWidgetsTest : public testing::WindowTest {
  protected:
    // Puts the screen in the detail pane, with no screen in the other one, and returns the view
    // the navigator made for it. The cast gives null if that view is not a table. ASSERT can't be
    // used in a function that returns a value, so the callers assert on the pointer themselves.
    TableWidget* showInDetail(const ScreenPtr& screen) {
        window_->navigator().showSplitView(nullptr, screen);
        auto* table = dynamic_cast<TableWidget*>(window_->navigator().viewFor(screen));
        EXPECT_NE(table, nullptr);
        return table;
    }
};

TEST_F(TextTableWidgetsTest, ATextFieldTakesWhatItsKeyboardHasAndForwardsEachEdit) {
    auto screen = std::make_shared<TypingScreen>();
    QWidget host;
    host.resize(400, 300);
    TextFieldModel model;
    model.id = u"importe";
    model.keyboard = KeyboardKind::decimal;
    model.maxLength = 6;
    model.placeholder = u"0,00";
    model.alignment = TextAlignment::right;
    // The field is declared after its host, so it is destroyed first and takes itself out of the
    // host's children. In the other order the host would delete an object that lives on the stack.
    TextFieldWidget field(screen, model, &host);
    field.setGeometry(10, 10, 200, 40);
    host.show();
    ASSERT_NE(field.lineEdit(), nullptr);
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("0,00"));
    EXPECT_TRUE(field.lineEdit()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(field.lineEdit()->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    field.lineEdit()->setFocus();
    // Traced: "12" goes in, "a" is refused, ",5" goes in, "x" is refused, "00" makes "12,500", six
    // characters and so full, and the two nines are refused.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("12a,5x0099"));
    EXPECT_EQ(field.text(), QStringLiteral("12,500"));
    // A refused key sends nothing: ten keys give six edits. Each edit carries the whole text and
    // not just the new character.
    EXPECT_EQ(screen->edits, (std::vector<Edit>{{u"importe", u"1"},
                                                {u"importe", u"12"},
                                                {u"importe", u"12,"},
                                                {u"importe", u"12,5"},
                                                {u"importe", u"12,50"},
                                                {u"importe", u"12,500"}}));
    // Return in a single-line field submits it by its id and adds no edit.
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(screen->submitted, std::vector<std::u16string>{u"importe"});

    // The controller's own text shows; a multi-line field keeps the lines typed into it.
    model.text = u"7";
    // The screen's text replaces the typed "12,500", though the field still has the focus.
    field.setModel(model);
    EXPECT_EQ(field.text(), QStringLiteral("7"));
    TextFieldModel comment;
    comment.id = u"comentario";
    comment.multiline = true;
    // The same widget changes its kind of editor: from here textEdit() is the one in use, and
    // edits go out under the new id. A pointer to the old line edit should not be kept across this
    // call.
    field.setModel(comment);
    ASSERT_NE(field.textEdit(), nullptr);
    field.textEdit()->setFocus();
    QTest::keyClicks(field.textEdit(), QStringLiteral("uno"));
    QTest::keyClick(field.textEdit(), Qt::Key_Return);
    QTest::keyClicks(field.textEdit(), QStringLiteral("dos"));
    EXPECT_EQ(screen->edits.back(), (Edit{u"comentario", u"uno\ndos"}));
    EXPECT_EQ(screen->submitted.size(), 1u);  // return in a box is a line break
}

// A key as a keyboard sends it: a character beyond ASCII (an emoji's two halves together) is the event's text.
void typeKeys(QWidget* editor, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        // A character beyond U+FFFF takes two QChars, which must go in one event or the editor
        // would get half a character. The check on the size keeps a lone first half at the end of
        // the text from reaching past it.
        const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        // Skips the second half of a pair. For "a" and an emoji, three QChars in all, the loop
        // sends index 0 alone, then 1 and 2 together.
        i += n - 1;
    }
}

// A text longer than its box shows from its start once it is left, as it does when no one has typed in it; while
// the rep types, and after Return in the same field, the view follows the cursor at the end.
TEST_F(TextTableWidgetsTest, ALongTextShowsFromItsStartOnceTheFieldIsLeft) {
    auto screen = std::make_shared<TypingScreen>();
    QWidget host;
    host.resize(400, 300);
    TextFieldModel model;
    model.id = u"web";
    model.maxLength = 255;
    TextFieldWidget field(screen, model, &host);
    // The field is 120 pixels wide, far too narrow for the address typed below, so which end of it
    // shows depends on the cursor.
    field.setGeometry(10, 10, 120, 40);
    QLineEdit other(&host);
    other.setGeometry(10, 80, 120, 30);
    host.show();
    host.activateWindow();
    // Focus changes reach the widgets only in an active window, so the rest of the test depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_NE(field.lineEdit(), nullptr);
    const QString typed = QStringLiteral("www.mesón-de-la-plaza-mayor-número-uno.es");
    field.lineEdit()->setFocus();
    typeKeys(field.lineEdit(), typed);
    // The cursor's position stands for what is in view, since a line edit scrolls to keep its
    // cursor visible.
    EXPECT_EQ(field.lineEdit()->cursorPosition(), typed.size());
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.lineEdit()->cursorPosition(), typed.size()) << "Return keeps the rep where they type";
    // Taken for a while by something else (an alert), the field keeps the rep's place.
    other.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field.lineEdit()->hasFocus(); }));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), typed.size());
    // The field takes the focus back so that the click below is a second loss of focus, differing
    // from the first only in its reason: a mouse click instead of another cause.
    field.lineEdit()->setFocus(Qt::OtherFocusReason);
    // A tap on another field leaves it.
    QTest::mouseClick(&other, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field.lineEdit()->hasFocus(); }));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 0) << "the field left shows the text's start";
    // Going back to the start moves the cursor and leaves the text as it was typed.
    EXPECT_EQ(field.text(), typed);
}

TEST_F(TextTableWidgetsTest, AFieldStopsAtItsMaximumAndShowsWhatIsLeftBesideTheText) {
    auto screen = std::make_shared<TypingScreen>();
    QWidget host;
    host.resize(700, 400);
    // The host is shown before any field exists, so each field made below needs a show() of its
    // own.
    host.show();
    struct Case {
        const char* name;
        bool multiline;
        QString typed;
        QString kept;
        QString says;
    };
    // One character to the reader, but two QChars in the string, and the limit counts QChars.
    const QString beer = QString::fromStdU16String(u"\U0001F37A");
    // All cases have a limit of 6. "abcde" and the emoji would make 7, so the emoji is refused
    // whole and one place is left; "ab" and the emoji make 4, which leaves two. A full box names
    // its maximum, while a full line shows just "0".
    const std::vector<Case> cases = {
        {"a box takes its maximum in two-byte characters", true, QString(6, QChar(u'ñ')), QString(6, QChar(u'ñ')),
         QStringLiteral("Máximo de 6 caracteres")},
        {"a box stops one over", true, QString(7, QChar(u'é')), QString(6, QChar(u'é')),
         QStringLiteral("Máximo de 6 caracteres")},
        {"an emoji that does not fit whole is not taken", true, QStringLiteral("abcde") + beer, QStringLiteral("abcde"),
         QStringLiteral("Queda 1 carácter")},
        {"a box counts what is left", true, QStringLiteral("ab") + beer, QStringLiteral("ab") + beer,
         QStringLiteral("Quedan 2 caracteres")},
        {"a line stops and counts", false, QStringLiteral("28013 Madrid"), QStringLiteral("28013 "),
         QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldModel model;
        model.id = u"campo";
        model.multiline = c.multiline;
        model.maxLength = 6;
        model.showsRemaining = true;
        // The field goes at the end of each pass, and the next takes its place in the same host.
        // The screen is shared, so its text for "campo" is overwritten by the next case's edits.
        TextFieldWidget field(screen, model, &host);
        field.setGeometry(10, 10, 400, c.multiline ? 120 : 40);
        field.show();
        // editor() is the line edit or the box, whichever the model asked for, so both kinds go
        // through the same steps.
        field.editor()->setFocus();
        typeKeys(field.editor(), c.typed);
        EXPECT_EQ(field.text(), c.kept);
        EXPECT_EQ(screen->texts[u"campo"], c.kept.toStdU16String()) << "what the screen was told";
        EXPECT_EQ(field.remainingShown(), c.says);
        // What is left is drawn beside the editor, not under its text.
        const QRect room = field.remainingBox();
        // An empty rectangle intersects nothing, so the check that follows would pass without a
        // counter. This one rules that out.
        ASSERT_FALSE(room.isEmpty());
        EXPECT_FALSE(field.editor()->geometry().intersects(room));
        EXPECT_TRUE(field.rect().contains(room));
    }

    // A field that does not show its room, or that is not edited, draws nothing beside its text.
    TextFieldModel plain;
    plain.id = u"otro";
    plain.maxLength = 6;
    TextFieldWidget quiet(screen, plain, &host);
    quiet.setGeometry(10, 10, 400, 40);
    quiet.show();
    EXPECT_TRUE(quiet.remainingBox().isEmpty());
    // With nothing to show beside the text, the editor takes the whole width of the field.
    EXPECT_EQ(quiet.editor()->geometry(), quiet.rect());
    plain.showsRemaining = true;
    // The count is asked for here, but in a field that can't be edited the room left is of no use,
    // so none is shown.
    plain.editable = false;
    quiet.setModel(plain);
    EXPECT_TRUE(quiet.remainingShown().isEmpty());
}

TEST_F(TextTableWidgetsTest, TheSearchFieldNarrowsTheListAndAnEditableRowKeepsItsField) {
    auto screen = std::make_shared<SearchListScreen>();
    auto* table = showInDetail(screen);
    ASSERT_NE(table, nullptr);
    testing::processFor(0.4);  // the split view's slide
    ASSERT_NE(table->searchField(), nullptr);
    EXPECT_EQ(table->searchField()->lineEdit()->placeholderText(), QStringLiteral("Buscar"));
    EXPECT_TRUE(table->searchField()->lineEdit()->isClearButtonEnabled());
    // One editable row and the four names, as nothing has been searched for yet.
    EXPECT_EQ(table->rowCount(), 5);
    // The rows start below the search field.
    EXPECT_GE(table->scrollArea()->geometry().top(), table->searchField()->geometry().bottom());

    table->searchField()->lineEdit()->setFocus();
    QTest::keyClicks(table->searchField()->lineEdit(), QStringLiteral("Luna"));
    EXPECT_EQ(screen->edits.back(), (Edit{u"buscar", u"Luna"}));
    // "Luna" leaves "Bar Luna" and "Pub La Luna"; the editable row is in a section the search does
    // not touch.
    EXPECT_EQ(table->rowCount(), 1 + 2);
    EXPECT_EQ(table->searchField()->text(), QStringLiteral("Luna"));

    TextFieldWidget* obs = table->canvas()->fieldFor(u"obs");
    ASSERT_NE(obs, nullptr);
    const QRectF row = *table->rectFor({0, 0});
    // The field's frame in the cell model is relative to its row: x 150 and y 5 are added to the
    // row's own corner, and the 300x34 size is kept.
    EXPECT_EQ(obs->geometry(), QRect(static_cast<int>(row.x()) + 150, static_cast<int>(row.y()) + 5, 300, 34));
    obs->lineEdit()->setFocus();
    QTest::keyClicks(obs->lineEdit(), QStringLiteral("Sin terraza hoy"));
    // Each edit refreshed the table; the field stayed the same one, with its focus and the text cut at ten.
    testing::processFor(0.01);
    // The same pointer, and not just an equal field: a new widget at each refresh would lose the
    // focus and the cursor after the first letter.
    EXPECT_EQ(table->canvas()->fieldFor(u"obs"), obs);
    EXPECT_TRUE(obs->lineEdit()->hasFocus());
    // Of the fifteen characters typed, the screen was told of the first ten, so the limit holds
    // for the screen and not just for what shows.
    EXPECT_EQ(screen->texts[u"obs"], u"Sin terraz");
    table->grab().save(QStringLiteral("search-list.png"));
}

TEST_F(TextTableWidgetsTest, ABlurredTextShadowGoesThroughADropShadowAndASwitchRowFlipsByItsScreen) {
    auto screen = std::make_shared<ShadowAndSwitchScreen>();
    auto* table = showInDetail(screen);
    ASSERT_NE(table, nullptr);
    // grab() paints the table, and the shadow's effect comes from painting, so this has to come
    // before the effect is asked for.
    table->grab().save(QStringLiteral("shadow-and-switch-table.png"));
    const auto* shadow = dynamic_cast<const QGraphicsDropShadowEffect*>(table->canvas()->blurredShadow());
    ASSERT_NE(shadow, nullptr) << "the placeholder's shadow was drawn blurred";
    EXPECT_EQ(shadow->blurRadius(), 10);
    EXPECT_EQ(shadow->offset(), QPointF(0, 3));

    // A row's switch is a real widget laid on the canvas, found by its row. Its accessible name is
    // the row's text, and its state text is the label for off.
    SwitchWidget* toggle = table->canvas()->switchFor({0, 1});
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Temporalidad"));
    EXPECT_EQ(toggle->stateText(), QStringLiteral("No"));
    EXPECT_EQ(table->canvas()->switchFor({0, 0}), nullptr);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The click on the switch arrives as a tap on its row. The screen decides what that changes,
    // and the switch shows the outcome.
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_EQ(screen->taps[0], (IndexPath{0, 1}));
    // Asked for again, as the refresh after a tap is free to put another widget in the row.
    toggle = table->canvas()->switchFor({0, 1});
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->stateText(), QStringLiteral("Si"));
    // A screen that keeps its state has the switch show it again.
    screen->locked = true;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(screen->taps.size(), 2u);
    // The tap was received, as the count of 2 shows, but `on` stayed true, so the switch must
    // still be on after the click that would have turned it off.
    EXPECT_TRUE(table->canvas()->switchFor({0, 1})->isChecked());
}

TEST_F(TextTableWidgetsTest, ARowThatAsksGrowsToItsWrappedTextAtTheTablesWidth) {
    auto screen = std::make_shared<WrappingScreen>();
    auto* table = showInDetail(screen);
    ASSERT_NE(table, nullptr);
    const QRectF grown = *table->rectFor({0, 0});
    // The row that did not ask to fit its text keeps the 44 of its model, though its text is just
    // as long.
    const QRectF single = *table->rectFor({0, 1});
    EXPECT_EQ(single.height(), 44);
    const CellModel cell = screen->cell({0, 0});
    // The layout is worked out again from the row's final size and the same text metrics, to show
    // that the height the table chose holds the whole text.
    const auto layout = layoutCell(cell, false, grown.width(), grown.height(), qtTextMetrics());
    EXPECT_GE(layout.mainBlock.lines.size(), 2u);
    EXPECT_FALSE(layout.mainBlock.truncated);
    EXPECT_GT(grown.height(), 44);
    // The text's bottom edge has to lie within the row, or its last line would run into the next
    // one.
    EXPECT_LE(layout.main.maxY(), grown.height());
    // A narrower table wraps onto more lines and a taller row.
    window_->navigator().viewFor(screen)->resize(300, 600);
    testing::processFor(0.01);
    // The height depends on the width, so a resize has to measure the row again and not reuse the
    // earlier height.
    EXPECT_GT(table->rectFor({0, 0})->height(), grown.height());
    table->grab().save(QStringLiteral("wrapping-table.png"));
}

// In a table as narrow as the menu pane, a header's title too wide for one line wraps within its header.
TEST_F(TextTableWidgetsTest, AHeaderTitleTooWideForANarrowTableWrapsWithinItsHeader) {
    auto screen = std::make_shared<LongHeaderScreen>();
    QWidget holder;
    holder.resize(300, 200);
    // The holder owns the table. Built without the navigator, the table gets exactly the 300
    // pixels the title has to wrap in.
    auto* table = new TableWidget(screen, &holder);
    table->setGeometry(0, 0, 300, 200);
    holder.show();
    testing::processFor(0.02);
    const auto misfits = testsupport::textfit::misfits(&holder, QStringLiteral("Cabecera"));
    // An empty list would also be the result if no title were drawn at all, so the search below
    // for the title among the shown texts is needed to make it count.
    EXPECT_TRUE(misfits.empty()) << QStringList(misfits.begin(), misfits.end()).join(u'\n').toStdString();
    bool wrapped = false;
    for (const auto& t : testsupport::textfit::shownTexts(&holder))
        wrapped = wrapped || t.text == QStringLiteral("Promoción especial de barril en terrazas");
    EXPECT_TRUE(wrapped) << "the header's title is drawn";
    holder.grab().save(QStringLiteral("wrapped-header.png"));
}

TEST_F(TextTableWidgetsTest, TenThousandRowsAskAndPaintOnlyTheRowsOnScreen) {
    auto screen = std::make_shared<LongListScreen>();
    auto* table = showInDetail(screen);
    ASSERT_NE(table, nullptr);
    testing::processFor(0.4);
    // Whole division gives 17 full rows; two more allow for a row partly in view at the top and at
    // the bottom, 19 in all. Twice that, 38, is the most cells accepted for a step.
    const int onScreen = 748 / 44 + 2;
    // The table knows of all its rows; the limits that follow are on what it asks and paints.
    EXPECT_EQ(table->rowCount(), LongListScreen::kRows);
    EXPECT_LE(screen->cellsAsked, 2 * onScreen);  // a paint or two of the rows in view
    EXPECT_LE(table->canvas()->lastPaintedRows(), onScreen);

    // To the end: the last rows paint, and a tap there is the last row.
    screen->cellsAsked = 0;
    QScrollBar* bar = table->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // repaint() paints at once, without waiting for the event loop, so the count is complete on
    // the next line.
    table->canvas()->repaint();
    EXPECT_LE(screen->cellsAsked, 2 * onScreen);
    // The rectangle is in the canvas's coordinates, which is why the click goes to the canvas and
    // not to the table. With a row height of 44, this row starts more than 400,000 pixels down.
    const QRectF last = *table->rectFor({0, LongListScreen::kRows - 1});
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, last.center().toPoint());
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_EQ(screen->taps[0], (IndexPath{0, LongListScreen::kRows - 1}));

    // A reload asks only the rows in view again.
    screen->cellsAsked = 0;
    screen->notifyChanged();
    table->canvas()->repaint();
    EXPECT_LE(screen->cellsAsked, 2 * onScreen);
    // The lower limit matters as well: a table that painted from cells it had kept would ask for
    // none and show old contents after a reload.
    EXPECT_GT(screen->cellsAsked, 0);
}

TEST_F(TextTableWidgetsTest, RowsLieBesideTheVerticalScrollBarWhenTheyNeedOne) {
    // The menu pane's 320 points: 10,000 rows need the bar, two rows do not.
    struct Case {
        ScreenPtr screen;
        bool scrolls;
    };
    const Case cases[] = {{std::make_shared<LongListScreen>(), true}, {std::make_shared<WrappingScreen>(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrolls ? "long" : "short");
        QWidget host;
        host.resize(320, 500);
        auto* table = new TableWidget(c.screen, &host);
        table->setGeometry(0, 0, 320, 500);
        host.show();
        // Lets the show and the layout that follows it settle; before that, neither the bar's
        // visibility nor the row's width is final.
        QCoreApplication::processEvents();
        const QScrollBar* bar = table->scrollArea()->verticalScrollBar();
        ASSERT_EQ(bar->isVisible(), c.scrolls);
        const QRectF row = *table->rectFor({0, 0});
        // The row takes the viewport's width, which is what remains once a visible bar has taken
        // its share. A row laid out on the full 320 would have its right end under the bar.
        EXPECT_EQ(row.width(), table->scrollArea()->viewport()->width());
        if (c.scrolls) {
            EXPECT_LT(row.width(), 320);
            // Inside a scroll area the bar sits in a container of its own, so its x has to be
            // mapped to the area before it can be compared with the row's right edge.
            EXPECT_LE(row.right(), bar->mapTo(table->scrollArea(), QPoint(0, 0)).x());
        } else {
            EXPECT_EQ(row.width(), 320);
        }
    }
}

TEST_F(TextTableWidgetsTest, ThePainterDrawsWrappedTextOnTheLinesTheLayoutGives) {
    const FontSpec font = FontSpec::system(14);
    const std::u16string text = WrappingScreen::kWarning;
    const Rect frame{0, 0, 160, 400};
    // The reference for what follows: the number of lines, the line height and the total height
    // the layout gives at 160 pixels, with the same metrics as the table.
    const TextBlock all = layoutText(text, font, frame.width(), kUnlimitedLines, qtTextMetrics());
    // At least four lines, so that a limit of two really drops some; and a block no higher than
    // the frame, so that the frame's edge can't be what cuts the ink.
    ASSERT_GE(all.lines.size(), 4u);
    ASSERT_LE(all.height(), frame.height());
    // The first and last pixel rows with ink of the text painted with a line limit and a vertical alignment.
    const auto ink = [&](int lines, VerticalAlignment vertical) {
        DisplayList list;
        list.wrappedText(frame, text, font, Color::black(), TextAlignment::left, lines, vertical);
        QImage image(static_cast<int>(frame.width()), static_cast<int>(frame.height()), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; cleared to transparent, any alpha found later is
        // ink.
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&image);
            paintDisplayList(p, list);
        }
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    // `first` is set once, at the topmost row with ink, while `last` moves down
                    // with each further one. One inked pixel settles a row, hence the break. An
                    // image without ink gives -1 for both.
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        return std::pair<double, double>(first, last);
    };
    const double line = all.lineHeight;
    const auto two = ink(2, VerticalAlignment::top);
    // The last ink must lie below the first line and above the end of the second, with one pixel
    // allowed for rounding: two lines were drawn, no more and no fewer.
    EXPECT_GT(two.second, line);
    EXPECT_LT(two.second, 2 * line + 1);
    const auto whole = ink(kUnlimitedLines, VerticalAlignment::top);
    // Ink past the start of the last line shows that no line was left out; the upper limit shows
    // that the painter spaces the lines as the layout does and does not drift down.
    EXPECT_GT(whole.second, (static_cast<double>(all.lines.size()) - 1) * line);
    EXPECT_LT(whole.second, all.height() + 1);
    const auto bottom = ink(kUnlimitedLines, VerticalAlignment::bottom);
    // Aligned to the bottom, the block starts at the frame's height less its own. A block of 100
    // in this frame of 400 would have no ink above row 299, the extra pixel again being for
    // rounding.
    EXPECT_GT(bottom.first, frame.height() - all.height() - 1);
}

TEST_F(TextTableWidgetsTest, TheAlertBoxGivesItsWrappedMessageTheHeightItNeeds) {
    const std::u16string message =
        u"Este proceso reiniciara los datos de la aplicación, si tiene operaciones pendientes se perderán. \n¿Estás "
        u"seguro de que quiere realizar esta operación?\n Al finalizar el proceso se cerrará la aplicación";
    // The message holds two line breaks of its own, so it needs height for those as well as for
    // the lines it wraps into. The answer is of no interest here, hence the empty callback.
    window_->alerts().show({u"Importante", message, {u"Cancelar", u"Aceptar"}, 0}, [](int) {});
    auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The alert box is reached through a button, as its parent; the labels are then searched
    // inside it.
    QWidget* box = buttons[0]->parentWidget();
    QLabel* text = nullptr;
    for (auto* label : box->findChildren<QLabel*>()) {
        // The label is recognised by its full text, line breaks included, so a message shortened
        // on its way to the label would not be found.
        if (label->text() == toQString(message)) {
            text = label;
        }
    }
    ASSERT_NE(text, nullptr);
    // The box gets its final size when the event loop runs; the heights read before that could be
    // those of an earlier layout.
    testing::processFor(0.01);
    // heightForWidth() is the height the wrapped text needs at the width the label really has, so
    // less than that would cut lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // A taller message has to push the buttons down and not run under them, and the box has to
    // grow with both.
    EXPECT_LE(text->geometry().bottom(), buttons[0]->geometry().top());
    EXPECT_TRUE(box->rect().contains(buttons[0]->geometry()));
    box->grab().save(QStringLiteral("confirmation-alert.png"));
}

// A title wider than the box (the financial situation's "Mensaje: Situación Financiera") wraps inside it, whole.
TEST_F(TextTableWidgetsTest, TheAlertBoxWrapsALongTitleInsideItself) {
    const QString title = QStringLiteral("Mensaje: Situación Financiera");
    window_->alerts().show({u"Mensaje: Situación Financiera", u"No existen origenes para este PdV", {u"Aceptar"}, 0},
                           [](int) {});
    auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    QWidget* box = buttons[0]->parentWidget();
    QLabel* shown = nullptr;
    for (auto* label : box->findChildren<QLabel*>()) {
        if (label->text() == title) {
            shown = label;
        }
    }
    ASSERT_NE(shown, nullptr);
    testing::processFor(0.01);
    box->grab().save(QStringLiteral("alert-long-title.png"));
    // The metrics come from the label's own font, read after the event loop has run, so they
    // measure the title as it is shown.
    const QFontMetrics metrics(shown->font());
    // Measures the title wrapped to the label's inner width. A word too long to break would still
    // come out wider than that, which is why the width is checked as well as the height.
    const QRect needed = metrics.boundingRect(shown->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, title);
    EXPECT_LE(needed.width(), shown->contentsRect().width()) << "the title is cut at the box's sides";
    EXPECT_LE(needed.height(), shown->contentsRect().height()) << "the title is cut at its top or bottom";
    // The label itself could reach past the box, or down over the button, even with the title
    // fitting inside it, so its place is checked separately.
    EXPECT_TRUE(box->rect().contains(shown->geometry()));
    EXPECT_LE(shown->geometry().bottom(), buttons[0]->geometry().top());
}

}  // namespace
}  // namespace ui::qt
