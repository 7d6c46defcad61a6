/*
 * Lists, creates, changes and deletes the volume lines of one point of sale, and shows a report by
 * month whose figures can be dumped into those lines. XoVolumePotential owns the other parts: it
 * builds the lists from the store, gives copies to XoVTData and XoVTInforme for display, and
 * passes the totals to XoVPTotals. XoVPItem edits one line, opens XoVContainer for its pick lists,
 * and hands the result back through delegate calls. After a create, an update or a dump the main
 * screen rereads the store and then recomputes the totals. The changed_ flag remembers such edits
 * until dismissView synchronises them.
 */
#include "app/pdv/XoVolumePotential.h"

#include <algorithm>
#include <exception>

#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/VolumeTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/text/TextOps.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr ui::Color kBlue{0, 0, 255};
constexpr ui::Color kLightGrey{211, 211, 211};
constexpr ui::Color kBlack{0, 0, 0};

// Without an alerts object in the current context nothing is shown and `answer` is never called,
// so a step that waits for the answer, such as a deletion, does not take place.
void showAlert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons, std::int64_t tag,
               ui::AlertAnswer answer) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), std::move(buttons), tag}, std::move(answer));
}

// The values of `field` of `rows` in stored order, each once.
template <class Row>
std::vector<std::u16string> distinctValues(const std::vector<Row>& rows, std::u16string Row::*field,
                                           const std::function<bool(const Row&)>& keep) {
    // Pointers into the caller's rows are sorted instead of the rows themselves, so `rows` keeps
    // its order and must outlive this call. The strings returned are copies.
    std::vector<const Row*> kept;
    for (const auto& r : rows)
        if (keep(r))
            kept.push_back(&r);
    // The finder's order: by the attribute listed.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Row* a, const Row* b) { return platform::compareCodeUnits(a->*field, b->*field) < 0; });
    // Sorting has put equal values side by side, and the search of `out` keeps the first of each.
    // The result therefore comes out in code unit order of the field, whatever the order of the
    // rows.
    std::vector<std::u16string> out;
    for (const Row* r : kept)
        if (std::find(out.begin(), out.end(), r->*field) == out.end())
            out.push_back(r->*field);
    return out;
}

// Turns typed text with grouping points and a decimal comma into text with a decimal point:
// "1.234,5" becomes "1234.5".
std::u16string withoutGrouping(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text)
        if (c != u'.')
            out.push_back(c == u',' ? u'.' : c);
    return out;
}

