// Offscreen widget tests of the kit's card list, popover resize, map view and URL hand-off: the widgets render
// what the models publish and forward input as intents. Grabs go to the build folder for people to look at.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QUrlQuery>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>

#include <map>
#include <set>

#include "QtTestApp.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/MapView.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtUrlOpener.h"
#include "platform/ui/qt/ScreenView.h"

namespace ui::qt {
namespace {

// Drives the widgets inside a new AppWindow for each test by sending them synthetic mouse and
// wheel events, then checks their geometry, the models behind them and the calls that reached the
// test's own sources. CardRow, ScriptedTiles and the URL lambda record what they are asked, so a
// test can tell what a widget requested as well as what it showed. Painting counts as a step too:
// a grab renders at once, and that is when cards and tiles are requested. Tile answers, animations
// and mail results arrive later, so those tests pump the loop or the queue before they check.
class KitWidgetsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::ensureTestApplication(); }
    void SetUp() override {
        window_ = std::make_unique<AppWindow>();
        window_->show();
    }
    void TearDown() override {
        // The window goes first, then the loop runs briefly so that events left over from its
        // destruction are handled before the next test builds its own.
        window_.reset();
        testing::processFor(0.01);
    }
    std::unique_ptr<AppWindow> window_;
};

// The angle is in Qt's eighths of a degree, so 120 is one notch of a common mouse wheel. The pixel
// delta stays empty, as with a plain wheel. sendEvent delivers synchronously, so callers can check
// the result on the next line.
void sendWheel(QWidget* w, QPoint at, QPoint angle) {
    QWheelEvent wheel(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
}

// The moves are built by hand so that they carry the left button as held: a move event has no
// button of its own and names the held ones separately. The halfway stop gives the widget two
// moves to follow; from x 300 to 100 it passes 200.
void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    const QPoint mid = (from + to) / 2;
    QMouseEvent m1(QEvent::MouseMove, QPointF(mid), w->mapToGlobal(QPointF(mid)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &m1);
    QMouseEvent m2(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &m2);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// Card list ------------------------------------------------------------------------------------------------------

class CardRow final : public CardListSource {
  public:
    int numberOfCards() const override { return 8; }
    // For a card of 200 by 100 this paints white from x 5 to 195 and from y 7 down to the bottom
    // edge, with a red strip 10 wide ending at y 95.
    CardModel card(int index, Size size) const override {
        asked.insert(index);
        CardModel c;
        c.drawing.fillRect({5, 7, size.width - 10, size.height - 7}, Color::white());
        c.drawing.fillRect({5, 7, 10, size.height - 12}, Color::rgb(255, 0, 0));
        // Adding the index to the character '0' gives one digit, which holds for indexes 0 to 9
        // and so for the 8 cards here.
        c.drawing.text({20, 12, 165, 40}, u"Tarjeta " + std::u16string(1, char16_t(u'0' + index)), FontSpec::system(17),
                       Color::black());
        c.selectable = index != 6;
        return c;
    }
    std::optional<Color> backgroundColor() const override { return Color::black(0.2); }
    void tapCard(int index) override { taps.push_back(index); }
    // Mutable because card() is const yet has to record the request. As a set it ignores how often
    // a card is asked for.
    mutable std::set<int> asked;
    std::vector<int> taps;
};

TEST_F(KitWidgetsTest, CardListScrollsSidewaysAsksOnlyForVisibleCardsAndTapsCards) {
    auto row = std::make_shared<CardRow>();
    auto* list = new CardListWidget(row, window_.get());
    list->setGeometry(0, 100, 320, 100);
    list->show();

    // With nothing scrolled yet, x 250 falls in the second 200-point card, index 1.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(row->taps, std::vector<int>{1});

    drag(list, QPoint(300, 50), QPoint(100, 50));  // a drag scrolls and is no tap
    EXPECT_EQ(list->offset(), 200);
    EXPECT_EQ(row->taps, std::vector<int>{1});
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 50));  // 200 + 10: the second card
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(210, 50));
    EXPECT_EQ(row->taps, (std::vector<int>{1, 1, 2}));

    // Forgets the requests made so far, so the set holds what this one grab asks for. At offset
    // 200 the list shows 200 to 520, which touches cards 1 and 2.
    row->asked.clear();
    list->grab().save(QStringLiteral("card-list.png"));
    EXPECT_EQ(row->asked, (std::set<int>{1, 2}));  // only what the 320 points show

    sendWheel(list, QPoint(100, 50), QPoint(0, -120));  // one notch on
    EXPECT_EQ(list->offset(), 240);
    // A hundred notches at 40 points would go 4000 further; the offset stops at 1600 - 320 = 1280.
    // The clicks below build on that: 1280 + 20 lies in card 6 and 1280 + 300 in card 7.
    sendWheel(list, QPoint(100, 50), QPoint(0, -120 * 100));
    EXPECT_EQ(list->offset(), 8 * 200 - 320);                     // no further than the last card
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 50));  // card 6 is not selectable
    EXPECT_EQ(row->taps.size(), 3u);
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_EQ(row->taps.back(), 7);
}

