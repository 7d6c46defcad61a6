// Answering an alert: choosing and deleting results, the comment, the commitment date, "Finalizar" and the send
// after the sheet has gone.
#include <gtest/gtest.h>

#include "AlertFixture.h"
#include "app/actions/XoAlertDetail.h"

namespace app::testing {
namespace {

// Drives an alert's detail sheet through its own methods, as taps would, and compares what reached
// the alert table. The fixture seeds alert A1, open() presents the sheet with a counting opener as
// its delegate, and choose() goes through the picker. The checks then read shared state: the
// ordered operations in data_->ops, the messages in alerts_, the sheets in navigator_ and the log
// lines. Because the send runs at once on the test's thread, the operations can be compared as
// soon as the sheet has closed. The opener's update after a saved expiry alert, by contrast, waits
// for the main queue.
struct Opener : XoAlertDetailProtocol {
    int updates = 0;
    void dNavigateToBP(const std::optional<std::u16string>&, const std::optional<std::u16string>&) override {}
    void updateForFinalize() override { ++updates; }
};

class AlertAnsweringTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        // Has to precede the opening of a sheet: the permission to edit, the picker's rows and the
        // result texts are looked up in these tables.
        customizing();
        data_->add(alert(u"A1", u"1"));
    }
    std::shared_ptr<XoAlertDetail> open(const std::u16string& id = u"A1") {
        auto d = std::make_shared<XoAlertDetail>(id, u"activa", data_);
        d->setDelegate(opener_);
        navigator_.present(d, XoAlertDetail::presentation());
        return d;
    }
    // Chooses the picker's row r.
    static void choose(XoAlertDetail& d, int r) {
        d.showViewForResult();
        // A fatal assertion returns from choose() alone, so a test goes on after it with nothing
        // chosen and fails again at its own checks.
        ASSERT_TRUE(d.pickerShown());
        // The rows follow the order of the choices in customizing(): for ZT10 row 0 is R01, row 1
        // is R02 and row 2 is R09.
        d.picker()->tapRow({0, r});
    }
    std::vector<std::u16string> shownTexts(XoAlertDetail& d) {
        std::vector<std::u16string> out;
        const auto& table = *d.resultContainer();
        // An alert without results still has one row, the text saying so, which is why tests
        // compare against that text and not against an empty list.
        for (int r = 0; r < table.numberOfRows(0); ++r)
            out.push_back(table.cell({0, r}).texts[0]);
        return out;
    }
    std::shared_ptr<Opener> opener_ = std::make_shared<Opener>();
};

TEST_F(AlertAnsweringTest, AChosenResultIsRecordedAndShownAndTheFinishClosesTheAlert) {
    const auto d = open();
    EXPECT_EQ(shownTexts(*d), std::vector<std::u16string>{u"No existen resultados"});
    choose(*d, 1);
    EXPECT_FALSE(d->pickerShown());
    EXPECT_EQ(data_->ops, std::vector<std::u16string>{u"ALERT_ADD_RESULT A1 R02"});
    EXPECT_EQ(shownTexts(*d), std::vector<std::u16string>{u"Resuelta por teléfono"});
    // The line stays visible after a result is chosen in this sheet, whereas an ordinary alert
    // opened with a result already there starts with it hidden.
    EXPECT_TRUE(d->createLine().visible);
    EXPECT_EQ(d->createLine().title, u"Añadir Resultado");

    d->tapFinish();
    EXPECT_EQ(data_->find(u"A1")->row.status, u"E0003");
    ASSERT_TRUE(data_->find(u"A1")->row.closureDate);
    // The clock is a manual one, so the time written by the close can be compared for equality.
    EXPECT_EQ(*data_->find(u"A1")->row.closureDate, clock_.now());
    EXPECT_EQ(opener_->updates, 1);
    EXPECT_TRUE(navigator_.modals().empty());
    // Online: submitted at the close and once more by the send after the sheet went.
    EXPECT_EQ(data_->ops, (std::vector<std::u16string>{u"ALERT_ADD_RESULT A1 R02", u"ALERT_CLOSE A1",
                                                       u"submitPending A1", u"submitPending A1"}));
    // The counter rises once per task handed to the runner, so a second send would show here even
    // if it submitted nothing.
    EXPECT_EQ(backgroundRuns_, 1);
}

