#include "platform/ui/qt/ImageCatalogue.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/ui/ImageTable.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {
namespace {

void render(QPainter& p, const ImageRecipe& recipe, const QRectF& target) {
    switch (recipe.kind) {
        case ImageRecipe::Kind::svg: {
            QSvgRenderer renderer(QByteArray::fromStdString(recipe.svg));
            renderer.render(&p, target);
            break;
        }
        case ImageRecipe::Kind::gradient: {
            QLinearGradient g(target.topLeft(), target.bottomLeft());
            g.setColorAt(0, toQColor(recipe.top));
            g.setColorAt(1, toQColor(recipe.bottom));
            p.fillRect(target, g);
            break;
        }
        case ImageRecipe::Kind::drawing: {
            p.save();
            p.translate(target.topLeft());
            if (recipe.size.width > 0 && recipe.size.height > 0) {
                p.scale(target.width() / recipe.size.width, target.height() / recipe.size.height);
            }
            paintDisplayList(p, recipe.drawing);
            p.restore();
            break;
        }
    }
}

void renderPlaceholder(QPainter& p, const std::u16string& name, const QRectF& target) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 200, 200));
    p.setPen(QColor(140, 140, 140));
    const double radius = std::min(target.width(), target.height()) / 6;
    p.drawRoundedRect(target.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QString initials;
    bool take = true;
    for (QChar c : toQString(name)) {
        if (c == u'.')
            break;
        if (take && c.isLetterOrNumber()) {
            initials += c.toUpper();
            take = false;
        }
        if (c == u'_' || c == u' ' || c == u'-')
            take = true;
        if (initials.size() >= 3)
            break;
    }
    QFont font = toQFont(FontSpec::boldSystem(std::max(8.0, std::min(target.width(), target.height()) / 3)));
    p.setFont(font);
    p.setPen(QColor(90, 90, 90));
    p.drawText(target, Qt::AlignCenter, initials.isEmpty() ? QStringLiteral("?") : initials);
    p.restore();
}

QImage renderImage(const ImageName& name, QSize size) {
    auto recipe = ImageTable::find(name.name);
    const auto base = recipe ? std::nullopt : ImageTable::pressedBase(name.name);
    if (!recipe && base) {
        recipe = ImageTable::find(*base);
    }
    if (size.isEmpty()) {
        size =
            recipe ? QSize(static_cast<int>(recipe->size.width), static_cast<int>(recipe->size.height)) : QSize(64, 64);
    }
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    const QRectF target(0, 0, out.width(), out.height());
    if (!recipe) {
        renderPlaceholder(p, name.name, target);
        return out;
    }
    render(p, *recipe, target);
    if (base) {
        // The pressed state: the base image darkened where it is drawn.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(target, QColor(0, 0, 0, 90));
    }
    return out;
}

// A caption the image leaves to be drawn over it, with the natural size its place is given in.
struct Caption {
    DrawText text;
    Size natural;
};

// The rendered images by name and asked size. Every paint of a screen draws its backgrounds, buttons and icons
// again; rendering them (an SVG parsed and drawn, a display list replayed) each time cost more than the rest of
// the paint. Emptied when the table changes, and when it would hold more than kCacheBytes.
constexpr qsizetype kCacheBytes = 48 * 1024 * 1024;

struct Cache {
    std::mutex mutex;
    std::uint64_t generation = 0;
    qsizetype bytes = 0;
    std::map<std::tuple<std::u16string, int, int>, QImage> images;
    std::uint64_t captionGeneration = 0;
    std::map<std::u16string, std::optional<Caption>, std::less<>> captions;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The caption of the image, or of a pressed state's base, with the natural size its place is given in. Kept by
// name, as the images are, until the table changes: every paint of a screen asks it for each image it draws.
std::optional<Caption> captionOf(const ImageName& name) {
    Cache& c = cache();
    const std::uint64_t generation = ImageTable::generation();
    {
        std::lock_guard lock(c.mutex);
        if (c.captionGeneration != generation) {
            c.captions.clear();
            c.captionGeneration = generation;
        }
        if (const auto it = c.captions.find(name.name); it != c.captions.end())
            return it->second;
    }
    auto recipe = ImageTable::find(name.name);
    if (!recipe)
        if (const auto base = ImageTable::pressedBase(name.name))
            recipe = ImageTable::find(*base);
    std::optional<Caption> out;
    if (recipe && recipe->caption && recipe->size.width > 0 && recipe->size.height > 0)
        out = Caption{*recipe->caption, recipe->size};
    std::lock_guard lock(c.mutex);
    if (c.captionGeneration == generation)
        c.captions.emplace(name.name, out);
    return out;
}

}  // namespace

bool ImageCatalogue::isPlaceholder(const ImageName& name) {
    return !ImageTable::resolves(name.name);
}

QImage ImageCatalogue::image(const ImageName& name, QSize size) {
    auto key = std::make_tuple(name.name, size.width(), size.height());
    Cache& c = cache();
    const std::uint64_t generation = ImageTable::generation();
    {
        std::lock_guard lock(c.mutex);
        if (c.generation != generation) {
            c.images.clear();
            c.bytes = 0;
            c.generation = generation;
        }
        if (const auto it = c.images.find(key); it != c.images.end()) {
            return it->second;
        }
    }
    QImage out = renderImage(name, size);
    std::lock_guard lock(c.mutex);
    if (c.generation == generation) {
        if (c.bytes + out.sizeInBytes() > kCacheBytes) {
            c.images.clear();
            c.bytes = 0;
        }
        if (out.sizeInBytes() <= kCacheBytes && c.images.emplace(std::move(key), out).second) {
            c.bytes += out.sizeInBytes();
        }
    }
    return out;
}

void ImageCatalogue::draw(QPainter& painter, const ImageName& name, const QRectF& rect, ImageFill fill,
                          const QRectF& captionRoom) {
    if (fill == ImageFill::pattern) {
        const QImage tile = image(name);
        painter.drawTiledPixmap(rect, QPixmap::fromImage(tile));
        return;
    }
    painter.drawImage(rect, image(name, rect.size().toSize()));
    const auto found = captionOf(name);
    if (!found)
        return;
    // The caption's place follows the image's frame; its letters keep their size and fit the place as they are.
    DrawText caption = found->text;
    const double sx = rect.width() / found->natural.width, sy = rect.height() / found->natural.height;
    QRectF place(rect.x() + caption.rect.x() * sx, rect.y() + caption.rect.y() * sy, caption.rect.width() * sx,
                 caption.rect.height() * sy);
    if (!captionRoom.isNull())
        place &= captionRoom;
    caption.rect = Rect(place.x(), place.y(), place.width(), place.height());
    DisplayList list;
    list.text(std::move(caption));
    paintDisplayList(painter, list);
}

QString ImageCatalogue::caption(const ImageName& name) {
    const auto found = captionOf(name);
    return found ? toQString(found->text.text) : QString();
}

}  // namespace ui::qt
