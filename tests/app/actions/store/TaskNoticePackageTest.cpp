// The task and notice screens over the data set's tasks and notices, synchronised from the demo back end into a
// KOLVA database: the open tasks with their partners and activities, the comment lines joined and stored with
// their named operations, a task closed, and the notices in date order with their states.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/actions/TaskNoticeData.h"
#include "app/actions/TaskNoticeRules.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"
#include "app/shell/AppContext.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/Tasks.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/fake/FakeAlertPresenter.h"
#include "platform/ui/fake/FakeNavigator.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own application context with a fixed clock and fake navigator and alerts, and
// a database filled from a back end started for that test. What one test closes, answers or
// rewrites is therefore not there for the next.
class TaskNoticePackageTest : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        AppContext c;
        c.timeZone = platform::TimeZone::gmt();
        c.clock = &clock_;
        c.navigator = &navigator_;
        c.alerts = &alerts_;
        // The context holds plain pointers to the clock and the fakes of this fixture, so the
        // scope must end before those members do.
        scope_ = std::make_unique<ScopedAppContext>(std::move(c));
        backend_ = demobackend::startPlainBackendFor(*db_, std::filesystem::path(home_.path()) / "backend");
        // Partners and activities are synchronised besides the tasks and notices, since a row
        // finds its partner's name only if that partner is on the device.
        for (const auto* group : {u"SyncGrpTaskData", u"SyncGrpNotifData", u"SyncGrpCustData", u"SyncGrpPdvData",
                                  u"SyncGrpResellerData", u"SyncGrpActvtActive", u"SyncGrpActvtClosed"})
            db_->synchronize(std::u16string(group));
        // A refused request stops the test here, before its body runs on half-filled tables. The
        // message is built only on failure, so front() is not called on an empty list.
        ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    }
    // The back end goes first: it was started on the base fixture's database and keeps its
    // directory under that fixture's home, which must both still be there.
    void TearDown() override {
        backend_.reset();
        scope_.reset();
        kolva::testing::KolvaFixture::TearDown();
    }

    platform::ManualClock clock_{*platform::Calendar::gmt().date(2015, 3, 2, 12)};
    std::shared_ptr<TaskNoticeData> data_ = packageTaskNoticeData();
    ui::fake::FakeNavigator navigator_;
    ui::fake::FakeAlertPresenter alerts_;
    std::unique_ptr<ScopedAppContext> scope_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(TaskNoticePackageTest, TheDataSetsOpenTasksWithTheirPartnersAndActivities) {
    auto list = std::make_shared<XoTareaList>(data_);
    list->viewDidLoad();
    ASSERT_EQ(list->contadorElementos(), 6) << "the closed task is not listed";
    // Keyed by task id, so that the partner checks do not depend on the order of the list.
    std::map<std::u16string, XoTareaList::Row> rows;
    for (const auto& t : list->tareas())
        rows[t.taskId] = list->row(t);
    EXPECT_EQ(rows[u"0009000001"].partner, u"Bar Sol");
    EXPECT_EQ(rows[u"0009000002"].partner, u"Bebidas Del Sur S.a.");
    EXPECT_EQ(rows[u"0009000004"].partner, u"");
    EXPECT_EQ(rows[u"0009000006"].partner, u"") << "a partner not on the device";

    const auto linked = data_->task(u"0009000003");
    ASSERT_TRUE(linked);
    EXPECT_TRUE(tasks::canCancel(*data_, *linked));
    const auto dispatch = data_->task(u"0009000004");
    ASSERT_TRUE(dispatch);
    // The activity is shown to be found first, so the refusal below comes from its kind and not
    // from a missing activity.
    EXPECT_TRUE(tasks::hasActivity(*data_, *dispatch));
    EXPECT_FALSE(tasks::canCancel(*data_, *dispatch)) << "a ZP61 activity";
    EXPECT_EQ(XoHTarea(*linked, data_).header(0)->title, u"Tarea comercial");
    EXPECT_EQ(XoHTarea(*linked, data_).value(4), u"Lucía Martín Ruiz");
}

TEST_F(TaskNoticePackageTest, TheCommentLinesAreJoinedAndStoredThroughTheirOperations) {
    const auto id = u"0009000003";
    EXPECT_EQ(tasks::shownComment(data_->taskComments(id)), u"Primera línea. Segunda línea.");
    // The whole new text goes into the first line and the other line is deleted; if it stayed, its
    // old text would still be joined behind the new one.
    tasks::storeComment(tasks::taskCommentLines(*data_, id), u"Nuevo texto");
    EXPECT_EQ(tasks::shownComment(data_->taskComments(id)), u"Nuevo texto")
        << "the line not 00 is deleted, the first shows its pending update";

    // A task without any comment line takes the other path: there is nothing to update, so a line
    // is created and its text is read from upsertText.
    const auto fresh = u"0009000005";
    ASSERT_TRUE(data_->taskComments(fresh).empty());
    tasks::storeComment(tasks::taskCommentLines(*data_, fresh), u"Primer comentario");
    const auto lines = data_->taskComments(fresh);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].textId, std::optional<std::u16string>(u"A001"));
    EXPECT_EQ(lines[0].upsertText, std::optional<std::u16string>(u"Primer comentario"));
}

TEST_F(TaskNoticePackageTest, AClosedTaskIsPendingAndLeavesTheOpenTasks) {
    // Nothing is synchronised after the submit, so the new status is read from the device while
    // the row still waits to be sent.
    data_->closeTask(u"0009000001", tasks::kFinished, clock_.now());
    data_->submitTask(u"0009000001");
    const auto stored = kolva::ZYR_KOLVATASK::findByTaskId(u"0009000001");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPending());
    EXPECT_EQ(data_->task(u"0009000001")->status, std::optional<std::u16string>(u"E0003"));
    // The tasks still open are counted here, not the rows waiting to be sent: six before, less the
    // closed one, leaves five.
    EXPECT_EQ(XoTareaList(data_).obtenerPendientes().size(), 5u);
}

TEST_F(TaskNoticePackageTest, TheNoticesComeInDateOrderWithoutTheWithdrawnOne) {
    auto list = std::make_shared<XoAvisoList>(data_);
    list->viewDidLoad();
    std::vector<std::u16string> ids;
    for (const auto& n : list->avisos())
        ids.push_back(n.notifId);
    // Date order differs from number order: 0009500004 comes before 0009500002.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"0009500001", u"0009500004", u"0009500002", u"0009500003"}));
    // The counter is not the length of the list: four notices are listed and two counted.
    EXPECT_EQ(list->contadorElementos(), 2);
    XoHAviso header(*data_->notice(u"0009500004"), data_);
    // Six rows are numbered 0 to 5, so the decision checked below as value(5) is the last one.
    EXPECT_EQ(header.numberOfRows(0), 6);
    EXPECT_EQ(header.value(4), u"Leído");
    EXPECT_EQ(header.value(5), u"Aceptado");
    EXPECT_EQ(header.value(3), u"Lucía Martín Ruiz");
    EXPECT_EQ(header.value(2), u"08:05");

    data_->updateNoticeStatus(u"0009500003", tasks::kFinished, std::u16string(tasks::kAccepted));
    data_->writeAndSubmitNotice(u"0009500003");
    EXPECT_EQ(data_->notice(u"0009500003")->decision, std::optional<std::u16string>(u"A"));
    // The list is read again after the change. The notice just finished drops out of the counter,
    // which goes from 2 to 1 without a synchronisation.
    list->refrescarDatos();
    EXPECT_EQ(list->contadorElementos(), 1);
}

}  // namespace
}  // namespace app::testing