TEST_F(AlertAnsweringTest, AResultTheAlertAlreadyHasRecordsNothing) {
    // Seeding by code records no operation, so whatever appears in ops afterwards comes from the
    // sheet.
    data_->addResult(u"A1", u"R01");
    const auto d = open();
    choose(*d, 0);
    EXPECT_TRUE(data_->ops.empty());
    EXPECT_FALSE(d->pickerShown());
    EXPECT_EQ(shownTexts(*d), std::vector<std::u16string>{u"Resuelta en visita"});
}

TEST_F(AlertAnsweringTest, ThePickerOpensWithNothingChosenAndUnchoosingForgetsTheRow) {
    const auto d = open();
    d->showViewForResult();
    EXPECT_FALSE(d->picker()->cell({0, 0}).selected);
    EXPECT_EQ(d->picker()->header(0)->title, u"Seleccione Resultados");
    d->deleteResult(d->picker()->elements()[0]);  // not chosen: nothing
    EXPECT_TRUE(d->chosen().empty());
}

TEST_F(AlertAnsweringTest, DeletingAResultAddedSinceOpeningWithdrawsItsCreate) {
    data_->addResult(u"A1", u"R01");
    const auto d = open();
    // R01 was seeded as not pending, while R09, added through the sheet, is pending. That flag
    // makes the table record "cancelPending" for it instead of ALERT_DELETE_RESULT.
    choose(*d, 2);  // R09, pending
    ASSERT_EQ(shownTexts(*d), (std::vector<std::u16string>{u"Resuelta en visita", u"No procede"}));
    d->deleteItem();
    EXPECT_TRUE(d->resultContainer()->isEditing());
    EXPECT_EQ(d->deleteLine().title, u"Borrar Selección");
    EXPECT_TRUE(d->cancelLine().visible);
    d->resultContainer()->tapRow({0, 1});
    // The same method has two roles: the first call starts the editing, and this one, with a row
    // selected, asks for confirmation. Nothing is deleted until the question is answered.
    d->deleteItem();
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 1 resultados");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"Cancelar", u"Aceptar"}));
    // The answer is an index into the buttons checked above: 0 is "Cancelar", 1 is "Aceptar".
    ASSERT_TRUE(alerts_.answer(1));
    EXPECT_EQ(data_->ops, (std::vector<std::u16string>{u"ALERT_ADD_RESULT A1 R09", u"cancelPending A1 R09"}));
    EXPECT_EQ(shownTexts(*d), std::vector<std::u16string>{u"Resuelta en visita"});
    EXPECT_FALSE(d->resultContainer()->isEditing());
    EXPECT_EQ(d->deleteLine().title, u"Eliminar");
    EXPECT_FALSE(d->deleteLine().visible);
    EXPECT_TRUE(d->createLine().visible);
}

TEST_F(AlertAnsweringTest, SelectingRowsTwoThenZeroDeletesExactlyThose) {
    for (const auto* code : {u"R01", u"R02", u"R09"})
        data_->addResult(u"A1", code);
    const auto d = open();
    d->deleteItem();
    d->resultContainer()->tapRow({0, 2});
    d->resultContainer()->tapRow({0, 0});
    // The selection keeps the order of the taps, 2 and then 0, while the operations below come in
    // row order, R01 and then R09. Removing rows one at a time by position would go astray here:
    // once row 0 is gone, what was row 2 is row 1.
    EXPECT_EQ(d->resultContainer()->selectedPath(), (std::vector<ui::IndexPath>{{0, 2}, {0, 0}}));
    d->deleteItem();
    ASSERT_TRUE(alerts_.answer(1));
    EXPECT_EQ(data_->ops, (std::vector<std::u16string>{u"ALERT_DELETE_RESULT A1 R01", u"ALERT_DELETE_RESULT A1 R09"}));
    EXPECT_EQ(shownTexts(*d), std::vector<std::u16string>{u"Resuelta por teléfono"});
}

