/*
 * Converts between degrees, a square world of pixels and view points, and finds and fetches the
 * tiles that cover a view. A region and a view size give a fractional zoom; tiles are taken at the
 * whole zoom below it and drawn enlarged, while pins and taps use the fractional zoom directly.
 * Changes to the model's contents end in its changed observer. MapTiles looks addresses up in its
 * cache, falling back to ancestors; the loader's answers fill that cache and then call the loaded
 * observer.
 */
#include "platform/ui/MapModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/url/UrlLoading.h"

namespace ui {
namespace {

double worldSize(double zoom) {
    return kTileSize * std::exp2(zoom);
}

// Towards the poles the Mercator y grows without bound. At this limit the projection reaches the
// edge of the square world, so y stays within 0 and the world's size.
double clampLatitude(double latitude) {
    return std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
}

// The search resumes behind the inserted text, so a replacement is not scanned again. `from` must
// not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// Each zoom level doubles columns and rows, so a shift by `levels` halves them that often: zoom 5,
// column 13, row 6 has as its ancestor two levels up zoom 3, column 3, row 1.
TileKey TileKey::ancestor(int levels) const {
    return {zoom - levels, x >> levels, y >> levels};
}

// The low `levels` bits of column and row are the place inside the ancestor. For column 13, row 6
// and two levels the mask is 3 and the side 64, which gives the square at (64, 128).
Rect TileKey::rectInAncestor(int levels) const {
    const int mask = (1 << levels) - 1;
    const double side = kTileSize / (1 << levels);
    return {(x & mask) * side, (y & mask) * side, side, side};
}

std::optional<std::string> tileUrl(const std::string& urlTemplate, const TileKey& key) {
    if (urlTemplate.empty()) {
        return std::nullopt;
    }
    std::string url = urlTemplate;
    replaceAll(url, "{z}", std::to_string(key.zoom));
    replaceAll(url, "{x}", std::to_string(key.x));
    replaceAll(url, "{y}", std::to_string(key.y));
    return url;
}

Point worldPoint(Coordinate c, double zoom) {
    const double size = worldSize(zoom);
    const double lat = clampLatitude(c.latitude) * std::numbers::pi / 180;
    const double x = (c.longitude + 180) / 360 * size;
    // On the equator the logarithm is 0 and y is half the size; north of it the logarithm is
    // positive and y smaller, as y runs down.
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * size;
    return {x, y};
}

Coordinate worldCoordinate(Point p, double zoom) {
    const double size = worldSize(zoom);
    // The longitude is not wrapped: at zoom 0, x = 320 gives 270 degrees.
    const double longitude = p.x / size * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * p.y / size);
    const double latitude = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {clampLatitude(latitude), longitude};
}

// The model ------------------------------------------------------------------------------------------------------

void MapModel::setRegion(MapRegion region) {
    region.center.latitude = clampLatitude(region.center.latitude);
    region.span.latitudeDelta = std::max(0.0, region.span.latitudeDelta);
    region.span.longitudeDelta = std::max(0.0, region.span.longitudeDelta);
    region_ = region;
    changed();
}

void MapModel::setMapType(MapType type) {
    mapType_ = type;
    changed();
}

int MapModel::addPin(MapPin pin) {
    pins_.push_back(std::move(pin));
    changed();
    // The index stays valid until removeAllPins(), as pins are only appended. That is also why
    // removeAllPins() drops the selection.
    return static_cast<int>(pins_.size()) - 1;
}

void MapModel::removeAllPins() {
    pins_.clear();
    selected_.reset();
    changed();
}

void MapModel::selectPin(std::optional<int> index) {
    if (index && (*index < 0 || *index >= static_cast<int>(pins_.size()))) {
        index.reset();
    }
    selected_ = index;
    changed();
}

void MapModel::setTileUrlTemplate(std::string urlTemplate) {
    tileUrlTemplate_ = std::move(urlTemplate);
    changed();
}

double MapModel::zoom(Size view) const {
    // The zoom at which each delta spans the view's side; the smaller of the two fits both.
    double fit = kMaxMapZoom;
    const auto& c = region_.center;
    const auto& s = region_.span;
    if (s.longitudeDelta > 0 && view.width > 0) {
        // A width of 1024 and a span of 90 degrees give 1024 * 360 / (256 * 90) = 16, so zoom 4. A
        // zero span sets no limit here.
        fit = std::min(fit, std::log2(view.width * 360 / (kTileSize * s.longitudeDelta)));
    }
    if (s.latitudeDelta > 0 && view.height > 0) {
        const double top = worldPoint({c.latitude + s.latitudeDelta / 2, c.longitude}, 0).y;
        const double bottom = worldPoint({c.latitude - s.latitudeDelta / 2, c.longitude}, 0).y;
        // Both edges are clamped to the Mercator range and can coincide; the test keeps the
        // division away from zero.
        if (bottom > top) {
            fit = std::min(fit, std::log2(view.height / (bottom - top)));
        }
    }
    return std::clamp(fit, 0.0, static_cast<double>(kMaxMapZoom));
}

int MapModel::tileZoom(Size view) const {
    return static_cast<int>(std::floor(zoom(view)));
}

// The view's top-left corner in world pixels at `tileZoom`.
Point MapModel::topLeft(Size view, double zoom, int tileZoom) const {
    // View points per world pixel at the tile zoom, from 1 up to just under 2. Dividing by it
    // turns half the view into world pixels.
    const double scale = std::exp2(zoom - tileZoom);
    const Point c = worldPoint(region_.center, tileZoom);
    return {c.x - view.width / 2 / scale, c.y - view.height / 2 / scale};
}

std::vector<TilePlacement> MapModel::visibleTiles(Size view) const {
    std::vector<TilePlacement> out;
    if (view.width <= 0 || view.height <= 0) {
        return out;
    }
    const double z = zoom(view);
    const int tz = tileZoom(view);
    const double scale = std::exp2(z - tz);
    const Point tl = topLeft(view, z, tz);
    const int n = 1 << tz;
    const int x0 = static_cast<int>(std::floor(tl.x / kTileSize));
    const int x1 = static_cast<int>(std::floor((tl.x + view.width / scale) / kTileSize));
    // Rows do not wrap as columns do: past the top or bottom of the world there are no tiles, so
    // the range is cut to 0 to n - 1.
    const int y0 = std::max(0, static_cast<int>(std::floor(tl.y / kTileSize)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((tl.y + view.height / scale) / kTileSize)));
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            // Columns wrap around the globe; the placement keeps the unwrapped column.
            const TileKey key{tz, ((tx % n) + n) % n, ty};
            const Rect rect{(tx * kTileSize - tl.x) * scale, (ty * kTileSize - tl.y) * scale, kTileSize * scale,
                            kTileSize * scale};
            out.push_back({key, rect});
        }
    }
    return out;
}

