// The generated task, load-control and customizing families on a real package database: the twin load controls
// (one table, a row per twin) with their refused update and delete and the unfiltered pre-load tables; the task's
// finders with the pending filter, order and NULL binding, its default close and create; the comment operations
// with their records, 3212 and the three delete cases; the responsibles' one operation; the relationship
// accessors with their weak parent references; the subscriptions of the three roots; a default operation failing
// half way; the customizing finders; and a round trip through a reopened database and JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/NotifLoadControl.h"
#include "packages/kolva/NotifTaskCustomizing.h"
#include "packages/kolva/TaskLoadControl.h"
#include "packages/kolva/Tasks.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace tasksfamily {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;
using family::values;

using Task = ZYR_KOLVATASK;
using Comment = ZYR_KOLVATASK_COMMENTS;
using Responsible = ZYR_KOLVATASK_RESPONSIBLE;
using ObjectList = objectlayer::generated::ObjectListPtr;

// Turns optional attribute values into plain strings so that whole lists can be compared at once.
// An absent value becomes "(nil)", which keeps its place in the list and stays distinct from the
// "(null)" that the raw SQL helpers print for a NULL column.
std::vector<std::u16string> texts(std::vector<std::optional<std::u16string>> items) {
    std::vector<std::u16string> out;
    for (const auto& item : items)
        out.push_back(item.value_or(u"(nil)"));
    return out;
}

// The fixture writes rows straight into the tables, bookkeeping columns included, to reach states
// such as "downloaded" or "hidden" without a server. Pending 0 with 'N' is a downloaded row and
// pending 1 with 'U' a changed one. A row with pending 0 that also has a twin in the _os table is
// superseded, and the finders must skip it.
class KolvaTaskTest : public KolvaFixture {
  protected:
    // A downloaded task (pending as a pending update; `changed` leaves an original-state copy beside it).
    void task(int64_t key, const std::u16string& id, const std::optional<std::u16string>& bp,
              const std::u16string& priority, const std::u16string& expiry, const std::optional<std::u16string>& actvt,
              bool pending = false, bool changed = false) {
        // The column list and the values are built once and used for both inserts, so the _os copy
        // is identical to the main row. The two strings must stay in step: fifteen columns here,
        // fifteen values below.
        const std::u16string columns =
            u" (\"a\",\"b\",\"e\",\"f\",\"h\",\"i\",\"j\",\"l\",\"o\",\"pending\",\"_pc\","
            u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // An absent value becomes the bare word NULL, a present one is put in single quotes.
        // Nothing is escaped, so test values must not contain a single quote.
        auto text = [](const std::optional<std::u16string>& v) { return v ? u"'" + *v + u"'" : u"NULL"; };
        // For example, task(1, "T1", "BP1", "1", "2026-03-01", "ACT1") gives
        // ('T1','ZT01','1','ACT1','2026-03-01','BP1','ZCRPDV','E0001',1,0,'N',0,0,0,0). Type,
        // column "j" and status are fixed, so every task starts with the status E0001 that the
        // closing tests later see replaced.
        const std::u16string row = u"values ('" + id + u"','ZT01','" + priority + u"'," + text(actvt) + u",'" + expiry +
                                   u"'," + text(bp) + u",'ZCRPDV','E0001'," + number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_task" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_task_os" + columns + row);
    }
    // Takes the comment's own key first and the key of its task second. The task id is passed as
    // well and is not derived from the parent, so the caller has to keep the two in agreement:
    // comment(15, 2, "T2", ...) belongs to the task with key 2 and id T2. The text type is fixed
    // to A001.
    void comment(int64_t key, int64_t parent, const std::u16string& taskId, const std::u16string& ind,
                 const std::optional<std::u16string>& text, bool pending = false, bool changed = false) {
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"d\",\"TASK1FK\",\"e\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        const std::u16string row = u"values ('A001','" + ind + u"','" + taskId + u"'," +
                                   (text ? u"'" + *text + u"'" : u"NULL") + u"," + number(parent) + u"," + number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_task_comments" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_task_comments_os" + columns + row);
    }
    // Inserts a downloaded row only; there is no switch for a pending or changed one. The last
    // argument lands in the column that is read back as ISMAIN, where the tests expect "X".
    void responsible(int64_t key, int64_t parent, const std::u16string& taskId, const std::u16string& user,
                     const std::u16string& main) {
        exec(
            u"insert into kolva_1_0_task_responsible (\"a\",\"b\",\"c\",\"d\",\"e\",\"TASK1FK\",\"g\",\"pending\","
            u"\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
            taskId + u"','Ana','Ruiz','" + user + u"','" + main + u"'," + number(parent) + u"," + number(key) +
            u",0,'N',0,0,0,0)");
    }
    // Returns one comma-joined string per row, with "(null)" for a NULL column. Sorting by key and
    // then by pending puts a downloaded row directly before its own changed row, so a deleted
    // comment reads as "(null),0,N,stale" followed by "(null),1,D,(null)". The 4 is the number of
    // selected columns and must follow the select list.
    std::vector<std::u16string> commentRows() {
        return rows(
            u"select \"d\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_task_comments "
            u"order by \"e\", \"pending\"",
            4);
    }
    // The same layout for tasks, with the status in second place: "T1,E0001,0,N,(null)" is an
    // untouched download and "T1,E0003,1,U,(null)" is its pending change. The last field shows
    // whether a named operation left a record in the row.
    std::vector<std::u16string> taskRows() {
        return rows(
            u"select \"a\", \"l\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_task order "
            u"by \"o\", \"pending\"",
            5);
    }
};

// The two load controls differ in names, ids and tables only: one table of cases, a row per twin.
struct LoadControlTwin {
    const char* name;
    std::u16string table;
    std::u16string preloadTable;
    // The metadata of the class, given as the address of its static info function. With it the
    // test can call the generic findAll without knowing the concrete type.
    const ZYRGeneratedClass& (*info)();
    const ZYRGeneratedClass& (*preloadInfo)();
    // Returns a new object that is filled in but not yet stored; the test decides whether the
    // model's operation or the plain create saves it.
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>(const std::u16string& id)> make;
    std::function<void(ZYRGeneratedEntityRBS&)> load;  // the model's create operation
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>(int64_t)> find;
    // The test holds its objects through the common base class, which has no setUSERID, so it
    // changes the user by attribute number instead.
    int32_t userId;  // the USERID attribute
};

