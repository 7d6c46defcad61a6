// XoCambioFrente: the sales-front change screen, presented by the detail header as a form sheet. It shows the
// current front and the fronts it may change to; "FA" needs approval and leads to a second step with a summary
// and a comment. "Confirmar" hands the choice to the owner, which records it; "Cerrar" leaves without change.
//
// The screen is one table that shows either the fronts (section 0 the current one, section 1 the possible ones,
// with selection marks) or, for a change that needs approval, the request (section 0 the summary, section 1 the
// comment field).
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvStore.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class XoCambioFrenteDelegado {
  public:
    virtual ~XoCambioFrenteDelegado() = default;
    virtual std::optional<std::u16string> obtenerFrenteActual() = 0;
    // `comentario`: the request's comment (empty when none was typed) for a change that needs approval, nil else.
    virtual void cambiarFrente(const std::optional<std::u16string>& codigo, bool conWF,
                               const std::optional<std::u16string>& comentario) = 0;
};

class XoCambioFrente : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCambioFrente";
    static constexpr char16_t kCommentField[] = u"comentario";
    static constexpr ui::Size kSheetSize{540, 620};
    static constexpr ui::Rect kTitleBar{5, 5, 530, 50};
    static constexpr ui::Rect kTableFrame{10, 60, 520, 600};
    static constexpr ui::Rect kCommentFrame{5, 5, 510, 190};
    static constexpr double kRowHeight = 60;
    static constexpr double kCommentRowHeight = 200;
    static constexpr double kFadeSeconds = 0.1;

    enum class Step { fronts, request };

    // `fronts`: the sales-front catalogue (ZYR_KOLVAFRENTE_VENTAS_CUST).
    explicit XoCambioFrente(std::vector<PdvFront> fronts);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegado(XoCambioFrenteDelegado* d) { delegado_ = d; }
    void viewDidLoad() override;

    // The possible new fronts of a current front, in order, for the build's company mode and role.
    static std::vector<std::u16string> codigosPosibles(std::u16string_view companyMode, std::u16string_view role,
                                                       std::u16string_view current);
    // "FA" needs approval.
    static bool necesitaWorkflow(const PdvFront& front);
    // FRENTE_DESC for "FC", "FA" and "RF"; "Frente %@" with it for the others.
    static std::u16string obtenerDescripcionFrente(const PdvFront& front);

    Step step() const { return step_; }
    const std::vector<PdvFront>& frentesPosibles() const { return posibles_; }
    std::optional<std::u16string> frenteSeleccionado() const;
    const std::optional<ui::IndexPath>& seleccion() const { return pSeleccionado_; }
    bool confirmarVisible() const { return confirmarVisible_; }
    // "Cambio de %@ a %@" for the chosen front (the new front's description alone without a current one).
    std::u16string resumen() const;
    const std::u16string& comentario() const { return comentario_; }
    bool comentarioEsSugerencia() const { return hint_; }

    // TableSource.
    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return step_ == Step::fronts; }
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // Intents.
    void tapRow(ui::IndexPath path) override;  // chooses a new front; the chosen row again deselects it
    void deselect();
    void comentarioBegin();  // editing of the comment begins
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void volverAtras();    // "Modificar Petición"
    void cambiarFrente();  // "Confirmar"
    void cerrarVista();    // "Cerrar"

  private:
    std::optional<PdvFront> frenteConCodigo(std::u16string_view code) const;
    void close();

    std::vector<PdvFront> frentes_;
    std::vector<PdvFront> posibles_;
    XoCambioFrenteDelegado* delegado_ = nullptr;  // not owned: the header
    std::optional<std::u16string> actual_;
    std::optional<ui::IndexPath> pSeleccionado_;
    Step step_ = Step::fronts;
    bool confirmarVisible_ = false;
    std::u16string comentario_;
    bool hint_ = true;
    bool loaded_ = false;
};

}  // namespace app
