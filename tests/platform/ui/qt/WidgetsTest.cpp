#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "QtTestApp.h"
#include "platform/ui/ImageTable.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace ui::qt {
namespace {

// A grouped table with headers, footers and a multi-selection, all published by the controller.
class GroupedScreen final : public Screen, public TableSource {
  public:
    std::u16string className() const override { return u"GroupedScreen"; }
    const TableSource* tableSource() const override { return this; }
    TableStyle tableStyle() const override { return TableStyle::grouped; }
    bool isEditing() const override { return true; }
    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override { return section == 0 ? 3 : 2 + extraRows; }
    CellModel cell(IndexPath p) const override {
        CellModel c;
        c.texts = {u"Fila " + std::u16string(1, static_cast<char16_t>(u'0' + p.row))};
        c.selected = selected.count(p) > 0;
        return c;
    }
    std::optional<HeaderModel> header(int section) const override {
        return HeaderModel{section == 0 ? u"Madrid" : u"Valencia", 30, std::nullopt};
    }
    std::optional<HeaderModel> footer(int) const override { return HeaderModel{u"", 12, std::nullopt}; }
    void tapRow(IndexPath p) override {
        taps.push_back(p);
        if (!selected.erase(p))
            selected.insert(p);
        notifyChanged();
    }
    void longPress(IndexPath p) override { longPresses.push_back(p); }

    int extraRows = 0;
    std::set<IndexPath> selected;
    std::vector<IndexPath> taps;
    std::vector<IndexPath> longPresses;
};

class ContentScreen final : public Screen {
  public:
    std::u16string className() const override { return u"ContentScreen"; }
    void viewWillDisappear() override { ++disappeared; }
    void swipe(SwipeDirection d) override { swipes.push_back(d); }
    void endDrag(Point p) override { drags.push_back(p); }
    int disappeared = 0;
    std::vector<SwipeDirection> swipes;
    std::vector<Point> drags;
};

class WidgetsTest : public testing::WindowTest {
  protected:
    static QPoint center(const QRectF& r) { return r.center().toPoint(); }
};

TEST_F(WidgetsTest, GroupedTableShowsSectionsHeadersAndAMultiSelection) {
    auto screen = std::make_shared<GroupedScreen>();
    window_->navigator().showSplitView(nullptr, screen);
    auto* table = dynamic_cast<TableWidget*>(window_->navigator().viewFor(screen));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->sectionCount(), 2);
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->headerTitles(), (std::vector<std::u16string>{u"Madrid", u"Valencia"}));
    for (IndexPath p : {IndexPath{0, 1}, IndexPath{1, 0}, IndexPath{0, 1}, IndexPath{0, 2}}) {
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, center(*table->rectFor(p)));
    }
    EXPECT_EQ(screen->taps.size(), 4u);
    EXPECT_EQ(screen->selected, (std::set<IndexPath>{{1, 0}, {0, 2}}));
    // Rows lie inside their section: the second section's first row is below its header.
    EXPECT_GT(table->rectFor({1, 0})->top(), table->rectFor({0, 2})->bottom() + 30 - 1);
    table->grab().save(QStringLiteral("grouped-table.png"));
}

// A view that holds a table of its own screen, as the lists with buttons over their table do: both listen.
class TableHolder final : public ScreenView {
  public:
    TableHolder(ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
        table = new TableWidget(screen, this);
        table->setGeometry(0, 40, 400, 400);
        refresh();
    }
    void refresh() override {
        ScreenView::refresh();
        ++refreshes;
    }
    TableWidget* table = nullptr;
    int refreshes = 0;
};

TEST_F(WidgetsTest, AViewAndTheTableInsideItBothFollowTheirScreenWithoutTakingItsObserver) {
    auto screen = std::make_shared<GroupedScreen>();
    auto holder = std::make_unique<TableHolder>(screen, window_.get());
    holder->setGeometry(0, 0, 400, 480);
    holder->show();
    const int before = holder->refreshes;
    const QPoint row = center(*holder->table->rectFor({0, 1}));
    QTest::mouseClick(holder->table->canvas(), Qt::LeftButton, {}, row);
    EXPECT_EQ(screen->selected, (std::set<IndexPath>{{0, 1}}));
    EXPECT_EQ(holder->refreshes, before + 1);  // the holder heard the change once
    // The table hears changes itself: it lays out rows the screen publishes afterwards.
    screen->extraRows = 2;
    screen->notifyChanged();
    EXPECT_EQ(holder->table->rowCount(), 7);
    EXPECT_EQ(holder->refreshes, before + 2);

    // The table goes first; then the holder; changes on the screen afterwards reach nobody.
    delete holder->table;
    holder->table = nullptr;
    screen->notifyChanged();
    EXPECT_EQ(holder->refreshes, before + 3);
    holder.reset();
    screen->notifyChanged();
}