// The id attribute is a template argument because the twins name it differently (NOTIF_ID and
// TASK_ID), while USERID exists under the same name in both. An instance for a given root
// therefore fits the plain signature of the make field.
template <typename Root, int32_t IdAttribute>
std::shared_ptr<ZYRGeneratedEntityRBS> newLoadControl(const std::u16string& id) {
    auto object = Root::getInstance();
    object->setAttributeString(IdAttribute, id);
    object->setAttributeString(Root::kIdUSERID, u"ALICE");
    return object;
}

// The table is a local static, built at the first call and then shared. The load entries cast the
// base reference to the concrete class; since this is a dynamic_cast of a reference, passing an
// object of the other twin would throw and not call the wrong operation.
const std::vector<LoadControlTwin>& twins() {
    static const std::vector<LoadControlTwin> all = {
        {"NOTIF_LDCTRL", u"kolva_1_0_notif_ldctrl", u"kolva_1_0_notif_prldctrl", &ZYR_KOLVANOTIF_LDCTRL::info,
         &ZYR_KOLVANOTIF_PRLDCTRL::info, newLoadControl<ZYR_KOLVANOTIF_LDCTRL, ZYR_KOLVANOTIF_LDCTRL::kIdNOTIF_ID>,
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<ZYR_KOLVANOTIF_LDCTRL&>(o).LOAD_NOTIF_LDCTRL(); },
         [](int64_t key) -> std::shared_ptr<ZYRGeneratedEntityRBS> { return ZYR_KOLVANOTIF_LDCTRL::find(key); },
         ZYR_KOLVANOTIF_LDCTRL::kIdUSERID},
        {"TASK_LDCTRL", u"kolva_1_0_task_ldctrl", u"kolva_1_0_task_prldctrl", &ZYR_KOLVATASK_LDCTRL::info,
         &ZYR_KOLVATASK_PRLDCTRL::info, newLoadControl<ZYR_KOLVATASK_LDCTRL, ZYR_KOLVATASK_LDCTRL::kIdTASK_ID>,
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<ZYR_KOLVATASK_LDCTRL&>(o).LOAD_TASK_LDCTRL(); },
         [](int64_t key) -> std::shared_ptr<ZYRGeneratedEntityRBS> { return ZYR_KOLVATASK_LDCTRL::find(key); },
         ZYR_KOLVATASK_LDCTRL::kIdUSERID},
    };
    return all;
}

// Both twins run through the same steps, one after the other in the same database. They do not
// disturb each other because every statement names the tables of the current twin.
TEST_F(KolvaTaskTest, LoadControlTwinsCreateWithoutRecordAndRefuseUpdateAndDelete) {
    for (const LoadControlTwin& twin : twins()) {
        SCOPED_TRACE(twin.name);
        // Sorted by key. The later expectation lists SRV (7) and HID (8) before L1 and L2, so it
        // also relies on the generated keys being above 8 and ascending.
        const auto table = [&] {
            return rows(u"select \"a\", \"pending\", \"_pc\", \"cvp_operation_header\" from " + twin.table +
                            u" order by \"c\", \"pending\"",
                        4);
        };
        const auto loaded = twin.make(u"L1");
        twin.load(*loaded);
        EXPECT_EQ(loaded->getLastOperation(), u"create");
        const auto plain = twin.make(u"L2");
        plain->create();
        EXPECT_EQ(plain->getLastOperation(), u"create") << "the plain create is the default create";
        EXPECT_EQ(table(), (std::vector<std::u16string>{u"L1,1,C,(null)", u"L2,1,C,(null)"}));
        expectRefused([&] { loaded->update(); }, "update of a load");
        expectRefused([&] { loaded->delete_(); }, "delete of a load");

        // A row that came from the server, a hidden one with an original-state copy.
        const std::u16string columns = u" (\"a\",\"b\",\"c\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // The first row stands for an ordinary download. The second gets an equal row in the _os
        // table, which marks it as superseded: it stays in the table but the finders must not
        // return it.
        exec(u"insert into " + twin.table + columns + u"values ('SRV','ALICE',7,0,'N',0,0,0,0)");
        exec(u"insert into " + twin.table + columns + u"values ('HID','ALICE',8,0,'N',0,0,0,0)");
        exec(u"insert into " + twin.table + u"_os" + columns + u"values ('HID','ALICE',8,0,'N',0,0,0,0)");
        const auto downloaded = twin.find(7);
        ASSERT_TRUE(downloaded);
        // The attribute is changed first so that the update has something to write. Only then does
        // the unchanged table after the refusals show that they came before any write.
        downloaded->setAttributeString(twin.userId, u"BOB");
        expectRefused([&] { downloaded->update(); }, "update of a downloaded row");
        expectRefused([&] { downloaded->delete_(); }, "delete of a downloaded row");
        EXPECT_EQ(table(), (std::vector<std::u16string>{u"SRV,0,N,(null)", u"HID,0,N,(null)", u"L1,1,C,(null)",
                                                        u"L2,1,C,(null)"}))
            << "nothing written";
        // The table holds four rows at this point. Leaving out HID, whose original-state copy
        // hides it, gives three. The two numbers passed are skip and take.
        EXPECT_EQ(objectlayer::generated::findAll(twin.info(), 0, objectlayer::kGeneratedTakeAll)->size(), 3)
            << "the two pending rows and the server row; not the hidden one";

        // The pre-load table: every row, unfiltered.
        for (int i = 1; i <= 3; ++i)
            exec(u"insert into " + twin.preloadTable + u" (\"a\",\"b\",\"c\") values ('P" + number(i) + u"','U" +
                 number(i % 2) + u"'," + number(i) + u")");
        // The pre-load rows are inserted without any pending columns, so no filter can apply and
        // all three must come back. The next call skips one and takes one, which leaves a single
        // row.
        EXPECT_EQ(objectlayer::generated::findAll(twin.preloadInfo(), 0, objectlayer::kGeneratedTakeAll)->size(), 3);
        EXPECT_EQ(objectlayer::generated::findAll(twin.preloadInfo(), 1, 1)->size(), 1);
    }
}

