/*
 * Shows one commercial-terms line as a table of fields, to be viewed, modified or created,
 * together with the popover that offers the choices for a field. For a new line a tap goes through
 * touchRow, which builds a list and remembers the rows behind it, and the popover hands the chosen
 * index back to selectedObject. The choices form a chain from container to segment, brand group,
 * format and material, and a change high in the chain clears what hangs below it. Discount, unit
 * and threshold together give the policy state, so a change to one of them has to be followed by
 * getUmbral or calculaEstado. The finished values leave through the delegate; nothing is stored
 * here.
 */
#include "app/dashboards/XoCTItem.h"

#include <cmath>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/XoCTRules.h"
#include "app/shell/AppContext.h"
#include "app/shell/BuildVariant.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSettingController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// tableHeight and the popover anchor in tapRow use this 50 as a literal, so a new row height has
// to be changed there too.
constexpr double kItemRowHeight = 50;
constexpr double kItemCommentHeight = 100;
// The comment row: "Comentario:" on a line of its own at the top, the box under it (beside it, the box's text would
// be drawn over the title's end).
constexpr double kItemCommentTitleHeight = 30;
// The box starts under the title at 30 and is 100 - 30 - 5 = 65 high, so it ends at 95 and leaves
// a margin of 5 before the row's end.
constexpr ui::Rect kItemCommentBox{10, kItemCommentTitleHeight, XoCTItem::kWidth - 20,
                                   kItemCommentHeight - kItemCommentTitleHeight - 5};
constexpr ui::Color kItemRed = ui::Color::rgb(255, 0, 0);
constexpr ui::Color kItemGreen = ui::Color::rgb(0, 128, 0);
constexpr char16_t kItemUnitsShort[] = u"Nº de unidades solicitadas\nal distribuidor:";

bool itemIsGA() {
    return AppContext::current().variant.userRole == variant::kRoleGA;
}

}  // namespace

// The 45 per text is the cell height XoCTContainer uses, so four choices give a popover 180 high.
// An empty list still gets 40 for its "No existen datos" row.
ui::Size CTChoiceList::popoverSize() const {
    return {360, texts.empty() ? 40.0 : 45.0 * static_cast<double>(texts.size())};
}

XoCTItem::XoCTItem(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    makeFields();
}

// Fills the screen from a stored line. The line is moved into item_ as the last step, because
// every statement before it still reads from it. A product or type the store does not know leaves
// its text unset, and without a type both date rows and the discount box stay hidden.
XoCTItem::XoCTItem(Mode mode, CTLine line, std::u16string pdvKey) : mode_(mode), pdvKey_(std::move(pdvKey)) {
    auto store = XoCTStore::current();
    if (auto m = store->material(line.productId))
        material_ = m->productDesc;
    tipoObj_ = store->discountType(line.discountType);
    if (tipoObj_)
        tipo_ = tipoObj_->discountDesc;
    estado_ = ct::policyState(line.discount, line.threshold);
    // The view mode shows the stored values without sign, 2 decimals; the units without decimals.
    if (line.discount)
        discount_ = formatNumber(line.discount->isNegative() ? -*line.discount : *line.discount, 2);
    else
        discount_ = u"";
    units_ = line.orderCuant ? formatNumber(*line.orderCuant, 0) : u"";
    comment_ = line.comments.value_or(u"");
    item_ = std::move(line);
}

// The GA role is read-only in each mode, even for a new line. discountEnabled, typeInField and
// cell therefore test for newLine before they let this answer lock a field.
bool XoCTItem::isReadOnly() const {
    return itemIsGA() || mode_ == Mode::view;
}

std::u16string XoCTItem::navigationTitle() const {
    return mode_ == Mode::newLine ? u"Nuevo registro" : u"Condición Comercial";
}

std::optional<std::u16string> XoCTItem::rightButton() const {
    if (mode_ == Mode::view)
        return std::nullopt;
    return mode_ == Mode::modify ? u"Modificar" : u"Crear";
}

std::u16string XoCTItem::bottomButton() const {
    return isReadOnly() ? u"Cerrar" : u"Cancelar";
}

