/*
 * Fills, draws and narrows the list of commercial actions, and steers the action detail beside it.
 * The background reading, the typed search and the filter search all end by replacing or shrinking
 * acciones_, which the table methods then draw. Two members guard that list: estaCalculando_ makes
 * the table show its waiting row, and generation_ lets a reading that has been overtaken be
 * dropped. A tap goes to the shared detail, which calls back through navegacionHaciaAgrupacion
 * when one of its groups opens. navegacionDelante_ carries that fact over to viewWillDisappear, so
 * that the detail is told to go back only when the list is left some other way.
 */
#include "app/actions/XoAccionPrincipal.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <utility>

#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionTexts.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/shell/AppContext.h"
#include "app/shell/DayText.h"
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

// A screen without a navigator of its own falls back to the application's. That one can be null
// too, so each caller tests the result before using it.
ui::Navigator* listNavigator(const ui::Screen& s) {
    return s.navigator() ? s.navigator() : AppContext::current().navigator;
}

// The actions of `ids` (each once, in the order of first appearance) read by key; ids not on the device drop out.
std::vector<ActionRow> actionsOfIds(ActionData& data, const std::vector<std::u16string>& ids) {
    std::vector<ActionRow> out;
    std::set<std::u16string> seen;
    for (const auto& id : ids) {
        // insert reports false for an id already met: A2, A1, A2 reads A2 and A1 once each and
        // keeps that order. Several products or channel rows may name the same action, so repeats
        // are normal here.
        if (!seen.insert(id).second)
            continue;
        if (auto a = data.byId(id))
            out.push_back(std::move(*a));
    }
    return out;
}

// The surviving actions keep their order; ids only decides membership, and an id without an action
// in the list adds nothing.
void keepOnlyIds(std::vector<ActionRow>& actions, const std::vector<std::u16string>& ids) {
    const std::set<std::u16string> keep(ids.begin(), ids.end());
    std::erase_if(actions, [&](const ActionRow& a) { return !keep.count(a.actionId); });
}

}  // namespace

// The detail gets this list as a plain pointer while the list shares ownership of the detail, so
// the two form no ownership cycle.
XoAccionPrincipal::XoAccionPrincipal(std::shared_ptr<XoAccionDetalle> detalle, std::shared_ptr<ActionData> data)
    : detalle_(std::move(detalle)), data_(std::move(data)), title_(at::kMisAcciones) {
    if (detalle_)
        detalle_->setDelegado(this);
}

// The reading starts on load and not on each appearance, so a searched or filtered list is still
// there when the user comes back to it.
void XoAccionPrincipal::viewDidLoad() {
    obtenerAcciones();
}

void XoAccionPrincipal::viewWillAppear() {
    // The list is in front again, so the next disappearance counts as leaving it unless another
    // group is opened first.
    navegacionDelante_ = false;
    title_ = at::kMisAcciones;
    // Only the action detail stays in the detail pane.
    if (auto* n = listNavigator(*this); n && n->stack(ui::Pane::detail).size() > 2)
        n->popTo(ui::Pane::detail, 1, true);
    notifyChanged();
}

void XoAccionPrincipal::viewWillDisappear() {
    navegacionAtrasDetalle();
    title_ = at::kAtras;
}

void XoAccionPrincipal::navegacionAtrasDetalle() {
    if (navegacionDelante_ || !detalle_)
        return;
    const std::weak_ptr<ui::Screen> weak = detalle_;
    // The call is queued and so runs after the current one has returned. It holds the detail
    // weakly, so a detail released in the meantime is simply skipped.
    platform::MainQueue::async([weak] {
        if (const auto d = std::static_pointer_cast<XoAccionDetalle>(weak.lock()))
            d->navegacionAtrasDetalle();
    });
}

// Reading -----------------------------------------------------------------------------------------------------------

void XoAccionPrincipal::obtenerAcciones() {
    estaCalculando_ = true;
    // Each reading takes its own number. If reading 3 is still out when a filter search raises
    // generation_ to 4, the rows of reading 3 arrive with the wrong number and are discarded.
    const std::uint64_t generation = ++generation_;
    notifyChanged();
    // The background job holds the screen weakly and keeps only the data layer alive, so a slow
    // reading does not prolong the life of a closed list.
    const std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::performInBackground(
        [weak, generation, data = data_] {
            std::vector<ActionRow> actions;
            std::vector<ActionCodeText> statuses;
            // A list that cannot be read shows empty, and the rep is told.
            if (!readOrSay(u"las acciones comerciales", [&] {
                    actions = data->allOrderedByDates();
                    statuses = data->statuses();
                }))
                actions.clear();
            // The lambda is mutable because captured vectors are const otherwise, and the moves
            // into install would turn into copies.
            platform::MainQueue::async(
                [weak, generation, actions = std::move(actions), statuses = std::move(statuses)]() mutable {
                    // The weak pointer is locked here, on the main queue, and not in the
                    // background job. Otherwise that job could end up as the last owner and
                    // destroy the screen off the main thread.
                    const auto self = std::static_pointer_cast<XoAccionPrincipal>(weak.lock());
                    if (!self || generation != self->generation_)
                        return;
                    self->install(std::move(actions), std::move(statuses));
                });
        },
        "acciones.lista");
}

