/*
 * Collects the texts and icons painted on widgets while at least one Recording is alive, in one
 * list shared by the whole program. The outermost Recording empties the list at its start and its
 * end, so of() has to be asked before that one goes. The list and the counter have no lock.
 */
#include "platform/ui/qt/DrawnTexts.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <utility>

namespace ui::qt {
namespace {

struct Record {
    // Becomes null when the widget is deleted, so a later widget at the same address does not
    // inherit its records.
    QPointer<const QWidget> widget;
    DrawnText text;
};

int& depth() {
    static int d = 0;
    return d;
}
std::vector<Record>& records() {
    static std::vector<Record> r;
    return r;
}

}  // namespace

DrawnTexts::Recording::Recording() {
    if (depth()++ == 0)
        records().clear();
}

DrawnTexts::Recording::~Recording() {
    if (--depth() == 0)
        records().clear();
}

bool DrawnTexts::recording() { return depth() > 0; }

void DrawnTexts::add(const QPainter& painter, DrawnText text) {
    if (!recording())
        return;
    // Painting on anything but a widget, such as a pixmap, is not recorded.
    const auto* widget = dynamic_cast<const QWidget*>(painter.device());
    if (!widget)
        return;
    const QTransform& t = painter.worldTransform();
    // Boxes arrive in the painter's own coordinates and are stored with its transform applied.
    // Missing bounds are taken from the clip, if one is set, and otherwise stay null.
    text.box = t.mapRect(text.box);
    if (!text.bounds.isNull())
        text.bounds = t.mapRect(text.bounds);
    else if (painter.hasClipping())
        text.bounds = t.mapRect(painter.clipBoundingRect());
    records().push_back({widget, std::move(text)});
}

std::vector<DrawnText> DrawnTexts::of(const QWidget* widget) {
    std::vector<DrawnText> out;
    // In the order of painting; a widget painted twice during a recording has its texts in the
    // result twice.
    for (const auto& r : records())
        if (r.widget == widget)
            out.push_back(r.text);
    return out;
}

void drawRecordedText(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    painter.drawText(rect, flags, text);
    if (DrawnTexts::recording())
        DrawnTexts::add(painter, {text, text, painter.font(), rect, {}, 1, flags, false, 0});
}

void recordDrawnIcon(const QPainter& painter, const QRectF& rect) {
    if (DrawnTexts::recording())
        DrawnTexts::add(painter, {QString(), QString(), painter.font(), rect, {}, 1, Qt::AlignCenter, false, 0, true});
}

}  // namespace ui::qt
