// The activity detail, its comments and its root menu without a window, over an activity given here: the
// sections and header rows, the lists shown, the comments read and the plan of their storing, the times shown,
// the buttons, the partner and the web pages, and the rows and exits of the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/activity/ActivityComments.h"
#include "app/activity/ActivityDetailStore.h"
#include "app/activity/ActivityTestDates.h"
#include "app/activity/DetailTestRows.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/FormCategoryLayout.h"
#include "app/activity/PickerTestRows.h"
#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/WebScreens.h"
#include "app/shell/ReadFailures.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using Kind = CommentStep::Kind;
using testing::RowsDetailStore;
using testing::visit;

// Comments --------------------------------------------------------------------------------------------------------

CommentLine line(const char16_t* type, const char16_t* ind, std::optional<std::u16string> text,
                 const char16_t* lastOperation = u"", std::optional<std::u16string> update = std::nullopt,
                 std::optional<std::u16string> create = std::nullopt) {
    // The pending texts go into the line before the last operation, while the parameters take the
    // last operation first, so that a test about storing can name it without spelling out two
    // empty texts.
    return {type, ind, std::move(text), std::move(update), std::move(create), lastOperation};
}

TEST(ActivityCommentsTest, ReadingJoinsTheLinesAndPrefersPendingTexts) {
    // The lines of the types are interleaved on purpose: reading has to pick the lines of one type
    // out of the whole list and keep their order. The ZP03 line carries a stored, an updated and a
    // created text at once, and the second ZP02 line has a created text alone.
    const std::vector<CommentLine> lines{
        line(u"ZP01", u"00", u"Revisar "), line(u"ZP02", u"00", u"x"), line(u"ZP01", u"01", u"la terraza"),
        line(u"ZP03", u"00", u"viejo", u"", u"nuevo", u"creado"), line(u"ZP02", u"01", std::nullopt, u"", {}, u"c")};
    // The blank in the result is the one that ends "Revisar ". A text cut between two words
    // without it would read as one word, since nothing is put between lines.
    EXPECT_EQ(commentText(lines, u"ZP01", false), u"Revisar la terraza") << "joined without a blank";
    // Of "viejo", "nuevo" and "creado" the pending update wins, over the stored text and over the
    // created one.
    EXPECT_EQ(commentText(lines, u"ZP03", false), u"nuevo");
    EXPECT_EQ(commentText(lines, u"ZP03", true), u"viejo") << "a closed activity has only its texts";
    EXPECT_EQ(commentText(lines, u"ZP02", false), u"xc");
    // No lines at all read as an empty text, not as a failure.
    EXPECT_EQ(commentText({}, u"ZP01", false), u"");
}

TEST(ActivityCommentsTest, StoringPlans) {
    // The number in a step is the position in the whole list, not among the lines of the type: in
    // the three-line case the ZP02 line sits at 1, so the ZP01 lines to delete are 2 and 3. For
    // createNew the number refers to no line and stays 0.
    struct Case {
        const char* name;
        std::vector<CommentLine> lines;
        std::vector<CommentStep> steps;
    } cases[] = {
        {"a back-end line 00 is updated", {line(u"ZP01", u"00", u"a", u"update")}, {{Kind::update, 0}}},
        {"a device-made line not yet sent is replaced",
         {line(u"ZP01", u"00", u"a", u"ACTVT_UPSERT_COMMENT")},
         {{Kind::replaceCreated, 0}}},
        {"three lines: 01 and 02 go, 00 gets the text",
         {line(u"ZP01", u"00", u"a"), line(u"ZP02", u"00", u"r"), line(u"ZP01", u"01", u"b"),
          line(u"ZP01", u"02", u"c")},
         {{Kind::deleteOnBackend, 2}, {Kind::deleteOnBackend, 3}, {Kind::update, 0}}},
        {"no line of the type", {line(u"ZP02", u"00", u"r")}, {{Kind::createNew, 0}}},
        {"lines without 00: removed and a new 00 made",
         {line(u"ZP01", u"01", u"b")},
         {{Kind::deleteOnBackend, 0}, {Kind::createNew, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commentPlan(c.lines, u"ZP01"), c.steps) << c.name;
}

// The detail ----------------------------------------------------------------------------------------------------------

class ActivityDetailTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        // The shell fixture is set up first, as the settings file and the context changed below
        // belong to it.
        ShellTest::SetUp();
        // The test's own thread is declared the main one, so the callbacks that background work
        // sends back run when a test pumps the queue in waitFor.
        platform::MainQueue::setMainThread();
        writeFile(dir_ / "settings.json", R"({"syncTemp_user": "jgarcia", "ldap_user": "jgarcia"})");
        AppContext::current().timeZone = zone_;
        // The context gets the address of a fixture member, not a copy, so a test that moved
        // clock_ would move the time seen by the code under test.
        AppContext::current().clock = &clock_;
        store_.partners[u"0000100001"] = u"Bar Sol";
        // Being on the device is a separate fact from having a name: the name fills titles and
        // rows, while this list decides whether the partner's detail can be opened. Tests empty it
        // to get the download notice.
        store_.onDevice = {u"0000100001"};
    }
    void TearDown() override {
        // Callbacks still queued are run while the store, the clock and the shell are alive; left
        // for later, they could reach objects already destroyed.
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }
    std::shared_ptr<XoActivityDetail> show(DetailActivity a, int type = 1) {
        // The closed flag and the id are copied out before the activity is moved into its map,
        // because the request below still needs both.
        const bool closed = a.closed;
        const std::u16string id = a.id;
        (closed ? store_.closedRows : store_.openRows)[id] = std::move(a);
        // The row was filed under its id, so showing an activity with the same id again replaces
        // the earlier row. The tests that reopen a visit rely on that: the new detail reads a
        // fresh row, without the comments stored meanwhile.
        auto d = std::make_shared<XoActivityDetail>(DetailRequest{id, closed, std::nullopt, type}, store_);
        // By the time the push returns the rows have been read, or their failure told, and the
        // tests look at the detail without pumping the queue.
        navigator_.push(ui::Pane::detail, d, false);
        return d;
    }
    // Pumps the main queue until `done` holds; the limit is one only a hang reaches.
    template <class F>
    bool waitFor(F done) {
        // The limit runs on the steady clock, not on the context's clock, which stands still in
        // these tests and would never reach it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            // Work finished on another thread reports through the main queue, and nobody else runs
            // that queue here. A plain sleep in place of this call would wait for a callback that
            // never comes.
            platform::MainQueue::runUntilIdle();
            if (!done())
                std::this_thread::yield();
        }
        // The condition is asked once more, so one that came true in the last pass still counts.
        // It is evaluated many times and must therefore change nothing itself.
        return done();
    }

    RowsDetailStore store_;
    // Declared before the clock because members are initialised in order of declaration and the
    // clock's start is computed in this zone. The times expected in the tests are those of Madrid,
    // two hours ahead of GMT in July.
    platform::TimeZone zone_ = platform::TimeZone::named("Europe/Madrid").value_or(platform::TimeZone::gmt());
    // The time stands at 10:00 on 12 July 2016 in the zone above, so nothing here depends on the
    // day the tests run.
    platform::ManualClock clock_{*platform::Calendar(zone_).date(2016, 7, 12, 10, 0)};
};

