// The pending-operation counters over real package databases: what each family counts, the purge of pending rows
// equal to their downloaded state, the guarded total, and the background count that never runs twice at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "PendingFixture.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoOperaciones.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Segmentation.h"
#include "packages/kolva/Tasks.h"

namespace app::testing {
namespace {

using namespace kolva;

// Prepares rows in the package databases, runs one counter and checks its total, the rows still
// pending and the console line that names the keys. Rows come in two kinds, downloaded and then
// changed, or created on the device, and the counters do not treat the two alike. Counting is not
// a pure read: a pending row equal to its download is cancelled on the way, so the tests look at
// the pending rows before the count as well as after it. The last test holds a background count
// inside its own log line to see how requests made meanwhile are served.
class CountersTest : public PendingFixture {
  protected:
    std::shared_ptr<ZYR_KOLVATASK> downloadedTask(const std::u16string& id, const std::u16string& status) {
        return downloaded<ZYR_KOLVATASK>([&](ZYR_KOLVATASK& t) {
            t.setTASK_ID(id);
            t.setSTATUS(status);
        });
    }
};

TEST_F(CountersTest, APendingTaskEqualToItsDownloadIsCancelledAndNotCounted) {
    // Changed and changed back: pending, but nothing the server does not have.
    const auto same = downloadedTask(u"T1", u"E0001");
    change<ZYR_KOLVATASK>(same, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0002")); });
    change<ZYR_KOLVATASK>(same, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0001")); });
    // Confirms that the change back to E0001 left the row pending, since otherwise the 0 below
    // would prove nothing about the purge.
    ASSERT_EQ(pendingRows<ZYR_KOLVATASK>(), 1);

    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 0);
    EXPECT_EQ(pendingRows<ZYR_KOLVATASK>(), 0) << "the pending state is cancelled";
    EXPECT_EQ(lines_->containing("Operación pendiente purgada - DownloadState == CurrentState").size(), 1u);
    EXPECT_EQ(lines_->containing("Objeto purgado").size(), 1u);
    EXPECT_TRUE(lines_->containing("Tareas pendientes").empty()) << "no console line for 0";

    // A real change counts and stays.
    const auto changed = downloadedTask(u"T2", u"E0001");
    change<ZYR_KOLVATASK>(changed, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });
    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 1);
    EXPECT_EQ(pendingRows<ZYR_KOLVATASK>(), 1);
    // The list holds T2 alone, so the purged T1 is not named by a later count either.
    EXPECT_EQ(lines_->containing("Tareas pendientes: [T2]").size(), 1u);
}

// A missing value and a filled one must compare as different in both directions. If a null on
// either side were skipped as equal, the row would be purged and the user's edit lost before it
// was sent.
TEST_F(CountersTest, FillingOrEmptyingAFieldIsAChange) {
    // The server sent no priority; the user gives one. And the reverse.
    const auto filled = downloadedTask(u"T3", u"E0001");
    change<ZYR_KOLVATASK>(filled, [](ZYR_KOLVATASK& t) { t.setPRIORITY(std::u16string(u"1")); });
    const auto emptied = downloadedTask(u"T4", u"E0001");
    change<ZYR_KOLVATASK>(emptied, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::nullopt); });
    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 2);
    EXPECT_EQ(pendingRows<ZYR_KOLVATASK>(), 2) << "neither is purged";
}

TEST_F(CountersTest, APendingDeleteIsAChangeEvenWithTheDownloadedValues) {
    const auto task = downloadedTask(u"T9", u"E0001");
    // Deletes without changing any field, so a comparison of values alone would find the row equal
    // to its download and cancel the deletion.
    task->ZYRAbstractEntityRBS::delete_();
    ASSERT_EQ(pendingRows<ZYR_KOLVATASK>(), 1);
    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 1);
    EXPECT_EQ(pendingRows<ZYR_KOLVATASK>(), 1) << "the deletion is kept for the server";
    EXPECT_TRUE(lines_->containing("purgada").empty());
}

