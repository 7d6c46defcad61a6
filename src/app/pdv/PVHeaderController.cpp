/*
 * Builds the header rows and buttons of one point of sale and runs its sales-front change. read()
 * caches the head, distributor and bottle text; rows() then decides which rows exist, and both
 * cell() and buttons() index into its result, so texts and buttons stay in step. The delegate is
 * asked on each call whether the front may be changed and whether a workflow is active, so the
 * layout can change without a new read. A change passes from the button to the XoCambioFrente
 * sheet, back through cambiarFrente() and on to the store, after which the data is read again.
 */
#include "app/pdv/PVHeaderController.h"

#include "app/pdv/DetailTexts.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace header_t = detail_texts;

namespace {

constexpr char16_t kHeaderWorkflowFlag[] = u"X";
constexpr int kHeaderFontSize = 18;
constexpr int kHeaderStateFontSize = 16;
constexpr ui::Color kHeaderLightGrey = ui::Color::grey(0.4);  // a grey that reads (4.5:1) on the light ground

// Company mode and role must both match; a GA user in another company mode gets the ordinary
// layout.
bool headerZoltGA() {
    const auto& v = AppContext::current().variant;
    return v.companyMode == variant::kZolt && v.userRole == variant::kRoleGA;
}

bool headerRoleGC() {
    return AppContext::current().variant.userRole == variant::kRoleGC;
}

}  // namespace

// Fronts and channels are not tied to the key, so they are loaded once here and kept when setPdv()
// changes the point of sale.
PVHeaderController::PVHeaderController(std::shared_ptr<PdvDetailStore> store, std::u16string pdvKey, bool extended)
    : store_(std::move(store)), pdvKey_(std::move(pdvKey)), extended_(extended) {
    fronts_ = store_->fronts();
    channels_ = store_->channels();
    read();
}

PVHeaderController::~PVHeaderController() = default;

void PVHeaderController::setPdv(std::u16string key, bool extended) {
    pdvKey_ = std::move(key);
    extended_ = extended;
    read();
    notifyChanged();
}

// The head row: the own one, else the extended-search copy.
void PVHeaderController::read() {
    // Everything is cleared before the key is checked, so an empty key or a missing row shows
    // nothing left over from the previous point of sale.
    head_.reset();
    existePDV_ = false;
    distributor_.clear();
    bottle_.clear();
    if (pdvKey_.empty())
        return;
    // existePDV_ tells whether the full row is there, independently of the head: a head may be
    // found while this is false, and rows() then uses its shorter set of facts.
    existePDV_ = store_->hasFullRow(pdvKey_);
    head_ = store_->ownHead(pdvKey_);
    if (!head_)
        head_ = store_->extendedHead(pdvKey_);
    if (!head_)
        MBO_LOG(2, u"Falla en el PVHeaderController");
    // Read only with the full row, since the row order used without it has no distributor row.
    if (existePDV_)
        distributor_ = store_->preferredDistributor(pdvKey_);
    if (head_ && !head_->clasificCod.empty())
        bottle_ = store_->bottleLongDescription(head_->clasificCod);
}

// With no head the delegate is asked with nullopt; with no delegate the answer is false.
bool PVHeaderController::puedeModificarFrente() const {
    return delegate_ && delegate_->puedeModificarFrente(head_ ? std::optional(head_->frenteCod) : std::nullopt);
}

// Works out a count and takes that many rows from the front of a fixed order, so the order of both
// lists matters. With full data, an ordinary non-root header has 6 rows and ends at cambio; a root
// one has 7 and ends at workflow.
std::vector<PVHeaderController::Row> PVHeaderController::rows() const {
    int count;
    // Here the change row appears only when it has a use: with full data, 5 rows end at frente and
    // 6 add cambio.
    if (headerZoltGA())
        count = (puedeModificarFrente() || (delegate_ && delegate_->flagWFActivo())) ? 6 : 5;
    else
        count = isRoot_ ? 7 : 6;
    // Without the full data the change row comes one place later (index 6 instead of 5), so one
    // more row keeps it in view.
    if (!existePDV_)
        ++count;
    const std::vector<Row> full = {Row::codigo, Row::municipio, Row::canalHoreca, Row::distribuidor,
                                   Row::frente, Row::cambio,    Row::workflow};
    const std::vector<Row> headOnly = {Row::codigo, Row::municipio,   Row::calle,  Row::codigoPostal,
                                       Row::frente, Row::canalHoreca, Row::cambio, Row::vacia};
    const auto& order = existePDV_ ? full : headOnly;
    // The clamp keeps the end iterator inside the list should a count ever exceed it.
    return {order.begin(), order.begin() + std::min<std::size_t>(static_cast<std::size_t>(count), order.size())};
}

