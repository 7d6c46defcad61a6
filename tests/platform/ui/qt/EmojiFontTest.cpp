// An emoji a rep types is drawn in colour in the application's font, not as the empty box of a missing glyph:
// the font falls back to the colour emoji font that the set-up script installs.
#include <gtest/gtest.h>

#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"

namespace {

// Pixels whose channels differ by more than greys and anti-aliased black text ever do.
int colouredPixels(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            coloured += spread > 60;
        }
    }
    return coloured;
}

TEST(EmojiFont, AnEmojiIsDrawnInColourInTheApplicationsFonts) {
    ui::qt::testing::ensureTestApplication();
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        << "the colour emoji font is missing: scripts/setup.sh installs fonts-noto-color-emoji";
    for (const char16_t* family : {u"", u"BALMORID Core"}) {
        QLabel label(QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x9F\x8D\xBA"));
        label.setFont(ui::qt::toQFont(ui::FontSpec{family, 24, false}));
        label.setStyleSheet(QStringLiteral("background: white; color: black"));
        label.resize(240, 48);
        const QImage image = label.grab().toImage();
        EXPECT_GT(colouredPixels(image), 40) << "family \"" << QString::fromStdU16String(family).toStdString()
                                             << "\": the emoji are not drawn in colour";
    }
}

}  // namespace
