// Whole synchronisations of a real database against the loopback synchronisation server, over raw TCP and HTTP:
// the records in the order the server received them, the upload and what the acknowledgement does to the rows,
// the download and its counters, dropped connections, and how server answers map to engine errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/sync/CVSyncStreamEnv.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"
#include "engine/sync/CVSyncClient.h"
#include "engine/sync/CVSyncSession.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;
using Types = std::vector<uint16_t>;

// Has to describe the same tables, with the columns in the same order, as SetUp creates in the
// database. A column changed in one place must be changed in the other, or rows no longer decode.
std::vector<testsupport::SyncTableSchema> serverSchema() {
    return {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}},
            {"t2", {{"id", 2, false}, {"doc", 10, true}}, {0}},
            {"t3", {{"id", 2, false}, {"anywhere", 16, true}, {"wgs", 16, true}}, {0}}};
}

SyncDownloadOp upsert(int64_t id, const std::string& name) {
    return {SyncDownloadOp::upsert, {id, name}, 0, {}};
}
// A removal carries only the key value, unlike an upsert, which carries the whole row.
SyncDownloadOp removal(int64_t id) {
    return {SyncDownloadOp::remove, {id}, 0, {}};
}

struct Transport {
    SyncTestServer::Transport kind;
    const char* stream;
};
// Test names show the stream (GoogleTest would otherwise print the bytes, padding included).
void PrintTo(const Transport& t, std::ostream* os) {
    *os << t.stream;
}

// Joins the database fixture with the transport parameter, so every TEST_P below runs once over
// each transport. The server lives as long as the test and keeps its sessions and committed
// uploads across several synchronisations, which is why the tests speak of the last session, the
// last upload or all committed uploads.
class SyncSession : public DbKitTest, public ::testing::WithParamInterface<Transport> {
  protected:
    SyncSession() : server_(GetParam().kind, serverSchema()) {}