TEST_F(CountersTest, AHeadWithItsCommentsCountsOnceForTasksAlertsAndNotices) {
    // Tasks: a pending head and two pending comments of it.
    const auto task = downloadedTask(u"T1", u"E0001");
    change<ZYR_KOLVATASK>(task, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });
    // Both comments carry the task id T1, so with the head there are three pending rows for one
    // id, and the total must be 1, not 3.
    for (const char16_t* ind : {u"01", u"02"}) {
        const auto c = downloaded<ZYR_KOLVATASK_COMMENTS>([&](ZYR_KOLVATASK_COMMENTS& r) {
            r.setTASK_ID(u"T1");
            r.setIND(ind);
            r.setTEXT(std::u16string(u"antes"));
        });
        change<ZYR_KOLVATASK_COMMENTS>(c, [](ZYR_KOLVATASK_COMMENTS& r) { r.setTEXT(std::u16string(u"después")); });
    }
    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 1);

    // Alerts: only a comment pending still names its alert.
    const auto comment = downloaded<ZYR_KOLVAA_ALERT_COMMENTS>([](ZYR_KOLVAA_ALERT_COMMENTS& r) {
        r.setALERT_ID(u"A1");
        r.setTEXT(std::u16string(u"antes"));
    });
    change<ZYR_KOLVAA_ALERT_COMMENTS>(comment,
                                      [](ZYR_KOLVAA_ALERT_COMMENTS& r) { r.setTEXT(std::u16string(u"después")); });
    EXPECT_EQ(XoOperaciones::contarALERTPendientes(), 1);
    EXPECT_EQ(lines_->containing("Alertas pendientes: [A1]").size(), 1u);
}

TEST_F(CountersTest, PointsOfSale) {
    // The head and the main row of one point of sale are both keyed (no test for repeats): 2.
    const auto pdv = downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) { p.setPDV_KEY(u"P1"); });
    change<ZYR_KOLVAPDV>(pdv, [](ZYR_KOLVAPDV& p) { p.setGC_FNAME(std::u16string(u"Luis")); });
    const auto head = downloaded<ZYR_KOLVAPDV_HEAD>([](ZYR_KOLVAPDV_HEAD& h) { h.setPDV_KEY(u"P1"); });
    change<ZYR_KOLVAPDV_HEAD>(head, [](ZYR_KOLVAPDV_HEAD& h) { h.setNAME(std::u16string(u"Bar Central")); });
    // Each of the two rows adds P1 to the list, and the console line shows it twice. Compare the
    // next test, where two other tables for one point of sale give 1.
    EXPECT_EQ(XoOperaciones::contarPDVPendientes(), 2);
    EXPECT_EQ(lines_->containing("PdVs pendientes: [P1, P1]").size(), 1u);
}

TEST_F(CountersTest, SegmentationAndOtherDataOfOnePointOfSaleCountOnce) {
    // Both rows carry P2 and each has a real change, so neither is purged; the total is 1 because
    // the repeated key is left out.
    const auto segmentation = downloaded<ZYR_KOLVASEGMENTATION>([](ZYR_KOLVASEGMENTATION& s) { s.setPDV_KEY(u"P2"); });
    change<ZYR_KOLVASEGMENTATION>(segmentation,
                                  [](ZYR_KOLVASEGMENTATION& s) { s.setSTSSERTAN(std::u16string(u"03")); });
    const auto other = downloaded<ZYR_KOLVAOTHER_DATA>([](ZYR_KOLVAOTHER_DATA& o) { o.setPDV_KEY(u"P2"); });
    change<ZYR_KOLVAOTHER_DATA>(other,
                                [](ZYR_KOLVAOTHER_DATA& o) { o.setSMT_ADR(std::u16string(u"bar@example.org")); });
    EXPECT_EQ(XoOperaciones::contarPDVPendientes(), 1);
}

TEST_F(CountersTest, ANewContactPersonCountsOnlyWithAFirstName) {
    struct Case {
        std::optional<std::u16string> firstName;
        int32_t counted;
    };
    // A missing name and an empty one are both tried, because a test for null alone would count
    // the second.
    const Case cases[] = {{std::nullopt, 0}, {u"", 0}, {u"Ana", 1}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own number, B1 to B3, so the rows do not collide on their key.
        const std::u16string bp = u"B" + platform::u16(std::to_string(++n));
        const auto person = created<ZYR_KOLVAPDV_CONTACT_PERSON>([&](ZYR_KOLVAPDV_CONTACT_PERSON& p) {
            p.setBP_NUMBER(bp);
            p.setCP_NUMBER(u"C1");
            p.setNAME_FIRST(c.firstName);
        });
        EXPECT_EQ(XoOperaciones::contarPDVPendientes(), c.counted) << platform::u8(c.firstName.value_or(u"(none)"));
        // Cancels the row so that the next case counts its own contact person and nothing left
        // over from this one.
        static_cast<ZYRAbstractEntityRBS&>(*person).cancelPending();
    }
}

