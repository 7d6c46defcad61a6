// The pending check and the submission of the main package's pending roots over real package databases, and the
// attribute comparison that the counters use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PendingFixture.h"
#include "app/shell/XoMBOController.h"
#include "app/shell/XoOperaciones.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityLoadControl.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Tasks.h"

namespace app::testing {
namespace {

using namespace kolva;

class SubmitTest : public PendingFixture {
  protected:
    std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE> changedActivity(const std::u16string& id) {
        const auto a = downloaded<ZYR_KOLVAACTVT_ACTIVE>([&](ZYR_KOLVAACTVT_ACTIVE& r) { r.setACTVT_ID(id); });
        change<ZYR_KOLVAACTVT_ACTIVE>(a, [](ZYR_KOLVAACTVT_ACTIVE& r) { r.setSTATUS(std::u16string(u"E0002")); });
        return a;
    }
    std::vector<std::u16string> loadControlRows(const std::u16string& id) {
        std::vector<std::u16string> out;
        const auto list = ZYR_KOLVAACTVT_ACTIVE_LDCTRL::findByACTVT_ID(id);
        for (int32_t i = 0; list && i < list->size(); ++i) {
            const auto row = std::dynamic_pointer_cast<ZYR_KOLVAACTVT_ACTIVE_LDCTRL>(list->objectAtIndex(i));
            out.push_back(row->ACTVT_ID() + u"/" + row->USERID() + u"/" +
                          row->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE().value_or(u"-") +
                          (row->replayPending() != 0 ? u"/submitted" : u"/not submitted"));
        }
        return out;
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& l : lines_->containing("Enviando "))
            out.push_back(l.substr(l.find("Enviando ")));
        return out;
    }
};

TEST_F(SubmitTest, ThePendingCheckLeavesOutThePointOfSaleAndItsHead) {
    EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations());
    const auto head = downloaded<ZYR_KOLVAPDV_HEAD>([](ZYR_KOLVAPDV_HEAD& h) { h.setPDV_KEY(u"P1"); });
    change<ZYR_KOLVAPDV_HEAD>(head, [](ZYR_KOLVAPDV_HEAD& h) { h.setNAME(std::u16string(u"Bar Nuevo")); });
    const auto pdv = downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) { p.setPDV_KEY(u"P1"); });
    change<ZYR_KOLVAPDV>(pdv, [](ZYR_KOLVAPDV& p) { p.setGC_FNAME(std::u16string(u"Luis")); });
    EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations()) << "only the head and the main row are pending";
    const auto other = downloaded<ZYR_KOLVAOTHER_DATA>([](ZYR_KOLVAOTHER_DATA& o) { o.setPDV_KEY(u"P1"); });
    change<ZYR_KOLVAOTHER_DATA>(other, [](ZYR_KOLVAOTHER_DATA& o) { o.setSMT_ADR(std::u16string(u"a@b.es")); });
    EXPECT_TRUE(XoMBOController::KZ01hasPendingOperations());
}

// One pending row, in the last class the check reads, is enough.
TEST_F(SubmitTest, ThePendingCheckAnswersForAPendingAlertAlone) {
    const auto alert = downloaded<ZYR_KOLVAALERT_ACTIVE>([](ZYR_KOLVAALERT_ACTIVE& a) { a.setALERT_ID(u"AL1"); });
    EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations()) << "downloaded, not changed";
    change<ZYR_KOLVAALERT_ACTIVE>(alert, [](ZYR_KOLVAALERT_ACTIVE& a) { a.setSTATUS(std::u16string(u"E0003")); });
    EXPECT_TRUE(XoMBOController::KZ01hasPendingOperations());
}

