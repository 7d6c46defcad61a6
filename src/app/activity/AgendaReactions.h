// AgendaReactions: what the open agenda does when a synchronisation starts or ends and when an activity detail
// closes, as decisions the screen then shows: whether a planned block is locked against dragging, which
// barrel-installation order to offer (and where its form lives), and the e-mail that asks a point of sale's
// manager to withdraw it.
//
// The order form is a back-end page, so its address is built on the back end's own address.
//
// Threads: any; nothing here touches a view or an entity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/MailComposer.h"

namespace app {

// A block's lock across a synchronisation. Locked when the synchronisation starts while its change waits for
// replay; unlocked when it ends with the change confirmed; otherwise unchanged.
enum class SyncEdge { started, ended };
bool lockedAfter(SyncEdge edge, bool lockedBefore, int64_t replayPending);

// What the closing of an activity detail carries ("notificationactivitydetailcloset").
struct ClosedActivityNote {
    std::optional<std::u16string> dbiCode;  // "Z03" closing, "Z04" loss of a barrel installation
    std::optional<std::u16string> activityId;
    std::optional<int64_t> mustSendMail;        // 1: send the withdrawal e-mail
    std::optional<std::u16string> mailAddress;  // the manager's address
    std::optional<std::u16string> pdvNumber;
};

// The question offered for an order code, or nothing for a code without an order.
struct OrderQuestion {
    std::u16string title;  // "Confirme"
    std::u16string message;
    std::u16string context;  // "code/activity id", carried to the answer
};
std::optional<OrderQuestion> orderQuestion(const ClosedActivityNote& note);
// The code and activity id carried by an answered question, when the context holds both.
std::optional<std::pair<std::u16string, std::u16string>> orderFromContext(std::u16string_view context);
// The order form's address on the back end.
std::string orderFormUrl(const std::string& backendBaseUrl);

// The withdrawal e-mail, or the error to show instead.
struct WithdrawalMail {
    std::optional<std::u16string> error;  // the "Error" alert's message
    ui::MailDraft draft;
};
// `pdvName`: the point of sale's name when it is on the device. Nothing when the note asks for no e-mail.
std::optional<WithdrawalMail> withdrawalMail(const ClosedActivityNote& note,
                                             const std::optional<std::u16string>& pdvName);

}  // namespace app