TEST_F(CountersTest, CreatedRowsCountForTasksButNotForLeadsOrDistributors) {
    // All three rows are new on the device and were never downloaded, so the different totals come
    // from the rule of each family and not from the data.
    created<cmkt::ZYR_CMKTLEAD>([](cmkt::ZYR_CMKTLEAD& l) { l.setLEAD_ID(u"L1"); });
    created<ZYR_KOLVARESELLER>([](ZYR_KOLVARESELLER& r) { r.setRESLLER_NUM(u"R1"); });
    created<ZYR_KOLVATASK>([](ZYR_KOLVATASK& t) { t.setTASK_ID(u"T1"); });
    EXPECT_EQ(XoOperaciones::contarLEADPendientes(), 0);
    EXPECT_EQ(XoOperaciones::contarRESELLERPendientes(), 0);
    EXPECT_EQ(XoOperaciones::contarTASKPendientes(), 1);

    // A changed lead and distributor do count.
    const auto lead = downloaded<cmkt::ZYR_CMKTLEAD>([](cmkt::ZYR_CMKTLEAD& l) { l.setLEAD_ID(u"L2"); });
    change<cmkt::ZYR_CMKTLEAD>(lead, [](cmkt::ZYR_CMKTLEAD& l) { l.setLEAD_DESC(std::u16string(u"nueva")); });
    const auto reseller = downloaded<ZYR_KOLVARESELLER>([](ZYR_KOLVARESELLER& r) { r.setRESLLER_NUM(u"R2"); });
    change<ZYR_KOLVARESELLER>(reseller, [](ZYR_KOLVARESELLER& r) { r.setEMAIL(std::u16string(u"d@example.org")); });
    EXPECT_EQ(XoOperaciones::contarLEADPendientes(), 1);
    EXPECT_EQ(XoOperaciones::contarRESELLERPendientes(), 1);
    EXPECT_EQ(lines_->containing("Activaciones pendientes: [L2]").size(), 1u);
    EXPECT_EQ(lines_->containing("Distribuidores pendientes: [R2]").size(), 1u);
}

TEST_F(CountersTest, ADistributorWithOnlyACommentCountsNothingButIsNamed) {
    created<ZYR_KOLVARESELLER_COMMENTS>([](ZYR_KOLVARESELLER_COMMENTS& c) {
        c.setBP_NUMBER(u"R3");
        c.setIND(u"1");
        c.setTEXT(std::u16string(u"llamar el lunes"));
    });
    // The total and the console line come apart here: the comment's distributor is named although
    // it adds nothing, so the total cannot be taken from the length of that list.
    EXPECT_EQ(XoOperaciones::contarRESELLERPendientes(), 0);
    EXPECT_EQ(lines_->containing("Distribuidores pendientes: [R3]").size(), 1u);
}

TEST_F(CountersTest, TwoAnswersOfOneSurveyAndTaskCountTwo) {
    // The two operations are identical in survey and task. Each is an answer to be sent, so the
    // repeated S1/T7 must not be merged as repeated task or alert ids are.
    for (int i = 0; i < 2; ++i) {
        created<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>([](cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation& o) {
            o.setIM_ID_SURVEY(std::u16string(u"S1"));
            o.setIM_TASK_ID(std::u16string(u"T7"));
        });
    }
    EXPECT_EQ(XoOperaciones::contarSURVEYPendientes(), 2);
    EXPECT_EQ(lines_->containing("Evaluaciones pendientes: [S1/T7, S1/T7]").size(), 1u);
}

TEST_F(CountersTest, ActivitiesCountOpenAndClosedAndThoseWaitingToClose) {
    const auto open = downloaded<ZYR_KOLVAACTVT_ACTIVE>([](ZYR_KOLVAACTVT_ACTIVE& a) { a.setACTVT_ID(u"A1"); });
    change<ZYR_KOLVAACTVT_ACTIVE>(open, [](ZYR_KOLVAACTVT_ACTIVE& a) { a.setSTATUS(std::u16string(u"E0002")); });
    const auto closed = downloaded<ZYR_KOLVAACTVT_CLOSED>([](ZYR_KOLVAACTVT_CLOSED& a) { a.setACTVT_ID(u"A2"); });
    change<ZYR_KOLVAACTVT_CLOSED>(closed, [](ZYR_KOLVAACTVT_CLOSED& a) { a.setSTATUS(std::u16string(u"E0003")); });
    // One waiting to be closed, and the open one again: counted once.
    XoActivityControl::guardarListaActividadesPendientesCierre({u"A1", u"A3"});
    EXPECT_EQ(XoOperaciones::contarACTVTPendientes(), 3);
    EXPECT_EQ(lines_->containing("Actividades activas [A1, A3]").size(), 1u);
    EXPECT_EQ(lines_->containing("Actividades cerradas [A2]").size(), 1u);
}

