// PictureButton: a button drawn as its picture, the pressed picture while it is held; the picture keeps its shape,
// as large as the button allows and centred in it, and a picture with a caption shows it as text over it (a
// links bar's button). Its accessible name says what the picture reads or shows: the given name, else the caption.
#pragma once

#include <QtWidgets/QAbstractButton>

#include "platform/ui/Image.h"

namespace ui::qt {

class PictureButton final : public QAbstractButton {
  public:
    PictureButton(ImageName normal, ImageName pressed, const QString& name, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ImageName normal_;
    ImageName pressed_;
};

}  // namespace ui::qt
