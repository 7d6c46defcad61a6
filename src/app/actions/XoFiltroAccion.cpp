/*
 * Drives a table of six one-row sections whose taps open an in-line picker, take a brand, open the
 * channel sheet, clear or search. A background load fills the type and status lists; opening a
 * picker copies one list's texts into it, and the picked index comes back through
 * elementoSeleccionado to be looked up in that same list. The desc strings shown in the cells are
 * kept apart from the codes, and criterios() brings them together when a search is asked for. The
 * private picker helpers resize the popover but do not redraw, so their callers finish with
 * notifyChanged.
 */
#include "app/actions/XoFiltroAccion.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/XoAccionTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace at = accion_texts;

// The picker --------------------------------------------------------------------------------------------------------

XoASelector::XoASelector(std::vector<std::u16string> elementos, int fila, XoASelectorDelegate* delegado)
    : elementos_(std::move(elementos)), fila_(fila), delegado_(delegado) {}

ui::CellModel XoASelector::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.texts = {elementos_.at(static_cast<size_t>(path.row))};
    c.textColor = XoColor::greenBalmorid();
    c.font = XoColorSelector::fontForTextWithSize(15);
    c.height = kRowHeight;
    return c;
}

// The row goes back together with fila_, the section the picker was opened for, so one callback
// can serve both lists.
void XoASelector::tapRow(ui::IndexPath path) {
    if (!delegado_ || path.row < 0 || path.row >= numberOfRows(0))
        return;
    const auto keep = shared_from_this();  // the filter drops its picker when told
    delegado_->elementoSeleccionado(path.row, fila_);
}

// Three elements give a height of 90; five would need 150 and are capped at 140. Before the lists
// are loaded there are no elements and the height is 0.
ui::Rect XoASelector::frame() const {
    const double h = std::min(kRowHeight * static_cast<double>(elementos_.size()), kMaxHeight);
    return {10, fila_ == XoFiltroAccion::kTipo ? 15.0 : 5.0, 330, h};
}

// The filter --------------------------------------------------------------------------------------------------------

XoFiltroAccion::XoFiltroAccion(XoFiltroAccionDelegate* delegado, std::shared_ptr<ActionData> data)
    : delegado_(delegado), data_(std::move(data)) {}

void XoFiltroAccion::viewDidLoad() {
    const std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The task holds the data object by value and the screen only weakly, so a slow read neither
    // keeps a closed filter alive nor touches its members off the main thread.
    platform::performInBackground(
        [weak, data = data_] {
            // A list that cannot be read shows empty, and the rep is told once.
            ScreenLoad load;
            auto types = load.read(u"los tipos de acción", [&] { return data->types(); })
                             .value_or(std::vector<ActionCodeText>{});
            // Each list has a read of its own, so a failure in one still leaves the other filled.
            auto statuses = load.read(u"los estados de acción", [&] { return data->statuses(); })
                                .value_or(std::vector<ActionCodeText>{});
            platform::MainQueue::async([weak, types = std::move(types), statuses = std::move(statuses)]() mutable {
                // The screen is looked up again on the main queue; if it has gone by then, both
                // lists are dropped.
                const auto self = std::static_pointer_cast<XoFiltroAccion>(weak.lock());
                if (!self)
                    return;
                self->listaTipos_ = std::move(types);
                self->listaEstatus_ = std::move(statuses);
                self->notifyChanged();
            });
        },
        "acciones.filtro");
}

ui::CellModel XoFiltroAccion::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = 1;
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = XoColorSelector::colorForText();
    switch (path.section) {
        case kTipo:
            c.texts = {at::kTipo, descTipo_};
            c.accessory = ui::Accessory::disclosure;
            break;
        case kEstatus:
            c.texts = {at::kEstatus, descEstatus_};
            c.accessory = ui::Accessory::disclosure;
            break;
        // The brand is typed straight into the row. The field's id is what textChanged compares,
        // so the two must stay the same.
        case kMarca: {
            c.texts = {at::kMarca};
            ui::TextFieldModel f;
            f.id = kBrandField;
            f.text = descMarca_;
            f.alignment = ui::TextAlignment::right;
            f.font = XoColorSelector::fontForTextWithSize(15);
            f.frame = ui::Rect(0, 0, 340, 40);
            c.field = f;
            break;
        }
        case kCanal:
            c.texts = {at::kCanal, descCanal_};
            break;
        case kLimpiar:
            c.texts = {at::kLimpiarFiltros};
            c.style = 0;
            break;
        default:
            c.texts = {at::kBuscar};
            c.style = 0;
            break;
    }
    return c;
}

double XoFiltroAccion::footerHeight(int section) const {
    // The types' picker starts 15 points into its footer and runs up to 140: a footer of 150 left its last 5
    // points (a fifth type, "Promoción") over the statuses' row below.
    if (section == kTipo && tipoSeleccionado_)
        return 160;
    if (section == kEstatus && estatusSeleccionado_)
        return 160;
    return 0;
}

// A height of 0 means no footer at all, so a closed section takes up no extra space.
std::optional<ui::HeaderModel> XoFiltroAccion::footer(int section) const {
    const double h = footerHeight(section);
    if (h == 0)
        return std::nullopt;
    return ui::HeaderModel{u"", h, std::nullopt};
}

