// The package's background synchronisation against the loopback server: batches of requests, what the callback
// handler is told for each request, the resumable partial download, request validation, and the thread's end
// when the package database goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRSynchronizationRequest.h"
#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

// Generous bound on waiting for the background thread; only reached when a test is about to fail anyway.
constexpr auto kPatience = std::chrono::seconds(60);

// What one call of onSynchronize saw, copied into plain values so that a test can compare it after
// the call is over. An errorCode of 0 means the context carried no exception.
struct Report {
    int32_t status = 0;
    std::u16string context;
    int32_t errorCode = 0;
};

// Records every report from the background thread; can hold the thread inside a report until released, and
// refuse the requests of one context.
class BackgroundHandler final : public ZYRDefaultCallbackHandler {
  public:
    // Copies the context into a Report, stores it and wakes the waiting test, then holds the
    // thread if asked to, and only then answers. The answer 0 refuses the request and 1 accepts
    // it; for a resume-pending report the answer is keepPending.
    int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>&,
                          const std::shared_ptr<ZYRSynchronizationContext>& context) override {
        Report report;
        report.status = context->status();
        // A request without a user context is recorded with an empty text, which is how the tests
        // recognise it.
        report.context = context->userContext() ? context->userContext()->description() : u"";
        if (const auto error = context->exception()) {
            try {
                // The context hands over an exception_ptr, so rethrowing is the way to reach its
                // type and code. An exception from outside the ZYRBaseException family is recorded
                // as -1, which keeps it apart from 0, no exception.
                std::rethrow_exception(error);
            } catch (const ZYRBaseException& e) {
                report.errorCode = e.errorCode();
            } catch (...) {
                report.errorCode = -1;
            }
        }
        // Taken only after the context has been read, so the calls into the context run without
        // the mutex.
        std::unique_lock<std::mutex> lock(mutex_);
        reports_.push_back(report);
        changed_.notify_all();
        // Only the starting report holds the thread; later reports of the same context pass
        // through. The report is already stored at this point, so a held request counts in
        // waitForReports.
        if (holdContext && report.context == *holdContext && report.status == ZYRSynchronizationContext::SYNC_CONTEXT_STARTING) {
            held_ = true;
            changed_.notify_all();
            // Waiting gives the mutex up, so the test can read reports and call release meanwhile.
            // The bound lets the thread go on by itself if nobody releases it.
            changed_.wait_for(lock, kPatience, [this] { return !held_; });
        }
        // Comes after the hold, so a context named in both settings is first held and then
        // refused.
        if (refuseContext && report.context == *refuseContext)
            return 0;
        return report.status == ZYRSynchronizationContext::SYNC_CONTEXT_RESUME_PENDING ? keepPending : 1;
    }
    void onSubscriptionEnd() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++subscriptionEnds;
    }
    int subscriptionEnds = 0;

    // Waits until `count` reports arrived; true when they did.
    bool waitForReports(size_t count) {
        // Counts from the last clear(), and is content with more than `count`. It does not show
        // that no further report follows, so tests compare the whole list afterwards.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return reports_.size() >= count; });
    }
    // Once this returns true the background thread is inside onSynchronize, and requests queued
    // from now on wait behind the batch in progress.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return held_; });
    }
    // Forgets holdContext as well, so a later request with the same context is not held again.
    // With nothing held it changes nothing else, which lets TearDown call it without asking.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        holdContext.reset();
        changed_.notify_all();
    }
    // Returns a copy made under the lock, because the background thread may add a report while the
    // test walks the list.
    std::vector<Report> reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    std::vector<int32_t> statuses() {
        std::vector<int32_t> values;
        // The lock is taken inside reports(); locking here too would deadlock, as std::mutex is
        // not recursive.
        for (const auto& report : reports())
            values.push_back(report.status);
        return values;
    }
    // Starts the count for waitForReports again at zero. Call it before the step whose reports are
    // wanted, or an early report is lost.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.clear();
    }

    std::optional<std::u16string> holdContext;    // set before the thread can see it
    std::optional<std::u16string> refuseContext;  // set before the thread can see it
    // The answer to a resume-pending report: 1 keeps the partial download for a later resumption,
    // 0 gives it up.
    int32_t keepPending = 1;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    bool held_ = false;
};