    // The sync client is installed before the database exists, and the tables are created and
    // committed empty, so a test starts with no pending rows and a server that has seen no
    // session.
    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSyncClient();
        slot_ = createDb(ctx_, "sync.db");
        on(ctx_, [] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {KitIndex{{0}}});
            kitCreateTable("t2", {{"id", kCVInteger}, {"doc", kCVLongVarchar, 0, true}}, {KitIndex{{0}}});
            // Points: one column takes any spatial reference, one only 4326.
            kitCreateTable(
                "t3", {{"id", kCVInteger}, {"anywhere", kCVGeometry, 32767, true}, {"wgs", kCVGeometry, 4326, true}},
                {KitIndex{{0}}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    // The server stops before the base fixture takes down the contexts and databases.
    void TearDown() override {
        server_.stop();
        DbKitTest::TearDown();
    }

    // The extra text is appended as it is, so it has to begin with a semicolon. A parameter given
    // again there is meant to win over the earlier one: ";port=1" sends the client to port 1
    // instead of the server's.
    void reset(CVSyncInfo& info, const std::string& extra = "") {
        cvSyncInfoInit(&info);
        info.userName = "alice";
        info.password = CVSecretText("s3cret");
        info.version = "v1";
        info.stream = GetParam().stream;
        info.streamParms = CVSecretText("host=127.0.0.1;port=" + std::to_string(server_.port()) + extra);
    }
    // One synchronisation; the SQL code.
    int32_t sync(CVSyncInfo& info) {
        cvSynchronize(ctx_, &info, nullptr, nullptr, &outcome_);
        return ctx_->sqlcode;
    }
    // Uses a freshly reset record each time, so nothing set for one synchronisation carries over
    // into the next. Tests that change fields other than the stream parameters use the overload
    // above.
    int32_t sync(const std::string& extra = "") {
        CVSyncInfo info;
        reset(info, extra);
        return sync(info);
    }
    void insert(int64_t id, const std::string& name) {
        on(ctx_, [&] {
            kitInsert("t1", {id, name});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    // Returns the t1 rows visible to ctx_. Tests address them by position and count on ascending
    // ids, so r[0] is the row with the lowest id.
    std::vector<KitRow> rows() {
        std::vector<KitRow> r;
        on(ctx_, [&] { r = kitScan("t1"); });
        return r;
    }
    // The types the server received in session n, keep-alives aside.
    Types session(int n) const { return server_.recordTypes(n); }
    static bool has(const Types& types, uint16_t type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    }

    SyncTestServer server_;
    CVSyncOutcome outcome_;
    uint8_t slot_ = 0;
};

// Two pending inserts go up and one row comes down in the same synchronisation, so t1 ends with 3
// rows. The second run, with an empty plan, shows that neither the acknowledged nor the downloaded
// rows count as pending.
TEST_P(SyncSession, UploadsPendingRowsAndAppliesTheDownload) {
    insert(1, "one");
    insert(2, "two");
    SyncPlan plan;
    plan.download[""]["t1"] = {upsert(7, "seven")};
    server_.setPlan(plan);

    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const auto uploaded = server_.committedUploads();
    ASSERT_EQ(uploaded.size(), 2u);
    EXPECT_EQ(uploaded[0].action, 1);
    EXPECT_EQ(std::get<std::string>(uploaded[1].row[1]), "two");
    EXPECT_EQ(outcome_.status.sentInserts, 2u);
    EXPECT_EQ(outcome_.status.receivedInserts, 1u);
    EXPECT_EQ(outcome_.uploadOk, 1);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(server_.lastUser(), "alice");
    EXPECT_EQ(server_.lastPassword(), "s3cret");

    // Acknowledged rows are synchronised, downloaded rows were never pending: nothing goes up again.
    server_.setPlan(SyncPlan{});
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(rows().size(), 3u);
}

TEST_P(SyncSession, ArticlePredicatesChooseTheUploadedRows) {
    cvInstallBuiltinFunctions();  // the publication row filter
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        // The article ties the table's object id to a predicate. The publication is stored and
        // committed first and then loaded, so that the synchronisation below finds it by name. Of
        // the ids 1 and 20, only 1 satisfies "id < 10".
        CVPublication p = cvPublicationAssignId(db, "ventas");
        p.articles.emplace_back(kitTable("t1")->objectId, "id < 10");
        cvDbStorePublication(db, p);
        cvCommit();
        cvDbLoadPublications(db);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    insert(1, "one");
    insert(20, "twenty");
    server_.setPlan(SyncPlan{});
    CVSyncInfo info;
    reset(info);
    info.publications = "ventas";
    ASSERT_EQ(sync(info), 0) << errorText(ctx_);
    const auto uploaded = server_.committedUploads();
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(std::get<std::string>(uploaded[0].row[1]), "one");
    // The row the predicate leaves out stays pending for the publications that take it.
    EXPECT_EQ(cvCountUploadRows(ctx_, "", 0), 1u) << errorText(ctx_);
}

TEST_P(SyncSession, RecordOrderOfPingsPreviousUploadQuestionsAndUnresetRecords) {
    CVSyncInfo info;
    reset(info);
    info.ping = 1;
    ASSERT_EQ(sync(info), 0) << errorText(ctx_);
    const Types ping = session(server_.sessions());
    // A ping sends its opening, its credentials and record 24, but none of the records that belong
    // to an upload: no sequence ids (57), no record 2 and no rows (19).
    EXPECT_TRUE(has(ping, 59) && has(ping, 34) && has(ping, 24));
    EXPECT_FALSE(has(ping, 57) || has(ping, 2) || has(ping, 19));

    // A current sequence id left by an upload whose outcome is unknown: the question comes before the upload,
    // and the sequence ids are sent again with a new current id.
    const uint8_t unknown[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Planting the id directly in the property imitates an earlier upload without an answer. The
    // server has never seen this id, so it can't confirm it, and the pending row must still go up.
    on(ctx_, [&] {
        cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, unknown, 16);
        cvCommit();
    });
    insert(1, "one");
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const Types asked = session(server_.sessions());
    const auto question = std::find(asked.begin(), asked.end(), 58);
    // Must stop the test here: the distances below mean nothing if the question was not sent.
    ASSERT_NE(question, asked.end());
    EXPECT_LT(question - asked.begin(), std::find(asked.begin(), asked.end(), 19) - asked.begin());
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 57), 2);
    EXPECT_EQ(server_.committedUploads().size(), 1u);

    // A record that was never reset is refused before anything else happens.
    const int before = server_.sessions();
    CVSyncInfo stale;
    reset(stale);
    // Clearing one field after a reset makes the record look as if cvSyncInfoInit had never run on
    // it. The unchanged session count shows that no connection was opened.
    stale.initVerify = nullptr;
    EXPECT_EQ(sync(stale), kCVErrSyncInfoInvalid);
    EXPECT_NE(errorText(ctx_).find("init_verify"), std::string::npos);
    EXPECT_EQ(server_.sessions(), before);
}

TEST_P(SyncSession, UpdatesSendTheBeforeImageFirstAndDeletesLast) {
    insert(1, "one");
    insert(2, "two");
    // Settles both rows first, so that what follows changes rows the server already has. The
    // update and the delete then have to be sent as such.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    on(ctx_, [] {
        kitDeleteWhere("t1", int64_t{1});
        kitUpdateWhere("t1", int64_t{2}, {int64_t{2}, std::string("deux")});
        kitInsert("t1", {int64_t{3}, std::string("three")});
        cvCommit();
    });
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const auto up = server_.lastUpload();
    ASSERT_EQ(up.size(), 4u);
    std::vector<int> actions;
    for (const auto& r : up)
        actions.push_back(r.action);
    // Row 2's before image (action 3) then its after image (1), the insert of 3, and the delete of 1 last.
    EXPECT_EQ(actions, (std::vector<int>{3, 1, 1, 2}));
    EXPECT_EQ(std::get<std::string>(up[0].row[1]), "two");
    EXPECT_EQ(std::get<std::string>(up[1].row[1]), "deux");
    EXPECT_EQ(std::get<int64_t>(up[3].row[0]), 1);
    // An update sends two rows but counts once: the four uploaded rows are one update (two rows),
    // one insert and one delete.
    EXPECT_EQ(outcome_.status.sentUpdates, 1u);
    EXPECT_EQ(outcome_.status.sentInserts, 1u);
    EXPECT_EQ(outcome_.status.sentDeletes, 1u);

    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
}

// Observer that changes row 1 through a second connection while the client waits for the
// acknowledgement, that is, after the row was sent and before it is settled. It acts once: it sets
// the context in the pair to null before the update, and the test checks for that null to know
// that the change really happened.
int changeRowDuringUpload(void* data, const void* raw) {
    auto* self = static_cast<std::pair<DbKitTest*, CVContext*>*>(data);
    const auto* status = static_cast<const CVSyncStatus*>(raw);
    if (status->state == kCVSyncReceivingUploadAck && self->second) {
        CVContext* other = self->second;
        self->second = nullptr;
        cvOnConnection(other, [] {
            kitUpdateWhere("t1", int64_t{1}, {int64_t{1}, std::string("changed")});
            cvCommit();
        });
    }
    return 0;
}

TEST_P(SyncSession, ARowChangedDuringTheUploadStaysPending) {
    ASSERT_EQ(sync(), 0) << errorText(ctx_);  // the server learns the table descriptions
    insert(1, "one");
    CVContext* other = newContext();
    connect(other, "sync.db");
    std::pair<DbKitTest*, CVContext*> data{this, other};
    CVSyncInfo info;
    // With block_on_observer=0 the observer is called without the engine being held, which the
    // second connection needs to do its work in the middle of the synchronisation.
    reset(info, ";block_on_observer=0");
    ASSERT_TRUE(cvSynchronize(ctx_, &info, changeRowDuringUpload, &data, &outcome_)) << errorText(ctx_);
    ASSERT_EQ(data.second, nullptr);
    ASSERT_EQ(server_.committedUploads().size(), 1u);
    EXPECT_EQ(std::get<std::string>(server_.committedUploads()[0].row[1]), "one");

    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const auto up = server_.lastUpload();
    ASSERT_FALSE(up.empty());
    // Looks at the last uploaded row because an update may send its before image first; the new
    // text comes after it in either case.
    EXPECT_EQ(std::get<std::string>(up.back().row[1]), "changed");
}

TEST_P(SyncSession, DownloadCountersAndUnchangedRows) {
    SyncPlan plan;
    plan.download[""]["t1"] = {upsert(1, "one"), upsert(2, "two"), upsert(3, "three")};
    server_.setPlan(plan);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(outcome_.status.receivedInserts, 3u);

    // One operation for each counter: row 1 arrives as it is stored (unchanged), row 2 differs
    // (update), row 3 exists (delete) and row 4 never did (missing delete). Rows 1 and 2 remain.
    plan.download[""]["t1"] = {upsert(1, "one"), upsert(2, "TWO"), removal(3), removal(4)};
    server_.setPlan(plan);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(outcome_.status.receivedUnchanged, 1u);
    EXPECT_EQ(outcome_.status.receivedUpdates, 1u);
    EXPECT_EQ(outcome_.status.receivedInserts, 0u);
    EXPECT_EQ(outcome_.status.receivedDeletes, 1u);
    EXPECT_EQ(outcome_.status.receivedMissingDeletes, 1u);
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::get<std::string>(r[1][1]), "TWO");

