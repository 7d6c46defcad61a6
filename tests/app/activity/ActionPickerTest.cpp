// The action proposals of an activity result and the action picker, over actions, activations and quota rows
// given here: which items are proposed for a result code, the quota counters of the form's choices, the links they
// attach, and the picker's rows and texts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/activity/PickerTestRows.h"
#include "app/activity/XoActionPicker.h"
#include "app/shell/ShellFixture.h"
#include "platform/time/Calendar.h"

namespace app {
namespace {

using testing::RowsPickerStore;


// Fixture with one set of actions, quota rows and activations for point of sale P1. The expected
// lists name items by a prefix and an id, A: for an action and L: for an activation, and they
// check the order too. Adding or reordering a row here therefore changes the results of several
// tests at once.
class ActionPickerTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppContext::current().timeZone = zone_;
        // ACC1: no activations, room 1 (5, 3, 1). ACC2: activations at the point of sale, room 3. ACC3: no quota
        // row. ACC4: used up (10, 9, 1) with an assigned activation.
        store_.actionRows = {{u"ACC1", u"Cartelería verano", std::nullopt, std::nullopt},
                             {u"ACC2", u"Nevera de barril", std::nullopt, std::nullopt},
                             {u"ACC3", u"Sin cupo", std::nullopt, std::nullopt},
                             {u"ACC4", u"Terraza", std::nullopt, std::nullopt}};
        // The three numbers are the planned, assigned and implemented units, and the room is the
        // first less the other two, so ACC4 has 10 - 9 - 1 = 0. A test that needs another room
        // overwrites the row before it builds its proposals.
        store_.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 3, 1};
        store_.quotas[u"ACC2"] = {u"ACC2", u"JGARCIA", 5, 1, 1};
        store_.quotas[u"ACC4"] = {u"ACC4", u"JGARCIA", 10, 9, 1};
        // A row holds the id, the text, the state, the point of sale and the action. E0001 is a
        // free activation, E0002 an assigned one and E0003 an implemented one. Tests pick rows by
        // index, so the order counts: 0 is L21, 3 is L24 and 4 is L31.
        store_.leadRows = {{u"L21", u"Nevera Bar Sol", u"E0001", u"P1", u"ACC2"},
                           {u"L22", u"Nevera Bar Sol 2", u"E0001", u"P1", u"ACC2"},
                           {u"L23", u"Nevera otro PdV", u"E0001", u"P2", u"ACC2"},
                           {u"L24", u"Nevera asignada", u"E0002", u"P1", u"ACC2"},
                           {u"L31", u"Sin cupo", u"E0001", u"P1", u"ACC3"},
                           {u"L41", u"Terraza asignada", u"E0002", u"P1", u"ACC4"},
                           {u"L42", u"Terraza hecha", u"E0003", u"P1", u"ACC4"}};
    }
    // The first list holds the links of the activity itself, the second those of its other
    // results. Both are empty unless a test sets them, so the room then comes from the quota rows
    // alone.
    ActionProposals proposals(std::vector<ResultLink> existing = {}, std::vector<ResultLink> all = {}) {
        return ActionProposals(store_, u"P1", std::move(existing), std::move(all));
    }

    platform::TimeZone zone_ = platform::TimeZone::named("Europe/Madrid").value_or(platform::TimeZone::gmt());
    RowsPickerStore store_;
};

