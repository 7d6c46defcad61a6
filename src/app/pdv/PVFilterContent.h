// PVFilterContent: the filter form of the point-of-sale list, shown in a popover from its filter button. It
// collects a name, a street, a locality, a postal code, a sales front (a picker over the customizing's fronts), the
// bottle-development flag, a set of Horeca channels (the PVHorecaFilter sheet) and, in the "GA" build, the
// manager's first name and surname. "Buscar" hands them to the list as one request; "Limpiar Filtros" tells the
// list to drop its filters and closes the form.
//
// PVHorecaFilter: the Horeca channel sheet, a multi-selection over the channels it is given, reporting each
// choice to its delegate; "Aceptar" ends it.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvStore.h"
#include "platform/ui/Screen.h"

namespace app {

class PVHorecaFilterDelegate {
  public:
    virtual ~PVHorecaFilterDelegate() = default;
    virtual void addHoreca(const PdvChannel& channel) = 0;
    virtual void removeHoreca(const PdvChannel& channel) = 0;
    virtual void updateSelected() = 0;
};

class PVHorecaFilter : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"PVHorecaFilter";

    // The delegate is the form that opened the sheet; the sheet may outlive it (the form's popover closed
    // beneath the sheet), and then its choices go nowhere.
    PVHorecaFilter(std::vector<PdvChannel> container, std::optional<std::vector<PdvChannel>> selected,
                   std::weak_ptr<PVHorecaFilterDelegate> delegate);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return true; }

    // A tap toggles the row's channel.
    void tapRow(ui::IndexPath path) override;
    // "Aceptar".
    void backAction();
    bool isSelected(const PdvChannel& channel) const;

  private:
    std::vector<PdvChannel> container_;
    std::vector<PdvChannel> shown_;  // what the marks show now
    std::weak_ptr<PVHorecaFilterDelegate> delegate_;
};

class PVFilterContent : public ui::Screen, public ui::TableSource, public PVHorecaFilterDelegate {
  public:
    static constexpr char16_t kClassName[] = u"PVFilterContent";
    static constexpr double kWidth = 350;
    static constexpr double kHeightGA = 484;
    static constexpr double kHeight = 394;
    static constexpr double kHeightWithPicker = 600;

    // Rows of the form; the two manager rows exist only in the "GA" build.
    enum class Row { nombre, calle, localidad, cp, frente, botella, horeca, nomGC, appGC, buscar, limpiar };
    // Field ids given to textChanged().
    static constexpr char16_t kFieldNombre[] = u"nombre";
    static constexpr char16_t kFieldCalle[] = u"calle";
    static constexpr char16_t kFieldLocalidad[] = u"localidad";
    static constexpr char16_t kFieldCp[] = u"cp";
    static constexpr char16_t kFieldNomGC[] = u"nomGC";
    static constexpr char16_t kFieldAppGC[] = u"appGC";

    PVFilterContent(PVFilterContentDelegate* delegate, std::shared_ptr<PdvStore> store);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void viewDidLoad() override;

    ui::Size preferredContentSize() const;
    std::vector<Row> rowKinds() const;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;

    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    // The bottle switch.
    void setBotella(bool on);
    // The bottle switch shows on while the filter holds at least one bottle-development code.
    bool botellaOn() const { return botella_ && !botella_->empty(); }
    // The sales-front picker: its rows and a choice.
    bool pickerOpen() const { return opened_; }
    const std::vector<PdvFront>& fronts() const { return fronts_; }
    void pickFront(std::size_t index);

    // The Horeca channels in display order: the nine fixed descriptions first, then the others as the finder
    // returned them, each description once.
    static std::vector<PdvChannel> orderChannelHorecaCustom(const std::vector<PdvChannel>& all);
    static std::u16string getStringByOrder(int position);
    const std::vector<PdvChannel>& channels() const { return channels_; }

    // PVHorecaFilterDelegate.
    void addHoreca(const PdvChannel& channel) override;
    void removeHoreca(const PdvChannel& channel) override;
    void updateSelected() override;

    // What "Buscar" would pass now.
    PdvFilterRequest request() const;
    const std::optional<std::u16string>& frente() const { return frente_; }
    const std::optional<std::u16string>& canalesSeleccionados() const { return canales_; }

  private:
    void buscar();
    void limpiar();
    void toggleFrontPicker();
    bool ga() const;

    PVFilterContentDelegate* delegate_;
    std::shared_ptr<PdvStore> store_;
    std::optional<std::u16string> nombre_, calle_, localidad_, cp_, nomGC_, appGC_, frente_, codFrente_;
    std::optional<std::vector<std::u16string>> botella_;
    std::optional<std::vector<PdvChannel>> horecaSelected_;
    std::optional<std::u16string> canales_;
    std::vector<PdvFront> fronts_;
    std::vector<PdvChannel> channels_;
    bool opened_ = false;
    bool loaded_ = false;
};

}  // namespace app