TEST_F(SubmitTest, EveryFamilyIsSubmittedInItsFixedOrder) {
    const auto reseller = downloaded<ZYR_KOLVARESELLER>([](ZYR_KOLVARESELLER& r) { r.setRESLLER_NUM(u"R1"); });
    change<ZYR_KOLVARESELLER>(reseller, [](ZYR_KOLVARESELLER& r) { r.setEMAIL(std::u16string(u"d@e.es")); });
    const auto pdv = downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) { p.setPDV_KEY(u"P1"); });
    const auto other = downloaded<ZYR_KOLVAOTHER_DATA>([&](ZYR_KOLVAOTHER_DATA& o) {
        o.setPDV_KEY(u"P1");
        o.setPDV1FK(platform::box(pdv->surrogateKey()));
    });
    change<ZYR_KOLVAOTHER_DATA>(other, [](ZYR_KOLVAOTHER_DATA& o) { o.setSMT_ADR(std::u16string(u"a@b.es")); });
    const auto notice = downloaded<ZYR_KOLVANOTIFICATION>([](ZYR_KOLVANOTIFICATION& n) { n.setNOTIF_ID(u"N1"); });
    change<ZYR_KOLVANOTIFICATION>(notice, [](ZYR_KOLVANOTIFICATION& n) { n.setDECISION(std::u16string(u"S")); });
    const auto task = downloaded<ZYR_KOLVATASK>([](ZYR_KOLVATASK& t) { t.setTASK_ID(u"T1"); });
    change<ZYR_KOLVATASK>(task, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });
    const auto alert = downloaded<ZYR_KOLVAALERT_ACTIVE>([](ZYR_KOLVAALERT_ACTIVE& a) { a.setALERT_ID(u"AL1"); });
    change<ZYR_KOLVAALERT_ACTIVE>(alert, [](ZYR_KOLVAALERT_ACTIVE& a) { a.setSTATUS(std::u16string(u"E0003")); });
    changedActivity(u"AC1");
    const auto lead = downloaded<cmkt::ZYR_CMKTLEAD>([](cmkt::ZYR_CMKTLEAD& l) { l.setLEAD_ID(u"L1"); });
    change<cmkt::ZYR_CMKTLEAD>(lead, [](cmkt::ZYR_CMKTLEAD& l) { l.setLEAD_DESC(std::u16string(u"nueva")); });

    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(sent(), (std::vector<std::string>{"Enviando LEAD :L1", "Enviando ACTVT :AC1", "Enviando ALERT :AL1",
                                                "Enviando TASK :T1", "Enviando NOTIFICACION :N1", "Enviando PDV :P1",
                                                "Enviando RESELLER :R1"}));
    // Each root left the device's pending list for the replay; the point of sale took its other-data row along.
    EXPECT_NE(ZYR_KOLVAOTHER_DATA::findByPrimaryKey(u"P1")->replayPending(), 0);
    EXPECT_NE(ZYR_KOLVATASK::findByTaskId(u"T1")->replayPending(), 0);
    EXPECT_NE(cmkt::ZYR_CMKTLEAD::findByPrimaryKey(u"L1")->replayPending(), 0);
}

TEST_F(SubmitTest, OneLoadControlRowPerActivityAndNoneForACreatedOne) {
    changedActivity(u"AC1");
    const auto made = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    made->setACTVT_ID(u"AC2");
    made->CREATE_ACTVT();

    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(loadControlRows(u"AC1"), (std::vector<std::u16string>{u"AC1/JGARCIA/X/submitted"}));
    EXPECT_TRUE(loadControlRows(u"AC2").empty()) << "created on the device";
    EXPECT_EQ(lines_->containing("Creando entrada en ACTVT_LOAD_CTRL ID_ACTVT: AC1").size(), 1u);
    EXPECT_EQ(sent(), (std::vector<std::string>{"Enviando ACTVT :AC1", "Enviando ACTVT :AC2"}));

    // A second submission finds the row and adds none.
    change<ZYR_KOLVAACTVT_ACTIVE>(ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(u"AC1"),
                                  [](ZYR_KOLVAACTVT_ACTIVE& r) { r.setSTATUS(std::u16string(u"E0003")); });
    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(loadControlRows(u"AC1").size(), 1u);
}

