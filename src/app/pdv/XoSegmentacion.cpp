/*
 * Shows and edits the segmentation of a point of sale: four coded fields in section 0 and the
 * seasonal data in section 1. viewWillAppear reads both rows through SegmentationData into memory,
 * and the popovers, the segmentation sheet and the season switch change those copies. Field edits
 * set segDirty_, while season edits go through setIsModify. The edits are written in
 * viewWillDisappear, which also runs on the exit notification. A row that was absent or could not
 * be read is not written back.
 */
#include "app/pdv/XoSegmentacion.h"

#include "app/pdv/PVController.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/time/Calendar.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// Null until something is installed; SegmentationData::current then falls back to the package
// data.
std::shared_ptr<SegmentationData>& installedSegmentationData() {
    static std::shared_ptr<SegmentationData> data;
    return data;
}

struct FixedField {
    const char16_t* label;
    const char16_t* attribute;
};
// The position is the row number in both cell and tapRow, so reordering the entries reorders the
// rows.
constexpr FixedField kFixedFields[4] = {{u"Tipo Establecimiento", seg_fields::kTipoEstab},
                                        {u"Imagen", seg_fields::kNivelImg},
                                        {u"O/P/B", seg_fields::kOpb},
                                        {u"Enseña", seg_fields::kTematico}};
constexpr const char16_t* kSeasonLabels[4] = {u"Temporalidad", u"Fecha inicio cierre", u"Fecha fin cierre", u"Tipo"};
constexpr char16_t kDayPattern[] = u"dd/MM/yyyy";
// The image level that the selector offers but that may not be chosen.
constexpr char16_t kRefusedImageLevel[] = u"1";
constexpr char16_t kAuthorised[] = u"02";
// Cell kind of a label on the left and its value on the right.
constexpr int kValue1Style = 1;

// Made with the zone of the current context, the same one fechaDesdeTexto gives its calendar.
// Callers treat an empty result as no date.
std::optional<platform::DateFormatter> dayFormatter() {
    return platform::DateFormatter::create(kDayPattern, AppContext::current().zone());
}

}  // namespace

std::shared_ptr<SegmentationData> SegmentationData::current() {
    const auto& d = installedSegmentationData();
    return d ? d : packageSegmentationData();
}

// A screen takes its data pointer when it is made, so a new source reaches just the screens
// created afterwards.
void SegmentationData::install(std::shared_ptr<SegmentationData> data) {
    installedSegmentationData() = std::move(data);
}

// --- the period-type selector

ui::CellModel XoCustoSelectTemporalidad::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (path.row < 0 || path.row >= static_cast<int>(custom_.size()))
        return c;
    c.texts = {custom_[static_cast<std::size_t>(path.row)].texto};
    c.font = XoColorSelector::fontForTextWithSize(static_cast<int>(kFontSize));
    c.textColor = XoColorSelector::colorForText();
    c.selectable = false;
    return c;
}

// Passes the period on and leaves the popover open; XoSegmentacion closes it in
// customSelectedPeriod.
void XoCustoSelectTemporalidad::tapRow(ui::IndexPath path) {
    if (delegate_ && path.row >= 0 && path.row < static_cast<int>(custom_.size()))
        delegate_->customSelectedPeriod(custom_[static_cast<std::size_t>(path.row)]);
}

// --- the segmentation screen

XoSegmentacion::XoSegmentacion(std::u16string pdvKey)
    : XoPDVGeneric(ui::TableStyle::grouped, std::move(pdvKey)), data_(SegmentationData::current()) {
    ui::ScreenClasses::registerClass(kClassName, XoPDVGeneric::kClassName);
    // this-> is needed because the parameter pdvKey hides the method of that name and has already
    // been moved from. front_ is read once here and used in the authorisation queries.
    if (data_)
        front_ = data_->salesFront(this->pdvKey());
}

// The flag turns false before the observer is removed, so a handler that still runs finds it false
// and leaves the object alone.
XoSegmentacion::~XoSegmentacion() {
    *alive_ = false;
    AppContext::current().notificationCenter().removeObserver(exitToken_);
}

