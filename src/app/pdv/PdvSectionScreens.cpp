/*
 * Drives the origins, status, other-data and comment sections of one point of sale. Origins and
 * status are read once and only displayed. Other data and comment can be edited, are saved when
 * the view disappears, and observe the application's exit while they are on screen. After a save,
 * the point of sale is marked as changed if connection and state allow it. Text that did not fit
 * on the device is kept by key, and the next screen for that key takes it up as an unsaved edit.
 */
#include "app/pdv/PdvSectionScreens.h"

#include <algorithm>

#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/SectionTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/EmailAddress.h"
#include "app/shell/NoRoom.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SmallViews.h"
#include "app/shell/TextLimits.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace sect = section_t;

namespace {

constexpr double kSectionFontSize = 18;
constexpr double kFlatHeaderHeight = 50;
constexpr double kValueRowHeight = 44;
constexpr int kSectionConnected = 103;
constexpr char16_t kSectionMainInd[] = u"00";

// The other data and the comment that a full device did not let a screen save, by point of sale.
using UnsavedOtherData = UnsavedForWantOfRoom<struct OtherDataTag, PdvOtherFacts>;
using UnsavedComment = UnsavedForWantOfRoom<struct CommentTag, std::u16string>;

ui::CellModel sectionCell(std::u16string title, std::u16string value) {
    ui::CellModel c;
    c.texts = {std::move(title), std::move(value)};
    c.font = XoColorSelector::fontForTextWithSize(kSectionFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    c.selectable = false;
    c.height = kValueRowHeight;
    return c;
}

ui::HeaderModel sectionHeader(std::u16string title) {
    CustomFlatHeader h({0, 0, 700, kFlatHeaderHeight});
    // The title is copied here before the move below empties it.
    h.setTitle(title);
    ui::HeaderModel m;
    m.title = std::move(title);
    m.height = kFlatHeaderHeight;
    m.drawing = h.draw();
    return m;
}

}  // namespace

PdvSectionScreen::PdvSectionScreen(ui::TableStyle style, std::u16string key)
    : XoPDVGeneric(style, std::move(key)), store_(sectionStore()) {}

PdvSectionScreen::~PdvSectionScreen() {
    // The observer's callback captures this, so its registration must not outlive the screen.
    stopObservingExit();
}

bool PdvSectionScreen::masterInDashboard() const {
    // A missing master, or one that is no PVController, counts as not being in the dashboard.
    const auto* container = dynamic_cast<const PVController*>(master());
    return container && container->cuadroMando();
}

void PdvSectionScreen::sincronizarDatosPDV() {
    app::sincronizarDatosPDV(*store_, pdvKey());
}

// Marks the point as changed only when the services report kSectionConnected and the network is
// reachable. A point that is unknown, already pending or still has a replay pending is left alone,
// so repeated saves do not mark it again while it waits.
void sincronizarDatosPDV(PdvSectionStore& store, const std::u16string& key) {
    const auto& services = PdvDetailServices::current();
    if (services.status() != kSectionConnected || !services.networkReachable())
        return;
    const auto state = store.pointState(key);
    if (!state || state->replayPending != 0 || state->pending)
        return;
    store.markPointChanged(key);
}

void PdvSectionScreen::observeExit() {
    // viewWillAppear runs each time the screen returns; the flag keeps it to one registration, so
    // an exit calls the handler once.
    if (observing_)
        return;
    observing_ = true;
    // Tagged with the screen, which drops the registration when it stops observing or goes.
    exitToken_ = AppContext::current().notificationCenter().addObserver(
        std::u16string(ui::AppLifecycle::kExitNotification), nullptr,
        [this](const platform::Notification&) { cerrandoAplicacion(); }, this);
}

void PdvSectionScreen::stopObservingExit() {
    if (!observing_)
        return;
    observing_ = false;
    AppContext::current().notificationCenter().removeObservers(this);
}

void PdvSectionScreen::alert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons,
                             ui::AlertAnswer answer) {
    // An alert needs a button to be closed, so an empty list gets the accept button. Without an
    // alert service nothing is shown, and answer is not called from here.
    if (buttons.empty())
        buttons = {sect::kAceptar};
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), std::move(buttons), 0}, std::move(answer));
}

// Origins.

std::u16string PVOrigin::title() const {
    return sect::kOrigenes;
}