TEST_F(SubmitTest, AHeldBackCommentWaitsForItsActivity) {
    // AC1 is still pending; AC2 is not (its change went to the server), but its comment was held back.
    const auto pendingActivity = changedActivity(u"AC1");
    const auto cleanActivity =
        downloaded<ZYR_KOLVAACTVT_ACTIVE>([](ZYR_KOLVAACTVT_ACTIVE& r) { r.setACTVT_ID(u"AC2"); });
    for (const auto& activity : {pendingActivity, cleanActivity}) {
        const auto comment = downloaded<ZYR_KOLVAA_ACTVT_COMMENTS>([&](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
            c.setACTVT_ID(activity->ACTVT_ID());
            c.setTEXTID(u"Z001");
            c.setTEXT(std::u16string(u"antes"));
            c.setACTVTACTIVE1FK(platform::box(activity->surrogateKey()));
        });
        change<ZYR_KOLVAA_ACTVT_COMMENTS>(comment, [](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
            c.setTEXT(std::u16string(u"después"));
            c.setDisableSubmit(true);
        });
    }
    const auto commentOf = [](const std::u16string& id) {
        const auto list = ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(id);
        return std::dynamic_pointer_cast<ZYR_KOLVAA_ACTVT_COMMENTS>(list->objectAtIndex(0));
    };
    ASSERT_TRUE(commentOf(u"AC1")->disableSubmit());
    ASSERT_TRUE(commentOf(u"AC2")->disableSubmit());

    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(sent(), (std::vector<std::string>{"Enviando ACTVT :AC1", "Enviando ACTVT :AC2"}));
    // Beside its pending activity the comment stays behind.
    EXPECT_TRUE(commentOf(u"AC1")->disableSubmit());
    EXPECT_EQ(commentOf(u"AC1")->replayPending(), 0);
    // The other one is released and goes with its activity.
    EXPECT_FALSE(commentOf(u"AC2")->disableSubmit());
    EXPECT_NE(commentOf(u"AC2")->replayPending(), 0);
}

// A comment written after its task's or notice's own change went (the sheet left with an edit, a close sent
// before the comment was stored) is pending on its own: the check counts it and the submit sends its parent.
TEST_F(SubmitTest, ACommentPendingBesideASentTaskOrNoticeGoesWithItsParent) {
    const auto task = downloaded<ZYR_KOLVATASK>([](ZYR_KOLVATASK& t) { t.setTASK_ID(u"T2"); });
    const auto taskComment = downloaded<ZYR_KOLVATASK_COMMENTS>([&](ZYR_KOLVATASK_COMMENTS& c) {
        c.setTASK_ID(u"T2");
        c.setTEXTID(u"A001");
        c.setTASK1FK(platform::box(task->surrogateKey()));
    });
    const auto notice = downloaded<ZYR_KOLVANOTIFICATION>([](ZYR_KOLVANOTIFICATION& n) { n.setNOTIF_ID(u"N2"); });
    const auto noticeComment = downloaded<ZYR_KOLVANOTIF_COMMENTS>([&](ZYR_KOLVANOTIF_COMMENTS& c) {
        c.setNOTIF_ID(u"N2");
        c.setTEXTID(u"A001");
        c.setNOTIFICATION1FK(platform::box(notice->surrogateKey()));
    });
    EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations());
    change<ZYR_KOLVATASK_COMMENTS>(taskComment, [](ZYR_KOLVATASK_COMMENTS& c) { c.setTEXT(std::u16string(u"hecho")); });
    EXPECT_TRUE(XoMBOController::KZ01hasPendingOperations()) << "a task's comment";
    change<ZYR_KOLVANOTIF_COMMENTS>(noticeComment, [](ZYR_KOLVANOTIF_COMMENTS& c) { c.setTEXT(u"leído"); });

    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(sent(), (std::vector<std::string>{"Enviando TASK :T2", "Enviando NOTIFICACION :N2"}));
    EXPECT_NE(ZYR_KOLVATASK_COMMENTS::find(taskComment->surrogateKey())->replayPending(), 0);
    EXPECT_NE(ZYR_KOLVANOTIF_COMMENTS::find(noticeComment->surrogateKey())->replayPending(), 0);
}