// Popover resize -------------------------------------------------------------------------------------------------

class PopoverContent final : public Screen {
  public:
    std::u16string className() const override { return u"KitPopoverContent"; }
};

TEST_F(KitWidgetsTest, AResizedPopoverGrowsFromItsAnchorAndTurnsWhenItNoLongerFits) {
    auto& nav = window_->navigator();
    auto content = std::make_shared<PopoverContent>();
    // Both arrow directions are allowed, so the popover may sit on either side of its anchor. The
    // anchor ends at 100 + 40 = 140, which is where the frame's top must stay while it fits below.
    nav.showPopover(content, {320, 300}, nullptr, {600, 100, 60, 40}, kArrowUp | kArrowDown);
    QWidget* frame = nav.popoverFrame();
    ASSERT_NE(frame, nullptr);
    const QRect before = frame->geometry();
    EXPECT_EQ(before.top(), 140);
    EXPECT_EQ(nav.viewFor(content)->size(), QSize(320, 300));

    nav.resizePopover({320, 450}, false);
    EXPECT_EQ(frame->geometry().top(), 140);
    // Compared with the earlier height because the frame need not be as tall as its content; the
    // growth alone must match, 450 - 300 = 150.
    EXPECT_EQ(frame->geometry().height(), before.height() + 150);
    EXPECT_EQ(nav.viewFor(content)->size(), QSize(320, 450));
    EXPECT_EQ(nav.popoverSize(), (Size{320, 450}));

    nav.resizePopover({320, 200});  // animated
    ASSERT_TRUE(testing::processUntil([&] { return nav.viewFor(content)->size() == QSize(320, 200); }));
    EXPECT_EQ(frame->geometry().top(), 140);
    EXPECT_EQ(nav.popover(), content);

    // Anchored low on the window: shown below the anchor, then too tall for that side, above it.
    nav.showPopover(content, {320, 200}, nullptr, {600, 500, 60, 40}, kArrowUp | kArrowDown);
    frame = nav.popoverFrame();
    EXPECT_EQ(frame->geometry().top(), 540);
    // Below the anchor this would reach 540 + 400 = 940, past the window's end, so the frame moves
    // to end at the anchor's top, 500. QRect's bottom() is the last row inside, hence the + 1.
    nav.resizePopover({320, 400}, false);
    EXPECT_EQ(frame->geometry().bottom() + 1, 500);
    EXPECT_EQ(nav.viewFor(content)->size(), QSize(320, 400));
    window_->grab().save(QStringLiteral("popover-resized.png"));
}

// Map ------------------------------------------------------------------------------------------------------------

class ScriptedTiles final : public TileLoader {
  public:
    // Holds the callback instead of answering, so the test decides when a tile arrives. A URL
    // asked for again while it waits is recorded in asked, but the waiting entry stays the first
    // one.
    void load(const std::string& url, Done done) override {
        asked.push_back(url);
        pending.emplace(url, std::move(done));
    }
    // Answers every waiting load: tiles of zoom 12 are served, every other zoom is missing.
    bool answerAll() {
        if (pending.empty())
            return false;
        // Taken out before any callback runs, so a load started from inside a callback waits for
        // the next round instead of joining this loop. The clear is needed because a moved-from
        // map has no guaranteed content.
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& [url, done] : waiting) {
            if (url.find("/12/") != std::string::npos)
                done(std::vector<std::uint8_t>(png.begin(), png.end()));
            else
                done(std::nullopt);
        }
        return true;
    }
    std::string png;
    std::vector<std::string> asked;
    std::map<std::string, Done> pending;
};