// One table over the three subscription roots of these families.
struct SubscriptionRoot {
    const char* name;
    std::u16string pullTable;
    std::function<void(const std::optional<std::u16string>&)> add;
    // Tells only whether a matching pull row exists. The user name is fixed to the lower-case
    // "alice" because that is how the rows store it, while the parameter value keeps its own case.
    std::function<bool(const std::optional<std::u16string>&)> findSub;  // the pull row of "alice" and the value
    std::function<int32_t()> subscriptions;
    // Makes a new parameters object, whereas the next field returns the one that belongs to the
    // root. The test needs both: the defaults are examined on a new object, saving is tried on the
    // root's own.
    std::function<std::shared_ptr<ZYRGeneratedSynchronizationParameters>()> newParameters;
    std::function<std::shared_ptr<ZYRGeneratedSynchronizationParameters>()> parameters;  // the root's own
    int32_t parameterId;  // SyncpUserid and SyncpUseridUserDefined of the synchronisation parameters
    int32_t userDefinedId;
};

// Binds the four generated classes of one root into plain functions, so that a single loop can
// serve all of them. The compiler cannot deduce any of the four types from the arguments, so they
// must be spelled out in the call, and in matching sets.
template <typename Root, typename Subscription, typename Pull, typename Parameters>
SubscriptionRoot subscriptionRoot(const char* name, std::u16string pullTable) {
    return {
        name,
        std::move(pullTable),
        [](const std::optional<std::u16string>& value) {
            auto subscription = Subscription::getInstance();
            subscription->setSyncpUserid(value);
            Root::addSubscription(subscription);
        },
        [](const std::optional<std::u16string>& value) { return Pull::findSub(u"alice", value) != nullptr; },
        [] { return Root::getSubscriptions()->size(); },
        []() -> std::shared_ptr<ZYRGeneratedSynchronizationParameters> { return Parameters::getInstance(); },
        []() -> std::shared_ptr<ZYRGeneratedSynchronizationParameters> { return Root::getSynchronizationParameters(); },
        Parameters::kIdSyncpUserid,
        Parameters::kIdSyncpUseridUserDefined};
}

TEST_F(KolvaTaskTest, SubscriptionsOfTheThreeRoots) {
    const SubscriptionRoot roots[] = {
        subscriptionRoot<Task, ZYR_KOLVATASKSubscription, ZYR_KOLVATASK_pull_pq,
                         ZYR_KOLVATASKSynchronizationParameters>("TASK", u"kolva_1_0_task_pull_pq"),
        subscriptionRoot<ZYR_KOLVANOTIF_LDCTRL, ZYR_KOLVANOTIF_LDCTRLSubscription, ZYR_KOLVANOTIF_LDCTRL_pull_pq,
                         ZYR_KOLVANOTIF_LDCTRLSynchronizationParameters>("NOTIF_LDCTRL",
                                                                         u"kolva_1_0_notif_ldctrl_pull_pq"),
        subscriptionRoot<ZYR_KOLVATASK_LDCTRL, ZYR_KOLVATASK_LDCTRLSubscription, ZYR_KOLVATASK_LDCTRL_pull_pq,
                         ZYR_KOLVATASK_LDCTRLSynchronizationParameters>("TASK_LDCTRL",
                                                                        u"kolva_1_0_task_ldctrl_pull_pq"),
    };
    // The personalisation is set once, before the loop, because newly made parameters take their
    // user id from it. Its value PKUSER differs from the subscribed ALICE, so a default and a set
    // value cannot be mistaken for each other.
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    personalisation->userId = u"PKUSER";
    db_->delegate()->setPersonalizationParameters(personalisation);
    for (const SubscriptionRoot& root : roots) {
        SCOPED_TRACE(root.name);
        const auto pullRows = [&] {
            return rows(u"select \"username\", \"SyncpUseridParam\" from " + root.pullTable + u" order by \"id\"", 2);
        };
        // Adding the same value twice must leave one pull row. The row then reads "alice,ALICE":
        // the user name first, the subscribed parameter second.
        root.add(u"ALICE");
        root.add(u"ALICE");
        EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE"})) << "two adds, one pull row";
        EXPECT_EQ(root.subscriptions(), 1);
        // Asked before the nil subscription is added, while ALICE is the only row. Together with
        // the lookup after the add, it shows that nil stands for exactly NULL here. The task
        // finders behave differently: there a nil argument matches nothing.
        EXPECT_FALSE(root.findSub(std::nullopt)) << "nil finds no row whose parameter has a value";
        root.add(std::nullopt);
        EXPECT_TRUE(root.findSub(std::nullopt)) << "nil finds the row whose parameter is NULL";
        EXPECT_EQ(pullRows().size(), 2u);

        const auto fresh = root.newParameters();
        EXPECT_EQ(fresh->getAttributeNullableString(root.parameterId), u"PKUSER") << "from the personalisation key";
        EXPECT_FALSE(fresh->getAttributeBoolean(root.userDefinedId));
        // Sets the value the attribute already has. The flag must turn true all the same, so it
        // records that the setter was called and not that the value changed.
        fresh->setAttributeNullableString(root.parameterId, u"PKUSER");
        EXPECT_TRUE(fresh->getAttributeBoolean(root.userDefinedId)) << "the same value marks it user-defined";

        // The root's parameters, set and saved twice: one user-defined row, and its value's pull row once.
        for (int i = 0; i < 2; ++i) {
            const auto parameters = root.parameters();
            ASSERT_TRUE(parameters);
            parameters->setAttributeNullableString(root.parameterId, u"ALICE");
            parameters->save();
        }
        // The parameters are fetched again from the root, so the flag is read from what the root
        // returns after the saves. Two pull rows are still expected afterwards, ALICE and NULL;
        // PKUSER was on an object that was not saved and must have left no row.
        EXPECT_TRUE(root.parameters()->getAttributeBoolean(root.userDefinedId));
        EXPECT_EQ(pullRows().size(), 2u) << "the value ALICE has its row already";
    }
}

