/*
 * Lets the user pick a new front for a point of sale, in one step or, for code FA, in two with a
 * comment. viewDidLoad asks the delegado for the current front and turns the codes allowed from it
 * into catalogue entries. tapRow stores the chosen path, which the cells, the summary and the
 * confirmation read back as an index into those entries. Confirming passes the choice to the
 * delegado and then dismisses the sheet. The delegado must be set before the view loads, as the
 * current front is read once.
 */
#include "app/pdv/XoCambioFrente.h"

#include "app/pdv/DetailTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace cambio_t = detail_texts;

namespace {

constexpr char16_t kCambioFA[] = u"FA";
constexpr char16_t kCambioFC[] = u"FC";
constexpr char16_t kCambioRC[] = u"RC";
constexpr char16_t kCambioRF[] = u"RF";
constexpr char16_t kCambioRP[] = u"RP";
constexpr int kCambioFontSize = 18;
constexpr double kCambioFirstHeader = 40;
constexpr double kCambioSecondHeader = 70;

}  // namespace

XoCambioFrente::XoCambioFrente(std::vector<PdvFront> fronts) : frentes_(std::move(fronts)) {}

std::u16string XoCambioFrente::title() const {
    return cambio_t::kCambioDeFrente;
}

// Works as a transition table from the current code to the codes on offer, whose order becomes the
// row order. GC on RP gets FC and RC, while GA on RP falls through to the empty list, which leaves
// section 1 without rows.
std::vector<std::u16string> XoCambioFrente::codigosPosibles(std::u16string_view mode, std::u16string_view role,
                                                            std::u16string_view current) {
    const bool known = mode == variant::kZolt || mode == variant::kVoq;
    if (known && role == variant::kRoleGC) {
        if (current == kCambioRC)
            return {kCambioRF, kCambioRP, kCambioFA};
        if (current == kCambioRP)
            return {kCambioFC, kCambioRC};
        if (current == kCambioRF)
            return {kCambioRC, kCambioFA};
        if (current == kCambioFC)
            return {kCambioRP};
    }
    if (mode == variant::kZolt && role == variant::kRoleGA && current == kCambioFA)
        return {kCambioRF, kCambioRC};
    return {};
}

// This one test decides the approval mark in the cell, the move to the request step and the flag
// given to the delegado, so the three agree.
bool XoCambioFrente::necesitaWorkflow(const PdvFront& f) {
    return f.code == kCambioFA;
}

std::u16string XoCambioFrente::obtenerDescripcionFrente(const PdvFront& f) {
    if (f.code == kCambioFC || f.code == kCambioFA || f.code == kCambioRF)
        return f.description;
    return platform::format(cambio_t::kFrenteDe, f.description);
}

// Returns a copy of the first entry with this code; a duplicate further on is not seen.
std::optional<PdvFront> XoCambioFrente::frenteConCodigo(std::u16string_view code) const {
    for (const auto& f : frentes_)
        if (f.code == code)
            return f;
    return std::nullopt;
}

void XoCambioFrente::viewDidLoad() {
    // A second load would rebuild posibles_ under a stored selection, whose row is an index into
    // it.
    if (loaded_)
        return;
    loaded_ = true;
    actual_ = delegado_ ? delegado_->obtenerFrenteActual() : std::nullopt;
    const auto& v = AppContext::current().variant;
    posibles_.clear();
    for (const auto& code : codigosPosibles(v.companyMode, v.userRole, actual_.value_or(u"")))
        if (auto f = frenteConCodigo(code))  // a code the catalogue lacks is left out
            posibles_.push_back(std::move(*f));
    notifyChanged();
}

// Empty both when there is no current front and when the catalogue lacks its code; the cell then
// shows blank text.
std::optional<std::u16string> XoCambioFrente::frenteSeleccionado() const {
    if (!actual_)
        return std::nullopt;
    if (const auto f = frenteConCodigo(*actual_))
        return f->description;
    return std::nullopt;
}

// With RC described as A and the new front as B, obtenerDescripcionFrente first gives "Frente A"
// and the result is "Cambio de Frente A a B"; from RF it is "Cambio de A a B".
std::u16string XoCambioFrente::resumen() const {
    if (!pSeleccionado_ || pSeleccionado_->row >= static_cast<int>(posibles_.size()))
        return {};
    const PdvFront& nuevo = posibles_[static_cast<std::size_t>(pSeleccionado_->row)];
    std::u16string desde;
    if (actual_)
        if (const auto f = frenteConCodigo(*actual_))
            desde = obtenerDescripcionFrente(*f);
    if (desde.empty())
        return nuevo.description;
    return platform::format(cambio_t::kCambioDeA, desde, nuevo.description);
}

int XoCambioFrente::numberOfRows(int section) const {
    if (step_ == Step::request || section == 0)
        return 1;
    return static_cast<int>(posibles_.size());
}

