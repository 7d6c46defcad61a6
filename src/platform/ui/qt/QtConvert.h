// Conversions between the kit's value types and Qt's.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <string>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui::qt {

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string fromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

inline QColor toQColor(const Color& c) {
    QColor q;
    q.setRgbF(static_cast<float>(c.red / 255.0), static_cast<float>(c.green / 255.0),
              static_cast<float>(c.blue / 255.0), static_cast<float>(c.alpha));
    return q;
}

inline QRectF toQRect(const Rect& r) {
    return QRectF(r.x(), r.y(), r.width(), r.height());
}

inline QPointF toQPoint(const Point& p) {
    return QPointF(p.x, p.y);
}

// The font map: "BALMORID Core" (the "ZOLT" edition's font) is DejaVu Sans; the system font is the
// application's default font.
QFont toQFont(const FontSpec& font);

}  // namespace ui::qt