// Reads the leading digits and stops at the first other character, so "2x" gives 2 and an empty
// text gives 0. The check on v comes before the multiplication and keeps the result at 1000009 or
// less, so the int cannot overflow.
int typeValue(std::u16string_view type) {
    int v = 0;
    for (char16_t c : type) {
        if (c < u'0' || c > u'9' || v > 100000)
            break;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Each byte becomes one code unit, with no decoding, which is exact for ASCII messages.
std::u16string what(const std::exception& e) {
    const std::string s = e.what();
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// The picker.

ui::Size XoVContainer::contentSize() const {
    // An empty list still needs 40 points, because cell() then shows one row saying that there are
    // no data.
    return {360, datos_.empty() ? 40 : kRowHeight * static_cast<double>(datos_.size())};
}

// A tap outside the values, such as on the row shown for an empty list, reports an empty entry,
// which XoVPItem::selectedObject ignores. The popover closes in either case, after the delegate
// has been told.
void XoVContainer::tapRow(ui::IndexPath path) {
    std::optional<std::u16string> entry;
    if (path.row >= 0 && path.row < static_cast<int>(datos_.size()))
        entry = datos_[static_cast<std::size_t>(path.row)];
    if (delegate_)
        delegate_->selectedObject(entry, tipo_);
    if (auto* n = navigator())
        n->dismissPopover();
}

ui::CellModel XoVContainer::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = datos_.empty() ? 40 : kRowHeight;
    if (datos_.empty()) {
        c.texts = {vol_t::kNoExistenDatos};
        c.selectable = false;
        return c;
    }
    // The row is not checked here: with a list that is not empty, callers must pass one from 0 to
    // its size less one.
    c.texts = {datos_[static_cast<std::size_t>(path.row)]};
    return c;
}

// The line editor.

XoVPItem::XoVPItem(int tipo, std::shared_ptr<PdvVolumeStore> store) : store_(std::move(store)), tipo_(tipo) {}

XoVPItem::XoVPItem(int tipo, int update, std::u16string volume, std::shared_ptr<PdvVolumeStore> store)
    : store_(std::move(store)), tipo_(tipo), update_(update), volume_(std::move(volume)) {}

// Title and button text follow the mode: the same screen serves as the sheet that changes one
// volume and as the form for a new line.
std::u16string XoVPItem::title() const {
    return isUpdate() ? vol_t::kModificarVolumen : vol_t::kNuevoRegistro;
}

std::u16string XoVPItem::rightButtonTitle() const {
    return isUpdate() ? vol_t::kModificar : vol_t::kCrear;
}

// The text returned is also the key the rest of the code compares: createItem stores it in the
// line, and XoVolumePotential tells competitor, parallel and distributor lines apart by it. An
// unknown type gives an empty text.
std::u16string XoVPItem::typeName(int tipo) {
    switch (tipo) {
        case kParalelo:
            return vol_t::kParalelo;
        case kFactDistribuidor:
            return vol_t::kFactDistribuidor;
        case kCompetencia:
            return vol_t::kCompetencia;
        default:
            return {};
    }
}

// Gives the values a row may take under the choices made so far. No value means that the row has
// no list, because no type is chosen yet or the row is not a picker; an empty list means that
// nothing matches the choices.
std::optional<std::vector<std::u16string>> XoVPItem::pickerList(int row) const {
    if (row == kRowTipo)
        return std::vector<std::u16string>{vol_t::kParalelo, vol_t::kFactDistribuidor, vol_t::kCompetencia};
    if (tipo_ == kNone)
        return std::nullopt;
    const std::u16string env = tEnvase_.value_or(u""), seg = segmento_.value_or(u""), mark = aMarca_.value_or(u"");
    // Competitor data come from two tables, so the choices form two separate pairs: the segment
    // narrows the marks, and the container narrows the formats. The segment list does not depend
    // on the container.
    if (tipo_ == kCompetencia) {
        const auto formats = store_->compFormats();
        const auto materials = store_->compMaterials();
        switch (row) {
            case kRowEnvase:
                return distinctValues<CompFormatRow>(formats, &CompFormatRow::container, [](auto&) { return true; });
            case kRowSegmento:
                return distinctValues<CompMatRow>(materials, &CompMatRow::segment, [](auto&) { return true; });
            case kRowMarca:
                return distinctValues<CompMatRow>(materials, &CompMatRow::mark,
                                                  [&](const CompMatRow& m) { return m.segment == seg; });
            case kRowFormato:
                return distinctValues<CompFormatRow>(formats, &CompFormatRow::format,
                                                     [&](const CompFormatRow& f) { return f.container == env; });
            default:
                return std::nullopt;
        }
    }
    // Own products come from one table, and each level narrows the next: container, then segment,
    // then mark, then format. A value offered at one level thus exists together with all those
    // chosen above it.
    const auto own = store_->ownCategories();
    switch (row) {
        case kRowEnvase:
            return distinctValues<OwnCategoryRow>(own, &OwnCategoryRow::container, [](auto&) { return true; });
        case kRowSegmento:
            return distinctValues<OwnCategoryRow>(own, &OwnCategoryRow::segment,
                                                  [&](const OwnCategoryRow& c) { return c.container == env; });
        case kRowMarca:
            return distinctValues<OwnCategoryRow>(own, &OwnCategoryRow::mark, [&](const OwnCategoryRow& c) {
                return c.container == env && c.segment == seg;
            });
        case kRowFormato:
            return distinctValues<OwnCategoryRow>(own, &OwnCategoryRow::format, [&](const OwnCategoryRow& c) {
                return c.container == env && c.segment == seg && c.mark == mark;
            });
        default:
            return std::nullopt;
    }
}

// Opens the picker for a row of a new line. In update mode only the volume can change, so taps do
// nothing.
void XoVPItem::tapRow(ui::IndexPath path) {
    const int row = path.row;
    if (isUpdate() || row == kRowVolumen || row < 0 || row > kRowVolumen)
        return;  // the volume field takes the focus in its view
    // A level opens only once the one above it is chosen, since its list would be filtered by an
    // empty text otherwise. The container row is not held back here: without a type it opens an
    // empty picker.
    if ((row == kRowSegmento && !tEnvase_) || (row == kRowMarca && !segmento_) || (row == kRowFormato && !aMarca_))
        return;
    const auto list = pickerList(row);
    auto picker = std::make_shared<XoVContainer>(list.value_or(std::vector<std::u16string>{}), row);
    picker->setDelegate(this);
    // The popover starts at the lower edge of the tapped row, or at its upper edge when the row
    // has no list. For row 2 that is 3 or 2 row heights.
    const double y = kRowHeight * (list ? row + 1 : row);
    if (auto* n = navigator())
        n->showPopover(picker, picker->contentSize(), shared_from_this(), ui::Rect{110, y, 250, 250});
}

// Receives the picker's value; `kind` is the row that was passed to the picker in tapRow. Choosing
// another value drops the choices below it, which were made from lists that may no longer hold;
// choosing the same value again keeps them.
void XoVPItem::selectedObject(const std::optional<std::u16string>& entry, int kind) {
    if (!entry)
        return;
    // Clears the given level and those below it. The comparisons need the row constants to rise in
    // the order container, segment, mark, format. A new segment calls this with kRowMarca, so mark
    // and format go and the container stays.
    const auto clearFrom = [&](int level) {
        if (level <= kRowEnvase)
            tEnvase_.reset();
        if (level <= kRowSegmento)
            segmento_.reset();
        if (level <= kRowMarca)
            aMarca_.reset();
        formato_.reset();
    };
    switch (kind) {
        case kRowTipo: {
            // Starting from the current type means that an entry matching none of the three names
            // changes nothing and clears nothing.
            int t = tipo_;
            if (*entry == vol_t::kParalelo)
                t = kParalelo;
            else if (*entry == vol_t::kFactDistribuidor)
                t = kFactDistribuidor;
            else if (*entry == vol_t::kCompetencia)
                t = kCompetencia;
            if (t != tipo_)
                clearFrom(kRowEnvase);
            tipo_ = t;
            break;
        }
        case kRowEnvase:
            if (tEnvase_ != entry)
                clearFrom(kRowSegmento);
            tEnvase_ = entry;
            break;
        case kRowSegmento:
            if (segmento_ != entry)
                clearFrom(kRowMarca);
            segmento_ = entry;
            break;
        case kRowMarca:
            if (aMarca_ != entry)
                formato_.reset();
            aMarca_ = entry;
            break;
        case kRowFormato:
            formato_ = entry;
            break;
        default:
            return;
    }
    notifyChanged();
}

// Finds what an edit put in by cutting off the start and the end that both texts share. From "125"
// to "1235" the prefix is "12" and the suffix "5", which leaves "3". A plain deletion leaves
// nothing and is accepted.
bool XoVPItem::acceptsVolumeEdit(std::u16string_view before, std::u16string_view after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The suffix may not reach back into the prefix, or repeated characters would be counted
    // twice. From "11" to "111" the prefix takes both old characters, the suffix stays 0 and the
    // inserted part is "1".
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::u16string_view inserted = after.substr(prefix, after.size() - prefix - suffix);
    if (inserted.empty())
        return true;
    return inserted.find_first_of(u"0123456789,") != std::u16string_view::npos;
}

void XoVPItem::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kVolumeField && acceptsVolumeEdit(volume_, text))
        volume_ = std::u16string(text);
    notifyChanged();  // a refused edit shows the text as it was
}

