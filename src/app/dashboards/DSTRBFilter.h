// DSTRBFilter: the filter form of the distributor list, shown in a popover under its "    Filtros    " button: a
// name, a locality and a postal code typed in, a reseller type picked from a picker, "Buscar" and "Limpiar
// Filtros". It reads nothing but the reseller types and hands the values to the list.
//
// The picker shows as a second section of the form while open, one row per type up to three (fewer types give
// fewer rows). With an empty type table the type row only alerts.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DstrbStore.h"
#include "platform/ui/Screen.h"

namespace app {

// What "Buscar" hands over: each value only when the form has one (a cleared field is an empty text).
struct DstrbFilterRequest {
    DstrbText nombre, localidad, codigo, tipo, codTipo;
};

class DSTRBFilterContentDelegate {
  public:
    virtual ~DSTRBFilterContentDelegate() = default;
    virtual void startSearch(const DstrbFilterRequest& request) = 0;
    virtual void resetFilters() = 0;
};

class DSTRBFilter : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBFilter";
    enum Row { kRowNombre = 0, kRowLocalidad, kRowCodigo, kRowTipo, kRowBuscar, kRowLimpiar, kRowCount };
    // Field ids: the text fields' tags.
    static constexpr char16_t kFieldNombre[] = u"5";
    static constexpr char16_t kFieldLocalidad[] = u"6";
    static constexpr char16_t kFieldCodigo[] = u"7";
    static constexpr std::size_t kPickerRows = 3;
    static constexpr ui::Size kSize{350, 263};
    static constexpr ui::Size kSizeOpen{350, 490};
    static constexpr ui::Size kSizeClosed{350, 270};

    // `delegate`: the screen that answers DSTRBFilterContentDelegate (the list), held weakly.
    DSTRBFilter(std::weak_ptr<ui::Screen> delegate, std::shared_ptr<DstrbStore> store);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void viewDidLoad() override;

    // Pre-filled by the opener.
    void setValues(DstrbText nombre, DstrbText localidad, DstrbText codigo, DstrbText tipo);

    int numberOfSections() const override { return opened_ ? 2 : 1; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    // The picker.
    bool pickerOpen() const { return opened_; }
    std::vector<std::u16string> pickerTitles() const;
    std::optional<std::size_t> pickerSelection() const { return selection_; }
    void pickRow(std::size_t row);

    // What "Buscar" would hand over now.
    DstrbFilterRequest request() const;
    const std::vector<DstrbType>& types() const { return aTipo_; }

  private:
    void togglePicker();

    DSTRBFilterContentDelegate* delegate(ui::ScreenPtr& hold) const;

    std::weak_ptr<ui::Screen> delegate_;
    std::shared_ptr<DstrbStore> store_;
    DstrbText nombre_, localidad_, codigo_, tipo_, codTipo_;
    std::vector<DstrbType> aTipo_;
    bool opened_ = false;
    std::optional<std::size_t> selection_;
};

}  // namespace app