TEST_F(WidgetsTest, LongPressIsAHalfSecondHold) {
    auto screen = std::make_shared<GroupedScreen>();
    window_->navigator().showSplitView(nullptr, screen);
    auto* table = dynamic_cast<TableWidget*>(window_->navigator().viewFor(screen));
    const QPoint at = center(*table->rectFor({0, 0}));
    QTest::mousePress(table->canvas(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(testing::processUntil([&] { return !screen->longPresses.empty(); }, 3.0));
    QTest::mouseRelease(table->canvas(), Qt::LeftButton, {}, at);
    EXPECT_EQ(screen->longPresses, (std::vector<IndexPath>{IndexPath{0, 0}}));
    EXPECT_TRUE(screen->taps.empty());  // the hold is not also a tap
}

// A finger's drag over a long table scrolls its rows and taps none; back down, the rows come back.
TEST_F(WidgetsTest, ADragOverALongTableScrollsItAndIsNoTap) {
    auto screen = std::make_shared<GroupedScreen>();
    screen->extraRows = 40;
    window_->navigator().showSplitView(nullptr, screen);
    auto* table = dynamic_cast<TableWidget*>(window_->navigator().viewFor(screen));
    ASSERT_NE(table, nullptr);
    testing::processFor(0.05);
    QScrollBar* bar = table->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    ASSERT_EQ(bar->value(), 0);
    QWidget* canvas = table->canvas();
    const auto drag = [&](int from, int by) {
        // The canvas moves under the finger: each point is where the finger is now, in the canvas as it stands.
        QPoint finger = table->mapToGlobal(QPoint(100, from));
        QTest::mousePress(canvas, Qt::LeftButton, {}, canvas->mapFromGlobal(finger));
        for (int step = 0; step < 10; ++step) {
            finger.ry() += by / 10;
            QTest::mouseMove(canvas, canvas->mapFromGlobal(finger));
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->mapFromGlobal(finger));
        testing::processFor(0.05);
    };
    drag(400, -200);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_TRUE(screen->taps.empty());
    EXPECT_TRUE(screen->longPresses.empty());
    drag(400, 150);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_TRUE(screen->taps.empty());
    // A press that stays put is still a tap.
    const QPoint row = center(*table->rectFor({0, 1}));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, row);
    EXPECT_EQ(screen->taps.size(), 1u);

    // The same table laid out at its full height on a scrolling page: the drag moves the page.
    auto onPage = std::make_shared<GroupedScreen>();
    onPage->extraRows = 40;
    QScrollArea page(window_.get());
    page.setGeometry(0, 0, 400, 500);
    auto* content = new QWidget;
    auto* full = new TableWidget(onPage, content);
    full->setGeometry(0, 0, 380, 3000);
    content->resize(380, 3000);
    page.setWidget(content);
    page.show();
    testing::processFor(0.05);
    ASSERT_EQ(full->scrollArea()->verticalScrollBar()->maximum(), 0) << "the table does not scroll itself";
    table = full;
    canvas = full->canvas();
    drag(300, -200);
    EXPECT_EQ(page.verticalScrollBar()->value(), 200);
    EXPECT_TRUE(onPage->taps.empty());

    // A table with nothing to scroll, on nothing that scrolls: a drag that starts and ends on one row is no tap
    // either (it is what lies under the table's swipe).
    auto still = std::make_shared<GroupedScreen>();
    TableWidget fits(still, window_.get());
    fits.setGeometry(0, 0, 400, 700);
    fits.show();
    testing::processFor(0.05);
    ASSERT_EQ(fits.scrollArea()->verticalScrollBar()->maximum(), 0);
    const QRect first = fits.rectFor({0, 0})->toRect();
    const QPoint top(first.center().x(), first.top() + 4);
    QTest::mousePress(fits.canvas(), Qt::LeftButton, {}, top);
    for (int y = top.y() + 4; y <= first.bottom() - 4; y += 4)
        QTest::mouseMove(fits.canvas(), QPoint(top.x(), y));
    QTest::mouseRelease(fits.canvas(), Qt::LeftButton, {}, QPoint(top.x(), first.bottom() - 4));
    ASSERT_GT(first.height() - 8, 6) << "the drag is longer than a finger's shake";
    EXPECT_TRUE(still->taps.empty());
}

TEST_F(WidgetsTest, PopoverOpensAtItsAnchorAndClosesOnAnOutsideClick) {
    auto content = std::make_shared<ContentScreen>();
    const Rect anchor{600, 100, 60, 40};
    window_->navigator().showPopover(content, {320, 300}, nullptr, anchor, kArrowUp);
    QWidget* frame = window_->navigator().popoverFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry().top(), 140);  // right under the anchor, the arrow pointing up at it
    EXPECT_LE(frame->geometry().left(), 630);
    EXPECT_GE(frame->geometry().right(), 630);
    // A click inside the popover keeps it.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, frame->height() / 2));
    EXPECT_EQ(window_->navigator().popover(), content);
    QTest::mouseClick(window_->navigator().popoverLayer(), Qt::LeftButton, {}, QPoint(50, 600));
    EXPECT_EQ(window_->navigator().popover(), nullptr);
    EXPECT_EQ(content->disappeared, 1);
}

