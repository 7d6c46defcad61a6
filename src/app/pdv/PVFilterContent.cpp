/*
 * Backs a search form shown in a popover and the multiple-choice channel sheet opened from it.
 * Typed text, the bottle switch, the front picker and the sheet's callbacks write into the form's
 * optional fields, and request() packs them for the delegate when the search row is tapped. The
 * sheet keeps its own ticks and reports changes one by one, while the form's visible count is
 * refreshed when the sheet closes through backAction(). The rows depend on the user's role, so
 * drawing and tapping both resolve a row number through rowKinds().
 */
#include "app/pdv/PVFilterContent.h"

#include <algorithm>
#include <array>

#include "app/pdv/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = pdv_texts;

namespace {

// The channels listed first, in this order; the descriptions are compared letter for letter.
constexpr std::array<const char16_t*, 9> kChannelOrder{
    u"Bar  Popular", u"Bar Convencional",    u"Bar Image y Rich",    u"Cervec. Convencional", u"Cervec. Image y Rich",
    u"Cafetería",    u"Restaurante Popular", u"Restaur. Convencial", u"Restaurante Imagen",
};
constexpr int kStyleValue = 1;
constexpr int kStyleDefault = 0;
constexpr double kFieldX = 115;
constexpr double kFieldInset = 5;
constexpr double kRowHeight = 44;
constexpr char16_t kImageBuscar[] = u"buscar_filtro_test.png";
constexpr char16_t kImageLimpiar[] = u"reiniciar_filtro.png.png";

// Selection goes by code, whereas orderChannelHorecaCustom() goes by description. Ticks therefore
// still match if the same channel arrives with another text.
bool sameChannel(const PdvChannel& a, const PdvChannel& b) {
    return a.code == b.code;
}

}  // namespace

// The Horeca sheet.

PVHorecaFilter::PVHorecaFilter(std::vector<PdvChannel> container, std::optional<std::vector<PdvChannel>> selected,
                               std::weak_ptr<PVHorecaFilterDelegate> delegate)
    : container_(std::move(container)),
      shown_(selected.value_or(std::vector<PdvChannel>{})),
      delegate_(std::move(delegate)) {}

std::u16string PVHorecaFilter::title() const {
    return t::kCanalHoreca;
}

int PVHorecaFilter::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(container_.size()) : 0;
}

bool PVHorecaFilter::isSelected(const PdvChannel& channel) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&channel](const PdvChannel& c) { return sameChannel(c, channel); });
}

// A path outside the list gets a default cell rather than an access past the end of container_.
// The tick is worked out from shown_ on each call, so a change needs notifyChanged() to become
// visible.
ui::CellModel PVHorecaFilter::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= container_.size())
        return c;
    const auto& channel = container_[static_cast<std::size_t>(path.row)];
    c.texts = {channel.description};
    c.style = kStyleValue;
    c.textColor = XoColorSelector::colorForTitleInk();
    c.font = XoColorSelector::fontForTextWithSize(15);
    c.selected = isSelected(channel);
    return c;
}

std::optional<ui::HeaderModel> PVHorecaFilter::header(int section) const {
    if (section != 0)
        return std::nullopt;
    return ui::HeaderModel{t::kCanalHoreca, 40, std::nullopt};
}

// Toggles one channel in the sheet's own list and passes the same change to the form, which keeps
// a separate list. Both must change together, or reopening the sheet, which starts from the form's
// list, would show other ticks.
void PVHorecaFilter::tapRow(ui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= container_.size())
        return;
    const PdvChannel channel = container_[static_cast<std::size_t>(path.row)];
    if (isSelected(channel)) {
        // Removes every entry with this code, so a channel that was passed in twice is fully
        // unticked by one tap.
        std::erase_if(shown_, [&channel](const PdvChannel& c) { return sameChannel(c, channel); });
        // The delegate is held weakly: if the form is gone, the sheet still updates its own ticks
        // and nothing is reported.
        if (const auto d = delegate_.lock())
            d->removeHoreca(channel);
    } else {
        shown_.push_back(channel);
        if (const auto d = delegate_.lock())
            d->addHoreca(channel);
    }
    notifyChanged();
}

