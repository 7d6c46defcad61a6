// RowButtons: flat buttons that a table screen places inside some of its rows (the status panel's "Soporte" and
// synchronisation buttons, the support screen's "Reinicio" ...). The screen publishes them per row; the widget
// lays them over the row and hands a press back by the button's id.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Table.h"

namespace app {

struct RowButton {
    std::u16string id;  // what pressRowButton() is given
    std::u16string title;
    ui::Rect frame;  // within the row
    bool enabled = true;
    double alpha = 1.0;
    double borderWidth = 1.0;  // black
    double cornerRadius = 4.0;
    double fontSize = 15;
    bool operator==(const RowButton&) const = default;
};

class RowButtonSource {
  public:
    virtual ~RowButtonSource() = default;
    virtual std::vector<RowButton> rowButtons(ui::IndexPath path) const = 0;
    virtual void pressRowButton(const std::u16string& id) = 0;
};

}  // namespace app
