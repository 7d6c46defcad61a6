/*
 * Shows the activations of one action and narrows them by name, address and state. viewDidLoad
 * starts a background read whose result becomes cache_, the complete sorted list; searches filter
 * that cache in the background and clearing the filters shows it again, so neither goes back to
 * the data source. Each read, search or clear raises generation_, and a result carrying an older
 * number does not replace the rows on show. Lists travel as shared pointers to const vectors, so
 * cache, list and a running search can use the same rows without a lock. Background work touches
 * no screen member; its results are applied on the main queue.
 */
#include "app/actions/XoAEstado.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace at = accion_texts;

namespace {

// lowerPart must already be in lower case, since just the text is folded here; filtrar lowers each
// criterion once, before its loop.
bool containsLower(const std::optional<std::u16string>& text, const std::u16string& lowerPart) {
    // A missing text contains nothing (see the header).
    if (!text)
        return false;
    return platform::toLower(*text).find(lowerPart) != std::u16string::npos;
}

// The stored key saves upper-casing on every comparison; an entry without one gets the same value
// computed on the spot, so both kinds of entry compare alike.
std::u16string activationSortKeyOf(const ActivationEntry& e) {
    return e.sortKey ? *e.sortKey : platform::toUpper(e.pdvName.value_or(u""));
}

std::optional<std::u16string> addressTextOf(const ActivationEntry& e) {
    if (!e.standardAddress)
        return std::nullopt;
    return XoAEstado::valorDireccion(*e.standardAddress);
}

}  // namespace

// The list ------------------------------------------------------------------------------------------------------------

int XoAListaActivaciones::numberOfRows(int) const {
    // One row stands for the waiting or empty message. rowHeight and cell test the same condition,
    // and the three must agree: with an empty list, cell would otherwise ask listado_ for row 0
    // and at() would throw.
    if (estaCalculando_ || listado_->empty())
        return 1;
    return static_cast<int>(listado_->size());
}

std::optional<double> XoAListaActivaciones::rowHeight(ui::IndexPath) const {
    return estaCalculando_ || listado_->empty() ? kWaitingHeight : kRowHeight;
}

std::u16string XoAListaActivaciones::titulo(const ActivationEntry& e) {
    if (e.pdvName && !e.pdvName->empty())
        return *e.pdvName;
    return e.activation.desc.value_or(u"");
}

// No standard address gives the unknown-location text, while an address lacking one of its four
// parts gives an empty subtitle.
std::u16string XoAListaActivaciones::subtitulo(const ActivationEntry& e) {
    if (!e.standardAddress)
        return at::kUbicacionDesconocida;
    return XoAEstado::valorDireccion(*e.standardAddress).value_or(u"");
}

ui::CellModel XoAListaActivaciones::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (estaCalculando_ || listado_->empty()) {
        c.texts = {estaCalculando_ ? at::kObteniendoActivaciones : at::kNoExistenActivaciones};
        c.font = XoColorSelector::fontForTextWithSize(25);
        c.textColor = XoColorSelector::colorForText();
        c.height = kWaitingHeight;
        c.selectable = false;
        if (XoSettingController::isIOS7())
            c.textShadow = kPlaceholderShadow;
        return c;
    }
    const auto& e = listado_->at(static_cast<size_t>(path.row));
    c.texts = {titulo(e), subtitulo(e), e.statusText};
    c.style = 3;  // subtitle cell with the state at the right
    c.font = XoColorSelector::fontForTextWithSize(25);
    c.textColor = XoColorSelector::colorForText();
    c.detailFont = XoColorSelector::fontForTextWithSize(15);
    c.textFrames = {std::nullopt, std::nullopt,
                    ui::CellTextFrame{kStatusFrame, XoColorSelector::fontForTextWithSize(20),
                                      XoColorSelector::colorForText(), ui::TextAlignment::right, 1}};
    c.height = kRowHeight;
    return c;
}

void XoAListaActivaciones::setListadoActivaciones(std::vector<ActivationEntry> rows) {
    XoAEstado::ordenarPorNombre(rows);
    listado_ = std::make_shared<const std::vector<ActivationEntry>>(std::move(rows));
    notifyChanged();
}

