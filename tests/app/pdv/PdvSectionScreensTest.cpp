// The section screens of a point of sale over the test's rows: what they show and what they record.
#include <gtest/gtest.h>

#include <functional>

#include "DetailFixture.h"
#include "SectionFixture.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSections.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"

namespace app::testing {
namespace {

using Ops = std::vector<std::u16string>;

// Opens the section screens over rows placed in the test's store, drives them by taps, typing and
// alert answers, then compares what they show and which operations the store recorded. Rows,
// faults and connection state have to be set before open, because the screens are built and loaded
// from them there. Edits reach the store when the screen is left or the exit notification is
// posted, so the tests look at the recorded operations after one of these; the choice of a
// distributor is submitted as soon as its alert is accepted. The store, alerts and navigator are
// shared by all screens opened within one test.
class PdvSections : public SectionTest {
  protected:
    template <class S>
    std::shared_ptr<S> open(std::shared_ptr<S> s) {
        s->viewDidLoad();
        s->viewWillAppear();
        return s;
    }
    void postExit() {
        AppContext::current().notificationCenter().post(
            platform::Notification{std::u16string(ui::AppLifecycle::kExitNotification), nullptr, {}});
    }
};

// General information and the preferred distributor.

TEST_F(PdvSections, ChoosingAnotherDistributorLeavesExactlyOnePreferred) {
    // The fields are code, name and preferred mark. The row without a code is left out of the
    // list, so D2 is at row 1 on the screen although it is third in the store.
    store_->resellerRows[kSolKey] = {{u"D1", u"Distribuciones Sur", u"X"},
                                     {u"", u"Sin código", u""},
                                     {u"D2", u"Bebidas Norte", u""},
                                     {u"D3", u"Otro", u""}};
    auto gi = open(std::make_shared<PVGeneralInformation>(kSolKey));
    auto& header = gi->giHeader();
    ASSERT_EQ(header.numberOfSections(), 3);
    ASSERT_EQ(header.numberOfRows(2), 3);  // the row without a code is never shown
    EXPECT_EQ(header.cell({2, 0}).accessoryImage.name, u"finalizar24.png");
    EXPECT_TRUE(header.cell({2, 1}).accessoryImage.empty());

    // The choice is made in a popover that lists the same three distributors, so its row numbers
    // match those of section 2 of the header.
    gi->establecerPreferente();
    auto popover = std::dynamic_pointer_cast<PVGIHeaderContainer>(navigator_.popover());
    ASSERT_TRUE(popover);
    ASSERT_EQ(popover->numberOfRows(0), 3);

    // D1 already carries the mark. Tapping it must not ask anything, as there would be nothing to
    // change.
    popover->tapRow({0, 0});  // the preferred one: nothing
    EXPECT_EQ(alerts_.pending(), nullptr);

    popover->tapRow({0, 1});
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    EXPECT_EQ(alerts_.pending()->message,
              u"¿Esta seguro que quiere establecer el distribuidor 'Bebidas Norte' como preferente?");
    ASSERT_TRUE(alerts_.answer(1));  // "Aceptar"
    // The old mark is cleared before the new one is set, so there are never two preferred
    // distributors between the two submits.
    EXPECT_EQ(store_->ops, (Ops{u"submit D1=", u"submit D2=X"}));
    // Counts the marks in the stored rows themselves, since the list of operations alone would not
    // show a second "X" left in the data.
    int preferred = 0;
    for (const auto& r : store_->resellerRows[kSolKey])
        preferred += r.prefer == u"X" ? 1 : 0;
    EXPECT_EQ(preferred, 1);
    EXPECT_EQ(header.cell({2, 1}).accessoryImage.name, u"finalizar24.png");

    // Accepting submitted the rows; UPDATE_RESELLER_PREF is recorded once on leaving, and only for
    // the distributor that is now preferred.
    gi->viewWillDisappear();
    EXPECT_EQ(opsNamed(u"UPDATE_RESELLER_PREF"), (Ops{u"UPDATE_RESELLER_PREF D2"}));
    EXPECT_EQ(gi->title(), u"Atrás");
}

TEST_F(PdvSections, CancellingTheDistributorChoiceChangesNothing) {
    store_->resellerRows[kSolKey] = {{u"D1", u"A", u"X"}, {u"D2", u"B", u""}};
    auto gi = open(std::make_shared<PVGeneralInformation>(kSolKey));
    gi->establecerPreferente();
    auto popover = std::dynamic_pointer_cast<PVGIHeaderContainer>(navigator_.popover());
    ASSERT_TRUE(popover);
    popover->tapRow({0, 1});
    // Answer 0 drops the choice. The screen is then left as well, to show that no change was kept
    // back for that moment.
    ASSERT_TRUE(alerts_.answer(0));  // "Cancelar"
    gi->viewWillDisappear();
    EXPECT_TRUE(store_->ops.empty());
}

TEST_F(PdvSections, GeneralInformationShowsAddressAndManagers) {
    PdvGeneralFacts g;
    g.hasAddress = true;
    g.streetType = u"Calle";
    g.street = u"del Sol";
    g.number = u"12";
    g.city = u"Madrid";
    g.regionName = u"Madrid";
    g.postalCode = u"28013";
    g.gcFirst = u"Lucía";
    g.gcLast = u"Martín";
    // The GA manager has an empty first name and no last name set, so only the GC row appears in
    // the managers section.
    g.gaFirst = u"";
    store_->generalRows[kSolKey] = g;
    auto gi = open(std::make_shared<PVGeneralInformation>(kSolKey));
    auto& h = gi->giHeader();
    EXPECT_EQ(h.numberOfSections(), 2);  // no distributors: no "Distribuidores"
    // Type and street are joined by a space and the number follows after ",Nº ": "Calle" + "del
    // Sol" + "12" gives "Calle del Sol,Nº 12".
    EXPECT_EQ(h.cell({0, 0}).texts, (std::vector<std::u16string>{u"Calle y Número", u"Calle del Sol,Nº 12"}));
    EXPECT_EQ(h.cell({0, 3}).texts.at(1), u"28013");
    ASSERT_EQ(h.numberOfRows(1), 1);
    EXPECT_EQ(h.cell({1, 0}).texts, (std::vector<std::u16string>{u"Responsable GC", u"Lucía Martín"}));
    EXPECT_EQ(h.header(1)->title, u"Responsables");
    EXPECT_EQ(gi->title(), u"Información General");
}

// Origins and status.

TEST_F(PdvSections, OriginsByYearAndStatusWithoutARow) {
    // Stored oldest first. The screen sorts by date of movement, so B (2014) becomes section 0,
    // titled "Origen 1", and the "Feria" origin section 1.
    store_->originRows[kSolKey] = {{u"Feria>Mov:10/10/2013", u"A"}, {u"Web>Mov:01/02/2014", u"B"}};
    auto origin = open(std::make_shared<PVOrigin>(kSolKey));
    ASSERT_EQ(origin->numberOfSections(), 2);
    EXPECT_EQ(origin->header(0)->title, u"Origen 1");
    EXPECT_EQ(origin->cell({0, 1}).texts.at(1), u"B");
    EXPECT_EQ(origin->cell({0, 2}).texts, (std::vector<std::u16string>{u"Último movimiento", u"01/02/2014"}));
    EXPECT_EQ(origin->cell({1, 0}).texts.at(1), u"Feria");
    // Without origins: an empty table under the screen's title.
    auto none = open(std::make_shared<PVOrigin>(u"0000100002"));
    ASSERT_EQ(none->numberOfSections(), 1);
    EXPECT_EQ(none->numberOfRows(0), 0);
    EXPECT_EQ(none->header(0)->title, u"Orígenes");

    auto status = open(std::make_shared<PVStatus>(kSolKey));
    ASSERT_EQ(status->numberOfRows(0), 4);
    // No status row was stored for the key: the four labels are still there, each with an empty
    // value.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(status->cell({0, r}).texts.at(1), u"");
    EXPECT_EQ(status->cell({0, 3}).texts.at(0), u"Estado activación");
}

// Other data.

TEST_F(PdvSections, OtherDataAlertsOnABadAddressAndStillSavesIt) {
    store_->otherRows[kSolKey] = {u"910000000", u"bar@sol.es", u"", u"Lunes", u"8-23"};
    // The point's own row, together with online(), is what lets leaving record UPDATE_PDV_GEN_DATA
    // after the other data.
    store_->points[kSolKey] = {};
    online();
    auto other = open(std::make_shared<PVOther>(kSolKey));
    EXPECT_EQ(other->cell({0, 1}).field->text, u"bar@sol.es");
    other->beginEditing(PVOther::kEmailField);
    other->textChanged(PVOther::kEmailField, u"bar@es");
    // The address is checked when editing of the field ends, not on each typed character; text
    // passes through unfinished states such as "bar@es" while it is being typed.
    other->endEditing(PVOther::kEmailField);
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"La dirección de mail bar@es no es valida.");
    EXPECT_FALSE(other->valido());
    other->textChanged(PVOther::kHorarioField, u"9-14");
    // A bad address warns but does not block: leaving stores "bar@es" along with the new opening
    // hours, in a single update of the other data.
    other->viewWillDisappear();
    EXPECT_EQ(store_->ops, (Ops{u"UPDATE_PDV_OTHER_DATA 0000100001", u"UPDATE_PDV_GEN_DATA 0000100001"}));
    EXPECT_EQ(store_->otherRows[kSolKey].email, u"bar@es");
    EXPECT_EQ(store_->otherRows[kSolKey].horarioApertura, u"9-14");
}

TEST_F(PdvSections, OtherDataEmptyAddressNeverAlerts) {
    store_->otherRows[kSolKey] = {};
    auto other = open(std::make_shared<PVOther>(kSolKey));
    other->beginEditing(PVOther::kEmailField);
    // Leaving the field without an address must not be treated like leaving it with a wrong one:
    // no alert, and the screen still counts as valid.
    other->endEditing(PVOther::kEmailField);
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_TRUE(other->valido());
}

TEST_F(PdvSections, OtherDataPointUpdateOnlyWhenConnectedAndIdle) {
    struct Case {
        int status;
        bool network;
        PdvRowState point;
        bool marks;
    };
    PdvRowState pending;
    pending.pending = true;
    PdvRowState replaying;
    replaying.replayPending = 1;
    // The first case meets all the conditions and each of the others breaks exactly one: status,
    // network, a pending point, a point being replayed. A failing index therefore points to one
    // condition.
    const Case cases[] = {
        {103, true, {}, true},       {0, true, {}, false},          {103, false, {}, false},
        {103, true, pending, false}, {103, true, replaying, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        // All cases use the same store, so operations and rows are reset here; otherwise the
        // counts below would add up from case to case.
        store_->ops.clear();
        store_->otherRows[kSolKey] = {};
        store_->points[kSolKey] = c.point;
        status_ = c.status;
        network_ = c.network;
        auto other = open(std::make_shared<PVOther>(kSolKey));
        other->beginEditing(PVOther::kWebField);  // entering a field is a change
        other->viewWillDisappear();
        // The other data is saved in all five cases. Only the update of the point depends on the
        // connection and on the point's state.
        EXPECT_EQ(opsNamed(u"UPDATE_PDV_OTHER_DATA").size(), 1u);
        EXPECT_EQ(opsNamed(u"UPDATE_PDV_GEN_DATA").size(), c.marks ? 1u : 0u);
    }
}

TEST_F(PdvSections, OtherDataWithoutARowShowsEmptyFieldsAndRecordsNothingOffline) {
    // There is no entry for the key in otherRows, which differs from the empty row other tests
    // store with {}. Without a row there is nothing to update, so the typed phone number is not
    // recorded.
    auto other = open(std::make_shared<PVOther>(kSolKey));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(other->cell({0, r}).field->text, u"");
    other->textChanged(PVOther::kTelefonoField, u"600");
    other->viewWillDisappear();
    EXPECT_TRUE(store_->ops.empty());
}

TEST_F(PdvSections, OtherDataUntouchedSavesNothingAndClosingSaves) {
    // An empty row is still a row, so a change can be saved to it.
    store_->otherRows[kSolKey] = {};
    {
        // The block drops the test's pointer to the first screen before the second one opens, so
        // the exit notification further down is meant for the second screen alone.
        auto other = open(std::make_shared<PVOther>(kSolKey));
        other->viewWillDisappear();
        EXPECT_TRUE(store_->ops.empty());
    }
    auto other = open(std::make_shared<PVOther>(kSolKey));
    other->textChanged(PVOther::kFestivoField, u"Domingo");
    postExit();
    // Neither online() nor a point row was set up, so closing records the other data without an
    // update of the point.
    EXPECT_EQ(store_->ops, (Ops{u"UPDATE_PDV_OTHER_DATA 0000100001"}));
    EXPECT_EQ(store_->otherRows[kSolKey].festivoSemanal, u"Domingo");
}

// Comment.

TEST_F(PdvSections, CommentWithoutRowCreatesTheMainOne) {
    auto comment = open(std::make_shared<PVComment>(kSolKey));
    EXPECT_EQ(comment->cell({0, 0}).field->text, u"");
    comment->textChanged(PVComment::kTextField, u"Abre a las 8");
    comment->viewWillDisappear();
    // With no comment row to update, the text is recorded as an upsert, and the new row gets the
    // kind "00" that marks the main comment.
    EXPECT_EQ(store_->ops, (Ops{u"UPSERT_PDV_COMMENT Abre a las 8"}));
    ASSERT_EQ(store_->commentRows[kSolKey].size(), 1u);
    EXPECT_EQ(store_->commentRows[kSolKey][0].ind, u"00");
    EXPECT_TRUE(comment->esCreacion());
}

TEST_F(PdvSections, CommentKeepsOneMainRowAndDeletesTheOthers) {
    // One main row ("00"), one of another kind and one with no kind at all. The field shows the
    // three texts joined, so the edited text replaces all of them.
    store_->commentRows[kSolKey] = {{1, u"00", u"Principal", {}, {}, {}},
                                    {2, u"01", u"Otro", {}, {}, {}},
                                    {3, std::nullopt, u"Sin tipo", {}, {}, {}}};
    auto comment = open(std::make_shared<PVComment>(kSolKey));
    EXPECT_EQ(comment->shownText(), u"PrincipalOtroSin tipo");
    comment->textChanged(PVComment::kTextField, u"Nuevo");
    comment->viewWillDisappear();
    // The other rows are deleted before the main one is updated. If they stayed, their old texts
    // would be appended to "Nuevo" the next time the comment is shown.
    EXPECT_EQ(store_->ops,
              (Ops{u"DELETE_PDV_COMMENT_FROM_CDB 2", u"DELETE_PDV_COMMENT_FROM_CDB 3", u"UPDATE_PDV_COMMENT 1 Nuevo"}));
    // Index 1 is the row with id 2. Deleting empties its text in the store but leaves the row in
    // the list.
    EXPECT_EQ(store_->commentRows[kSolKey][1].text, u"");
    EXPECT_FALSE(comment->esCreacion());
}

TEST_F(PdvSections, CommentWithOnlyOtherKindsGoesIntoANewMainRow) {
    store_->commentRows[kSolKey] = {{7, u"01", u"Prefiere las visitas por la mañana.", {}, {}, {}}};
    auto comment = open(std::make_shared<PVComment>(kSolKey));
    comment->textChanged(PVComment::kTextField, u"Visitas por la tarde");
    comment->viewWillDisappear();
    // Row 7 is not of kind "00", so it is not reused: it is deleted and the text goes into a new
    // main row. This is why esCreacion is true although a comment existed.
    EXPECT_EQ(store_->ops, (Ops{u"DELETE_PDV_COMMENT_FROM_CDB 7", u"UPSERT_PDV_COMMENT Visitas por la tarde"}));
    EXPECT_TRUE(comment->esCreacion());
}

TEST_F(PdvSections, CommentShowsAPendingUpdateAndOpeningSavesNothing) {
    PdvCommentRow row{1, u"00", u"Guardado", u"Pendiente", std::nullopt, {}};
    row.state.pending = row.state.updated = true;
    store_->commentRows[kSolKey] = {row};
    auto comment = open(std::make_shared<PVComment>(kSolKey));
    EXPECT_EQ(comment->cell({0, 0}).field->text, u"Pendiente");
    // Both ways of saving are tried. Showing the pending text instead of the stored one must not
    // count as an edit, or merely opening the screen would record an update.
    comment->viewWillDisappear();
    postExit();
    EXPECT_TRUE(store_->ops.empty());
}

TEST_F(PdvSections, CommentSavesOnClose) {
    online();
    store_->points[kSolKey] = {};
    auto comment = open(std::make_shared<PVComment>(kSolKey));
    comment->textChanged(PVComment::kTextField, u"Cerrando");
    postExit();
    EXPECT_EQ(store_->ops, (Ops{u"UPSERT_PDV_COMMENT Cerrando", u"UPDATE_PDV_GEN_DATA 0000100001"}));
}

// A section that cannot read its rows opens empty and says so in one sentence (the want of room as such); one that
// is edited (other data, the comment) cannot be typed into then, so that nothing replaces the stored rows.
TEST_F(PdvSections, SectionsThatCannotBeReadOpenEmptyAndSaySo) {
    // Each section gets stored values, or at least a row, so that an empty screen comes from the
    // failed read and the checks at the end have something to compare.
    store_->originRows[kSolKey] = {{u"Feria>Mov:10/10/2013", u"A"}};
    store_->statusRows[kSolKey] = {};
    store_->otherRows[kSolKey] = {u"910000000", u"bar@sol.es", u"", u"Lunes", u"8-23"};
    store_->commentRows[kSolKey] = {{1, u"00", u"Principal", {}, {}, {}}};
    store_->generalRows[kSolKey].city = u"Madrid";
    // Each case names the read to fail, builds the screen that depends on it and tells whether
    // that screen looks empty.
    const struct {
        const char16_t* read;
        std::function<ui::ScreenPtr()> make;
        std::function<bool(ui::Screen&)> empty;
    } cases[] = {
        {u"origins", [] { return std::make_shared<PVOrigin>(kSolKey); },
         [](ui::Screen& s) { return s.tableSource()->numberOfRows(0) == 0; }},
        {u"status", [] { return std::make_shared<PVStatus>(kSolKey); },
         [](ui::Screen& s) { return s.tableSource()->cell({0, 0}).texts.at(1).empty(); }},
        {u"general", [] { return std::make_shared<PVGeneralInformation>(kSolKey); },
         [](ui::Screen& s) { return static_cast<PVGeneralInformation&>(s).giHeader().cell({0, 1}).texts.at(1).empty(); }},
        {u"other", [] { return std::make_shared<PVOther>(kSolKey); },
         [](ui::Screen& s) {
             auto& other = static_cast<PVOther&>(s);
             // Tries to type as a user would. The text must not arrive and the field must not be
             // editable, since a saved "600" would replace a row that was never read.
             other.beginEditing(PVOther::kTelefonoField);
             other.textChanged(PVOther::kTelefonoField, u"600");
             return other.cell({0, 0}).field->text.empty() && !other.cell({0, 0}).field->editable;
         }},
        {u"comments", [] { return std::make_shared<PVComment>(kSolKey); },
         [](ui::Screen& s) {
             auto& comment = static_cast<PVComment&>(s);
             comment.textChanged(PVComment::kTextField, u"Nuevo");
             return comment.cell({0, 0}).field->text.empty() && !comment.cell({0, 0}).field->editable;
         }},
    };
    for (const auto& c : cases)
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(platform::u8(std::u16string(c.read) + u": " + f.reason));
            // Set before the screen is made, because the rows are read while it opens.
            store_->fault = {c.read, f.reason};
            auto screen = open(c.make());
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            EXPECT_TRUE(c.empty(*screen));
            // Reads work again before the screen is left, so an empty list of operations shows
            // that the screen itself held back and not that the store was still failing.
            store_->fault = {};
            screen->viewWillDisappear();
            postExit();
            EXPECT_TRUE(store_->ops.empty()) << "nothing stored";
        }
    // Looks at the rows themselves after all sections and failures: the values from the start of
    // the test are still there.
    EXPECT_EQ(store_->otherRows[kSolKey].telefono, u"910000000");
    EXPECT_EQ(store_->commentRows[kSolKey][0].text, u"Principal");
}

// Registration with the section menu.

TEST_F(PdvSections, RegisteredScreensOpenForTheKey) {
    // Registration must come first, as makeScreen finds the screens by these names.
    registerPointOfSaleSections();
    for (const char16_t* name :
         {u"PVGeneralInformation", u"PVOrigin", u"PVStatus", u"PVOther", u"PVComment", u"PVContact"}) {
        const auto screen = PdvDetailServices::current().makeScreen(name, kSolKey);
        // The message shows the length of the name, because a UTF-16 string cannot be written to
        // the narrow test output.
        ASSERT_TRUE(screen) << std::u16string(name).size();
        EXPECT_EQ(screen->className(), name);
        EXPECT_EQ(screen->key(), kSolKey);
    }
}

TEST_F(PdvSections, DashboardModeSkipsTheFadeButStillSaves) {
    registerPointOfSaleSections();
    store_->otherRows[kSolKey] = {};
    PdvDetailServices::current().store = std::make_shared<TableDetailStore>();
    PVController container(true, kSolKey);
    container.setCuadroMandoValue(true);
    auto other = open(std::make_shared<PVOther>(kSolKey));
    // The screen gets the container's plain address. The container is declared before the screen
    // and so is destroyed after it, which keeps the address valid.
    other->setMaster(&container);
    other->textChanged(PVOther::kWebField, u"sol.es");
    other->viewWillDisappear();
    EXPECT_DOUBLE_EQ(other->alpha(), 1.0);  // no fade-out in dashboard mode
    EXPECT_EQ(store_->ops, (Ops{u"UPDATE_PDV_OTHER_DATA 0000100001"}));
}

}  // namespace
}  // namespace app::testing
