// The kit's card list, popover resize, map model and tiles, and the mail and URL hand-offs, driven without a
// window: through the fake navigator, a recording tile loader, the fake mail composer and URL opener, and one
// real loopback HTTP server for the tile loader.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/ui/CardList.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/MapModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/fake/FakeMail.h"
#include "platform/ui/fake/FakeNavigator.h"
#include "support/httpserver/HttpTestServer.h"

namespace ui {
namespace {

// Card list ------------------------------------------------------------------------------------------------------

struct LayoutCase {
    int count;
    double viewport;
    double offset;
    // Half-open: the first visible card and one past the last. At offset 150 the viewport spans
    // 150 to 470 and touches cards 0, 1 and 2, hence {0, 3}; an empty list gives {0, 0}.
    std::pair<int, int> visible;
    double x;                  // a point in the viewport
    std::optional<int> under;  // the card under it
};

TEST(CardListLayoutTest, VisibleCardsAndTheCardUnderAPointFollowTheOffset) {
    // Columns of 200 points in a list 320 wide, as the alert cards of one priority lie.
    const LayoutCase cases[] = {
        {5, 320, 0, {0, 2}, 10, 0},
        {5, 320, 150, {0, 3}, 60, 1},            // 150 + 60 = 210: the second card
        {5, 320, 680, {3, 5}, 319, 4},           // scrolled to the end: the last card at the right edge
        {5, 320, 5000, {3, 5}, 319, 4},          // past the end: clamped to it
        {5, 320, -80, {0, 2}, 199, 0},           // before the start: clamped to 0
        {1, 320, 0, {0, 1}, 250, std::nullopt},  // right of the only card
        {0, 320, 0, {0, 0}, 10, std::nullopt},
        {3, 320, 0, {0, 2}, 320, std::nullopt},  // the right edge itself lies outside
    };
    // The offsets are passed in raw, so the layout has to clamp them itself. Five cards of 200 in
    // a 320 viewport scroll at most 1000 - 320 = 680, so 5000 acts as 680 and -80 as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " cards at offset " << c.offset);
        const CardListLayout layout{c.count, 200, c.viewport};
        EXPECT_EQ(layout.visibleRange(c.offset), c.visible);
        EXPECT_EQ(layout.cardAt(c.x, c.offset), c.under);
    }
    const CardListLayout five{5, 200, 320};
    EXPECT_EQ(five.maxOffset(), 680);
    // Card 2 starts at 2 * 200 = 400 in the list, which offset 150 brings to 250 in the viewport.
    EXPECT_EQ(five.cardFrame(2, 100, 150), (Rect{250, 0, 200, 100}));
    // One card is narrower than the viewport (200 - 320 is negative), so the maximum stays at 0
    // instead of letting the list scroll backwards.
    EXPECT_EQ((CardListLayout{1, 200, 320}.maxOffset()), 0);
}

// The key carries the alert's identifier, which is how the card test tells which alert was opened.
// The popover test uses the same class as a plain anchor screen.
class AlertDetail final : public Screen {
  public:
    explicit AlertDetail(std::u16string id) : id_(std::move(id)) {}
    std::u16string className() const override { return u"KitAlertDetail"; }
    std::u16string key() const override { return id_; }

