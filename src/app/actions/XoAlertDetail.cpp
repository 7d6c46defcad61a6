/*
 * Runs the sheet of one alert on top of AlertData. The constructor reads the alert, the user's
 * permission and the partner, then builds the header and result table from them. Edits are written
 * to AlertData as they are made or as the header is left, and sending is a separate step. That
 * step has three ways in: finalizeAlert after a close, storeAtExit when the application ends, and
 * viewDidDisappear, which starts one background send per sheet. Button states are plain values,
 * and notifyChanged announces that they have changed.
 */
#include "app/actions/XoAlertDetail.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/AlertLooks.h"
#include "app/actions/AlertTexts.h"
#include "app/shell/NoRoom.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoNetworkUtils.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = alert_texts;

namespace {

constexpr int kConnected = 103;
constexpr int kLogInfo = 4;

// Both must hold: the service reports the connected status and the network check passes. The
// network is not checked at all when the status already fails.
bool sendable(const AlertServices& services) {
    return services.status() == kConnected && XoNetworkUtils::checkNetwork();
}

// The send after the sheet has gone: the alert when it changed, else when one of its results or the comment
// did. On a background thread of its own; works only on what it was given.
void sendPendingAlert(const std::shared_ptr<AlertData>& data, const std::shared_ptr<const AlertServices>& services,
                      const std::u16string& aid, bool expiry, bool commentChanged,
                      const std::weak_ptr<XoAlertDetailProtocol>& delegate) {
    try {
        // Leaving here changes no data: whatever is pending stays marked in AlertData for a later
        // send.
        if (!sendable(*services)) {
            MBO_LOG(kLogInfo, t::kLogSeparator);
            MBO_LOG(kLogInfo, t::kLogSinConexion);
            return;
        }
        bool submitted = false;
        // A pending alert is enough to submit, so its results are not looked at. Otherwise one
        // pending result among several, or a changed comment alone, leads to the same submit of
        // the whole alert id.
        if (data->alertPending(aid)) {
            MBO_LOG(kLogInfo, t::kLogAlertaModificada);
            data->submit(aid);
            submitted = true;
        } else {
            const auto results = data->results(aid);
            const bool resultPending =
                std::any_of(results.begin(), results.end(), [](const AlertResult& r) { return r.pending; });
            if (resultPending)
                MBO_LOG(kLogInfo, t::kLogResultadoModificado);
            if (resultPending || commentChanged) {
                data->submit(aid);
                submitted = true;
            }
        }
        // Only expiry alerts report back from here, because finalizeAlert tells the delegate
        // itself for the others. The delegate is locked on the main thread, so an opener that has
        // gone by then is simply skipped.
        if (submitted && expiry) {
            platform::MainQueue::async([delegate] {
                if (const auto d = delegate.lock())
                    d->updateForFinalize();
            });
        }
    } catch (const std::exception&) {
        // The sheet is gone by now, so a failed send is only logged and the user sees no message.
        MBO_LOG(kLogInfo, t::kLogErrorEnviando);
    }
}

}  // namespace

// The alert is read whatever the type. When it is not found, an empty row stands in for it and
// permission stays false, so createButtons would offer nothing.
XoAlertDetail::XoAlertDetail(std::u16string aid, std::u16string type, std::shared_ptr<AlertData> data)
    : aid_(std::move(aid)), type_(std::move(type)), data_(std::move(data)) {
    alert_ = data_->byId(aid_);
    const AlertRow row = alert_.value_or(AlertRow{});
    if (alert_) {
        const bool ga = AppContext::current().variant.userRole == u"GA";
        permiso_ = alerts::tratarPermiso(data_->authorisation(row.type.value_or(u""), row.category.value_or(u""), ga));
        expiry_ = alerts::isExpiry(row);
        partner_ = alerts::partnerOf(*data_, row);
    }
    // The header receives a plain pointer to this sheet and calls back through it, so it must not
    // be used once the sheet is destroyed.
    header_ = std::make_shared<XoHDetail>(row, this, data_);
    // Any type other than the active one gives the result table no alert, even if one was read
    // above.
    const bool open = type_ == alerts::kTypeActive;
    resultTable_ = std::make_shared<XoHResultContainer>(open ? alert_ : std::nullopt, expiry_, data_);
    createBarButtons();
}