// For a stored line the first four rows are hidden. What stays is six rows of 50 and the comment
// row of 100, which makes 400; each date row shown adds 50, so a type that asks for both dates
// gives 500.
double XoCTItem::tableHeight() const {
    if (mode_ == Mode::newLine)
        return 600;
    return 400 + (showStartDate() ? 50 : 0) + (showEndDate() ? 50 : 0);
}

bool XoCTItem::showStartDate() const {
    // A type without a date rule ("X" or "-") and without a default date asks for the date like "-" does.
    return tipoObj_ && tipoObj_->actInitDate != u"X" && !tipoObj_->defInitDate;
}

// Stricter than the start date: only "-" asks for an end date. With another value the row stays
// hidden and the end date may remain empty, which completeNewLine accepts.
bool XoCTItem::showEndDate() const {
    return tipoObj_ && tipoObj_->actFinDate == u"-" && !tipoObj_->defFinDate;
}

// A stored line carries its material but not the four choices that led to it, so those rows appear
// for a new line only.
bool XoCTItem::rowShown(int row) const {
    if (mode_ != Mode::newLine && row <= rowFormato)
        return false;
    if (row == rowInicio)
        return showStartDate();
    if (row == rowFin)
        return showEndDate();
    return row >= 0 && row < rowCount;
}

// A default discount above zero is imposed by the type and locks the field. A default of zero or
// none leaves the discount to be typed.
bool XoCTItem::fixedDiscount() const {
    return mode_ == Mode::newLine && tipoObj_ && tipoObj_->defDiscount &&
           *tipoObj_->defDiscount > platform::Decimal::zero();
}

bool XoCTItem::discountEnabled() const {
    if (mode_ == Mode::newLine)
        return !fixedDiscount();
    return !isReadOnly();
}

// A new line has no stored unit: its unit is the choice held in unitIndex_, 0 for % and 1 for €/L.
// A stored line without a unit gives an empty text instead of nothing, as long as its type is
// known.
std::optional<std::u16string> XoCTItem::viewUnit() const {
    if (mode_ == Mode::newLine || !tipoObj_)
        return std::nullopt;
    return item_ ? item_->discountUnit.value_or(u"") : u"";
}

std::u16string XoCTItem::unitsTitle() const {
    if (!materialObj_)
        return kItemUnitsShort;
    return u"Nº de unidades solicitadas\nal distribuidor (" + materialObj_->umeasureDesc + u"):";
}

// Builds one entry per row, hidden ones included, so that an index into the result is always the
// row number. For a stored line item_ must be set, since its dates and threshold are read without
// a check.
std::vector<CTItemRow> XoCTItem::rows() const {
    std::vector<CTItemRow> out(rowCount);
    const bool edit = mode_ == Mode::newLine;
    // The last argument greys the title. In a new line most choices stay grey while both they and
    // the choice above are empty: once a container is chosen, "Segmento:" turns black to show that
    // it can be opened.
    const auto set = [&out](int row, std::u16string title, std::u16string detail, bool grey) {
        out[static_cast<std::size_t>(row)].title = std::move(title);
        out[static_cast<std::size_t>(row)].detail = std::move(detail);
        out[static_cast<std::size_t>(row)].greyTitle = grey;
    };
    set(rowEnvase, u"Tipo de Envase:", tEnvase_, tEnvase_.empty() && tipo_.empty());
    set(rowSegmento, u"Segmento:", segmento_, segmento_.empty() && tEnvase_.empty());
    set(rowMarca, u"Agrupación Marca:", aMarca_, aMarca_.empty() && segmento_.empty());
    set(rowFormato, u"Formato:", formato_, formato_.empty() && aMarca_.empty());
    set(rowMaterial, u"Material:", material_, edit ? material_.empty() && formato_.empty() : true);
    set(rowTipo, u"Tipo:", tipo_, edit ? tipo_.empty() && material_.empty() : true);
    if (edit) {
        set(rowInicio, u"F. inicio:", ct::formatDay(fechaInicio_), false);
        set(rowFin, u"F. Fin:", ct::formatDay(fechaFin_), false);
        set(rowDescuento, u"Descuento:", {}, tipo_.empty());
        set(rowUmbral, u"Umbral Definido:", umbral_, umbral_.empty() && material_.empty());
        set(rowUnidades, unitsTitle(), {}, false);
        set(rowComentario, u"Comentario:", {}, false);
    } else {
        set(rowInicio, u"F. inicio:", ct::formatDay(item_->dateIni), true);
        set(rowFin, u"F. Fin:", ct::formatDay(item_->dateFin), true);
        set(rowDescuento, u"Descuento:", {}, isReadOnly());
        set(rowUmbral, u"Umbral Definido:", item_->threshold ? formatNumber(*item_->threshold, 2) : u"", true);
        set(rowUnidades, kItemUnitsShort, {}, isReadOnly());
        set(rowComentario, u"Comentario:", {}, true);
    }
    auto& politica = out[rowPolitica];
    politica.title = u"Dentro/Fuera política:";
    // The state may be present but empty, as after a change of unit. It then shows no text, and
    // the colour picked for it has no effect.
    if (estado_) {
        politica.detail = *estado_;
        politica.detailColor = *estado_ == ct::kFuera ? kItemRed : kItemGreen;
        politica.greyTitle = !edit;
    } else {
        politica.greyTitle = !discount_ || discount_->empty() || !edit;
    }
    for (int r = 0; r < rowCount; ++r) {
        auto& row = out[static_cast<std::size_t>(r)];
        row.height = !rowShown(r) ? 0 : r == rowComentario ? kItemCommentHeight : kItemRowHeight;
    }
    return out;
}