TEST_F(ActivityDetailTest, SectionsAndHeaderRows) {
    auto d = show(visit(u"A1", u"ZP10"));
    EXPECT_EQ(d->numberOfSections(), 4);
    EXPECT_EQ(d->title(), u"Actividad en Bar Sol");
    // The smallest set of rows for a visit with a partner. Address, post code, company name and a
    // second manager each add a row only when the activity has them, so a row's index depends on
    // the data.
    EXPECT_EQ(d->headerLabels(), (std::vector<std::u16string>{u"Tipo de Actividad", u"Cuenta", u"Estado",
                                                              u"Fecha y Hora", u"Gestor Principal"}));
    EXPECT_EQ(d->headerDetail(0), u"Visita");
    EXPECT_EQ(d->headerDetail(2), u"Planificada");
    EXPECT_EQ(d->headerDetail(4), u"Javier García López") << "no responsibles: the user's employee row";
    EXPECT_EQ(d->leftButtonTitle(), std::optional<std::u16string>(u"Última evaluación"));

    auto online = show(visit(u"A2", u"ZP61"));
    // A ZP61 activity has one section fewer than the ZP10 visit above, for the same partner.
    EXPECT_EQ(online->numberOfSections(), 3);

    auto noPartner = visit(u"A3", u"ZP70");
    // An empty partner number and a missing one are different cases: the empty one puts
    // "Descripción" in the place of "Cuenta", the missing one drops the row, and "Estado" moves up
    // to index 1.
    noPartner.bpNumber = u"";
    EXPECT_EQ(show(noPartner)->headerLabels()[1], u"Descripción");
    // The same object is used under a new id, so that it is filed as another activity beside A3.
    noPartner.id = u"A4";
    noPartner.bpNumber.reset();
    EXPECT_EQ(show(noPartner)->headerLabels()[1], u"Estado") << "neither Cuenta nor Descripción";

    auto general = visit(u"A5", u"ZG01");
    general.street = u"Calle Mayor 1";
    general.postCode = u"28013";
    general.companyName = u"Oficina Centro";
    // The order of the responsibles decides their rows: the first is the principal manager, the
    // second the secondary one, even though the second has no value in its first field.
    general.responsibles = {{u"X", u"Lucía", u"Martín Ruiz"}, {std::nullopt, u"Ana", u"Gil"}};
    auto g = show(general);
    // The title is the company name here, although the partner has a name in the store as well.
    EXPECT_EQ(g->title(), u"Oficina Centro");
    const auto labels = g->headerLabels();
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"Tipo de Actividad", u"Cuenta", u"Dirección", u"Codigo Postal",
                                                   u"Nombre PdV", u"Estado", u"Fecha y Hora", u"Gestor Principal",
                                                   u"Gestor Secundario"}));
    EXPECT_EQ(g->headerDetail(2), u"Calle Mayor 1");
    // Three rows between "Cuenta" and "Estado" move the principal manager from index 4 to 7, and
    // the second one follows at 8. The name is the first name and the surnames joined by a blank.
    EXPECT_EQ(g->headerDetail(7), u"Lucía Martín Ruiz");
    EXPECT_EQ(g->headerDetail(8), u"Ana Gil");
    EXPECT_EQ(g->headerDetail(0), u"") << "missing customizing: an empty title";
}

TEST_F(ActivityDetailTest, ListsShownAndCommentRows) {
    auto a = visit(u"A1", u"ZP10");
    // Four rows leave one: the second O1 repeats the first, the code NULL is a text that stands
    // for no objective, and O2 carries the deleted flag.
    a.objectives = {{u"O1", u"G1", false}, {u"O1", u"G1", false}, {u"NULL", u"G1", false}, {u"O2", u"G1", true}};
    a.results = {{u"R1", u"G1", {}, {}, false}, {u"NULL", u"G1", {}, {}, false}, {u"R2", u"G1", {}, {}, true}};
    store_.objCusto = {{u"O1", u"G1", u"Rotación", u"VENTA"}};
    auto d = show(a);
    EXPECT_EQ(d->objetivos().size(), 1u) << "duplicates once, NULL and deleted hidden";
    EXPECT_EQ(d->resultados().size(), 1u);
    EXPECT_EQ(d->cell({1, 0}).texts[0], u"Rotación");
    // The comment row follows the objectives, so with one objective shown it is row 1. With an
    // empty list, as in the second detail below, it becomes row 0 and is the section's only row.
    EXPECT_DOUBLE_EQ(*d->rowHeight({1, 1}), 250);
    // Each button depends on customizing of its own kind: the store was given objectives to choose
    // from, but no results.
    EXPECT_TRUE(d->showsObjectivesButton());
    EXPECT_FALSE(d->showsResultsButton()) << "no result customizing";

    auto empty = show(visit(u"A2", u"ZP10"));
    EXPECT_EQ(empty->numberOfRows(1), 1);
    EXPECT_DOUBLE_EQ(*empty->rowHeight({1, 0}), 250);
    ASSERT_TRUE(empty->cell({1, 0}).field.has_value());
}

TEST_F(ActivityDetailTest, AClosedActivityIsReadOnly) {
    auto a = visit(u"C1", u"ZP10");
    a.closed = true;
    a.status = u"E0003";
    a.comments = {line(u"ZP01", u"00", u"Hecho")};
    // The customizing is the same that makes the button appear for an open visit, so its absence
    // below comes from the activity being closed.
    store_.objCusto = {{u"O1", u"G1", u"Rotación", u"VENTA"}};
    auto d = show(a);
    // The request asked for type 1, the default of show; for a closed activity the detail reports
    // 0 all the same.
    EXPECT_EQ(d->type(), 0);
    EXPECT_FALSE(d->showsObjectivesButton());
    EXPECT_EQ(d->headerDetail(2), u"Finalizada");
    EXPECT_EQ(d->commentObjec(), u"Hecho");
    EXPECT_FALSE(d->cell({1, 0}).field->editable);
    // The text is sent straight to the detail, past the field that cannot be edited. The detail
    // must refuse it by itself, or a late change from a field would alter a closed activity.
    d->textChanged(detail_field_ids::kObjectiveComment, u"otro");
    EXPECT_EQ(d->commentObjec(), u"Hecho");
    d->tapRow({3, 0});
    EXPECT_FALSE(d->pickerShown());
}