// Gives the tests a package database with a recording handler and a signed-in profile without
// compression. Tests queue requests through the delegate, wait on the handler for the reports, and
// then look at the queue, the database and what the server received.
class SyncBackgroundTest : public PackageSyncTest {
  protected:
    void SetUp() override {
        PackageSyncTest::SetUp();
        const auto sync = db_->getSynchronizationProfile();
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
        db_->registerCallbackHandler(handler_);
        // Emptied first, so that the row inserted next is the only one in the table.
        exec(u"delete from \"test_1_0_packageproperties\"");
        exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('protocol_version', '4')");
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave the thread held in a report. Letting
        // the package database go waits for that thread, so without this the tear-down could last
        // until kPatience runs out.
        handler_->release();
        PackageSyncTest::TearDown();
    }
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return db_->delegate(); }
    // Builds a new list on each call, so a test can add an unsuitable entry without spoiling the
    // list of another request.
    std::shared_ptr<ZYRObjectList> defaultGroup() {
        auto groups = ZYRObjectList::getInstance();
        groups->add(std::dynamic_pointer_cast<platform::Object>(delegate()->getSynchronizationGroup(u"default")));
        return groups;
    }
    static platform::ObjectPtr text(const std::u16string& value) { return platform::box(value); }
    // Installs a plan whose connection breaks in the middle of the download: 200 rows in fragments
    // of 64 need far more than the five after which it drops. The plan is returned too, so a test
    // can take the break out and install the same rows and restart token again.
    SyncPlan partialDownloadPlan() {
        SyncPlan plan;
        for (int64_t id = 1; id <= 200; ++id)
            plan.download["default"]["test_1_0_customer"].push_back(upsert(customerRow(id, "c" + std::to_string(id))));
        plan.fragmentPayload = 64;
        plan.dropAtFragment = 5;
        plan.restartToken = "token-1";
        server_.setPlan(plan);
        return plan;
    }

    std::shared_ptr<BackgroundHandler> handler_ = std::make_shared<BackgroundHandler>();
};

// Runs f and returns the code of the Exception it raises. When nothing is raised the test fails
// and the result is 0; an exception of another type passes through to the test framework.
template <typename Exception, typename F>
int32_t codeOfThrow(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.errorCode();
    }
    ADD_FAILURE() << "nothing raised";
    return 0;
}

TEST_F(SyncBackgroundTest, WaitingRequestsRunAsOneSynchronisationWithOneReportEach) {
    // The first request holds the thread in its report while two more are queued, so those two form one batch.
    handler_->holdContext = u"first";
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"first"));
    ASSERT_TRUE(handler_->waitUntilHeld());
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"A"));
    // Only the second request of the batch brings a listener, so the check on its states also
    // shows that a request without one is passed over in the search.
    auto listener = std::make_shared<RecordingListener>();
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"B"), false, listener);
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 3) << "the batch in progress, then the waiting ones";
    handler_->release();
    // Three reports for the first request (1, 6, 4), then six for the batch: one question for A
    // and one for B, and two outcomes for each of them.
    ASSERT_TRUE(handler_->waitForReports(3 + 6));

    const auto reports = handler_->reports();
    std::vector<std::pair<int32_t, std::u16string>> seen;
    for (const auto& report : reports)
        seen.emplace_back(report.status, report.context);
    const std::vector<std::pair<int32_t, std::u16string>> expected = {
        {1, u"first"}, {6, u"first"}, {4, u"first"},                //
        {1, u"A"},     {1, u"B"},                                   // each request is asked first
        {6, u"A"},     {4, u"A"},     {6, u"B"}, {4, u"B"}};  // then told the outcome
    EXPECT_EQ(seen, expected);
    // One session for the first request and a single one for A and B together.
    EXPECT_EQ(server_.sessions(), 2);
    const std::string auth = lastAuthJson();
    // The groups of both requests are strung together as they are; the name they share is sent
    // twice.
    EXPECT_NE(auth.find("\"publications\":\"default,default\""), std::string::npos) << auth;
    EXPECT_FALSE(listener->states.empty()) << "the batch's first listener receives the progress";
    // The batch is cleared right after its last report.
    for (int attempt = 0; attempt < 6000 && delegate()->getBackgroundSyncRequests()->size() > 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 0);
}

