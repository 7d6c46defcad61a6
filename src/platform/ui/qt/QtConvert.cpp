/*
 * Builds fonts on the application's default, which an empty family leaves in place.
 */
#include "platform/ui/qt/QtConvert.h"

#include <QtGui/QGuiApplication>

namespace ui::qt {

QFont toQFont(const FontSpec& spec) {
    QFont font = QGuiApplication::font();
    if (spec.family == u"BALMORID Core") {
        font.setFamily(QStringLiteral("DejaVu Sans"));
    } else if (!spec.family.empty()) {
        font.setFamily(toQString(spec.family));
    }
    // Rounds to the nearest pixel, 14.5 to 15, and never below 1.
    font.setPixelSize(std::max(1, static_cast<int>(spec.size + 0.5)));
    font.setBold(spec.bold);
    return font;
}

}  // namespace ui::qt