TEST_F(KolvaTaskTest, FindersFilterOrderAndBindNullAsNoMatch) {
    // The expiry dates are deliberately out of step with the ids, so a result in order of
    // insertion fails. For BP1 the order is T2 (May), T3 (April), T1 (March); T4 (June) would come
    // first if it were not hidden.
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    task(2, u"T2", u"BP1", u"3", u"2026-05-01", u"ACT1");
    task(3, u"T3", u"BP1", u"1", u"2026-04-01", std::nullopt);
    task(4, u"T4", u"BP1", u"1", u"2026-06-01", u"ACT2", /*pending=*/false, /*changed=*/true);  // hidden
    // T5 has an original-state copy just like T4, but its row is pending. That is the changed row
    // which replaces the original, so it must be found while T4 must not.
    task(5, u"T5", std::nullopt, u"1", u"2026-02-01", std::nullopt, /*pending=*/true, /*changed=*/true);

    // The result is sorted before the comparison, so findAll is held to a set of rows and not to
    // an order. The other finders are compared as they come.
    EXPECT_EQ(sorted(values(Task::findAll(), &Task::TASK_ID)),
              (std::vector<std::u16string>{u"T1", u"T2", u"T3", u"T5"}));
    EXPECT_EQ(values(Task::findByBP(u"BP1"), &Task::TASK_ID), (std::vector<std::u16string>{u"T2", u"T3", u"T1"}))
        << "latest expiry first";
    // Skip one and take one of the ordered list T2, T3, T1 gives T3, so paging has to be applied
    // after the sorting and after hidden rows are left out.
    EXPECT_EQ(values(Task::findByBP(u"BP1", 1, 1), &Task::TASK_ID), (std::vector<std::u16string>{u"T3"}));
    // T5 has no partner but does have priority 1. It appears here, last because it expires in
    // February, and drops out again once the partner is part of the condition.
    EXPECT_EQ(values(Task::findByPriority(u"1"), &Task::TASK_ID), (std::vector<std::u16string>{u"T3", u"T1", u"T5"}));
    EXPECT_EQ(values(Task::findByBPAndPriority(u"BP1", u"1"), &Task::TASK_ID),
              (std::vector<std::u16string>{u"T3", u"T1"}));
    EXPECT_EQ(Task::findByBPAndPriority(u"1", u"BP1")->size(), 0) << "the arguments are not swapped";
    EXPECT_EQ(values(Task::findByActvt(u"ACT1"), &Task::TASK_ID), (std::vector<std::u16string>{u"T2", u"T1"}));
    // T3 and T5 have no activity and T5 no partner: a nil argument binds NULL, which equals nothing.
    EXPECT_EQ(Task::findByActvt(std::nullopt)->size(), 0);
    EXPECT_EQ(Task::findByBP(std::nullopt)->size(), 0);
    EXPECT_EQ(Task::findByPriority(std::nullopt)->size(), 0);

    // The single-object finder returns null both for an id that is not in the table (T9) and for
    // one whose only row is hidden (T4).
    ASSERT_TRUE(Task::findByTaskId(u"T5"));
    EXPECT_EQ(Task::findByTaskId(u"T5")->surrogateKey(), 5) << "a pending row";
    EXPECT_EQ(Task::findByTaskId(u"T4"), nullptr) << "a row hidden by its original state";
    EXPECT_EQ(Task::findByTaskId(u"T9"), nullptr);
}

TEST_F(KolvaTaskTest, ClosingATaskIsAPlainUpdateEveryFinderSeesOnce) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    // The object is loaded from the downloaded row, so the close below is a change of an existing
    // row. That is why it ends as 'U' and keeps the original beside it.
    const auto open = Task::findByTaskId(u"T1");
    ASSERT_TRUE(open);
    const auto now = platform::Date::fromTimeIntervalSince1970(1772582400.0);  // 2026-03-04
    open->setSTATUS(u"E0003");
    open->setCLOUSURE_DATE(now);
    open->setCLOUSURE_TIME(now);
    open->TASK_CLOSE();
    // After the close there are two rows with the same key: the downloaded one with pending 0 and
    // the new one with pending 1. The copy in the _os table, checked next, still has the old
    // status and is what hides the first of the two.
    EXPECT_EQ(taskRows(), (std::vector<std::u16string>{u"T1,E0001,0,N,(null)", u"T1,E0003,1,U,(null)"}))
        << "the downloaded row stays as the original state";
    EXPECT_EQ(rows(u"select \"l\" from kolva_1_0_task_os", 1), (std::vector<std::u16string>{u"E0001"}));
    EXPECT_EQ(open->getLastOperation(), u"update");

    // A list of exactly one element catches both mistakes at once: a finder that returns the old
    // row gives E0001, and one that forgets the filter gives two entries.
    const std::vector<std::u16string> closed = {u"E0003"};
    EXPECT_EQ(texts(values(Task::findAll(), &Task::STATUS)), closed);
    EXPECT_EQ(texts(values(Task::findByBP(u"BP1"), &Task::STATUS)), closed);
    EXPECT_EQ(texts(values(Task::findByPriority(u"1"), &Task::STATUS)), closed);
    EXPECT_EQ(texts(values(Task::findByBPAndPriority(u"BP1", u"1"), &Task::STATUS)), closed);
    EXPECT_EQ(texts(values(Task::findByActvt(u"ACT1"), &Task::STATUS)), closed);
    const auto again = Task::findByTaskId(u"T1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->STATUS(), u"E0003") << "the changed row, not its original-state copy";
    EXPECT_EQ(again->CLOUSURE_DATE(), open->CLOUSURE_DATE());
    EXPECT_TRUE(again->CLOUSURE_TIME().has_value());

    // The task is closed and pending at this point, and the refusal must leave both of its rows in
    // place.
    expectRefused([&] { again->delete_(); }, "a task's delete");
    EXPECT_EQ(taskRows().size(), 2u);

    const auto created = Task::getInstance();
    created->setTASK_ID(u"T2");
    // The model's load operation and the plain create must end the same way. In the query below T2
    // and T3 both show 'C' without a record. Selecting only pending rows leaves out T1's
    // downloaded row.
    created->LOAD_TASK_GENDATA();
    EXPECT_EQ(created->getLastOperation(), u"create");
    const auto plain = Task::getInstance();
    plain->setTASK_ID(u"T3");
    plain->create();
    EXPECT_EQ(rows(u"select \"a\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_task where \"pending\" = 1 order "
                   u"by \"a\"",
                   3),
              (std::vector<std::u16string>{u"T1,U,(null)", u"T2,C,(null)", u"T3,C,(null)"}));
}

