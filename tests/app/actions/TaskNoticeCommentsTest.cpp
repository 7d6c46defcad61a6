// The comment of a task or a notice: the text shown joins every line, the text stored goes into the one "A001"
// line, and a locked line is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/TaskNoticeRules.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"

namespace app::testing {
namespace {

// Checks how the comment of a task or a notice is joined for display, how it is written back
// through the back-end routines, and what the sheets do when a write fails. Two tests call the
// joining rule on hand-made lines, two compare the routine calls that the fixture's store logs in
// ops, and the rest drive the sheets by typing and leaving. A routine named in failing fails and
// adds nothing to ops, so a locked line is set up by name and noticed through the alerts.
class TaskNoticeCommentsTest : public TaskTest {};

TEST_F(TaskNoticeCommentsTest, TheTextShownJoinsEveryLineInItsPendingForm) {
    const std::vector<TaskNoticeComment> lines = {
        {1, u"Z002", u"00", u"Llamar antes de las 12. ", std::nullopt, std::nullopt},
        {2, u"A001", u"00", u"viejo", u"nuevo", u"intermedio"},  // a pending update wins
        {3, u"A001", u"01", u"viejo", std::nullopt, u" añadido"},  // then a pending upsert
        {4, u"A001", u"02", std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(tasks::shownComment(lines), u"Llamar antes de las 12. nuevo añadido");
    EXPECT_EQ(tasks::shownComment({}), u"");
}

// A comment the back end keeps in lines of 132 comes down in any order of rows: it reads as typed, its lines by IND,
// each kind of text where its first row came.
TEST_F(TaskNoticeCommentsTest, TheLinesOfAKindReadInTheOrderOfTheirIndex) {
    // The leading numbers 7, 5, 6, 2 play no part in the order. A001 has the first row, so its
    // whole text precedes Z002; within it 00, 01 and 02 give "uno ", "dos " and "tres", although
    // 00 comes last in the vector. The pending "uno " replaces "viejo " here as well.
    const std::vector<TaskNoticeComment> lines = {
        {7, u"A001", u"02", u"tres", std::nullopt, std::nullopt},
        {5, u"Z002", u"00", u"[otro] ", std::nullopt, std::nullopt},
        {6, u"A001", u"01", u"dos ", std::nullopt, std::nullopt},
        {2, u"A001", u"00", u"viejo ", u"uno ", std::nullopt},
    };
    EXPECT_EQ(tasks::shownComment(lines), u"uno dos tres[otro] ");
}

TEST_F(TaskNoticeCommentsTest, StoringWritesTheOneA001LineAndLeavesTheOthers) {
    // An entry of ops reads routine, item, line number where there is one, and text. The upsert
    // has no line number because the line it writes does not exist yet.
    struct Case {
        const char* name;
        std::vector<TaskNoticeComment> lines;
        std::vector<std::u16string> ops;
    };
    // Only A001 lines decide which routine is called; no expected entry touches a Z002 line. The
    // vectors are compared in order, so the deletes must come first, in row order, and the write
    // last.
    const Case cases[] = {
        {"no lines: one new A001 line", {}, {u"TASK_UPSERT_COMMENTS T1 Texto"}},
        {"other text ids only: a new A001 line, the others untouched",
         {{1, u"Z002", u"01", u"central", std::nullopt, std::nullopt}},
         {u"TASK_UPSERT_COMMENTS T1 Texto"}},
        {"one A001 line: updated",
         {{1, u"Z002", u"01", u"central", std::nullopt, std::nullopt},
          {2, u"A001", u"00", u"antes", std::nullopt, std::nullopt}},
         {u"TASK_UPDATE_COMMENTS T1 2 Texto"}},
        {"several A001 lines: those not 00 deleted, the first updated even when deleted",
         {{1, u"A001", u"01", u"a", std::nullopt, std::nullopt},
          {2, u"Z002", u"01", u"central", std::nullopt, std::nullopt},
          {3, u"A001", u"00", u"b", std::nullopt, std::nullopt},
          {4, u"A001", u"02", u"c", std::nullopt, std::nullopt}},
         {u"TASK_DELETE_COMMENTS_FROM_CDB T1 1", u"TASK_DELETE_COMMENTS_FROM_CDB T1 4",
          u"TASK_UPDATE_COMMENTS T1 1 Texto"}},
    };
    for (const auto& c : cases) {
        // Every case reuses the id T1 and the same log, so both are emptied first; otherwise the
        // calls of earlier cases would be compared too.
        tasks_->taskEntries.clear();
        tasks_->ops.clear();
        // The comments are set on the entry that addTask returns, which is where taskCommentLines
        // finds them by the id T1.
        tasks_->addTask(taskRow(u"T1")).comments = c.lines;
        tasks::storeComment(tasks::taskCommentLines(*tasks_, u"T1"), u"Texto");
        EXPECT_EQ(tasks_->ops, c.ops) << c.name;
    }
}

TEST_F(TaskNoticeCommentsTest, TheNoticeRoutinesAreTheSameWithTheNoticeNames) {
    tasks_->addNotice(noticeRow(u"N1", u"E0003")).comments = {{7, u"A001", u"01", u"a", std::nullopt, std::nullopt},
                                                            {8, u"A001", u"00", u"b", std::nullopt, std::nullopt}};
    tasks::storeComment(tasks::noticeCommentLines(*tasks_, u"N1"), u"Texto");
    EXPECT_EQ(tasks_->ops, (std::vector<std::u16string>{u"NOTIF_DELETE_COMMENTS_FROM_CDB N1 7",
                                                         u"NOTIF_UPDATE_COMMENTS N1 7 Texto"}));
}

TEST_F(TaskNoticeCommentsTest, TheSheetShowsTheJoinedTextAndReportsALockedLine) {
    tasks_->addTask(taskRow(u"T1")).comments = {{1, u"A001", u"00", u"Primera. ", std::nullopt, std::nullopt},
                                                {2, u"Z002", u"00", u"Central.", std::nullopt, std::nullopt}};
    // The sheet takes only the row and the store, so the joined text it shows comes from the lines
    // kept in the store.
    auto detail = std::make_shared<XoTareaDetail>(tasks_->taskEntries[0].row, tasks_);
    EXPECT_EQ(detail->commentField().text, u"Primera. Central.");
    EXPECT_TRUE(detail->commentField().multiline);
    EXPECT_TRUE(detail->commentField().editable);

    navigator_.present(detail, XoTareaDetail::presentation());
    detail->textChanged(XoTareaDetail::kCommentField, u"Otra cosa");
    EXPECT_TRUE(detail->isModify());
    // The routine is made to fail only after the typing, and the alert still appears: the task's
    // sheet writes the comment on leaving, while textChanged just marks it as modified.
    tasks_->failing = {u"TASK_UPDATE_COMMENTS"};
    detail->backAction();
    // ASSERT rather than EXPECT, because the next lines read shown()[0], which does not exist when
    // no alert was raised.
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"El comentario se encuentra bloqueado por otra transacción.");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, (std::vector<std::u16string>{u"Aceptar"}));
}

// Closing the task stores the typed comment as well. A failure there must not hold back the new
// status, which is checked right after the call, before any waiting.
TEST_F(TaskNoticeCommentsTest, ALockedLineOfAFinishedTaskIsReportedOnTheMainThread) {
    tasks_->addTask(taskRow(u"T1")).comments = {{1, u"A001", u"00", u"a", std::nullopt, std::nullopt}};
    auto detail = std::make_shared<XoTareaDetail>(tasks_->taskEntries[0].row, tasks_);
    navigator_.present(detail, XoTareaDetail::presentation());
    detail->textChanged(XoTareaDetail::kCommentField, u"b");
    tasks_->failing = {u"TASK_UPDATE_COMMENTS"};
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    EXPECT_EQ(tasks_->findTask(u"T1")->row.status, u"E0003") << "the task is closed anyway";
    // Unlike the alert on leaving the sheet, this one arrives later, so the test has to wait for
    // it before reading its message.
    waitFor([&] { return alerts_.shown().size() == 1; });
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"El comentario se encuentra bloqueado por otra transacción.");
}

// The notice's comment box takes what the rep types: the sheet stores it in the "A001" line as it goes and then
// writes and sends the notice, also a read notice that nothing else changed; a locked line is reported as for a
// task, and the notice is sent all the same.
TEST_F(TaskNoticeCommentsTest, TheNoticeSheetStoresTheTypedCommentAndSendsTheNotice) {
    struct Case {
        const char* name;
        std::vector<TaskNoticeComment> lines;
        std::vector<std::u16string> failing;
        std::vector<std::u16string> ops;
        bool alerted;
    };
    const Case cases[] = {
        {"no lines: a new A001 line",
         {},
         {},
         {u"NOTIF_UPSERT_COMMENTS N1 Visto con el gerente", u"submitPending N1"},
         false},
        {"an A001 line: updated",
         {{7, u"A001", u"00", u"Antes", std::nullopt, std::nullopt}},
         {},
         {u"NOTIF_UPDATE_COMMENTS N1 7 Visto con el gerente", u"submitPending N1"},
         false},
        {"a locked line: reported, the notice sent",
         {{7, u"A001", u"00", u"Antes", std::nullopt, std::nullopt}},
         {u"NOTIF_UPDATE_COMMENTS"},
         {u"submitPending N1"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so notices, calls and alerts are reset each
        // round. A leftover alert would break the count below, and a leftover N1 could be found in
        // place of the new one.
        tasks_->noticeEntries.clear();
        tasks_->ops.clear();
        tasks_->failing = c.failing;
        alerts_.clear();
        // The notice starts in E0003, already read, so the submitPending entry is due to the
        // comment alone and not to a change of status.
        tasks_->addNotice(noticeRow(u"N1", u"E0003")).comments = c.lines;
        auto detail = std::make_shared<XoAvisoDetail>(tasks_->noticeEntries[0].row, tasks_);
        EXPECT_TRUE(detail->commentField().editable);
        EXPECT_EQ(detail->commentField().id, u"comentario");
        navigator_.present(detail, XoAvisoDetail::presentation());
        detail->textChanged(XoAvisoDetail::kCommentField, u"Visto con el gerente");
        EXPECT_TRUE(detail->isModifyComments());
        // Leaving takes both calls, as on the device: the back button first, then the screen's
        // disappearance. The log is compared only after the two.
        detail->backAction();
        detail->viewDidDisappear();
        EXPECT_EQ(tasks_->ops, c.ops);
        // In the locked case the update is missing from ops but submitPending N1 is there, so the
        // one alert is the only sign of the lost comment.
        ASSERT_EQ(alerts_.shown().size(), c.alerted ? 1u : 0u);
        if (c.alerted)
            EXPECT_EQ(alerts_.shown()[0].spec.message, u"El comentario se encuentra bloqueado por otra transacción.");
    }
    // Only read: nothing stored, nothing sent.
    tasks_->noticeEntries.clear();
    tasks_->ops.clear();
    // The last case left NOTIF_UPDATE_COMMENTS failing, and a failing routine is not logged.
    // Cleared, so that an unwanted write would show up in ops.
    tasks_->failing.clear();
    tasks_->addNotice(noticeRow(u"N1", u"E0003"));
    auto read = std::make_shared<XoAvisoDetail>(tasks_->noticeEntries[0].row, tasks_);
    navigator_.present(read, XoAvisoDetail::presentation());
    read->backAction();
    read->viewDidDisappear();
    EXPECT_TRUE(tasks_->ops.empty());
}

}  // namespace
}  // namespace app::testing
