/*
 * Holds the five optional values of the form, serves them as table cells and turns taps into calls
 * on the list screen. viewDidLoad copies the reseller types, and the picker rows, their titles and
 * pickRow all work from that copy. Typed text arrives through textChanged and a picked type
 * through pickRow; both write the members that cell displays and request bundles for the search.
 * The delegate and the navigator are looked up at the moment of the tap, and when one is absent
 * its step is skipped.
 */
#include "app/dashboards/DSTRBFilter.h"

#include <algorithm>

#include "app/dashboards/DstrbLooks.h"
#include "app/dashboards/DstrbTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = dstrb_texts;

namespace {

constexpr double kDstrbFilterFieldX = 120;

}  // namespace

DSTRBFilter::DSTRBFilter(std::weak_ptr<ui::Screen> delegate, std::shared_ptr<DstrbStore> store)
    : delegate_(std::move(delegate)), store_(std::move(store)) {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
}

// `hold` receives the locked screen and must outlive the returned pointer, which does not own it.
// The result is null both when the screen is gone and when it does not implement the interface,
// since dynamic_cast of a null pointer is null.
DSTRBFilterContentDelegate* DSTRBFilter::delegate(ui::ScreenPtr& hold) const {
    hold = delegate_.lock();
    return dynamic_cast<DSTRBFilterContentDelegate*>(hold.get());
}

void DSTRBFilter::viewDidLoad() {
    opened_ = false;
    aTipo_ = store_->types();
}

void DSTRBFilter::setValues(DstrbText nombre, DstrbText localidad, DstrbText codigo, DstrbText tipo) {
    nombre_ = std::move(nombre);
    localidad_ = std::move(localidad);
    codigo_ = std::move(codigo);
    tipo_ = std::move(tipo);
}

// kRowCount closes the Row enum, so it equals the number of form rows, 6. Section 1 counts the
// capped titles rather than aTipo_: five types give 3 rows.
int DSTRBFilter::numberOfRows(int section) const {
    if (section == 0)
        return kRowCount;
    return section == 1 && opened_ ? static_cast<int>(pickerTitles().size()) : 0;
}

std::vector<std::u16string> DSTRBFilter::pickerTitles() const {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < aTipo_.size() && i < kPickerRows; ++i)
        out.push_back(aTipo_[i].description);
    return out;
}

ui::CellModel DSTRBFilter::cell(ui::IndexPath p) const {
    ui::CellModel c;
    c.font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
    c.textColor = XoColorSelector::colorForText();
    if (p.section == 1) {
        const auto titles = pickerTitles();
        // A negative row is read as 0 and a row past the titles yields a blank text, so no path
        // indexes outside the vector.
        const auto row = static_cast<std::size_t>(std::max(0, p.row));
        c.texts = {row < titles.size() ? titles[row] : u""};
        // An empty selection_ compares unequal to every row, so nothing is ticked until there is a
        // selection.
        c.accessory = selection_ == row ? ui::Accessory::checkmark : ui::Accessory::none;
        return c;
    }
    const auto field = [&c](const char16_t* id, const DstrbText& value) {
        ui::TextFieldModel f;
        f.id = id;
        f.text = value.value_or(u"");
        f.alignment = ui::TextAlignment::right;
        f.font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
        f.textColor = ui::Color::black();
        // The field starts at x 120 and runs to the right edge of the form: 350 - 120 = 230 wide.
        f.frame = {kDstrbFilterFieldX, 0, kSize.width - kDstrbFilterFieldX, c.height};
        c.field = std::move(f);
    };
    c.selectable = false;
    switch (p.row) {
        case kRowNombre:
            c.texts = {t::kNombre};
            field(kFieldNombre, nombre_);
            break;
        case kRowLocalidad:
            c.texts = {t::kLocalidad};
            field(kFieldLocalidad, localidad_);
            break;
        case kRowCodigo:
            c.texts = {t::kCodigo};
            field(kFieldCodigo, codigo_);
            break;
        case kRowTipo:
            c.texts = {t::kTipo, tipo_.value_or(u"")};
            c.detailColor = ui::Color::black();
            c.accessory = ui::Accessory::disclosure;
            break;
        case kRowBuscar:
            c.texts = {t::kBuscar};
            break;
        default:
            c.texts = {t::kLimpiarFiltros};
            break;
    }
    return c;
}

