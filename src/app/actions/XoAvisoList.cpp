/*
 * Runs the notice list and the sheet that opens on one notice. The sheet's constructor settles
 * whether the notice awaits a decision or is simply marked finished, then builds the header from
 * the result. Two flags carry changes to the end: modificado_ for the notice itself,
 * commentModified_ for its text. backAction uses the first to make the list reload before the
 * sheet is dismissed, and viewDidDisappear uses both to store the comment and submit the notice.
 */
#include "app/actions/XoAvisoList.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/TextRefusal.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace ttx = task_texts;

namespace {

constexpr int kNoticeLogError = 2;

bool isUnread(const NoticeRow& n) {
    return n.status == std::u16string_view(tasks::kOpen);
}

std::u16string decisionText(const std::optional<std::u16string>& decision) {
    return tasks::codeText(decision, {{tasks::kAccepted, ttx::kAceptado}, {tasks::kRejected, ttx::kRechazado}});
}

}  // namespace

// Header -----------------------------------------------------------------------------------------------------------

XoHAviso::XoHAviso(NoticeRow notice, std::shared_ptr<TaskNoticeData> data) : notice_(std::move(notice)) {
    // The creator is the responsible who is not the main one.
    creadoPor_ = tasks::responsibleName(data->noticeResponsibles(notice_.notifId), u"");
    estado_ = data->noticeStatusText(notice_.status.value_or(u"")).value_or(u"");
}

int XoHAviso::numberOfRows(int) const {
    return notice_.decision == std::u16string_view(u"") ? 5 : 6;
}

// The order must match the cases of value(), as both use the same row numbers.
std::u16string XoHAviso::label(int row) const {
    static constexpr const char16_t* kLabels[] = {ttx::kTitulo, ttx::kFecha,  ttx::kHora,
                                                  ttx::kCreadoPor, ttx::kEstado, ttx::kDecision};
    return row >= 0 && row < 6 ? kLabels[row] : u"";
}

std::u16string XoHAviso::value(int row) const {
    switch (row) {
    case 0:
        return notice_.desc.value_or(u"");
    case 1:
        return tasks::dayOf(notice_.creaDate);
    case 2:
        return tasks::timeOf(notice_.creaTime);
    case 3:
        return creadoPor_;
    case 4:
        return estado_;
    case 5:
        return decisionText(notice_.decision);
    default:
        return {};
    }
}

// Detail -----------------------------------------------------------------------------------------------------------

XoAvisoDetail::XoAvisoDetail(const NoticeRow& notice, std::shared_ptr<TaskNoticeData> data)
    : notice_(notice), data_(std::move(data)) {
    // A decision notice stays unread until a button is pressed, so opening it writes nothing. Once
    // read, it takes neither branch and gets no buttons.
    if (notice_.category == std::u16string_view(tasks::kDecisionCategory) && isUnread(notice_)) {
        isModify_ = true;  // the decision is pending
    } else if (isUnread(notice_)) {
        // Fetched first because it replaces notice_ whole; after the assignment below it would
        // bring the old status back.
        refreshNotice();
        // Set before the write is tried, so the closing submits the notice even if the update
        // fails.
        modificado_ = true;
        notice_.status = tasks::kFinished;
        try {
            data_->updateNoticeStatus(notice_.notifId, tasks::kFinished, std::nullopt);
        } catch (const std::exception&) {
            // Left unread; the next opening marks it again.
        }
    }
    // XoHAviso keeps its own copy of the notice, so building it earlier would show the status from
    // before the marking.
    header_ = std::make_shared<XoHAviso>(notice_, data_);
    comment_ = tasks::shownComment(data_->noticeComments(notice_.notifId));
    if (isModify_) {
        buttons_.push_back({ttx::kAceptar, {70, 450, 400, 40}, kTagAccept});
        buttons_.push_back({ttx::kRechazar, {520, 450, 400, 40}, kTagReject});
    }
}

ui::Presentation XoAvisoDetail::presentation() {
    return ui::Presentation::formSheet(kSheetSize, ui::ModalTransition::crossDissolve);
}

ui::TextFieldModel XoAvisoDetail::commentField() const {
    return taskNoticeCommentField(kCommentField, comment_, kCommentFrame);
}

void XoAvisoDetail::refreshNotice() {
    if (auto stored = data_->notice(notice_.notifId))
        notice_ = std::move(*stored);
}

void XoAvisoDetail::dismissSelf() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismiss(shared_from_this());
}

// A comment edit alone does not reload the list, as only modificado_ is tested.
void XoAvisoDetail::backAction() {
    if (modificado_)
        if (const auto d = delegate_.lock())
            d->refrescarDatos();
    dismissSelf();
}