void PVOrigin::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    if (loaded_)
        return;
    // Set before the read, so a failed read is reported once and not tried again if the view loads
    // again.
    loaded_ = true;
    // What cannot be read shows empty, and the rep is told.
    entries_ = sections::parseOrigins(
        readOrSay(u"los orígenes de " + pdvKey(), [this] { return store().origins(pdvKey()); }).value_or(std::vector<PdvOriginRow>{}),
        AppContext::current().zone());
    notifyChanged();
}

void PVOrigin::viewWillDisappear() {
    // Inside the dashboard the base class's handling of leaving is skipped; the editable screens
    // do the same but still save.
    if (!masterInDashboard())
        XoPDVGeneric::viewWillDisappear();
}

ui::CellModel PVOrigin::cell(ui::IndexPath p) const {
    // One table section per origin. at() throws for a section beyond the entries, so the section
    // count has to follow entries_.
    const auto& e = entries_.at(static_cast<std::size_t>(p.section));
    switch (p.row) {
        case 0:
            return sectionCell(sect::kOrigenes, e.desc);
        case 1:
            return sectionCell(sect::kCodigoOrigen, e.code);
        default:
            return sectionCell(sect::kUltimoMovimiento, e.lastMov);
    }
}

std::optional<ui::HeaderModel> PVOrigin::header(int section) const {
    // With no origins the header shows the plain title, not a numbered one. Otherwise numbering
    // starts at 1: section 0 is headed as origin 1.
    if (entries_.empty())
        return sectionHeader(title());
    return sectionHeader(platform::format(sect::kOrigen, section + 1));
}

// Status.

std::u16string PVStatus::title() const {
    return sect::kEstadoPdV;
}

void PVStatus::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    if (loaded_)
        return;
    loaded_ = true;
    // Two levels of optional meet here: the outer is empty when the read failed, the inner when
    // there is no status. Both end as an empty status_, which cell() shows as blank values.
    status_ = readOrSay(u"el estado de " + pdvKey(), [this] { return store().status(pdvKey()); }).value_or(std::nullopt);
    notifyChanged();
}

void PVStatus::viewWillDisappear() {
    if (!masterInDashboard())
        XoPDVGeneric::viewWillDisappear();
}

ui::CellModel PVStatus::cell(ui::IndexPath p) const {
    const auto zone = AppContext::current().zone();
    const PdvStatusFacts s = status_.value_or(PdvStatusFacts{});
    switch (p.row) {
        case 0:
            return sectionCell(sect::kFechaAlta, sections::shortDate(s.creation, zone));
        case 1:
            return sectionCell(sect::kFechaBaja, sections::shortDate(s.leaving, zone));
        case 2:
            return sectionCell(sect::kMotivo, s.reason.value_or(u""));
        default:
            return sectionCell(sect::kEstadoActivacion, s.activation.value_or(u""));
    }
}

std::optional<ui::HeaderModel> PVStatus::header(int) const {
    return sectionHeader(sect::kEstadoPdV);
}

// Other data.

std::u16string PVOther::title() const {
    return sect::kOtrosDatos;
}

void PVOther::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
}

// Reads the row again at each appearance and merges it under the edits in hand: typed values win,
// then kept ones, then stored ones.
void PVOther::viewWillAppear() {
    XoPDVGeneric::viewWillAppear();
    observeExit();
    // A row that cannot be read shows empty and cannot be edited: what would be typed there must not replace it.
    const auto read = readOrSay(u"los otros datos de " + pdvKey(), [this] { return store().otherData(pdvKey()); });
    unread_ = !read;
    if (unread_) {
        notifyChanged();
        return;
    }
    other_ = *read;
    // A kept copy is taken up only when nothing is being edited, since it is older than edits made
    // on this screen. Setting the modified flag makes leaving the screen try the save again.
    if (const auto kept = UnsavedOtherData::find(pdvKey()); kept && !isModify()) {
        edited_ = *kept;
        setIsModify(true);
    }
    // Values not yet taken come from the row once; edits made before stay.
    const PdvOtherFacts row = other_.value_or(PdvOtherFacts{});
    // An absent value means "not taken yet", while an empty text is a real value. If the stored
    // telephone is "600" and the user clears it, edited holds "", and coming back does not bring
    // "600" back.
    const auto take = [](OptText& edited, const OptText& stored) {
        if (!edited)
            edited = stored.value_or(u"");
    };
    take(edited_.telefono, row.telefono);
    take(edited_.email, row.email);
    take(edited_.web, row.web);
    take(edited_.festivoSemanal, row.festivoSemanal);
    take(edited_.horarioApertura, row.horarioApertura);
    notifyChanged();
}

