// XoActivityRoot: the short menu beside an activity detail in the menu pane: the partner ("Detalle del PdV" or
// "Detalle del Distribuidor", or "Salir" without a partner), "Salir", and "Finalizar" when the activity may still be
// changed. Leaving the menu stores the detail's edited comments and takes the detail with it, except while the
// partner is being opened or while a back-end page covers the detail.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class RootViewController;
class XoActivityDetail;

namespace root_texts {
inline constexpr char16_t kExit[] = u"Salir";
inline constexpr char16_t kPdv[] = u"Detalle del PdV";
inline constexpr char16_t kDistributor[] = u"Detalle del Distribuidor";
inline constexpr char16_t kFinish[] = u"Finalizar";
inline constexpr char16_t kUnavailable[] = u"El PdV seleccionado no está disponible";
}  // namespace root_texts

class XoActivityRoot : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoActivityRoot";
    static constexpr double kRowHeight = 50;
    static constexpr double kGapHeight = 400;

    // `menu` (may be null) is told when the activity is left.
    XoActivityRoot(std::shared_ptr<XoActivityDetail> detail, RootViewController* menu);
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    void viewWillAppear() override;
    void viewWillDisappear() override;

    // The title of the button in a row, if any.
    std::optional<std::u16string> buttonTitle(int row) const;
    void tapButton(int row);
    void tapRow(ui::IndexPath path) override { tapButton(path.row); }

    void actionNavigate();
    void actionSalir();
    // "Finalizar": the detail's checks and survey, then the closing, and the menu leaves (finalizarYCerrar). A
    // finalizer set here replaces it.
    void setFinalizer(std::function<void(XoActivityDetail&)> f) { finalizer_ = std::move(f); }
    void finalizarDesdeMenu();
    // Stores the detail's comments and takes the menu down.
    void navigateBack();

    bool navigatePDV() const { return navigatePDV_; }
    const std::shared_ptr<XoActivityDetail>& detail() const { return detail_; }

    // TableSource.
    int numberOfRows(int) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override {
        return path.row == 3 ? kGapHeight : kRowHeight;
    }
    std::optional<ui::Color> backgroundColor() const override;
    double headerPadding() const override { return 85; }

  private:
    std::u16string bpRol() const;
    void popDetail();
    // The detail went off its pane without this menu (the detail pane's back button): the menu goes too.
    void detailLeft();

    std::shared_ptr<XoActivityDetail> detail_;
    RootViewController* menu_ = nullptr;
    std::function<void(XoActivityDetail&)> finalizer_;
    bool navigatePDV_ = false;
    bool detailCovered_ = false;  // detailFromVerUltimaActividad
    bool left_ = false;
    platform::ScopedObserver covered_;
};

// Registers the detail and its menu with the shell's activity navigation.
void registerActivityDetail();

}  // namespace app
