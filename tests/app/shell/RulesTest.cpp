// The activity rules and the action-quota rules over stores of the test's own: who may change an activity, the
// detail kinds, the follow-up type and times, the pending-close passes, the local ids, the quota row shown and the
// hourly rule.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ShellFixture.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoControlCupo.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app::testing {
namespace {

// Runs the activity and quota rules against in-memory stores, with a clock the tests set by hand.
// A test fills the fake store with facts, calls a rule on XoActivityControl or XoControlCupo, and
// then reads either the answer or what the rule wrote back to the store. The fixture puts the
// clock, the zone, the signed-in user and the activity store in place before each test body. The
// quota store is put in scope only by the test that needs one.
class FakeActivities final : public ActivityStore {
  public:
    // Returns a copy, so a rule that changes the facts it was given leaves the store as it was. An
    // id without an entry gives nullopt, which is how a test makes an activity absent from the
    // device.
    std::optional<ActivityFacts> find(const std::u16string& id) override {
        auto it = activities.find(id);
        if (it == activities.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<CommentFacts> comments(const std::u16string& id) override { return commentsOf[id]; }
    // The index is a position in the list that comments() returns for the same id and is not
    // range-checked. The held-back mark goes whether or not the comment is submitted, so the next
    // pass finds one fewer to release.
    void releaseComment(const std::u16string& id, std::size_t index, bool submit) override {
        commentsOf[id][index].heldBack = false;
        if (submit)
            commentsOf[id][index].pending = false;  // submitted, no longer waiting on the device
        released.push_back(platform::u8(id) + (submit ? " submitted" : " released"));
    }
    // An activity without a type is looked up under the empty string. A missing row gives nullopt
    // and a stored 0 comes back as 0, so a test can set up the two cases apart.
    std::optional<int64_t> procedureDuration(const std::optional<std::u16string>& type) override {
        auto it = durations.find(type.value_or(u""));
        if (it == durations.end())
            return std::nullopt;
        return it->second;
    }
    // Only records the call: the activity keeps its status in the map, so a later find() still
    // returns it as it was before the close.
    void close(const std::u16string& id, const CloseValues& v) override {
        closed.push_back(platform::u8(id));
        closeValues = v;
    }
    void createFollowUp(const FollowUpValues& v) override { followUps.push_back(v); }

    std::map<std::u16string, ActivityFacts> activities;
    std::map<std::u16string, std::vector<CommentFacts>> commentsOf;
    std::map<std::u16string, int64_t> durations;
    std::vector<std::string> released, closed;
    // Holds the values of the last close alone, while the list of closed ids keeps them all in
    // order.
    CloseValues closeValues;
    std::vector<FollowUpValues> followUps;
};

class RulesTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The context holds a pointer, so the clock has to live as long as the rules may read it;
        // as a fixture member it lasts the whole test.
        AppContext::current().clock = &clock_;
        AppContext::current().timeZone = zone_;
        // The user is stored in lower case on purpose of the checks below: created records are
        // expected to carry JGARCIA, so the change of case is exercised.
        writeSettings(R"({"ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
    }
    // Reads the parts as wall-clock time in the fixture's zone. The result is dereferenced
    // unchecked, so the parts must form a real date.
    platform::Date at(int y, int mo, int d, int h, int mi, int s = 0) {
        return *platform::Calendar(zone_).date(y, mo, d, h, mi, s);
    }
    // Builds an activity the user may change, so that a test can alter one fact and see its effect
    // alone. The list of responsibles is left as constructed, which is present but empty.
    static ActivityFacts activity(std::u16string id, std::optional<std::u16string> type = u"ZP10") {
        ActivityFacts a;
        a.id = std::move(id);
        a.type = std::move(type);
        a.status = u"E0002";
        return a;
    }
    platform::TimeZone zone_ = *platform::TimeZone::named("GMT+02:00");
    platform::ManualClock clock_;
    FakeActivities store_;
    // Declared after the store so that it is destroyed first: the store is still alive whenever it
    // is the one in scope.
    ScopedActivityStore scope_{store_};
};

TEST_F(RulesTest, WhoMayChangeAnActivity) {
    struct Case {
        const char* what;
        std::function<void(ActivityFacts&)> change;
        bool main, changeable;
    };
    // An empty list of responsibles lets anyone count as main, while a missing relationship lets
    // nobody. The last three cases show that being main is necessary but not sufficient: a replay,
    // a closed status or a fixed type still forbids the change.
    const Case cases[] = {
        {"no responsibles", [](ActivityFacts&) {}, true, true},
        {"no responsibles relationship", [](ActivityFacts& a) { a.responsibles.reset(); }, false, false},
        {"the user is main (any case)",
         [](ActivityFacts& a) { a.responsibles = std::vector<ResponsibleFacts>{{u"X", u"jgarcia"}}; }, true, true},
        {"another is main",
         [](ActivityFacts& a) {
             // The user is in the list but without the X mark, so the other entry, which has it,
             // is the main one.
             a.responsibles = std::vector<ResponsibleFacts>{{std::nullopt, u"JGARCIA"}, {u"X", u"LMARTIN"}};
         },
         false, false},
        {"a replay is under way", [](ActivityFacts& a) { a.replayPending = 7; }, true, false},
        {"closed", [](ActivityFacts& a) { a.status = u"E0003"; }, true, false},
        {"never changeable type", [](ActivityFacts& a) { a.type = u"ZS61"; }, true, false},
    };
    for (const auto& c : cases) {
        auto a = activity(u"A1");
        c.change(a);
        EXPECT_EQ(XoActivityControl::esGestorPrincipal(a), c.main) << c.what;
        EXPECT_EQ(XoActivityControl::puedeModificarActividad(a), c.changeable) << c.what;
    }
    // This must follow the table, because its cases share the id A1 and would be refused once it
    // is on the list. The same facts were changeable in the first case, so only the listing makes
    // the difference.
    XoActivityControl::insertarPendienteCierre(u"A1");
    EXPECT_FALSE(XoActivityControl::puedeModificarActividad(activity(u"A1")));
}

TEST_F(RulesTest, DetailKindsAndTheFollowUpTypeByFront) {
    EXPECT_TRUE(XoActivityControl::tieneDetalleOnline(u"ZP51"));
    EXPECT_TRUE(XoActivityControl::tieneDetalleOnline(u"X518"));
    EXPECT_FALSE(XoActivityControl::tieneDetalleOnline(u"ZP10"));
    EXPECT_FALSE(XoActivityControl::tieneDetalleOnline(std::nullopt));
    EXPECT_TRUE(XoActivityControl::tieneDetalleBP(std::nullopt));
    EXPECT_FALSE(XoActivityControl::tieneDetalleBP(u"ZG01"));
    EXPECT_FALSE(XoActivityControl::esVisitaAM(std::nullopt));
    EXPECT_TRUE(XoActivityControl::esVisitaAM(u"ZS63"));
    struct Case {
        std::optional<std::u16string> front;
        const char16_t* role;
        std::optional<std::u16string> type;
    };
    // Each known front is tried with one role only, so the table says nothing of the type the
    // other role would get. An unknown front and a missing one both give no type.
    const Case cases[] = {{u"FA", u"GC", u"ZP10"}, {u"RC", u"GA", u"ZA10"}, {u"RP", u"GC", u"ZP20"},
                          {u"FC", u"GA", u"ZA20"}, {u"XX", u"GC", std::nullopt}, {std::nullopt, u"GC", std::nullopt}};
    for (const auto& c : cases) {
        AppContext::current().variant.userRole = c.role;
        EXPECT_EQ(XoActivityControl::obtenerTipoActPorFrente(c.front), c.type);
    }
}

TEST_F(RulesTest, TheFollowUpVisitsTimesAndDefaults) {
    store_.durations[u"ZP10"] = 30;
    store_.durations[u"ZP20"] = 0;
    const auto d = at(2014, 6, 20, 10, 0);
    const auto made = XoActivityControl::crearActividadProximaVisita(activity(u"C1"), u"ZCRPDV", u"0000100001", d,
                                                                      u"Volver con la oferta", std::nullopt);
    ASSERT_TRUE(made);
    // The visit ends at 10:00 plus 30 minutes. The allowed window is counted from that end, 15
    // days each way: 20 June 10:30 gives 5 June 10:30 and 5 July 10:30.
    EXPECT_EQ(made->timeFin, at(2014, 6, 20, 10, 30));
    EXPECT_EQ(made->dateMaxIni, at(2014, 6, 5, 10, 30));
    EXPECT_EQ(made->dateMaxFin, at(2014, 7, 5, 10, 30));
    // No front was passed, so the type is that of the activity being followed; the calls below
    // pass an unknown front and get none.
    EXPECT_EQ(made->type, u"ZP10");
    EXPECT_EQ(made->status, u"E0002");
    EXPECT_EQ(made->createdBy, u"JGARCIA");
    EXPECT_EQ(made->comment, u"Volver con la oferta");
    // A duration of 0, or no row, lasts 40 minutes; an unknown front leaves the type empty.
    for (const auto& type : {std::optional<std::u16string>(u"ZP20"), std::optional<std::u16string>(u"ZP99")}) {
        const auto f = XoActivityControl::crearActividadProximaVisita(activity(u"C2", type), std::nullopt,
                                                                      std::nullopt, d, u"", u"ZZ");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->timeFin, at(2014, 6, 20, 10, 40));
        EXPECT_EQ(f->type, std::nullopt);
    }
    // One from the first call and two from the loop: the rule stores the follow-up itself as well
    // as returning it.
    EXPECT_EQ(store_.followUps.size(), 3u);
}

TEST_F(RulesTest, ClosingTakesTheNextVisitAndItsDuration) {
    store_.activities[u"A1"] = activity(u"A1");
    store_.durations[u"ZP10"] = 30;
    clock_.setNow(at(2015, 3, 2, 18, 0));
    // The date has to be saved before the close, which is given only the id and picks up the saved
    // date. The end is then 9:00 plus the 30 minutes stored for the type.
    XoActivityControl::guardarFechaProximaVisita(u"A1", at(2015, 3, 9, 9, 0));
    XoActivityControl::cerrarActividad(u"A1");
    EXPECT_EQ(store_.closed, (std::vector<std::string>{"A1"}));
    EXPECT_EQ(store_.closeValues.nextVisitStart, at(2015, 3, 9, 9, 0));
    EXPECT_EQ(store_.closeValues.nextVisitEnd, at(2015, 3, 9, 9, 30));
    EXPECT_EQ(store_.closeValues.closedAt, at(2015, 3, 2, 18, 0));
}

TEST_F(RulesTest, ThePendingCloseListsPasses) {
    store_.activities[u"PEND"] = activity(u"PEND");
    store_.activities[u"PEND"].pending = true;
    store_.commentsOf[u"PEND"] = {{false, true, 0}};
    store_.activities[u"TWO"] = activity(u"TWO");
    store_.commentsOf[u"TWO"] = {{false, true, 0}, {false, true, 0}};
    store_.activities[u"GONE"] = activity(u"GONE");
    store_.activities[u"GONE"].status = u"E0009";
    // TWO is inserted twice but listed once, so five insertions leave four ids.
    for (const char16_t* id : {u"ABSENT", u"PEND", u"TWO", u"GONE", u"TWO"})
        XoActivityControl::insertarPendienteCierre(id);
    EXPECT_EQ(XoActivityControl::obtenerListaActividadesPendientesCierre().size(), 4u);

    // Each pass releases at most one held-back comment of an activity and closes it only when none
    // was left to release. For TWO, the first and second passes release one each and the third
    // closes it.
    XoActivityControl::comprobarCierres();
    // The absent and the cancelled one are removed; the pending one is neither closed nor released.
    EXPECT_EQ(XoActivityControl::obtenerListaActividadesPendientesCierre(),
              (std::vector<std::u16string>{u"PEND", u"TWO"}));
    EXPECT_EQ(store_.released, (std::vector<std::string>{"TWO submitted"}));
    EXPECT_TRUE(store_.closed.empty());
    XoActivityControl::comprobarCierres();
    EXPECT_EQ(store_.released, (std::vector<std::string>{"TWO submitted", "TWO submitted"}));
    EXPECT_TRUE(store_.closed.empty()) << "two held-back comments need two passes";
    XoActivityControl::comprobarCierres();
    EXPECT_EQ(store_.closed, (std::vector<std::string>{"TWO"}));
    // The id stays until the replay result removes it.
    EXPECT_TRUE(XoActivityControl::estaPendienteCerrar(u"TWO"));
}

TEST_F(RulesTest, LocalIdsUseThe24HourClockAndAreUnique) {
    clock_.setNow(*platform::Calendar(zone_).date(2015, 3, 2, 21, 15, 7, 42));
    const auto first = XoActivityControl::generacionIdVirtual();
    // The id reads day 02, month 03, hour 21, minute 15, second 07 and then 42 padded to three
    // digits. There is no year in it.
    EXPECT_EQ(first, u"0203211507042");
    const auto second = XoActivityControl::generacionIdVirtual();  // same instant: the next second
    EXPECT_EQ(second, u"0203211508042");
    store_.activities[u"0203211509042"] = activity(u"0203211509042");  // exists on the device
    EXPECT_EQ(XoActivityControl::generacionIdVirtual(), u"0203211510042");
    // A twelve-hour clock would write 09 for 21:15 too, and the two ids would then begin alike.
    clock_.setNow(*platform::Calendar(zone_).date(2015, 3, 2, 9, 15, 7, 42));
    EXPECT_EQ(XoActivityControl::generacionIdVirtual(), u"0203091507042");
}

TEST_F(RulesTest, TheLocalCommentStore) {
    XoActivityControl::guardarCObjetivoParaIDACTVT(u"A1", u"objetivo");
    XoActivityControl::guardarCResultadoParaIDACTVT(u"A1", u"resultado");
    EXPECT_EQ(XoActivityControl::obtenerComentarioObjetivoParaIDACTVT(u"A1"), u"objetivo");
    EXPECT_EQ(XoActivityControl::obtenerComentarioResultadoParaIDACTVT(u"A1"), u"resultado");
    // A comment that was never saved reads as an empty string, the same as one that was deleted.
    EXPECT_EQ(XoActivityControl::obtenerComentarioProximaParaIDACTVT(u"A1"), u"");
    XoActivityControl::eliminarComentariosParaIDACTVT(u"B9");  // none: nothing changes
    EXPECT_EQ(XoActivityControl::obtenerComentarioObjetivoParaIDACTVT(u"A1"), u"objetivo");
    XoActivityControl::eliminarComentariosParaIDACTVT(u"A1");
    EXPECT_EQ(XoActivityControl::obtenerComentarioObjetivoParaIDACTVT(u"A1"), u"");
}

TEST_F(RulesTest, TheCommentLockAlert) {
    XoActivityControl::showCommentLocked();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"El comentario de Objetivo se encuentra bloqueado por otra transacción.");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, (std::vector<std::u16string>{u"Aceptar"}));
}

