#include "platform/ui/qt/TextFieldWidget.h"

#include <algorithm>

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFocusEvent>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {
namespace {

constexpr int kSearchBoxHeight = 30;
constexpr int kSearchBoxMargin = 6;
constexpr int kSearchTextInset = 24;
constexpr int kRemainingLineHeight = 18;   // below a box of lines
constexpr int kRemainingDigitsWidth = 30;  // at a line's right end: up to three digits
constexpr int kRemainingPixelSize = 12;

Qt::Alignment toQtAlignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::center:
            return Qt::AlignHCenter;
        case TextAlignment::right:
            return Qt::AlignRight;
        case TextAlignment::left:
            break;
    }
    return Qt::AlignLeft;
}

Qt::InputMethodHints hintsFor(const TextFieldModel& m) {
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (m.keyboard == KeyboardKind::numeric) {
        hints |= Qt::ImhDigitsOnly;
    } else if (m.keyboard == KeyboardKind::decimal) {
        hints |= Qt::ImhFormattedNumbersOnly;
    }
    if (m.role == TextFieldRole::secure) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
    }
    return hints;
}

QString cssColour(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString ownStyleSheet(const TextFieldModel& m, bool line) {
    QString rules = QStringLiteral("background: %1; border: none;")
                        .arg(m.background ? cssColour(toQColor(*m.background)) : QStringLiteral("transparent"));
    if (m.textColor) {
        rules += QStringLiteral(" color: %1;").arg(cssColour(toQColor(*m.textColor)));
    }
    return QStringLiteral("*[kolvaetTextField=\"true\"] { background: transparent; } %1 { %2 }")
        .arg(line ? QStringLiteral("QLineEdit") : QStringLiteral("QPlainTextEdit"), rules);
}

}  // namespace

TextFieldWidget::TextFieldWidget(std::weak_ptr<Screen> screen, const TextFieldModel& model, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)), model_(model) {
    setProperty("kolvaetTextField", true);  // what the field's own style sheet selects
    build();
    apply();
}

QWidget* TextFieldWidget::editor() const {
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(box_);
}

QString TextFieldWidget::text() const {
    return line_ ? line_->text() : box_->toPlainText();
}

void TextFieldWidget::build() {
    if (model_.multiline) {
        box_ = new QPlainTextEdit(this);
        box_->setFrameShape(QFrame::NoFrame);
        QObject::connect(box_, &QPlainTextEdit::textChanged, this, [this] {
            if (!applying_) {
                edited(box_->toPlainText());
            }
        });
    } else {
        line_ = new QLineEdit(this);
        line_->installEventFilter(this);
        line_->setFrame(false);
        QObject::connect(line_, &QLineEdit::textEdited, this, [this](const QString& text) {
            edited(text);
            fitFont();  // unless the screen's refresh already did
        });
        QObject::connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (auto screen = screen_.lock()) {
                screen->textSubmitted(model_.id);
            }
        });
        QObject::connect(line_, &QLineEdit::editingFinished, this, [this] {
            if (auto screen = screen_.lock()) {
                screen->textEditingEnded(model_.id);
            }
        });
    }
    placeEditor();
}

bool TextFieldWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_ && event->type() == QEvent::FocusOut) {
        // Left by the rep (a tap elsewhere, Tab): a text longer than the box shows from its start again, as it does
        // while no one types in it. Not when an alert or a popup takes the focus for a while and gives it back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            line_->setCursorPosition(0);
    }
    return QWidget::eventFilter(watched, event);
}

void TextFieldWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEditor();
}

QRect TextFieldWidget::searchBox() const {
    if (model_.role != TextFieldRole::search || model_.multiline) {
        return {};
    }
    // The bar's field: 30 points high (less in a lower bar), centred, 6 points in from the bar's ends.
    const int h = std::max(0, std::min(kSearchBoxHeight, height() - 2 * kSearchBoxMargin));
    return {kSearchBoxMargin, (height() - h) / 2, std::max(0, width() - 2 * kSearchBoxMargin), h};
}

QRect TextFieldWidget::remainingBox() const {
    if (!model_.showsRemaining || model_.maxLength <= 0 || !model_.editable || model_.role != TextFieldRole::plain) {
        return {};
    }
    if (model_.multiline) {
        return {0, std::max(0, height() - kRemainingLineHeight), width(), std::min(height(), kRemainingLineHeight)};
    }
    const int w = std::min(width(), kRemainingDigitsWidth);
    return {width() - w, 0, w, height()};
}

QString TextFieldWidget::remainingShown() const {
    if (remainingBox().isEmpty()) {
        return {};
    }
    TextFieldModel now = model_;
    now.text = fromQString(text());
    return toQString(remainingText(now));
}

void TextFieldWidget::placeEditor() {
    const QRect box = searchBox();
    const QRect room = remainingBox();
    QRect editorRect = rect();
    if (!box.isEmpty()) {
        // In a search box the text starts after the magnifier.
        editorRect = box.adjusted(kSearchTextInset, 1, -2, -1);
    } else if (!room.isEmpty()) {
        editorRect =
            model_.multiline ? rect().adjusted(0, 0, 0, -room.height()) : rect().adjusted(0, 0, -room.width(), 0);
    }
    editor()->setGeometry(editorRect);
    fitFont();
}