TEST_F(SyncBackgroundTest, ARefusedRequestIsNeitherSynchronisedNorReported) {
    handler_->refuseContext = u"no";
    // Holding the first request makes "no" and "yes" wait together, so the refusal happens inside
    // a batch that still has work to do.
    handler_->holdContext = u"first";
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"first"));
    ASSERT_TRUE(handler_->waitUntilHeld());
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"no"));
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"yes"));
    handler_->release();
    // After the three reports of the first request come four: the question for "no", which gets no
    // outcome, and the question and two outcomes for "yes".
    ASSERT_TRUE(handler_->waitForReports(3 + 4));
    std::vector<std::pair<int32_t, std::u16string>> seen;
    for (const auto& report : handler_->reports())
        seen.emplace_back(report.status, report.context);
    const std::vector<std::pair<int32_t, std::u16string>> tail(seen.begin() + 3, seen.end());
    const std::vector<std::pair<int32_t, std::u16string>> expected = {{1, u"no"}, {1, u"yes"}, {6, u"yes"}, {4, u"yes"}};
    EXPECT_EQ(tail, expected);
    // The closing quote right after the name matters: the refused request's group would make this
    // "default,default".
    EXPECT_NE(lastAuthJson().find("\"publications\":\"default\""), std::string::npos) << lastAuthJson();
}

TEST_F(SyncBackgroundTest, APartialDownloadWithResumptionFreezesTheQueueUntilResumed) {
    db_->getSynchronizationProfile()->setResumeSynchronization(true);
    // The plan is kept because the resumption below needs the same rows and token, only without
    // the break.
    auto plan = partialDownloadPlan();
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"ctx"));
    ASSERT_TRUE(handler_->waitForReports(2));
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{1, 10}));
    EXPECT_TRUE(column(u"select name from test_1_0_customer").empty()) << "the partial download is not committed";
    EXPECT_TRUE(delegate()->srq()->isFrozen());
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 1) << "the batch stays for the resumption";

    // While frozen, new requests and foreground synchronisations are refused with 23309 (and status 5).
    handler_->clear();
    EXPECT_EQ(codeOfThrow<ZYRPersistenceException>([&] { delegate()->beginSynchronize(); }), 23309);
    EXPECT_EQ(codeOfThrow<ZYRPersistenceException>(
                  [&] { delegate()->synchronize(std::optional<std::u16string>(u"default")); }),
              23309);
    // Read without waiting: the refused calls report on the way, before their exception reaches
    // the test.
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{5, 5}));

    handler_->clear();
    // Removing only the break leaves the rows and the restart token as they were, so the server
    // can continue the download the client kept.
    plan.dropAtFragment.reset();
    server_.setPlan(plan);
    EXPECT_TRUE(delegate()->resumePendingSynchronization());
    ASSERT_TRUE(handler_->waitForReports(3));
    // A resumption begins with status 3 where a new request begins with 1; the outcomes after it
    // are the usual 6 and 4.
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{3, 6, 4}));
    EXPECT_EQ(server_.resumes().size(), 1u) << "the rerun continues the kept download";
    EXPECT_EQ(column(u"select name from test_1_0_customer").size(), 200u);
    EXPECT_FALSE(delegate()->srq()->isFrozen());
    EXPECT_FALSE(delegate()->resumePendingSynchronization()) << "nothing is pending any more";
    EXPECT_FALSE(delegate()->cancelPendingSynchronization());
}

TEST_F(SyncBackgroundTest, AHandlerThatGivesThePendingDownloadUpCancelsIt) {
    db_->getSynchronizationProfile()->setResumeSynchronization(true);
    handler_->keepPending = 0;
    partialDownloadPlan();
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"ctx"));
    ASSERT_TRUE(handler_->waitForReports(2));
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{1, 10}));
    // The thread cancels right after the report; a request queued then runs normally.
    handler_->clear();
    // The empty plan replaces the breaking one, so the next request can run to its end.
    server_.setPlan(SyncPlan{});
    // The cancel itself sends no report to wait for, so the frozen flag is polled, for ten seconds
    // at most. A request made while it is still set would be refused with 23309.
    for (int attempt = 0; attempt < 1000 && delegate()->srq()->isFrozen(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(delegate()->srq()->isFrozen());
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"next"));
    ASSERT_TRUE(handler_->waitForReports(3));
    // Status 1 and not 3: the given-up download is not continued, the request starts afresh.
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{1, 6, 4}));
}

