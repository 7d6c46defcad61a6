// Every listed image renders as one of our drawings: its SVG parses, something is drawn, a pressed state differs
// from its base. A sheet of them all is saved in the build folder for people to look at.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include "app/resources/AppImages.h"
#include "platform/text/Utf.h"
#include "platform/ui/ImageTable.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {
namespace {

bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(AppImagesRenderTest, EveryListedImageIsADrawingOfOursAndPressedStatesAreTinted) {
    ui::qt::testing::ensureTestApplication();
    registerAppImages();
    const auto& names = appImageNames();
    const int cell = 130, columns = 8;
    QImage sheet(columns * cell, static_cast<int>((names.size() + columns - 1) / columns) * cell,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    p.setFont(ui::qt::toQFont(ui::FontSpec::system(9)));
    int i = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(platform::u8(name));
        EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder({name}));
        const auto base = ui::ImageTable::pressedBase(name);
        const auto recipe = ui::ImageTable::find(base ? *base : name);
        ASSERT_TRUE(recipe);
        if (recipe->kind == ui::ImageRecipe::Kind::svg) {
            EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(recipe->svg)).isValid());
        }
        // Drawn at most 120 points on its longer side, as the sheet shows it.
        const double scale = std::min(1.0, 120.0 / std::max(recipe->size.width, recipe->size.height));
        const QSize size(std::max(1, static_cast<int>(recipe->size.width * scale)),
                         std::max(1, static_cast<int>(recipe->size.height * scale)));
        const QImage image = ui::qt::ImageCatalogue::image({name}, size);
        EXPECT_TRUE(drawsSomething(image));
        if (base) {
            EXPECT_NE(image, ui::qt::ImageCatalogue::image({*base}, size));
        }
        const QPoint at((i % columns) * cell + 5, (i / columns) * cell + 2);
        p.drawImage(at, image);
        p.setPen(Qt::black);
        p.drawText(QRect(at.x(), at.y() + 112, cell - 6, 14), Qt::AlignLeft, ui::qt::toQString(name));
        ++i;
    }
    p.end();
    sheet.save(QStringLiteral("app-images.png"));
}

}  // namespace
}  // namespace app::testing