// Gives the same rows and leads for any action and counts the reads of the leads, so a test can
// prove that the store was not asked.
class FakeQuotas final : public QuotaStore {
  public:
    std::vector<bool> leadsPending(const std::u16string&) override {
        ++leadReads;
        return leads;
    }
    std::optional<QuotaRowRef> firstServerRow(const std::u16string&) override { return server; }
    std::optional<QuotaRowRef> firstLocalRow(const std::u16string&) override { return local; }
    void submitPendingServerRows() override {}
    std::vector<bool> leads;
    std::optional<QuotaRowRef> server, local;
    int leadReads = 0;
};

TEST_F(RulesTest, WhichQuotaRowIsShown) {
    FakeQuotas quotas;
    ScopedQuotaStore scope(quotas);
    const auto serverRow = std::make_shared<platform::StringBox>(u"server");
    const auto localRow = std::make_shared<platform::StringBox>(u"local");
    struct Case {
        const char* what;
        std::optional<bool> serverPending;  // nullopt: no server row
        std::vector<bool> leads;
        bool localCopy;
        const char* shown;  // nullptr: none
    };
    // A server row is shown unless it is pending and a local copy exists to take its place.
    // Without a server row, the local copy is shown only if some lead is pending.
    const Case cases[] = {
        {"server row not pending, a lead pending", false, {false, true}, true, "server"},
        {"server row pending", true, {}, true, "local"},
        {"server row pending, no local copy", true, {}, false, "server"},
        {"no server row, no lead pending", std::nullopt, {false}, true, nullptr},
        {"no server row, a lead pending, no local copy", std::nullopt, {true}, false, nullptr},
        {"no server row, a lead pending, a local copy", std::nullopt, {true}, true, "local"},
    };
    for (const auto& c : cases) {
        quotas.leads = c.leads;
        quotas.server = c.serverPending ? std::optional<QuotaRowRef>(QuotaRowRef{serverRow, *c.serverPending, false})
                                        : std::nullopt;
        quotas.local = c.localCopy ? std::optional<QuotaRowRef>(QuotaRowRef{localRow, false, true}) : std::nullopt;
        const auto shown = XoControlCupo::obtenerCupoParaAccion(u"AC1", std::nullopt);
        if (!c.shown)
            EXPECT_FALSE(shown) << c.what;
        else
            EXPECT_TRUE(shown && shown->row->description() == platform::u16(c.shown)) << c.what;
    }
    // A given list, even empty, is used as it is.
    quotas.leads = {true};
    quotas.server.reset();
    quotas.leadReads = 0;
    // The local copy of the last case is still set, so reading the store's pending lead would have
    // shown it. The empty list means no lead is pending, hence no row.
    EXPECT_FALSE(XoControlCupo::obtenerCupoParaAccion(u"AC1", std::vector<bool>{}));
    EXPECT_EQ(quotas.leadReads, 0);
}

TEST_F(RulesTest, TheHourlyQuotaRule) {
    clock_.setNow(at(2015, 3, 2, 10, 0));
    EXPECT_TRUE(XoControlCupo::necesitaSincronizarCupos());  // never synchronised
    XoControlCupo::sincronizacionCMKTTerminada();
    // At 3599 seconds no synchronisation is due, and one second more makes 3600, which is: the
    // limit of the hour is inclusive.
    clock_.advance(3599);
    EXPECT_FALSE(XoControlCupo::necesitaSincronizarCupos());
    clock_.advance(1);
    EXPECT_TRUE(XoControlCupo::necesitaSincronizarCupos());
}

}  // namespace
}  // namespace app::testing