void XoAListaActivaciones::setListadoActivaciones(ActivationRows rows) {
    // A null pointer becomes an empty list, because the other methods dereference listado_ without
    // a check.
    if (!rows)
        rows = std::make_shared<const std::vector<ActivationEntry>>();
    if (!XoAEstado::ordenadasPorNombre(*rows)) {
        // The shared rows are const and may be in use elsewhere, so sorting works on a copy.
        setListadoActivaciones(std::vector<ActivationEntry>(*rows));
        return;
    }
    listado_ = std::move(rows);
    notifyChanged();
}

// The state picker --------------------------------------------------------------------------------------------------

XoAFiltroEstado::XoAFiltroEstado(std::vector<ActionCodeText> estados, XoAFiltroEstadoDelegate* delegate)
    : estados_(std::move(estados)), delegate_(delegate) {}

ui::CellModel XoAFiltroEstado::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.texts = {estados_.at(static_cast<size_t>(path.row)).text};
    c.textColor = XoColor::greenBalmorid();
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.height = kRowHeight;
    return c;
}

void XoAFiltroEstado::tapRow(ui::IndexPath path) {
    if (path.row < 0 || path.row >= numberOfRows(0) || !delegate_)
        return;
    // The delegate closes the popover that holds this picker: both the picker and the state outlive the call.
    const auto keep = shared_from_this();
    const ActionCodeText chosen = estados_.at(static_cast<size_t>(path.row));
    delegate_->filtroSeleccionado(chosen);
}

// The states screen ------------------------------------------------------------------------------------------------

XoAEstado::XoAEstado(const std::shared_ptr<XoAccionDetalle>& dataSource, std::shared_ptr<ActionData> data)
    : dataSource_(dataSource), data_(std::move(data)) {
    // The id is copied here so that the background read works without the detail screen; with no
    // detail screen it stays empty.
    if (dataSource)
        actionId_ = dataSource->obtenerClaveAccion().value_or(u"");
}

std::u16string XoAEstado::title() const {
    return at::kEstatusActivaciones;
}

void XoAEstado::viewDidLoad() {
    startReading();
}

void XoAEstado::viewWillAppear() {
    const auto d = dataSource_.lock();
    backButtonHidden_ = !(d && d->navegacionActivaciones()) && !deActivacion_;
    setHidesBackButton(backButtonHidden_);
}

void XoAEstado::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kNameField)
        nombre_ = std::u16string(text);
    else if (field == kAddressField)
        direccion_ = std::u16string(text);
}

void XoAEstado::startReading() {
    contenedor_->setEstaCalculando(true);
    contenedor_->notifyChanged();
    const std::uint64_t generation = ++generation_;
    ++pending_;
    // The job holds a weak pointer, so a screen closed meanwhile is not kept alive and its result
    // is dropped; data_ and the id are captured by value so that the read can finish without the
    // screen.
    const std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::performInBackground(
        [weak, generation, data = data_, id = actionId_] {
            // A list that cannot be read shows empty, and the rep is told.
            std::vector<ActivationEntry> read =
                readOrSay(u"las activaciones de la acción " + id, [&] { return leerActivaciones(*data, id); })
                    .value_or(std::vector<ActivationEntry>{});
            ActivationRows rows = std::make_shared<const std::vector<ActivationEntry>>(std::move(read));
            platform::MainQueue::async([weak, generation, rows = std::move(rows)]() {
                const auto self = std::static_pointer_cast<XoAEstado>(weak.lock());
                if (!self)
                    return;
                // Counted down before the generation check, so that busy() also ends for results
                // that are discarded.
                --self->pending_;
                // The cache is filled even when this read has been overtaken: it holds the
                // unfiltered list that later searches and limpiarFiltros start from.
                self->cache_ = rows;
                self->cacheRead_ = true;
                self->controlesHabilitados_ = !self->cache_->empty();
                if (generation != self->generation_) {
                    self->notifyChanged();
                    return;
                }
                // Cleared before the rows are set, because setListadoActivaciones notifies and the
                // list would still answer with its waiting row.
                self->contenedor_->setEstaCalculando(false);
                self->contenedor_->setListadoActivaciones(rows);
                self->notifyChanged();
            });
        },
        "acciones.activaciones");
}