TEST_F(KolvaTaskTest, CommentOperationsRecordTheirTextsAndRefuseAForeignUpdate) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    const auto parent = Task::find(1);
    const auto added = Comment::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"00");
    added->setTEXT(u"hola");
    // The parent is set before the operation runs so that the stored row already has the task's id
    // and key. This setter also marks the task as changed, unlike the accessor of the task, which
    // leaves it clean.
    added->setTASK1(parent);
    EXPECT_EQ(added->TASK_ID(), u"T1") << "copied from the parent";
    EXPECT_TRUE(parent->isDirty()) << "attaching with setTASK1 marks the task";
    added->TASK_UPSERT_COMMENTS(u"hola");
    // The record kept in the row: the operation's name and its parameters as JSON. For the
    // argument "hola" the parameter IM_TEXT is "hola", and the whole row reads "hola,1,C,"
    // followed by this text.
    const std::u16string upsert = u"{\"cvp_name\":\"TASK_UPSERT_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":\"hola\"}}";
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{u"hola,1,C," + upsert}));
    EXPECT_EQ(added->getLastOperation(), u"TASK_UPSERT_COMMENTS");
    // The comment is loaded again by key, so the parameter must come out of the stored record. The
    // accessor of the other operation gives nil because the record's name does not match it.
    const auto stored = Comment::find(added->surrogateKey());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->TASK_UPSERT_COMMENTSIM_TEXT(), u"hola") << "read back from the row";
    EXPECT_EQ(stored->TASK_UPDATE_COMMENTSIM_TEXT(), std::nullopt) << "the record is of the other operation";

    // A named update over the unsubmitted upsert: 3212, and the row and its record stay as they were.
    EXPECT_EQ(errorCodeOf([&] { stored->TASK_UPDATE_COMMENTS(u"adios"); }), 3212);
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{u"hola,1,C," + upsert}));
    EXPECT_EQ(Comment::find(added->surrogateKey())->getLastOperation(), u"TASK_UPSERT_COMMENTS");
    expectRefused([&] { stored->update(); }, "a comment's plain update");

    // A downloaded comment: the same named update twice replaces the record.
    comment(11, 1, u"T1", u"01", u"servidor");
    const auto downloaded = Comment::find(11);
    // The same operation may run again over its own unsubmitted change, and the later argument
    // wins. This differs from the case above, where a different named operation met a pending
    // upsert and was refused.
    downloaded->TASK_UPDATE_COMMENTS(u"primero");
    downloaded->TASK_UPDATE_COMMENTS(u"segundo");
    const auto changed = Comment::find(11);
    EXPECT_EQ(changed->TASK_UPDATE_COMMENTSIM_TEXT(), u"segundo");
    EXPECT_EQ(changed->getLastOperation(), u"TASK_UPDATE_COMMENTS");

    // The plain create is the default create, LOAD_TASK_COMMENTS too; neither records anything.
    for (const bool load : {false, true}) {
        // Two passes: IND "02" is stored by the plain create and "03" by the load operation. The
        // different codes also let the ordered list at the end show that both rows exist.
        const auto made = Comment::getInstance();
        made->setTEXTID(u"B001");
        made->setIND(load ? u"03" : u"02");
        made->setTASK1Entity(parent);
        if (load)
            made->LOAD_TASK_COMMENTS();
        else
            made->create();
        EXPECT_EQ(made->getLastOperation(), u"create");
        EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from kolva_1_0_task_comments where \"e\" = " +
                           number(made->surrogateKey()),
                       2),
                  (std::vector<std::u16string>{u"C,(null)"}));
        EXPECT_EQ(made->TEXT(), std::nullopt) << "a comment may have no text";
    }
    // Four comments in four states: a named create, a downloaded row with a pending update, and
    // two plain creates. "01" has two rows in the table by now but must be listed once.
    EXPECT_EQ(values(Comment::findByTaskId(u"T1"), &Comment::IND),
              (std::vector<std::u16string>{u"00", u"01", u"02", u"03"}))
        << "every text type of the task, by IND";
    EXPECT_EQ(Comment::findByTaskId(u"T9")->size(), 0);
}

TEST_F(KolvaTaskTest, DeletingACommentCoversNeverSavedPendingCreateAndDownloadedRows) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    // This comment has no attributes and no row. Deleting it only changes the flags of the object:
    // it is no longer new and it counts as deleted.
    const auto unsaved = Comment::getInstance();
    unsaved->TASK_DELETE_COMMENTS_FROM_CDB();
    EXPECT_FALSE(unsaved->isNew());
    EXPECT_TRUE(unsaved->isDeleted());
    EXPECT_TRUE(commentRows().empty()) << "a comment never saved touches no table";

    const auto added = Comment::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"05");
    added->setTASK1Entity(Task::find(1));
    added->TASK_UPSERT_COMMENTS(u"local");
    // The server does not know this comment, so there is nothing to tell it. The row is removed
    // outright and no pending 'D' row takes its place.
    added->TASK_DELETE_COMMENTS_FROM_CDB();
    EXPECT_EQ(Comment::find(added->surrogateKey()), nullptr) << "an unsubmitted create is withdrawn";
    EXPECT_TRUE(commentRows().empty());

    comment(11, 1, u"T1", u"00", std::nullopt);
    // The statement has no condition, which is enough because the table was just shown to be empty
    // before this one row. The leftover text makes the next result telling: the delete must write
    // its own row with a NULL record and leave the downloaded row as it was.
    exec(u"update kolva_1_0_task_comments set \"cvp_operation_header\" = 'stale'");
    const auto downloaded = Comment::find(11);
    // A NULL column must come back as nil and not as an empty text, through the named accessor as
    // well as through the generic one.
    EXPECT_EQ(downloaded->TEXT(), std::nullopt);
    EXPECT_EQ(downloaded->getAttributeNullableString(Comment::kIdTEXT), std::nullopt);
    downloaded->TASK_DELETE_COMMENTS_FROM_CDB();
    EXPECT_EQ(downloaded->getLastOperation(), u"delete") << "a default operation records nothing";
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{u"(null),0,N,stale", u"(null),1,D,(null)"}));
}