TEST_F(AlertAnsweringTest, DeletionWithoutResultsOrCancelledChangesNothing) {
    const auto d = open();
    d->deleteItem();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Mensaje");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No hay resultados para eliminar");

    // Added after the first sheet was opened, so a second sheet is opened to work with the result.
    data_->addResult(u"A1", u"R01");
    const auto again = open();
    again->deleteItem();
    again->resultContainer()->tapRow({0, 0});
    again->deleteItem();
    // Cancelling also ends the editing and empties the selection, so a later deletion does not
    // start with rows left over from this one.
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_TRUE(data_->ops.empty());
    EXPECT_FALSE(again->resultContainer()->isEditing());
    EXPECT_TRUE(again->resultContainer()->selectedPath().empty());
    EXPECT_FALSE(again->cancelLine().visible);
}

TEST_F(AlertAnsweringTest, FinishingWithoutAResultIsRefused) {
    const auto d = open();
    d->finalizeAlert();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Es necesario informar un resultado para poder cerrar la alerta");
    // The refusal comes before any write: the state is still the E0001 given by alert(), and the
    // sheet remains for the user to add a result.
    EXPECT_EQ(data_->find(u"A1")->row.status, u"E0001");
    EXPECT_EQ(navigator_.modals().size(), 1u);
}

TEST_F(AlertAnsweringTest, OfflineTheCloseStaysLocalAndTheSendLogsWhy) {
    struct Case {
        ui::NetworkKind network;
        int status;
    };
    // Either condition alone holds the send back: no network with status 103, or wifi with status
    // 105. The other tests submit with wifi and 103.
    for (const auto c : {Case{ui::NetworkKind::none, 103}, Case{ui::NetworkKind::wifi, 105}}) {
        data_->ops.clear();
        data_->find(u"A1")->row.status = u"E0001";
        // The first round leaves the alert closed and with a result, so the state, results,
        // operations and log are put back before the second. One result is then seeded because the
        // close is refused without any.
        data_->find(u"A1")->results.clear();
        data_->addResult(u"A1", u"R01");
        log_.clear();
        network_.setKind(c.network);
        status_ = c.status;
        open()->finalizeAlert();
        EXPECT_EQ(data_->find(u"A1")->row.status, u"E0003");
        EXPECT_EQ(data_->ops, std::vector<std::u16string>{u"ALERT_CLOSE A1"}) << "nothing submitted";
        EXPECT_EQ(log(),
                  (std::vector<std::u16string>{
                      u"[INFO] -----------------------------------------------------------",
                      u"[INFO] No se puede conectar con el servidor, las operaciones pendientes no se han enviado."}));
    }
}

TEST_F(AlertAnsweringTest, ASecondFinishWhileTheFirstIsOnItsWayIsIgnored) {
    data_->addResult(u"A1", u"R01");
    status_ = 105;
    const auto d = open();
    d->finalizeAlert();
    d->finalizeAlert();
    // The sheet has already gone with the first finish; a further disappearance must not start
    // another send.
    d->viewDidDisappear();
    EXPECT_EQ(data_->count(u"ALERT_CLOSE"), 1);
    EXPECT_EQ(opener_->updates, 1);
    EXPECT_EQ(d->sendsStarted(), 1);
    EXPECT_EQ(backgroundRuns_, 1);
}

TEST_F(AlertAnsweringTest, TheSendSubmitsOnlyWhatChanged) {
    // Nothing changed: nothing sent.
    open()->backAction();
    // Leaving an untouched sheet writes no operation, so ops is still empty when the second sheet
    // is opened and needs no clearing.
    EXPECT_TRUE(data_->ops.empty());
    // A new result: logged and sent.
    const auto d = open();
    choose(*d, 0);
    d->backAction();
    // One submit, not the two of a finished alert, because leaving by the back action closes
    // nothing and only the send submits.
    EXPECT_EQ(data_->ops, (std::vector<std::u16string>{u"ALERT_ADD_RESULT A1 R01", u"submitPending A1"}));
    EXPECT_EQ(log(),
              std::vector<std::u16string>{u"[INFO] Se ha modificado un resultado de la alerta. Enviando operaciones"});
}