// The same broken download as in the tests above, but without setResumeSynchronization(true): it
// ends as a failed request with status 5, and the queue stays open.
TEST_F(SyncBackgroundTest, APartialDownloadWithoutResumptionIsAFailure23300) {
    partialDownloadPlan();
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"ctx"));
    ASSERT_TRUE(handler_->waitForReports(2));
    const auto reports = handler_->reports();
    EXPECT_EQ(reports[1].status, 5);
    EXPECT_EQ(reports[1].errorCode, 23300);
    EXPECT_FALSE(delegate()->srq()->isFrozen());
}

TEST_F(SyncBackgroundTest, InvalidRequestsAreRefusedBeforeAnythingIsQueued) {
    db_->getSynchronizationProfile()->setAsyncReplay(false);
    // With asynchronous replay switched off in the profile, a request that passes true as its
    // third argument is refused with 23303.
    EXPECT_EQ(codeOfThrow<ZYRPersistenceException>(
                  [&] { delegate()->beginSynchronizeForGroups(defaultGroup(), nullptr, true); }),
              23303);
    // Both lists start with a valid group, so one unsuitable entry is enough to refuse the whole
    // request. A text does not count as a group even when it spells a group's name.
    auto withText = defaultGroup();
    withText->add(text(u"default"));
    auto withEmpty = defaultGroup();
    withEmpty->add(nullptr);
    for (const auto& groups : {withText, withEmpty})
        EXPECT_EQ(codeOfThrow<ZYRPersistenceException>([&] { delegate()->beginSynchronizeForGroups(groups, nullptr); }),
                  3039);
    EXPECT_FALSE(delegate()->resumePendingSynchronization());
    EXPECT_FALSE(delegate()->cancelPendingSynchronization());
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 0);
    // Unlike the refusals of a frozen queue, which report status 5, these reach the caller as
    // exceptions only.
    EXPECT_TRUE(handler_->reports().empty());
}

TEST_F(SyncBackgroundTest, WithoutGroupsEveryNonSystemGroupIsRequested) {
    db_->getSynchronizationProfile()->setAsyncReplay(false);
    delegate()->beginSynchronize();
    ASSERT_TRUE(handler_->waitForReports(2));
    EXPECT_EQ(handler_->statuses(), (std::vector<int32_t>{1, 4}));
    // The closing quote after the name shows that the system group was left out.
    EXPECT_NE(lastAuthJson().find("\"publications\":\"default\""), std::string::npos) << lastAuthJson();
}

// Builds a server message. An argument without a value leaves its header or field out altogether,
// which is not the same as sending it empty.
std::shared_ptr<ZYRJsonMessage> pushMessage(const std::u16string& method, std::optional<std::u16string> remoteId,
                                            std::optional<std::u16string> groups,
                                            std::optional<std::u16string> userContext = std::nullopt) {
    auto message = ZYRJsonMessage::getInstance();
    message->headers()->setString(u"method", method);
    if (remoteId)
        message->headers()->setString(u"remoteId", *remoteId);
    auto content = ZYRJsonObject::getInstance();
    if (groups)
        content->setString(u"synchronizationGroup", *groups);
    if (userContext)
        content->setString(u"userContext", *userContext);
    message->setContent(content);
    return message;
}

TEST_F(SyncBackgroundTest, AServerRequestQueuesOneAsynchronousSynchronisation) {
    delegate()->setRemoteId(u"device-1");
    db_->onMessage(pushMessage(u"tcn", u"device-2", u"default"));
    EXPECT_TRUE(handler_->reports().empty()) << "a message for another remote id is ignored";
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 0);

    // The earlier reports are not cleared, so one that arrived late for device-2 would still upset
    // the comparison below.
    db_->onMessage(pushMessage(u"tcn", u"device-1", u"default"));
    ASSERT_TRUE(handler_->waitForReports(3));
    std::vector<std::pair<int32_t, std::u16string>> seen;
    for (const auto& report : handler_->reports())
        seen.emplace_back(report.status, report.context);
    // Asked as a server request, then run as an asynchronous request: no upload-done report.
    const std::vector<std::pair<int32_t, std::u16string>> expected = {
        {8, u"server notification"}, {1, u""}, {4, u""}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(server_.sessions(), 1);
}