TEST_F(ActivityDetailTest, TheVisitTemplateAndTheTimesShown) {
    auto a = visit(u"A1", u"ZP40");
    // 23:30 GMT on a summer day, kept as the day and the time of day.
    a.dateIni = *platform::Calendar(zone_).date(2016, 7, 14);
    // Day and time of day are two values. The day is midnight in Madrid, while only the hour and
    // minute of this one count, and they are kept in GMT.
    a.timeIni = *platform::Calendar::gmt().date(2016, 7, 14, 23, 30);
    auto d = show(a);
    // The visit was given no result comment, so the template stands in its place. The ZP10 visits
    // of other tests start with an empty one.
    EXPECT_EQ(d->commentResult(), detail_texts::kVisitTemplate);
    EXPECT_EQ(d->title(), u"Visita en Bar Sol");
    // 23:30 GMT is 01:30 in Madrid in summer. The day still comes from the date field and stays
    // the 14th; taking both values as a single instant would show the 15th.
    EXPECT_EQ(d->headerDetail(3), u"14/07/2016 a las 01:30");
    d->changeDate(*platform::Calendar(zone_).date(2016, 7, 20, 9, 15));
    EXPECT_EQ(d->nextVisitText(), u"20/07/2016 a las 09:15");
}

TEST_F(ActivityDetailTest, TypedCommentsAreStoredOnLeavingAndOnTheBackground) {
    auto d = show(visit(u"A1", u"ZP10"));
    d->textChanged(detail_field_ids::kResultComment, u"Pedido de dos barriles");
    bool done = false;
    // The callback comes once the storing is over, by way of the main queue, hence the wait before
    // looking at the store.
    d->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(store_.stored.size(), 1u) << "only the result comment was edited";
    EXPECT_EQ(store_.stored[0].first, u"ZP02");
    EXPECT_EQ(store_.stored[0].second, u"Pedido de dos barriles");
    EXPECT_EQ(d->cell({2, 0}).field->text, u"Pedido de dos barriles");

    d->textChanged(detail_field_ids::kNextComment, u"Llevar cartelería");
    // Going to the background offers no callback, so the test watches the store itself. That the
    // second entry is ZP03 also shows that the result comment, already stored, was not written
    // again.
    AppContext::current().notificationCenter().post(std::u16string(u"EXITAPP"));
    ASSERT_TRUE(waitFor([&] { return store_.stored.size() == 2; }));
    EXPECT_EQ(store_.stored[1].first, u"ZP03");
}

// Three saves of one visit at once could meet on the same rows of the package: the comments go one after another.
TEST_F(ActivityDetailTest, TheEditedCommentsAreStoredInOrderOnOneThread) {
    auto d = show(visit(u"A5", u"ZP10"));
    d->textChanged(detail_field_ids::kObjectiveComment, u"Revisar el surtido de la terraza");
    d->textChanged(detail_field_ids::kResultComment, u"Pedido de dos barriles");
    d->textChanged(detail_field_ids::kNextComment, u"Llevar cartelería nueva");
    bool done = false;
    d->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The store notes each comment together with the thread that wrote it. One shared thread,
    // other than the main one, is what keeps two comments of a visit from being written at the
    // same time.
    ASSERT_EQ(store_.stored.size(), 3u);
    EXPECT_EQ(store_.stored[0].first, u"ZP01");
    EXPECT_EQ(store_.stored[1].first, u"ZP02");
    EXPECT_EQ(store_.stored[2].first, u"ZP03");
    ASSERT_EQ(store_.storeThreads.size(), 3u);
    EXPECT_NE(store_.storeThreads[0], std::this_thread::get_id()) << "stored off the main thread";
    EXPECT_EQ(store_.storeThreads[1], store_.storeThreads[0]);
    EXPECT_EQ(store_.storeThreads[2], store_.storeThreads[0]);
}

// A comment not stored for want of room on the device: the rep is told so, in one sentence, and the text stays.
TEST_F(ActivityDetailTest, ACommentNotStoredForWantOfRoomSaysTheDeviceIsFull) {
    // The store refuses this one type for want of room, which must give a different sentence from
    // a refusal by the database.
    store_.noRoomTypes = {u"ZP03"};
    auto d = show(visit(u"A7", u"ZP10"));
    d->textChanged(detail_field_ids::kNextComment, u"Llevar cartelería nueva");
    bool done = false;
    d->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_NE(alerts_.pending(), nullptr) << "the rep is told";
    EXPECT_EQ(alerts_.pending()->message, u"No queda espacio en el dispositivo para guardar: libere espacio y vuelva "
                                          u"a guardar; lo escrito se conserva.");
    alerts_.answer(0);
    EXPECT_EQ(d->commentNext(), u"Llevar cartelería nueva");
    // This is a new detail over a fresh row without comments, so the text can only come from what
    // was kept for the visit outside the first detail.
    EXPECT_EQ(show(visit(u"A7", u"ZP10"))->commentNext(), u"Llevar cartelería nueva") << "the text stays";
    store_.noRoomTypes.clear();
}