void PVHorecaFilter::backAction() {
    // The form refreshes its count before the sheet is dismissed. Closing the sheet by a route
    // that bypasses this method would leave the old count on the form, although its selection had
    // already changed.
    if (const auto d = delegate_.lock())
        d->updateSelected();
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

// The form.

PVFilterContent::PVFilterContent(PVFilterContentDelegate* delegate, std::shared_ptr<PdvStore> store)
    : delegate_(delegate), store_(std::move(store)) {
    // Loads during construction, so the store must not be null, and nothing in viewDidLoad() may
    // use shared_from_this(), since no shared pointer owns the form yet.
    viewDidLoad();
}

// Looked up on each call instead of being stored. It decides the two extra rows, the form's height
// and whether the manager's name fields are accepted and sent.
bool PVFilterContent::ga() const {
    return AppContext::current().variant.userRole == u"GA";
}

void PVFilterContent::viewDidLoad() {
    // The constructor has already loaded the form, so a later call returns here and does not wipe
    // what the user has entered.
    if (loaded_)
        return;
    loaded_ = true;
    // A new form holds empty strings, while limpiar() leaves these values unset. cell() shows both
    // as blank, but request() passes the difference on.
    nombre_ = calle_ = localidad_ = cp_ = u"";
    frente_ = u"";
    botella_ = std::vector<std::u16string>{};
    channels_ = orderChannelHorecaCustom(store_->channels());
    fronts_ = store_->fronts();
}

ui::Size PVFilterContent::preferredContentSize() const {
    // The open picker decides the height before the role does, so both roles get the same size
    // while it is open.
    if (opened_)
        return {kWidth, kHeightWithPicker};
    return {kWidth, ga() ? kHeightGA : kHeight};
}

// Gives the description at a position of the fixed order, 0 to 8, and an empty string outside it.
std::u16string PVFilterContent::getStringByOrder(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= kChannelOrder.size())
        return {};
    return kChannelOrder[static_cast<std::size_t>(position)];
}

// Puts the known channels first in the fixed order and appends the rest in the order received. For
// example, "Otros", "Cafetería", "Bar Convencional" becomes "Bar Convencional", "Cafetería",
// "Otros".
std::vector<PdvChannel> PVFilterContent::orderChannelHorecaCustom(const std::vector<PdvChannel>& all) {
    std::vector<PdvChannel> out;
    const auto listed = [&out](const std::u16string& description) {
        return std::any_of(out.begin(), out.end(), [&](const PdvChannel& c) { return c.description == description; });
    };
    for (const char16_t* description : kChannelOrder) {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [description](const PdvChannel& c) { return c.description == description; });
        if (it != all.end())
            out.push_back(*it);
    }
    // `listed` looks at the growing result, so this pass skips channels placed above and also a
    // second channel with a description already added.
    for (const auto& c : all)
        if (!listed(c.description))
            out.push_back(c);
    return out;
}

// The single source for what a row number means: nine rows, or eleven for a GA user. Kinds must be
// looked up here, because the two extra rows move Row::buscar from index 7 to 9.
std::vector<PVFilterContent::Row> PVFilterContent::rowKinds() const {
    std::vector<Row> rows{Row::nombre, Row::calle, Row::localidad, Row::cp, Row::frente, Row::botella, Row::horeca};
    if (ga()) {
        rows.push_back(Row::nomGC);
        rows.push_back(Row::appGC);
    }
    rows.push_back(Row::buscar);
    rows.push_back(Row::limpiar);
    return rows;
}

int PVFilterContent::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(rowKinds().size()) : 0;
}