  private:
    std::u16string id_;
};

// A controller that publishes one row of alert cards and opens the tapped alert's detail as a form sheet.
class AlertCards final : public Screen, public CardListSource {
  public:
    std::u16string className() const override { return u"KitAlertCards"; }
    int numberOfCards() const override { return static_cast<int>(ids.size()); }
    // The index goes straight into ids, so a caller must keep it within 0 to numberOfCards() - 1.
    // The drawing follows the given size, but whether the card is selectable depends on the index
    // alone.
    CardModel card(int index, Size size) const override {
        CardModel c;
        c.drawing.fillRect({0, 0, 10, size.height - 5}, Color::rgb(255, 0, 0));
        c.drawing.text({15, 5, 165, 40}, ids[static_cast<std::size_t>(index)], FontSpec::system(17), Color::black());
        c.selectable = index != 2;
        return c;
    }
    void tapCard(int index) override {
        // The range tests must come first: they short-circuit before card() would index ids with a
        // bad value. The size given here is arbitrary, since only the selectable flag is read.
        if (index < 0 || index >= numberOfCards() || !card(index, {200, 100}).selectable) {
            return;
        }
        // This needs a navigator, which the screen has only once it is shown; the test below calls
        // showSplitView before the first tap for that reason.
        navigator()->present(std::make_shared<AlertDetail>(ids[static_cast<std::size_t>(index)]),
                             Presentation::formSheet({920, 700}, ModalTransition::crossDissolve));
    }
    std::vector<std::u16string> ids{u"A1", u"A2", u"A3"};
};

TEST(CardListTest, ATappedCardOpensItsDetailThroughTheNavigator) {
    fake::FakeNavigator nav;
    auto cards = std::make_shared<AlertCards>();
    nav.showSplitView(nullptr, cards);
    cards->tapCard(1);
    ASSERT_EQ(nav.modalRecords().size(), 1u);
    EXPECT_EQ(nav.modalRecords()[0].screen->className(), u"KitAlertDetail");
    EXPECT_EQ(nav.modalRecords()[0].screen->key(), u"A2");
    EXPECT_EQ(nav.modalRecords()[0].presentation.size, (Size{920, 700}));
    EXPECT_EQ(nav.modalRecords()[0].presentation.transition, ModalTransition::crossDissolve);
    cards->tapCard(2);  // not selectable
    cards->tapCard(3);  // past the last card
    // Still the one record from card 1: neither rejected tap reached present().
    EXPECT_EQ(nav.modalRecords().size(), 1u);
}

// Popover resize -------------------------------------------------------------------------------------------------

// A popover content that sets its own size each time it is shown (its height follows its rows).
class GrowingContent final : public Screen {
  public:
    std::u16string className() const override { return u"KitGrowingContent"; }
    // Runs while showPopover is still at work, so the navigator must already hold the new popover
    // when it calls this. Otherwise the resize would find nothing shown and be ignored.
    void viewWillAppear() override {
        ++appearances;
        navigator()->resizePopover({320, 45.0 * rows});
    }
    int rows = 3;
    int appearances = 0;
};

TEST(PopoverResizeTest, TheShownPopoverTakesTheNewSizeAndKeepsItsAnchor) {
    fake::FakeNavigator nav;
    nav.resizePopover({100, 100});  // nothing shown: nothing happens
    EXPECT_FALSE(nav.popoverRecord());

    auto content = std::make_shared<GrowingContent>();
    auto anchor = std::make_shared<AlertDetail>(u"ancla");
    nav.showPopover(content, {320, 450}, anchor, {550, 8, 150, 35}, kArrowUp);
    ASSERT_TRUE(nav.popoverRecord());
    // Three rows of 45 points give 135, which replaces the 450 passed to showPopover.
    EXPECT_EQ(nav.popoverRecord()->size, (Size{320, 135}));  // set by the content as it appeared
    content->rows = 5;
    // The test asks for the new size itself, because viewWillAppear does not run again for a
    // popover that stays up: 5 * 45 = 225.
    nav.resizePopover({320, 45.0 * content->rows});
    const auto& record = *nav.popoverRecord();
    EXPECT_EQ(record.size, (Size{320, 225}));
    // The list holds resize requests only, so the 450 from showPopover is absent, as is the 100 x
    // 100 request made before anything was shown.
    EXPECT_EQ(record.resizes, (std::vector<Size>{{320, 135}, {320, 225}}));
    EXPECT_EQ(record.content, content);
    EXPECT_EQ(record.anchor, anchor);
    EXPECT_EQ(record.anchorRect, (Rect{550, 8, 150, 35}));
    EXPECT_EQ(record.arrows, kArrowUp);
    EXPECT_EQ(content->appearances, 1);  // a resize is no new appearance

    nav.dismissPopover();
    // A resize after the dismissal must not bring the old popover record back.
    nav.resizePopover({10, 10});
    EXPECT_FALSE(nav.popoverRecord());
}

// Map ------------------------------------------------------------------------------------------------------------

constexpr Coordinate kPuertaDelSol{40.4168, -3.7038};
constexpr const char* kDemoTiles = "https://127.0.0.1:8443/tiles/{z}/{x}/{y}.png";

TEST(MapModelTest, TileAddressesFollowTheTemplate) {
    EXPECT_EQ(tileUrl(kDemoTiles, {12, 2005, 1542}), "https://127.0.0.1:8443/tiles/12/2005/1542.png");
    // Every occurrence of a placeholder is replaced, not just the first: {z} stands twice and both
    // become 3.
    EXPECT_EQ(tileUrl("http://127.0.0.1:1/t?z={z}&x={x}&y={y}&again={z}", {3, 4, 5}),
              "http://127.0.0.1:1/t?z=3&x=4&y=5&again=3");
    EXPECT_EQ(tileUrl("", {12, 2005, 1542}), std::nullopt);  // no template: nothing is fetched
}

TEST(MapModelTest, MercatorPlacesMadridInItsTileAndComesBack) {
    // Central Madrid lies in tile 2005/1544 of the usual zoom-12 grid.
    const Point p = worldPoint(kPuertaDelSol, 12);
    // World points count from the north-west corner of the zoom-12 world, so dividing by the tile
    // size and dropping the fraction gives the tile's column and row. For the longitude: (180 -
    // 3.7038) / 360 * 4096 is about 2005.86, so column 2005.
    EXPECT_EQ(static_cast<int>(p.x / kTileSize), 2005);
    EXPECT_EQ(static_cast<int>(p.y / kTileSize), 1544);
    const Coordinate back = worldCoordinate(p, 12);
    EXPECT_NEAR(back.latitude, kPuertaDelSol.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, kPuertaDelSol.longitude, 1e-9);
    // Two zooms out divides both indices by 4: 2005 becomes 501 with 1 left over, and 1542 becomes
    // 385 with 2 left over.
    EXPECT_EQ((TileKey{12, 2005, 1542}.ancestor(2)), (TileKey{10, 501, 385}));
    // The remainders place the tile inside its ancestor. A quarter of 256 is 64, so the part
    // starts at 1 * 64 and 2 * 64 and measures 64 on each side.
    EXPECT_EQ((TileKey{12, 2005, 1542}.rectInAncestor(2)), (Rect{64, 128, 64, 64}));
}

// The locator's map: 705 x 455 points, centred on the point of sale with a span of 0.01 degrees.
MapModel locatorMap() {
    // The pin is the first one added and sits on the region's centre, so the tests below rely on
    // it having index 0 and lying in the middle of the view.
    MapModel map;
    map.setRegion({kPuertaDelSol, {0.01, 0.01}});
    map.addPin({kPuertaDelSol, u"Bar Sol", u"Calle del Sol 12"});
    map.setTileUrlTemplate(kDemoTiles);
    return map;
}
constexpr Size kLocator{705, 455};

TEST(MapModelTest, TheRegionFitsTheViewAndTheTilesCoverIt) {
    MapModel map = locatorMap();
    // The centre is the view's centre; the span fits inside, filling the side it binds (here the height).
    const Point centre = map.pointFor(kPuertaDelSol, kLocator);
    EXPECT_NEAR(centre.x, 352.5, 1e-6);
    EXPECT_NEAR(centre.y, 227.5, 1e-6);
    // Latitude falls as y grows, so the top edge minus the bottom edge gives a positive span.
    const double latShown =
        map.coordinateAt({352.5, 0}, kLocator).latitude - map.coordinateAt({352.5, 455}, kLocator).latitude;
    const double lonShown =
        map.coordinateAt({705, 227.5}, kLocator).longitude - map.coordinateAt({0, 227.5}, kLocator).longitude;
    EXPECT_NEAR(latShown, 0.01, 1e-6);
    // Height binds because near 40.4 degrees north a degree of latitude takes about 1.31 times the
    // points of a degree of longitude. The 455 points then show 0.01 degrees of latitude, while
    // the 705 points of width show about 0.02 of longitude.
    EXPECT_GE(lonShown, 0.01);

    const auto tiles = map.visibleTiles(kLocator);
    ASSERT_FALSE(tiles.empty());
    // The far corners are taken just inside the view, at 704.9 and 454.9, since a tile need not
    // cover the edge itself.
    for (const Point corner : {Point{0, 0}, Point{704.9, 0}, Point{0, 454.9}, Point{704.9, 454.9}, centre}) {
        int covering = 0;
        for (const auto& t : tiles) {
            EXPECT_EQ(t.key.zoom, map.tileZoom(kLocator));
            covering += t.rect.contains(corner) ? 1 : 0;
        }
        // Exactly one tile per point: 0 would be a gap in the cover, 2 an overlap.
        EXPECT_EQ(covering, 1) << corner.x << "," << corner.y;
    }
}

TEST(MapModelTest, PinsAreHitAboveTheirTipAndATapShowsOrClearsTheCallout) {
    MapModel map = locatorMap();
    // Lies about 97 points right of the first pin and 55 above it at this scale, so a click on one
    // cannot land on the other.
    const int second = map.addPin({{40.4180, -3.7010}, u"", u"Sin nombre"});
    int changes = 0;
    map.setChangedObserver([&] { ++changes; });
    const Point tip = map.pointFor(kPuertaDelSol, kLocator);
    EXPECT_EQ(map.pinAt({tip.x, tip.y - 20}, kLocator), 0);
    EXPECT_EQ(map.pinAt({tip.x, tip.y + 5}, kLocator), std::nullopt);  // below the tip
    // At 20 points above the tip, 13 points to the side is already outside the pin.
    EXPECT_EQ(map.pinAt({tip.x + 13, tip.y - 20}, kLocator), std::nullopt);
    const Point other = map.pointFor(map.pins()[1].coordinate, kLocator);
    EXPECT_EQ(map.pinAt({other.x, other.y - 30}, kLocator), second);

    map.tap({tip.x, tip.y - 20}, kLocator);
    EXPECT_EQ(map.selectedPin(), 0);
    // This point is on neither pin, so the tap clears the selection instead of leaving the callout
    // open.
    map.tap({10, 10}, kLocator);
    EXPECT_EQ(map.selectedPin(), std::nullopt);
    map.selectPin(7);  // no such pin
    EXPECT_EQ(map.selectedPin(), std::nullopt);
    // The observer was set after both pins were added, so the count covers just the two taps and
    // the selectPin call.
    EXPECT_EQ(changes, 3);
    map.selectPin(1);
    // Removing the pins must drop the selection too, or it would keep index 1 into an empty list.
    map.removeAllPins();
    EXPECT_EQ(map.selectedPin(), std::nullopt);
}

TEST(MapModelTest, DragsPanAndZoomsScaleTheSpan) {
    MapModel map = locatorMap();
    map.panBy({100, -50}, kLocator);  // the map follows the mouse: the old centre moves with it
    // Dragging by (100, -50) takes the old centre from (352.5, 227.5) to (452.5, 177.5). The map
    // moved right and up, so the region's centre went west and south, and both of its coordinates
    // fall.
    const Point moved = map.pointFor(kPuertaDelSol, kLocator);
    // (The fitting zoom changes a little with the centre's latitude.)
    EXPECT_NEAR(moved.x, 452.5, 0.01);
    EXPECT_NEAR(moved.y, 177.5, 0.01);
    EXPECT_LT(map.region().center.longitude, kPuertaDelSol.longitude);
    EXPECT_LT(map.region().center.latitude, kPuertaDelSol.latitude);

    // A factor above 1 zooms in by dividing the span: 0.01 / 2 = 0.005.
    map.zoomBy(2);
    EXPECT_NEAR(map.region().span.latitudeDelta, 0.005, 1e-12);
    EXPECT_NEAR(map.region().span.longitudeDelta, 0.005, 1e-12);
    // Dividing 0.005 by 1e-9 would give five million degrees; the span stops at the whole world,
    // 180 by 360.
    map.zoomBy(1e-9);  // out as far as the world goes
    EXPECT_EQ(map.region().span.latitudeDelta, 180);
    EXPECT_EQ(map.region().span.longitudeDelta, 360);

    map.setRegion({{89.9, 0}, {-1, 0.5}});  // outside the Mercator range, a negative span
    // The centre is pulled back to the last latitude the projection can show, and the span of -1
    // becomes 0 instead of turning the map over.
    EXPECT_NEAR(map.region().center.latitude, kMaxMercatorLatitude, 1e-9);
    EXPECT_EQ(map.region().span.latitudeDelta, 0);
}

// A loader that records what it was asked and answers when the test says so.
class ScriptedLoader final : public TileLoader {
  public:
    // Nothing is answered here: the URL goes into asked, which keeps the order of requests, and
    // the callback waits in pending until answer() is called for that URL.
    void load(const std::string& url, Done done) override {
        asked.push_back(url);
        pending[url] = std::move(done);
    }
    void answer(const std::string& url, std::optional<std::vector<std::uint8_t>> bytes) {
        // The callback is taken out and its entry erased before it runs, so it may start another
        // load, even of the same URL, without touching the entry being answered. A URL that is not
        // pending makes at() throw, which fails the test.
        auto done = std::move(pending.at(url));
        pending.erase(url);
        done(std::move(bytes));
    }
    std::vector<std::string> asked;
    std::map<std::string, Done> pending;
};

TEST(MapTilesTest, AMissingTileIsDrawnFromTheNearestLoadedZoomOut) {
    auto loader = std::make_shared<ScriptedLoader>();
    MapTiles tiles(loader);
    int loaded = 0;
    tiles.setLoadedObserver([&] { ++loaded; });
    const TileKey key{15, 16046, 12339};  // inside 12/2005/1542, three zooms in
    // The dereference is valid because tileUrl returns nothing only for an empty template, and
    // this one is fixed.
    const auto url = [](int z, int x, int y) { return *tileUrl(kDemoTiles, {z, x, y}); };

    EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);
    EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);  // asked once only
    EXPECT_EQ(loader->asked, std::vector<std::string>{url(15, 16046, 12339)});
    // Each missing answer moves the search one zoom out, halving both indices and dropping the
    // fraction: 16046/12339, then 8023/6169, 4011/3084 and 2005/1542. A level is asked only after
    // the one below it was reported missing.
    loader->answer(url(15, 16046, 12339), std::nullopt);
    EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);
    loader->answer(url(14, 8023, 6169), std::nullopt);
    EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);
    loader->answer(url(13, 4011, 3084), std::nullopt);
    EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);
    ASSERT_EQ(loader->asked.back(), url(12, 2005, 1542));
    loader->answer(url(12, 2005, 1542), std::vector<std::uint8_t>{1, 2, 3});
    // The observer hears missing tiles as well as loaded ones: three empty answers and one with
    // bytes.
    EXPECT_EQ(loaded, 4);

    const auto source = tiles.resolve(key, kDemoTiles);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->url, url(12, 2005, 1542));
    EXPECT_EQ(*source->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    // Three zooms out, the tile is an eighth of its ancestor, 32 points a side. The remainders
    // 16046 - 8 * 2005 = 6 and 12339 - 8 * 1542 = 3 put the part at (192, 96).
    EXPECT_EQ(source->part, key.rectInAncestor(3));
    // A neighbour under the same ancestor asks for its own tile first; meanwhile the ancestor stands in.
    const TileKey neighbour{15, 16047, 12339};
    const auto meanwhile = tiles.resolve(neighbour, kDemoTiles);
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->url, url(12, 2005, 1542));
    EXPECT_EQ(loader->asked.back(), url(15, 16047, 12339));
    // Four loads for the first tile and one for the neighbour. The neighbour shares the parent
    // 14/8023/6169 and those above it, whose answers are already known and not asked for again.
    EXPECT_EQ(tiles.loadsStarted(), 5u);
}