TEST_F(CountersTest, AFailingCounterLeavesTheTotalOfTheOthers) {
    // One changed task and one survey answer give the total of 2 expected below, from two
    // different counters, so losing either of them to the failure would show.
    const auto task = downloadedTask(u"T1", u"E0001");
    change<ZYR_KOLVATASK>(task, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });
    created<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>([](cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation& o) {
        o.setIM_ID_SURVEY(std::u16string(u"S1"));
        o.setIM_TASK_ID(std::u16string(u"T1"));
    });
    // Without the alert comments' table the alert counter raises; the other seven still add up. (A published table
    // cannot be dropped: the publications go first.)
    const auto names = db_->metaData()->publications();
    for (int32_t i = 0; i < names->size(); ++i)
        exec(u"drop publication \"" + names->item(i).value_or(u"") + u"\"");
    exec(u"drop table \"kolva_1_0_a_alert_comments\"");
    // Called by itself the counter lets the error through; only the total catches it. This also
    // proves that dropping the table had its effect.
    EXPECT_THROW(XoOperaciones::contarALERTPendientes(), std::exception);
    // Removes what the direct call may have logged, so the lines counted below come from the total
    // alone.
    lines_->clear();
    EXPECT_EQ(XoOperaciones::obtenerOperacionesPendientes(), 2);
    EXPECT_EQ(lines_->containing("Error al obtener las operaciones pendientes ALERT").size(), 1u);
    // This text is the beginning of the ALERT line above, so it matches that line too. A count of
    // 1 therefore means that no other family logged an error.
    EXPECT_EQ(lines_->containing("Error al obtener las operaciones pendientes").size(), 1u) << "only that one";
}

// Background counts: while one runs, further requests are served by it; never two counting threads at once.
TEST_F(CountersTest, BackgroundCountsNeverRunSideBySide) {
    const auto task = downloadedTask(u"T1", u"E0001");
    change<ZYR_KOLVATASK>(task, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });

    // The first count is held inside the task counter until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The hook runs on the thread that logs, so waiting inside it stops the count itself in the
    // middle of the task counter.
    lines_->onLine = [&](const std::string& line) {
        if (line.find("Tareas pendientes") == std::string::npos)
            return;
        std::unique_lock<std::mutex> lock(m);
        // held stays true once set, so only the first task line waits; later counts pass straight
        // through and cannot block the test.
        if (held)
            return;
        held = true;
        cv.notify_all();
        // The wait gives up the mutex, which lets the test take it to see held and later to set
        // release. The predicates also cover a signal sent before the other side has begun to
        // wait.
        cv.wait(lock, [&] { return release; });
    };

    std::mutex results;
    std::vector<std::pair<int32_t, std::thread::id>> answers;
    // Called from a counting thread, so the list is guarded, and the thread id is kept to show
    // later which thread served each request.
    const auto answer = [&](int32_t total) {
        std::lock_guard<std::mutex> lock(results);
        answers.emplace_back(total, std::this_thread::get_id());
    };
    const auto first = XoOperaciones::contarEnFondo(answer);
    {
        std::unique_lock<std::mutex> lock(m);
        // Goes on only when the first count is known to be inside the task counter, so the next
        // requests surely arrive while it is running.
        cv.wait(lock, [&] { return held; });
    }
    EXPECT_TRUE(XoOperaciones::contandoEnFondo());
    const auto second = XoOperaciones::contarEnFondo(answer);
    const auto third = XoOperaciones::contarEnFondo(answer);
    // Cancelled while the count is still held, so its answer cannot have been delivered already,
    // and the number of answers below does not depend on timing.
    third->cancelar();
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // Waits for the counts to end before the hook is removed and the answers are read without the
    // lock. The hook and the callback refer to local variables of this test, so no count may
    // outlive it.
    XoOperaciones::esperarRecuentos();
    lines_->onLine = nullptr;

    EXPECT_FALSE(XoOperaciones::contandoEnFondo());
    ASSERT_EQ(answers.size(), 2u) << "the cancelled request gets nothing";
    EXPECT_EQ(answers[0].first, 1);
    EXPECT_EQ(answers[1].first, 1);
    // The same thread id for both answers shows that the second request did not start a thread of
    // its own; the next check shows that the counting was not done on the caller's thread either.
    EXPECT_EQ(answers[0].second, answers[1].second) << "one counting thread served both";
    EXPECT_NE(answers[0].second, std::this_thread::get_id());
    // The held count ran once; the requests that came meanwhile made it run once more, never beside it.
    EXPECT_EQ(lines_->containing("Tareas pendientes").size(), 2u);

    // A request after the end starts a new count.
    answers.clear();
    // The state left by the earlier counts must not swallow this request: it has to start counting
    // again and give exactly one answer, with the task still pending.
    const auto later = XoOperaciones::contarEnFondo(answer);
    XoOperaciones::esperarRecuentos();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, 1);
}

}  // namespace
}  // namespace app::testing
