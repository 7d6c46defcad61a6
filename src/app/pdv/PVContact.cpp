#include "app/pdv/PVContact.h"

#include <algorithm>

#include "app/pdv/SectionTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/EmailAddress.h"
#include "app/shell/NoRoom.h"
#include "app/shell/TextLimits.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace sect = section_t;

namespace {

constexpr double kContactFontSize = 18;
constexpr double kContactActionRowHeight = 80;
constexpr double kContactListRowHeight = 50;
constexpr double kContactHeaderHeight = 50;

PdvContactValues contactFilled(const PdvContactValues& v) {
    return {v.nombre.value_or(u""), v.apellido.value_or(u""), v.cargo.value_or(u""),
            v.email.value_or(u""),  v.telefono.value_or(u""), v.movil.value_or(u"")};
}

}  // namespace

PVContact::PVContact(std::u16string key, OptText role)
    : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)), isPdv_(role && *role == kPdvRole) {
    refreshContacPersons();
}

std::u16string PVContact::title() const {
    return sect::kPersonasContacto;
}

void PVContact::viewWillDisappear() {
    if (!masterInDashboard())
        XoPDVGeneric::viewWillDisappear();
}

void PVContact::refreshContacPersons() {
    contactos_.clear();
    for (auto& c : store().contacts(isPdv_, pdvKey())) {
        if (c.state.deleted)
            continue;
        if (isPdv_ && sections::isEmptyContact(c.values))
            continue;
        contactos_.push_back(std::move(c));
    }
    notifyChanged();
}

int PVContact::numberOfRows(int section) const {
    return section == kActionSection ? 1 : static_cast<int>(contactos_.size());
}

ui::CellModel PVContact::cell(ui::IndexPath p) const {
    ui::CellModel c;
    if (p.section == kActionSection) {
        c.height = kContactActionRowHeight;
        c.texts = {sect::kAnadir, sect::kEliminar};
        c.selectable = false;
        c.drawing = ui::DisplayList();  // the row is its two labelled buttons, laid over it by the view
        return c;
    }
    const auto& k = contactos_.at(static_cast<std::size_t>(p.row));
    c.height = kContactListRowHeight;
    c.texts = {platform::format(u"%@ %@", k.values.nombre.value_or(u""), k.values.apellido.value_or(u"")),
               k.values.email.value_or(u"")};
    c.font = XoColorSelector::fontForTextWithSize(kContactFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.selectable = false;
    return c;
}

std::optional<ui::HeaderModel> PVContact::header(int section) const {
    if (section != kContactSection)
        return std::nullopt;
    ui::HeaderModel h;
    h.title = sect::kContactos;
    h.height = kContactHeaderHeight;
    return h;
}

void PVContact::tapRow(ui::IndexPath p) {
    if (p.section != kContactSection || p.row < 0 || p.row >= static_cast<int>(contactos_.size()))
        return;
    present(contactos_[static_cast<std::size_t>(p.row)]);
}

void PVContact::newContactDetail() {
    if (enableEdit_) {
        enableEdit_ = false;
        notifyChanged();
    }
    present(std::nullopt);
}

void PVContact::editing() {
    enableEdit_ = !enableEdit_;
    notifyChanged();
}

void PVContact::present(std::optional<PdvContactRow> contact) {
    auto editor = std::make_shared<PVContactDetail>(std::move(contact), pdvKey(), isPdv_);
    editor->setDelegateContact(this);
    if (auto* n = AppContext::current().navigator)
        n->present(editor, ui::Presentation::formSheet(PVContactDetail::kSheetSize));
}

void PVContact::deletionFailed(const std::exception& e) {
    MBO_LOG(4, u"Error al tratar de eliminar el contacto %@", platform::u16(e.what()));
    // Told as a failed save is: the row stays in the list, to be deleted again.
    sayFailure(KeptFailure::of(e), kNoRoomToDelete, sect::kContactoNoEliminado);
}

void PVContact::commitDelete(int row) {
    if (row < 0 || row >= static_cast<int>(contactos_.size()))
        return;
    const PdvContactRow c = contactos_[static_cast<std::size_t>(row)];
    if (c.cpNumber && c.cpNumber->empty()) {
        store().cancelPending(isPdv_, c.id);
        return;
    }
    std::optional<PdvContactRow> stored;
    try {
        // The row the list shows, by its own key: two contacts of a partner may share a number (two devices
        // drew it in the same second), and the number would find either. By the numbers only when the row has
        // had its key changed since the list was read (a new row the back end refused for its key).
        stored = store().contactWithKey(isPdv_, c.id);
        if (!stored)
            stored = store().findContact(isPdv_, c.cpNumber.value_or(u""), c.bpNumber.value_or(u""));
        if (stored && stored->state.pending) {
            if (stored->state.created)
                store().cancelPending(isPdv_, stored->id);
            else
                store().deleteContact(isPdv_, stored->id);
            return;  // the list shows it until the next reload
        }
    } catch (const std::exception& e) {
        deletionFailed(e);
        return;
    }
    try {
        if (stored)
            store().deleteContact(isPdv_, stored->id);
        if (row < static_cast<int>(contactos_.size()))
            contactos_.erase(contactos_.begin() + row);
    } catch (const std::exception& e) {
        deletionFailed(e);
    }
    notifyChanged();
}

// The editor.

PVContactDetail::PVContactDetail(std::optional<PdvContactRow> contact, std::u16string key, bool isPdv)
    : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)),
      contact_(std::move(contact)),
      isNew_(!contact_),
      isPdv_(isPdv) {
    values_ = contact_ ? contactFilled(contact_->values) : contactFilled({});
    observeExit();
}