TEST(MapTilesTest, WithNothingServedTheSearchStopsAndWithoutATemplateNothingIsAsked) {
    auto loader = std::make_shared<ScriptedLoader>();
    MapTiles tiles(loader);
    const TileKey key{15, 16046, 12339};
    // Each round starts at most one load, and a tile at zoom 15 has only 15 ancestors, so 20
    // rounds are more than the search can use. The later ones find nothing pending, which the
    // check inside allows for.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(tiles.resolve(key, kDemoTiles), std::nullopt);
        if (!loader->pending.empty())
            loader->answer(loader->pending.begin()->first, std::nullopt);
    }
    // The tile itself plus kMaxFallbackLevels ancestors; once all of them are missing, further
    // calls to resolve start no load.
    EXPECT_EQ(tiles.loadsStarted(), static_cast<std::size_t>(MapTiles::kMaxFallbackLevels + 1));

    auto quiet = std::make_shared<ScriptedLoader>();
    MapTiles none(quiet);
    EXPECT_EQ(none.resolve(key, ""), std::nullopt);
    EXPECT_TRUE(quiet->asked.empty());
}

TEST(MapTilesTest, AnAnswerAfterTheMapWentAwayIsDropped) {
    auto loader = std::make_shared<ScriptedLoader>();
    int loaded = 0;
    {
        // The inner block ends the map's life while the loader, which the test also owns, still
        // holds its callback. The late answer must then reach neither the destroyed object nor its
        // observer.
        MapTiles tiles(loader);
        tiles.setLoadedObserver([&] { ++loaded; });
        EXPECT_EQ(tiles.resolve({12, 2005, 1542}, kDemoTiles), std::nullopt);
    }
    loader->answer(loader->asked.at(0), std::vector<std::uint8_t>{9});
    EXPECT_EQ(loaded, 0);
}

