// XoAccionPrincipal: "Mis Acciones", the commercial actions of the representative in the menu pane. It reads the
// actions on a background thread (one waiting row "Obteniendo acciones" meanwhile), narrows them by a typed text
// and by the filter popover (XoFiltroAccion), and drives the action detail of the detail pane: a tap shows the
// action there, and opening one of the detail's groups pushes a compact copy of the action onto the menu pane and
// the group's screen onto the detail pane.
//
// Threads: main thread; the reading runs on its own thread and hands its rows to the main queue, where a result
// older than the latest reading is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoFiltroAccion.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

namespace app {

class XoAccionPrincipal : public ui::Screen,
                          public ui::TableSource,
                          public XoAccionDetalleDelegate,
                          public XoFiltroAccionDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoAccionPrincipal";
    static constexpr char16_t kSearchField[] = u"busqueda";
    static constexpr double kRowHeight = 100;
    static constexpr double kPlaceholderHeight = 670;
    static constexpr ui::Size kFilterSize{350, 260};
    // The toolbar over the rows: the "    Filtros    " button (the filter popover's anchor) at its left, the
    // search field beside it; the rows start under it.
    static constexpr ui::Rect kToolbar{0, 0, 320, 50};
    static constexpr ui::Rect kFilterButton{5, 5, 140, 40};
    static constexpr ui::Rect kSearchFrame{150, 0, 170, 50};
    static constexpr ui::Size kChannelPickerSize{320, 700};
    // The name label of a row, whose font shrinks from 20 until the description fits.
    static constexpr ui::Rect kNameFrame{10, 5, 300, 30};
    static constexpr int kNameFontStart = 20;
    // The type and status labels under it (light gray, their fonts shrinking from 18) and the validity at the
    // bottom (right-aligned, size 14).
    static constexpr ui::Rect kTypeFrame{20, 25, 300, 30};
    static constexpr ui::Rect kStatusFrame{20, 45, 300, 30};
    static constexpr int kTypeFontStart = 18;
    static constexpr ui::Rect kValidityFrame{20, 70, 300, 30};
    static constexpr int kValidityFontSize = 14;
    // The validity's font shrinks from 14 until the dates fit its one line in the row beside the list's scroll bar
    // (306 points wide), where its label is cut to this width.
    static constexpr double kValidityRoom = 306 - 20;

    // What one action row shows.
    struct Row {
        std::u16string nombre, tipo, estatus, intervaloFecha;
    };

    explicit XoAccionPrincipal(std::shared_ptr<XoAccionDetalle> detalle,
                               std::shared_ptr<ActionData> data = ActionData::current());

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // The table.
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::TextFieldModel> searchField() const override;
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    bool estaCalculando() const { return estaCalculando_; }
    const std::vector<ActionRow>& acciones() const { return acciones_; }
    Row rowFor(const ActionRow& action) const;
    const std::shared_ptr<XoAccionDetalle>& detalle() const { return detalle_; }
    bool navegacionDelante() const { return navegacionDelante_; }
    // The metrics the name's font is fitted with (the view's); without them the name keeps the start size.
    void setTextMetrics(const ui::TextMetrics* metrics) { metrics_ = metrics; }

    // Intents.
    void obtenerAcciones();
    void busquedaRapidaPorNombre(std::u16string_view text);
    void mostrarFiltros();
    void navegacionAtrasDetalle();

    // XoFiltroAccionDelegate.
    void buscarCon(const ActionCriteria& criteria) override;
    void limpiarFiltrosDelegado() override;
    void mostrarFiltroCanalHoreca(ui::ScreenPtr picker) override;
    // XoAccionDetalleDelegate.
    void navegacionHaciaAgrupacion(ui::IndexPath path, const std::u16string& claveAccion) override;

    // Descriptions of codes ("" for a code without customizing row).
    std::u16string obtenerDescripcionParaEstado(const std::optional<std::u16string>& code);
    std::u16string obtenerDescripcionParaTipo(const std::optional<std::u16string>& code);
    bool esAccionNueva(const std::optional<std::u16string>& key);

    // The actions the criteria give, each narrowing the earlier ones; `shown` is the list before the search.
    static std::vector<ActionRow> buscarAcciones(ActionData& data, const ActionCriteria& criteria,
                                                 const std::vector<ActionRow>& shown);
    // The validity text of two planned dates.
    static std::u16string textoValidez(const std::optional<platform::Date>& start,
                                       const std::optional<platform::Date>& end);
    // The largest size from `start` down at which `text`, word-wrapped at the frame's width, is at most its
    // height; 0 when it fits at no size.
    static int tamaFuenteParaTexto(std::u16string_view text, ui::Size frame, int start, const ui::TextMetrics& metrics);

  private:
    void install(std::vector<ActionRow> actions, std::vector<ActionCodeText> statuses);

    std::shared_ptr<XoAccionDetalle> detalle_;
    std::shared_ptr<ActionData> data_;
    std::u16string title_;
    std::vector<ActionRow> acciones_;
    std::optional<std::vector<ActionCodeText>> datosEstatus_, datosTipo_;
    std::u16string searchText_;
    bool estaCalculando_ = false;
    bool navegacionDelante_ = false;
    std::uint64_t generation_ = 0;  // of the latest reading
    const ui::TextMetrics* metrics_ = nullptr;
};

}  // namespace app