void TextFieldWidget::fitFont() {
    if (!line_ || !model_.font || model_.minimumFontSize <= 0)
        return;
    // The field's font, one pixel smaller at a time down to the minimum, until its line fits the editor's room.
    QFont font = toQFont(*model_.font);
    QStyleOptionFrame opt;
    opt.initFrom(line_);
    opt.rect = line_->rect();
    opt.lineWidth = line_->hasFrame() ? line_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, line_) : 0;
    // The editor keeps a margin of its own inside its contents (two points a side).
    const int room = line_->style()->subElementRect(QStyle::SE_LineEditContents, &opt, line_).width() -
                     line_->textMargins().left() - line_->textMargins().right() - 4;
    const int smallest = std::max(1, static_cast<int>(model_.minimumFontSize + 0.5));
    const QString text = line_->text().isEmpty() ? line_->placeholderText() : line_->text();
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(font.pixelSize() - 1);
    if (line_->font() != font)
        line_->setFont(font);
}

void TextFieldWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (const QString left = remainingShown(); !left.isEmpty()) {
        QPainter p(this);
        QFont font = model_.font ? toQFont(*model_.font) : p.font();
        font.setPixelSize(kRemainingPixelSize);
        p.setFont(font);
        const bool full = static_cast<int>(text().size()) >= model_.maxLength;
        p.setPen(full ? QColor(192, 40, 40) : QColor(100, 100, 105));  // both read on white and light grey
        drawRecordedText(p, QRectF(remainingBox()).adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, left);
    }
    const QRect box = searchBox();
    if (box.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // The magnifier: a ring and its handle, grey, centred on the box's height.
    const QPointF c(box.left() + 13, box.center().y() - 1);
    p.setPen(QPen(QColor(130, 130, 130), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 4.5, 4.5);
    p.drawLine(c + QPointF(3.3, 3.3), c + QPointF(7, 7));
}

void TextFieldWidget::setModel(const TextFieldModel& model) {
    if (model.multiline != model_.multiline) {
        delete line_;  // the editor kind changes: the old one goes, with no signal of ours left on it
        delete box_;
        line_ = nullptr;
        box_ = nullptr;
        model_ = model;
        build();
    } else {
        model_ = model;
    }
    apply();
}

void TextFieldWidget::apply() {
    applying_ = true;
    const QString text = toQString(model_.text);
    QPalette palette = editor()->palette();
    if (model_.textColor) {
        palette.setColor(QPalette::Text, toQColor(*model_.textColor));
    }
    palette.setColor(QPalette::Base, model_.background ? toQColor(*model_.background) : QColor(Qt::transparent));
    // A grey that still reads (4.5:1) on white and on the light greys the fields lie on.
    palette.setColor(QPalette::PlaceholderText, QColor(100, 100, 105));
    editor()->setPalette(palette);
    editor()->setAutoFillBackground(model_.background.has_value());
    // The field's own style sheet: it wins over one that a container sets for all its widgets (a modal's white
    // ground), which would otherwise paint this widget and its editor over the texts of the row beneath.
    const QString sheet = ownStyleSheet(model_, line_ != nullptr);
    if (styleSheet() != sheet) {
        setStyleSheet(sheet);
    }
    if (model_.font) {
        editor()->setFont(toQFont(*model_.font));
    }
    editor()->setInputMethodHints(hintsFor(model_));
    if (line_) {
        if (line_->text() != text) {
            line_->setText(text);
            // A text longer than the box shows from its start while no one types in it (setText leaves the cursor,
            // and so the view, at its end).
            if (!line_->hasFocus())
                line_->setCursorPosition(0);
        }
        line_->setPlaceholderText(toQString(model_.placeholder));
        line_->setReadOnly(!model_.editable);
        line_->setAlignment(toQtAlignment(model_.alignment) | Qt::AlignVCenter);
        line_->setEchoMode(model_.role == TextFieldRole::secure ? QLineEdit::Password : QLineEdit::Normal);
        line_->setClearButtonEnabled(model_.role == TextFieldRole::search);
    } else {
        if (box_->toPlainText() != text) {
            box_->setPlainText(text);
            box_->moveCursor(QTextCursor::End);
        }
        box_->setPlaceholderText(toQString(model_.placeholder));
        box_->setReadOnly(!model_.editable);
        QTextOption option = box_->document()->defaultTextOption();
        option.setAlignment(toQtAlignment(model_.alignment));
        box_->document()->setDefaultTextOption(option);
    }
    placeEditor();
    update();
    applying_ = false;
}

void TextFieldWidget::edited(const QString& proposed) {
    const std::u16string accepted = acceptedText(model_, fromQString(proposed));
    if (toQString(accepted) != proposed) {
        // Characters the keyboard lacks or beyond the maximum never show; the cursor goes to where typing was.
        applying_ = true;
        if (line_) {
            const int dropped = static_cast<int>(proposed.size()) - static_cast<int>(accepted.size());
            const int cursor = std::clamp(line_->cursorPosition() - dropped, 0, static_cast<int>(accepted.size()));
            line_->setText(toQString(accepted));
            line_->setCursorPosition(cursor);
        } else {
            box_->setPlainText(toQString(accepted));
            box_->moveCursor(QTextCursor::End);
        }
        applying_ = false;
    }
    if (auto screen = screen_.lock()) {
        applyEdit(*screen, model_, accepted);  // may refresh the view that holds this field
    } else {
        model_.text = accepted;
    }
    if (!remainingBox().isEmpty()) {
        update(remainingBox());
    }
}

}  // namespace ui::qt