// Runs the main queue until `done` holds, or fails after a limit only a hang reaches.
template <typename Pred>
bool pumpUntil(Pred done) {
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Answers are delivered on the main queue, so waiting without running it would never
        // finish. The short slices let the condition be tested again soon after an answer arrives.
        platform::MainQueue::runFor(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(UrlTileLoaderTest, FetchesServedTilesOverLoopbackAndReportsMissingOnes) {
    // The explicit length counts eight bytes of PNG signature and five of text. No real image
    // follows, as the test only compares bytes. The string is declared before the server because
    // the handler refers to it while the server runs.
    const std::string png("\x89PNG\r\n\x1a\n tile", 13);
    testsupport::HttpTestServer server([&](const testsupport::HttpRequest& request) {
        testsupport::HttpReply reply;
        if (request.target == "/tiles/12/2005/1542.png") {
            reply.body = png;
            reply.add("Content-Type", "image/png");
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
            reply.body = "Tesela no encontrada\n";
        }
        return reply;
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    UrlTileLoader loader;
    // The outer optional tells whether the callback ran at all, the inner one whether it brought
    // bytes. A single level could not tell a missing tile from one still on its way.
    std::optional<std::optional<std::vector<std::uint8_t>>> served, missing, unreachable;
    loader.load(base + "/tiles/12/2005/1542.png", [&](auto bytes) { served = std::move(bytes); });
    loader.load(base + "/tiles/12/1/1.png", [&](auto bytes) { missing = std::move(bytes); });
    // Relies on nothing listening on port 1. The refused connection must still be answered, in the
    // same form as the 404.
    loader.load("http://127.0.0.1:1/tiles/1/0/0.png", [&](auto bytes) { unreachable = std::move(bytes); });
    ASSERT_TRUE(pumpUntil([&] { return served && missing && unreachable; }));
    // The wait only proved that answers came; this makes sure there are bytes before the next line
    // dereferences them.
    ASSERT_TRUE(*served);
    EXPECT_EQ(std::string((*served)->begin(), (*served)->end()), png);
    EXPECT_FALSE(*missing);
    EXPECT_FALSE(*unreachable);
}

// Mail and URLs --------------------------------------------------------------------------------------------------

TEST(MailtoTest, DraftsBecomeMailtoUrlsWhoseValuesCannotAddFields) {
    struct Case {
        MailDraft draft;
        std::string url;
    };
    // Characters that could start another field are escaped, so "?cc=" inside an address stays
    // part of it as %3Fcc%3D. Text is escaped as UTF-8 (ó becomes %C3%B3), and \n, \r\n and a lone
    // \r each become %0D%0A. An empty subject or body is left out, and with no recipient the URL
    // goes straight from "mailto:" to its fields.
    const Case cases[] = {
        {{{u"jgarcia@kolvaet.es"}, u"KolvaEt - Debe dar de baja un PdV", u"0000100001"},
         "mailto:jgarcia@kolvaet.es?subject=KolvaEt%20-%20Debe%20dar%20de%20baja%20un%20PdV&body=0000100001"},
        {{{u"a@b.es?cc=x@y.es", u"c@d.es"}, u"", u""}, "mailto:a@b.es%3Fcc%3Dx@y.es,c@d.es"},
        {{{u"a@b.es"}, u"Pedido & baja", u"Línea 1\nLínea 2\r\nFin\r"},
         "mailto:a@b.es?subject=Pedido%20%26%20baja&body=L%C3%ADnea%201%0D%0AL%C3%ADnea%202%0D%0AFin%0D%0A"},
        {{{}, u"", u"sólo"}, "mailto:?body=s%C3%B3lo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mailtoUrl(c.draft), c.url);
    }
}

TEST(MailtoTest, TheComposerHandsTheDraftOverAndAnswersLaterOnTheMainQueue) {
    // The main queue is shared by the whole process, so work left by earlier tests is run off
    // before this one counts its own.
    platform::MainQueue::runUntilIdle();
    fake::FakeUrlOpener opener;
    MailtoComposer composer(opener);
    EXPECT_TRUE(composer.canSendMail());
    std::vector<MailResult> results;
    composer.compose({{u"jgarcia@kolvaet.es"}, u"Asunto", u"Cuerpo"}, [&](MailResult r) { results.push_back(r); });
    EXPECT_EQ(opener.opened, std::vector<std::string>{"mailto:jgarcia@kolvaet.es?subject=Asunto&body=Cuerpo"});
    EXPECT_TRUE(results.empty());  // not inside the call
    platform::MainQueue::runUntilIdle();
    // The result reflects only whether the opener took the URL: accepted gives sent, refused gives
    // failed.
    EXPECT_EQ(results, std::vector<MailResult>{MailResult::sent});

    opener.answer = false;  // no mail program took it
    composer.compose({{u"a@b.es"}, u"", u""}, [&](MailResult r) { results.push_back(r); });
    // A draft without a callback must pass through without adding a result or failing when its
    // answer falls due on the queue.
    composer.compose({{u"a@b.es"}, u"", u""}, nullptr);
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(results, (std::vector<MailResult>{MailResult::sent, MailResult::failed}));
}

TEST(FakeMailComposerTest, FinishAnswersTheNewestDraftOnce) {
    fake::FakeMailComposer mail;
    std::vector<std::string> log;
    mail.compose({{u"a@b.es"}, u"uno", u""}, [&](MailResult) { log.push_back("uno"); });
    mail.compose({{u"a@b.es"}, u"dos", u""},
                 [&](MailResult r) { log.push_back(r == MailResult::cancelled ? "dos cancelado" : "dos"); });
    // Drafts are finished newest first, so the cancellation goes to "dos" and the next result to
    // "uno". The third call finds no open draft and returns false.
    EXPECT_TRUE(mail.finish(MailResult::cancelled));
    EXPECT_TRUE(mail.finish(MailResult::sent));
    EXPECT_FALSE(mail.finish(MailResult::sent));
    EXPECT_EQ(log, (std::vector<std::string>{"dos cancelado", "uno"}));
    // Finished drafts stay in the record, in the order they were composed, so index 1 is still the
    // second.
    EXPECT_EQ(mail.drafts().at(1).draft.subject, u"dos");
}

}  // namespace
}  // namespace ui