void XoVPItem::showMessage(std::u16string message) {
    showAlert(vol_t::kMensaje, std::move(message), {vol_t::kAceptar}, 0, nullptr);
}

// Confirms the editor in both modes. An update hands over the raw text and closes the sheet; a new
// line is checked for missing fields, matched to its catalogue rows and tested for a duplicate
// before the delegate gets it.
void XoVPItem::createItem() {
    const auto keep = shared_from_this();  // the owner drops its editor while handling the line
    if (isUpdate()) {
        if (delegate_)
            delegate_->updateItem(volume_);
        // The delegate has already let go of this sheet in updateItem; `keep` is what still makes
        // the members and the dismissal valid here.
        if (auto* n = navigator())
            n->dismiss(shared_from_this());
        return;
    }
    // A choice counts as filled only if it is set and its text is not empty, because a catalogue
    // row may carry an empty value.
    const auto filled = [](const OptText& t) { return t && !t->empty(); };
    if (tipo_ == kNone || !filled(tEnvase_) || !filled(segmento_) || !filled(aMarca_) || !filled(formato_) ||
        volume_.empty()) {
        showMessage(vol_t::kTodosLosCampos);
        return;
    }
    VolLine line;
    line.tipo = typeName(tipo_);
    line.volumen = withoutGrouping(volume_);
    // The texts chosen are turned back into catalogue rows, as the store needs their category ids.
    // The first match wins. A competitor line needs two rows, one for container and format and one
    // for segment and mark; what finds no match stays unset in the line.
    if (tipo_ == kCompetencia) {
        for (const auto& f : store_->compFormats())
            if (f.container == *tEnvase_ && f.format == *formato_) {
                line.dataF = f;
                break;
            }
        for (const auto& m : store_->compMaterials())
            if (m.segment == *segmento_ && m.mark == *aMarca_) {
                line.dataM = m;
                break;
            }
    } else {
        for (const auto& c : store_->ownCategories())
            if (c.container == *tEnvase_ && c.segment == *segmento_ && c.mark == *aMarca_ && c.format == *formato_) {
                line.data = c;
                break;
            }
    }
    if (!delegate_)
        return;
    // The test for duplicates must come after the lookup, since the delegate compares category ids
    // and not the texts. On a duplicate the editor stays open with its fields as they were.
    if (tipo_ == kCompetencia ? delegate_->compExiste(line) : delegate_->propExiste(line)) {
        showMessage(vol_t::kLineaExiste);
        return;
    }
    delegate_->createItem(line);
}

// Empties the form and leaves it open. The type goes too, so the container row turns grey again.
void XoVPItem::clearItem() {
    volume_.clear();
    tEnvase_.reset();
    segmento_.reset();
    aMarca_.reset();
    formato_.reset();
    tipo_ = kNone;
    notifyChanged();
}

void XoVPItem::cancel() {
    const auto keep = shared_from_this();  // the owner drops its editor while handling the cancel
    // A new line's editor is held by its owner and is not presented through the navigator, so the
    // owner's cancel() is enough to remove it. The update sheet was presented and has to be
    // dismissed.
    if (!isUpdate()) {
        if (delegate_) {
            delegate_->cancel();
            delegate_->cancelSelectedPath();
        }
        return;
    }
    if (delegate_)
        delegate_->cancelSelectedPath();
    if (auto* n = navigator())
        n->dismiss(shared_from_this());
}

ui::CellModel XoVPItem::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    c.textColor = XoColorSelector::colorForTitleInk();
    c.font = XoColorSelector::fontForTextWithSize(20);
    c.detailColor = kBlack;
    ui::TextFieldModel field;
    field.id = kVolumeField;
    field.text = volume_;
    field.alignment = ui::TextAlignment::right;
    field.font = XoColorSelector::fontForTextWithSize(14);
    field.textColor = kBlack;
    field.frame = {202, 0, 190, 50};
    // The update sheet shows the volume field whatever the row, since type and category of an
    // existing line cannot be changed.
    if (isUpdate()) {
        c.texts = {vol_t::kRowVolumenUpdate, u""};
        c.field = field;
        return c;
    }
    // Grey marks a row whose upper level is still missing. Because selectedObject clears the lower
    // levels with the upper ones, testing the level itself and the one right above it is enough.
    const auto grey = [&](bool g) {
        if (g)
            c.textColor = kLightGrey;
    };
    switch (path.row) {
        case kRowTipo:
            c.texts = {vol_t::kRowTipo, typeName(tipo_)};
            break;
        case kRowEnvase:
            c.texts = {vol_t::kRowEnvase, tEnvase_.value_or(u"")};
            grey(!tEnvase_ && tipo_ == kNone);
            break;
        case kRowSegmento:
            c.texts = {vol_t::kRowSegmento, segmento_.value_or(u"")};
            grey(!segmento_ && !tEnvase_);
            break;
        case kRowMarca:
            c.texts = {vol_t::kRowMarca, aMarca_.value_or(u"")};
            grey(!aMarca_ && !segmento_);
            break;
        case kRowFormato:
            c.texts = {vol_t::kRowFormato, formato_.value_or(u"")};
            grey(!formato_ && !aMarca_);
            break;
        default:
            c.texts = {vol_t::kRowVolumen, u""};
            c.field = field;
            break;
    }
    return c;
}