TEST_F(KolvaTaskTest, ResponsiblesHaveTheirOneCreateAndReadTheRecord) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    const auto parent = Task::find(1);
    // The first pass stores U1 through the load operation, the second U2 through the plain create.
    // Both must give a 'C' row without a record, and both must refuse update and delete even while
    // the row is still pending.
    for (const bool load : {true, false}) {
        const auto person = Responsible::getInstance();
        person->setRESP_USERID(load ? u"U1" : u"U2");
        person->setTASK1Entity(parent);
        if (load)
            person->LOAD_TASK_RESPONSIBLE();
        else
            person->create();
        EXPECT_EQ(person->getLastOperation(), u"create");
        expectRefused([&] { person->update(); }, "a responsible's update");
        expectRefused([&] { person->delete_(); }, "a responsible's delete");
    }
    // The task id in the first field was not set by the test. It is copied from the parent by
    // setTASK1Entity, so T1 in both rows proves the copy.
    EXPECT_EQ(rows(u"select \"a\", \"d\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_task_responsible order by "
                   u"\"d\"",
                   4),
              (std::vector<std::u16string>{u"T1,U1,C,(null)", u"T1,U2,C,(null)"}));

    // Unlike the notification's responsibles, the last operation reads a record the row holds.
    const auto named = Responsible::getInstance();
    named->setRESP_USERID(u"U3");
    named->setTASK1Entity(parent);
    // Runs a named operation by hand, with no parameters and stored as a create. The row then
    // holds a record, and getLastOperation must give its name instead of the "create" seen for the
    // rows above.
    named->namedOperation(u"SERVER_OP", nullptr, ZYRGeneratedEntityRBS::kOpCreate);
    EXPECT_EQ(Responsible::find(named->surrogateKey())->getLastOperation(), u"SERVER_OP");
    responsible(21, 1, u"T1", u"U4", u"X");
    // Four rows belong to the task with key 1: the pending creates U1, U2 and U3 and the
    // downloaded U4. The key is boxed so that nil can be passed too, as the last line does.
    const auto downloaded = Responsible::getTASKRESPONSIBLEs_for_TASK(platform::box(int64_t{1}));
    EXPECT_EQ(downloaded->size(), 4);
    EXPECT_EQ(Responsible::getTASKRESPONSIBLEs_for_TASK(nullptr)->size(), 0) << "a nil key matches no row";
}

TEST_F(KolvaTaskTest, RelationshipAccessorsFilterPageAndHoldTheirParentWeakly) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    task(2, u"T2", u"BP1", u"1", u"2026-03-01", u"ACT1");
    // Five comments for one filter: 11 and 13 are plain downloads, 12 is a pending change, 14 is
    // hidden by its original-state copy and 15 belongs to the other task. Three must remain for
    // the first task.
    comment(11, 1, u"T1", u"00", u"uno");
    comment(12, 1, u"T1", u"01", u"dos", /*pending=*/true, /*changed=*/true);
    comment(13, 1, u"T1", u"02", u"tres");
    comment(14, 1, u"T1", u"03", u"oculto", /*pending=*/false, /*changed=*/true);
    comment(15, 2, u"T2", u"00", u"otra tarea");
    responsible(21, 1, u"T1", u"U1", u"X");

    auto parent = Task::find(1);
    const auto all = parent->TASKCOMMENTSs();
    ASSERT_EQ(all->size(), 3);
    EXPECT_FALSE(parent->isDirty()) << "the back-reference leaves the task clean";
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto child = std::dynamic_pointer_cast<Comment>(all->item(i));
        // The back-reference must be the same object the list was taken from, not a second copy of
        // the row.
        EXPECT_EQ(child->TASK1Entity(), parent);
        EXPECT_TRUE(child->TASK1Valid());
    }
    // Compares the list pointers, so the accessor must return the list it fetched first. A caller
    // that holds the list therefore shares it with the task.
    EXPECT_EQ(parent->TASKCOMMENTSs(), all) << "fetched once";
    ASSERT_EQ(parent->TASKRESPONSIBLEs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Responsible>(parent->TASKRESPONSIBLEs()->item(0))->ISMAIN(), u"X");

    // A lambda and not a constant, so that every call gets a condition of its own. It matches the
    // text type A001, which all these comments have; the limit to one task has to come from the
    // accessor.
    const auto byInd = [] { return family::linesOfText(u"A001"); };
    EXPECT_EQ(texts(values(parent->getTASKCOMMENTSsFilterBy(byInd(), 1, 1), &Comment::TEXT)),
              (std::vector<std::u16string>{u"dos"}))
        << "skip 1 and take 1: the second match";
    EXPECT_EQ(parent->getTASKCOMMENTSsSize(byInd()), 3);

    // Attaching through setTASK1 marks the task changed; the task's own accessor did not.
    const auto other = Task::find(2);
    const auto moved = Comment::find(13);
    // Moving a comment changes its foreign key and its copied task id together. Nothing is saved
    // here, so the row in the table still names the first task.
    moved->setTASK1(other);
    EXPECT_TRUE(other->isDirty());
    EXPECT_EQ(moved->TASK_ID(), u"T2");
    // The foreign key is a boxed value that may be nil, so it is compared by content; comparing
    // the pointers would tell two boxes with the same number apart.
    EXPECT_TRUE(platform::isEqual(moved->TASK1FK(), platform::box(int64_t{2})));

    // The child holds its parent weakly: once the task object is gone, it looks the task up again.
    const auto child = Comment::find(11);
    // The inner block limits the life of the only strong reference. While it lives, a second call
    // must return the same object; when the block ends, the weak pointer shows whether the child
    // kept one. The variable "parent" still holds task 1 all this time, so the child had looked up
    // an object of its own.
    std::weak_ptr<Task> first;
    {
        const auto held = child->TASK1();
        ASSERT_TRUE(held);
        first = held;
        EXPECT_EQ(child->TASK1(), held) << "kept while someone holds it";
    }
    EXPECT_TRUE(first.expired()) << "the child alone does not keep its task alive";
    const auto resolved = child->TASK1();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->TASK_ID(), u"T1");
    // Detaching clears the foreign key only. The copied id stays, so a null TASK1FK together with
    // a filled TASK_ID is a valid state for a comment.
    child->setTASK1(nullptr);
    EXPECT_EQ(child->TASK1FK(), nullptr);
    EXPECT_EQ(child->TASK_ID(), u"T1") << "detaching keeps the copied id";

    // Releases the task while its list of comments is still held by "all". The children's
    // references are weak, so the access below has to load the task again and must not return
    // null.
    parent.reset();
    EXPECT_EQ(std::dynamic_pointer_cast<Comment>(all->item(0))->TASK1Entity()->TASK_ID(), u"T1")
        << "a back-reference to a task that is gone is looked up again";
}

