// SwitchWidget: the small on/off switch of a form row, a rounded track with a round knob that slides to the
// right when on, optionally with a state text in the track. A click (or the space key) toggles it and emits
// toggled(bool), as any checkable button. Its text is not drawn (the row's label stands beside it) but names it for
// accessibility.
//
// Threads: main thread only.
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

namespace ui::qt {

class SwitchWidget : public QAbstractButton {
  public:
    static constexpr int kWidth = 51;
    static constexpr int kHeight = 31;

    explicit SwitchWidget(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    // Texts shown inside the track beside the knob ("Si" when on, "No" when off); none by default.
    void setStateTexts(const QString& on, const QString& off);
    QString stateText() const { return isChecked() ? onText_ : offText_; }
    void setOnTint(const QColor& tint);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  private:
    QString onText_, offText_;
    QColor onTint_{76, 217, 100};
};

}  // namespace ui::qt