// Turns the text of a day into noon of that day in the context's zone: 05/03/2024 gives 5 March
// 2024 at 12:00. Text that does not parse gives no date.
std::optional<platform::Date> XoSegmentacion::fechaDesdeTexto(const std::u16string& text) {
    const auto f = dayFormatter();
    const auto parsed = f ? f->parse(text) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    const platform::Calendar cal(AppContext::current().zone());
    auto parts = cal.components(*parsed);
    if (!parts)
        return std::nullopt;
    // Noon leaves hours of room on both sides, so a clock change or a small zone difference does
    // not move the date to a neighbouring day.
    parts->hour = 12;
    parts->minute = parts->second = parts->millisecond = 0;
    return cal.date(*parts);
}

// Both no value and the stored epoch give the empty text that this screen uses for a missing date.
// Other dates come back in the pattern that fechaDesdeTexto reads.
std::u16string XoSegmentacion::textoDesdeFecha(const std::optional<platform::Date>& date) {
    // The row stores 1970-01-01 00:00:00 UTC for "no date".
    if (!date || date->timeIntervalSince1970() == 0)
        return {};
    const auto f = dayFormatter();
    return f ? f->format(*date) : std::u16string();
}

void XoSegmentacion::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    reload_ = false;
    showAvisoTemp_ = true;
    tipoTempChanged_ = false;
    // The view may load again, and a second observer would run the exit save twice.
    if (exitToken_.valid())
        return;
    // The handler captures a raw this, so it needs the weak flag to tell whether the object still
    // exists.
    std::weak_ptr<bool> alive = alive_;
    exitToken_ = AppContext::current().notificationCenter().addObserver(
        std::u16string(ui::AppLifecycle::kExitNotification), nullptr, [this, alive](const platform::Notification&) {
            if (const auto a = alive.lock(); a && *a)
                viewWillDisappear();  // closing saves as leaving does
        });
}

// Starts from empty copies, so nothing of an earlier read remains if the data is absent or fails.
// Unsaved field edits go too, which is why they have to be recorded on leaving.
void XoSegmentacion::loadRows() {
    seg_.reset();
    segDirty_ = false;
    other_.reset();
    tipo_.reset();
    if (!data_)
        return;
    // Rows that cannot be read show empty, and nothing of them is stored when the screen is left; the rep is told.
    if (!readOrSay(u"la segmentación de " + pdvKey(), [this] {
            seg_ = data_->segmentation(pdvKey());
            other_ = data_->season(pdvKey());
        })) {
        // The first read may have worked before the second failed. Clearing both keeps a half-read
        // state off the screen and away from the saving methods, which test for these rows.
        seg_.reset();
        other_.reset();
    }
}

// loadRows must come before the copying, which takes its values from those rows. The Set flags
// make the copy a one-time step, so a later appearance does not replace a switch or date changed
// in the meantime.
void XoSegmentacion::viewWillAppear() {
    XoPDVGeneric::viewWillAppear();
    loadRows();
    // The period rows take the stored values when first drawn.
    if (!temporalidadSet_) {
        temporalidad_ = other_ && other_->apertureTime ? *other_->apertureTime : std::u16string();
        oldTemporalidad_ = temporalidad_;
        temporalidadSet_ = true;
    }
    if (!reload_) {
        if (!fechaIniSet_)
            fechaIni_ = other_ ? textoDesdeFecha(other_->dateIni) : std::u16string();
        if (!fechaFinSet_)
            fechaFin_ = other_ ? textoDesdeFecha(other_->dateFin) : std::u16string();
        fechaIniSet_ = fechaFinSet_ = true;
    }
    // Only a one-character code is taken from the row; with another length tipo_ stays empty and
    // its text blank.
    if (!tipoTempChanged_ && other_ && other_->tipoTemporalidad && other_->tipoTemporalidad->size() == 1)
        tipo_ = other_->tipoTemporalidad;
    // A seasonal point of sale shown with a date missing warns at once.
    if (switchOn())
        checkSeasonWarning();
    notifyChanged();
}

// Saves the season first, then the segmentation. The base step is left out when the container is a
// PVController with cuadroMando set; with another master or none the cast gives null and the base
// step runs.
void XoSegmentacion::viewWillDisappear() {
    const auto* container = dynamic_cast<const PVController*>(master());
    if (!container || !container->cuadroMando())
        XoPDVGeneric::viewWillDisappear();
    tratarOtrosDatos();
    actualizarSegmentacion();
}

