// The locator without a window: the standard address it reads, the map it builds (centre, zoom for the 0.01°
// span, the tile under the pin, the pin's texts, the map types) and the two failures that close it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/pdv/XoLocalViewController.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {
namespace {

constexpr char16_t kLocatorKey[] = u"0000100001";

// Ignores the key, so whatever a test puts in rows is the address list of the point of sale it
// opens.
class TableLocatorStore : public PdvLocatorStore {
  public:
    std::vector<LocatorAddress> rows;
    std::vector<LocatorAddress> addresses(const std::u16string&) override { return rows; }
};

class RecordingOwner : public XoLocalViewControllerDelegate {
  public:
    // A count and not a flag, so that a second dismissal of the same locator would be noticed.
    int dismissed = 0;
    void dismissView() override { ++dismissed; }
};

class LocatorTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        // The context gets the address of the fixture's status, so a test that calls setKind
        // changes what the next locator finds.
        AppContext::current().network = &network_;
    }
    // Draining the main queue lets work posted there finish, so the map or the alert is in place
    // when this returns. The result can be a locator without a map, which callers check before
    // they use it.
    std::shared_ptr<XoLocalViewController> open(std::u16string name = u"Bar Sol") {
        auto s = std::make_shared<XoLocalViewController>(kLocatorKey, std::move(name), store_);
        s->setDelegate(&owner_);
        s->viewDidLoad();
        platform::MainQueue::runUntilIdle();
        return s;
    }
    // The standard mark comes last here and first in the struct, which lets most rows rely on the
    // default "X". An empty mark makes a row that is not a standard address.
    static LocatorAddress at(double lat, double lon, std::u16string street = u"Calle del Sol 12",
                             std::u16string standard = u"X") {
        return {standard, street, lat, lon};
    }
    std::shared_ptr<TableLocatorStore> store_ = std::make_shared<TableLocatorStore>();
    ui::FixedNetworkStatus network_{ui::NetworkKind::wifi};
    RecordingOwner owner_;
};

// Zoom 15 divides the world into 32768 tiles a side. For longitude -3.7038, (180 - 3.7038) / 360 *
// 32768 is about 16046.87, which gives the expected column 16046.
TEST_F(LocatorTest, ZoomAndTileUnderThePin) {
    const struct {
        double lat, lon;
        int tileX, tileY;
    } cases[] = {{40.4168, -3.7038, 16046, 12355}, {39.4699, -0.3763, 16349, 12468}, {36.7213, -4.4214, 15981, 12785}};
    // The tile zoom and the positions depend on the size of the view, so the locator's own map
    // frame is used.
    const ui::Size view{XoLocalViewController::kMapFrame.width(), XoLocalViewController::kMapFrame.height()};
    for (const auto& c : cases) {
        store_->rows = {at(c.lat, c.lon)};
        auto s = open();
        ASSERT_TRUE(s->mapView()) << c.lat;
        const auto& map = *s->mapView();
        // Allows a difference of 0.00001 degrees, about a metre on the ground.
        EXPECT_NEAR(map.region().center.latitude, c.lat, 1e-5);
        EXPECT_EQ(map.region().span, (ui::CoordinateSpan{0.01, 0.01}));
        EXPECT_EQ(map.tileZoom(view), 15) << c.lat;
        // The tile that holds the centre, where the pin stands.
        const auto tiles = map.visibleTiles(view);
        const auto pin = map.pointFor(map.pins().at(0).coordinate, view);
        // The left and top edges belong to a tile and the right and bottom ones to its neighbour,
        // so a pin on a seam is not found in two tiles.
        const auto under = std::find_if(tiles.begin(), tiles.end(), [&](const ui::TilePlacement& t) {
            return pin.x >= t.rect.minX() && pin.x < t.rect.minX() + t.rect.width() && pin.y >= t.rect.minY() &&
                   pin.y < t.rect.minY() + t.rect.height();
        });
        // Asserted because the next line dereferences the iterator.
        ASSERT_NE(under, tiles.end());
        EXPECT_EQ(under->key, (ui::TileKey{15, c.tileX, c.tileY})) << c.lat;
        EXPECT_NEAR(pin.x, view.width / 2, 0.5);
        EXPECT_NEAR(pin.y, view.height / 2, 0.5);
    }
    EXPECT_TRUE(alerts_.shown().empty());
}

// The name becomes the title and the street the subtitle. Either may be empty and the pin is still
// set, because a location is all it needs.
TEST_F(LocatorTest, PinTexts) {
    store_->rows = {at(40.4168, -3.7038, u"")};
    auto s = open();
    ASSERT_TRUE(s->annotation());
    EXPECT_EQ(s->annotation()->title, u"Bar Sol");
    EXPECT_EQ(s->annotation()->subtitle, u"");
    store_->rows = {at(40.4168, -3.7038, u"Calle del Sol 12")};
    s = open(u"");
    EXPECT_EQ(s->mapView()->pins().at(0).title, u"");
    EXPECT_EQ(s->mapView()->pins().at(0).subtitle, u"Calle del Sol 12");
}