// A comment the database refuses: the rep is told, the detail keeps the text as edited, a detail of the visit
// opened again shows it, and the next leave stores it.
TEST_F(ActivityDetailTest, ACommentNotStoredIsToldAndKeptForTheNextSave) {
    // Only the third type is refused, so the test can tell that a failure of one comment does not
    // undo or hold back another.
    store_.refusedTypes = {u"ZP03"};
    auto d = show(visit(u"A6", u"ZP10"));
    d->textChanged(detail_field_ids::kResultComment, u"Pedido de dos barriles");
    d->textChanged(detail_field_ids::kNextComment, u"Llevar cartelería nueva");
    bool done = false;
    d->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(store_.stored.size(), 1u) << "the result comment was stored";
    EXPECT_EQ(store_.stored[0].first, u"ZP02");
    ASSERT_NE(alerts_.pending(), nullptr) << "the rep is told";
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message,
              u"No se ha podido guardar el comentario; el texto escrito se conserva para volver a guardarlo.");
    alerts_.answer(0);
    EXPECT_EQ(d->commentNext(), u"Llevar cartelería nueva");

    // The visit opened again, as after "Salir": the text not stored is there, and leaving stores it.
    auto again = show(visit(u"A6", u"ZP10"));
    EXPECT_EQ(again->commentNext(), u"Llevar cartelería nueva");
    // The row passed to show has no comments, and the store only notes what it was given, so the
    // result reads empty. Had the kept texts included the stored comment, it would appear here.
    EXPECT_EQ(again->commentResult(), u"") << "a stored comment is read from the store";
    store_.refusedTypes.clear();
    done = false;
    again->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // One entry more and not two: the new detail takes over only the unsaved text as edited, so
    // leaving it writes ZP03 alone.
    ASSERT_EQ(store_.stored.size(), 2u);
    EXPECT_EQ(store_.stored[1], (std::pair<std::u16string, std::u16string>(u"ZP03", u"Llevar cartelería nueva")));
    EXPECT_EQ(alerts_.pending(), nullptr);

    // The first detail, still open, had it marked as edited too: its next leave stores it again, and then nothing
    // is kept for the visit.
    done = false;
    d->chequearComentarios([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(store_.stored.size(), 3u);
    EXPECT_EQ(store_.stored[2].first, u"ZP03");
    // The kept text is dropped once it has been stored, and the fresh row has no comment, so the
    // visit opens empty.
    EXPECT_EQ(show(visit(u"A6", u"ZP10"))->commentNext(), u"");
}

TEST_F(ActivityDetailTest, PartnerAndPages) {
    auto d = show(visit(u"A1", u"ZP10"));
    std::vector<std::u16string> opened;
    // The detail opens no partner screen itself; it hands the partner's number and the activity's
    // id to this function. The middle argument is not checked here.
    d->setPartnerOpener([&](const std::u16string& n, const std::u16string&, const std::u16string& id) {
        opened = {n, id};
    });
    EXPECT_TRUE(d->navigateToPDV());
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"0000100001", u"A1"}));
    // The partner keeps its name but is no longer on the device, so the answer is false and the
    // rep is asked to download it.
    store_.onDevice.clear();
    EXPECT_FALSE(d->navigateToPDV());
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Debe descargar el detalle del PdV");
    alerts_.answer(0);

    d->mostrarUltimaEvaluacion();
    EXPECT_TRUE(d->showingForm());
    // The page is a modal over the detail. showingForm has to be true while it is up, since the
    // root menu's exit depends on a page covering the detail.
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto web = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals()[0]);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->tipoAplicacion, XoActivityDetail::kWebLastEvaluation);
    EXPECT_EQ(web->pdv, u"0000100001");
}

TEST_F(ActivityDetailTest, AnActivityNotOnTheDeviceGivesTheNotice) {
    // Built by hand instead of through show, which would file a row under the id and so make the
    // activity available.
    auto d = std::make_shared<XoActivityDetail>(DetailRequest{u"NOPE", false, std::nullopt, 1}, store_);
    navigator_.push(ui::Pane::detail, d, false);
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Aviso");
    EXPECT_EQ(alerts_.pending()->message, u"Los datos de la actividad no estan disponibles en su tablet");
    EXPECT_EQ(d->numberOfSections(), 0);
}

// A store whose named read raises as the package does when the engine fails a read, with the engine's reason.
class FailingReadStore : public testing::RowsDetailStore {
  public:
    std::u16string failing;  // "open", "objectives", "results", "partner", "onDevice"
    // The reason handed to the thrown failure; the sentence shown to the rep depends on it, want
    // of room having a sentence of its own.
    std::u16string reason;

    std::optional<DetailActivity> open(const std::u16string& id, std::optional<int64_t> key) override {
        // The check comes before the real read, so a failing read raises and hands back no rows at
        // all. The other overrides follow the same pattern, each under its own name.
        fail(u"open");
        return RowsDetailStore::open(id, key);
    }
    std::vector<DetailCustomizing> objectiveCustomizing(const std::u16string& type) override {
        fail(u"objectives");
        return RowsDetailStore::objectiveCustomizing(type);
    }
    std::vector<DetailCustomizing> resultCustomizing(const std::u16string& type) override {
        fail(u"results");
        return RowsDetailStore::resultCustomizing(type);
    }
    std::optional<std::u16string> partnerName(const std::u16string& n, const std::u16string& rol) override {
        fail(u"partner");
        return RowsDetailStore::partnerName(n, rol);
    }
    bool partnerOnDevice(const std::u16string& n, const std::u16string& rol) override {
        fail(u"onDevice");
        return RowsDetailStore::partnerOnDevice(n, rol);
    }

  private:
    void fail(std::u16string_view read) const {
        // Only the read named in failing raises. An empty name matches none of them, which is how
        // the test turns the failures off.
        if (read == failing)
            throw testing::readFailure(reason.c_str());
    }
};

using testing::kCannotReadText;
using testing::kFailedReason;
using testing::kNoRoomReason;
using testing::kNoRoomToReadText;

// A visit whose rows cannot be read opens empty and says so in one sentence (the want of room as such), never
// with a part of its rows that would pass for all of them.
TEST_F(ActivityDetailTest, AVisitThatCannotBeReadSaysSoInsteadOfShowingPartOfIt) {
    // A store of its own is needed, as show works on the fixture's store. It gets the same
    // partner, so that only the chosen read can go wrong.
    FailingReadStore store;
    store.partners = store_.partners;
    store.onDevice = store_.onDevice;
    store.objCusto = {{u"O01", u"ZOBJ_VTA", u"Revisar surtido", u"VENTA"}};
    auto a = visit(u"A9", u"ZP10");
    a.objectives = {{u"O01", u"ZOBJ_VTA", false}};
    store.openRows[a.id] = a;
    // The reads made while a visit opens, each with a reason and the sentence expected for it.
    // "onDevice" is missing because it is asked only when the partner is opened, and it is tried
    // at the end.
    const struct {
        const char16_t* read;
        const char16_t* reason;
        const char16_t* said;
    } cases[] = {
        {u"open", kNoRoomReason, kNoRoomToReadText},
        {u"open", kFailedReason, kCannotReadText},
        {u"objectives", kFailedReason, kCannotReadText},
        {u"results", kNoRoomReason, kNoRoomToReadText},
        {u"partner", kFailedReason, kCannotReadText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(std::u16string(c.read) + u": " + c.reason));
        // Read and reason are set before the detail exists, since its rows are read while it is
        // built and pushed.
        store.failing = c.read;
        store.reason = c.reason;
        auto d = std::make_shared<XoActivityDetail>(DetailRequest{a.id, false, std::nullopt, 1}, store);
        navigator_.push(ui::Pane::detail, d, false);
        ASSERT_NE(alerts_.pending(), nullptr) << "the rep is told";
        EXPECT_EQ(alerts_.pending()->message, c.said);
        // The notice is answered in each round; otherwise the next round could find this one and
        // take it for its own.
        alerts_.answer(0);
        // With only "partner" failing, the activity and its objectives can still be read, and yet
        // nothing is shown. A visit opens with all its rows or with none.
        EXPECT_EQ(d->numberOfSections(), 0) << "nothing shown";
        EXPECT_TRUE(d->objetivos().empty());
    }

    // Read whole, then a read after the form fails: the lists shown stay, and the rep is told.
    store.failing.clear();
    auto d = std::make_shared<XoActivityDetail>(DetailRequest{a.id, false, std::nullopt, 1}, store);
    navigator_.push(ui::Pane::detail, d, false);
    ASSERT_EQ(alerts_.pending(), nullptr);
    ASSERT_EQ(d->objetivos().size(), 1u);
    store.failing = u"open";
    store.reason = kNoRoomReason;
    // The reread fails, and the lists of the first read must survive: they may be replaced only
    // after a new read has succeeded whole.
    d->updateView();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, kNoRoomToReadText);
    alerts_.answer(0);
    EXPECT_EQ(d->objetivos().size(), 1u);
    EXPECT_EQ(d->cell({1, 0}).texts[0], u"Revisar surtido");

    // The partner's own row that cannot be looked up is not called missing ("Debe descargar el detalle del PdV").
    store.failing = u"onDevice";
    store.reason = kFailedReason;
    // The answer is false as for a missing partner, but the sentence differs. Telling the rep to
    // download a partner that may well be there would be misleading.
    EXPECT_FALSE(d->navigateToPDV());
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, kCannotReadText);
    alerts_.answer(0);
}