// A task whose record cannot be dropped: the seam of the default operations' one transaction.
class UndroppableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Stands in for a failure inside the default operation, at the step where an old record is
    // dropped from the row. By throwing here it lets the test see whether what was written before
    // is undone.
    void dropOperationRecord() override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be dropped"));
    }
};

TEST_F(KolvaTaskTest, ADefaultOperationFailingHalfWayLeavesTheRowAsItWas) {
    task(1, u"T1", u"BP1", u"1", u"2026-03-01", u"ACT1");
    // A leftover record gives the drop step something to remove, and its survival in the row
    // afterwards shows that the failed operation changed nothing.
    exec(u"update kolva_1_0_task set \"cvp_operation_header\" = 'stale'");
    const auto object = std::make_shared<UndroppableRecord>();
    // The object is of the test's own class but takes the task's metadata, so it reads and writes
    // the task table. After the copy it is marked neither new nor dirty, as if just loaded; the
    // status set last is then its only change.
    object->initGenerated(Task::info());
    object->copyAll(*Task::find(1));
    object->setIsNew(false);
    object->setIsDirty(false);
    object->setAttributeNullableString(Task::kIdSTATUS, u"E0003");
    EXPECT_THROW(object->defaultUpdate(), ZYRPersistenceException);  // what TASK_CLOSE runs
    EXPECT_EQ(taskRows(), (std::vector<std::u16string>{u"T1,E0001,0,N,stale"}));
    // An update of a downloaded row normally leaves a copy in this table, as the closing test
    // shows. The count of 0 means that copy must be gone as well, otherwise the unchanged row
    // would be hidden from the finders.
    EXPECT_EQ(rows(u"select count(*) from kolva_1_0_task_os", 1), (std::vector<std::u16string>{u"0"}));
    // The object must go back along with the database: not pending, since no pending row exists,
    // but still dirty, so the caller can see the unsaved status and try again.
    EXPECT_FALSE(object->pending());
    EXPECT_TRUE(object->isDirty()) << "the change is still the caller's";
}

TEST_F(KolvaTaskTest, CustomizingFindersSelectByTypeAndCategory) {
    // Category A1 exists under both ZT01 and ZT03, and ZA1 under both ZN01 and ZN02. A finder that
    // looked at the category alone could therefore return the wrong description.
    exec(u"insert into kolva_1_0_task_cat_cust (\"a\",\"b\",\"c\",\"d\") values ('ZT01','A1','Visita',1)");
    exec(u"insert into kolva_1_0_task_cat_cust (\"a\",\"b\",\"c\",\"d\") values ('ZT01','A2','Llamada',2)");
    exec(u"insert into kolva_1_0_task_cat_cust (\"a\",\"b\",\"c\",\"d\") values ('ZT03','A1','Encuesta',3)");
    exec(u"insert into kolva_1_0_notif_cat_cust (\"a\",\"b\",\"c\",\"d\") values ('ZN01','ZA1','Queja',1)");
    exec(u"insert into kolva_1_0_notif_cat_cust (\"a\",\"b\",\"c\",\"d\") values ('ZN02','ZA1','Otro',2)");
    exec(u"insert into kolva_1_0_notif_status_cust (\"a\",\"b\",\"c\") values ('E0001','Abierto',1)");

    EXPECT_EQ(sorted(values(ZYR_KOLVATASK_CAT_CUST::findByTaskType(u"ZT01"), &ZYR_KOLVATASK_CAT_CUST::TASK_CAT_DESC)),
              (std::vector<std::u16string>{u"Llamada", u"Visita"}));
    EXPECT_EQ(ZYR_KOLVATASK_CAT_CUST::findAll()->size(), 3);
    ASSERT_TRUE(ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"ZT03", u"A1"));
    EXPECT_EQ(ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"ZT03", u"A1")->TASK_CAT_DESC(), u"Encuesta");
    // Both values exist in the table, but in the opposite columns. Null shows that the arguments
    // are bound in the order type, then category.
    EXPECT_EQ(ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"A1", u"ZT03"), nullptr);
    EXPECT_EQ(values(ZYR_KOLVANOTIF_CAT_CUST::findByNotifType(u"ZN02"), &ZYR_KOLVANOTIF_CAT_CUST::NOTIF_CAT_DESC),
              (std::vector<std::u16string>{u"Otro"}));
    EXPECT_EQ(ZYR_KOLVANOTIF_CAT_CUST::findByNotifTypeAndCat(u"ZN01", u"ZA1")->surrogateKey(), 1);
    EXPECT_EQ(ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(u"E0001")->NOTIF_STS_DESC(), u"Abierto");
    EXPECT_EQ(ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(u"E0009"), nullptr);

    // The description texts of the model, filled in metadata order.
    exec(u"insert into kolva_1_0_task_prldctrl (\"a\",\"b\",\"c\") values ('T1','ALICE',4)");
    // The expected texts are compared character by character, with their mix of tabs and spaces.
    // The attributes come first, then the surrogate key, then the three flags, which are 0 for an
    // object that was just loaded.
    const std::pair<std::u16string, std::u16string> described[] = {
        {ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(u"E0001")->toString(),
         u"\tNOTIF_STATUS_CUST = \n\t    NOTIF_STS_COD = E0001,\n\t    NOTIF_STS_DESC = Abierto,\n\t    surrogateKey = "
         u"1,\n\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n"},
        {ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"ZT03", u"A1")->toString(),
         u"\tTASK_CAT_CUST = \n\t    TASK_TYPE = ZT03,\n\t    TASK_CAT = A1,\n\t    TASK_CAT_DESC = Encuesta,\n\t    "
         u"surrogateKey = 3,\n\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n"},
        {ZYR_KOLVATASK_PRLDCTRL::find(4)->toString(),
         u"\tTASK_PRLDCTRL = \n\t    TASK_ID = T1,\n\t    USERID = ALICE,\n\t    surrogateKey = 4,\n\t    isNew = "
         u"0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n"},
    };
    for (const auto& [text, expected] : described)
        EXPECT_EQ(text, expected);
}

