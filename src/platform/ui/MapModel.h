// MapModel: what a map view shows, as data: a region (a centre and a span in degrees), a map type, pins with a
// title and subtitle, the selected pin (whose callout is shown), and where the tiles come from (a URL template
// with "{z}", "{x}" and "{y}" for the zoom, column and row of a 256-pixel tile in the usual spherical Mercator
// grid). The view asks the model where things lie for its size; taps and drags come back as intents.
//
// Without a tile template nothing is fetched: the map draws its neutral background with the pins on it.
//
// MapTiles keeps the tiles a view has asked for and fetches the missing ones through a TileLoader. A tile that the
// server does not have is drawn from the nearest ancestor it does have (a lower zoom, enlarged), so a server that
// serves only a few zoom levels still fills a map zoomed in past them; where no ancestor exists either, the view
// draws the neutral background.
//
// Threads: the main thread only; a TileLoader answers on the main queue.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

struct MapRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const MapRegion&) const = default;
};

enum class MapType { standard, hybrid, satellite };

struct MapPin {
    Coordinate coordinate;
    std::u16string title;     // empty: none
    std::u16string subtitle;  // empty: none
    Color color = Color::rgb(214, 40, 40);
};

struct TileKey {
    int zoom = 0;
    int x = 0;
    int y = 0;
    auto operator<=>(const TileKey&) const = default;

    // The tile `levels` zooms out that holds this one, and where this one lies inside it, in the ancestor's
    // 256-pixel coordinates.
    TileKey ancestor(int levels) const;
    Rect rectInAncestor(int levels) const;
};

// A tile of the grid and where the view draws it, in view points.
struct TilePlacement {
    TileKey key;
    Rect rect;
};

inline constexpr double kTileSize = 256;
inline constexpr int kMaxMapZoom = 20;
inline constexpr double kMaxMercatorLatitude = 85.05112878;
// The pin is drawn with its tip on the coordinate; a tap within this box above the tip hits it.
inline constexpr Size kPinSize{24, 40};

// The tile's address from the template, nullopt when there is no template.
std::optional<std::string> tileUrl(const std::string& urlTemplate, const TileKey& key);

// Spherical Mercator: the coordinate's position in a world of 256 * 2^zoom pixels (y down), and back.
Point worldPoint(Coordinate coordinate, double zoom);
Coordinate worldCoordinate(Point point, double zoom);

class MapModel {
  public:
    const MapRegion& region() const { return region_; }
    // Latitudes are kept inside the Mercator range; a span below zero counts as zero.
    void setRegion(MapRegion region);
    MapType mapType() const { return mapType_; }
    void setMapType(MapType type);

    const std::vector<MapPin>& pins() const { return pins_; }
    int addPin(MapPin pin);
    void removeAllPins();
    std::optional<int> selectedPin() const { return selected_; }
    // Shows the callout of pin `index` (nullopt or an index past the pins: none).
    void selectPin(std::optional<int> index);

    const std::string& tileUrlTemplate() const { return tileUrlTemplate_; }
    void setTileUrlTemplate(std::string urlTemplate);

    // The zoom at which the whole span fits a view of `view` (fractional, 0 to kMaxMapZoom), the tile zoom
    // below it, and the tiles that cover the view.
    double zoom(Size view) const;
    int tileZoom(Size view) const;
    std::vector<TilePlacement> visibleTiles(Size view) const;
    // Where a coordinate lies in the view, and which coordinate lies under a view point.
    Point pointFor(Coordinate coordinate, Size view) const;
    Coordinate coordinateAt(Point point, Size view) const;
    // The topmost pin whose drawn box holds the point, nullopt when none does.
    std::optional<int> pinAt(Point point, Size view) const;

    // Intents of the view.
    // A tap: on a pin selects it, elsewhere clears the selection.
    void tap(Point point, Size view);
    // The map dragged by `delta` view points: the centre moves the other way.
    void panBy(Point delta, Size view);
    // Zooms in (factor > 1) or out around the centre: the span divides by the factor.
    void zoomBy(double factor);

    // One observer of changes (the view). Main thread.
    void setChangedObserver(std::function<void()> observer) { changed_ = std::move(observer); }

  private:
    void changed() {
        if (changed_) {
            changed_();
        }
    }
    Point topLeft(Size view, double zoom, int tileZoom) const;

    MapRegion region_{{0, 0}, {1, 1}};
    MapType mapType_ = MapType::standard;
    std::vector<MapPin> pins_;
    std::optional<int> selected_;
    std::string tileUrlTemplate_;
    std::function<void()> changed_;
};

class TileLoader {
  public:
    using Done = std::function<void(std::optional<std::vector<std::uint8_t>> bytes)>;
    virtual ~TileLoader() = default;
    // Fetches the tile at `url`; `done` runs once on the main queue with its bytes, or nullopt when the server
    // has no such tile or cannot be reached.
    virtual void load(const std::string& url, Done done) = 0;
};

// A TileLoader over the platform's URL loading, on a background queue of its own. `caFile` is a PEM file of
// further trusted authorities (the back end's own), empty for the system's only.
class UrlTileLoader final : public TileLoader {
  public:
    explicit UrlTileLoader(std::string caFile = {});
    ~UrlTileLoader() override;
    void load(const std::string& url, Done done) override;

    static constexpr double kTimeoutSeconds = 10;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class MapTiles {
  public:
    // What to draw for a tile: the bytes of a loaded tile (the tile's own or an ancestor's) and the part of it
    // that covers the tile, in the loaded tile's 256-pixel coordinates.
    struct Source {
        std::string url;
        Rect part;
        const std::vector<std::uint8_t>* bytes = nullptr;
    };

    explicit MapTiles(std::shared_ptr<TileLoader> loader);
    ~MapTiles();

    // What to draw for `key` now, nullopt for the neutral background. Starts the loads it needs: the tile
    // itself, and once that is missing its parent, and so on up to kMaxFallbackLevels zooms out. The bytes stay
    // valid as long as this object.
    std::optional<Source> resolve(const TileKey& key, const std::string& urlTemplate);
    // Called on the main queue whenever a load ends (the view repaints).
    void setLoadedObserver(std::function<void()> observer);
    // How many loads were started (each address once).
    std::size_t loadsStarted() const;

    static constexpr int kMaxFallbackLevels = 6;

  private:
    struct State;
    void start(const std::string& url);

    std::shared_ptr<TileLoader> loader_;
    std::shared_ptr<State> state_;
};

}  // namespace ui