// The data list.

XoVTData::XoVTData(std::vector<VolOwnRow> propias, std::vector<VolCompRow> comp, std::shared_ptr<PdvVolumeStore> store)
    : store_(std::move(store)), propias_(std::move(propias)), comp_(std::move(comp)) {
    // The catalogues are read once, here. updateData replaces just the lines, so a catalogue
    // changed in the store later is not seen by this list.
    own_ = store_->ownCategories();
    formats_ = store_->compFormats();
    materials_ = store_->compMaterials();
}

void XoVTData::updateData(std::vector<VolOwnRow> propias, std::vector<VolCompRow> comp) {
    propias_ = std::move(propias);
    comp_ = std::move(comp);
}

// Type 1 is the distributor's; any other number, including the 0 that typeValue gives for text
// without leading digits, is shown as parallel.
std::u16string XoVTData::createStringForType(int type) {
    return type == 1 ? vol_t::kFacturadoDistribuidor : vol_t::kParalelo;
}

// Builds the six texts of a row: type, container, segment, mark, format and litres. Own lines come
// first and competitor lines follow. With 3 own and 2 competitor lines, row 3 is the first
// competitor line and row 5 gives blank columns.
XoVTData::Columns XoVTData::columns(int row) const {
    Columns out;
    if (row < 0)
        return out;
    const auto r = static_cast<std::size_t>(row);
    const auto vol = [](const std::optional<double>& v) { return formatLitres(v ? static_cast<float>(*v) : 0.0F); };
    if (r < propias_.size()) {
        const auto& line = propias_[r];
        out.texts[0] = createStringForType(typeValue(line.type));
        // A line whose category is not in the catalogue keeps its row, with type and volume but
        // with texts 1 to 4 blank.
        for (const auto& c : own_)
            if (c.categoryId == line.catProp) {
                out.texts[1] = c.container;
                out.texts[2] = c.segment;
                out.texts[3] = c.mark;
                out.texts[4] = c.format;
                break;
            }
        out.texts[5] = vol(line.vol);
        return out;
    }
    // The subtraction cannot wrap, because rows below propias_.size() have returned already.
    if (r - propias_.size() >= comp_.size())
        return out;
    const auto& line = comp_[r - propias_.size()];
    out.competitor = true;
    out.texts[0] = vol_t::kCompetencia;
    // A competitor line carries two ids: the format id supplies container and format, the material
    // id segment and mark. Either half can stay blank on its own.
    for (const auto& f : formats_)
        if (f.categoryId == line.catFormat) {
            out.texts[1] = f.container;
            out.texts[4] = f.format;
            break;
        }
    for (const auto& m : materials_)
        if (m.categoryId == line.catMat) {
            out.texts[2] = m.segment;
            out.texts[3] = m.mark;
            break;
        }
    out.texts[5] = vol(line.vol);
    return out;
}

bool XoVTData::isSelected(int row) const {
    return selected_ && std::find(selected_->begin(), selected_->end(), row) != selected_->end();
}

// Outside edit mode a tap opens the line for change; in edit mode it marks or unmarks the row.
// Marks are row numbers over both lists together, so they hold only for the present order of the
// lines, and deleteFor clears them after removing any.
void XoVTData::tapRow(int row) {
    if (!editing_) {
        if (delegate_)
            delegate_->editDataAtPath(row);
        return;
    }
    if (!selected_)
        selected_.emplace();
    const auto it = std::find(selected_->begin(), selected_->end(), row);
    if (it != selected_->end())
        selected_->erase(it);  // only the first stored path of the row
    else
        selected_->push_back(row);
}

ui::CellModel XoVTData::cell(ui::IndexPath path) const {
    const auto cols = columns(path.row);
    ui::CellModel c;
    c.height = kRowHeight;
    c.texts = {cols.texts[0], cols.texts[5]};
    if (cols.competitor)
        c.textColor = kBlue;
    c.selected = isSelected(path.row);
    return c;
}

// The totals panel.

std::u16string XoVPTotals::rightButtonTitle() const {
    // isOpen_ is true while the panel is collapsed: the button then offers to show it, and
    // changeViewSize receives the same flag as `collapsed`. Read the flag that way wherever it is
    // tested.
    return isOpen_ ? vol_t::kMostrar : vol_t::kOcultar;
}

void XoVPTotals::changeSize() {
    isOpen_ = !isOpen_;
    if (delegate_)
        delegate_->changeViewSize(isOpen_);
}

// The number of figures decides the layout: three are own, competitor and total litres, and one is
// the report's total. Any other number gives no rows.
std::vector<XoVPTotals::Row> XoVPTotals::rows() const {
    if (data_.size() == 3)
        return {{vol_t::kTotalPropias, data_[0], false},
                {vol_t::kTotalCompetencia, data_[1], true},
                {vol_t::kTotalLitros, data_[2], false}};
    if (data_.size() == 1)
        return {{vol_t::kTotalLitros, data_[0], false}};
    return {};
}