// The size is remembered in any case, but the popover is resized only while this filter is the one
// on show. Without that test, another screen's popover would take this size.
void XoFiltroAccion::setContentSize(ui::Size size) {
    contentSize_ = size;
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator; n && n->popover().get() == this)
        n->resizePopover(size, true);
}

// Also serves when nothing is open: it then just restores the closed state and size. Flags, footer
// section and picker change together, since footerHeight reads the flags while selector() hands
// out the picker.
void XoFiltroAccion::closePickers() {
    tipoSeleccionado_ = estatusSeleccionado_ = false;
    pieSeleccionado_.reset();
    selector_.reset();
    setContentSize(kSize);
}

// Opening one picker closes the other without a closePickers call: with the types open, a tap on
// the statuses sets tipoSeleccionado_ to false and replaces selector_. Texts are copied in list
// order, so a picker row is also the index into the list.
void XoFiltroAccion::openPicker(int section) {
    tipoSeleccionado_ = section == kTipo;
    estatusSeleccionado_ = section == kEstatus;
    pieSeleccionado_ = section;
    std::vector<std::u16string> elementos;
    for (const auto& r : section == kTipo ? listaTipos_ : listaEstatus_)
        elementos.push_back(r.text);
    selector_ = std::make_shared<XoASelector>(std::move(elementos), section, this);
    setContentSize(kSizeOpen);
}

// Clear and search return early because they need no redraw from here: limpiarFiltros does its
// own, and buscar changes nothing in the table.
void XoFiltroAccion::tapRow(ui::IndexPath path) {
    switch (path.section) {
        case kTipo:
        case kEstatus: {
            const bool open = path.section == kTipo ? tipoSeleccionado_ : estatusSeleccionado_;
            if (open)
                closePickers();
            else
                openPicker(path.section);
            break;
        }
        case kMarca:
            closePickers();
            break;
        case kCanal: {
            closePickers();
            std::vector<PdvChannel> all;
            try {
                for (const auto& c : data_->allChannels())
                    all.push_back({c.code, c.text});
            } catch (const std::exception&) {
                // A failure halfway through the loop must not offer part of the channels, so the
                // sheet opens with none.
                all.clear();
            }
            auto picker = std::make_shared<PVHorecaFilter>(
                std::move(all), listaCanales_, std::static_pointer_cast<XoFiltroAccion>(shared_from_this()));
            if (delegado_)
                delegado_->mostrarFiltroCanalHoreca(picker);
            break;
        }
        case kLimpiar:
            limpiarFiltros();
            return;
        case kBuscar:
            buscar();
            return;
        default:
            return;
    }
    notifyChanged();
}

void XoFiltroAccion::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kBrandField)
        return;
    marcaEditada_ = true;
    descMarca_ = std::u16string(text);
}

// An index outside the list changes no criterion, yet the picker still closes. closePickers
// releases the filter's hold on the picker that is calling.
void XoFiltroAccion::elementoSeleccionado(int element, int fila) {
    const auto& list = fila == kTipo ? listaTipos_ : listaEstatus_;
    if (element >= 0 && element < static_cast<int>(list.size())) {
        const auto& row = list.at(static_cast<size_t>(element));
        if (fila == kTipo) {
            descTipo_ = row.text;
            tipo_ = row;
        } else {
            descEstatus_ = row.text;
            estatus_ = row;
        }
    }
    closePickers();
    notifyChanged();
}

// The list is created with the first channel; until then its absence means that no channel was
// ever chosen.
void XoFiltroAccion::addHoreca(const PdvChannel& channel) {
    if (!listaCanales_)
        listaCanales_.emplace();
    listaCanales_->push_back(channel);
}

// Channels match by code alone, so every entry with that code goes. The list itself stays,
// possibly empty.
void XoFiltroAccion::removeHoreca(const PdvChannel& channel) {
    if (!listaCanales_)
        return;
    std::erase_if(*listaCanales_, [&](const PdvChannel& c) { return c.code == channel.code; });
}

// Adding or removing a channel does not change the shown count; this call does. An absent list
// counts as 0, and two channels give "2".
void XoFiltroAccion::updateSelected() {
    descCanal_ = platform::format(u"%lu", static_cast<unsigned long>(listaCanales_ ? listaCanales_->size() : 0));
    notifyChanged();
}

ActionCriteria XoFiltroAccion::criterios() const {
    ActionCriteria c;
    c.type = tipo_;
    c.status = estatus_;
    if (marcaEditada_ && !descMarca_.empty())
        c.brand = descMarca_;
    // The shown count decides whether channels take part, so they count only after updateSelected
    // has run: "2" passes the list on, while an empty text or "0" leaves the criterion absent.
    if (!descCanal_.empty() && descCanal_ != u"0" && listaCanales_) {
        std::vector<ActionCodeText> channels;
        for (const auto& ch : *listaCanales_)
            channels.push_back({ch.code, ch.description});
        c.channels = std::move(channels);
    }
    return c;
}

void XoFiltroAccion::buscar() {
    if (delegado_)
        delegado_->buscarCon(criterios());
}

void XoFiltroAccion::limpiarFiltros() {
    closePickers();
    descTipo_.clear();
    descEstatus_.clear();
    descMarca_.clear();
    descCanal_.clear();
    notifyChanged();
    if (delegado_)
        delegado_->limpiarFiltrosDelegado();
}

}  // namespace app