TEST_F(AlertAnsweringTest, SavingAnExpiryAlertSendsAndTellsTheOpenerOnTheMainThread) {
    data_->add(alert(u"X1", u"3", u"ZT22", u"Z82"));
    const auto d = open(u"X1");
    // The new date falls between the fixture's present, 29 December 2026, and the alert's expiry
    // on 15 January 2027.
    d->headerContainer()->changeDate(day(2027, 1, 3, 9));
    d->tapFinish();  // "Grabar"
    EXPECT_EQ(data_->ops, (std::vector<std::u16string>{u"ALERT_UPDATE_FCOMP X1", u"submitPending X1"}));
    EXPECT_EQ(log(), std::vector<std::u16string>{u"[INFO] Se ha modificado la alerta. Enviando operaciones"});
    EXPECT_EQ(opener_->updates, 0) << "posted, not called inside the send";
    // Delivers the posted update. After a finish that closes the alert the opener is told without
    // this step.
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(opener_->updates, 1);
    EXPECT_EQ(data_->find(u"X1")->row.status, u"E0001");
}

TEST_F(AlertAnsweringTest, CommentsAllOfInd00UpdateTheFirstAndDeleteNone) {
    auto* e = data_->find(u"A1");
    // The third value is the line indicator the test varies. Both comments carry 00, so neither is
    // deleted, and the new text goes to the first, key 7.
    e->comments = {{7, u"A001", u"00", u"uno", {}, {}}, {8, u"A001", u"00", u"dos", {}, {}}};
    const auto d = open();
    d->headerContainer()->textChanged(XoHDetail::kCommentField, u"Visto con el encargado");
    d->backAction();
    EXPECT_EQ(data_->ops,
              (std::vector<std::u16string>{u"ALERT_UPDATE_COMMENTS A1 7 Visto con el encargado", u"submitPending A1"}));
}

TEST_F(AlertAnsweringTest, CommentsOfOtherLinesAreDeletedAndANewCommentIsCreated) {
    data_->find(u"A1")->comments = {{7, u"A001", u"01", u"uno", {}, {}}, {8, u"A001", u"00", u"dos", {}, {}}};
    data_->add(alert(u"A2", u"1"));
    // A1 has comments, so its text is written as an update under a key. A2 has none, so its text
    // goes through the upsert, which takes no key.
    open(u"A1")->createComment(u"nuevo");
    open(u"A2")->createComment(u"otro");
    EXPECT_EQ(data_->ops,
              (std::vector<std::u16string>{u"ALERT_DELETE_COMMENTS_FROM_CDB A1 7", u"ALERT_UPDATE_COMMENTS A1 7 nuevo",
                                           u"ALERT_UPSERT_COMMENTS A2 otro"}));
}

TEST_F(AlertAnsweringTest, RefusedOperationsShowTheirTexts) {
    data_->find(u"A1")->comments = {{7, u"A001", u"00", u"uno", {}, {}}};
    data_->addResult(u"A1", u"R01");
    // The table throws for these names before it changes or records anything, so the alert keeps
    // its state and its comment.
    data_->failing = {u"ALERT_UPDATE_COMMENTS", u"ALERT_CLOSE"};
    const auto d = open();
    d->createComment(u"x");
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"El comentario se encuentra bloqueado por otra transacción.");
    d->finalizeAlert();
    ASSERT_EQ(alerts_.shown().size(), 2u);
    // The close quotes the text of the thrown error, "bloqueado", whereas the comment's message
    // above is a fixed sentence.
    EXPECT_EQ(alerts_.shown()[1].spec.message,
              u"Se ha producido un error al cerrar la alerta. Descripción del error 'bloqueado'");
    EXPECT_EQ(navigator_.modals().size(), 1u) << "the detail stays open";
    EXPECT_EQ(opener_->updates, 0);
}

}  // namespace
}  // namespace app::testing
