// Every listed image renders as one of our drawings: its SVG parses, something is drawn, a pressed state differs
// from its base. A sheet of them all is saved in the build folder for people to look at.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <clocale>
#include <string>
#include <vector>

#include "app/resources/AppImages.h"
#include "platform/text/Utf.h"
#include "platform/ui/ImageTable.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/SpanishLocale.h"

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

// The application registers its pictograms at start, under the C library's locale that the toolkit took from a
// rep's desktop (es_ES.UTF-8): their SVG numbers are written with '.' all the same ("translate(12,5 8)" would
// be three numbers, a shape drawn awry), so every image is the drawing it is under the C locale.
TEST(AppImagesRenderTest, EveryImageIsTheSameDrawingUnderTheSpanishLocale) {
    ui::qt::testing::ensureTestApplication();
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    registerAppImages();
    struct Drawn {
        std::u16string name;
        std::string svg;
        QImage image;
    };
    std::vector<Drawn> reference;
    for (const auto& name : ui::ImageTable::names()) {
        const auto recipe = ui::ImageTable::find(name);
        if (!recipe || recipe->kind != ui::ImageRecipe::Kind::svg)
            continue;
        const QSize size(static_cast<int>(recipe->size.width), static_cast<int>(recipe->size.height));
        reference.push_back({name, recipe->svg, ui::qt::ImageCatalogue::image({name}, size)});
    }
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_GE(reference.size(), 25u);
    {
        testsupport::SpanishLocale spanish;
        KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
        registerAppImages();
        for (const auto& drawn : reference) {
            SCOPED_TRACE(platform::u8(drawn.name));
            const auto recipe = ui::ImageTable::find(drawn.name);
            ASSERT_TRUE(recipe);
            EXPECT_EQ(recipe->svg, drawn.svg);
            EXPECT_TRUE(ui::qt::ImageCatalogue::image({drawn.name}, drawn.image.size()) == drawn.image)
                << "drawn otherwise than under the C locale";
        }
    }
    registerAppImages();
}

}  // namespace
}  // namespace app::testing