TEST_F(ActionPickerTest, ProposalsByResultCode) {
    // The expected ids follow from the rows above. Under 0020, L23 drops out for its point of
    // sale, L24 because it is assigned and L31 because ACC3 has no quota row. Under 0030, L41 is
    // still proposed although ACC4 has no room, but only after the free activations.
    struct Case {
        const char* what;
        const char16_t *code, *group;
        std::vector<ResultLink> existing;
        std::vector<std::u16string> ids;
    } cases[] = {
        {"0010: the actions with room", u"0010", u"ZR100010", {}, {u"A:ACC1", u"A:ACC2"}},
        {"0010: a link of the activity uses the last unit",
         u"0010",
         u"ZR100010",
         {{u"1", u"ACC1", false}},
         {u"A:ACC2"}},
        {"0020: an action without activations itself, the free activations of the point of sale",
         u"0020",
         u"ZR400020",
         {},
         {u"L:L21", u"L:L22", u"A:ACC1"}},
        {"0020: the last matching activation already chosen proposes the action too",
         u"0020",
         u"ZR400020",
         {{u"2", u"L22", false}},
         {u"L:L21", u"A:ACC1", u"A:ACC2"}},
        {"0030 of the groups: assigned activations with room, then the actions",
         u"0030",
         u"ZR400020",
         {},
         {u"L:L24", u"L:L21", u"L:L22", u"L:L41", u"A:ACC1"}},
        {"0030 of another group: nothing", u"0030", u"ZR100010", {}, {}},
        {"0040: the assigned activations not linked yet", u"0040", u"ZR400020", {{u"2", u"L41", false}}, {u"L:L24"}},
        {"0050: implemented, then assigned", u"0050", u"ZR400020", {}, {u"L:L42", u"L:L24", u"L:L41"}},
        {"another code: empty", u"0060", u"ZR400020", {}, {}},
    };
    for (const auto& c : cases) {
        // New proposals for each case, so no choice or counter carries over from the case before.
        auto p = proposals(c.existing);
        p.crearListaAccionesParaResultado(c.code, c.group);
        EXPECT_EQ(testing::pickerItemIds(p.listadoAcciones()), c.ids) << c.what;
        EXPECT_EQ(p.codigoResultado(), c.code) << c.what;
    }
}