TEST_F(SubmitTest, ARowWaitingForItsReplayIsNotSentAgainButADistributorIs) {
    const auto alert = downloaded<ZYR_KOLVAALERT_ACTIVE>([](ZYR_KOLVAALERT_ACTIVE& a) { a.setALERT_ID(u"AL1"); });
    change<ZYR_KOLVAALERT_ACTIVE>(alert, [](ZYR_KOLVAALERT_ACTIVE& a) { a.setSTATUS(std::u16string(u"E0003")); });
    alert->submitPending();
    const auto reseller = downloaded<ZYR_KOLVARESELLER>([](ZYR_KOLVARESELLER& r) { r.setRESLLER_NUM(u"R1"); });
    change<ZYR_KOLVARESELLER>(reseller, [](ZYR_KOLVARESELLER& r) { r.setEMAIL(std::u16string(u"d@e.es")); });
    reseller->submitPending();

    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_EQ(sent(), (std::vector<std::string>{"Enviando RESELLER :R1"}));
}

TEST_F(SubmitTest, WithoutConnectionOrNetworkNothingIsSubmitted) {
    const auto task = downloaded<ZYR_KOLVATASK>([](ZYR_KOLVATASK& t) { t.setTASK_ID(u"T1"); });
    change<ZYR_KOLVATASK>(task, [](ZYR_KOLVATASK& t) { t.setSTATUS(std::u16string(u"E0003")); });
    for (int32_t status : {105, 101, 102, 14861}) {
        lines_->clear();
        application_->status = status;
        XoMBOController::submitPendingOperationForKZ01();
        EXPECT_TRUE(sent().empty()) << status;
        EXPECT_EQ(lines_->containing(platform::u8(XoMBOController::kNotSent)).size(), 1u) << status;
        EXPECT_EQ(ZYR_KOLVATASK::findByTaskId(u"T1")->replayPending(), 0) << status;
    }
    // No application object at all counts as not connected.
    ZYRApplication::install(nullptr);
    XoMBOController::submitPendingOperationForKZ01();
    EXPECT_TRUE(sent().empty());
    ZYRApplication::install(application_);
    EXPECT_TRUE(ZYR_KOLVATASK::findByTaskId(u"T1")->isPending()) << "kept for the next attempt";
}

// Two submissions at once: the second waits for the first, so the activity gets one load-control row, not two.
TEST_F(SubmitTest, SubmissionsRunOneAtATime) {
    changedActivity(u"AC1");
    std::mutex m;
    std::condition_variable cv;
    bool firstInside = false, secondLogged = false;
    lines_->onLine = [&](const std::string& line) {
        std::unique_lock<std::mutex> lock(m);
        if (line.find("Creando entrada") != std::string::npos && !firstInside) {
            firstInside = true;
            cv.notify_all();
            // Holds the first submission between its check and its new row; a second one running beside it would
            // log meanwhile. The grace period only gives it the chance: the check below needs no timing.
            cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return secondLogged; });
            return;
        }
        if (firstInside) {
            secondLogged = true;
            cv.notify_all();
        }
    };
    std::thread first([] { XoMBOController::submitPendingOperationForKZ01(); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return firstInside; });
    }
    std::thread second([] { XoMBOController::submitPendingOperationForKZ01(); });
    first.join();
    second.join();
    lines_->onLine = nullptr;

    EXPECT_EQ(loadControlRows(u"AC1").size(), 1u);
    EXPECT_EQ(lines_->containing("Creando entrada").size(), 1u);
}

