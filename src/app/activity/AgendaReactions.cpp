/*
 * Decides from plain values and returns the outcome, leaving the display to the caller. A closing
 * note can produce an order question, whose context string later goes through orderFromContext()
 * to recover the code and activity id, so both sides must agree on the slash format. The same note
 * can independently produce a withdrawal e-mail.
 */
#include "app/activity/AgendaReactions.h"

#include "platform/core/Format.h"

namespace app {

// A start can only add a lock and an end can only remove one. A block unlocked before the end
// stays unlocked even with a change still pending, and a locked one stays locked until the pending
// value is 0.
bool lockedAfter(SyncEdge edge, bool lockedBefore, int64_t replayPending) {
    if (edge == SyncEdge::started)
        return lockedBefore || replayPending != 0;
    return lockedBefore && replayPending != 0;
}

std::optional<OrderQuestion> orderQuestion(const ClosedActivityNote& note) {
    if (!note.dbiCode || !note.activityId)
        return std::nullopt;
    std::u16string message;
    if (*note.dbiCode == u"Z03")
        message = u"¿Desea crear una orden de cierre de instalación de barril?";
    else if (*note.dbiCode == u"Z04")
        message = u"¿Desea crear una orden de pérdida de instalación de barril?";
    else
        return std::nullopt;
    // Code "Z03" with activity "1203154500" travels as "Z03/1203154500".
    return OrderQuestion{u"Confirme", std::move(message), *note.dbiCode + u"/" + *note.activityId};
}

std::optional<std::pair<std::u16string, std::u16string>> orderFromContext(std::u16string_view context) {
    const auto slash = context.find(u'/');
    if (slash == std::u16string_view::npos)
        return std::nullopt;
    const std::u16string_view code = context.substr(0, slash);
    std::u16string_view id = context.substr(slash + 1);
    // Anything after a second slash is dropped: "Z03/12/x" gives the id "12". Without a second
    // slash, find() returns npos and substr() keeps the whole rest.
    id = id.substr(0, id.find(u'/'));
    if (code.empty() || id.empty())
        return std::nullopt;
    return std::pair{std::u16string(code), std::u16string(id)};
}

std::string orderFormUrl(const std::string& backendBaseUrl) {
    // The path brings its own leading slash, so the base address is expected without a trailing
    // one.
    return backendBaseUrl + "/kolvaetweb/ldap/Ldap_servlet";
}

std::optional<WithdrawalMail> withdrawalMail(const ClosedActivityNote& note,
                                             const std::optional<std::u16string>& pdvName) {
    if (!note.mustSendMail || *note.mustSendMail != 1)
        return std::nullopt;
    WithdrawalMail mail;
    // The address is checked before the number, so a note lacking both reports the address. In
    // either error case the draft stays empty, and the caller must look at the error first.
    if (!note.mailAddress || note.mailAddress->empty()) {
        mail.error =
            u"No es posible obtener la dirección de correo del GC asociado a este PdV, por lo que no se "
            u"podrá enviar el correo.";
        return mail;
    }
    if (!note.pdvNumber || note.pdvNumber->empty()) {
        mail.error = u"No es posible enviar el correo al GC para que dé de baja el PdV";
        return mail;
    }
    mail.draft.to = {*note.mailAddress};
    mail.draft.subject = u"KolvaEt - Debe dar de baja un PdV";
    // Without a name the number takes its place in the sentence, so the text never shows empty
    // brackets.
    if (pdvName)
        mail.draft.body = platform::format(
            u"Buenas,\nLe informo de que debe dar de baja el PdV %@ (%@) por "
            u"pérdida/traspaso/desaparición del mismo.\nGracias, un saludo",
            *pdvName, *note.pdvNumber);
    else
        mail.draft.body = platform::format(
            u"Buenas,\nLe informo de que debe dar de baja el PdV %@ por "
            u"pérdida/traspaso/desaparición del mismo.\nGracias, un saludo",
            *note.pdvNumber);
    return mail;
}

}  // namespace app