void XoAccionPrincipal::install(std::vector<ActionRow> actions, std::vector<ActionCodeText> statuses) {
    acciones_ = std::move(actions);
    // The status texts come along with the rows, so drawing the status labels needs no further
    // read. The type texts are read when the first row asks for them.
    datosEstatus_ = std::move(statuses);
    estaCalculando_ = false;
    notifyChanged();
}

// The table ---------------------------------------------------------------------------------------------------------

int XoAccionPrincipal::numberOfRows(int) const {
    // The single row stands for both the waiting and the empty state. rowHeight, cell and tapRow
    // test the same two conditions and must change together with this one, or a placeholder row
    // would be used as an index into acciones_.
    return acciones_.empty() || estaCalculando_ ? 1 : static_cast<int>(acciones_.size());
}

std::optional<double> XoAccionPrincipal::rowHeight(ui::IndexPath) const {
    return acciones_.empty() || estaCalculando_ ? kPlaceholderHeight : kRowHeight;
}

// Either date may be missing: both give the period text, one alone gives the start or end text,
// and none gives the fixed text for no validity period.
std::u16string XoAccionPrincipal::textoValidez(const std::optional<platform::Date>& start,
                                               const std::optional<platform::Date>& end) {
    if (start && end)
        return platform::format(at::kPeriodoValidez, dayText(*start), dayText(*end));
    if (start)
        return platform::format(at::kFechaInicioValidez, dayText(*start));
    if (end)
        return platform::format(at::kFechaFinValidez, dayText(*end));
    return at::kSinPeriodoValidez;
}

// Sizes are tried one by one from the top, so the first that fits is the largest. With a start of
// 20 and a frame 30 high, a text that is too tall at 20 to 17 and 30 high at 16 gives 16, since an
// equal height still fits. A start of 0 or less gives 0 without any layout.
int XoAccionPrincipal::tamaFuenteParaTexto(std::u16string_view text, ui::Size frame, int start,
                                           const ui::TextMetrics& metrics) {
    for (int size = start; size > 0; --size) {
        const auto font = XoColorSelector::fontForTextWithSize(size);
        const auto block = ui::layoutText(text, font, frame.width, ui::kUnlimitedLines, metrics);
        if (block.height() <= frame.height)
            return size;
    }
    return 0;
}

XoAccionPrincipal::Row XoAccionPrincipal::rowFor(const ActionRow& a) const {
    // The table asks through const methods, but looking up a description may fill its cache on
    // first use, hence the cast.
    auto& self = const_cast<XoAccionPrincipal&>(*this);
    return {a.description.value_or(u""), self.obtenerDescripcionParaTipo(a.type),
            self.obtenerDescripcionParaEstado(a.status), textoValidez(a.start, a.end)};
}