// Maps mode and role to a role type, then looks up field, front and role type; just the value 02
// grants the edit. GA gives ZGEACT when isZolt holds but no role type otherwise, so the answer is
// then no without a query.
bool XoSegmentacion::tieneAutorizacionParaCampo(const std::u16string& field) const {
    const auto& v = AppContext::current().variant;
    std::u16string roleType;
    if (v.isZolt())
        roleType = v.userRole == u"GC" ? u"ZBUP03" : v.userRole == u"GA" ? u"ZGEACT" : u"";
    else
        roleType = v.userRole == u"GC" ? u"ZSGVOQ" : u"";
    if (roleType.empty() || !data_)
        return false;
    const auto row = data_->authorisation(field, front_.value_or(std::u16string()), roleType);
    return row && *row == kAuthorised;
}

// Asks for the two fields that setTypeSeg fills, since the header button opens the sheet that sets
// both.
bool XoSegmentacion::puedeModificarCampos() const {
    return tieneAutorizacionParaCampo(seg_fields::kTipoEstab) && tieneAutorizacionParaCampo(seg_fields::kNivelImg);
}

// Looks the stored code up among the field's choices. A code that is not offered gives empty text,
// so the raw code does not reach the screen.
std::u16string XoSegmentacion::fieldText(const std::u16string& field) const {
    if (!seg_ || !data_)
        return {};
    const auto it = seg_->find(field);
    if (it == seg_->end() || !it->second)
        return {};
    for (const auto& c : data_->choices(field)) {
        if (c.SEG_VALUE == *it->second)
            return c.SEG_TEXT;
    }
    return {};
}

std::u16string XoSegmentacion::periodText() const {
    if (!tipo_ || !data_)
        return {};
    for (const auto& p : data_->periodTypes()) {
        if (p.value == *tipo_)
            return p.texto;
    }
    return {};
}

ui::CellModel XoSegmentacion::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = kValue1Style;
    c.height = kRowHeight;
    c.textColor = XoColorSelector::colorForText();
    c.font = XoColorSelector::fontForTextWithSize(18);
    if (path.row < 0 || path.row > 3)
        return c;
    const auto row = static_cast<std::size_t>(path.row);
    if (path.section == 0) {
        const std::u16string field = kFixedFields[row].attribute;
        c.texts = {kFixedFields[row].label, fieldText(field)};
        // The arrow and black text mark an editable row; tapRow checks the same right again before
        // it opens the selector.
        const bool may = tieneAutorizacionParaCampo(field);
        c.accessory = may ? ui::Accessory::disclosure : ui::Accessory::none;
        c.detailColor = may ? ui::Color::black() : ui::Color::grey(2.0 / 3.0);
        return c;
    }
    c.detailColor = ui::Color::black();
    switch (path.row) {
        case 0:
            c.texts = {kSeasonLabels[0], switchOn() ? u"Si" : u"No"};
            break;
        case 1:
            c.texts = {kSeasonLabels[1], fechaIni_};
            break;
        case 2:
            c.texts = {kSeasonLabels[2], fechaFin_};
            break;
        default:
            c.texts = {kSeasonLabels[3], periodText()};
            c.accessory = ui::Accessory::disclosure;
            break;
    }
    return c;
}

std::optional<ui::HeaderModel> XoSegmentacion::header(int section) const {
    ui::HeaderModel h;
    if (section == 0) {
        h.height = puedeModificarCampos() ? kSegmentadorHeaderHeight : 0;
        if (h.height > 0)
            h.title = kSegmentadorTitle;  // the button's title
        return h;
    }
    h.title = u"Temporalidad";
    h.height = kSeasonHeaderHeight;
    CustomFlatHeader flat(ui::Rect(0, 0, 703, kSeasonHeaderHeight));
    flat.setTitle(h.title);
    h.drawing = flat.draw();
    return h;
}

