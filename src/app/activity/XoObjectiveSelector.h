// XoObjectiveSelector: the form sheet in which the objectives of an activity being created are picked. The
// objectives of the type are grouped by category (in the order the categories first occur), one small table per
// category in two columns; every selection and deselection goes to the delegate at once, so "Aceptar" only
// closes the form. The form keeps no selection: the delegate's list is the selection, so reopening the form shows
// what was chosen before.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/activity/CreationRules.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// A category's title as the category headers show it: each word with its first letter in upper case and the rest
// in lower case.
std::u16string capitalizedTitle(const std::u16string& text);

// What the creation screen answers for the selector.
class XoSeleccionObjetivo {
  public:
    virtual ~XoSeleccionObjetivo() = default;
    virtual void addObjetivo(const CreationObjective& o) = 0;
    virtual void removeObjetivo(const CreationObjective& o) = 0;
    virtual bool estaSeleccionado(const CreationObjective& o) const = 0;
};

// For the generic table view the form also publishes its categories as sections of one multiple-selection table;
// a tap selects or deselects the row.
class XoObjectiveSelector : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoObjectiveSelector";
    static constexpr char16_t kTitle[] = u"Selección de objetivos";
    static constexpr char16_t kAccept[] = u"Aceptar";
    static constexpr int kFirstTag = 75601;
    static constexpr double kRowHeight = 40;
    static constexpr double kHeaderHeight = 31;
    static constexpr double kMaxTableHeight = 305;

    struct Category {
        std::u16string title;  // GRUPPE_DESC
        std::vector<CreationObjective> elements;
    };

    XoObjectiveSelector(std::u16string type, CreationCatalog& catalog);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return kTitle; }

    void setDelegate(XoSeleccionObjetivo* d) { delegate_ = d; }
    const std::vector<Category>& categs() const { return categs_; }

    // The form's background (the details' pattern), its size (the presenter's preferred size) and its background
    // panel.
    static PatternColor background() { return XoColorSelector::backgroundDetailColorImage(); }
    ui::Size formSize() const;
    ui::Rect panelFrame() const;
    // The frame of category i's table; its tag is kFirstTag + i.
    ui::Rect tableFrame(std::size_t i) const;
    // The header title of a table by its tag, capitalised ("N/A" for a tag of no category).
    std::u16string headerTitle(int tag) const;

    bool isSelected(std::size_t category, std::size_t row) const;
    void select(std::size_t category, std::size_t row);
    void deselect(std::size_t category, std::size_t row);
    // "Aceptar": dismisses the form.
    void cancelSelection();

    // TableSource.
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override { return static_cast<int>(categs_.size()); }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return true; }
    void tapRow(ui::IndexPath path) override;

  private:
    const CreationObjective* at(std::size_t category, std::size_t row) const;

    std::u16string type_;
    std::vector<Category> categs_;
    XoSeleccionObjetivo* delegate_ = nullptr;
};

}  // namespace app