    // The truncate comes first and removes the 2 rows left from the step before, which is what
    // receivedTruncated reports; row 9 is then the only one.
    plan.download[""]["t1"] = {{SyncDownloadOp::truncate, {}, 0, {}}, upsert(9, "nine")};
    server_.setPlan(plan);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(outcome_.status.receivedTruncated, 2u);
    ASSERT_EQ(rows().size(), 1u);
    // Downloaded rows are never uploaded back.
    EXPECT_TRUE(server_.lastUpload().empty());
}

// The same key twice in one download is an error by default and only a warning with
// AllowDownloadDupRows=1, where the later row wins. The plan is not set again, so both runs
// download the same two rows.
TEST_P(SyncSession, DuplicateKeysInOneDownload) {
    insert(5, "local");
    SyncPlan plan;
    plan.download[""]["t1"] = {upsert(1, "first"), upsert(1, "second")};
    server_.setPlan(plan);
    EXPECT_EQ(sync(), kCVErrDuplicateKey);
    // Nothing of the failed download stays; the local row is untouched.
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(r[0][0]), 5);

    CVSyncInfo info;
    reset(info);
    info.additionalParms = "AllowDownloadDupRows=1";
    EXPECT_EQ(sync(info), kCVWarnDuplicateDownloadRow) << errorText(ctx_);
    r = rows();
    ASSERT_EQ(r.size(), 2u);
    // The rows are now 1 and 5, so r[0] is the downloaded one, holding the text of its second
    // version.
    EXPECT_EQ(std::get<std::string>(r[0][1]), "second");
}

TEST_P(SyncSession, ADroppedDownloadDiscardsEveryDownloadedRow) {
    insert(1, "one");
    SyncPlan plan;
    for (int64_t i = 100; i < 160; ++i)
        plan.download[""]["t1"].push_back(upsert(i, "row " + std::to_string(i)));
    // The names alone take 60 * 7 = 420 bytes, more than six fragments of 64, so a drop at
    // fragment 3 falls in the middle of the rows.
    plan.fragmentPayload = 64;
    plan.dropAtFragment = 3;
    server_.setPlan(plan);
    EXPECT_EQ(sync(), kCVErrCommunication);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(outcome_.partialDownloadRetained, 0);
    // The acknowledgement came before the download broke: the upload is done.
    EXPECT_EQ(outcome_.uploadOk, 1);

    // No new plan is set: the drop has been used up, and the same download now arrives whole. 1
    // local row and 60 downloaded ones make 61.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(rows().size(), 61u);
}

// The first run breaks off inside the 60 rows and keeps what it has in an uncommitted state. The
// second continues from there, and the third finds nothing to continue. The ids are compared one
// by one, because a count of 60 alone would not show a row applied twice in place of another.
TEST_P(SyncSession, AKeptPartialDownloadResumesWithNoRowTwiceOrMissing) {
    SyncPlan plan;
    for (int64_t i = 100; i < 160; ++i)
        plan.download[""]["t1"].push_back(upsert(i, "row " + std::to_string(i)));
    plan.fragmentPayload = 64;
    plan.dropAtFragment = 5;
    plan.restartToken = "token-1";
    server_.setPlan(plan);
    CVSyncInfo info;
    reset(info);
    info.keepPartialDownload = 1;
    EXPECT_EQ(sync(info), kCVErrCommunication);
    EXPECT_EQ(outcome_.partialDownloadRetained, 1);
    // The bounds prove that the line broke between the first and the last row. With none or all of
    // them received, the resume would have nothing to show.
    EXPECT_GT(outcome_.status.receivedInserts, 0u);
    EXPECT_LT(outcome_.status.receivedInserts, 60u);
    EXPECT_TRUE(rows().empty());  // not committed yet

    CVSyncInfo resume;
    reset(resume);
    // Resuming is asked for by continueDownload, and it has to work without a script version.
    resume.continueDownload = 1;
    resume.version.clear();
    ASSERT_EQ(sync(resume), 0) << errorText(ctx_);
    ASSERT_EQ(server_.resumes().size(), 1u);
    // The counter includes the rows kept from the broken run, not just those fetched now, so it
    // reaches the full 60.
    EXPECT_EQ(outcome_.status.receivedInserts, 60u);
    const auto r = rows();
    ASSERT_EQ(r.size(), 60u);
    for (int64_t i = 0; i < 60; ++i)
        EXPECT_EQ(std::get<int64_t>(r[static_cast<size_t>(i)][0]), 100 + i);

    // Nothing kept any more: resuming again is refused.
    EXPECT_EQ(sync(resume), kCVErrNoPartialDownload);
}

TEST_P(SyncSession, AConnectionLostBeforeTheAnswerIsAskedAboutNextTime) {
    insert(1, "one");
    SyncPlan plan;
    plan.dropBeforeAnswer = true;
    server_.setPlan(plan);
    EXPECT_EQ(sync(), kCVErrCommunication);
    EXPECT_EQ(server_.committedUploads().size(), 1u);

    // The server committed it: the question says so, and the row is not sent again.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(has(session(server_.sessions()), 58));
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(server_.committedUploads().size(), 1u);
}

// One server misbehaviour with the SQL code and a piece of the error text it must produce. The
// change is a plain function pointer, so the lambdas can't capture anything. An empty text is
// found in any message, which leaves only the code to be checked.
struct Mapping {
    const char* name;
    void (*change)(SyncPlan&);
    int32_t code;
    const char* text;
};