ui::CellModel XoVPTotals::cell(ui::IndexPath path) const {
    const auto all = rows();
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    if (path.row < 0 || path.row >= static_cast<int>(all.size()))
        return c;
    const auto& r = all[static_cast<std::size_t>(path.row)];
    c.texts = {r.title, r.value};
    c.textColor = r.blue ? kBlue : XoColorSelector::colorForTitleInk();
    c.detailColor = r.blue ? kBlue : XoColorSelector::colorForText();
    return c;
}

// The monthly report.

XoVTInforme::XoVTInforme(std::vector<VolAccumRow> datos, std::u16string pdvKey, std::shared_ptr<PdvVolumeStore> store)
    : pdvKey_(std::move(pdvKey)) {
    // The store is read here and not kept, so the report shows the figures as they were when the
    // screen loaded.
    own_ = store->ownCategories();
    // Ordering has to come before the loop, because distinc_ takes the categories in the order in
    // which they first appear and that becomes the row order on screen. opened_ grows in step with
    // it, so one index serves both.
    datos_ = orderAccumRows(datos, own_);
    for (const auto& r : datos_)
        if (std::find(distinc_.begin(), distinc_.end(), r.categoryId) == distinc_.end()) {
            distinc_.push_back(r.categoryId);
            opened_.push_back(false);
        }
}

// Months run from 1 to 12 and are stored from 0, so month 3 reads months[2]. No value is returned
// for a month out of range or a category without a row.
std::optional<double> XoVTInforme::volumeForMonth(int month, std::u16string_view category) const {
    if (month < 1 || month > 12)
        return std::nullopt;
    for (const auto& r : datos_)
        if (r.categoryId == category)
            return r.months[static_cast<std::size_t>(month - 1)];
    return std::nullopt;
}

// Adds up all rows of the category, since the same category may occur more than once in datos_
// while distinc_ lists it once.
float XoVTInforme::calculateTotalForCate(std::u16string_view category) const {
    float sum = 0;
    for (const auto& r : datos_)
        if (r.categoryId == category)
            sum += accumSum(r);
    return sum;
}

float XoVTInforme::calculateTotal() const {
    float sum = 0;
    for (const auto& r : datos_)
        sum += accumSum(r);
    return sum;
}

// Keeps the column order of XoVTData::columns, with the category's total in the last place. A
// category missing from the catalogue leaves texts 1 to 4 blank and still shows its litres.
std::array<std::u16string, 6> XoVTInforme::columns(int row) const {
    std::array<std::u16string, 6> out;
    if (row < 0 || row >= static_cast<int>(distinc_.size()))
        return out;
    const auto& key = distinc_[static_cast<std::size_t>(row)];
    out[0] = vol_t::kFacturadoDistribuidor;
    for (const auto& c : own_)
        if (c.categoryId == key) {
            out[1] = c.container;
            out[2] = c.segment;
            out[3] = c.mark;
            out[4] = c.format;
            break;
        }
    out[5] = formatLitres(calculateTotalForCate(key));
    return out;
}

std::array<std::u16string, 12> XoVTInforme::monthTexts(int row) const {
    std::array<std::u16string, 12> out;
    if (row < 0 || row >= static_cast<int>(distinc_.size()))
        return out;
    const auto& key = distinc_[static_cast<std::size_t>(row)];
    // A month without a figure gets its own text, so it can be told from a month whose volume is
    // zero.
    for (int m = 1; m <= 12; ++m) {
        const auto v = volumeForMonth(m, key);
        out[static_cast<std::size_t>(m - 1)] = v ? formatLitres(*v) : std::u16string(vol_t::kSinValor);
    }
    return out;
}

// Flips the row between its closed and open height; the flags are per category, so several rows
// can be open at once.
void XoVTInforme::tapRow(int row) {
    if (row >= 0 && row < static_cast<int>(opened_.size()))
        opened_[static_cast<std::size_t>(row)] = !opened_[static_cast<std::size_t>(row)];
}

ui::CellModel XoVTInforme::cell(ui::IndexPath path) const {
    const auto cols = columns(path.row);
    ui::CellModel c;
    c.height = isOpen(path.row) ? kOpenHeight : kClosedHeight;
    c.texts = {cols[0], cols[5]};
    c.selectable = false;
    return c;
}

// The editor.

XoVolumePotential::XoVolumePotential(std::u16string pdvKey, std::shared_ptr<PdvVolumeStore> store)
    : pdvKey_(std::move(pdvKey)), store_(store ? std::move(store) : volumeStoreOrKolva()) {}

void XoVolumePotential::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"");
}