TEST_F(SyncBackgroundTest, ReplayCompletionKeepsItsContextAndAnUnknownGroupIsRefused) {
    handler_->refuseContext = u"later";
    db_->onMessage(pushMessage(u"asyncReplayCompleted", std::nullopt, u"default", u"later"));
    // Checked without waiting, because the handler is asked before onMessage returns.
    ASSERT_EQ(handler_->reports().size(), 1u);
    EXPECT_EQ(handler_->reports()[0].status, 7);
    EXPECT_EQ(handler_->reports()[0].context, u"later");
    EXPECT_EQ(delegate()->getBackgroundSyncRequests()->size(), 0) << "the application said no";

    // One unknown name is enough to refuse the message, although the other group in it exists.
    EXPECT_EQ(codeOfThrow<ZYRPersistenceException>(
                  [&] { delegate()->handleRbsPushMessage(pushMessage(u"tcn", std::nullopt, u"default,nosuch")); }),
              3039);

    auto reregister = pushMessage(u"tcn", std::nullopt, u"default");
    // This header turns a message that would otherwise ask for a synchronisation into the end of
    // the subscription: the group it names is not synchronised and onSynchronize is not called.
    reregister->headers()->setString(u"ZYRObjCmd", std::u16string(u"reregister"));
    handler_->clear();
    delegate()->handleRbsPushMessage(reregister);
    EXPECT_EQ(handler_->subscriptionEnds, 1);
    EXPECT_TRUE(handler_->reports().empty());
}

// The process's threads, by their task ids.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

TEST_F(SyncBackgroundTest, TheThreadEndsWithThePackageDatabase) {
    auto other = TestPackageDB::create();
    // Taken after create() and before the delegate is asked for, so that the service's thread is
    // missing from it and shows up as new afterwards.
    const std::set<std::string> before = threadIds();
    auto started = other->delegate();
    ASSERT_TRUE(started->serviceStarted());
    // The threads the start made. Other parts of the process may start and end threads of their own at any
    // time, so only these are watched.
    std::set<std::string> made;
    for (const std::string& id : threadIds())
        if (before.count(id) == 0)
            made.insert(id);
    ASSERT_FALSE(made.empty()) << "the start made the service's thread";
    std::weak_ptr<ZYRDatabaseDelegate> weak = started;
    // The test's own reference goes first; otherwise the delegate would outlive the package
    // database and the weak pointer could not expire.
    started.reset();
    other.reset();
    EXPECT_TRUE(weak.expired());
    // A joined thread's entry leaves /proc a moment after the join returns (the kernel wakes the joiner as the
    // thread lets go of its memory, before the thread is gone), so its going is waited for, briefly.
    std::set<std::string> left;
    for (int attempt = 0; attempt < 500; ++attempt) {
        left.clear();
        for (const std::string& id : threadIds())
            if (made.count(id) != 0)
                left.insert(id);
        if (left.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const std::string& id : left)
        ADD_FAILURE() << "thread " << id << " outlived the package database: the destructor joined it";
}

TEST_F(SyncBackgroundTest, LettingThePackageDatabaseGoWaitsForTheBatchInProgress) {
    // The thread holds the delegate while it is held inside the report; once the package database is going, a
    // helper releases it. Only when the thread has returned may the release of the package database return.
    std::weak_ptr<ZYRDatabaseDelegate> weak = delegate();
    std::weak_ptr<TestPackageDB> weakDb = db_;
    const auto queue = delegate()->srq();
    handler_->holdContext = u"first";
    delegate()->beginSynchronizeForGroups(defaultGroup(), text(u"first"));
    ASSERT_TRUE(handler_->waitUntilHeld());
    // A weak pointer expires when the last owner lets go, before the destructor has finished, so
    // the helper can release the thread while the reset below is still waiting for it. After about
    // six seconds it releases in any case, so a failure cannot hang the test.
    std::thread releaser([this, weakDb] {
        for (int attempt = 0; attempt < 6000 && !weakDb.expired(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        handler_->release();
    });
    db_.reset();
    EXPECT_TRUE(weak.expired()) << "the thread's pass, which holds the delegate, is over";
    EXPECT_TRUE(queue->isShutdown());
    // Joined before db_ is set again, and before the std::thread is destroyed, which would end the
    // process if it were still joinable.
    releaser.join();
    db_ = TestPackageDB::create();  // for the fixture's tear-down
}

}  // namespace
}  // namespace objectlayer::synctest