void PVOther::viewWillDisappear() {
    if (!masterInDashboard())
        XoPDVGeneric::viewWillDisappear();
    // Runs in the dashboard too, outside the condition above, so edits are saved wherever the
    // screen is shown.
    tratarOtrosDatos();
    stopObservingExit();
}

OptText* PVOther::slot(std::u16string_view f) {
    // Shares the lookup with the const version. Casting const away is allowed because this
    // overload runs on a non-const object.
    return const_cast<OptText*>(static_cast<const PVOther*>(this)->slot(f));
}

const OptText* PVOther::slot(std::u16string_view f) const {
    if (f == kTelefonoField)
        return &edited_.telefono;
    if (f == kEmailField)
        return &edited_.email;
    if (f == kWebField)
        return &edited_.web;
    if (f == kFestivoField)
        return &edited_.festivoSemanal;
    if (f == kHorarioField)
        return &edited_.horarioApertura;
    // An unknown field id has no slot: the editing methods ignore it and value() answers an absent
    // text.
    return nullptr;
}

const OptText& PVOther::value(std::u16string_view field) const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const OptText none;
    const OptText* s = slot(field);
    return s ? *s : none;
}

void PVOther::beginEditing(std::u16string_view field) {
    // Entering a field already marks the screen as modified, so leaving it writes the values even
    // if no letter was changed.
    if (!unread_ && slot(field))
        setIsModify(true);
}

void PVOther::textChanged(std::u16string_view field, std::u16string_view text) {
    if (OptText* s = unread_ ? nullptr : slot(field)) {
        *s = std::u16string(text);
        setIsModify(true);
        // Notes that the address has changed since its last check; endEditing uses this to check
        // each change once.
        if (field == kEmailField)
            emailUnchecked_ = true;
    }
}

void PVOther::endEditing(std::u16string_view field) {
    if (!slot(field))
        return;
    setIsModify(true);
    // Leaving the e-mail field without typing does not repeat the alert for an address already
    // reported.
    if (field != kEmailField || !emailUnchecked_)
        return;
    emailUnchecked_ = false;
    // Reset before the test for empty text, so clearing a bad address makes the state valid again.
    valido_ = true;
    const std::u16string typed = edited_.email.value_or(u"");
    if (typed.empty())
        return;
    valido_ = validEmail(typed);
    // Reported, not refused: the address is saved with the rest.
    if (!valido_)
        alert(sect::kError, platform::format(sect::kMailNoValido, typed));
}

// Writes all five values together, then marks the point as changed. A refusal that the user can be
// told about ends here, and any other exception goes on to the caller.
void PVOther::tratarOtrosDatos() {
    if (!isModify())
        return;
    // Saved on the main thread, so that a close saves before the process ends.
    try {
        (void)store().updateOtherData(pdvKey(), edited_);
        sincronizarDatosPDV();
    } catch (const std::exception& e) {
        if (!showTextRefusal(e))
            throw;
        // Only want of room keeps a copy for later; a text refused for another reason would be
        // refused again as it stands.
        if (saysNoRoom(e))
            UnsavedOtherData::keep(pdvKey(), edited_);
        return;  // nothing was written, and the rep was told
    }
    // Reached only after a successful write, so an older kept copy cannot come back over the saved
    // values.
    UnsavedOtherData::saved(pdvKey());
}

ui::CellModel PVOther::cell(ui::IndexPath p) const {
    static const char16_t* const kTitles[] = {sect::kOtrosTelefonos, sect::kEmail, sect::kWeb, sect::kFestivoSemanal,
                                              sect::kHorarioApertura};
    static const char16_t* const kFields[] = {kTelefonoField, kEmailField, kWebField, kFestivoField, kHorarioField};
    // TEL_NUMBER, SMT_ADR, URL_WEB, REST_DAY, APERTURE_COMMENT.
    static const int kLengths[] = {text_limits::kTelephone, text_limits::kEmail, text_limits::kWeb, text_limits::kName,
                                   text_limits::kName};
    // The three arrays run in parallel, so a new field needs its title, id and length at the same
    // position, and the upper bound of 4 has to grow with them. A row outside 0 to 4 shows the
    // nearest field.
    const auto i = static_cast<std::size_t>(std::clamp(p.row, 0, 4));
    ui::CellModel c = sectionCell(kTitles[i], u"");
    // Drops the value text and leaves the title; the text field shows the value in its place.
    c.texts.resize(1);
    ui::TextFieldModel f;
    f.id = kFields[i];
    f.text = value(kFields[i]).value_or(u"");
    f.editable = !unread_;
    f.alignment = ui::TextAlignment::right;
    f.font = XoColorSelector::fontForTextWithSize(kSectionFontSize);
    f.frame = ui::Rect{200, 0, 450, 48};
    text_limits::limitTo(f, kLengths[i]);
    c.field = std::move(f);
    c.height = 48;
    return c;
}