// Clearing a field by typing leaves an empty text, whereas the reset row leaves no value at all;
// request passes that difference on.
void DSTRBFilter::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == kFieldNombre)
        nombre_ = std::u16string(text);
    else if (field == kFieldLocalidad)
        localidad_ = std::u16string(text);
    else if (field == kFieldCodigo)
        codigo_ = std::u16string(text);
}

void DSTRBFilter::tapRow(ui::IndexPath p) {
    if (p.section == 1) {
        if (p.row >= 0)
            pickRow(static_cast<std::size_t>(p.row));
        return;
    }
    switch (p.row) {
        case kRowTipo:
            if (aTipo_.empty()) {
                if (auto* a = AppContext::current().alerts)
                    a->show(ui::AlertSpec{t::kMensaje, t::kNoDatosTipo, {t::kAceptar}, 0}, nullptr);
                return;
            }
            togglePicker();
            break;
        case kRowBuscar: {
            ui::ScreenPtr hold;
            if (auto* d = delegate(hold))
                d->startSearch(request());
            break;
        }
        case kRowLimpiar: {
            nombre_.reset();
            localidad_.reset();
            codigo_.reset();
            tipo_.reset();
            codTipo_.reset();
            // resetFilters may make the list drop its reference to this popover, and the lines
            // after it still use members, so `keep` holds the object until the case ends. The
            // values are cleared beforehand, so a request() read during that call finds them
            // unset.
            auto keep = shared_from_this();
            ui::ScreenPtr hold;
            if (auto* d = delegate(hold))
                d->resetFilters();
            notifyChanged();
            // Dismisses only when the popover on show is this form; otherwise another screen's
            // popover would be closed.
            if (auto* n = navigator() ? navigator() : AppContext::current().navigator; n && n->popover().get() == this)
                n->dismissPopover();
            break;
        }
        default:
            break;
    }
}

// The popover is resized only if it is this form. Closing leaves the chosen type, its code and the
// selection as they are; opening works the selection out again from tipo_.
void DSTRBFilter::togglePicker() {
    auto* n = navigator() ? navigator() : AppContext::current().navigator;
    const bool own = n && n->popover().get() == this;
    if (opened_) {
        opened_ = false;
        if (own)
            n->resizePopover(kSizeClosed);
        notifyChanged();
        return;
    }
    if (own)
        n->resizePopover(kSizeOpen);
    selection_.reset();
    const auto titles = pickerTitles();
    if (tipo_) {
        // Matching is by description among the titles shown, so a type beyond the third row gets
        // no tick. With equal descriptions the last one wins, as the loop runs on.
        for (std::size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == *tipo_)
                selection_ = i;
    } else if (!titles.empty()) {
        // The first type shows at once; its code stays unset until a row is picked.
        selection_ = 0;
        tipo_ = titles.front();
    }
    opened_ = true;
    notifyChanged();
}

// Row and aTipo_ index are the same number because pickerTitles keeps the order and cuts only the
// tail. With five types, row 3 is refused by the kPickerRows test although aTipo_[3] exists. Text
// and code are set together here, so they belong to the same type.
void DSTRBFilter::pickRow(std::size_t row) {
    if (!opened_ || row >= aTipo_.size() || row >= kPickerRows)
        return;
    selection_ = row;
    tipo_ = aTipo_[row].description;
    codTipo_ = aTipo_[row].code;
    notifyChanged();
}

DstrbFilterRequest DSTRBFilter::request() const {
    return {nombre_, localidad_, codigo_, tipo_, codTipo_};
}

}  // namespace app