XoAlertDetail::~XoAlertDetail() = default;

std::shared_ptr<XoAlertDetail> XoAlertDetail::readActive(const std::u16string& aid,
                                                         const std::shared_ptr<AlertData>& data) {
    // The reading happens in the constructor, so a failure there surfaces inside readOrSay, and
    // the empty result becomes nullptr for the caller.
    return readOrSay(u"la alerta " + aid, [&] {
               return std::make_shared<XoAlertDetail>(aid, std::u16string(alerts::kTypeActive), data);
           }).value_or(nullptr);
}

ui::Presentation XoAlertDetail::presentation() {
    return ui::Presentation::formSheet(kSheetSize, ui::ModalTransition::crossDissolve);
}

// Runs from the constructor and again on each appearance, hence the clear. A point of sale gives
// "Ver PdV" text, space, visit; with hideButton_ set, space and visit; with a deleted partner, the
// space alone. A partner that was not found does not count as deleted, so both buttons stay.
void XoAlertDetail::createBarButtons() {
    const AlertRow row = alert_.value_or(AlertRow{});
    title_ = alerts::detailTitle(partner_, row);
    toolbar_.clear();
    const bool deletedPdv = alerts::isPointOfSale(row) && partner_ && partner_->deleted;
    if (!hideButton_) {
        if (alerts::isPointOfSale(row)) {
            if (!deletedPdv)
                toolbar_.push_back(t::kVerPdV);
        } else if (row.bpRole && !row.bpRole->empty()) {
            toolbar_.push_back(t::kVerDistribuidor);
        }
    }
    toolbar_.push_back(u"");  // the fixed space
    if (!deletedPdv)
        toolbar_.push_back(t::kAgendarVisita);
}

// The exit observer is set up here because weak_from_this() is still empty inside the constructor.
// It holds the sheet weakly, so observing does not keep the sheet alive.
void XoAlertDetail::viewDidLoad() {
    header_->viewDidLoad();
    // The application closing with the sheet open stores the header's edits, as leaving the header does, and sends
    // the alert while the connection is still up, as the sheet's going would.
    exitApp_ = ui::AppLifecycle::observeExit(AppContext::current().notificationCenter(), [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<XoAlertDetail>(weak.lock()))
            self->storeAtExit();
    });
}

void XoAlertDetail::storeAtExit() {
    if (!header_->isModify() && !header_->isModifyFVenc())
        return;
    // Must come before clearModify: viewDidDisappear may still run later and would then see an
    // unmodified header. The flag lets it know that the comment did change, and the || keeps it
    // set if this runs twice.
    commentStoredAtExit_ = commentStoredAtExit_ || header_->isModify();
    header_->viewWillDisappear();
    header_->clearModify();
    header_->clearModifyFVenc();
    // Submitted directly on this thread instead of through the background service. Without a
    // connection the edits just remain stored.
    try {
        if (sendable(*AlertServices::current()))
            data_->submit(aid_);
    } catch (const std::exception&) {
        MBO_LOG(kLogInfo, t::kLogErrorEnviando);
    }
}

void XoAlertDetail::viewDidAppear() {
    createBarButtons();  // the history sets hideButton after creation
    // A closed alert (opened from the history) is not offered for closing again.
    if (alert_ && type_ == alerts::kTypeActive && !alerts::isClosed(*alert_))
        createButtons();
    notifyChanged();
}