TEST_P(SyncSession, ServerAnswersMapToEngineErrors) {
    const Mapping cases[] = {
        {"auth", [](SyncPlan& p) { p.authStatus = 4, p.authValue = 7; }, kCVErrAuthFailed, "%1:4 %2:7"},
        {"server error", [](SyncPlan& p) { p.errorRecord = std::make_pair(1234, std::string("no way")); },
         kCVErrServerMessage, "[1234] no way"},
        {"protocol check", [](SyncPlan& p) { p.protocolCheck = 5; }, kCVErrProtocolCheck, ""},
        {"rejected", [](SyncPlan& p) { p.reject = true; }, kCVErrServerRejected, ""},
        {"huge row buffer",
         [](SyncPlan& p) {
             p.download[""]["t1"] = {{SyncDownloadOp::rowBuffer, {}, 0, {}, 0xFFFFFFFFu}};
         },
         kCVErrCommunication, "231"},
    };
    // The same pending row goes through all five failures. None of them may settle it or commit it
    // on the server, so the good synchronisation at the end brings the number of committed uploads
    // to exactly 1.
    insert(1, "one");
    for (const Mapping& m : cases) {
        SyncPlan plan;
        m.change(plan);
        server_.setPlan(plan);
        EXPECT_EQ(sync(), m.code) << m.name << ": " << errorText(ctx_);
        EXPECT_NE(errorText(ctx_).find(m.text), std::string::npos) << m.name << ": " << errorText(ctx_);
        EXPECT_TRUE(rows().size() == 1u) << m.name;
    }
    // None of them lost the pending row.
    server_.setPlan(SyncPlan{});
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(server_.committedUploads().size(), 1u);
}

TEST_P(SyncSession, StreamParametersNobodyUsedAreReportedButCompressionWindowsAreNot) {
    // With compression=none nothing makes use of the two window sizes, yet they must not be
    // reported. The unknown name in the next call gives the warning -1002 and appears in its text.
    EXPECT_EQ(sync(";compression=none;zlib_upload_window_size=12;zlib_download_window_size=12"), 0) << errorText(ctx_);
    EXPECT_EQ(sync(";bogus=1"), -1002);
    EXPECT_NE(errorText(ctx_).find("bogus"), std::string::npos);
}

// Asks for a stop as soon as three rows have been inserted. The observer receives the status as
// const data but answers through its stop field, hence the cast.
int stopWhileReceiving(void*, const void* raw) {
    auto* status = static_cast<CVSyncStatus*>(const_cast<void*>(raw));
    if (status->state == kCVSyncReceivingData && status->receivedInserts >= 3)
        status->stop = 1;
    return 0;
}

TEST_P(SyncSession, AnObserverStopDuringTheDownloadInterruptsAndKeepsWhatCame) {
    SyncPlan plan;
    for (int64_t i = 1; i <= 20; ++i)
        plan.download[""]["t1"].push_back(upsert(i, "r"));
    plan.restartToken = "tok";
    server_.setPlan(plan);
    CVSyncInfo info;
    // The stop depends on the observer being called while rows are coming in, so the reduction of
    // observer calls is turned off; with only 20 short rows there is little time to catch the
    // third.
    reset(info, ";reduce_observer_calls=0");
    info.keepPartialDownload = 1;
    EXPECT_FALSE(cvSynchronize(ctx_, &info, stopWhileReceiving, nullptr, &outcome_));
    EXPECT_EQ(ctx_->sqlcode, kCVErrInterrupted);
    EXPECT_EQ(outcome_.partialDownloadRetained, 1);
    EXPECT_EQ(outcome_.status.state, kCVSyncError);

    // Without resuming, the next synchronisation throws the kept rows away and downloads afresh.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(rows().size(), 20u);
}

TEST_P(SyncSession, CredentialsNeverShowInErrorsOrResults) {
    const std::string identityPassword = "id-pass-42";
    // Stores an identity password in the database, so the client has a secret of its own besides
    // the one in the sync record. The warning about unused parameters quotes parameter text, and
    // neither the value nor the internal parameter name may show there.
    on(ctx_, [&] {
        cvPropertySetBytes(kCVPropSyncIdentityPassword, kCVCategorySys,
                           reinterpret_cast<const uint8_t*>(identityPassword.data()), identityPassword.size());
        cvCommit();
    });
    EXPECT_EQ(sync(";bogus=1"), -1002);
    EXPECT_EQ(errorText(ctx_).find("id-pass"), std::string::npos);
    EXPECT_EQ(errorText(ctx_).find("_internal_identity_password"), std::string::npos);
    SyncPlan plan;
    // The server now expects a different password, so authentication fails and the failure is also
    // kept as the last result. Both places are searched for the password that was sent.
    plan.password = "other";
    server_.setPlan(plan);
    EXPECT_EQ(sync(), kCVErrAuthFailed);
    EXPECT_EQ(errorText(ctx_).find("s3cret"), std::string::npos);
    CVSyncResult last;
    on(ctx_, [&] { cvSyncResultLoad(&last, nullptr, nullptr); });
    EXPECT_EQ(std::string(last.streamErrorText).find("s3cret"), std::string::npos);
    EXPECT_EQ(last.error.sqlcode, kCVErrAuthFailed);
}

TEST_P(SyncSession, ServerNotificationQuery) {
    SyncPlan plan;
    plan.notification.emplace("hello there");
    server_.setPlan(plan);
    const std::string parameters =
        std::string("stream=") + GetParam().stream + "{host=127.0.0.1;port=" + std::to_string(server_.port()) + "}";
    char out[64] = {};
    // Goes in as the size of the buffer and comes back as the length of the text, here 17 for
    // "[news]hello there". The string is built with that length and not up to a zero byte.
    uint32_t length = sizeof out;
    bool got = false;
    on(ctx_, [&] { got = cvSyncServerNotification(parameters.c_str(), "news", "remote-9", out, &length); });
    ASSERT_TRUE(got) << errorText(ctx_);
    EXPECT_EQ(std::string(out, length), "[news]hello there");
    ASSERT_EQ(server_.notificationQueries().size(), 1u);
    EXPECT_EQ(server_.notificationQueries()[0].second, "remote-9");
}