void XoVolumePotential::viewDidLoad() {
    viewStatus_ = 0;
    // What cannot be read opens empty, with nothing to dump over the stored lines, and the rep is told.
    const bool read = readOrSay(u"los volúmenes de " + pdvKey_, [this] {
        const auto name = store_->pdvName(pdvKey_);
        title_ = name ? platform::format(vol_t::kTitleFor, *name) : std::u16string(vol_t::kTitle);
        // lists_ has to be filled before data_, which is built with copies of its lines.
        lists_ = buildVolumeLists(*store_, pdvKey_);
        data_ = std::make_unique<XoVTData>(lists_.dProp, lists_.dComp, store_);
        accum_.clear();
        // Rows without a category are left out of the report, of its total and of the test that
        // decides whether the dump button is hidden.
        for (auto& r : store_->accumRows(pdvKey_))
            if (!r.categoryId.empty())
                accum_.push_back(std::move(r));
        informe_ = std::make_unique<XoVTInforme>(accum_, pdvKey_, store_);
    });
    // A read may fail halfway, with the title or the lists already set, so all of it is put back
    // to empty here. Both paths leave data_ and informe_ built, which the code below relies on.
    if (!read) {
        title_ = vol_t::kTitle;
        lists_ = VolumeLists{};
        accum_.clear();
        data_ = std::make_unique<XoVTData>(store_);
        informe_ = std::make_unique<XoVTInforme>(pdvKey_);
    }
    // From here on the steps are common to both outcomes. The totals are taken from lists_, and
    // the delegates are set on the objects just created.
    totalForProp_ = dataTotals(lists_);
    totals_ = std::make_unique<XoVPTotals>(totalForProp_);
    totals_->setDelegate(this);
    data_->setDelegate(this);
    totalForAccum_ = {totalAccum(accum_)};
    dumpHidden_ = accum_.empty();
    notifyChanged();
}

void XoVolumePotential::viewDidDisappear() {
    XoSettingController::removeLastController();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
}

// viewStatus_ is 0 for the data list and 1 for the report; the button names the view that a tap
// leads to.
std::u16string XoVolumePotential::rightButtonTitle() const {
    return viewStatus_ == 0 ? vol_t::kInformeVentas : vol_t::kTitle;
}

std::u16string XoVolumePotential::deleteButtonTitle() const {
    return editing() ? vol_t::kBorrarSeleccion : vol_t::kEliminar;
}

// In edit mode the create and delete buttons move left, which frees the place at the right edge
// for the cancel button; that one has the position the delete button has outside edit mode.
ui::Rect XoVolumePotential::createButtonFrame() const {
    return {kViewSize.width - 215 - (editing() ? kEditShift : 0), 80, 100, 30};
}

ui::Rect XoVolumePotential::deleteButtonFrame() const {
    return editing() ? ui::Rect{kViewSize.width - 110 - kEditShift, 80, 150, 30}
                     : ui::Rect{kViewSize.width - 110, 80, 100, 30};
}

ui::Rect XoVolumePotential::cancelButtonFrame() const {
    return {kViewSize.width - 110, 80, 100, 30};
}

ui::Rect XoVolumePotential::dumpButtonFrame() const {
    return {kViewSize.width - 150, 80, 140, 30};
}

ui::Rect XoVolumePotential::dataFrame() const {
    return {10, 150, kViewSize.width - 20, kViewSize.height - 320 + dataGrowth_};
}

ui::Rect XoVolumePotential::reportFrame() const {
    return {10, 100, kViewSize.width - 20, kViewSize.height - 200};
}

// A positive offset moves the top down and shortens the panel by the same amount, so its bottom
// stays on the edge of the view: with 90 the top is at height - 80 and the height is 80. A
// negative offset moves the panel up at its full 170.
ui::Rect XoVolumePotential::totalsFrame() const {
    return {0, kViewSize.height - 170 + totalsOffset_, kViewSize.width, 170 - std::max(0.0, totalsOffset_)};
}

void XoVolumePotential::dismissView() {
    // Synchronising runs only if something changed. An error is logged and does not keep the
    // screen open, and the flag is cleared either way.
    if (changed_) {
        // The changed lines travel with the point of sale's own change, as the section screens' do.
        try {
            sincronizarDatosPDV(*sectionStore(), pdvKey_);
        } catch (const std::exception& e) {
            objectlayer::MBOLogger::withLevel(4, __FILE__, __LINE__, vol_t::kErrorOperacion, what(e));
        }
        changed_ = false;
    }
    if (auto* n = navigator())
        n->dismiss(shared_from_this());
    if (master_)
        master_->cancelarCuadroMando();
}

// Switches between list and report. The report has one total where the list has three, so an
// expanded panel goes 90 points down on the way in and 90 up on the way back; a collapsed one is
// not moved.
void XoVolumePotential::changeDataView() {
    if (!totals_)
        return;
    if (viewStatus_ == 0) {
        viewStatus_ = 1;
        dumpHidden_ = false;  // once the report is shown the dump button is there
        totals_->updateTotals(totalForAccum_);
        if (!totals_->isOpen())
            totalsOffset_ += 90;
    } else {
        viewStatus_ = 0;
        updateTotals();
        if (!totals_->isOpen())
            totalsOffset_ -= 90;
    }
    notifyChanged();
}

void XoVolumePotential::createNewItem() {
    createIt_ = std::make_shared<XoVPItem>(viewStatus_, store_);
    createIt_->setDelegate(this);
    notifyChanged();
}

void XoVolumePotential::cancel() {
    createIt_.reset();
    notifyChanged();
}

void XoVolumePotential::createItem(const VolLine& line) {
    // The editor goes first: it called us, so it stays alive until it returns.
    const auto editor = std::move(createIt_);
    const platform::Decimal vol = decimalValue(line.volumen);
    if (line.tipo == vol_t::kCompetencia) {
        // A level combination without hierarchy rows would make a line the lists never show: nothing is created.
        if (line.dataF && line.dataM)
            store_->createComp(pdvKey_, line.dataF->categoryId, line.dataM->categoryId, vol);
    } else if (line.data) {
        store_->createOwn(pdvKey_, line.tipo == vol_t::kParalelo ? kVolTypeParallel : kVolTypeDistributor,
                          line.data->categoryId, vol);
    }
    changed_ = true;
    refreshLists();
    updateTotals();
    notifyChanged();
}