std::vector<ActivationEntry> XoAEstado::leerActivaciones(ActionData& data, const std::u16string& actionId) {
    // When a code occurs twice, emplace keeps its first text.
    std::unordered_map<std::u16string, std::u16string> states;
    for (auto& s : data.leadStatuses())
        states.emplace(s.code, s.text);
    auto activations = data.activations(actionId);
    std::vector<std::u16string> numbers;
    numbers.reserve(activations.size());
    for (const auto& a : activations)
        if (a.bpNumber)
            numbers.push_back(*a.bpNumber);
    std::vector<ActionPdvPlace> places = data.places(numbers);
    std::vector<ActivationEntry> out;
    out.reserve(activations.size());
    // Index into places, which runs apart from the activation index: for numbers A, none, B the
    // lookup gets {A, B}, and the third activation takes places[1]. This relies on places()
    // answering in the order asked, one entry per number, duplicates included.
    std::size_t place = 0;
    for (auto& a : activations) {
        ActivationEntry e;
        if (a.bpNumber && place < places.size()) {
            e.pdvName = std::move(places[place].name);
            e.standardAddress = direccionEstandar(std::move(places[place].addresses));
            ++place;
        }
        if (a.status)
            if (const auto it = states.find(*a.status); it != states.end())
                e.statusText = it->second;
        // Moved last, because bpNumber and status are read from a above.
        e.activation = std::move(a);
        out.push_back(std::move(e));
    }
    ordenarPorNombre(out);
    return out;
}