TEST_P(SyncSession, StoredProfilesWithOverridesAndTheEngineEntry) {
    insert(1, "one");
    CVSyncInfo info;
    reset(info);
    info.version = "v-old";
    // The profile is stored with a script version and without a timeout. The override text then
    // replaces the one and adds the other for this run, in the form name=value with semicolons
    // between.
    ASSERT_TRUE(cvSetSyncProfile(ctx_, "nightly", &info)) << errorText(ctx_);
    ASSERT_TRUE(
        cvSynchronizeByProfileName(ctx_, "nightly", "ScriptVersion=v2;Stream.timeout=100", nullptr, nullptr, &outcome_))
        << errorText(ctx_);
    EXPECT_EQ(server_.committedUploads().size(), 1u);
    const Types types = session(server_.sessions());
    EXPECT_TRUE(has(types, 25));  // a timeout other than 240 is announced

    // The entry the SYNCHRONIZE statement uses: failures are posted, nothing else.
    CVRunSyncProfileFn entry = cvEngineGlobals().runSyncProfile;
    ASSERT_NE(entry, nullptr);
    // The entry's outcome is read from the context's SQL code. An empty TessaroUid is refused as
    // invalid sync information with the option named in the text, and an unknown profile has a
    // code of its own.
    entry(ctx_, "nightly", "TessaroUid=", 0xFFFFFFFFu, nullptr, nullptr);
    EXPECT_EQ(ctx_->sqlcode, kCVErrSyncInfoInvalid);
    EXPECT_NE(errorText(ctx_).find("TessaroUid"), std::string::npos);
    entry(ctx_, "missing", "", 0xFFFFFFFFu, nullptr, nullptr);
    EXPECT_EQ(ctx_->sqlcode, kCVErrProfileNotFound);
}

// Rows of t2 with their long values, by id.
std::vector<std::pair<int64_t, std::string>> documents() {
    std::vector<std::pair<int64_t, std::string>> out;
    CVTableDescriptor* t = kitTable("t2");
    CVRowBuffer row(t);
    CVTableScan scan;
    scan.Open(t, 0, 1, &row, kCVScanIndex);
    while (scan.Fetch(1)) {
        int32_t id = 0;
        std::memcpy(&id, row.ColumnData(0), 4);
        std::string text;
        if (!row.IsNull(1) && cvLongValueLength(row.ColumnData(1)) > 0) {
            CVLongValueStream value(cvCurrentDatabase()->store.get(), row.ColumnData(1), t->handle);
            if (value.OpenForRead(nullptr)) {
                text.resize(cvLongValueLength(row.ColumnData(1)));
                // First sized to the stored length to make room, then cut to what Read delivered,
                // so a short read shows up as a shorter text and not as trailing zeros.
                text.resize(value.Read(text.data(), text.size()));
                value.Close();
            }
        }
        out.emplace_back(id, text);
    }
    scan.Close();
    return out;
}

TEST_P(SyncSession, LongValuesTravelBothWays) {
    const std::string big(5000, 'x');
    on(ctx_, [&] {
        CVTableDescriptor* t = kitTable("t2");
        CVRowBuffer row(t);
        // Everything starts as null, and kitSetRow is given only the id. Column 1 is marked as
        // present by hand because its content is written by the long-value stream below and not by
        // the kit.
        row.SetAllNull(true);
        kitSetRow(row, {int64_t{1}});
        row.SetNull(1, false);
        CVLongValueStream value(cvCurrentDatabase()->store.get(), row.ColumnData(1), t->handle);
        value.Create(-1);
        value.Write(big.data(), big.size());
        // The value has to be finished before InsertRow stores the row, because the row's column
        // data is what refers to it.
        EXPECT_TRUE(value.Finish());
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        scan.InsertRow();
        scan.Close();
        cvEndStatement();
        cvCommit();
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    SyncPlan plan;
    const std::string text = "downloaded " + std::string(3000, 'y');
    plan.download[""]["t2"] = {{SyncDownloadOp::upsert, {int64_t{2}, text}, 0, {}}};
    server_.setPlan(plan);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const auto up = server_.committedUploads();
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].table, "t2");
    EXPECT_EQ(std::get<std::string>(up[0].row[1]), big);
    std::vector<std::pair<int64_t, std::string>> docs;
    on(ctx_, [&] { docs = documents(); });
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].second, big);
    EXPECT_EQ(docs[1].second, text);
}