TEST_F(WidgetsTest, AlertSecondButtonAnswersWithIndexOne) {
    // The buttons are connected through Qt's signals to lambdas: this also proves that such connections work in a
    // program linked at a fixed address (the dev preset's -no-pie), where the address of a signal seen by the
    // program must equal the one Qt's library compares with.
    std::vector<int> answers;
    window_->alerts().show({u"Mensaje", u"¿Desea continuar?", {u"No", u"Si"}, 7}, [&](int i) { answers.push_back(i); });
    auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Si"));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(answers, std::vector<int>{1});
    testing::processFor(0.01);
    EXPECT_EQ(window_->alerts().visibleCount(), 0);
}

// A failure told again while its notice is on screen (a connection lost at each retry) is one alert; once that one
// is answered the next is shown. A question is never merged: each asks its own answer.
TEST_F(WidgetsTest, ARepeatedNoticeIsShownOnceUntilItIsAnswered) {
    const AlertSpec lost{u"Error", u"Se ha perdido la conexión con el servidor", {u"Aceptar"}, 0};
    int answered = 0;
    for (int retry = 0; retry < 6; ++retry)
        window_->alerts().show(lost, [&](int) { ++answered; });
    EXPECT_EQ(window_->alerts().visibleCount(), 1);
    auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    testing::processFor(0.01);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(window_->alerts().visibleCount(), 0);
    window_->alerts().show(lost, [&](int) { ++answered; });
    EXPECT_EQ(window_->alerts().visibleCount(), 1) << "told again after the first was answered";

    const AlertSpec other{u"Error", u"Otro error", {u"Aceptar"}, 0};
    window_->alerts().show(other, [](int) {});
    EXPECT_EQ(window_->alerts().visibleCount(), 2) << "another notice is shown beside it";
    const AlertSpec question{u"Mensaje", u"¿Desea continuar?", {u"No", u"Si"}, 7};
    window_->alerts().show(question, [](int) {});
    window_->alerts().show(question, [](int) {});
    EXPECT_EQ(window_->alerts().visibleCount(), 4) << "each question is shown";
}