TEST_F(ActionPickerTest, ChoicesCountAgainstTheQuota) {
    store_.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 1, 1};  // room 3
    // The proposals read the store, so the larger row of ACC1 has to be in place before the first
    // list is built.
    auto p = proposals();
    p.crearListaAccionesParaResultado(u"0020", u"ZR400020");
    // Looks the id up in the list as it stands at the call, because the row of an item moves when
    // a list is rebuilt. An id that is not listed gives the size of the list, one past its last
    // row.
    const auto rowOf = [&](const std::u16string& id) {
        const auto ids = testing::pickerItemIds(p.listadoAcciones());
        return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    const auto first = p.accionSeleccionada(rowOf(u"A:ACC1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objType, u"1");
    EXPECT_EQ(first->objId, u"ACC1");
    p.crearListaAccionesParaResultado(u"0020", u"ZR400020");
    p.accionSeleccionada(rowOf(u"A:ACC1"));
    // The counter holds only what this form has chosen, not the assigned unit already in the row.
    // With a room of 3, two choices leave 3 - 2 = 1 and ACC1 stays in the list; the third choice
    // takes it out.
    EXPECT_EQ(p.controlCupo().asignado(u"ACC1"), 2) << "chosen twice under 0020";
    p.crearListaAccionesParaResultado(u"0020", u"ZR400020");
    EXPECT_EQ(testing::pickerItemIds(p.listadoAcciones()), (std::vector<std::u16string>{u"L:L21", u"L:L22", u"A:ACC1"}))
        << "one unit left";
    p.accionSeleccionada(rowOf(u"A:ACC1"));
    p.crearListaAccionesParaResultado(u"0020", u"ZR400020");
    EXPECT_EQ(testing::pickerItemIds(p.listadoAcciones()), (std::vector<std::u16string>{u"L:L21", u"L:L22"}));

    // 0030 of an assigned activation: one unit from assigned to implemented.
    p.crearListaAccionesParaResultado(u"0030", u"ZR400020");
    // L24 is already assigned, so implementing it takes no new unit: -1 assigned and +1
    // implemented leave the room of ACC2 at 3.
    const auto link = p.accionSeleccionada(rowOf(u"L:L24"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->objType, u"2");
    EXPECT_EQ(link->objId, u"L24");
    EXPECT_EQ(p.controlCupo().asignado(u"ACC2"), -1);
    EXPECT_EQ(p.controlCupo().implementado(u"ACC2"), 1);

    // An item of an action without a quota row changes no counter.
    p.tratarCupos(PickerItem{store_.leadRows[4]});
    EXPECT_EQ(p.controlCupo().controlCupoAccion(u"ACC3"), nullptr);
}

TEST_F(ActionPickerTest, WithoutAListNothingIsAttached) {
    // No list has been built for a result code, so row 0 stands for no item: no link comes back
    // and ACC1 never enters the counters.
    auto p = proposals();
    EXPECT_FALSE(p.accionSeleccionada(0));
    EXPECT_EQ(p.controlCupo().indiceAccion(u"ACC1"), QuotaCounters::kNotFound);
}

TEST_F(ActionPickerTest, AlreadyChosen) {
    // L21 is linked by the activity, L22 by another result, and L31 by a result whose last flag
    // marks it as deleted. L24 is in neither list.
    auto p = proposals({{u"2", u"L21", false}}, {{u"2", u"L22", false}, {u"2", u"L31", true}});
    const auto lead = [&](std::size_t i) { return store_.leadRows[i]; };
    EXPECT_TRUE(p.estaSeleccionado(lead(0), u"0020")) << "linked by the activity";
    EXPECT_TRUE(p.estaSeleccionado(lead(1), u"0020")) << "linked by another result";
    EXPECT_FALSE(p.estaSeleccionado(lead(1), u"0030")) << "0030 looks at the activity only";
    EXPECT_FALSE(p.estaSeleccionado(lead(3), u"0020")) << "an assigned activation";
    EXPECT_FALSE(p.estaSeleccionado(lead(4), u"0020")) << "a deleted result does not count";
}

TEST_F(ActionPickerTest, PickerRowsAndTexts) {
    // The dates are built in the zone set as the application's in SetUp, so the texts show the
    // same calendar days.
    const platform::Calendar cal(zone_);
    const auto start = *cal.date(2016, 1, 4);
    const auto end = *cal.date(2016, 12, 30);
    EXPECT_EQ(XoContenedorAcciones::cadenaParaIntervalo(start, end), u"Periodo validez [04/01/2016 a 30/12/2016]  ");
    EXPECT_EQ(XoContenedorAcciones::cadenaParaIntervalo(start, std::nullopt), u"Fecha inicio validez: 04/01/2016 ");
    EXPECT_EQ(XoContenedorAcciones::cadenaParaIntervalo(std::nullopt, end), u"Fecha fin validez: 30/12/2016 ");
    EXPECT_EQ(XoContenedorAcciones::cadenaParaIntervalo(std::nullopt, std::nullopt), u"Sin periodo de validez ");

    // Records the rows reported by the picker, so that a tap which must not be reported shows up
    // as an unexpected entry.
    struct Owner final : XoContenedorAccionesDelegate {
        std::vector<int> rows;
        void accionSeleccionada(ui::IndexPath p) override { rows.push_back(p.row); }
    };
    auto owner = std::make_shared<Owner>();
    XoContenedorAcciones picker(store_);
    picker.setDelegado(owner);
    // An empty list still has one row, which carries the notice; the row count alone does not tell
    // whether there is anything to choose.
    EXPECT_EQ(picker.numberOfRows(0), 1);
    EXPECT_EQ(picker.cell({0, 0}).texts, std::vector<std::u16string>{u"No existen acciones"});
    picker.tapRow({0, 0});
    EXPECT_TRUE(owner->rows.empty()) << "the empty row is only deselected";

    // Only E0002 gets a text. Row 1 (L24) can then show its state, while row 2 (L21, state E0001)
    // is left with its title alone.
    store_.statusTexts[u"E0002"] = u"Asignada";
    picker.setListadoAcciones(
        {PickerAction{u"ACC1", u"Cartelería verano", std::nullopt, end}, store_.leadRows[3], store_.leadRows[0]});
    EXPECT_EQ(picker.numberOfRows(0), 3);
    EXPECT_EQ(*picker.rowHeight({0, 0}), 65);
    EXPECT_EQ(picker.cell({0, 0}).texts,
              (std::vector<std::u16string>{u"Cartelería verano", u"Fecha fin validez: 30/12/2016 "}));
    EXPECT_EQ(picker.cell({0, 1}).texts, (std::vector<std::u16string>{u"Nevera asignada", u"Asignada"}));
    EXPECT_EQ(picker.cell({0, 2}).texts, std::vector<std::u16string>{u"Nevera Bar Sol"})
        << "a state without customizing shows no detail";
    // The delegate receives the index in the mixed list, where actions and activations share one
    // numbering, so row 1 is L24.
    picker.tapRow({0, 1});
    EXPECT_EQ(owner->rows, std::vector<int>{1});
}

}  // namespace
}  // namespace app