TEST_P(SyncSession, AnIncompatibleServerIsToldSoAndTheSessionFails) {
    // Both directions of a mismatch: a server with no capabilities, and one that demands bit 2
    // while the client by default offers only bit 1. Each round empties the stored version
    // property, so that the client can't rely on what it remembers about the server.
    for (bool lacks : {true, false}) {
        SCOPED_TRACE(lacks ? "lacks what the client requires" : "requires what the client does not offer");
        on(ctx_, [] {
            cvPropertySetBytes(kCVPropQzVersion, kCVCategorySys, nullptr, 0);  // first contact again
            cvCommit();
        });
        SyncPlan plan;
        if (lacks)
            plan.capabilities = 0;
        else
            plan.requiredCapabilities = 2;
        server_.setPlan(plan);
        EXPECT_EQ(sync(), kCVErrCommunication);
        EXPECT_NE(errorText(ctx_).find("231"), std::string::npos);
        // The client closes right after its last record; the server thread may still be reading it.
        bool told = false;
        // Waits at most 500 * 10 ms = 5 seconds, and stops as soon as record 60 has been recorded.
        for (int i = 0; i < 500 && !told; ++i) {
            told = has(session(server_.sessions()), 60);
            if (!told)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(told);
    }
}

// A promised acknowledgement follows the download's outcome, failures included, except when the conversation
// itself failed (communication, authentication, an error record of the server).
TEST_P(SyncSession, TheDownloadAcknowledgementTellsTheOutcome) {
    struct Case {
        const char* what;
        void (*change)(SyncPlan&);
        int32_t code;
        uint16_t answer;  // 22 acknowledged, 23 failed, 0 none
    };
    const Case cases[] = {
        {"applied", [](SyncPlan& p) { p.download[""]["t1"] = {upsert(1, "one")}; }, 0, 22},
        {"rejected", [](SyncPlan& p) { p.reject = true; }, kCVErrServerRejected, 23},
        {"authentication", [](SyncPlan& p) { p.authStatus = 3; }, kCVErrAuthFailed, 0},
        {"server error", [](SyncPlan& p) { p.errorRecord = std::make_pair(1, std::string("x")); }, kCVErrServerMessage,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncPlan plan;
        c.change(plan);
        server_.setPlan(plan);
        CVSyncInfo info;
        reset(info);
        // Makes the client promise an acknowledgement. Checking 22 and 23 separately against the
        // expected type also covers the cases with 0, where neither may be sent.
        info.sendDownloadAck = 1;
        EXPECT_EQ(sync(info), c.code) << errorText(ctx_);
        const int n = server_.sessions();
        EXPECT_EQ(has(session(n), 22), c.answer == 22);
        EXPECT_EQ(has(session(n), 23), c.answer == 23);
        if (c.answer == 23) {
            for (const auto& r : server_.records())
                if (r.session == n && r.type == 23) {
                    // The failure record carries the SQL code of the synchronisation as its 4
                    // payload bytes, so the server learns the reason as well as the failure.
                    ASSERT_EQ(r.payload.size(), 4u);
                    int32_t code = 0;
                    std::memcpy(&code, r.payload.data(), 4);
                    EXPECT_EQ(code, c.code);
                }
        }
    }
}

TEST_P(SyncSession, ADatabaseWithoutSynchronisedTablesOnlyWarns) {
    CVContext* other = newContext();
    createDb(other, "local.db");
    on(other, [] {
        // The only table is marked as not synchronised, so the call succeeds with a warning and
        // never contacts the server.
        kitCreateTable("l1", {{"id", kCVInteger}}, {KitIndex{{0}}}, kCVTableNoSync);
        cvCommit();
    });
    CVSyncInfo info;
    reset(info);
    EXPECT_TRUE(cvSynchronize(other, &info));
    EXPECT_EQ(other->sqlcode, kCVWarnNoSyncTables);
    EXPECT_EQ(server_.sessions(), 0);
}

// Passed to the observer as its data. The code starts at 1 to mean "not tried yet" and is then
// overwritten with the SQL code of the second attempt.
struct SecondSync {
    CVContext* other;
    CVSyncInfo* info;
    int32_t code = 1;
};
// Starts a second synchronisation of the same database while the first waits for its
// acknowledgement. The check on code == 1 keeps it to one attempt if the observer is called again
// in the same state.
int syncAgainDuringTheFirst(void* data, const void* raw) {
    auto* second = static_cast<SecondSync*>(data);
    if (static_cast<const CVSyncStatus*>(raw)->state == kCVSyncReceivingUploadAck && second->code == 1) {
        cvSynchronize(second->other, second->info, nullptr, nullptr, nullptr);
        second->code = second->other->sqlcode;
    }
    return 0;
}

TEST_P(SyncSession, ASecondSynchronisationWhileOneRunsIsRefused) {
    insert(1, "one");
    CVContext* other = newContext();
    connect(other, "sync.db");
    CVSyncInfo secondInfo;
    reset(secondInfo);
    SecondSync second{other, &secondInfo};
    CVSyncInfo info;
    reset(info, ";block_on_observer=0");  // the observer runs outside the engine mutex
    ASSERT_TRUE(cvSynchronize(ctx_, &info, syncAgainDuringTheFirst, &second, &outcome_)) << errorText(ctx_);
    EXPECT_EQ(second.code, kCVErrTransactionSlotBusy);
    // The refused one left the running one alone: the row went up once and is settled.
    EXPECT_EQ(server_.committedUploads().size(), 1u);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
}

int dieAtUploadAck(void*, const void* raw) {
    if (static_cast<const CVSyncStatus*>(raw)->state == kCVSyncReceivingUploadAck)
        _exit(0);  // the request is out; nothing after it reaches the file
    return 0;
}

// A process that dies while an upload's outcome is unknown: the reopened database (recovered, as after a crash)
// still knows that, so the next synchronisation asks the server and the rows are neither lost nor sent twice.
TEST_P(SyncSession, AnUploadOfUnknownOutcomeSurvivesACrash) {
    struct Case {
        const char* what;
        bool dieAfterRequest;  // else the server drops the connection and the session ends first
    };
    // Runs on through both rounds: the first uses ids 1 and 2, the second 3 and 4. The server's
    // committed uploads add up in the same way, so id - 1 is the expected total after each round.
    int64_t id = 1;
    for (const Case& c : {Case{"dropped before the acknowledgement", false}, Case{"killed after the request", true}}) {
        SCOPED_TRACE(c.what);
        const int64_t first = id;
        insert(id++, "a");
        insert(id++, "b");
        SyncPlan plan;
        plan.dropBeforeAnswer = !c.dieAfterRequest;
        server_.setPlan(plan);
        // The parent lets go of the database before the fork, so the child opens the file on its
        // own and is the only one to leave it unclosed.
        cvDisconnect(ctx_, slot_);

        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // After fork only the calling thread exists in the child; the server's threads go on
            // in the parent, and the child reaches them over the network. It registers its own
            // context instead of using the inherited ctx_.
            CVContext child;
            cvRegisterContext(&child);
            cvConnect(&child, dbf("sync.db").c_str(), nullptr, nullptr, nullptr);
            CVSyncInfo info;
            reset(info);
            cvSynchronize(&child, &info, c.dieAfterRequest ? dieAtUploadAck : nullptr, nullptr, nullptr);
            // The exit status tells the parent whether the child ended as planned: 0 for the
            // communication error of the dropped case, and 0 from the observer in the killed case.
            // If the observer were never called, the synchronisation would come back without that
            // error and the status would be 1.
            _exit(child.sqlcode == kCVErrCommunication ? 0 : 1);  // no close, as in a crash
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The server may still be reading the request of the dead process.
        for (int i = 0; i < 500 && server_.committedUploads().size() < static_cast<size_t>(id - 1); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server_.committedUploads().size(), static_cast<size_t>(id - 1));
        // The file still says "open", which proves that it was not closed in an orderly way and
        // that the next connect has to recover it.
        EXPECT_EQ(fileState("sync.db"), kCVStateOpen);

        slot_ = connect(ctx_, "sync.db");  // through recovery
        uint8_t unknown = 0;
        on(ctx_, [&] { unknown = cvCurrentDatabase()->uploadUnknown; });
        EXPECT_EQ(unknown, 1);

        server_.setPlan(SyncPlan{});
        ASSERT_EQ(sync(), 0) << errorText(ctx_);
        EXPECT_TRUE(server_.lastUpload().empty());
        on(ctx_, [&] { unknown = cvCurrentDatabase()->uploadUnknown; });
        EXPECT_EQ(unknown, 0);
        const auto up = server_.committedUploads();
        // Exactly one commit for each id rules out both a lost row (0) and one sent twice (2).
        for (int64_t k = first; k < id; ++k)
            EXPECT_EQ(
                std::count_if(up.begin(), up.end(), [&](const auto& r) { return std::get<int64_t>(r.row[0]) == k; }), 1)
                << "row " << k;
        EXPECT_EQ(rows().size(), static_cast<size_t>(id - 1));
    }
    // Settled rows stay settled.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
}

// Downloaded points are checked before they are stored: a sound point, with the spatial reference its column
// declares. A download with one bad point is discarded whole.
TEST_P(SyncSession, DownloadedPointsMustBeSoundAndCarryTheirColumnsSpatialReference) {
    cvInstallBuiltinFunctions();  // the point codec
    using testsupport::SyncPoint;
    const SyncPoint anyPlace{0, 5e6, -5e6}, barcelona{4326, 2.17, 41.38};
    // Builds a t3 row with its two points; an empty SyncValue stands for a null in that column.
    auto point = [](int64_t id, testsupport::SyncValue anywhere, testsupport::SyncValue wgs) {
        return SyncDownloadOp{SyncDownloadOp::upsert, {id, anywhere, wgs}, 0, {}};
    };
    SyncPlan good;
    good.download[""]["t3"] = {point(1, anyPlace, barcelona), point(2, barcelona, {}), point(3, {}, {})};
    server_.setPlan(good);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    std::vector<KitRow> stored;
    on(ctx_, [&] { stored = kitScan("t3"); });
    ASSERT_EQ(stored.size(), 3u);
    // The scan gives a point as a 64-bit integer whose low 32 bits are the spatial reference; the
    // cast keeps just those.
    auto srid = [](const KitValue& v) { return static_cast<int32_t>(std::get<int64_t>(v)); };
    EXPECT_EQ(srid(stored[0][1]), 0);
    EXPECT_EQ(srid(stored[0][2]), 4326);
    EXPECT_EQ(srid(stored[1][1]), 4326);  // a column of any reference takes 4326 too

    struct Case {
        const char* what;
        testsupport::SyncValue anywhere, wgs;
        const char* column;
    };
    // Each case spoils one point and names the column the error text has to mention. The bad row
    // 11 follows a sound row 10, so the unchanged count of 3 shows that a row already accepted is
    // taken back as well.
    const Case cases[] = {
        {"another reference than the column's", anyPlace, SyncPoint{0, 2.17, 41.38}, "wgs"},
        {"a longitude beyond 180 degrees", anyPlace, SyncPoint{4326, 200, 41.38}, "wgs"},
        {"coordinates beyond the planar range", SyncPoint{0, 6e7, 0}, {}, "anywhere"},
        {"a reference below -1", SyncPoint{-2, 1, 1}, {}, "anywhere"},
        {"not the length of a point", SyncPoint{0, 0, 0, 5}, {}, "anywhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncPlan plan;
        plan.download[""]["t3"] = {point(10, anyPlace, barcelona), point(11, c.anywhere, c.wgs)};
        server_.setPlan(plan);
        EXPECT_EQ(sync(), kCVErrBadSpatialValue);
        EXPECT_NE(errorText(ctx_).find(c.column), std::string::npos) << errorText(ctx_);
        on(ctx_, [&] { stored = kitScan("t3"); });
        EXPECT_EQ(stored.size(), 3u);  // row 10 went with the rest of the download
    }
}

// Gives the sync client its usual capability masks back however the test ends.
struct CapabilityOffer {
    // Has to be held in a named variable for the length of the test. As a temporary it would
    // restore the masks at once.
    CapabilityOffer(uint64_t offerable) { cvSetSyncCapabilities(1, offerable); }
    ~CapabilityOffer() { cvSetSyncCapabilities(1, 1); }
};

// Collects the masks of a session's type-59 records in the order received. Only the long form of
// that record begins with an 8-byte mask, so shorter payloads are passed over. The bytes are
// lowest first and are put together from index 7 down: 03 00 00 00 00 00 00 00 gives 3.
std::vector<uint64_t> offeredMasks(const SyncTestServer& server, int session) {
    std::vector<uint64_t> masks;
    for (const auto& r : server.records())
        if (r.session == session && r.type == 59 && r.payload.size() >= 8) {
            uint64_t m = 0;
            for (int i = 7; i >= 0; --i)
                m = m << 8 | r.payload[static_cast<size_t>(i)];
            masks.push_back(m);
        }
    return masks;
}

TEST_P(SyncSession, AServerLackingAnOfferedCapabilityGetsTheExchangeAgainWithTheSmallerOffer) {
    CapabilityOffer offer(3);
    on(ctx_, [] {
        // The remembered value 3 makes the client expect both capabilities, while the server now
        // has only 1. It learns that from the answer, after the upload has already gone out with
        // the larger offer.
        cvPropertySetInt64(kCVPropQzVersion, kCVCategorySys, 3);  // what the server had last time
        cvCommit();
    });
    insert(1, "one");
    SyncPlan plan;
    plan.capabilities = 1;
    plan.capabilitiesInAnswer = true;
    plan.download[""]["t1"] = {upsert(7, "seven")};
    server_.setPlan(plan);
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    // Both offers appear in the same session, so the exchange is repeated on the connection that
    // is already open. The smaller value is then stored, and the next synchronisation offers just
    // 1.
    EXPECT_EQ(offeredMasks(server_, server_.sessions()), (std::vector<uint64_t>{3, 1}));
    uint64_t stored = 0;
    on(ctx_, [&] { cvPropertyGetInt64(kCVPropQzVersion, kCVCategorySys, &stored); });
    EXPECT_EQ(stored, 1u);
    // The first exchange was finished before the second began: its upload was acknowledged (the second had
    // nothing to send) and its download committed (the second found the row already there).
    EXPECT_EQ(server_.committedUploads().size(), 1u);
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(outcome_.status.receivedInserts, 1u);
    EXPECT_EQ(outcome_.status.receivedUnchanged, 1u);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(cvCountUploadRows(ctx_, "", 0), 0u) << errorText(ctx_);

    // Now the offer fits the server from the start.
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_EQ(offeredMasks(server_, server_.sessions()), (std::vector<uint64_t>{1}));
}

TEST_P(SyncSession, OtherConnectionsWorkWhileTheSynchronisationWaitsUnlessConcurrencyIsDisabled) {
    CVContext* other = newContext();
    connect(other, "sync.db");
    int64_t id = 100;
    // The disabled round must come first: the row written "meanwhile" in the default round is then
    // still pending after the loop, where the last synchronisation has to pick it up.
    for (bool disabled : {true, false}) {
        SCOPED_TRACE(disabled ? "DisableConcurrency" : "default");
        insert(id++, "before");
        auto hold = std::make_shared<testsupport::SyncHold>();
        SyncPlan plan;
        plan.hold = hold;
        server_.setPlan(plan);
        CVSyncInfo info;
        reset(info);
        if (disabled)
            info.additionalParms = "DisableConcurrency=1";
        int32_t code = 1;
        // Runs on a thread of its own because the server holds its answer until release(). Until
        // join() only EXPECT checks are used: an ASSERT would leave the test with the thread still
        // joinable, which ends the process.
        std::thread syncing([&] {
            cvSynchronize(ctx_, &info, nullptr, nullptr, &outcome_);
            code = ctx_->sqlcode;
        });
        hold->waitArrived();  // the request is out and the client waits for the answer
        if (disabled) {
            // The synchronising thread keeps the engine: another connection could not even enter.
            CVRecursiveMutex& engine = cvEngineGlobals().engineMutex->mutex;
            // The mutex is recursive and would let its owner in again, so this probe is meaningful
            // only because it comes from a thread other than the synchronising one.
            const bool free = engine.try_lock();
            if (free)
                engine.unlock();
            EXPECT_FALSE(free);
        } else {
            EXPECT_EQ(on(other,
                         [&] {
                             kitInsert("t1", {id++, "meanwhile"});
                             cvCommit();
                         }),
                      0)
                << errorText(other);
        }
        hold->release();
        syncing.join();
        EXPECT_EQ(code, 0) << errorText(ctx_);
    }
    // The row written while the first one waited is pending and goes up with the next synchronisation.
    server_.setPlan(SyncPlan{});
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    const auto up = server_.lastUpload();
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(std::get<std::string>(up[0].row[1]), "meanwhile");
}

// Connects the observer with the server's hold. The observer either releases the server or
// requests a stop, depending on the flag; waits counts the calls made with waiting set.
struct WaitWatch {
    std::shared_ptr<testsupport::SyncHold> hold;
    bool stop = false;
    std::atomic<int> waits{0};
};
int watchTheWait(void* data, const void* raw) {
    auto* watch = static_cast<WaitWatch*>(data);
    auto* status = static_cast<CVSyncStatus*>(const_cast<void*>(raw));
    // The count goes up only for calls with waiting set to 1, because the second condition is not
    // evaluated otherwise. Only the first such call acts; the later ones are merely counted.
    if (status->waiting != 1 || watch->waits++ > 0)
        return 0;
    // Progress only: the state stays that of the step that waits (the request goes out over HTTP, the answer is
    // read over TCP).
    EXPECT_TRUE(status->state == kCVSyncFinishingUpload || status->state == kCVSyncReceivingUploadAck) << status->state;
    if (watch->stop)
        status->stop = 1;
    else
        watch->hold->release();
    return 0;
}

// While the client waits for the server, the database's stream environment calls the observer with waiting set;
// a stop request there ends the wait.
TEST_P(SyncSession, TheObserverHearsFromNetworkWaitsAndCanEndThem) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "released");
        WaitWatch watch;
        watch.hold = std::make_shared<testsupport::SyncHold>();
        watch.stop = stop;
        SyncPlan plan;
        plan.hold = watch.hold;
        server_.setPlan(plan);
        CVSyncInfo info;
        reset(info);
        // Nothing else lets the server go on during this call, so it comes back only if the
        // observer really is called while the client waits.
        cvSynchronize(ctx_, &info, watchTheWait, &watch, &outcome_);
        watch.hold->release();  // the stopped case leaves the server waiting
        EXPECT_EQ(ctx_->sqlcode, stop ? kCVErrInterrupted : 0) << errorText(ctx_);
        EXPECT_GE(watch.waits.load(), 1);
    }
}