// The root menu -------------------------------------------------------------------------------------------------------

TEST_F(ActivityDetailTest, RootMenuRows) {
    struct Case {
        const char* name;
        DetailActivity activity;
        std::vector<std::optional<std::u16string>> buttons;
    };
    auto none = visit(u"R1", u"ZP70");
    none.bpRol = u"";
    none.bpNumber = u"";
    auto closedDist = visit(u"R2", u"ZP51");
    closedDist.closed = true;
    closedDist.bpRol = u"ZKZDIS";
    auto locked = visit(u"R3", u"ZP10");
    locked.mayModify = false;
    const std::optional<std::u16string> nothing;
    // The untitled rows are part of the layout. "Finalizar" is at index 4 both with a partner
    // (detail, exit, two untitled) and without one (exit, three untitled). A closed activity or
    // one that may not be changed has neither that button nor the untitled rows.
    Case cases[] = {
        {"open, may change", visit(u"R0", u"ZP10"), {u"Detalle del PdV", u"Salir", nothing, nothing, u"Finalizar"}},
        {"no partner", none, {u"Salir", nothing, nothing, nothing, u"Finalizar"}},
        {"closed distributor", closedDist, {u"Detalle del Distribuidor", u"Salir"}},
        {"not allowed", locked, {u"Detalle del PdV", u"Salir"}},
    };
    for (auto& c : cases) {
        auto root = std::make_shared<XoActivityRoot>(show(c.activity), nullptr);
        std::vector<std::optional<std::u16string>> got;
        // Untitled rows are collected as empty values, so the comparison checks the position of a
        // button as well as its text.
        for (int i = 0; i < root->numberOfRows(0); ++i)
            got.push_back(root->buttonTitle(i));
        EXPECT_EQ(got, c.buttons) << c.name;
    }
}

TEST_F(ActivityDetailTest, LeavingTheMenuTakesTheDetailUnlessAPageCoversIt) {
    auto d = show(visit(u"A1", u"ZP10"));
    auto root = std::make_shared<XoActivityRoot>(d, nullptr);
    navigator_.push(ui::Pane::master, root, false);
    // The page covers the first detail before the menu goes, which is the one difference from a
    // plain exit.
    d->mostrarUltimaEvaluacion();
    navigator_.pop(ui::Pane::master, false);
    ASSERT_FALSE(navigator_.stack(ui::Pane::detail).empty());
    EXPECT_EQ(navigator_.stack(ui::Pane::detail).back(), d) << "the page keeps the detail";

    auto d2 = show(visit(u"A2", u"ZP10"));
    auto root2 = std::make_shared<XoActivityRoot>(d2, nullptr);
    navigator_.push(ui::Pane::master, root2, false);
    // An edited comment is left unsaved on purpose, so that the exit has something to store.
    d2->textChanged(detail_field_ids::kObjectiveComment, u"Revisar la terraza");
    root2->actionSalir();
    // The pane may be empty or still hold the first detail, which stayed behind above; what counts
    // is that the second is no longer on top.
    EXPECT_TRUE(navigator_.stack(ui::Pane::detail).empty() || navigator_.stack(ui::Pane::detail).back() != d2);
    ASSERT_TRUE(waitFor([&] {
        // The comment is written on another thread while this one looks, so the list is read under
        // the store's own lock.
        std::lock_guard<std::mutex> lock(store_.mutex);
        return !store_.stored.empty();
    }));
    EXPECT_EQ(store_.stored[0].second, u"Revisar la terraza");
}

TEST_F(ActivityDetailTest, ADeduplicatedPointOfSaleIsNotOpened) {
    store_.deleted = {u"0000100001"};
    auto root = std::make_shared<XoActivityRoot>(show(visit(u"A1", u"ZP10")), nullptr);
    // The partner is on the device, so the download notice does not apply: being marked as deleted
    // is checked on its own and gives another sentence.
    root->actionNavigate();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"El PdV seleccionado no está disponible");
    EXPECT_FALSE(root->navigatePDV());
}

// The objectives and results form ------------------------------------------------------------------------------------

StoredChild stored(int64_t key, const char16_t* code, bool pending = false, bool created = false,
                   int64_t replay = 0) {
    // The group is fixed to G1, as in the form's customizing, and the last two values, the type
    // and id of a linked item, are left empty. A test about links fills them in afterwards.
    return {key, code, u"G1", pending, created, replay, std::nullopt, std::nullopt};
}

class ActivityFormTest : public ActivityDetailTest {
  protected:
    std::shared_ptr<XoActivityForm> form(bool objectives) {
        // The customizing has to be in place before the detail is shown. Both objectives share one
        // category, so they are rows 0 and 1 of category 0, while the two results fall into
        // categories 0 and 1.
        store_.objCusto = {{u"O1", u"G1", u"Rotación", u"VENTA"}, {u"O2", u"G1", u"Visibilidad", u"VENTA"}};
        store_.resCusto = {{u"R1", u"G1", u"Pedido", u"VENTA"}, {u"R9", u"G1", u"Activación", u"ACTIVACION"}};
        // The detail is kept in a member so that it lives as long as the form opened from it and
        // can still be asked about it afterwards.
        detail_ = show(visit(u"F1", u"ZP10"));
        auto f = objectives ? detail_->actionInsertObj() : detail_->actionInsertResu();
        // An expectation and not an assertion, because the fatal kind returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(f);
        return f;
    }
    void close(const std::shared_ptr<XoActivityForm>& f) {
        // Despite its name this call is what writes the choices: the tests find the added and
        // removed rows in the store after it. The writing goes on in the background, so close
        // returns only when it is over.
        f->cancelSelection();
        ASSERT_TRUE(waitFor([&] { return !f->writing(); }));
    }
    std::shared_ptr<XoActivityDetail> detail_;
};