std::optional<ui::HeaderModel> PVOther::header(int) const {
    return sectionHeader(sect::kOtrosDatos);
}

// Comment.

std::u16string PVComment::title() const {
    return sect::kComentario;
}

void PVComment::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    // Loaded once with the view, unlike the other data: coming back to the screen does not read
    // the rows again over typed text.
    loadText();
}

void PVComment::viewWillAppear() {
    XoPDVGeneric::viewWillAppear();
    observeExit();
}

void PVComment::loadText() {
    if (loaded_)
        return;
    loaded_ = true;
    // A comment that cannot be read shows empty and cannot be edited: what would be typed must not replace it.
    const auto read = readOrSay(u"el comentario de " + pdvKey(), [this] { return store().comments(pdvKey()); });
    unread_ = !read;
    if (unread_) {
        notifyChanged();
        return;
    }
    shown_ = sections::commentText(*read);
    // The kept text replaces the stored one both as the edit and as the display, and the modified
    // flag makes leaving try to save it again.
    if (const auto kept = UnsavedComment::find(pdvKey())) {
        comentario_ = *kept;
        shown_ = *kept;
        setIsModify(true);
    }
    notifyChanged();
}

void PVComment::viewWillDisappear() {
    if (!masterInDashboard())
        XoPDVGeneric::viewWillDisappear();
    // An untouched comment is not written; saving it would also delete the rows of other kinds.
    if (isModify())
        pruebaCrearComentarioMain();
    stopObservingExit();
}

// The application can close without the view disappearing first, so the exit notification runs the
// same save.
void PVComment::cerrandoAplicacion() {
    if (isModify())
        pruebaCrearComentarioMain();
}

void PVComment::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kTextField || unread_)
        return;
    // comentario_ holds what was typed and is what gets saved; shown_ follows it so that a redrawn
    // cell shows the same text.
    comentario_ = std::u16string(text);
    shown_ = *comentario_;
    setIsModify(true);
}

// Gathers the comment into one main row. The displayed text joins rows of all kinds, so once it is
// saved whole, the other rows would show their pieces twice. With "Hola" in a "00" row and " Ana"
// in another kind, "Hola Ana" goes into the main row and the other is deleted.
void PVComment::pruebaCrearComentarioMain() {
    const std::u16string text = comentario_.value_or(shown_);
    try {
        bool hasMain = false;
        for (const auto& r : store().comments(pdvKey())) {
            // A row without an indicator reads as "" and is therefore deleted like the other
            // kinds.
            if (r.ind.value_or(u"") != kSectionMainInd)
                store().deleteComment(r.id);
            else if (!r.state.deleted)
                hasMain = true;
        }
        // Only a main row is updated: with none left (no rows, or only rows of other kinds, now deleted) the
        // text goes into a new main row, never into a deleted one.
        if (hasMain) {
            store().updateMainComment(pdvKey(), text);
            esCreacion_ = false;
        } else {
            store().createMainComment(pdvKey(), text);
            esCreacion_ = true;
        }
        sincronizarDatosPDV();
    } catch (const std::exception& e) {
        if (!showTextRefusal(e))
            throw;
        // Keeps the full text for the next screen of this point of sale; loadText picks it up
        // there.
        if (saysNoRoom(e))
            UnsavedComment::keep(pdvKey(), text);
        return;
    }
    UnsavedComment::saved(pdvKey());
}

ui::CellModel PVComment::cell(ui::IndexPath) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    ui::TextFieldModel f;
    f.id = kTextField;
    f.text = shown_;
    // Locked after a failed read, since the blank shown then is not the stored comment.
    f.editable = !unread_;
    f.multiline = true;
    f.font = XoColorSelector::fontForTextWithSize(kSectionFontSize);
    f.frame = kTextFrame;
    text_limits::limitTo(f, text_limits::kComment);
    c.field = std::move(f);
    return c;
}

std::optional<ui::HeaderModel> PVComment::header(int) const {
    return sectionHeader(sect::kComentario);
}

}  // namespace app