TEST_F(SubmitTest, CompareTwoObjects) {
    const auto task = [](std::optional<std::u16string> status, std::optional<std::u16string> priority) {
        auto t = ZYR_KOLVATASK::getInstance();
        t->setTASK_ID(u"T1");
        t->setSTATUS(status);
        t->setPRIORITY(priority);
        return t;
    };
    struct Case {
        const char* what;
        std::shared_ptr<ZYR_KOLVATASK> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"the same values", task(u"E0001", u"1"), task(u"E0001", u"1"), true},
        {"no value on one side", task(std::nullopt, u"1"), task(u"E0001", u"1"), true},
        {"no value on the other side", task(u"E0001", u"1"), task(u"E0001", std::nullopt), true},
        {"a different value", task(u"E0001", u"1"), task(u"E0001", u"3"), false},
        {"the same with nothing on both sides", task(std::nullopt, u"1"), task(std::nullopt, u"1"), true},
        {"no first object", nullptr, task(u"E0001", u"1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XoMBOController::compareTwoMBOs(c.a, c.b), c.equal) << c.what;
    // The counters' purge asks more: an absent value equals only an absent one.
    EXPECT_FALSE(XoMBOController::compareTwoMBOs(task(std::nullopt, u"1"), task(u"E0001", u"1"), false));
    EXPECT_FALSE(XoMBOController::compareTwoMBOs(task(u"E0001", u"1"), task(u"E0001", std::nullopt), false));
    EXPECT_TRUE(XoMBOController::compareTwoMBOs(task(std::nullopt, u"1"), task(std::nullopt, u"1"), false));

    // Relationship lists are not compared, nor the pending state.
    const auto a = task(u"E0001", u"1");
    const auto b = task(u"E0001", u"1");
    auto comments = std::make_shared<ZYRObjectList>();
    comments->addObject(ZYR_KOLVATASK_COMMENTS::getInstance());
    b->setTASKCOMMENTSs(comments);
    b->setPending(true);
    b->setPendingChange(u'U');
    EXPECT_TRUE(XoMBOController::compareTwoMBOs(a, b));
    // Objects of another class cannot answer the attributes.
    EXPECT_FALSE(XoMBOController::compareTwoMBOs(a, ZYR_KOLVANOTIFICATION::getInstance()));

    const auto props = XoMBOController::classPropsFor(ZYR_KOLVATASK::metaData());
    ASSERT_TRUE(props);
    EXPECT_EQ(props->at(u"TASK_ID"), u"string");
    EXPECT_EQ(props->at(u"STATUS"), u"string?");
    EXPECT_EQ(props->at(u"TASKCOMMENTSs"), u"TASK_COMMENTS*");
    EXPECT_EQ(props->count(u"surrogateKey"), 1u);
    EXPECT_EQ(props->count(u"pending"), 0u) << "the object layer's own";
    EXPECT_EQ(props->count(u"replayPending"), 0u);
    EXPECT_FALSE(XoMBOController::classPropsFor(nullptr));
}

// A count waits for a submission that runs, and the reverse.
TEST_F(SubmitTest, ACountDoesNotRunBesideASubmission) {
    changedActivity(u"AC1");
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    lines_->onLine = [&](const std::string& line) {
        if (line.find("Creando entrada") == std::string::npos)
            return;
        std::unique_lock<std::mutex> lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    std::thread submit([] { XoMBOController::submitPendingOperationForKZ01(); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return inside; });
    }
    std::atomic<int32_t> total{-1};
    const auto request = XoOperaciones::contarEnFondo([&](int32_t t) { total = t; });
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    submit.join();
    XoOperaciones::esperarRecuentos();
    lines_->onLine = nullptr;
    // The count ran after the submission: it saw the activity submitted and its load-control row.
    EXPECT_EQ(total.load(), 1);
    const auto lines = lines_->lines();
    const auto sending = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.find("Enviando ACTVT") != std::string::npos; });
    const auto counted = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Actividades activas") != std::string::npos;
    });
    ASSERT_NE(sending, lines.end());
    ASSERT_NE(counted, lines.end());
    EXPECT_LT(sending - lines.begin(), counted - lines.begin());
}

}  // namespace
}  // namespace app::testing
