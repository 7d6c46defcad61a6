#include "app/actions/XoAccionDetalle.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionTexts.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace at = accion_texts;

namespace {

constexpr int32_t kLogError = 2;
constexpr char kLogSource[] = "Acciones/XoAccionDetalle";

void logReadFailure(const char16_t* message, const std::exception& e) {
    objectlayer::MBOLogger::withLevel(kLogError, kLogSource, 0, message, platform::u16(e.what()));
}

ui::Navigator* navigatorOf(const ui::Screen& s) {
    return s.navigator() ? s.navigator() : AppContext::current().navigator;
}

}  // namespace

// The group menu ------------------------------------------------------------------------------------------------------

XoAgrupAccion::XoAgrupAccion(std::weak_ptr<XoAgrupAccionDelegate> delegate) : delegate_(std::move(delegate)) {}

int XoAgrupAccion::numberOfSections() const {
    const auto d = delegate_.lock();
    return d && d->esAccionNueva() ? 2 : 3;
}

std::u16string XoAgrupAccion::titleOf(int section) const {
    if (const auto d = delegate_.lock(); d && d->esAccionNueva())
        return section == 0 ? at::kComentario : at::kDetalleAccion;
    static constexpr const char16_t* kOld[] = {at::kMarcaFormato, at::kEstatusActivaciones, at::kComentario};
    return section >= 0 && section < 3 ? kOld[section] : u"";
}

ui::CellModel XoAgrupAccion::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.texts = {titleOf(path.section)};
    const auto d = delegate_.lock();
    c.font = XoColorSelector::fontForTextWithSize(d && d->esDetalle() ? 18 : 15);
    c.textColor = XoColorSelector::colorForText();
    c.height = kRowHeight;
    const bool open = seleccionado_ && seleccionado_->section == path.section;
    c.accessory = open ? ui::Accessory::none : ui::Accessory::disclosure;
    if (seleccionado_ && *seleccionado_ == path)
        c.background = ui::Color::rgb(205, 205, 205);  // the title colours still read on it
    return c;
}

void XoAgrupAccion::tapRow(ui::IndexPath path) {
    const auto d = delegate_.lock();
    if (!d)
        return;
    if (d->esAccionNueva() && path.section == 1) {
        d->setEsDetalle(true);
        d->muestraDetalle();
        return;
    }
    if (seleccionado_ && *seleccionado_ == path)
        return;
    d->navegacionAIndex(path);
}

// The detail --------------------------------------------------------------------------------------------------------

XoAccionDetalle::XoAccionDetalle(std::shared_ptr<ActionData> data) : data_(std::move(data)) {
    setHidesBackButton(backButtonHidden_);
}

XoAccionDetalle::~XoAccionDetalle() = default;

std::u16string XoAccionDetalle::title() const {
    return at::kInformacionAccion;
}

void XoAccionDetalle::viewWillAppear() {
    if (mostrandoDetalle_) {
        mostrandoDetalle_ = false;
        return;
    }
    if (!navegacionActivacion_) {
        backButtonHidden_ = !(compacta_ && claveAccion_);
        setHidesBackButton(backButtonHidden_);
    }
}

void XoAccionDetalle::viewWillDisappear() {
    if (mostrandoDetalle_)
        return;
    // The compact copy leaving the menu pane closes the group screen it opened in the detail pane.
    if (!esDetalle_ && compacta_)
        if (auto* n = navigatorOf(*this); n && n->stack(ui::Pane::detail).size() > 2)
            n->pop(ui::Pane::detail, true);
}

double XoAccionDetalle::headerHeight() const {
    return esDetalle_ ? 0 : kHeaderHeight;
}

std::optional<ui::HeaderModel> XoAccionDetalle::header(int) const {
    return ui::HeaderModel{u"", headerHeight(), std::nullopt};
}

double XoAccionDetalle::firstRowHeight() const {
    if (!esDetalle_)
        return kEmptyFirstRow;
    auto& self = const_cast<XoAccionDetalle&>(*this);
    double h = self.esAccionNueva() ? kNewFirstRow : kOldFirstRow;
    if (self.tieneMaterial())
        h += kExtraRow;
    const size_t origins = self.canalHoreca().value_or(std::vector<std::u16string>{}).size() +
                           self.provincias().value_or(std::vector<std::u16string>{}).size() +
                           self.frentes().value_or(std::vector<std::u16string>{}).size();
    if (origins > 0)
        h += kExtraRow + kExtraRow * static_cast<double>(origins);
    return h;
}

std::optional<double> XoAccionDetalle::rowHeight(ui::IndexPath path) const {
    return path.row == 0 ? firstRowHeight() : kGroupRow;
}

ui::CellModel XoAccionDetalle::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.selectable = false;
    c.height = rowHeight(path).value_or(44);
    if (!claveAccion_)
        return c;
    if (path.row == 0 && cabecera_)
        c.texts = {cabecera_->header(0)->title};
    return c;
}