ui::CellModel XoAccionPrincipal::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (acciones_.empty() || estaCalculando_) {
        c.texts = {estaCalculando_ ? at::kObteniendoAcciones : at::kNoExistenAcciones};
        c.font = XoColorSelector::fontForTextWithSize(25);
        c.textColor = ui::Color::rgb(255, 255, 255);
        c.height = kPlaceholderHeight;
        c.selectable = false;
        if (XoSettingController::isIOS6())
            c.textShadow = XoAListaActivaciones::kPlaceholderShadow;
        return c;
    }
    const Row r = rowFor(acciones_.at(static_cast<size_t>(path.row)));
    c.texts = {r.nombre, r.tipo, r.estatus, r.intervaloFecha};
    c.style = 4;  // the action row: name, type, status and validity
    c.height = kRowHeight;
    c.lines = 2;
    // Each label's font shrinks from its start size until its text fits. A description that fits at no size is
    // left out rather than drawn over the row's other labels; the type and status stay, clipped to their labels.
    const auto fitted = [&](std::u16string& text, ui::Rect frame, int start, bool dropUnfitting) {
        // A size of 0 means the text fitted at no size. The text is cleared through the reference,
        // so this must run on c.texts itself and not on a copy.
        const int size = metrics_ ? tamaFuenteParaTexto(text, frame.size, start, *metrics_) : start;
        if (size == 0 && dropUnfitting)
            text.clear();
        // The 0 result is raised to 1 so that the font always has a positive size.
        return XoColorSelector::fontForTextWithSize(std::max(size, 1));
    };
    const auto validityFont = [&](const std::u16string& text) {
        int size = kValidityFontSize;
        // Unlike the other labels, this one is fitted by width: one line that is not cut off. The
        // loop stops at 1 even if the text is still truncated there.
        while (metrics_ && size > 1 &&
               ui::layoutText(text, XoColorSelector::fontForTextWithSize(size), kValidityRoom, 1, *metrics_)
                   .truncated)
            --size;
        return XoColorSelector::fontForTextWithSize(size);
    };
    const ui::Color lightGray = ui::Color::grey(0.4);  // a grey that reads (4.5:1) on the light rows
    // This comes before the two-line test below, which needs both the chosen font and the text
    // after a possible clearing.
    c.font = fitted(c.texts[0], kNameFrame, kNameFontStart, true);
    // A name on two lines fills its label's height: the label rises to the row's top, so that its second line
    // ends above the type's line.
    ui::Rect nameFrame = kNameFrame;
    if (metrics_ && ui::layoutText(c.texts[0], *c.font, kNameFrame.width(), 2, *metrics_).lines.size() > 1)
        nameFrame.origin.y = 0;
    c.textFrames = {
        ui::CellTextFrame{nameFrame, c.font, std::nullopt, ui::TextAlignment::left, 2},
        ui::CellTextFrame{kTypeFrame, fitted(c.texts[1], kTypeFrame, kTypeFontStart, false), lightGray,
                          ui::TextAlignment::left, ui::kUnlimitedLines},
        ui::CellTextFrame{kStatusFrame, fitted(c.texts[2], kStatusFrame, kTypeFontStart, false), lightGray,
                          ui::TextAlignment::left, ui::kUnlimitedLines},
        ui::CellTextFrame{kValidityFrame, validityFont(c.texts[3]), std::nullopt, ui::TextAlignment::right, 1},
    };
    c.accessory = ui::Accessory::disclosure;
    return c;
}

std::optional<ui::TextFieldModel> XoAccionPrincipal::searchField() const {
    ui::TextFieldModel f;
    f.id = kSearchField;
    f.text = searchText_;
    f.placeholder = at::kBuscar;
    f.role = ui::TextFieldRole::search;
    f.frame = kSearchFrame;
    return f;
}

void XoAccionPrincipal::tapRow(ui::IndexPath path) {
    // The placeholder is row 0 as well, so the state is tested before the index; while a reading
    // runs, acciones_ may still hold the earlier rows.
    if (estaCalculando_ || acciones_.empty() || path.row < 0 || path.row >= static_cast<int>(acciones_.size()))
        return;
    if (detalle_)
        detalle_->mostrarDetalleAccion(acciones_.at(static_cast<size_t>(path.row)).actionId);
}

void XoAccionPrincipal::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kSearchField)
        busquedaRapidaPorNombre(text);
}

void XoAccionPrincipal::busquedaRapidaPorNombre(std::u16string_view text) {
    searchText_ = std::u16string(text);
    if (text.empty()) {
        ++generation_;  // a reading still out would overwrite this one
        try {
            acciones_ = data_->allOrderedByDates();
        } catch (const std::exception&) {
            acciones_.clear();
        }
        estaCalculando_ = false;
        notifyChanged();
        return;
    }
    const std::u16string lower = platform::toLower(text);
    // An action without a description matches no typed text and drops out. Both sides are lowered
    // first, so typing "VER" finds "Promo Verano" because "ver" occurs in "promo verano".
    std::erase_if(acciones_, [&](const ActionRow& a) {
        return !a.description || platform::toLower(*a.description).find(lower) == std::u16string::npos;
    });
    notifyChanged();
}

// Descriptions ------------------------------------------------------------------------------------------------------

namespace {

std::u16string describeCode(std::optional<std::vector<ActionCodeText>>& cache,
                            const std::function<std::vector<ActionCodeText>()>& read,
                            const std::optional<std::u16string>& code) {
    // The codes are read once and kept. A failed read leaves the cache unset, so the description
    // is empty this time and the next call tries again.
    if (!cache) {
        try {
            cache = read();
        } catch (const std::exception&) {
            return u"";
        }
    }
    if (!code)
        return u"";
    // The first row with the code wins; a code without a row ends in the empty text below.
    for (const auto& r : *cache)
        if (r.code == *code)
            return r.text;
    return u"";
}

}  // namespace

std::u16string XoAccionPrincipal::obtenerDescripcionParaEstado(const std::optional<std::u16string>& code) {
    return describeCode(
        datosEstatus_, [this] { return data_->statuses(); }, code);
}

std::u16string XoAccionPrincipal::obtenerDescripcionParaTipo(const std::optional<std::u16string>& code) {
    return describeCode(
        datosTipo_, [this] { return data_->types(); }, code);
}