// Both ids must match: the same format with another material is a different line. The check uses
// lists_, as last read from the store.
bool XoVolumePotential::compExiste(const VolLine& line) {
    const std::u16string f = line.dataF ? line.dataF->categoryId : u"";
    const std::u16string m = line.dataM ? line.dataM->categoryId : u"";
    return std::any_of(lists_.dComp.begin(), lists_.dComp.end(),
                       [&](const VolCompRow& r) { return r.catFormat == f && r.catMat == m; });
}

// One category may have a parallel and a distributor line at once, so only a line of the same kind
// counts. `other` is the number of the opposite kind: for a new parallel line it is 1, and a
// stored row of the category with type 2 makes it a duplicate while one with type 1 does not.
bool XoVolumePotential::propExiste(const VolLine& line) {
    const std::u16string cat = line.data ? line.data->categoryId : u"";
    const int other = line.tipo == vol_t::kParalelo ? 1 : 2;
    return std::any_of(lists_.dProp.begin(), lists_.dProp.end(),
                       [&](const VolOwnRow& r) { return r.catProp == cat && typeValue(r.type) != other; });
}

// Takes a row as numbered by the data list, own lines first. Kind, id and state are remembered
// here because the sheet hands back nothing but the volume text, and updateItem needs them to find
// the line.
void XoVolumePotential::editDataAtPath(int row) {
    if (!data_ || row < 0)
        return;
    const auto r = static_cast<std::size_t>(row);
    std::optional<double> vol;
    if (r < lists_.dProp.size()) {
        selectedKind_ = VolLineKind::own;
        selectedId_ = lists_.dProp[r].id;
        selectedState_ = lists_.dProp[r].state;
        vol = lists_.dProp[r].vol;
    } else if (r - lists_.dProp.size() < lists_.dComp.size()) {
        const auto& line = lists_.dComp[r - lists_.dProp.size()];
        selectedKind_ = VolLineKind::comp;
        selectedId_ = line.id;
        selectedState_ = line.state;
        vol = line.vol;
    } else {
        return;
    }
    updateSheet_ = std::make_shared<XoVPItem>(viewStatus_, 1, volumeEditText(vol), store_);
    updateSheet_->setDelegate(this);
    const ui::Size size = viewStatus_ == 1 ? ui::Size{400, 340} : kUpdateSheet;
    if (auto* n = navigator())
        n->present(updateSheet_, ui::Presentation::formSheet(size, ui::ModalTransition::crossDissolve));
}

void XoVolumePotential::updateItem(const std::u16string& volume) {
    // Without a line chosen by editDataAtPath there is nothing to write to. The choice is reset at
    // the end, so a second call for the same sheet changes nothing.
    if (!selectedKind_)
        return;
    std::u16string text;
    for (char16_t c : volume)
        text.push_back(c == u',' ? u'.' : c);
    // An emptied field is taken as a volume of zero; the line itself stays.
    if (text.empty())
        text = u"0";
    const platform::Decimal vol = decimalValue(text);
    const VolLineKind kind = *selectedKind_;
    try {
        // Lines still pending go to updateCore, the others to updateVolume. An updateVolume that
        // throws is logged right here and not repeated, while an updateCore that throws is tried
        // once more below.
        if (selectedState_.pending) {
            store_->updateCore(kind, selectedId_, vol);
        } else {
            try {
                store_->updateVolume(kind, selectedId_, vol);
            } catch (const std::exception& e) {
                objectlayer::MBOLogger::withLevel(4, __FILE__, __LINE__, vol_t::kErrorOperacion, what(e));
            }
        }
    } catch (const std::exception& e) {
        objectlayer::MBOLogger::withLevel(4, __FILE__, __LINE__, vol_t::kErrorVolumen, what(e));
        try {
            store_->updateCore(kind, selectedId_, vol);
        } catch (const std::exception& again) {
            // The row keeps what it had; the lists below show it.
            objectlayer::MBOLogger::withLevel(4, __FILE__, __LINE__, vol_t::kErrorVolumen, what(again));
        }
    }
    // The lists are read again even after a failure, so the screen shows what the store holds and
    // not what was typed. Totals come after the lists because they are computed from them.
    changed_ = true;
    refreshLists();
    updateTotals();
    selectedKind_.reset();
    updateSheet_.reset();
    notifyChanged();
}

void XoVolumePotential::changeViewSize(bool collapsed) {
    // The panel moved by its own distance; the data list takes 120 points more or less.
    totalsOffset_ += collapsed ? totals_->distance() : -totals_->distance();
    dataGrowth_ += collapsed ? 120 : -120;
    notifyChanged();
}

// lists_ and the copy in data_ must hold the same lines in the same order: editDataAtPath receives
// a row of data_ and looks it up in lists_. Whatever changes one has to update the other.
void XoVolumePotential::refreshLists() {
    lists_ = buildVolumeLists(*store_, pdvKey_);
    if (data_)
        data_->updateData(lists_.dProp, lists_.dComp);
}

void XoVolumePotential::updateTotals() {
    if (totals_)
        totals_->updateTotals(dataTotals(lists_));
}

void XoVolumePotential::alert(std::u16string message, std::vector<std::u16string> buttons, std::int64_t tag,
                              ui::AlertAnswer answer) {
    showAlert(vol_t::kMensaje, std::move(message), std::move(buttons), tag, std::move(answer));
}