void XoAccionDetalle::reload() {
    cabecera_.reset();
    agrupacion_.reset();
    if (claveAccion_) {
        const auto self = std::static_pointer_cast<XoAccionDetalle>(shared_from_this());
        cabecera_ = std::make_shared<XoCabeceraAccion>(*claveAccion_, self);
        agrupacion_ = std::make_shared<XoAgrupAccion>(self);
        if (agrupacionMarcada_)
            agrupacion_->seleccionada(agrupacionMarcada_);
    }
    notifyChanged();
}

void XoAccionDetalle::mostrarDetalleAccion(const std::u16string& key) {
    backButtonHidden_ = true;
    setHidesBackButton(backButtonHidden_);
    claveAccion_ = key;
    esDetalle_ = true;
    // The fade: out, reload and back to the top, in again.
    setAlpha(0);
    reload();
    setAlpha(1);
}

void XoAccionDetalle::mostrarPrincipalAccion(const std::u16string& key) {
    backButtonHidden_ = false;
    setHidesBackButton(backButtonHidden_);
    claveAccion_ = key;
    esDetalle_ = false;
    compacta_ = true;
    reload();
}

void XoAccionDetalle::navegacionDesdeActivacion(const std::u16string& key) {
    delegado_ = nullptr;
    esDetalle_ = true;
    navegacionActivacion_ = true;
    claveAccion_ = key;
    backButtonHidden_ = false;
    setHidesBackButton(backButtonHidden_);
    reload();
}

void XoAccionDetalle::marcarAgrupacion(std::optional<ui::IndexPath> path) {
    agrupacionMarcada_ = path;
    if (agrupacion_) {
        agrupacion_->seleccionada(path);
        agrupacion_->notifyChanged();
    }
}

// Answers -------------------------------------------------------------------------------------------------------------

std::u16string XoAccionDetalle::describe(std::optional<std::vector<ActionCodeText>>& cache,
                                         std::vector<ActionCodeText> (ActionData::*read)(), const char16_t* failure,
                                         const std::optional<std::u16string>& code) {
    if (!cache) {
        try {
            cache = ((*data_).*read)();
        } catch (const std::exception& e) {
            logReadFailure(failure, e);
            cache.reset();
            return u"";
        }
    }
    if (!code)
        return u"";
    for (const auto& row : *cache)
        if (row.code == *code)
            return row.text;
    return u"";
}

std::u16string XoAccionDetalle::obtenerDescripcionParaEstado(const std::optional<std::u16string>& code) {
    return describe(datosEstatus_, &ActionData::statuses, at::kErrEstado, code);
}
std::u16string XoAccionDetalle::obtenerDescripcionParaTipo(const std::optional<std::u16string>& code) {
    return describe(datosTipo_, &ActionData::types, at::kErrTipo, code);
}
std::u16string XoAccionDetalle::obtenerDescripcionParaObjectivo(const std::optional<std::u16string>& code) {
    return describe(datosObjetivo_, &ActionData::objectives, at::kErrObjetivo, code);
}
std::u16string XoAccionDetalle::obtenerDescripcionParaDetalleTipo(const std::optional<std::u16string>& code) {
    return describe(datosDetalleTipo_, &ActionData::typeDetails, at::kErrTipo, code);
}

std::optional<ActionRow> XoAccionDetalle::cabecera() {
    if (!claveAccion_)
        return std::nullopt;
    try {
        return data_->byId(*claveAccion_);
    } catch (const std::exception& e) {
        logReadFailure(at::kErrAccion, e);
        return std::nullopt;
    }
}

