/*
 * Builds the shared button style, the flat button and the navigation bar from the colours and
 * fonts of the theme. pdvFlatButton and the bar both set their button titles through
 * setButtonTitle, which keeps the visible text and the accessible name in step. The bar makes its
 * children once and places them again at each resize.
 */
#include "app/pdv/qt/PdvControls.h"

#include <QtGui/QResizeEvent>

#include <algorithm>

#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"

namespace app::pdvqt {

namespace {

constexpr int kBarButtonWidth = 80;
constexpr int kBarButtonInset = 5;
constexpr int kBarTitleFontSize = 18;

}  // namespace

QString pdvFlatButtonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    // The title in the ink that reads on the edition's colour (white on the first's dark green only).
    const ui::Color ink = XoColorSelector::colorForTextOnTitles();
    // Each arg() call fills the lowest-numbered marker left, at every place where it occurs. The
    // calls must therefore keep this order, and the three ink values serve both the normal and the
    // disabled rule.
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: rgb(%4, %5, %6); border: 1px solid black; "
               "border-radius: 4px; }"
               "QPushButton:disabled { color: rgba(%4, %5, %6, 0.5); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(static_cast<int>(ink.red))
        .arg(static_cast<int>(ink.green))
        .arg(static_cast<int>(ink.blue));
}

void setButtonTitle(QAbstractButton* button, const QString& title) {
    button->setText(title);
    button->setAccessibleName(title.trimmed());
}

QPushButton* pdvFlatButton(const std::u16string& title, QWidget* parent, const char* objectName, int fontSize) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setStyleSheet(pdvFlatButtonStyle());
    if (fontSize > 0)
        b->setFont(ui::qt::toQFont(XoColorSelector::fontForTextWithSize(fontSize)));
    setButtonTitle(b, ui::qt::toQString(title));
    return b;
}

PdvNavigationBar::PdvNavigationBar(const std::u16string& title, const std::u16string& rightTitle, double cornerRadius,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    // A QWidget subclass paints the background and border of a style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule selects by object name, so the border and background do not pass on to the title
    // and button inside the bar.
    setStyleSheet(QStringLiteral("#navigationBar { background: %1; border: 1px solid black; border-radius: %2px; }")
                      .arg(ui::qt::toQColor(XoColor::greenBalmorid()).name())
                      .arg(cornerRadius));
    title_ = new QLabel(ui::qt::toQString(title), this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setAccessibleName(title_->text());
    // The ink that reads on the edition's colour (white on the first's dark green only).
    const QString ink = ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name();
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink));
    title_->setFont(ui::qt::toQFont(XoColorSelector::fontForTextWithSize(kBarTitleFontSize)));
    right_ = new QPushButton(this);
    right_->setObjectName(QStringLiteral("rightBarButton"));
    right_->setFlat(true);
    right_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }").arg(ink));
    setButtonTitle(right_, ui::qt::toQString(rightTitle));
}

void PdvNavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    right_->setGeometry(w - kBarButtonWidth - kBarButtonInset, kBarButtonInset, kBarButtonWidth,
                        h - 2 * kBarButtonInset);
    // The same margin is kept on both sides, though only the right has a button, so the title is
    // centred in the whole bar: 500 wide gives a title at 85, 330 wide. Below 170 the width stops
    // at 0.
    title_->setGeometry(kBarButtonWidth + kBarButtonInset, 0, std::max(0, w - 2 * (kBarButtonWidth + kBarButtonInset)),
                        h);
}

}  // namespace app::pdvqt