ui::CellModel PVFilterContent::cell(ui::IndexPath path) const {
    ui::CellModel c;
    // Set before the range check, so a path without a row still yields a blank cell of normal
    // height.
    c.height = kRowHeight;
    c.selectable = false;
    const auto kinds = rowKinds();
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= kinds.size())
        return c;
    c.textColor = XoColorSelector::colorForText();
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.style = kStyleValue;
    // Fills the cell as a label with a text field beside it. The id is what textChanged() compares
    // to find the value to store, and the field spans the width left after 115 in front and 5
    // behind.
    const auto field = [&c](const char16_t* label, const char16_t* id, const std::optional<std::u16string>& value) {
        c.texts = {label};
        ui::TextFieldModel f;
        f.id = id;
        f.text = value.value_or(u"");
        f.alignment = ui::TextAlignment::right;
        f.font = XoColorSelector::fontForTextWithSize(18);
        f.textColor = ui::Color::black();
        f.frame = {kFieldX, 0, kWidth - kFieldX - kFieldInset, kRowHeight};
        c.field = std::move(f);
    };
    switch (kinds[static_cast<std::size_t>(path.row)]) {
        case Row::nombre:
            field(t::kNombre, kFieldNombre, nombre_);
            break;
        case Row::calle:
            field(t::kCalle, kFieldCalle, calle_);
            break;
        case Row::localidad:
            field(t::kLocalidad, kFieldLocalidad, localidad_);
            break;
        case Row::cp:
            field(t::kCodigoPostal, kFieldCp, cp_);
            break;
        case Row::nomGC:
            field(t::kNombreGestor, kFieldNomGC, nomGC_);
            break;
        case Row::appGC:
            field(t::kApellidoGestor, kFieldAppGC, appGC_);
            break;
        case Row::frente:
            c.texts = {t::kFrente, frente_.value_or(u"")};
            c.accessory = ui::Accessory::disclosure;
            break;
        case Row::botella:
            // The switch at (385, 10) of the design's wider cell sits at this form's right end.
            c.texts = {t::kDesarrolloBotella};
            c.toggle = ui::SwitchModel{botellaOn(), t::kSi, t::kNo, {75, 30}, XoColorSelector::colorForTitles()};
            break;
        case Row::horeca:
            c.texts = {t::kCanalHoreca, canales_.value_or(u"")};
            c.accessory = ui::Accessory::disclosure;
            break;
        case Row::buscar:
            c.texts = {t::kBuscar};
            c.style = kStyleDefault;
            c.image = ui::ImageName{kImageBuscar};
            break;
        case Row::limpiar:
            c.texts = {t::kLimpiarFiltros};
            c.style = kStyleDefault;
            c.image = ui::ImageName{kImageLimpiar};
            break;
    }
    return c;
}

// Stores text by field id and ignores unknown ids, as well as the manager's fields when the user
// is not GA. No notifyChanged() is sent, since the text comes from a field that already shows it.
void PVFilterContent::textChanged(std::u16string_view field, std::u16string_view text) {
    std::u16string value(text);
    if (field == kFieldNombre)
        nombre_ = value;
    else if (field == kFieldCalle)
        calle_ = value;
    else if (field == kFieldLocalidad)
        localidad_ = value;
    else if (field == kFieldCp)
        cp_ = value;
    else if (field == kFieldNomGC && ga())
        nomGC_ = value;
    else if (field == kFieldAppGC && ga())
        appGC_ = value;
}

// On stores the store's list of codes, off an empty list. Off is thus still a set value, unlike
// the unset one that limpiar() leaves.
void PVFilterContent::setBotella(bool on) {
    botella_ = on ? store_->bottleDevelopmentCodes() : std::vector<std::u16string>{};
    notifyChanged();
}

void PVFilterContent::tapRow(ui::IndexPath path) {
    const auto kinds = rowKinds();
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= kinds.size())
        return;
    switch (kinds[static_cast<std::size_t>(path.row)]) {
        case Row::frente:
            toggleFrontPicker();
            break;
        case Row::botella:
            setBotella(!botellaOn());  // the row's switch
            break;
        case Row::horeca:
            // The sheet starts from the current selection and holds the form through a weak
            // pointer, so the two do not keep each other alive. The cast is needed because
            // shared_from_this() returns a base type.
            if (delegate_)
                delegate_->showHorecaFilter(std::make_shared<PVHorecaFilter>(
                    channels_, horecaSelected_, std::static_pointer_cast<PVFilterContent>(shared_from_this())));
            break;
        case Row::buscar:
            buscar();
            break;
        case Row::limpiar:
            limpiar();
            break;
        // The text rows need no action here; their input arrives through textChanged().
        default:
            break;
    }
}