// Opens the popover that belongs to the row; the answer comes back through a delegate call.
// Section 0 depends on authorisation, section 1 on the season switch, and row 0 of section 1 opens
// nothing.
void XoSegmentacion::tapRow(ui::IndexPath path) {
    auto* nav = AppContext::current().navigator;
    if (path.row < 0 || path.row > 3 || !data_)
        return;
    const auto self = shared_from_this();
    const ui::Rect anchor(0, path.row * kRowHeight, 703, kRowHeight);
    if (path.section == 0) {
        const std::u16string field = kFixedFields[static_cast<std::size_t>(path.row)].attribute;
        if (!tieneAutorizacionParaCampo(field))
            return;
        auto choices = data_->choices(field);
        // Taken before choices is moved into the selector, as its size is unspecified afterwards.
        // Five choices give five times kChoiceRowHeight.
        const auto height = kChoiceRowHeight * static_cast<double>(choices.size());
        auto selector = std::make_shared<XoCustoSelect>(std::move(choices));
        selector->setDelegate(this);
        if (nav)
            nav->showPopover(selector, {kChoiceWidth, height}, self, anchor, ui::kArrowRight);
        return;
    }
    if (path.section != 1 || !switchOn())
        return;
    if (path.row == 1 || path.row == 2) {
        if (nav)
            nav->dismissPopover();
        // changeDate receives just a date, so the row is remembered here to tell start from end.
        selectedRow_ = path.row;
        const auto initial = fechaDesdeTexto(path.row == 1 ? fechaIni_ : fechaFin_);
        auto picker = std::make_shared<XoPickerViewController>(initial);
        picker->setDelegate(this);
        if (nav)
            nav->showPopover(picker, kPickerSize, self, anchor, ui::kArrowRight);
        return;
    }
    if (path.row == 3) {
        auto types = data_->periodTypes();
        const auto height = kChoiceRowHeight * static_cast<double>(types.size());
        auto selector = std::make_shared<XoCustoSelectTemporalidad>(std::move(types));
        selector->setDelegate(this);
        if (nav)
            nav->showPopover(selector, {kChoiceWidth, height}, self, anchor, ui::kArrowRight);
    }
}

void XoSegmentacion::closeChoice() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismissPopover();
    notifyChanged();
}

// operator[] adds an empty slot when the row lacks the field. The dirty flag is set only on a real
// difference, so choosing the same value again causes no write.
void XoSegmentacion::setField(const std::u16string& field, const std::optional<std::u16string>& value) {
    if (!seg_)
        return;  // no segmentation row: nothing to change
    auto& slot = (*seg_)[field];
    if (slot != value) {
        slot = value;
        segDirty_ = true;
    }
}

// The entry names its own field in SEG_NAME, so one handler serves the four selectors. A map
// without the expected key changes nothing and leaves the popover open.
void XoSegmentacion::customSelectedItem(const std::map<std::u16string, SegmentationValue>& choice) {
    const auto it = choice.find(u"kCustoObject");
    if (it == choice.end())
        return;
    const auto& item = it->second;
    // The selector draws this level greyed: it may not be chosen, and the selector stays open.
    if (item.SEG_NAME == seg_fields::kNivelImg && item.SEG_VALUE == kRefusedImageLevel)
        return;
    setField(item.SEG_NAME, item.SEG_VALUE);
    closeChoice();
}

// The period belongs to the season, so it is marked with setIsModify, which tratarOtrosDatos
// tests, and not with segDirty_.
void XoSegmentacion::customSelectedPeriod(const PeriodType& item) {
    tipo_ = item.value;
    setIsModify(true);
    tipoTempChanged_ = true;
    closeChoice();
}

// A missing code leaves its field alone, whereas a code that is not among the choices clears it:
// with choices A and B, the code C stores an empty value.
void XoSegmentacion::setTypeSeg(const std::optional<std::u16string>& type, const std::optional<std::u16string>& image) {
    const auto apply = [this](const char16_t* field, const std::optional<std::u16string>& code) {
        if (!code || !data_)
            return;
        std::optional<std::u16string> value;
        for (const auto& c : data_->choices(field)) {
            if (c.SEG_VALUE == *code)
                value = c.SEG_VALUE;
        }
        setField(field, value);
    };
    apply(seg_fields::kTipoEstab, type);
    apply(seg_fields::kNivelImg, image);
    notifyChanged();
}

void XoSegmentacion::mostrarSegmentador() {
    auto sheet = std::make_shared<PVSegmSimulation>();
    sheet->setDelegate(this);
    if (auto* nav = AppContext::current().navigator)
        nav->present(sheet, ui::Presentation::formSheet({540, 620}));
}

