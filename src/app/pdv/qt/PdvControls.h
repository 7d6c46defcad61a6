// Controls that the point-of-sale views share: the theme's flat button and the navigation bar that a screen
// draws inside its own view. Each control's accessible name is its visible text, so that it can be found by it.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <string>

namespace app::pdvqt {

inline constexpr int kFlatButtonFontSize = 18;

// The flat button's look: the corporate green, a white title, a black border of 1 point.
QString pdvFlatButtonStyle();
// A flat button titled `title`, named `objectName`, its title in the theme font of `fontSize` points (0: the
// window's font, as the bar buttons have it).
QPushButton* pdvFlatButton(const std::u16string& title, QWidget* parent, const char* objectName,
                           int fontSize = kFlatButtonFontSize);
// Sets a button's title and its accessible name together: the title without the blanks that pad it (the
// button "   Otros PdV   " is found as "Otros PdV").
void setButtonTitle(QAbstractButton* button, const QString& title);

// The visible widget of type W under `root` whose accessible name is `name` (a control found as a person finds
// it, by the text it shows); nullptr when there is none.
template <class W = QAbstractButton>
W* shownControl(QWidget* root, const QString& name) {
    if (!root)
        return nullptr;
    for (auto* w : root->findChildren<W*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// A navigation bar inside a view: the corporate green with a black border of 1 point and the given corner
// radius, its title centred in white and, on the right, a plain button with a white title.
class PdvNavigationBar : public QWidget {
  public:
    static constexpr int kHeight = 40;

    PdvNavigationBar(const std::u16string& title, const std::u16string& rightTitle, double cornerRadius,
                     QWidget* parent);
    QLabel* title() const { return title_; }
    QPushButton* rightButton() const { return right_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* right_ = nullptr;
};

}  // namespace app::pdvqt
