/*
 * Checks the agenda's reactions as plain functions of their inputs: the lock around a
 * synchronisation, the question about a barrel order, and the mail asking for a point of sale to
 * be withdrawn. The last two start from a ClosedActivityNote, which the tests change step by step,
 * so the order of the statements matters: each check sees the fields set before it.
 */
#include <gtest/gtest.h>

#include "app/activity/AgendaReactions.h"

namespace app {
namespace {

TEST(AgendaReactionsTest, LockAcrossASynchronisation) {
    struct Case {
        SyncEdge edge;
        bool before;
        int64_t replay;
        bool after;
    };
    // At the start an existing lock stays and a pending replay adds one: false with 1 gives true,
    // true with 0 stays true. At the end a lock survives only while something is pending: true
    // with 1 stays true, true with 0 gives false, and false with 1 doesn't create one.
    const Case cases[] = {
        {SyncEdge::started, false, 1, true},                                      // a moved block waits for replay
        {SyncEdge::started, false, 0, false}, {SyncEdge::ended, true, 0, false},  // confirmed by the server
        {SyncEdge::ended, true, 1, true},                                         // still pending
        {SyncEdge::ended, false, 1, false},                                       // never locked
        {SyncEdge::started, true, 0, true},  // a short synchronisation overlapping the last one
    };
    for (const auto& c : cases)
        EXPECT_EQ(lockedAfter(c.edge, c.before, c.replay), c.after) << static_cast<int>(c.edge) << c.before << c.replay;
}

TEST(AgendaReactionsTest, BarrelOrderQuestion) {
    ClosedActivityNote note;
    note.dbiCode = u"Z03";
    note.activityId = u"0001234";
    auto q = orderQuestion(note);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->title, u"Confirme");
    EXPECT_EQ(q->message, u"¿Desea crear una orden de cierre de instalación de barril?");
    // The context joins code and id with a slash, and orderFromContext must split it back into the
    // same pair.
    EXPECT_EQ(q->context, u"Z03/0001234");
    EXPECT_EQ(orderFromContext(q->context), (std::pair<std::u16string, std::u16string>{u"Z03", u"0001234"}));

    note.dbiCode = u"Z04";
    ASSERT_TRUE(orderQuestion(note));
    EXPECT_EQ(orderQuestion(note)->message, u"¿Desea crear una orden de pérdida de instalación de barril?");
    note.dbiCode = u"Z05";
    EXPECT_FALSE(orderQuestion(note));
    // Back to a code that does give a question, so the refusal below comes from the missing id
    // alone.
    note.dbiCode = u"Z03";
    note.activityId.reset();
    EXPECT_FALSE(orderQuestion(note));

    // Both halves must be present and not empty: no separator, nothing after it or nothing before
    // it gives no order.
    for (const char16_t* bad : {u"", u"Z03", u"Z03/", u"/123"})
        EXPECT_FALSE(orderFromContext(bad));
    EXPECT_EQ(orderFormUrl("https://demo.example:8443"), "https://demo.example:8443/kolvaetweb/ldap/Ldap_servlet");
}

TEST(AgendaReactionsTest, WithdrawalMail) {
    ClosedActivityNote note;
    EXPECT_FALSE(withdrawalMail(note, std::nullopt));
    note.mustSendMail = 0;
    EXPECT_FALSE(withdrawalMail(note, std::nullopt));

    note.mustSendMail = 1;
    note.mailAddress = u"";
    // The point of sale's number is missing here too, so this also fixes the precedence: the
    // message about the address wins.
    auto m = withdrawalMail(note, std::nullopt);
    ASSERT_TRUE(m && m->error);
    EXPECT_EQ(*m->error,
              u"No es posible obtener la dirección de correo del GC asociado a este PdV, por lo que no "
              u"se podrá enviar el correo.");
    note.mailAddress = u"gc@example.com";
    m = withdrawalMail(note, std::nullopt);
    ASSERT_TRUE(m && m->error);
    EXPECT_EQ(*m->error, u"No es posible enviar el correo al GC para que dé de baja el PdV");

    note.pdvNumber = u"0000100234";
    // The percent sign in the name must reach the body unchanged, not be taken as a format
    // directive.
    m = withdrawalMail(note, u"Bar 100% Sol");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->error);
    EXPECT_EQ(m->draft.to, std::vector<std::u16string>{u"gc@example.com"});
    EXPECT_EQ(m->draft.subject, u"KolvaEt - Debe dar de baja un PdV");
    EXPECT_EQ(m->draft.body,
              u"Buenas,\nLe informo de que debe dar de baja el PdV Bar 100% Sol (0000100234) por "
              u"pérdida/traspaso/desaparición del mismo.\nGracias, un saludo");
    // Without a name the number stands alone, without the parentheses it has after a name.
    m = withdrawalMail(note, std::nullopt);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->draft.body,
              u"Buenas,\nLe informo de que debe dar de baja el PdV 0000100234 por "
              u"pérdida/traspaso/desaparición del mismo.\nGracias, un saludo");
}

}  // namespace
}  // namespace app
