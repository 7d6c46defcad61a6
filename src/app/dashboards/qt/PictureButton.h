// PictureButton: a button drawn as its picture, the pressed picture while it is held; the picture keeps its shape,
// as large as the button allows and centred in it. Its accessible name says what the picture reads or shows.
#pragma once

#include <QtWidgets/QAbstractButton>

#include "platform/ui/Image.h"

namespace app::dashboardsqt {

class PictureButton final : public QAbstractButton {
  public:
    PictureButton(ui::ImageName normal, ui::ImageName pressed, const QString& name, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::ImageName normal_;
    ui::ImageName pressed_;
};

// What a links bar's picture reads ("" for a picture that is not a link).
QString linkCaption(const ui::ImageName& image);

}  // namespace app::dashboardsqt