// Translates the head's code through the cached list; a code that is not in it gives an empty
// text.
std::u16string PVHeaderController::channelText() const {
    if (!head_)
        return {};
    for (const auto& c : channels_)
        if (c.code == head_->horecaCod)
            return c.description;
    return {};
}

std::u16string PVHeaderController::frontText() const {
    if (!head_)
        return {};
    for (const auto& f : fronts_)
        if (f.code == head_->frenteCod)
            return f.description;
    return {};
}

std::u16string PVHeaderController::bottleText() const {
    return bottle_;
}

ui::CellModel PVHeaderController::cell(ui::IndexPath p) const {
    const auto all = rows();
    ui::CellModel c;
    c.selectable = false;
    c.height = kRowHeight;
    c.font = XoColorSelector::fontForTextWithSize(kHeaderFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    // A row outside the current list gets a blank cell with the usual style. The list is computed
    // anew on each call and may have become shorter.
    if (p.row < 0 || p.row >= static_cast<int>(all.size()))
        return c;
    // Reads one text field of the head through a member pointer, or gives an empty text when there
    // is no head.
    const auto value = [this](auto member) { return head_ ? (*head_).*member : std::u16string(); };
    switch (all[static_cast<std::size_t>(p.row)]) {
        case Row::codigo:
            c.texts = {header_t::kCodigo, value(&PdvHeadFacts::key)};
            break;
        case Row::municipio:
            c.texts = {header_t::kMunicipio, value(&PdvHeadFacts::city)};
            break;
        case Row::canalHoreca:
            c.texts = {header_t::kCanalHoreca, channelText()};
            break;
        case Row::distribuidor:
            c.texts = {header_t::kDistribuidor, distributor_};
            break;
        case Row::calle:
            c.texts = {header_t::kCalle, value(&PdvHeadFacts::street)};
            break;
        case Row::codigoPostal:
            c.texts = {header_t::kCodigoPostal, value(&PdvHeadFacts::postalCode)};
            break;
        case Row::frente:
            // With front "Bar" and bottle text "Botella" the value is "Bar/Botella"; without a
            // bottle text there is no slash.
            c.texts = {header_t::kFrente, bottle_.empty() ? frontText() : frontText() + u"/" + bottle_};
            break;
        case Row::cambio: {
            c.textColor = kHeaderLightGrey;
            // An active workflow decides the text whether or not a request is pending. A pending
            // request alone shows kPeticionEnCurso, and with neither the text is blank, which
            // leaves the row to the buttons.
            const bool wf = delegate_ && delegate_->flagWFActivo();
            if (head_ && head_->pending) {
                c.font = XoColorSelector::fontForTextWithSize(kHeaderStateFontSize);
                c.texts = {wf ? header_t::kPeticionConAprobacion : header_t::kPeticionEnCurso};
            } else if (wf) {
                c.font = XoColorSelector::fontForTextWithSize(kHeaderStateFontSize);
                c.texts = {header_t::kPeticionConAprobacion};
            } else {
                c.texts = {u""};
            }
            break;
        }
        case Row::workflow:
        case Row::vacia:
            c.texts = {u""};
            break;
    }
    return c;
}

std::vector<PdvHeaderButton> PVHeaderController::buttons(int row, double width) const {
    const auto all = rows();
    if (row < 0 || row >= static_cast<int>(all.size()))
        return {};
    const double w = width;
    const bool puede = puedeModificarFrente();
    // Positions are measured from the middle. At width 703 the workflow button starts at 256.5 in
    // a root header, at 411.5 beside a possible front change, and at 246.5 otherwise.
    const double workflowX = isRoot_ ? w / 2 - 95 : puede ? w / 2 + 60 : w / 2 - 105;
    const auto button = [](PdvHeaderButton::Action a, const char16_t* title, double x) {
        return PdvHeaderButton{a, title, {x, kButtonTop, kButtonWidth, kButtonHeight}, true};
    };
    std::vector<PdvHeaderButton> out;
    const Row kind = all[static_cast<std::size_t>(row)];
    if (kind == Row::workflow) {
        out.push_back(button(PdvHeaderButton::Action::workFlow, header_t::kWorkFlow, workflowX));
        return out;
    }
    if (kind != Row::cambio)
        return out;
    // A root header that may change the front leaves this button out of the change row: both
    // buttons would start at w / 2 - 95 and cover each other.
    if (headerRoleGC() && (!isRoot_ || !puede))
        out.push_back(button(PdvHeaderButton::Action::workFlow, header_t::kWorkFlow, workflowX));
    const bool wf = delegate_ && delegate_->flagWFActivo();
    // A pending request or an active workflow blocks a new change. At width 703 an ordinary
    // non-root header puts this button at 101.5 to 301.5, clear of the workflow button at 411.5.
    if (!(head_ && head_->pending) && !wf && puede) {
        const double x = headerZoltGA() ? w / 2 - 105 : isRoot_ ? w / 2 - 95 : w / 2 - 250;
        out.push_back(button(PdvHeaderButton::Action::cambioFrente, header_t::kCambioDeFrente, x));
    }
    return out;
}

// The locator is offered only when the full row is on the device.
std::vector<PdvHeaderButton> PVHeaderController::headerButtons() const {
    if (!existePDV_)
        return {};
    return {PdvHeaderButton{PdvHeaderButton::Action::localizador, header_t::kLocalizador, kLocatorFrame, true}};
}

std::optional<ui::HeaderModel> PVHeaderController::header(int) const {
    ui::HeaderModel h;
    h.title = name();
    h.height = kHeaderHeight;
    return h;
}

// Ends the following of a change, so an outcome that arrives later no longer refreshes this
// header.
void PVHeaderController::viewWillDisappear() {
    stopObserving();
}

void PVHeaderController::tapButton(PdvHeaderButton::Action action) {
    switch (action) {
        case PdvHeaderButton::Action::cambioFrente:
            mostrarCambioFrente();
            break;
        case PdvHeaderButton::Action::workFlow:
            mostrarWorkFlow();
            break;
        case PdvHeaderButton::Action::localizador:
            mostrarLocalizador();
            break;
    }
}

void PVHeaderController::mostrarLocalizador() {
    auto* n = AppContext::current().navigator;
    if (!n)
        return;
    if (!locator_) {
        locator_ = std::make_shared<XoLocalViewController>(pdvKey_, name());
        locator_->setDelegate(this);
    }
    n->showPopover(locator_, XoLocalViewController::kContentSize, shared_from_this(), kLocatorFrame);
}

// Closes the popover only if it is this header's locator, and keeps the locator for the next
// opening.
void PVHeaderController::dismissView() {
    auto* n = AppContext::current().navigator;
    if (n && locator_ && n->popover() == locator_)
        n->dismissPopover();
}

// Each opening gets a new sheet. The header makes itself its delegado, so the confirmed choice
// comes back through cambiarFrente().
void PVHeaderController::mostrarCambioFrente() {
    auto* n = AppContext::current().navigator;
    if (!n)
        return;
    auto sheet = std::make_shared<XoCambioFrente>(fronts_);
    sheet->setDelegado(this);
    n->present(sheet, ui::Presentation::formSheet(XoCambioFrente::kSheetSize));
}

void PVHeaderController::mostrarWorkFlow() {
    if (delegate_)
        delegate_->mostrarWorkFlow();
}

std::optional<std::u16string> PVHeaderController::obtenerFrenteActual() {
    return head_ ? std::optional(head_->frenteCod) : std::nullopt;
}

// Without a code nothing happens: no observer is set and the store is not touched.
void PVHeaderController::cambiarFrente(const std::optional<std::u16string>& codigo, bool conWF,
                                       const std::optional<std::u16string>& comentario) {
    if (!codigo)
        return;
    try {
        if (const auto& observe = PdvDetailServices::current().observeFrontChange)
            observe();
        auto& center = AppContext::current().notificationCenter();
        // Success and failure share one handler, because the stored data is read again in both
        // cases. Whichever comes first ends the observation of both.
        const auto outcome = [this](const platform::Notification&) {
            refresh();
            stopObserving();
        };
        // The observers are set before the store is asked to change the front, so an outcome
        // posted during that call is not missed. Assigning them replaces the pair of an earlier
        // change.
        successObserver_ =
            platform::ScopedObserver(center, center.addObserver(std::u16string(kSuccess), nullptr, outcome));
        failureObserver_ =
            platform::ScopedObserver(center, center.addObserver(std::u16string(kFailure), nullptr, outcome));
        observing_ = true;
        const PdvFrontChange change{*codigo, conWF, comentario};
        // A false result is reported to the user, and the rows are still read again below.
        if (!store_->changeFront(pdvKey_, extended_, change, XoSettingController::upperCaseSyncUser()))
            alert(header_t::kError, header_t::kNoModificarFrente);
        // Shows what the store holds now, without waiting for a notification.
        refresh();
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception %@", platform::u16(e.what()));
        // The change is stored on the device before it is sent: a full device is no failed connection.
        if (saysNoRoom(e))
            alert(header_t::kError, kNoRoomForChoice);
        else
            alert(header_t::kErrorConexion, header_t::kNoConectaExcepcion);
    }
}

void PVHeaderController::refresh() {
    read();
    notifyChanged();
}

// Drops both observers together with the flag, so observing() matches them. It also runs when no
// change was made, from viewWillDisappear().
void PVHeaderController::stopObserving() {
    successObserver_.reset();
    failureObserver_.reset();
    observing_ = false;
}

// A message with a single button and no answer handler; without an alert service nothing is shown.
void PVHeaderController::alert(std::u16string title, std::u16string message) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {header_t::kAceptar}, 0}, nullptr);
}

}  // namespace app
