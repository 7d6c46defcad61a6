// A questionnaire task's close is sent from its sheet and its outcome comes with a later synchronisation: whatever
// happens in between, the answers are sent exactly once, only after the back end has taken the close, and a refused
// close puts the task back in its list with the answers given next.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/TaskCloseFollowUp.h"
#include "app/actions/XoTareaList.h"
#include "app/shell/AppContext.h"

namespace app::testing {
namespace {

// What one synchronisation brings for the close.
enum class CloseFate {
    nothing,       // no outcome: the answer of the exchange was lost, or the server went down mid-exchange
    taken,         // the back end took the close
    refused,       // the back end refused it: the task comes back open
    takenAndGone,  // taken, and the closed task no longer served to the device
    restart,       // the application stopped and started again before any outcome
};

struct CloseFaultPoint {
    const char* name;
    std::vector<CloseFate> synchronisations;
};

class TaskCloseFollowUpTest : public TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        prepare();
    }
    // A questionnaire task "Q1" on a partner without a channel, whose survey "S1" is valid for any; its list loaded
    // and the close's follow-up listening. Anew for each fault point.
    void prepare() {
        tasks_ = std::make_shared<TableTaskNoticeData>();
        TaskNoticeData::install(tasks_);
        survey();
        tasks_->validByChannel[u""] = u"S1";
        auto t = taskRow(u"Q1", u"E0001", u"P9");
        t.type = u"ZT03";
        tasks_->addTask(t);
        follow_ = std::make_shared<TaskCloseFollowUp>(tasks_);
        follow_->observe(AppContext::current().notificationCenter());
        TaskServices services;
        services.closeSent = [this](const std::u16string& id) { follow_->closeSent(id); };
        TaskServices::install(std::move(services));
        list_ = std::make_shared<XoTareaList>(tasks_);
        list_->viewDidLoad();
    }
    // Opens the task from the list, answers its mandatory question and sends the evaluation.
    void answer(bool yes) {
        const auto& rows = list_->tareas();
        const auto it = std::find_if(rows.begin(), rows.end(), [](const TaskRow& t) { return t.taskId == u"Q1"; });
        ASSERT_NE(it, rows.end()) << "the task is not in the list";
        list_->tapRow({0, static_cast<int>(it - rows.begin())});
        auto detail = list_->openedDetail();
        ASSERT_TRUE(detail);
        detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
        detail->pageForm()->tapRow({0, yes ? 0 : 1});
        detail->finalizarCuestionario();
        ASSERT_TRUE(navigator_.modals().empty()) << "the sheet closes";
    }
    bool listed() const {
        const auto& rows = list_->tareas();
        return std::any_of(rows.begin(), rows.end(), [](const TaskRow& t) { return t.taskId == u"Q1"; });
    }
    static void synchronisationEnds() {
        AppContext::current().notificationCenter().post(std::u16string(TaskCloseFollowUp::kSynchronisationEnded));
    }

    std::shared_ptr<TaskCloseFollowUp> follow_;
    std::shared_ptr<XoTareaList> list_;
};

TEST_F(TaskCloseFollowUpTest, TheAnswersGoOnceAfterTheBackEndTookTheClose) {
    const CloseFaultPoint points[] = {
        {"refused close, answered again", {CloseFate::refused, CloseFate::taken}},
        {"refused twice", {CloseFate::refused, CloseFate::refused, CloseFate::taken}},
        {"exchange without an answer", {CloseFate::nothing, CloseFate::nothing, CloseFate::taken}},
        {"restart before the outcome", {CloseFate::restart, CloseFate::taken}},
        {"taken and no longer served", {CloseFate::takenAndGone}},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        prepare();
        bool yes = true;
        answer(yes);
        ASSERT_FALSE(listed());
        for (const CloseFate fate : point.synchronisations) {
            switch (fate) {
            case CloseFate::nothing:
                break;
            case CloseFate::taken:
                tasks_->closeTaken(u"Q1");
                break;
            case CloseFate::refused:
                tasks_->closeRefused(u"Q1");
                break;
            case CloseFate::takenAndGone:
                std::erase_if(tasks_->taskEntries, [](const auto& e) { return e.row.taskId == u"Q1"; });
                break;
            case CloseFate::restart:
                // A new follow-up knows nothing of the closes sent: the held response is what is left.
                follow_ = std::make_shared<TaskCloseFollowUp>(tasks_);
                follow_->observe(AppContext::current().notificationCenter());
                break;
            }
            synchronisationEnds();
            if (fate == CloseFate::refused) {
                EXPECT_TRUE(tasks_->responses.empty()) << "nothing sent for a task that is open again";
                EXPECT_EQ(tasks_->held.count(u"Q1"), 1u) << "the answers are kept";
                waitFor([&] { return listed(); });
                EXPECT_EQ(list_->tareas().front().status, std::optional<std::u16string>(u"E0001"));
                yes = !yes;
                answer(yes);
            } else if (fate == CloseFate::nothing || fate == CloseFate::restart) {
                EXPECT_TRUE(tasks_->responses.empty()) << "the close's outcome has not come";
                EXPECT_EQ(follow_->waiting().size(), fate == CloseFate::nothing ? 1u : 0u);
            }
        }
        ASSERT_EQ(tasks_->responses.size(), 1u) << "sent exactly once";
        ASSERT_EQ(tasks_->responses[0].answers.size(), 1u);
        EXPECT_EQ(tasks_->responses[0].answers[0].respSiNo, std::optional<std::u16string>(yes ? u"X" : u"-"))
            << "the answers given last";
        EXPECT_TRUE(tasks_->held.empty());
        EXPECT_TRUE(follow_->waiting().empty());
        // Later synchronisations send nothing more.
        synchronisationEnds();
        EXPECT_EQ(tasks_->responses.size(), 1u);
    }
}

TEST_F(TaskCloseFollowUpTest, ARefusedOrdinaryCloseBringsTheTaskBackToTheList) {
    tasks_->addTask(taskRow(u"T1"));
    list_->refrescarDatos();
    list_->tapRow({0, 1});
    list_->openedDetail()->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    ASSERT_EQ(list_->tareas().size(), 1u);
    tasks_->closeRefused(u"T1");
    synchronisationEnds();
    waitFor([&] { return list_->tareas().size() == 2u; });
    EXPECT_TRUE(follow_->waiting().empty());
    EXPECT_TRUE(tasks_->responses.empty());
}

}  // namespace
}  // namespace app::testing