TEST_F(WidgetsTest, NavigatorStacksSlideAndSheetsCentre) {
    auto root = std::make_shared<ContentScreen>();
    auto next = std::make_shared<ContentScreen>();
    window_->navigator().showSplitView(std::make_shared<ContentScreen>(), root);
    EXPECT_EQ(window_->navigator().paneHost(Pane::master)->width(), 320);
    EXPECT_EQ(window_->navigator().paneHost(Pane::detail)->width(), 703);
    EXPECT_EQ(window_->navigator().paneHost(Pane::detail)->mapTo(window_.get(), QPoint(0, 0)), QPoint(321, 20));
    window_->navigator().push(Pane::detail, next);
    EXPECT_GT(window_->navigator().viewFor(next)->x(), 0);  // sliding in from the right
    ASSERT_TRUE(testing::processUntil([&] { return window_->navigator().viewFor(next)->x() == 0; }));
    window_->navigator().pop(Pane::detail);
    EXPECT_EQ(root->disappeared, 1);
    EXPECT_EQ(next->disappeared, 1);
    EXPECT_EQ(window_->navigator().stack(Pane::detail).size(), 1u);

    auto sheet = std::make_shared<ContentScreen>();
    window_->navigator().present(sheet, Presentation::formSheet({540, 620}, ModalTransition::crossDissolve));
    QWidget* host = window_->navigator().viewFor(sheet)->parentWidget();
    EXPECT_EQ(host->geometry(), QRect((1024 - 540) / 2, 74, 540, 620));
    window_->navigator().dismiss(sheet);
    EXPECT_TRUE(window_->navigator().modals().empty());
}

TEST_F(WidgetsTest, ADissolvingSheetFadesInAndOutAndAClosingDuringItsFadeInEndsThatFirst) {
    auto& nav = window_->navigator();
    const auto layerNamed = [&](const char* name) {
        return nav.root()->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    const auto fadeOn = [](QWidget* w) {
        auto* f = w ? w->findChild<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly) : nullptr;
        return f && f->state() == QAbstractAnimation::Running ? f : nullptr;
    };
    auto sheet = std::make_shared<ContentScreen>();
    nav.present(sheet, Presentation::formSheet({400, 300}, ModalTransition::crossDissolve));
    QPointer<QWidget> layer = layerNamed("modalLayer");
    ASSERT_TRUE(layer);
    auto* in = fadeOn(layer);
    ASSERT_TRUE(in) << "the sheet and its ground dissolve in";
    EXPECT_EQ(in->duration(), 300);
    in->setCurrentTime(150);
    EXPECT_GT(widgetOpacity(layer), 0.0);
    EXPECT_LT(widgetOpacity(layer), 1.0);
    window_->grab().save(QStringLiteral("kit-sheet-dissolving.png"));
    ASSERT_TRUE(testing::processUntil([&] { return !fadeOn(layer); }));
    EXPECT_EQ(layer->graphicsEffect(), nullptr) << "shown whole, without the effect";

    // Esc closes it: gone from the sheets at once, its layer dissolving away and taking no clicks meanwhile.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(nav.modals().empty());
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_FALSE(layerNamed("modalLayer")) << "no longer a sheet's layer";
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* out = fadeOn(layer);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->endValue().toDouble(), 0.0);
    ASSERT_TRUE(testing::processUntil([&] { return layer.isNull(); }));

    // Closed while it still dissolves in: the fade in ends on the whole sheet, the fade out starts from there.
    nav.present(sheet, Presentation::formSheet({400, 300}, ModalTransition::crossDissolve));
    layer = layerNamed("modalLayer");
    ASSERT_TRUE(layer && fadeOn(layer));
    nav.dismiss(sheet);
    auto* closing = fadeOn(layer);
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->startValue().toDouble(), 1.0);
    ASSERT_TRUE(testing::processUntil([&] { return layer.isNull(); }));

    // A sheet that slides in still goes at once.
    nav.present(sheet, Presentation::formSheet({400, 300}));
    layer = layerNamed("modalLayer");
    ASSERT_TRUE(layer);
    EXPECT_FALSE(fadeOn(layer));
    nav.dismiss(sheet);
    EXPECT_FALSE(layer->isVisible());
}

TEST_F(WidgetsTest, MouseDragsAreDragsAndLongOnesSwipes) {
    auto screen = std::make_shared<ContentScreen>();
    window_->navigator().showSplitView(nullptr, screen);
    QWidget* view = window_->navigator().viewFor(screen);
    struct Case {
        QPoint from, to;
        std::optional<SwipeDirection> swipe;
    };
    const Case cases[] = {
        {{400, 300}, {300, 310}, SwipeDirection::left}, {{100, 300}, {200, 290}, SwipeDirection::right},
        {{300, 400}, {305, 300}, SwipeDirection::up},   {{300, 300}, {340, 310}, std::nullopt},  // too short
        {{300, 300}, {380, 370}, std::nullopt},                                                  // diagonal
    };
    for (const auto& c : cases) {
        screen->swipes.clear();
        QTest::mousePress(view, Qt::LeftButton, {}, c.from);
        QTest::mouseMove(view, c.to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, c.to);
        ASSERT_FALSE(screen->drags.empty());
        EXPECT_EQ(screen->drags.back(), (Point{double(c.to.x()), double(c.to.y())}));
        if (c.swipe) {
            EXPECT_EQ(screen->swipes, std::vector<SwipeDirection>{*c.swipe});
        } else {
            EXPECT_TRUE(screen->swipes.empty());
        }
    }
}