// An absent text means that its field does not exist: cell draws no box for it and the typing
// methods refuse it. This turns absent texts into empty ones and leaves typed ones alone.
void XoCTItem::makeFields() {
    if (!discount_)
        discount_ = u"";
    if (!units_)
        units_ = u"";
    if (!comment_)
        comment_ = u"";
}

// Clears the choices under a level, where 0 is the container and 3 the format. dropBelow(1), after
// a new segment, clears brand group, format and material but keeps the segment. The discount
// becomes absent, so callers run makeFields afterwards to get its box back.
void XoCTItem::dropBelow(int level) {
    if (level < 1)
        segmento_.clear();
    if (level < 2)
        aMarca_.clear();
    if (level < 3) {
        formato_.clear();
        formatoObj_.reset();
    }
    material_.clear();
    materialObj_.reset();
    discount_.reset();
    // The threshold belongs to the format it was found for: a new material under another format looks it up
    // again.
    umbralObj_.reset();
    umbral_.clear();
}

std::optional<CTChoiceList> XoCTItem::touchRow(int row) {
    if (mode_ != Mode::newLine || row > rowFin || row < 0)
        return std::nullopt;
    if (row == rowInicio || row == rowFin) {
        if (!rowShown(row))
            return std::nullopt;
        // The picker's limits come from the other date, so a start cannot be picked after the end,
        // nor an end before the start. picker_ has to be set before changeDate runs, because
        // changeDate reads the row from it to know which date to write.
        DatePicker p;
        p.row = row;
        p.initial = row == rowInicio ? fechaInicio_ : fechaFin_;
        if (row == rowInicio)
            p.latest = fechaFin_;
        else
            p.earliest = fechaInicio_;
        picker_ = p;
        // The picker reports its first date at once: the date given, else now.
        changeDate(p.initial.value_or(today()));
        return std::nullopt;
    }
    // Each choice opens once the one above it is filled, because its query needs that value:
    // formats, for example, are looked up by container, segment and brand group.
    const bool opens = row == rowEnvase || (row == rowSegmento && !tEnvase_.empty()) ||
                       (row == rowMarca && !segmento_.empty()) || (row == rowFormato && !aMarca_.empty()) ||
                       (row == rowMaterial && !formato_.empty()) || (row == rowTipo && !material_.empty());
    if (!opens)
        return std::nullopt;
    auto store = XoCTStore::current();
    CTChoiceList list;
    list.tipo = row;
    if (row <= rowFormato) {
        std::vector<CTHierarchy> rows;
        if (row == rowEnvase)
            rows = store->containers();
        else if (row == rowSegmento)
            rows = store->segments(tEnvase_);
        else if (row == rowMarca)
            rows = store->marks(tEnvase_, segmento_);
        else
            rows = store->formats(tEnvase_, segmento_, aMarca_);
        // The rows are kept in the same order as the texts shown, since selectedObject receives
        // nothing but an index. Sorting or filtering one without the other would select the wrong
        // entry.
        shownHierarchy_ = ct::distinctByName(rows, row);
        for (const auto& r : shownHierarchy_)
            list.texts.push_back(ct::hierarchyName(r, row));
    } else if (row == rowMaterial) {
        shownMaterials_ = store->materialsOfCategory(formatoObj_ ? formatoObj_->categoryId : u"");
        for (const auto& m : shownMaterials_)
            list.texts.push_back(m.productDesc);
    } else {
        shownTypes_ = store->discountTypes();
        for (const auto& t : shownTypes_)
            list.texts.push_back(t.discountDesc);
    }
    return list;
}