// Without permission it returns before any button is set up, and the finish button is removed even
// if an earlier appearance had made it.
void XoAlertDetail::createButtons() {
    finish_.reset();
    if (!permiso_)
        return;
    const bool hasResult = !alerts::liveResults(*data_, aid_).empty();
    finish_ = Button{expiry_ ? t::kGrabar : t::kFinalizar, kFinishFrame, true};
    // An ordinary alert shows one button in the left place: add while it has no live result,
    // delete once it has one. An expiry alert may hold several, so its add button stays visible on
    // the right and delete appears on the left beside it.
    createLine_ = Button{expiry_ ? t::kAnadirPlan : t::kAnadirResultado, expiry_ ? kRightSmallFrame : kLeftSmallFrame,
                         expiry_ || !hasResult};
    deleteLine_ = Button{t::kEliminar, kLeftSmallFrame, hasResult};
    cancelLine_ = Button{t::kCancelar, kRightSmallFrame, false};
}

void XoAlertDetail::viewWillDisappear() {
    if (auto* nav = AppContext::current().navigator; nav && nav->popover())
        nav->dismissPopover();
    header_->viewWillDisappear();
}

// Opening the partner waits until the sheet has gone, and the flag is lowered first so that it
// happens once per request.
void XoAlertDetail::viewDidDisappear() {
    if (navPdv_) {
        navPdv_ = false;
        if (const auto d = delegate_.lock())
            d->dNavigateToBP(alert_ ? alert_->bpNumber : std::nullopt, alert_ ? alert_->bpRole : std::nullopt);
    }
    // sendStarted_ is never lowered again, so a second disappearance of the same sheet starts no
    // further send.
    if (sendStarted_)
        return;
    sendStarted_ = true;
    ++sends_;
    const auto services = AlertServices::current();
    // The header is asked here, on the main thread. The task below captures copies and no pointer
    // to the sheet, which may be destroyed before the task runs.
    const bool comment = header_->isModify() || commentStoredAtExit_;
    services->background([data = data_, services, aid = aid_, expiry = expiry_, comment, delegate = delegate_] {
        sendPendingAlert(data, services, aid, expiry, comment, delegate);
    });
}

void XoAlertDetail::dismissSelf() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismiss(shared_from_this());
}

void XoAlertDetail::backAction() {
    dismissSelf();
}

void XoAlertDetail::navigateToPdv() {
    // Has to be set before the dismissal, since viewDidDisappear reads it to decide whether to
    // open the partner.
    navPdv_ = true;
    dismissSelf();
}

// An alert without a partner number or role is ignored silently; one that names a partner which
// was not found gets a message.
void XoAlertDetail::agendarVisita() {
    if (!alert_ || !alert_->bpNumber || alert_->bpNumber->empty() || !alert_->bpRole || alert_->bpRole->empty())
        return;
    if (!partner_) {
        showAlert(t::kError, t::kNoExisteInterlocutor);
        return;
    }
    const auto services = AlertServices::current();
    if (!services->openActivityCreation)
        return;
    const std::weak_ptr<XoAlertDetail> weak = std::static_pointer_cast<XoAlertDetail>(shared_from_this());
    // The anchor is the right end of the bar: x = 5 + 910 - 100 = 815, with a width of 100. The
    // callback holds the sheet weakly, so it does nothing once the sheet has gone.
    services->openActivityCreation(*alert_->bpNumber, alerts::isPointOfSale(*alert_) ? u"P" : u"D", shared_from_this(),
                                   {kBarFrame.origin.x + kBarFrame.size.width - 100, 5, 100, 45}, [weak] {
                                       if (const auto self = weak.lock())
                                           self->refrescoDatosActividad();
                                   });
}

void XoAlertDetail::refrescoDatosActividad() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismissPopover();
}

// An empty button list becomes a single accept button. No answer handler is passed, so this suits
// messages only; questions such as the one in deleteItem call the alert service themselves.
void XoAlertDetail::showAlert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons) {
    if (buttons.empty())
        buttons.push_back(t::kAceptar);
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), std::move(buttons), 0}, nullptr);
}

// Results --------------------------------------------------------------------------------------------------------