void XoAEstado::ordenarPorNombre(std::vector<ActivationEntry>& rows) {
    // Keys come first: the comparison below dereferences them unchecked. A missing name gives an
    // empty key and sorts to the top.
    for (auto& e : rows)
        if (!e.sortKey)
            e.sortKey = platform::toUpper(e.pdvName.value_or(u""));
    if (ordenadasPorNombre(rows))
        return;
    // Positions are sorted instead of entries, so each entry with its strings is moved once, at
    // the end. Names b, A, a give keys B, A, A and order {1, 2, 0}; the stable sort leaves the
    // equal A and a as they came.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&rows](size_t a, size_t b) { return *rows[a].sortKey < *rows[b].sortKey; });
    std::vector<ActivationEntry> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

bool XoAEstado::ordenadasPorNombre(const std::vector<ActivationEntry>& rows) {
    return std::is_sorted(rows.begin(), rows.end(), [](const ActivationEntry& a, const ActivationEntry& b) {
        return activationSortKeyOf(a) < activationSortKeyOf(b);
    });
}

namespace {

// The last row marked "X", or rows.end().
template <typename Rows>
auto lastStandardAddress(Rows& rows) {
    // Searching from the back finds the last marked row. base() of a reverse iterator points one
    // place behind its element, hence the prev: with marks at rows 0 and 2 of three, base() is
    // end() and prev gives row 2. Rows is a template parameter so that the result on a non-const
    // vector can be moved from.
    const auto found = std::find_if(rows.rbegin(), rows.rend(),
                                    [](const ActionPdvAddress& r) { return r.standard && *r.standard == u"X"; });
    return found == rows.rend() ? rows.end() : std::prev(found.base());
}

}  // namespace

std::optional<ActionPdvAddress> XoAEstado::direccionEstandar(const std::vector<ActionPdvAddress>& rows) {
    const auto found = lastStandardAddress(rows);
    return found == rows.end() ? std::nullopt : std::optional<ActionPdvAddress>(*found);
}

std::optional<ActionPdvAddress> XoAEstado::direccionEstandar(std::vector<ActionPdvAddress>&& rows) {
    const auto found = lastStandardAddress(rows);
    return found == rows.end() ? std::nullopt : std::optional<ActionPdvAddress>(std::move(*found));
}

std::optional<std::u16string> XoAEstado::valorDireccion(const ActionPdvAddress& a) {
    // An address is given whole or not at all. CL, Mayor, 3, Madrid become "CL Mayor ,Nº 3 en
    // Madrid"; the spacing matters, because filtrar searches this same text.
    if (!a.streetType || !a.street || !a.number || !a.city)
        return std::nullopt;
    return platform::format(u"%@ ", *a.streetType) + *a.street + platform::format(u" ,Nº %@", *a.number) +
           platform::format(u" en %@", *a.city);
}

std::vector<ActivationEntry> XoAEstado::filtrar(const std::vector<ActivationEntry>& all, const std::u16string& name,
                                                const std::u16string& address,
                                                const std::optional<std::u16string>& status) {
    const std::u16string lowerName = platform::toLower(name), lowerAddress = platform::toLower(address);
    std::vector<ActivationEntry> out;
    // Empty name or address text is no criterion; the criteria given must all match, and the order
    // of the input is kept.
    for (const auto& e : all) {
        if (!name.empty() && !containsLower(e.pdvName, lowerName))
            continue;
        if (!address.empty() && !containsLower(addressTextOf(e), lowerAddress))
            continue;
        // An activation without a status compares unequal to any code, so a chosen state leaves it
        // out.
        if (status && e.activation.status != *status)
            continue;
        out.push_back(e);
    }
    return out;
}

void XoAEstado::mostrarOpcionesEstado() {
    auto* n = navigator() ? navigator() : AppContext::current().navigator;
    if (!n)
        return;
    std::vector<ActionCodeText> states;
    try {
        // A failed read still opens the picker, just without rows.
        states = data_->leadStatuses();
    } catch (const std::exception&) {
        states.clear();
    }
    auto picker = std::make_shared<XoAFiltroEstado>(std::move(states), this);
    // The button's frame is relative to the filter box, so the origins are added: x 10 + 220 =
    // 230, y 40 + 110 = 150.
    const ui::Rect anchor{kFilterBox.origin.x + kStateButton.origin.x, kFilterBox.origin.y + kStateButton.origin.y,
                          kStateButton.size.width, kStateButton.size.height};
    n->showPopover(picker, picker->contentSize(), shared_from_this(), anchor, ui::kArrowUp);
}

void XoAEstado::filtroSeleccionado(const ActionCodeText& chosen) {
    const ActionCodeText state = chosen;  // the popover's rows go with it
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator)
        n->dismissPopover();
    zyrEstado_ = state;
    notifyChanged();
}

void XoAEstado::realizarBusqueda() {
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator)
        n->dismissPopover();
    const std::uint64_t generation = ++generation_;
    ++pending_;
    const std::weak_ptr<ui::Screen> weak = weak_from_this();
    std::optional<std::u16string> status;
    if (zyrEstado_)
        status = zyrEstado_->code;
    // The criteria are copied and the cache is shared, so typing or a new cache during the search
    // does not change what it filters.
    platform::performInBackground(
        [weak, generation, all = cache_, name = nombre_, address = direccion_, status] {
            auto rows = filtrar(*all, name, address, status);
            platform::MainQueue::async([weak, generation, rows = std::move(rows)]() mutable {
                const auto self = std::static_pointer_cast<XoAEstado>(weak.lock());
                if (!self)
                    return;
                --self->pending_;
                if (generation != self->generation_)
                    return;  // a newer search is out
                // filtrar keeps the cache's order and its sort keys, so the sort in here ends at
                // its check for rows already in order.
                self->contenedor_->setListadoActivaciones(std::move(rows));
                self->notifyChanged();
            });
        },
        "acciones.busqueda");
}

void XoAEstado::limpiarFiltros() {
    nombre_.clear();
    direccion_.clear();
    zyrEstado_.reset();
    ++generation_;  // a search still out no longer counts
    contenedor_->setListadoActivaciones(cache_);
    notifyChanged();
}

void XoAEstado::navegacionDelMaestro() {
    if (const auto d = dataSource_.lock())
        d->navegacionDelMaestro();
}

}  // namespace app