void XoCTItem::selectedObject(int tipo, int index) {
    if (tipo < 0 || tipo > rowTipo || index < 0)
        return;
    const auto at = static_cast<std::size_t>(index);
    if (tipo <= rowFormato) {
        if (at >= shownHierarchy_.size())
            return;
        const auto row = shownHierarchy_[at];
        const auto name = ct::hierarchyName(row, tipo);
        std::u16string* target = tipo == 0 ? &tEnvase_ : tipo == 1 ? &segmento_ : tipo == 2 ? &aMarca_ : &formato_;
        // Choosing the same name again keeps everything below it. Only a different name empties
        // the dependent choices.
        const bool changed = *target != name;
        if (changed)
            dropBelow(tipo);
        *target = name;
        // The whole row is kept, not just its name: its category finds the materials, and its
        // container, mark and category find the threshold.
        if (tipo == rowFormato)
            formatoObj_ = row;
        makeFields();
    } else if (tipo == rowMaterial) {
        if (at >= shownMaterials_.size())
            return;
        materialObj_ = shownMaterials_[at];
        material_ = materialObj_->productDesc;
        // The threshold comes first, because calculaEstado compares the discount with the
        // umbralObj_ that getUmbral may have just found.
        getUmbral();
        calculaEstado();
    } else {
        if (at >= shownTypes_.size())
            return;
        const auto chosen = shownTypes_[at];
        const bool changed = tipo_ != chosen.discountDesc;
        tipoObj_ = chosen;
        tipo_ = chosen.discountDesc;
        // A different type starts over with an empty discount, no state and the unit %. Choosing
        // the same type again keeps the discount and dates already entered.
        if (changed) {
            discount_ = u"";
            estado_.reset();
            unitIndex_ = 0;
            const platform::Date now = today();
            // "X" sets today's date. Otherwise the type's default is taken, which may be absent;
            // showStartDate and showEndDate then decide whether the user is asked for it.
            fechaInicio_ = chosen.actInitDate == u"X" ? CTDate(now) : chosen.defInitDate;
            fechaFin_ = chosen.actFinDate == u"X" ? CTDate(now) : chosen.defFinDate;
            if (fixedDiscount()) {
                discount_ = formatNumber(*chosen.defDiscount, 0);
                getUmbral();
                calculaEstado();
            }
        }
    }
    notifyChanged();
}

// A figure typed as a percentage has no meaning in €/L, so the discount and its state are emptied.
// getUmbral then writes the threshold again in the new unit. An index other than 1 counts as %.
void XoCTItem::segmentedControlIndexChanged(int index) {
    unitIndex_ = index == 1 ? 1 : 0;
    discount_ = u"";
    estado_ = u"";
    getUmbral();
    notifyChanged();
}

bool XoCTItem::typeInField(int tag, std::size_t from, std::size_t length, std::u16string_view inserted) {
    auto& field = tag == discountField ? discount_ : units_;
    const bool unitsLocked = tag == unitsField && mode_ != Mode::newLine && isReadOnly();
    if (!field || (tag == discountField && !discountEnabled()) || unitsLocked)
        return false;
    if (!ct::numberFieldAccepts(inserted))
        return false;
    // Positions past the end are pulled back, as replace would throw on them. With "125", from 1
    // and length 5, the length is cut to 2 and "25" is replaced.
    if (from > field->size())
        from = field->size();
    field->replace(from, std::min(length, field->size() - from), inserted);
    notifyChanged();
    return true;
}