std::string plainTilePng() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(238, 235, 228));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST_F(KitWidgetsTest, MapViewDrawsServedTilesAndAnswersTapsDragsAndTheWheel) {
    auto model = std::make_shared<MapModel>();
    const Coordinate barSol{40.425595, -3.700603};
    model->setRegion({barSol, {0.01, 0.01}});
    model->addPin({barSol, u"Bar Sol", u"Calle del Sol 12"});
    model->setTileUrlTemplate("http://127.0.0.1:9/tiles/{z}/{x}/{y}.png");
    auto tiles = std::make_shared<ScriptedTiles>();
    tiles->png = plainTilePng();
    auto* map = new MapView(model, tiles, window_.get());
    map->setGeometry(0, 20, 705, 455);
    map->show();

    // Each repaint asks for what is still missing, one zoom further out each time, until zoom 12 is served.
    ASSERT_TRUE(testing::processUntil([&] {
        // The grab forces a paint, which requests the tiles still lacking. Once a paint leaves
        // nothing waiting, answerAll returns false and the wait ends.
        map->grab();
        return !tiles->answerAll();
    }));
    ASSERT_FALSE(tiles->asked.empty());
    const int tileZoom = model->tileZoom(map->viewSize());
    for (const auto& url : tiles->asked) {
        EXPECT_EQ(url.rfind("http://127.0.0.1:9/tiles/", 0), 0u) << url;
        // stoi stops at the slash after the zoom, so "12/2005/1544.png" reads as 12.
        const int zoom = std::stoi(url.substr(std::string("http://127.0.0.1:9/tiles/").size()));
        EXPECT_GE(zoom, 12) << url;
        EXPECT_LE(zoom, tileZoom) << url;
    }
    // The pin's own tile: at zoom 12 the world is 4096 tiles wide, and (180 - 3.700603) / 360 *
    // 4096 is about 2005.9, so column 2005.
    EXPECT_TRUE(std::any_of(tiles->asked.begin(), tiles->asked.end(),
                            [](const std::string& u) { return u.find("/12/2005/1544.png") != std::string::npos; }));

    const QPointF tip = toQPoint(model->pointFor(barSol, map->viewSize()));
    EXPECT_TRUE(map->calloutRect().isEmpty());
    // The pin stands above its coordinate, so the click lands 25 points over the tip to hit its
    // body.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPointF(tip.x(), tip.y() - 25).toPoint());
    EXPECT_EQ(model->selectedPin(), 0);
    const QRect callout = map->calloutRect();
    ASSERT_FALSE(callout.isEmpty());
    EXPECT_LT(callout.bottom(), tip.y() - kPinSize.height);
    EXPECT_LE(callout.left(), tip.x());
    EXPECT_GE(callout.right(), tip.x());
    map->grab().save(QStringLiteral("map-callout.png"));
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(model->selectedPin(), std::nullopt);

    drag(map, QPoint(300, 200), QPoint(400, 200));  // the map follows the mouse eastwards: the centre goes west
    EXPECT_LT(model->region().center.longitude, barSol.longitude);
    EXPECT_EQ(model->selectedPin(), std::nullopt);     // a drag is no tap
    sendWheel(map, QPoint(300, 200), QPoint(0, 240));  // two notches in: twice as close
    EXPECT_NEAR(model->region().span.latitudeDelta, 0.005, 1e-9);

    // With every tile missing the map still draws: its neutral background and the pin.
    auto nothing = std::make_shared<ScriptedTiles>();
    // Works on a copy of the model: it keeps the region and the pin, while the new tile template
    // leaves the first map alone.
    auto* bare = new MapView(std::make_shared<MapModel>(*model), nothing, window_.get());
    bare->setGeometry(0, 20, 705, 455);
    bare->model()->setTileUrlTemplate("http://127.0.0.1:9/none/{z}/{x}/{y}.png");
    bare->show();
    bare->grab();
    // Answers by hand because answerAll would serve zoom 12. The limit of 20 rounds turns a map
    // that keeps asking into a failed check below instead of a hang.
    for (int i = 0; i < 20 && !nothing->pending.empty(); ++i) {
        auto waiting = std::move(nothing->pending);
        nothing->pending.clear();
        for (auto& [url, done] : waiting)
            done(std::nullopt);
        bare->grab();
    }
    EXPECT_TRUE(nothing->pending.empty());
    bare->grab().save(QStringLiteral("map-no-tiles.png"));
}

// URL and mail hand-off ------------------------------------------------------------------------------------------

TEST_F(KitWidgetsTest, UrlsAndMailGoToTheDesktopHandlerWhenTheyParse) {
    std::vector<QUrl> handed;
    // Captured by reference, so changing it later changes what the opener's handler reports for
    // the next URL.
    bool accept = true;
    QtUrlOpener opener([&](const QUrl& url) {
        handed.push_back(url);
        return accept;
    });
    EXPECT_TRUE(
        opener.openUrl("quillaris://v1/open?rep=Documentoscorporativos&obj=90139de3-4658-3210-2791-f271e670da86"));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].scheme(), QStringLiteral("quillaris"));
    EXPECT_EQ(QUrlQuery(handed[0]).queryItemValue(QStringLiteral("rep")), QStringLiteral("Documentoscorporativos"));
    EXPECT_FALSE(opener.openUrl(""));
    EXPECT_FALSE(opener.openUrl("sin esquema"));
    // Both rejected strings were stopped before the handler, which has still seen one URL.
    EXPECT_EQ(handed.size(), 1u);

    // Shares the opener above, so the mailto URLs land in the same list.
    MailtoComposer mail(opener);
    std::vector<MailResult> results;
    mail.compose({{u"jgarcia@kolvaet.es"}, u"KolvaEt - Debe dar de baja un PdV", u"0000100001"},
                 [&](MailResult r) { results.push_back(r); });
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(handed[1].path(), QStringLiteral("jgarcia@kolvaet.es"));
    EXPECT_EQ(QUrlQuery(handed[1]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("KolvaEt - Debe dar de baja un PdV"));
    accept = false;
    mail.compose({{u"jgarcia@kolvaet.es"}, u"", u""}, [&](MailResult r) { results.push_back(r); });
    // Drains the queue before comparing, so a result posted there is counted and no callback is
    // left holding a reference to the local results.
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(results, (std::vector<MailResult>{MailResult::sent, MailResult::failed}));
}

}  // namespace
}  // namespace ui::qt
