// FlipTransition: a one-second flip of an area of a widget from the picture it showed to the picture it shows
// now, as the tablet turned a page over: the old picture turns away about the area's vertical centre line, the
// new one turns in. The host paints what it shows, then calls paint(), which covers the area while the flip
// runs. A flip started while one runs ends the running one on its final state first.
//
// Threads: main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QPixmap>

#include <functional>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace ui::qt {

class FlipTransition {
  public:
    static constexpr int kDurationMs = 1000;
    // The edge the new picture turns in from.
    enum class From { left, right };

    explicit FlipTransition(QWidget* host);
    ~FlipTransition();
    FlipTransition(const FlipTransition&) = delete;
    FlipTransition& operator=(const FlipTransition&) = delete;

    // Flips `area` (host coordinates) from `before` to `after`; a running flip ends first.
    void start(const QRect& area, QPixmap before, QPixmap after, From from);
    // Ends a running flip on its final state (the host's own painting).
    void finish();
    bool running() const;
    From from() const { return from_; }
    const QRect& area() const { return area_; }
    // Runs each time a flip ends, by itself or by finish().
    void setOnFinished(std::function<void()> f) { onFinished_ = std::move(f); }
    // Covers the area with the flip's picture of the moment; nothing when no flip runs.
    void paint(QPainter& painter) const;

  private:
    void ended();

    QWidget* host_;
    QPointer<QVariantAnimation> animation_;
    QRect area_;
    QPixmap before_, after_;
    From from_ = From::right;
    std::function<void()> onFinished_;
};

}  // namespace ui::qt