bool PVContactDetail::acceptable() const {
    const std::u16string mail = values_.email.value_or(u"");
    return !values_.nombre.value_or(u"").empty() && (mail.empty() || validEmail(mail));
}

void PVContactDetail::cerrandoAplicacion() {
    if (isModify() && acceptable())
        (void)save();  // clears isModify: a later close records nothing twice
}

std::u16string PVContactDetail::title() const {
    return sect::kPersonasContacto;
}

OptText* PVContactDetail::slot(std::u16string_view f) {
    if (f == kNombre)
        return &values_.nombre;
    if (f == kApellido)
        return &values_.apellido;
    if (f == kCargo)
        return &values_.cargo;
    if (f == kEmail)
        return &values_.email;
    if (f == kTelefono)
        return &values_.telefono;
    if (f == kMovil)
        return &values_.movil;
    return nullptr;
}

void PVContactDetail::beginEditing(std::u16string_view field) {
    if (slot(field))
        setIsModify(true);  // entering a field counts as a change
}

void PVContactDetail::textChanged(std::u16string_view field, std::u16string_view text) {
    if (OptText* s = slot(field)) {
        *s = std::u16string(text);
        setIsModify(true);
    }
}

bool PVContactDetail::closeModal() {
    if (!isModify()) {
        dismiss();
        return true;
    }
    if (values_.nombre.value_or(u"").empty()) {
        alert(sect::kAdvertencia, sect::kFaltaNombre);
        return false;
    }
    const std::u16string mail = values_.email.value_or(u"");
    if (!mail.empty() && !validEmail(mail)) {
        alert(sect::kAdvertencia, sect::kEmailIncorrecto);
        return false;
    }
    // Saved before the editor goes, so that a save the device refuses (no room left) leaves it open with what was
    // typed, for a later "Hecho".
    if (!save())
        return false;
    dismiss();
    return true;
}

void PVContactDetail::closeModalOnly() {
    setIsModify(false);
    if (delegate_)
        delegate_->cancelCreation();
    dismiss();
}

void PVContactDetail::dismiss() {
    const auto self = shared_from_this();
    if (auto* n = AppContext::current().navigator)
        n->dismiss(self);
    // A navigator that does not report the disappearance still gets the save.
    if (!saved_)
        viewDidDisappear();
}

void PVContactDetail::viewDidDisappear() {
    if (saved_)
        return;
    saved_ = true;
    (void)save();
    if (delegate_)
        delegate_->refreshContacPersons();
}

bool PVContactDetail::save() {
    try {
        tratarContacto();
    } catch (const std::exception& e) {
        if (!showTextRefusal(e))
            throw;
        setIsModify(true);  // nothing was stored: what the editor shows is still to be saved
        return false;
    }
    return true;
}

void PVContactDetail::tratarContacto() {
    if (!isModify())
        return;
    setIsModify(false);
    const auto& ctx = AppContext::current();
    if (isNew_) {
        // The number must differ from every contact of the partner: a 24-hour stamp, moved on while taken.
        const auto existing = store().contacts(isPdv_, pdvKey());
        const auto number =
            sections::contactNumber(ctx.clockOrSystem().now(), ctx.zone(), [&](const std::u16string& n) {
                for (const auto& c : existing)
                    if (c.cpNumber && *c.cpNumber == n)
                        return true;
                return false;
            });
        store().createContact(isPdv_, pdvKey(), number, values_);
        return;
    }
    const PdvContactRow& c = *contact_;
    if (c.state.pending && c.state.replayPending == 0) {
        if (c.state.created) {
            // Not yet sent: the creation is recorded again, with the same number and the new values.
            store().cancelPending(isPdv_, c.id);
            store().createContact(isPdv_, pdvKey(), c.cpNumber.value_or(u""), values_);
        } else if (c.state.updated) {
            store().cancelPending(isPdv_, c.id);
            store().updateContact(isPdv_, pdvKey(), c.id, values_);
        }
        return;
    }
    if (c.state.pending)
        return;  // its earlier change is being replayed: nothing is recorded
    store().updateContact(isPdv_, pdvKey(), c.id, values_);
}

ui::CellModel PVContactDetail::cell(ui::IndexPath p) const {
    static const char16_t* const kTitles[] = {sect::kNombre, sect::kApellido, sect::kCargo,
                                              sect::kEmail,  sect::kTelefono, sect::kMovil};
    static const char16_t* const kFields[] = {kNombre, kApellido, kCargo, kEmail, kTelefono, kMovil};
    // NAME_FIRST, NAME_LAST, CP_POSITION, EMAIL, TEL_NUMBER, MOB_NUMBER: the same of both contact rows.
    static const int kLengths[] = {text_limits::kName,  text_limits::kName,      text_limits::kPosition,
                                   text_limits::kEmail, text_limits::kTelephone, text_limits::kTelephone};
    const auto i = static_cast<std::size_t>(std::clamp(p.row, 0, 5));
    const OptText* vals[] = {&values_.nombre, &values_.apellido, &values_.cargo,
                             &values_.email,  &values_.telefono, &values_.movil};
    ui::CellModel c;
    c.texts = {kTitles[i]};
    c.font = XoColorSelector::fontForTextWithSize(kContactFontSize);
    c.textColor = XoColorSelector::colorForText();
    c.selectable = false;
    c.height = kRowHeight;
    ui::TextFieldModel f;
    f.id = kFields[i];
    f.text = vals[i]->value_or(u"");
    f.alignment = ui::TextAlignment::right;
    f.font = c.font;
    f.frame = ui::Rect{120, 11, 330, 35};
    text_limits::limitTo(f, kLengths[i]);
    c.field = std::move(f);
    return c;
}

}  // namespace app