// Closes the sheet whether or not the write succeeds; a failure raises an alert first. Any tag
// other than kTagAccept counts as a rejection.
void XoAvisoDetail::cambiarDecisionAviso(int tag) {
    modificado_ = true;
    // Must precede the two assignments, which it would otherwise overwrite with stored values.
    refreshNotice();
    const std::u16string decision = tag == kTagAccept ? tasks::kAccepted : tasks::kRejected;
    notice_.decision = decision;
    notice_.status = tasks::kFinished;
    try {
        data_->updateNoticeStatus(notice_.notifId, tasks::kFinished, decision);
    } catch (const std::exception& e) {
        if (auto* a = AppContext::current().alerts)
            a->show(ui::AlertSpec{ttx::kError, platform::format(ttx::kErrorEstadoAviso, platform::u16(e.what())),
                                  {ttx::kAceptar}, 0},
                    nullptr);
    }
    backAction();
}

void XoAvisoDetail::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != std::u16string_view(kCommentField))
        return;
    comment_ = std::u16string(text);
    commentModified_ = true;
}

// Lets no std::exception from the store out, so viewDidDisappear can go on to submit the notice.
void XoAvisoDetail::crearComentario() {
    try {
        tasks::storeComment(tasks::noticeCommentLines(*data_, notice_.notifId), comment_);
    } catch (const std::exception& e) {
        if (const auto* refused = dynamic_cast<const TaskNoticeError*>(&e); refused && refused->textRefusal())
            showTextRefusal(*refused->textRefusal());
        else if (auto* a = AppContext::current().alerts)
            a->show(ui::AlertSpec{ttx::kError, ttx::kComentarioBloqueado, {ttx::kAceptar}, 0}, nullptr);
    }
}

// The sheet must already be owned by a shared_ptr, else the handler finds nothing to lock. A
// strong capture would form a cycle, as the sheet owns the observer.
void XoAvisoDetail::viewDidLoad() {
    // The application closing with the sheet open stores what was typed; the notice is still written and sent
    // when the sheet goes.
    exitApp_ = ui::AppLifecycle::observeExit(AppContext::current().notificationCenter(), [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<XoAvisoDetail>(weak.lock());
        if (!self || self->closed_ || !self->commentModified_)
            return;
        // Clearing this keeps viewDidDisappear from storing the same text twice, while modificado_
        // still makes it submit the notice.
        self->commentModified_ = false;
        self->modificado_ = true;
        self->crearComentario();
    });
}

void XoAvisoDetail::viewDidDisappear() {
    if (closed_)
        return;
    // Set before the work, so a repeated disappearance or a later exit notification does nothing
    // more.
    closed_ = true;
    if (commentModified_)
        crearComentario();
    // Only a notice this sheet changed, or whose comment it edited, has anything to write and send.
    if (!modificado_ && !commentModified_)
        return;
    try {
        data_->writeAndSubmitNotice(notice_.notifId);
    } catch (const std::exception& e) {
        MBO_LOG(kNoticeLogError, ttx::kLogErrorEnviar, platform::u16(e.what()));
    }
}

// List -------------------------------------------------------------------------------------------------------------

XoAvisoList::XoAvisoList(std::shared_ptr<TaskNoticeData> data) : TaskNoticeList(std::move(data)) {}

// The flag is set before the read, so a failed read is not repeated here, and after
// viewDidLoadWithoutReading this does nothing.
void XoAvisoList::viewDidLoad() {
    if (loaded_)
        return;
    loaded_ = true;
    install(readPending(*data_));
}

// Rows without a status are kept, since an empty optional differs from every value.
std::vector<NoticeRow> XoAvisoList::readItems(TaskNoticeData& data) {
    std::vector<NoticeRow> out;
    for (auto& n : data.notices())
        if (n.status != std::u16string_view(tasks::kCancelled))
            out.push_back(std::move(n));
    return out;
}

int XoAvisoList::contadorElementos() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), isUnread));
}

// The observer comes after the reload so that it finds the new rows in contadorElementos.
void XoAvisoList::refrescarDatos() {
    reload();
    if (rowsRead_)
        rowsRead_();
}

void XoAvisoList::refrescarEnSegundoPlano() {
    reloadInBackground([](XoAvisoList& self) {
        if (self.rowsRead_)
            self.rowsRead_();
    });
}

// With date and time the detail reads like 05/03/2024 09:30; a time without a date is not shown.
XoAvisoList::Row XoAvisoList::row(const NoticeRow& n) const {
    Row r;
    r.text = n.desc.value_or(u"");
    if (n.creaDate) {
        r.detail = tasks::dayOf(n.creaDate);
        if (n.creaTime)
            r.detail += u" " + tasks::timeOf(n.creaTime);
    }
    r.unread = isUnread(n);
    if (!r.unread)
        r.decision = decisionText(n.decision);
    return r;
}

}  // namespace app
