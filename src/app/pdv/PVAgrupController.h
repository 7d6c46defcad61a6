// PVAgrupController: the section menu of the point-of-sale detail container. It lists the sections of a point of
// sale (8 in company mode "ZOLT", 11 in "VOQ"); the section of the container's current choice is expanded to
// show its rows. A tapped row goes to the container, which opens the screen and rebuilds the menu with the new
// choice; the menu never changes the choice itself.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class PVAgrupControllerDelegate {
  public:
    virtual ~PVAgrupControllerDelegate() = default;
    virtual void selectRowForZOLT(ui::IndexPath path) = 0;
    virtual void selectRowForVOQ(ui::IndexPath path) = 0;
};

class PVAgrupController : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"PVAgrupController";
    static constexpr double kRowHeight = 40;

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegate(PVAgrupControllerDelegate* d) { delegate_ = d; }
    void setSelectedPath(std::optional<ui::IndexPath> p) { selectedPath_ = p; }
    const std::optional<ui::IndexPath>& selectedPath() const { return selectedPath_; }
    void setIsRoot(bool root) { isRoot_ = root; }
    bool isRoot() const { return isRoot_; }

    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }
    void tapRow(ui::IndexPath path) override;

    // The title of a row in the build's company mode and environment; empty for a row without one.
    static std::u16string titleFor(ui::IndexPath path);
    // Whether the cell draws a light-grey border (company mode "ZOLT").
    static bool hasBorder();
    bool isRightAligned(ui::IndexPath path) const;

  private:
    PVAgrupControllerDelegate* delegate_ = nullptr;  // not owned: the container
    std::optional<ui::IndexPath> selectedPath_;
    bool isRoot_ = false;
};

}  // namespace app