// Opens or closes the front picker within the form. Without fronts it shows an alert and stays
// closed. Closing keeps the front that was picked.
void PVFilterContent::toggleFrontPicker() {
    if (fronts_.empty()) {
        if (auto* a = AppContext::current().alerts)
            a->show(ui::AlertSpec{t::kMensaje, t::kNoExistenFrentes, {t::kAceptar}, 0}, nullptr);
        return;
    }
    if (opened_) {
        opened_ = false;
    } else {
        opened_ = true;
        // Opening already selects a front: the current one if its description is still in the
        // list, otherwise the first. With fronts A, B, C and frente_ at B the index is 1; with
        // frente_ unset it is 0, so A becomes part of the filter.
        const auto it = std::find_if(fronts_.begin(), fronts_.end(),
                                     [this](const PdvFront& f) { return frente_ && f.description == *frente_; });
        pickFront(frente_ && !frente_->empty() && it != fronts_.end() ? static_cast<std::size_t>(it - fronts_.begin())
                                                                      : 0);
    }
    // Comes after opened_ has changed, because preferredContentSize() depends on it. The popover
    // is resized only if it is showing this form.
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator; n && n->popover().get() == this)
        n->resizePopover(preferredContentSize());
    notifyChanged();
}

void PVFilterContent::pickFront(std::size_t index) {
    if (index >= fronts_.size())
        return;
    // Description and code come from the same entry and must be set together, since the form shows
    // one and request() sends both.
    frente_ = fronts_[index].description;
    codFrente_ = fronts_[index].code;
    notifyChanged();
}

void PVFilterContent::addHoreca(const PdvChannel& channel) {
    // The list is created with the first tick, so an unset value means the channels were never
    // touched. No duplicate check is made here; the sheet calls this only for a channel it shows
    // as unticked.
    if (!horecaSelected_)
        horecaSelected_.emplace();
    horecaSelected_->push_back(channel);
}

void PVFilterContent::removeHoreca(const PdvChannel& channel) {
    // Removing the last channel leaves an empty list, not an unset one.
    if (horecaSelected_)
        std::erase_if(*horecaSelected_, [&channel](const PdvChannel& c) { return sameChannel(c, channel); });
}

void PVFilterContent::updateSelected() {
    // The row shows how many channels are ticked, not their names: three ticks give "3", and
    // unticking them all gives "0". If no channel was ever ticked, the text stays as it was.
    if (horecaSelected_)
        canales_ = platform::u16(std::to_string(horecaSelected_->size()).c_str());
    notifyChanged();
}

// Passes the optional values on as they are, so the receiver can tell unset from empty. The
// manager's names go in for a GA user only, and the front's code only along with its description.
PdvFilterRequest PVFilterContent::request() const {
    PdvFilterRequest r;
    r.nombre = nombre_;
    r.localidad = localidad_;
    r.cp = cp_;
    r.calle = calle_;
    if (ga()) {
        r.nomGC = nomGC_;
        r.appGC = appGC_;
    }
    r.frente = frente_;
    if (frente_)
        r.codFrente = codFrente_;
    r.botella = botella_;
    r.horeca = horecaSelected_;
    return r;
}

void PVFilterContent::buscar() {
    auto self = shared_from_this();  // the list closes the popover, which may hold the last reference
    // request() is evaluated before startSearch() runs, so the search gets the form's values as
    // they were at the tap.
    if (delegate_)
        delegate_->startSearch(request());
}

void PVFilterContent::limpiar() {
    nombre_.reset();
    localidad_.reset();
    cp_.reset();
    frente_.reset();
    codFrente_.reset();
    calle_.reset();
    nomGC_.reset();
    appGC_.reset();
    horecaSelected_.reset();
    botella_.reset();
    // Reset along with the values, so that the form reports its height without the picker from
    // here on.
    opened_ = false;
    auto self = shared_from_this();  // the popover may hold the last reference
    // Called after the values are cleared, so a delegate that reads the form back finds it already
    // reset.
    if (delegate_)
        delegate_->resetFilters();
    notifyChanged();
    // Checked after resetFilters(), which may itself have closed or replaced the popover; a
    // popover with other content is left open.
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator; n && n->popover() == self)
        n->dismissPopover();
}

}  // namespace app