// An emptied discount has no policy state at all, so the state is removed instead of being worked
// out from an empty number.
void XoCTItem::endEditingField(int tag) {
    if (tag == discountField) {
        if (!discount_ || discount_->empty())
            estado_.reset();
        else
            calculaEstado();
    }
    notifyChanged();
}

bool XoCTItem::typeInComment(std::size_t from, std::size_t length, std::u16string_view inserted) {
    if (!comment_ || mode_ != Mode::newLine || !ct::commentAccepts(comment_->size(), inserted))
        return false;
    if (from > comment_->size())
        from = comment_->size();
    comment_->replace(from, std::min(length, comment_->size() - from), inserted);
    notifyChanged();
    return true;
}

// Without a picker, or with the one for the end row, the date goes to fechaFin_.
void XoCTItem::changeDate(platform::Date date) {
    if (picker_ && picker_->row == rowInicio)
        fechaInicio_ = date;
    else
        fechaFin_ = date;
    notifyChanged();
}

// Looks the threshold up once and keeps it until dropBelow clears it, so later calls just rewrite
// its text, for instance in another unit. When nothing is found umbralObj_ stays empty and the
// next call asks the store again.
void XoCTItem::getUmbral() {
    if (umbralObj_) {
        calculaUmbral();
        return;
    }
    if (!formatoObj_) {
        calculaUmbral();
        return;
    }
    auto store = XoCTStore::current();
    const auto head = store->pdvHead(pdvKey_);
    // The point of sale's frenteCod narrows the search and is passed empty when it has no head
    // record. If several thresholds match, the first one returned is used.
    const auto found =
        store->thresholds(XoSettingController::upperCaseSyncUser(), formatoObj_->containerId, formatoObj_->markId,
                          formatoObj_->categoryId, head ? head->frenteCod : std::u16string());
    if (!found.empty())
        umbralObj_ = found.front();
    calculaUmbral();
}

void XoCTItem::calculaUmbral() {
    if (!umbralObj_) {
        umbral_ = u"No definido";
        return;
    }
    if (unitIndex_ == 1)
        umbral_ = ct::twoDecimals(umbralObj_->eurLit.value_or(platform::Decimal::zero())) + u" €/L";
    else
        umbral_ = ct::twoDecimals(umbralObj_->percent.value_or(platform::Decimal::zero())) + u" %";
}

void XoCTItem::calculaEstado() {
    if (!discount_)
        return;
    // A threshold found for the chosen format wins, read in the current unit. A stored line, which
    // has no chosen format, falls back to the threshold saved with it. With neither, the state is
    // worked out with an absent threshold.
    CTDecimal threshold;
    if (umbralObj_)
        threshold = unitIndex_ == 1 ? umbralObj_->eurLit : umbralObj_->percent;
    else if (item_)
        threshold = item_->threshold;
    estado_ = ct::typedPolicyState(ct::readTypedNumber(*discount_), threshold);
}

void XoCTItem::showAlert(const char16_t* message) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({u"Mensaje", message, {u"Aceptar"}, 0}, {});
}

// Modifying sends just the discount and the units, and only the discount is required. Creating
// sends the full set from completeNewLine. A missing value shows an alert and leaves the delegate
// uncalled.
void XoCTItem::createItem() {
    if (mode_ == Mode::view)
        return;
    if (mode_ == Mode::modify) {
        if (!discount_ || discount_->empty()) {
            showAlert(u"Debe informar el descuento");
            return;
        }
        if (delegate_)
            delegate_->updateItem(ct::typedToPlain(*discount_), ct::typedToPlain(units_.value_or(u"")));
        return;
    }
    const auto values = completeNewLine();
    if (!values) {
        showAlert(u"Debe informar todos los campos");
        return;
    }
    if (delegate_)
        delegate_->createItem(*values);
}