void XoAlertDetail::showViewForResult() {
    if (!alert_)
        return;
    // The picker is created on first use and kept, while the selection is emptied on each opening.
    if (!picker_)
        picker_ = std::make_shared<XoAResultContainer>(alert_->type.value_or(u""), alert_->category.value_or(u""), this,
                                                       data_);
    results_.clear();
    picker_->updateSelected(results_);
    pickerShown_ = true;
    createLine_.visible = false;
    deleteLine_.visible = false;
    notifyChanged();
}

void XoAlertDetail::closePicker() {
    pickerShown_ = false;
    createLine_.title = expiry_ ? t::kAnadirPlan : t::kAnadirResultado;
    createLine_.visible = true;
    // Depends on what the table holds now, so a caller that changed the results must call
    // reloadResults first, as insertResult does.
    deleteLine_.visible = !resultTable_->results().empty();
    notifyChanged();
}

void XoAlertDetail::reloadResults() {
    resultTable_->updateResults(data_->results(aid_));
}

std::u16string XoAlertDetail::obtenerTipoAlerta() const {
    return alert_ ? alert_->type.value_or(u"") : std::u16string();
}

void XoAlertDetail::insertResult(const AlertResultChoice& choice) {
    if (alert_) {
        const auto existing = data_->results(aid_);
        // A result marked deleted does not count, so its code can be chosen again; a live one with
        // the same code only closes the picker.
        const bool known = std::any_of(existing.begin(), existing.end(), [&](const AlertResult& r) {
            return !r.deleted && r.resultCode == choice.resultCode;
        });
        if (known) {
            closePicker();
            return;
        }
    }
    results_.push_back(choice);
    if (!alert_) {
        showAlert(t::kError, t::kNoEsPosibleEstablecer);
        return;
    }
    // A refused result is reported, yet the table is still reloaded and the picker closed, so the
    // sheet shows what is really stored.
    try {
        data_->addResult(aid_, choice);
    } catch (const AlertOperationError& e) {
        showAlert(t::kError, saysNoRoom(e) ? std::u16string(kNoRoomToSave) : platform::u16(e.what()));
    }
    reloadResults();
    closePicker();
}

// Touches only the choices made in the picker; stored results are removed by deleteSelected.
void XoAlertDetail::deleteResult(const AlertResultChoice& choice) {
    const auto it = std::find(results_.begin(), results_.end(), choice);
    if (it != results_.end())
        results_.erase(it);
    if (picker_)
        picker_->updateSelected(results_);
}

void XoAlertDetail::deleteItem() {
    if (resultTable_->results().empty()) {
        showAlert(t::kMensaje, t::kNoHayResultadosEliminar);
        return;
    }
    // The first tap only turns on row selection and changes the captions. The next tap, with the
    // table in editing, asks for confirmation.
    if (!resultTable_->isEditing()) {
        resultTable_->setEditing(true);
        deleteLine_.title = t::kBorrarSeleccion;
        deleteLine_.visible = true;
        cancelLine_.visible = true;
        notifyChanged();
        return;
    }
    auto* a = AppContext::current().alerts;
    if (!a)
        return;
    const auto count = static_cast<unsigned long>(resultTable_->selectedPath().size());
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    a->show(ui::AlertSpec{t::kMensaje, platform::format(t::kSeEliminaran, count), {t::kCancelar, t::kAceptar}, 0},
            [weak](int button) {
                if (const auto self = weak.lock())
                    self->answerAlert(button);
            });
}

// The indexes follow the button order given in deleteItem, cancel 0 and accept 1. Changing that
// order without changing this would swap deleting and cancelling.
void XoAlertDetail::answerAlert(int buttonIndex) {
    if (buttonIndex == 1)
        deleteSelected();
    else if (buttonIndex == 0)
        cancelDelete();
}

void XoAlertDetail::cancelDelete() {
    resultTable_->setEditing(false);
    // Drops the marked rows, so the next round of deleting starts with none.
    resultTable_->clearSelection();
    deleteLine_.title = t::kEliminar;
    cancelLine_.visible = false;
    notifyChanged();
}

