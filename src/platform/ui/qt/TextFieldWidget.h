// TextFieldWidget: a TextFieldModel on screen, a line (QLineEdit) or a box of lines (QPlainTextEdit). Each edit
// goes to the screen as textChanged(id, text) with the text the field's keyboard and maximum length leave
// (ui/TextField's acceptedText); the return key of a single line goes as textSubmitted(id). setModel() shows what
// the controller publishes, keeping the cursor when the text is the one already shown. A search field draws its
// own box (a white rounded frame with a magnifier, the list's search bar) so that it shows while empty, its
// placeholder inside. A field with a maximum length that shows its room draws what is left beside its editor.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

class QLineEdit;
class QPlainTextEdit;

namespace ui::qt {

class TextFieldWidget : public QWidget {
  public:
    TextFieldWidget(std::weak_ptr<Screen> screen, const TextFieldModel& model, QWidget* parent);

    void setModel(const TextFieldModel& model);
    const TextFieldModel& model() const { return model_; }
    QString text() const;

    // The editor inside: one of the two is set, as the model is single- or multi-line.
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return box_; }
    QWidget* editor() const;
    // Where a search field draws its box, in the widget; empty for the other roles.
    QRect searchBox() const;
    // A field that shows its room: what it says (ui/TextField's remainingText) and where, below a box of lines or
    // at a line's right end; empty otherwise.
    QString remainingShown() const;
    QRect remainingBox() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build();
    void apply();
    void placeEditor();
    // A single line with a minimum font size: the largest font down to it in which the line fits the field.
    void fitFont();
    void edited(const QString& proposed);

    std::weak_ptr<Screen> screen_;
    TextFieldModel model_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* box_ = nullptr;
    bool applying_ = false;  // the widget's own setText, not the user's edit
};

}  // namespace ui::qt