// Returns nothing unless every required value is there. Units, comment and threshold are optional,
// and so is the end date when its row is not shown.
std::optional<CTNewLine> XoCTItem::completeNewLine() const {
    if (mode_ != Mode::newLine)
        return std::nullopt;
    // The line needs a start date: a type that fixes none asks for it on row 6 (showStartDate).
    const bool complete = !tEnvase_.empty() && !segmento_.empty() && !aMarca_.empty() && !formato_.empty() &&
                          !material_.empty() && !tipo_.empty() && discount_ && !discount_->empty() &&
                          (!showStartDate() || fechaInicio_) && (!showEndDate() || fechaFin_) && fechaInicio_ &&
                          materialObj_ && tipoObj_;
    if (!complete)
        return std::nullopt;
    CTNewLine v;
    v.productId = materialObj_->productId;
    v.comments = comment_;
    v.discountType = tipoObj_->discountType;
    // The days as their date columns keep them: a date taken from the clock or the picker is Madrid's day.
    v.dateIni = XoActivityControl::storedDay(*fechaInicio_);
    if (fechaFin_)
        v.dateFin = XoActivityControl::storedDay(*fechaFin_);
    v.discount = ct::typedToPlain(*discount_);
    // The unit and the threshold must follow the same unitIndex_: a discount in "L" goes with
    // eurLit, one in "%" with percent.
    v.discountUnit = unitIndex_ == 1 ? u"L" : u"%";
    if (umbralObj_)
        v.threshold = unitIndex_ == 1 ? umbralObj_->eurLit : umbralObj_->percent;
    // Only a state equal to kFuera is recorded as "F"; an absent or empty state gives an empty
    // status.
    v.status = estado_ && *estado_ == ct::kFuera ? u"F" : u"";
    if (units_)
        v.orderCuant = ct::typedToPlain(*units_);
    v.orderUnit = materialObj_->umeasure;
    return v;
}

// dropBelow(0) leaves the container, type, dates, state and unit untouched, so they are cleared
// one by one. makeFields comes last, to turn the absent texts into empty fields ready for typing.
void XoCTItem::clearItem() {
    tEnvase_.clear();
    dropBelow(0);
    tipo_.clear();
    tipoObj_.reset();
    fechaInicio_.reset();
    fechaFin_.reset();
    estado_.reset();
    discount_.reset();
    units_.reset();
    comment_.reset();
    unitIndex_ = 0;
    picker_.reset();
    makeFields();
    notifyChanged();
}

void XoCTItem::cancelTapped() {
    // The delegate may let go of this screen during cancel. The extra reference keeps the object
    // alive until both calls are done, and the local copy of the pointer avoids reading the member
    // again between them.
    auto keep = shared_from_this();
    auto* d = delegate_;
    if (!d)
        return;
    d->cancel();
    d->cancelSelectedPath();
}

// The table of fields.

ui::CellModel XoCTItem::cell(ui::IndexPath path) const {
    // Texts, colours and heights come from rows, so a cell follows the same visibility rules as
    // the rest of the table.
    const auto all = rows();
    ui::CellModel c;
    if (path.row < 0 || path.row >= rowCount)
        return c;
    const auto& r = all[static_cast<std::size_t>(path.row)];
    c.height = r.height;
    if (r.height == 0)
        return c;  // a hidden row shows nothing
    c.texts = {r.title, r.detail};
    c.style = 1;  // title left, detail right
    c.textColor = r.greyTitle ? ui::Color::rgb(170, 170, 170) : ui::Color::rgb(0, 0, 0);
    c.detailColor = r.detailColor;
    c.selectable = false;
    // The units title contains a line break and needs two lines to show in full.
    c.lines = path.row == rowUnidades ? 2 : 1;
    const auto field = [](const char16_t* id, const std::optional<std::u16string>& text, bool editable,
                          ui::Rect frame) {
        ui::TextFieldModel f;
        f.id = id;
        f.text = text.value_or(u"");
        f.keyboard = ui::KeyboardKind::decimal;
        f.editable = editable;
        f.alignment = ui::TextAlignment::right;
        f.frame = frame;
        return f;
    };
    // The discount box needs a known type in each mode; until one is chosen the row shows its
    // title alone.
    if (path.row == rowDescuento && discount_ && (mode_ != Mode::newLine || tipoObj_) &&
        (mode_ == Mode::newLine || tipoObj_))
        c.field = field(kDiscountId, discount_, discountEnabled(), {105, 0, 200, 50});
    else if (path.row == rowUnidades && units_)
        c.field = field(kUnitsId, units_, !isReadOnly() || mode_ == Mode::newLine, {202, 15, 190, 50});
    else if (path.row == rowComentario && comment_) {
        auto f = field(kCommentId, comment_, mode_ == Mode::newLine, kItemCommentBox);
        f.keyboard = ui::KeyboardKind::text;
        f.multiline = true;
        f.alignment = ui::TextAlignment::left;
        c.field = f;
        ui::CellTextFrame title;
        title.frame = {ui::CellTextLayout::kTextInset, 0, kWidth - 2 * ui::CellTextLayout::kTextInset,
                       kItemCommentTitleHeight};
        c.textFrames = {title};
    }
    return c;
}