TEST_P(SyncSession, EachDatabaseKeepsOneStreamEnvironmentFreeBetweenSynchronisations) {
    server_.setPlan(SyncPlan{});
    auto environment = [&](CVContext* c) {
        CVSyncStreamEnv* env = nullptr;
        on(c, [&] { env = static_cast<CVSyncStreamEnv*>(cvCurrentDatabase()->syncHook); });
        return env;
    };
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    // The pointer is kept to see whether later synchronisations use the same environment,
    // including one that fails to connect.
    CVSyncStreamEnv* first = environment(ctx_);
    ASSERT_NE(first, nullptr);
    // Unbound and clear between synchronisations, also after a failed one.
    EXPECT_EQ(first->allocator.wait, nullptr);
    EXPECT_EQ(sync(";port=1"), kCVErrCommunication);
    EXPECT_EQ(environment(ctx_), first);
    EXPECT_FALSE(first->error.IsSet());
    EXPECT_EQ(sync(), 0) << errorText(ctx_);

    // The first database is still open while the second synchronises, so two different addresses
    // really mean two environments.
    CVContext* other = newContext();
    const uint8_t otherSlot = createDb(other, "second.db");
    on(other, [] {
        kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {KitIndex{{0}}});
        cvCommit();
    });
    CVSyncInfo info;
    reset(info);
    ASSERT_TRUE(cvSynchronize(other, &info)) << errorText(other);
    CVSyncStreamEnv* second = environment(other);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Closing the database releases its environment (the sanitizer's leak check sees it otherwise).
    cvDisconnect(other, otherSlot);
}