TEST_F(WidgetsTest, UnknownImagesDrawThePlaceholderAndPressedStatesTintTheirBase) {
    ImageRecipe green;
    green.kind = ImageRecipe::Kind::gradient;
    green.top = green.bottom = Color::rgb(32, 200, 39);
    green.size = {20, 20};
    ImageTable::add(u"B_Test.png", green);
    EXPECT_FALSE(ImageCatalogue::isPlaceholder({u"B_Test.png"}));
    EXPECT_FALSE(ImageCatalogue::isPlaceholder({u"B_Test_press.png"}));
    EXPECT_TRUE(ImageCatalogue::isPlaceholder({u"no-such-image.png"}));
    const QImage normal = ImageCatalogue::image({u"B_Test.png"});
    const QImage pressed = ImageCatalogue::image({u"B_Test_press.png"});
    EXPECT_LT(QColor(pressed.pixel(10, 10)).green(), QColor(normal.pixel(10, 10)).green());
    const QImage placeholder = ImageCatalogue::image({u"no-such-image.png"}, QSize(40, 40));
    EXPECT_EQ(placeholder.size(), QSize(40, 40));
    EXPECT_NE(QColor::fromRgba(placeholder.pixel(20, 20)).alpha(), 0);  // never empty
}

// The catalogue keeps what it rendered; a recipe registered again under the same name is what is drawn next.
TEST_F(WidgetsTest, AnImageRegisteredAgainIsDrawnAnew) {
    ImageRecipe recipe;
    recipe.kind = ImageRecipe::Kind::gradient;
    recipe.size = {20, 20};
    recipe.top = recipe.bottom = Color::rgb(200, 0, 0);
    ImageTable::add(u"B_Again.png", recipe);
    EXPECT_EQ(QColor(ImageCatalogue::image({u"B_Again.png"}).pixel(10, 10)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(ImageCatalogue::image({u"B_Again.png"}, QSize(30, 30)).pixel(15, 15)), QColor(200, 0, 0));
    recipe.top = recipe.bottom = Color::rgb(0, 0, 200);
    ImageTable::add(u"B_Again.png", recipe);
    EXPECT_EQ(QColor(ImageCatalogue::image({u"B_Again.png"}).pixel(10, 10)), QColor(0, 0, 200));
    EXPECT_EQ(QColor(ImageCatalogue::image({u"B_Again.png"}, QSize(30, 30)).pixel(15, 15)), QColor(0, 0, 200));
    // The pressed state follows its base.
    EXPECT_GT(QColor(ImageCatalogue::image({u"B_Again_press.png"}).pixel(10, 10)).blue(), 0);
    EXPECT_EQ(QColor(ImageCatalogue::image({u"B_Again_press.png"}).pixel(10, 10)).red(), 0);
}

TEST_F(WidgetsTest, DisplayListPainterFillsArcsAndGradients) {
    DisplayList list;
    Path arc;
    arc.addArc({50, 50}, 40, 0, 3.14159265358979 * 2, false).close();
    list.fill(arc, Color::rgb(255, 0, 0));
    list.gradient({0, 90, 100, 10}, Color::white(), Color::black(), {50, 90}, {50, 100});
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintDisplayList(p, list);
    }
    EXPECT_EQ(QColor(image.pixel(50, 50)), QColor(255, 0, 0));
    EXPECT_EQ(QColor::fromRgba(image.pixel(2, 2)).alpha(), 0);  // outside the circle
    EXPECT_GT(QColor(image.pixel(50, 91)).red(), QColor(image.pixel(50, 98)).red());
}

}  // namespace
}  // namespace ui::qt