// Only an action that can be read and whose accionAnt is "X" counts as not new. A missing key, an
// unknown action and a failed read all answer true.
bool XoAccionPrincipal::esAccionNueva(const std::optional<std::u16string>& key) {
    if (!key)
        return true;
    try {
        const auto a = data_->byId(*key);
        return !a || a->accionAnt != u"X";
    } catch (const std::exception&) {
        return true;
    }
}

// The filter --------------------------------------------------------------------------------------------------------

void XoAccionPrincipal::mostrarFiltros() {
    auto* n = listNavigator(*this);
    // One popover at a time: with one already open, a second tap on the button does nothing.
    if (!n || n->popover())
        return;
    auto filter = std::make_shared<XoFiltroAccion>(this, data_);
    n->showPopover(filter, kFilterSize, shared_from_this(), kFilterButton, ui::kArrowUp);
}

std::vector<ActionRow> XoAccionPrincipal::buscarAcciones(ActionData& data, const ActionCriteria& criteria,
                                                         const std::vector<ActionRow>& shown) {
    // Unset means that no criterion has applied yet, which differs from a set but empty result,
    // where the criteria matched nothing. For example, a type gives A1, A2, A3, a status leaves
    // A1, A3, and a brand found in A3 and A7 leaves A3. A7 is not added, because later criteria
    // only narrow.
    std::optional<std::vector<ActionRow>> result;
    if (criteria.type)
        result = data.byType(criteria.type->code);
    if (criteria.status) {
        if (!result)
            result = data.byStatus(criteria.status->code);
        else
            std::erase_if(*result, [&](const ActionRow& a) { return a.status != criteria.status->code; });
    }
    // An empty brand is no criterion (see XoFiltroAccion.h).
    if (criteria.brand && !criteria.brand->empty()) {
        // One action may have several matching products, so ids can repeat; both helpers below
        // cope with that.
        std::vector<std::u16string> ids;
        for (const auto& p : data.productsLike(u"%" + *criteria.brand + u"%"))
            ids.push_back(p.actionId);
        if (!result)
            result = actionsOfIds(data, ids);
        else
            keepOnlyIds(*result, ids);
    }
    if (criteria.channels) {
        std::vector<std::u16string> codes;
        for (const auto& c : *criteria.channels)
            codes.push_back(c.code);
        std::vector<std::u16string> ids;
        for (const auto& r : data.channelRows(codes))
            ids.push_back(r.actionId);
        if (!result)
            result = actionsOfIds(data, ids);
        else
            keepOnlyIds(*result, ids);
    }
    // Without an effective criterion the list on screen comes back unchanged, not the full list of
    // actions.
    return result ? std::move(*result) : shown;
}

void XoAccionPrincipal::buscarCon(const ActionCriteria& criteria) {
    if (auto* n = listNavigator(*this))
        n->dismissPopover();
    // A reading still under way is made stale, or its rows would replace the search result when
    // they arrive.
    ++generation_;
    try {
        // The function returns a new vector, so acciones_ can serve as its input and is replaced
        // only once the search has finished. If a read throws, the list is emptied instead of
        // keeping rows that do not answer the criteria.
        acciones_ = buscarAcciones(*data_, criteria, acciones_);
    } catch (const std::exception&) {
        acciones_.clear();
    }
    estaCalculando_ = false;
    notifyChanged();
}

// The full list comes from a new reading, whose number also makes any earlier one stale.
void XoAccionPrincipal::limpiarFiltrosDelegado() {
    if (auto* n = listNavigator(*this))
        n->dismissPopover();
    acciones_.clear();
    obtenerAcciones();
}

void XoAccionPrincipal::mostrarFiltroCanalHoreca(ui::ScreenPtr picker) {
    if (auto* n = listNavigator(*this))
        n->present(std::move(picker),
                   ui::Presentation::formSheet(kChannelPickerSize, ui::ModalTransition::crossDissolve));
}

// Groups ------------------------------------------------------------------------------------------------------------

void XoAccionPrincipal::navegacionHaciaAgrupacion(ui::IndexPath path, const std::u16string& claveAccion) {
    auto* n = listNavigator(*this);
    if (!n)
        return;
    auto copy = std::make_shared<XoAccionDetalle>(data_);
    copy->mostrarPrincipalAccion(claveAccion);
    // Set before the push, because covering the list can trigger viewWillDisappear, which would
    // otherwise send the detail back while its group is being opened.
    navegacionDelante_ = true;
    copy->marcarAgrupacion(path);
    n->push(ui::Pane::master, copy, true);
    // The copy builds the group's screen, so that screen belongs to the action now in the menu
    // pane. A section without a screen gives null, and the detail pane then stays as it is.
    const auto group = copy->pantallaDeGrupo(path.section);
    if (group)
        n->push(ui::Pane::detail, group, true);
}

}  // namespace app