void XoCTItem::tapRow(ui::IndexPath path) {
    auto list = touchRow(path.row);
    if (!list)
        return;
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (!nav)
        return;
    // The size is read before the list is moved into the container, as the moved list can no
    // longer be counted on to hold its texts.
    const auto size = list->popoverSize();
    auto self = std::static_pointer_cast<XoCTItem>(shared_from_this());
    // The popover points at the tapped row: segment, row 1, gives a top of 50. This holds because
    // the rows that open a list lie above the date rows, the ones a new line can hide.
    nav->showPopover(std::make_shared<XoCTContainer>(self, std::move(*list)), size, self,
                     {0, 50.0 * path.row, kWidth, 50});
}

void XoCTItem::textChanged(std::u16string_view field, std::u16string_view text) {
    // The edit as a replacement of the part between the common beginning and end.
    const auto apply = [&](const std::optional<std::u16string>& current, const auto& take) {
        // Changing "12,5" to "12,75" shares "12," at the start and "5" at the end, so it becomes
        // an insertion of "7" at position 3 with nothing removed. The tail is limited to what the
        // common start left over, so repeated characters, as from "11" to "111", are not counted
        // twice.
        const std::u16string old = current.value_or(u"");
        std::size_t from = 0;
        while (from < old.size() && from < text.size() && old[from] == text[from])
            ++from;
        std::size_t tail = 0;
        while (tail < old.size() - from && tail < text.size() - from &&
               old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
            ++tail;
        return take(from, old.size() - from - tail, text.substr(from, text.size() - from - tail));
    };
    bool taken = false;
    if (field == kDiscountId) {
        taken = apply(discount_, [this](std::size_t f, std::size_t l, std::u16string_view in) {
            return typeInField(discountField, f, l, in);
        });
        // The state is worked out again after each accepted change, so it follows the typing
        // without waiting for the field to be submitted.
        if (taken)
            endEditingField(discountField);
    } else if (field == kUnitsId) {
        taken = apply(units_, [this](std::size_t f, std::size_t l, std::u16string_view in) {
            return typeInField(unitsField, f, l, in);
        });
    } else if (field == kCommentId) {
        taken = apply(comment_,
                      [this](std::size_t f, std::size_t l, std::u16string_view in) { return typeInComment(f, l, in); });
    }
    if (!taken)
        notifyChanged();  // a refused edit shows the field's text again
}

void XoCTItem::textSubmitted(std::u16string_view field) {
    if (field == kDiscountId)
        endEditingField(discountField);
}

// XoCTContainer.

ui::CellModel XoCTContainer::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (list_.empty()) {
        c.texts = {u"No existen datos"};
        c.selectable = false;
        return c;
    }
    // A row outside the list yields a cell without text.
    if (path.row >= 0 && path.row < static_cast<int>(list_.texts.size()))
        c.texts = {list_.texts[static_cast<std::size_t>(path.row)]};
    c.height = 45;
    return c;
}

void XoCTContainer::tapRow(ui::IndexPath path) {
    if (list_.empty())
        return;  // the "No existen datos" row does nothing; the popover stays
    // The container does not keep its item alive. If the item has gone, the popover still closes
    // and the choice is dropped.
    auto owner = owner_.lock();
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (nav)
        nav->dismissPopover();
    if (owner)
        owner->selectedObject(list_.tipo, path.row);
}

}  // namespace app
