// XoCabeceraAccion: the header tables in the first row of the action detail: the general information, the
// objective, the target public (channels, provinces, fronts) when the action has one, and the manager's quota for
// an action that is not new. It reads the action once when made and asks the detail for the rest. XoAMFormato:
// "Marca / Formato", one section per product row of the action.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "platform/ui/Screen.h"

namespace app {

class XoAccionDetalle;

class XoCabeceraAccion : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCabeceraAccion";
    static constexpr double kHeaderHeight = 50;
    enum class Kind { general, objective, target, quota };

    XoCabeceraAccion(std::u16string claveAccion, const std::shared_ptr<XoAccionDetalle>& delegado);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

    Kind kindOf(int section) const { return sections_.at(static_cast<size_t>(section)); }
    // Title and value of a row.
    std::pair<std::u16string, std::u16string> fila(ui::IndexPath path) const;
    std::pair<std::u16string, std::u16string> celdaParaCupo(int row) const;

  private:
    struct Origin {
        std::u16string title, value;
    };
    // The detail that owns this table (its widget may hold the table a moment longer).
    std::shared_ptr<XoAccionDetalle> owner() const { return delegado_.lock(); }

    std::u16string claveAccion_;
    std::weak_ptr<XoAccionDetalle> delegado_;
    std::optional<ActionRow> accion_;
    std::vector<Kind> sections_;
    std::vector<Origin> origins_;
};

class XoAMFormato : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAMFormato";
    static constexpr double kHeaderHeight = 50;

    explicit XoAMFormato(const std::shared_ptr<XoAccionDetalle>& datasource);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return static_cast<int>(listaMarcas_.size()); }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    double headerPadding() const override { return 40; }

    void setDeActivacion(bool value) { deActivacion_ = value; }
    bool deActivacion() const { return deActivacion_; }
    void navegacionDelMaestro();

  private:
    std::weak_ptr<XoAccionDetalle> datasource_;
    std::vector<ActionProduct> listaMarcas_;
    bool deActivacion_ = false;
};

}  // namespace app