TEST_F(ActivityFormTest, DeselectingAndReselectingObjectives) {
    struct Case {
        const char* name;
        std::vector<StoredChild> stored;
        std::vector<std::u16string> added;     // codes written on close
        std::vector<int64_t> removed, cancelled;
    } cases[] = {
        {"a sent objective deselected and reselected: nothing changes", {stored(7, u"O1")}, {}, {}, {}},
        {"a pending one deselected is cancelled at once, reselected makes a new one",
         {stored(7, u"O1", true)},
         {u"O1"},
         {},
         {7}},
    };
    for (const auto& c : cases) {
        store_.objectiveChildren = c.stored;
        // The cancelled keys are emptied by hand for each case. The added and removed lists show
        // the last close alone: the second case adds O1, yet the close after the loop is expected
        // to have added O2 only.
        store_.cancelled.clear();
        auto f = form(true);
        // The stored child with code O1 makes row 0 selected from the start, without a tap.
        EXPECT_TRUE(f->isSelected(0, 0)) << c.name;
        f->deselect(0, 0);
        // For a sent objective the deselection is only noted, and the selection takes the note
        // back. For a pending one the waiting operation, key 7, is cancelled at once, so the
        // objective has to be written anew on close.
        f->select(0, 0);
        close(f);
        std::vector<std::u16string> added;
        for (const auto& n : store_.addedObjectives)
            added.push_back(n.code);
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(store_.removedObjectives, c.removed) << c.name;
        EXPECT_EQ(store_.cancelled, c.cancelled) << c.name;
    }
    // The table view's taps toggle what shows chosen.
    store_.objectiveChildren = {stored(7, u"O1")};
    auto tapped = form(true);
    EXPECT_TRUE(tapped->cell({0, 0}).selected);
    tapped->tapRow({0, 0});
    EXPECT_FALSE(tapped->cell({0, 0}).selected);
    tapped->tapRow({0, 1});
    EXPECT_TRUE(tapped->cell({0, 1}).selected);
    close(tapped);
    // A stored objective is removed by its key, whereas a new one has no key yet and is added by
    // its code.
    EXPECT_EQ(store_.removedObjectives, (std::vector<int64_t>{7}));
    ASSERT_EQ(store_.addedObjectives.size(), 1u);
    EXPECT_EQ(store_.addedObjectives[0].code, u"O2");

    store_.objectiveChildren.clear();
    auto f = form(true);
    f->select(0, 1);
    f->deselect(0, 1);
    f->select(0, 0);
    f->deselect(0, 0);
    // The second deselection in a row finds nothing selected and must change nothing, neither fail
    // nor note a removal.
    f->deselect(0, 0);
    close(f);
    EXPECT_TRUE(store_.addedObjectives.empty()) << "added then removed: nothing written";
    EXPECT_EQ(detail_->showingForm(), false);
}

TEST_F(ActivityFormTest, ResultsTappedTwiceCountFromZeroAndDeletedOnesAreNotWritten) {
    auto f = form(false);
    EXPECT_EQ(f->formSize(), (ui::Size{1000, 400}));
    ASSERT_NE(f->container(), nullptr);
    EXPECT_EQ(f->container()->cell({0, 0}).texts[0], u"Sin resultados");
    f->select(0, 0);
    // Unlike an objective, a result tapped again is not deselected but added once more: the
    // container then holds two R1 and, after the next tap, R9.
    f->select(0, 0);
    f->select(1, 0);
    EXPECT_EQ(f->container()->cell({0, 1}).texts[0], u"Pedido");
    // The same button does two things: the first press starts the marking, the next asks whether
    // to delete what is marked.
    f->deleteSelectedPath();
    EXPECT_TRUE(f->marking());
    EXPECT_EQ(f->deleteButtonTitle(), u"Borrar Selección");
    // The index is that of the container's list, which follows the order of the taps, so 2 is the
    // R9 chosen last.
    f->container()->tap(2);
    f->deleteSelectedPath();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 1 resultados");
    // Button 1 confirms. R9 was never written, so deleting it only takes it out of the form, and
    // the close writes the two R1 with counters 0 and 1.
    alerts_.answer(1);
    EXPECT_FALSE(f->marking());
    close(f);
    ASSERT_EQ(store_.addedResults.size(), 2u);
    EXPECT_EQ(store_.addedResults[0].counter, u"0");
    EXPECT_EQ(store_.addedResults[1].counter, u"1");
}

TEST_F(ActivityFormTest, DeletingStoredResults) {
    // Three stages of a stored result: key 1 has nothing pending, key 2 was made on the device and
    // is still pending, and key 3 is pending with its last number at 1, which here means waiting
    // for the server's answer.
    store_.resultChildren = {stored(1, u"R1"), stored(2, u"R1", true, true), stored(3, u"R1", true, false, 1)};
    auto f = form(false);
    f->deleteSelectedPath();
    f->deleteSelectedPath();  // nothing marked
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 0 resultados");
    // Confirming with nothing marked deletes nothing but does end the marking, so the next press
    // starts it again.
    alerts_.answer(1);
    EXPECT_TRUE(store_.deletedResults.empty());
    EXPECT_EQ(f->container()->selectedResults().size(), 3u);

    f->deleteSelectedPath();
    for (std::size_t i = 0; i < 3; ++i)
        f->container()->tap(i);
    f->deleteSelectedPath();
    alerts_.answer(1);
    // Stored results are deleted as soon as the question is answered, without closing the form.
    // Key 3 is missing from the list because of its pending operation, and the notice that follows
    // says so.
    EXPECT_EQ(store_.deletedResults, (std::vector<int64_t>{2, 1})) << "the one awaiting the server stays";
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, form_texts::kPendingOnServer);
    EXPECT_TRUE(f->container()->selectedResults().empty());
}

TEST_F(ActivityFormTest, TheContainerNamesTheActivationOfAnActivationResult) {
    store_.resultChildren = {stored(1, u"R9"), stored(2, u"R1")};
    store_.resultChildren[0].objType = u"2";
    store_.resultChildren[0].objId = u"L1";
    store_.resultChildren[1].objType = u"1";
    store_.resultChildren[1].objId = u"A1";
    // Both linked items have a name, so the empty text of the second row comes from its category
    // and not from a name that could not be found.
    store_.linked = {{u"L1", u"Activación de barril"}, {u"A1", u"Acción"}};
    auto f = form(false);
    EXPECT_EQ(f->container()->cell({0, 0}).texts, (std::vector<std::u16string>{u"Activación", u"Activación de barril"}));
    EXPECT_EQ(f->container()->cell({0, 1}).texts, (std::vector<std::u16string>{u"Pedido", u""}))
        << "no detail outside the ACTIVACION group";
    // The form is not in marking mode, so a tap may not leave a mark that a later deletion would
    // pick up.
    f->container()->tap(0);
    EXPECT_TRUE(f->container()->marks().empty()) << "outside editing nothing stays marked";
}