void XoVolumePotential::deleteItem() {
    if (viewStatus_ != 0 || !data_)
        return;
    if (data_->propias().empty() && data_->comp().empty()) {
        alert(vol_t::kNoHayLineas, {vol_t::kAceptar}, 0, nullptr);
        return;
    }
    // The first tap only turns on edit mode, so that rows can be marked; the next one asks for
    // confirmation.
    if (!data_->isEditing()) {
        data_->setEditing(true);
        notifyChanged();
        return;
    }
    // selectedPath() has no value until a row has been tapped in edit mode, which counts as 0. The
    // alert appears even then.
    const auto count = static_cast<unsigned long>(data_->selectedPath() ? data_->selectedPath()->size() : 0);
    // The alert may outlive the screen. A weak pointer neither keeps the screen alive nor leaves
    // the answer with a dangling one; if the screen is gone, the answer does nothing.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    alert(platform::format(vol_t::kSeEliminaran, count), {vol_t::kCancelar, vol_t::kAceptar}, 0, [weak](int button) {
        if (auto self = std::dynamic_pointer_cast<XoVolumePotential>(weak.lock()))
            self->answerDeleteAlert(button);
    });
}

void XoVolumePotential::answerDeleteAlert(int button) {
    if (viewStatus_ != 0)
        return;
    // The index follows the order of the button texts given to the alert: 0 cancels, 1 accepts.
    if (button == 1)
        deleteFor();
    else
        cancelDeleteFor();
}

void XoVolumePotential::cancelDeleteItem() {
    if (viewStatus_ == 0)
        cancelDeleteFor();
}

void XoVolumePotential::cancelDeleteFor() {
    if (!data_)
        return;
    data_->setEditing(false);
    data_->clearSelection();
    notifyChanged();
}

// Removes the marked lines one by one, from the store first and then from data_'s vectors, and
// finally copies the vectors back to lists_. Precondition: data_ exists.
void XoVolumePotential::deleteFor() {
    std::vector<int> rows = data_->selectedPath().value_or(std::vector<int>{});
    data_->setEditing(false);
    // Rows are kept in the order of the taps. The index correction below subtracts the lines
    // already removed, which is right only if all of those lay before the current one, hence the
    // ascending order.
    std::sort(rows.begin(), rows.end());
    auto& own = data_->propias();
    auto& comp = data_->comp();
    // Taken before anything is erased, as the rows still carry their original numbers: r < n tells
    // own lines from competitor lines even after own has shrunk.
    const int n = static_cast<int>(own.size());
    int removed = 0;
    try {
        for (const int r : rows) {
            if (r < n) {
                const int at = r - removed;
                if (at < 0 || at >= static_cast<int>(own.size()))
                    continue;
                const auto& line = own[static_cast<std::size_t>(at)];
                // A pending own line that was updated is deleted like a stored one; another
                // pending line has its pending change cancelled. If it is already pending
                // deletion, the store is left alone and the line just leaves the list.
                if (line.state.pending) {
                    if (line.state.updated)
                        store_->deleteLine(VolLineKind::own, line.id);
                    else if (!line.state.deleted)
                        store_->cancelPending(VolLineKind::own, line.id);
                } else {
                    store_->deleteLine(VolLineKind::own, line.id);
                }
                // Erasing comes after the store call, so a line whose call throws stays in the
                // list. `line` refers into the vector and must not be used after this.
                own.erase(own.begin() + at);
                ++removed;
            } else {
                // `removed` counts erased lines of both lists, so the base grows with each
                // competitor line removed. With 3 own lines and rows 1, 3, 4: row 1 leaves own at
                // 2; row 3 has base 1 + 2 = 3 and erases comp[0]; row 4 has base 2 + 2 = 4 and
                // again erases comp[0], which was the second one.
                const int base = removed + static_cast<int>(own.size());
                const int at = r - base;
                if (at < 0 || at >= static_cast<int>(comp.size()))
                    continue;
                const auto& line = comp[static_cast<std::size_t>(at)];
                if (line.state.pending)
                    store_->cancelPending(VolLineKind::comp, line.id);
                else
                    store_->deleteLine(VolLineKind::comp, line.id);
                comp.erase(comp.begin() + at);
                ++removed;
            }
        }
    } catch (const std::exception& e) {
        // An error ends the loop. Lines removed before it stay removed, and the code below still
        // brings lists_ and the totals into line with that.
        objectlayer::MBOLogger::withLevel(4, __FILE__, __LINE__, vol_t::kExcepcionBorrar, what(e));
    }
    // An earlier change must survive a deletion that removed nothing, hence the or.
    changed_ = changed_ || removed > 0;
    data_->clearSelection();
    lists_.dProp = own;
    lists_.dComp = comp;
    updateTotals();
    notifyChanged();
}

void XoVolumePotential::showConfirmationForDumpData() {
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    alert(vol_t::kConfirmarVolcado, {vol_t::kCancelar, vol_t::kAceptar}, kDumpTag, [weak](int button) {
        if (button != 1)
            return;
        if (auto self = std::dynamic_pointer_cast<XoVolumePotential>(weak.lock()))
            self->dumpData();
    });
}

// The lists are reread before the view is switched, because changeDataView computes the list's
// totals from lists_ when it leaves the report.
void XoVolumePotential::dumpData() {
    dumpAccumulated(*store_, pdvKey_);
    changed_ = true;
    refreshLists();
    updateTotals();
    changeDataView();
}

void registerVolumeScreens(PdvDetailServices& services) {
    XoVolumePotential::registerClass();
    // Each request for this key builds a new screen for the point of sale given, with no store
    // argument.
    services.screens[pdv_screens::kVolumePotential] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<XoVolumePotential>(key);
    };
}

}  // namespace app
