// Pieces the activity screens' widgets share: a table of one section of a controller's table source (the
// category tables of the objective selector and of the activity form, the form's result list), the green title
// bar with its button, and the look of the flat buttons.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::activityqt {

// One section of an owner's table shown as a table of its own: rows, cells, header and editing come from the
// owner's source (its section `section`, shown here as section 0); a tap goes to `tap` with the owner's index
// path. The owner is held weakly: the part's widget lives inside the owner's widget, which keeps the owner.
class TablePart : public ui::Screen, public ui::TableSource {
  public:
    using SourceOf = std::function<const ui::TableSource*(ui::Screen& owner)>;
    using Tap = std::function<void(ui::Screen& owner, ui::IndexPath path)>;

    TablePart(const ui::ScreenPtr& owner, int section, SourceOf source, Tap tap);
    std::u16string className() const override { return u"TablePart"; }
    const ui::TableSource* tableSource() const override { return this; }
    void tapRow(ui::IndexPath path) override;

    int numberOfRows(int) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int) const override;
    bool isEditing() const override;
    ui::TableStyle tableStyle() const override;
    double headerPadding() const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

  private:
    const ui::TableSource* source() const;

    std::weak_ptr<ui::Screen> owner_;
    int section_ = 0;
    SourceOf source_;
    Tap tap_;
};

// The generic table over each part, at its frame; tables follow their parts.
struct PartTables {
    std::vector<std::shared_ptr<TablePart>> parts;
    std::vector<ui::qt::TableWidget*> tables;

    // One table per frame, over section i of the owner's source for frame i; taps are the owner's tapRow.
    void build(const ui::ScreenPtr& owner, const std::vector<ui::Rect>& frames, QWidget* parent);
    // Re-reads every table (the owner has changed).
    void refresh();
};

// The green title bar of a form sheet: the title in the middle, a bordered button on the right.
class TitleBar : public QFrame {
  public:
    TitleBar(const QString& title, const QString& button, QWidget* parent);
    QLabel* titleLabel() const { return title_; }
    QPushButton* button() const { return button_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* button_ = nullptr;
};

// The style sheet of a flat button: the corporate green, white title, black 1-point border.
QString activityFlatButtonStyle();

}  // namespace app::activityqt