// The results form and the action picker: a result of the groups that name a commercial item opens the picker
// beside its row; the row chosen there becomes the result's link and counts in the form's quota counters.
class ActivityFormPickerTest : public ActivityFormTest {
  protected:
    void SetUp() override {
        ActivityFormTest::SetUp();
        // ACC1: room for one unit (5, 3, 1), no activations. ACC2: room for three (5, 1, 1), with an assigned
        // activation of the point of sale and an open one that another activity's result already names.
        picker_.actionRows = {{u"ACC1", u"Cartelería verano", std::nullopt, std::nullopt},
                              {u"ACC2", u"Nevera de barril", std::nullopt, std::nullopt}};
        // The room is the first number less the other two: 5 - 3 - 1 = 1 for ACC1 and 5 - 1 - 1 =
        // 3 for ACC2. With these numbers one choice is enough to use up ACC1 while ACC2 goes on
        // being offered.
        picker_.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 3, 1};
        picker_.quotas[u"ACC2"] = {u"ACC2", u"JGARCIA", 5, 1, 1};
        picker_.leadRows = {{u"L24", u"Nevera asignada", u"E0002", u"0000100001", u"ACC2"},
                            {u"L21", u"Nevera en otra visita", u"E0001", u"0000100001", u"ACC2"}};
        picker_.resultRows = {{u"2", u"L21", false}};
    }
    // Categories: VENTA (R1), ACTIVACION ("0020" and "0030" of ZR400020), FRENTE DE VENTAS ("0020" of ZR200010).
    std::shared_ptr<XoActivityForm> resultsForm() {
        // The code "0020" occurs in two groups, and only the one in ZR400020 opens the picker.
        // Code and group have to be looked at together.
        store_.resCusto = {{u"R1", u"ZR100010", u"Pedido", u"VENTA"},
                           {u"0020", u"ZR400020", u"Asignar acción", u"ACTIVACION"},
                           {u"0030", u"ZR400020", u"Implantar acción", u"ACTIVACION"},
                           {u"0020", u"ZR200010", u"Recuperación de frente", u"FRENTE DE VENTAS"}};
        detail_ = show(visit(u"F1", u"ZP10"));
        // The picker's rows are handed to the detail before the form opens, so that the form and
        // its picker work on them.
        detail_->setActionPickerStore(picker_);
        auto f = detail_->actionInsertResu();
        EXPECT_TRUE(f);
        return f;
    }
    testing::RowsPickerStore picker_;
};

TEST_F(ActivityFormPickerTest, AResultThatNamesAnItemIsCompletedInThePicker) {
    using Ids = std::vector<std::u16string>;
    // One row per tap in the results form: what the picker offers, what is chosen there, the link
    // then written and the change in the counters of one action.
    struct Case {
        const char* name;
        std::size_t category, row;
        bool picker;                  // the picker shows for the tapped result
        Ids proposed;                 // and lists these
        std::optional<int> chosen;    // the picker's row tapped; none: the popover is dismissed
        std::optional<std::u16string> objType, objId;  // the result's link as written
        const char16_t* action;       // the action whose counters are looked at
        int64_t asignado, implementado;
    } cases[] = {
        {"assign: the actions with room, the activation another visit names left out",
         1, 0, true, {u"A:ACC1", u"A:ACC2"}, 0, u"1", u"ACC1", u"ACC1", 1, 0},
        {"implement: the assigned activation first; choosing it moves a unit of its action",
         1, 1, true, {u"L:L24", u"L:L21", u"A:ACC1"}, 0, u"2", u"L24", u"ACC2", -1, 1},
        {"the picker dismissed: the result stays without an item and nothing is counted",
         1, 0, true, {u"A:ACC1", u"A:ACC2"}, std::nullopt, std::nullopt, std::nullopt, u"ACC1", 0, 0},
        {"a result of another group: no picker", 0, 0, false, {}, std::nullopt, std::nullopt, std::nullopt, u"ACC1",
         0, 0},
        {"\"0020\" of the front group names no item: no picker", 2, 0, false, {}, std::nullopt, std::nullopt,
         std::nullopt, u"ACC1", 0, 0},
    };
    for (const auto& c : cases) {
        // Each case has a form of its own, and the counters start from zero with it: the third
        // case expects 0 for ACC1 although the first one chose it.
        auto f = resultsForm();
        f->tapRow({static_cast<int>(c.category), static_cast<int>(c.row)});
        ASSERT_EQ(navigator_.popover() != nullptr, c.picker) << c.name;
        if (c.picker) {
            auto picker = f->contenedorActivaciones();
            ASSERT_TRUE(picker) << c.name;
            EXPECT_EQ(navigator_.popover(), picker) << c.name;
            EXPECT_EQ(testing::pickerItemIds(picker->listadoAcciones()), c.proposed) << c.name;
            // While the picker is open the result is held apart, not yet in the container. It is
            // listed once a row is chosen or the popover dismissed, as the check after this branch
            // shows for both.
            EXPECT_TRUE(f->container()->selectedResults().empty()) << c.name << ": listed once it is complete";
            if (c.chosen)
                picker->tapRow({0, *c.chosen});
            else
                navigator_.dismissPopover();  // a tap beside the popover
            EXPECT_EQ(navigator_.popover(), nullptr) << c.name;
            EXPECT_FALSE(f->resultadoSeleccionado()) << c.name;
            ASSERT_NE(f->proposals(), nullptr) << c.name;
            // The counters hold what this form changes, not the totals of the quota. Implementing
            // the assigned L24 gives -1 assigned and +1 implemented for ACC2; a dismissed picker
            // leaves both at 0.
            EXPECT_EQ(f->proposals()->controlCupo().asignado(c.action), c.asignado) << c.name;
            EXPECT_EQ(f->proposals()->controlCupo().implementado(c.action), c.implementado) << c.name;
        } else {
            EXPECT_FALSE(f->contenedorActivaciones()) << c.name;
        }
        ASSERT_EQ(f->container()->selectedResults().size(), 1u) << c.name;
        EXPECT_EQ(f->container()->selectedResults()[0].objId, c.objId) << c.name;
        close(f);
        ASSERT_EQ(store_.addedResults.size(), 1u) << c.name;
        const auto& written = store_.addedResults[0];
        // The indexes of the tap are led back to the form's own categories, so the code written is
        // checked against the row that was tapped.
        EXPECT_EQ(written.code, f->categs()[c.category].elements[c.row].code) << c.name;
        EXPECT_EQ(written.counter, u"0") << c.name;
        EXPECT_EQ(written.objType, c.objType) << c.name;
        EXPECT_EQ(written.objId, c.objId) << c.name;
    }
}