// The environment a synchronisation gives a database belongs to that database, also when it is never closed
// (still open as the process ends) or its close finds no store: the leak check at exit shows one left behind.
TEST(SyncStreamEnvironment, GoesWithItsDatabaseWhenTheDatabaseIsNotClosed) {
    // In both rounds destroying the CVDatabase object has to release the environment. With
    // closeWithoutStore, cvDbClose runs first on a database that was never given a store.
    for (bool closeWithoutStore : {false, true}) {
        SCOPED_TRACE(closeWithoutStore ? "closed without a store" : "never closed");
        auto db = std::make_unique<CVDatabase>();
        CVSyncStreamEnv* env = cvSyncEnvironment(db.get());
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(cvSyncEnvironment(db.get()), env);
        // The text gives the environment memory of its own, so a leak check also notices if only
        // the environment itself were released and not what its error block holds.
        env->error.SetWithText(kCVStreamErrRange, "a parameter text long enough to need its own allocation");
        if (closeWithoutStore)
            cvDbClose(db.get());
        db.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncSession,
                         ::testing::Values(Transport{SyncTestServer::Transport::tcp, "tcpip"},
                                           Transport{SyncTestServer::Transport::http, "http"}),
                         [](const auto& info) { return std::string(info.param.stream); });

}  // namespace