// The date is kept as text and goes to the start if selectedRow_ is 1, otherwise to the end.
// reload_ stops viewWillAppear from putting the stored dates back.
void XoSegmentacion::changeDate(platform::Date date) {
    reload_ = true;
    const auto f = dayFormatter();
    const auto text = f ? f->format(date) : std::u16string();
    (selectedRow_ == 1 ? fechaIni_ : fechaFin_) = text;
    setIsModify(true);
    if (switchOn())
        checkSeasonWarning();
    notifyChanged();
}

bool XoSegmentacion::clearable(int row) const {
    if (row == kStartDateRow)
        return !fechaIni_.empty();
    if (row == kEndDateRow)
        return !fechaFin_.empty();
    return false;
}

void XoSegmentacion::clearDate(int row) {
    if (row == kStartDateRow)
        cleanFechaIniTemp();
    else if (row == kEndDateRow)
        cleanFechaFinTemp();
}

void XoSegmentacion::cleanFechaIniTemp() {
    fechaIni_.clear();
    setIsModify(true);
    if (switchOn())
        checkSeasonWarning();
    notifyChanged();
}

void XoSegmentacion::cleanFechaFinTemp() {
    fechaFin_.clear();
    setIsModify(true);
    if (switchOn())
        checkSeasonWarning();
    notifyChanged();
}

// Turning off wipes the mark, the dates and the period type, and lets the warning appear once
// more. Turning on sets just the mark and leaves the dates as they are.
void XoSegmentacion::cambioSeleccion(bool on) {
    if (!on) {
        temporalidad_.clear();
        fechaIni_.clear();
        fechaFin_.clear();
        showAvisoTemp_ = true;
        tipoTempChanged_ = true;
        tipo_.reset();
        setIsModify(true);
    } else {
        temporalidad_ = u"X";
    }
    // Catches turning on when the value first loaded was not X. If it was X, on by itself is no
    // change.
    if (temporalidad_ != oldTemporalidad_)
        setIsModify(true);
    checkSeasonWarning();
    notifyChanged();
}

// Warns once until the flag is set again, by viewDidLoad or by turning the switch off. A start
// date without an end date is enough to warn; with both the flag stays set for later.
void XoSegmentacion::checkSeasonWarning() {
    if (!switchOn() || !showAvisoTemp_ || (!fechaIni_.empty() && !fechaFin_.empty()))
        return;
    showAvisoTemp_ = false;
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({u"Aviso", kSeasonWarning, {u"Aceptar"}, 0}, {});
}

void XoSegmentacion::tratarOtrosDatos() {
    if (!isModify() || !data_ || !other_)
        return;
    SeasonData s;
    const auto epoch = platform::Date::fromTimeIntervalSince1970(0);
    // An empty text and one that fails to parse both become the epoch, which textoDesdeFecha turns
    // back into empty text. 05/03/2024 is stored as noon of that day.
    s.dateIni = fechaIni_.empty() ? epoch : fechaDesdeTexto(fechaIni_).value_or(epoch);
    s.dateFin = fechaFin_.empty() ? epoch : fechaDesdeTexto(fechaFin_).value_or(epoch);
    s.apertureTime = temporalidad_;
    s.tipoTemporalidad = tipo_;
    // Without a row nothing is stored; a later leave records again while the data stays modified.
    (void)data_->recordSeason(pdvKey(), s);
}

// segDirty_ is cleared once the row is recorded, so a second leave, such as the exit notification
// after a normal one, does not record it again.
void XoSegmentacion::actualizarSegmentacion() {
    if (!data_ || pdvKey().empty())
        return;
    bool ran = false;
    if (segDirty_ && seg_) {
        data_->recordSegmentation(pdvKey(), *seg_);
        segDirty_ = false;
        ran = true;
    }
    // The general data is recorded after a segmentation change, or by itself when multiline data
    // is pending; that query is skipped if ran is already true.
    if (ran || data_->multilinePendingUnreplayed(pdvKey()))
        data_->recordGenData(pdvKey());
}

// The screen hands shared_from_this to the navigator, so it has to be created as a shared object.
ui::ScreenPtr makeXoSegmentacion(const std::u16string& key) {
    return std::make_shared<XoSegmentacion>(key);
}

}  // namespace app