TEST_F(ActivityFormPickerTest, ChoicesUseUpTheRoomOfTheFormsNextLists) {
    // Gives the action a name to look up, so the container can show it beside the result as soon
    // as the picker has closed.
    store_.linked = {{u"ACC1", u"Cartelería verano"}};
    auto f = resultsForm();
    f->tapRow({1, 0});
    f->contenedorActivaciones()->tapRow({0, 0});  // ACC1's one unit
    EXPECT_EQ(f->container()->cell({0, 0}).texts, (std::vector<std::u16string>{u"Asignar acción", u"Cartelería verano"}))
        << "the result names its action";
    // ACC2 starts with room for three, so after the first of these two choices it still has two
    // units and is offered again.
    for (int i = 0; i < 2; ++i) {
        f->tapRow({1, 0});
        EXPECT_EQ(testing::pickerItemIds(f->contenedorActivaciones()->listadoAcciones()), (std::vector<std::u16string>{u"A:ACC2"}))
            << "ACC1 has no room left in this form";
        f->contenedorActivaciones()->tapRow({0, 0});
    }
    EXPECT_EQ(f->proposals()->controlCupo().asignado(u"ACC2"), 2) << "chosen twice: two units";

    // An empty list says so and its row chooses nothing; the form closed over the picker keeps the result.
    picker_.quotas.clear();
    // The quota rows were removed with the form still open, and the list is built anew each time
    // the picker opens, so this one comes out empty.
    f->tapRow({1, 0});
    auto empty = f->contenedorActivaciones();
    EXPECT_TRUE(empty->listadoAcciones().empty()) << "no quota row, no room";
    EXPECT_EQ(empty->cell({0, 0}).texts[0], u"No existen acciones");
    empty->tapRow({0, 0});
    EXPECT_EQ(navigator_.popover(), empty) << "the empty row is only deselected";
    // Closing the form takes the popover with it and writes the result being completed without a
    // link, just as a dismissal would.
    close(f);
    EXPECT_EQ(navigator_.popover(), nullptr);
    // One result for ACC1, two for ACC2 and the last without an item. They are written in the
    // order of the taps, and the fourth of the same code gets counter 3, as counting starts at
    // zero.
    ASSERT_EQ(store_.addedResults.size(), 4u);
    const std::vector<std::optional<std::u16string>> ids{store_.addedResults[0].objId, store_.addedResults[1].objId,
                                                          store_.addedResults[2].objId, store_.addedResults[3].objId};
    EXPECT_EQ(ids, (std::vector<std::optional<std::u16string>>{u"ACC1", u"ACC2", u"ACC2", std::nullopt}));
    EXPECT_EQ(store_.addedResults[3].counter, u"3");
}

BuildVariant layoutVariant(const char16_t* mode, const char16_t* role) {
    // Starts from the values of this build, so only the two that the layout cases vary are set and
    // the rest stay valid.
    BuildVariant v = BuildVariant::ofThisBuild();
    v.companyMode = mode;
    v.userRole = role;
    return v;
}

TEST(FormCategoryLayoutTest, Frames) {
    const auto zoltGc = layoutVariant(u"ZOLT", u"GC");
    const auto zoltGa = layoutVariant(u"ZOLT", u"GA");
    const auto voq = layoutVariant(u"VOQ", u"GC");
    EXPECT_EQ(formCategoryFrames({9}, zoltGc), (std::vector<ui::Rect>{{20, 70, 300, 351}}));
    // The second column starts at 20 + 300 + 20 = 340. For the GA role both tables stop at 310;
    // for GC, in the next check, the first may reach 351.
    EXPECT_EQ(formCategoryFrames({10, 10}, zoltGa), (std::vector<ui::Rect>{{20, 70, 300, 310}, {340, 70, 300, 310}}));
    EXPECT_EQ(formCategoryFrames({10, 10}, zoltGc), (std::vector<ui::Rect>{{20, 70, 300, 351}, {340, 70, 300, 310}}));
    // In this mode ten rows fit unshortened: 31 + 10 x 40 = 431, and the same sum gives 111 for
    // two rows.
    EXPECT_EQ(formCategoryFrames({10, 10}, voq), (std::vector<ui::Rect>{{20, 70, 300, 431}, {340, 70, 300, 431}}));
    const auto three = formCategoryFrames({10, 1, 2}, voq);
    // The third table goes under the first, 20 points below its end: 70 + 431 + 20 = 521. The
    // short second table has no influence on it.
    EXPECT_EQ(three[2], ui::Rect(20, 521, 300, 305));

    // Five and six: the first and third are shortened for the fifth, each only while it keeps three rows in view
    // (tables of two rows keep both); the sixth sits under the fourth alone.
    const auto six = formCategoryFrames({2, 2, 2, 2, 2, 2}, voq);
    EXPECT_EQ(six[0], ui::Rect(20, 70, 300, 111));
    EXPECT_EQ(six[2], ui::Rect(20, 201, 300, 111));
    // The fifth follows the third at 10 points and not 20: 201 + 111 + 10 = 322.
    EXPECT_EQ(six[4], ui::Rect(20, 322, 300, 111));
    EXPECT_EQ(six[5], ui::Rect(340, 201, 300, 111));
    const auto tall = formCategoryFrames({6, 2, 4, 2, 2}, voq);
    // Six rows take 31 + 240 = 271, less 50 gives 221. The third then moves up with the shortened
    // first, to 70 + 221 + 20 = 311.
    EXPECT_EQ(tall[0], ui::Rect(20, 70, 300, 221)) << "six rows: 50 points off, five rows still in view";
    EXPECT_EQ(tall[2], ui::Rect(20, 311, 300, 161)) << "four rows: cut to three";
    const auto zoltSix = formCategoryFrames({7, 2, 7, 2, 2, 2}, zoltGc);
    EXPECT_EQ(zoltSix[0], ui::Rect(20, 70, 300, 240));
    // Each table is placed from the cut height of the one above: 70 + 240 + 20 = 330, and from
    // there 330 + 240 + 20 = 590 for the fifth, which ends at 590 + 111 = 701.
    EXPECT_EQ(zoltSix[2], ui::Rect(20, 330, 300, 240));
    EXPECT_EQ(zoltSix[4], ui::Rect(20, 590, 300, 111)) << "160 below two tall tables, then cut to end at 701";
}

}  // namespace
}  // namespace app