ui::CellModel XoCambioFrente::cell(ui::IndexPath p) const {
    ui::CellModel c;
    c.font = XoColorSelector::fontForTextWithSize(kCambioFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    c.lines = ui::kUnlimitedLines;
    c.height = kRowHeight;
    if (step_ == Step::request) {
        if (p.section == 0) {
            c.texts = {resumen()};
            c.selectable = false;  // the summary of the request is not chosen
        } else {
            c.height = kCommentRowHeight;
            ui::TextFieldModel field;
            field.id = kCommentField;
            // While hint_ is set the text stays empty so that the placeholder can show.
            field.text = hint_ ? std::u16string() : comentario_;
            field.placeholder = cambio_t::kHintComentario;
            field.frame = kCommentFrame;
            field.multiline = true;
            field.font = XoColorSelector::fontForTextWithSize(kCambioFontSize);
            field.textColor = ui::Color::black();
            c.field = std::move(field);
            c.selectable = false;
        }
        return c;
    }
    if (p.section == 0) {
        c.texts = {frenteSeleccionado().value_or(u"")};
        c.selectable = false;
        return c;
    }
    // at() throws std::out_of_range for a bad row, so the table must stay within numberOfRows.
    const PdvFront& f = posibles_.at(static_cast<std::size_t>(p.row));
    c.texts = {f.description};
    if (necesitaWorkflow(f))
        c.texts.push_back(cambio_t::kRequiereAprobacion);
    c.selected = pSeleccionado_ && *pSeleccionado_ == p;
    return c;
}

std::optional<ui::HeaderModel> XoCambioFrente::header(int section) const {
    ui::HeaderModel h;
    h.height = section == 0 ? kCambioFirstHeader : kCambioSecondHeader;
    if (step_ == Step::fronts)
        h.title = section == 0 ? cambio_t::kFrenteActual : cambio_t::kNuevoFrente;
    else
        h.title = section == 0 ? cambio_t::kPeticion : cambio_t::kComentario;
    return h;
}

void XoCambioFrente::tapRow(ui::IndexPath p) {
    // In the request step section 1 holds the comment, so a tap there must not count as choosing a
    // front.
    if (step_ != Step::fronts || p.section != 1 || p.row < 0 || p.row >= static_cast<int>(posibles_.size()))
        return;  // the current front cannot be chosen
    if (pSeleccionado_ && *pSeleccionado_ == p) {
        deselect();
        return;
    }
    pSeleccionado_ = p;
    // The selection is kept across the step change because resumen and cambiarFrente still read
    // it.
    if (necesitaWorkflow(posibles_[static_cast<std::size_t>(p.row)]))
        step_ = Step::request;
    confirmarVisible_ = true;
    notifyChanged();
}

// Leaves step_ alone, as tapRow calls this only in the fronts step; volverAtras also goes back a
// step.
void XoCambioFrente::deselect() {
    pSeleccionado_.reset();
    confirmarVisible_ = false;
    notifyChanged();
}

// The first edit swaps the suggestion for an empty text. Later edits find hint_ false and keep
// what was typed.
void XoCambioFrente::comentarioBegin() {
    if (hint_) {
        hint_ = false;
        comentario_.clear();
        notifyChanged();
    }
}

void XoCambioFrente::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kCommentField)
        return;
    hint_ = false;
    comentario_ = std::u16string(text);
}

// comentario_ and hint_ are kept, so a comment already typed shows again if a front with approval
// is chosen once more.
void XoCambioFrente::volverAtras() {
    pSeleccionado_.reset();
    confirmarVisible_ = false;
    step_ = Step::fronts;
    notifyChanged();
}

// Closes whatever the delegado did, since its call returns no result. Without a delegado the sheet
// just closes.
void XoCambioFrente::cambiarFrente() {
    if (!pSeleccionado_ || pSeleccionado_->row >= static_cast<int>(posibles_.size()))
        return;  // nothing chosen: "Confirmar" is not shown
    // f refers into posibles_, so the object has to outlive the delegado call that receives
    // f.code.
    const PdvFront& f = posibles_[static_cast<std::size_t>(pSeleccionado_->row)];
    const bool wf = necesitaWorkflow(f);
    std::optional<std::u16string> comentario;
    if (wf)
        comentario = hint_ ? std::u16string() : comentario_;
    // Keep the screen alive while the owner reacts and the sheet goes.
    const auto self = shared_from_this();
    if (delegado_)
        delegado_->cambiarFrente(f.code, wf, comentario);
    close();
}

// The local shared pointer keeps the object alive until close returns, even if the navigator drops
// its own reference.
void XoCambioFrente::cerrarVista() {
    const auto self = shared_from_this();
    close();
}

// shared_from_this needs the screen to be owned by a std::shared_ptr. Without a navigator nothing
// happens.
void XoCambioFrente::close() {
    if (auto* n = AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

}  // namespace app