Point MapModel::pointFor(Coordinate coordinate, Size view) const {
    // At the fractional zoom one world pixel is one view point, so no scale is needed, unlike in
    // visibleTiles().
    const double z = zoom(view);
    const Point w = worldPoint(coordinate, z);
    const Point c = worldPoint(region_.center, z);
    return {w.x - c.x + view.width / 2, w.y - c.y + view.height / 2};
}

Coordinate MapModel::coordinateAt(Point point, Size view) const {
    const double z = zoom(view);
    const Point c = worldPoint(region_.center, z);
    return worldCoordinate({c.x + point.x - view.width / 2, c.y + point.y - view.height / 2}, z);
}

std::optional<int> MapModel::pinAt(Point point, Size view) const {
    // Backwards, so that of overlapping pins the one added last wins.
    for (int i = static_cast<int>(pins_.size()) - 1; i >= 0; --i) {
        const Point tip = pointFor(pins_[i].coordinate, view);
        const Rect box{tip.x - kPinSize.width / 2, tip.y - kPinSize.height, kPinSize.width, kPinSize.height};
        if (box.contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

void MapModel::tap(Point point, Size view) {
    selectPin(pinAt(point, view));
}

void MapModel::panBy(Point delta, Size view) {
    const Point centre = pointFor(region_.center, view);
    MapRegion r = region_;
    // The new centre is the coordinate now lying `delta` before the view's middle. setRegion()
    // then clamps its latitude and notifies the observer.
    r.center = coordinateAt({centre.x - delta.x, centre.y - delta.y}, view);
    setRegion(r);
}

void MapModel::zoomBy(double factor) {
    if (factor <= 0) {
        return;
    }
    MapRegion r = region_;
    // Zooming out stops at the whole globe: a longitude span of 200 with factor 0.5 would be 400
    // and becomes 360.
    r.span.latitudeDelta = std::min(180.0, r.span.latitudeDelta / factor);
    r.span.longitudeDelta = std::min(360.0, r.span.longitudeDelta / factor);
    setRegion(r);
}

// Tile loading ---------------------------------------------------------------------------------------------------

struct UrlTileLoader::Impl {
    std::string caFile;
    // Discard: a closing map does not wait for the tiles still queued, only for the one being fetched.
    platform::SerialQueue queue{"map tiles", platform::SerialQueue::Shutdown::Discard};
};

UrlTileLoader::UrlTileLoader(std::string caFile) : impl_(std::make_unique<Impl>()) {
    impl_->caFile = std::move(caFile);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
UrlTileLoader::~UrlTileLoader() = default;

void UrlTileLoader::load(const std::string& url, Done done) {
    platform::UrlRequest request;
    request.url = url;
    request.caFile = impl_->caFile;
    request.timeoutSeconds = kTimeoutSeconds;
    request.cookies = nullptr;  // tiles carry no session
    impl_->queue.async([request = std::move(request), done = std::move(done)] {
        std::optional<std::vector<std::uint8_t>> bytes;
        platform::UrlError error;
        // A failed request and a status other than 200 both leave `bytes` empty, which the
        // receiver takes as a missing tile.
        if (auto response = platform::sendSynchronousRequest(request, &error); response && response->status == 200) {
            bytes.emplace(response->body.begin(), response->body.end());
        }
        // `mutable` lets the bytes be moved out of the closure instead of copied.
        platform::MainQueue::async([done, bytes = std::move(bytes)]() mutable { done(std::move(bytes)); });
    });
}

struct MapTiles::State {
    enum class Status { loading, loaded, missing };
    struct Entry {
        Status status = Status::loading;
        std::vector<std::uint8_t> bytes;
    };
    // Entries are not erased, and a map keeps its nodes in place on insertion, so the byte
    // pointers given out by resolve() survive later loads. It also means that an address found
    // missing is not asked for again.
    std::map<std::string, Entry, std::less<>> entries;
    std::function<void()> loaded;
    std::size_t started = 0;
};

MapTiles::MapTiles(std::shared_ptr<TileLoader> loader)
    : loader_(std::move(loader)), state_(std::make_shared<State>()) {}

MapTiles::~MapTiles() = default;

void MapTiles::setLoadedObserver(std::function<void()> observer) {
    state_->loaded = std::move(observer);
}

std::size_t MapTiles::loadsStarted() const {
    return state_->started;
}

std::optional<MapTiles::Source> MapTiles::resolve(const TileKey& key, const std::string& urlTemplate) {
    if (!loader_) {
        return std::nullopt;
    }
    // Loads start from the tile itself outwards, one zoom level at a time: a level is asked for only when every
    // level below it is known to be missing. Meanwhile an ancestor loaded earlier stands in.
    bool mayStart = true;
    for (int levels = 0; levels <= kMaxFallbackLevels && levels <= key.zoom; ++levels) {
        const auto url = tileUrl(urlTemplate, key.ancestor(levels));
        if (!url) {
            return std::nullopt;
        }
        auto it = state_->entries.find(*url);
        if (it == state_->entries.end()) {
            if (mayStart) {
                start(*url);
            }
            // The search goes on without starting more. With the tile missing, its parent unknown
            // and its grandparent loaded, the parent's load starts and the grandparent is returned
            // meanwhile.
            mayStart = false;
            continue;
        }
        switch (it->second.status) {
            case State::Status::loading:
                mayStart = false;
                break;
            case State::Status::loaded:
                return Source{*url, key.rectInAncestor(levels), &it->second.bytes};
            case State::Status::missing:
                // Leaves only the switch: the loop moves on to the next ancestor, and `mayStart`
                // stays as it was.
                break;
        }
    }
    return std::nullopt;
}

void MapTiles::start(const std::string& url) {
    // Entered as loading before the loader is called, so a repaint in the meantime finds the entry
    // and starts no second load.
    state_->entries.emplace(url, State::Entry{});
    ++state_->started;
    // The callback may outlive this object, so it holds the state weakly; a strong reference would
    // keep the cache alive until the load ended.
    std::weak_ptr<State> weak = state_;
    loader_->load(url, [weak, url](std::optional<std::vector<std::uint8_t>> bytes) {
        const auto state = weak.lock();
        if (!state) {
            return;  // the map went away meanwhile
        }
        auto& entry = state->entries[url];
        entry.status = bytes ? State::Status::loaded : State::Status::missing;
        if (bytes) {
            entry.bytes = std::move(*bytes);
        }
        if (state->loaded) {
            // Called through a copy, so the observer may replace itself through
            // setLoadedObserver() while it runs.
            auto observer = state->loaded;
            observer();
        }
    });
}

}  // namespace ui