void XoAlertDetail::deleteSelected() {
    resultTable_->setEditing(false);
    deleteLine_.title = t::kEliminar;
    cancelLine_.visible = false;
    // For an ordinary alert the add button sits in the same left place and comes back below, so
    // delete makes room for it.
    if (!expiry_)
        deleteLine_.visible = false;
    // The rows' results are taken before any is removed, so each selected row deletes its own result.
    auto rows = resultTable_->selectedPath();
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> keys;
    const auto& shown = resultTable_->results();
    // Row positions become keys, and positions outside the list are skipped: with keys 11, 12 and
    // 13 shown, rows 0 and 2 give 11 and 13.
    for (const auto& p : rows)
        if (p.row >= 0 && p.row < static_cast<int>(shown.size()))
            keys.push_back(shown[static_cast<size_t>(p.row)].key);
    // Each deletion has its own try, so one refusal is reported and the remaining keys are still
    // handled.
    for (const auto key : keys) {
        try {
            data_->deleteResult(aid_, key);
        } catch (const AlertOperationError& e) {
            showAlert(t::kError, platform::u16(e.what()));
        }
    }
    resultTable_->clearSelection();
    reloadResults();
    createLine_.visible = true;
    notifyChanged();
}

// Comment, date, closing -------------------------------------------------------------------------------------------

void XoAlertDetail::createComment(const std::u16string& text) {
    try {
        const auto comments = data_->comments(aid_);
        if (comments.empty()) {
            data_->upsertComment(aid_, text);
            return;
        }
        for (const auto& c : comments)
            if (c.ind != std::u16string_view(alerts::kCommentInd))
                data_->deleteComment(aid_, c.key);
        data_->updateComment(aid_, comments.front().key, text);
    } catch (const AlertOperationError& e) {
        // A refusal of the text itself brings its own explanation; any other failure is shown as a
        // blocked comment.
        if (e.textRefusal())
            showTextRefusal(*e.textRefusal());
        else
            showAlert(t::kError, t::kComentarioBloqueado);
    }
}

void XoAlertDetail::updateFechaCompromiso() {
    try {
        data_->recordCommitmentDate(aid_);
    } catch (const AlertOperationError&) {
        // Left for the next change of the date or the closing, which records the row as it stands.
    }
}

// Saving an expiry alert needs no write here: its plan lines were stored when chosen, and leaving
// the sheet stores the header's edits and starts the send.
void XoAlertDetail::tapFinish() {
    if (expiry_)
        backAction();
    else
        finalizeAlert();
}

void XoAlertDetail::finalizeAlert() {
    if (closed_)
        return;  // the close is recorded and its send is on its way
    // The stored row may have changed since the sheet opened; if it can no longer be found, the
    // earlier copy is kept.
    if (const auto fresh = data_->byId(aid_))
        alert_ = fresh;
    if (alerts::liveResults(*data_, aid_).empty()) {
        showAlert(t::kError, t::kNecesarioResultado);
        return;
    }
    header_->clearModifyFVenc();
    // The edited comment is written before the close is recorded, so the submit below comes after
    // both.
    if (header_->isModify()) {
        header_->clearModify();
        createComment(header_->sComment());
    }
    try {
        // If recording fails, closed_ stays false and the sheet stays open, so the user can try
        // again.
        data_->closeAlert(aid_, AppContext::current().clockOrSystem().now());
    } catch (const AlertOperationError& e) {
        showAlert(t::kError, platform::format(t::kErrorCerrar, platform::u16(e.what())));
        return;
    }
    closed_ = true;
    const auto services = AlertServices::current();
    if (sendable(*services)) {
        try {
            data_->submit(aid_);
        } catch (const AlertOperationError&) {
            // Stays recorded; the background send and the next synchronisation take it up.
        }
    }
    // The opener is told as soon as the close is recorded, whether or not it could be sent. The
    // dismissal then leads to viewDidDisappear, whose send submits again only if something is
    // still pending or a comment was stored at exit.
    if (const auto d = delegate_.lock())
        d->updateForFinalize();
    dismissSelf();
}

}  // namespace app
