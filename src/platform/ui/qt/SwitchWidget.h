// SwitchWidget: the small on/off switch of a form row, a rounded track with a round knob that slides to the
// right when on. A click (or the space key) toggles it and emits toggled(bool), as any checkable button. Its
// text is not drawn (the row's label stands beside it) but names it for accessibility.
//
// Threads: main thread only.
#pragma once

#include <QtWidgets/QAbstractButton>

namespace ui::qt {

class SwitchWidget : public QAbstractButton {
  public:
    static constexpr int kWidth = 51;
    static constexpr int kHeight = 31;

    explicit SwitchWidget(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kWidth, kHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace ui::qt