namespace {

template <typename T, typename F>
std::optional<T> guardedActionRead(const std::optional<std::u16string>& key, const char16_t* failure, F&& read) {
    if (!key)
        return std::nullopt;
    try {
        return read(*key);
    } catch (const std::exception& e) {
        logReadFailure(failure, e);
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<std::u16string>> XoAccionDetalle::canalHoreca() {
    return guardedActionRead<std::vector<std::u16string>>(
        claveAccion_, at::kErrCanal, [this](const std::u16string& k) { return data_->channels(k); });
}
std::optional<std::vector<std::u16string>> XoAccionDetalle::provincias() {
    return guardedActionRead<std::vector<std::u16string>>(
        claveAccion_, at::kErrProvincias, [this](const std::u16string& k) { return data_->provinces(k); });
}
std::optional<std::vector<std::u16string>> XoAccionDetalle::frentes() {
    return guardedActionRead<std::vector<std::u16string>>(claveAccion_, at::kErrFrentes,
                                                          [this](const std::u16string& k) { return data_->fronts(k); });
}
std::optional<std::vector<ActionProduct>> XoAccionDetalle::listaMarcas() {
    return guardedActionRead<std::vector<ActionProduct>>(
        claveAccion_, at::kErrProducto, [this](const std::u16string& k) { return data_->products(k); });
}

bool XoAccionDetalle::esAccionNueva() {
    if (!claveAccion_)
        return true;
    try {
        const auto a = data_->byId(*claveAccion_);
        return !a || a->accionAnt != u"X";
    } catch (const std::exception&) {
        return true;
    }
}

bool XoAccionDetalle::tieneMaterial() {
    if (!claveAccion_)
        return false;
    try {
        const auto a = data_->byId(*claveAccion_);
        return a && !a->productId.empty();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<ActionQuota> XoAccionDetalle::cupo() {
    if (!claveAccion_)
        return std::nullopt;
    try {
        return data_->quota(*claveAccion_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<ActionActivation> XoAccionDetalle::activaciones() {
    if (!claveAccion_)
        return {};
    std::vector<ActionActivation> rows;
    try {
        for (auto& e : XoAEstado::leerActivaciones(*data_, *claveAccion_))
            rows.push_back(std::move(e.activation));
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

std::u16string XoAccionDetalle::comentarioConTextID(const std::u16string& textId) {
    if (!claveAccion_)
        return u"";
    std::u16string out;
    try {
        for (const auto& line : data_->commentLines(*claveAccion_, textId))
            if (line)
                out += *line;
    } catch (const std::exception&) {
        return u"";
    }
    return out;
}

std::optional<std::u16string> XoAccionDetalle::textoCanal(const std::u16string& code) {
    try {
        return data_->channelText(code);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::u16string> XoAccionDetalle::textoFrente(const std::u16string& code) {
    try {
        return data_->frontText(code);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Navigation --------------------------------------------------------------------------------------------------------

ui::ScreenPtr XoAccionDetalle::pantallaDeGrupo(int section) {
    const auto self = std::static_pointer_cast<XoAccionDetalle>(shared_from_this());
    if (esAccionNueva())
        return section == 0 ? std::make_shared<XoAComentario>(self) : nullptr;
    switch (section) {
        case 0:
            return std::make_shared<XoAMFormato>(self);
        case 1:
            return std::make_shared<XoAEstado>(self, data_);
        case 2:
            return std::make_shared<XoAComentario>(self);
        default:
            return nullptr;
    }
}

namespace {

void markFromActivation(const ui::ScreenPtr& s) {
    if (auto* c = dynamic_cast<XoAComentario*>(s.get()))
        c->setDeActivacion(true);
    else if (auto* f = dynamic_cast<XoAMFormato*>(s.get()))
        f->setDeActivacion(true);
    else if (auto* e = dynamic_cast<XoAEstado*>(s.get()))
        e->setDeActivacion(true);
}

}  // namespace

void XoAccionDetalle::navegacionAIndex(ui::IndexPath path) {
    if (delegado_) {
        if (esDetalle_ && claveAccion_)
            delegado_->navegacionHaciaAgrupacion(path, *claveAccion_);
        return;
    }
    auto screen = pantallaDeGrupo(path.section);
    if (!screen)
        return;
    auto* n = navigatorOf(*this);
    if (!n)
        return;
    if (esDetalle_) {
        markFromActivation(screen);
        n->push(pane().value_or(ui::Pane::detail), screen, true);
        return;
    }
    // The compact copy: the group open before closes first.
    n->popTo(ui::Pane::detail, 1, false);
    n->push(ui::Pane::detail, screen, true);
    marcarAgrupacion(path);
    notifyChanged();
}

std::string XoAccionDetalle::obtenerURLPeticion() {
    return backendBaseUrl() + kOnlinePath;
}

void XoAccionDetalle::muestraDetalle() {
    auto web = XoContenedorWeb::initConURLyAccion(obtenerURLPeticion(), kWebTipoAcciones, claveAccion_.value_or(u""));
    mostrandoDetalle_ = true;
    esDetalle_ = true;
    auto* n = navigatorOf(*this);
    if (!n)
        return;
    if (compacta_) {
        const auto detail = n->stack(ui::Pane::detail);
        if (!detail.empty())
            if (auto* c = dynamic_cast<XoAComentario*>(detail.back().get()))
                c->setDeDetalle(true);
    }
    n->present(web, ui::Presentation::fullScreen());
}

void XoAccionDetalle::navegacionAtrasDetalle() {
    if (esDetalle_)
        return;
    auto* n = navigatorOf(*this);
    if (!n || !pane())
        return;
    const auto stack = n->stack(*pane());
    if (!stack.empty() && stack.back()->isKindOf(kClassName))
        return;
    n->pop(*pane(), true);
}

void XoAccionDetalle::navegacionDelMaestro() {
    auto* n = navigatorOf(*this);
    if (n)
        n->popTo(pane().value_or(ui::Pane::detail), 1, true);
}

}  // namespace app