TEST_F(KolvaTaskTest, ATaskWithItsChildrenReadsBackAfterReopeningAndThroughJson) {
    const auto made = Task::getInstance();
    made->setTASK_ID(u"T7");
    made->setTASK_TYPE(u"ZT01");
    made->setTASK_DESC(u"Con hijos");
    made->setSTATUS(u"E0001");
    made->setEXPIRY_DATE(platform::Date::fromTimeIntervalSince1970(1772582400.0));  // 2026-03-04
    // The task is stored before its children are attached, so they refer to a task that already
    // has a row. The close further down then meets a create that is still pending.
    made->LOAD_TASK_GENDATA();
    for (const std::u16string ind : {u"00", u"01"}) {
        const auto text = Comment::getInstance();
        text->setTEXTID(u"A001");
        text->setIND(ind);
        text->setTEXT(u"texto " + ind);
        text->setTASK1(made);
        text->TASK_UPSERT_COMMENTS(u"texto " + ind);
    }
    const auto person = Responsible::getInstance();
    person->setRESP_USERID(u"U1");
    person->setNAME_FIRST(u"Ana");
    person->setTASK1(made);
    person->LOAD_TASK_RESPONSIBLE();
    made->setSTATUS(u"E0003");
    // Closing a task the server has not yet seen must not turn it into an update. The new status
    // is written into the pending create, which is why the reopened task reports "create" together
    // with E0003.
    made->TASK_CLOSE();
    const auto load = ZYR_KOLVATASK_LDCTRL::getInstance();
    load->setTASK_ID(u"T7");
    load->setUSERID(u"ALICE");
    load->LOAD_TASK_LDCTRL();
    // The key is kept so that the reopened row can be matched with the one made here. From the
    // next statement on, everything except the comparison of the expiry date is read back from the
    // file.
    const int64_t key = made->surrogateKey();

    const auto reopened = family::reopenFile(*db_);
    const auto back = Task::findByTaskId(u"T7");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->surrogateKey(), key);
    EXPECT_EQ(back->STATUS(), u"E0003");
    EXPECT_EQ(back->EXPIRY_DATE(), made->EXPIRY_DATE());
    EXPECT_EQ(back->getLastOperation(), u"create") << "a pending create stays a create";
    const auto comments = back->TASKCOMMENTSs();
    EXPECT_EQ(sorted(texts(values(comments, &Comment::TEXT))), (std::vector<std::u16string>{u"texto 00", u"texto 01"}));
    for (int32_t i = 0; i < comments->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Comment>(comments->item(i));
        EXPECT_EQ(each->TASK_ID(), u"T7");
        // The argument of the upsert was the same string as the text, so the parameter read from
        // the record and the TEXT column must agree for both comments, even after the reopening.
        EXPECT_EQ(each->TASK_UPSERT_COMMENTSIM_TEXT(), each->TEXT());
        EXPECT_EQ(each->getLastOperation(), u"TASK_UPSERT_COMMENTS");
    }
    ASSERT_EQ(back->TASKRESPONSIBLEs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Responsible>(back->TASKRESPONSIBLEs()->item(0))->NAME_FIRST(), u"Ana");
    const auto loads = ZYR_KOLVATASK_LDCTRL::findAll();
    ASSERT_EQ(loads->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVATASK_LDCTRL>(loads->item(0))->getLastOperation(), u"create");

    // The comments go to JSON and back without touching the database. Besides the visible
    // attributes, the key, the pending change and the foreign key must survive, since without them
    // the copy could not be tied to its row and its task.
    const auto json = Comment::toJSONList(comments);
    ASSERT_EQ(json->size(), 2);
    const auto fromJson = Comment::fromJSONList(json);
    ASSERT_EQ(fromJson->size(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto original = std::dynamic_pointer_cast<Comment>(comments->item(i));
        const auto copy = std::dynamic_pointer_cast<Comment>(fromJson->item(i));
        EXPECT_EQ(copy->TEXT(), original->TEXT());
        EXPECT_EQ(copy->TASK_ID(), original->TASK_ID());
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
        EXPECT_TRUE(platform::isEqual(copy->TASK1FK(), original->TASK1FK()));
    }
    // The same round trip for the task. There is exactly one, because a pending create has no
    // downloaded row beside it. The expiry date is included because a date has to be turned into
    // text and parsed again.
    const auto tasks = Task::fromJSONList(Task::toJSONList(Task::findAll()));
    ASSERT_EQ(tasks->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Task>(tasks->item(0));
    EXPECT_EQ(copy->TASK_DESC(), u"Con hijos");
    EXPECT_EQ(copy->EXPIRY_DATE(), back->EXPIRY_DATE());
    EXPECT_EQ(copy->STATUS(), u"E0003");
}

}  // namespace
}  // namespace tasksfamily
}  // namespace kolva::testing