// The middle row has no standard mark and is skipped in spite of its valid coordinates. Of the two
// marked rows the last one replaces the first, in both position and street.
TEST_F(LocatorTest, TheLaterStandardAddressWins) {
    store_->rows = {at(40.4168, -3.7038, u"Calle del Sol 12"), at(10, 10, u"Otra", u""),
                    at(39.4699, -0.3763, u"Plaza del Ayuntamiento 1")};
    auto s = open();
    EXPECT_FLOAT_EQ(s->lat(), 39.4699F);
    EXPECT_EQ(s->pdvStreet(), u"Plaza del Ayuntamiento 1");
}

TEST_F(LocatorTest, MapTypesBySegment) {
    store_->rows = {at(40.4168, -3.7038)};
    auto s = open();
    EXPECT_EQ(XoLocalViewController::segmentItems(),
              (std::vector<std::u16string>{u"Estándar", u"Híbrido", u"Satelite"}));
    // The position in this array is the segment number, in the order of the titles above.
    const ui::MapType types[] = {ui::MapType::standard, ui::MapType::hybrid, ui::MapType::satellite};
    // Goes downwards so that segment 0 is tested as a change back from hybrid, and not on a map
    // that has not been switched yet.
    for (int segment : {2, 1, 0}) {
        s->changeTypeOfMap(segment);
        EXPECT_EQ(s->mapView()->mapType(), types[segment]);
    }
}

// A zero in either coordinate counts as no location, just like an empty list, even when the other
// one is valid. The last case has a good address and fails for the network alone.
TEST_F(LocatorTest, NoLocationOrNoRouteClosesWithItsAlert) {
    const struct {
        std::vector<LocatorAddress> rows;
        ui::NetworkKind network;
        const char16_t *title, *message;
        // Whether the locator also keeps an error text: it does for the missing connection and not
        // for the missing location.
        bool errorText;
    } cases[] = {
        {{at(0, -3.7038)},
         ui::NetworkKind::wifi,
         u"Error en los datos",
         u"No existen los datos relativos a la localicación",
         false},
        {{at(40.4168, 0)},
         ui::NetworkKind::wifi,
         u"Error en los datos",
         u"No existen los datos relativos a la localicación",
         false},
        {{}, ui::NetworkKind::wifi, u"Error en los datos", u"No existen los datos relativos a la localicación", false},
        {{at(40.4168, -3.7038)}, ui::NetworkKind::none, u"Error", u"No dispone de conexión a internet", true},
    };
    for (const auto& c : cases) {
        // The alerts and the owner are shared by the cases, so both are reset to make the counts
        // belong to one locator.
        alerts_.clear();
        owner_.dismissed = 0;
        store_->rows = c.rows;
        // Set before the locator is opened, because the connection is judged while it loads.
        network_.setKind(c.network);
        auto s = open();
        EXPECT_FALSE(s->mapView());
        // Asserted because the title and message are read through this pointer.
        ASSERT_NE(alerts_.pending(), nullptr);
        EXPECT_EQ(alerts_.pending()->title, c.title);
        EXPECT_EQ(alerts_.pending()->message, c.message);
        EXPECT_EQ(s->errorText().has_value(), c.errorText);
        EXPECT_EQ(owner_.dismissed, 1);
        // A kept locator shows the same view again, with no second alert.
        alerts_.clear();
        s->viewDidLoad();
        EXPECT_TRUE(alerts_.shown().empty());
    }
}

TEST_F(LocatorTest, TilesOnlyFromAnAddressTheShellMayLoad) {
    store_->rows = {at(40.4168, -3.7038)};
    auto& defaults = AppContext::current().userDefaults();
    defaults.setString(u"http://tiles.example.com/{z}/{x}/{y}.png", XoLocalViewController::kTileSetting);
    // A template over plain http is dropped and leaves the template empty, but the map is still
    // built.
    EXPECT_EQ(open()->mapView()->tileUrlTemplate(), "");
    defaults.setString(u"https://tiles.example.com/{z}/{x}/{y}.png", XoLocalViewController::kTileSetting);
    // A new locator is opened for each setting, and the https template arrives unchanged with its
    // placeholders.
    EXPECT_EQ(open()->mapView()->tileUrlTemplate(), "https://tiles.example.com/{z}/{x}/{y}.png");
}

}  // namespace
}  // namespace app::testing
