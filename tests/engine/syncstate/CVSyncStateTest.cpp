// The records kept between synchronisations, stored profiles, and the small entries around a
// synchronisation, on a real database file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/sync/CVSyncInfo.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/kit/DbKit.h"

namespace {

// Checks what the engine keeps in its database about synchronisations by writing through one call
// and reading back through another. Engine work that needs a current request runs inside on(ctx_,
// ...), while the calls that take ctx_ themselves are made directly. The outcome is then read from
// ctx_, as sqlcode or as error text with its numbered parameters. SetUp creates state.db through
// the base fixture, so the tests share a connection context but no records. Commit matters where a
// record has to outlive its connection.
class SyncStateTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "state.db");
    }
    // Commits the work of a request (the property writes end their statement).
    void Commit() {
        on(ctx_, [] { cvCommit(); });
    }
};

TEST_F(SyncStateTest, TheResultIsAbsentBeforeAnySynchronisationAndSurvivesAReopen) {
    // Having no stored result is an answer, not an error: the call returns false and leaves
    // sqlcode at 0.
    CVSyncResult result;
    EXPECT_FALSE(cvReadLastSyncResult(ctx_, &result));
    EXPECT_EQ(ctx_->sqlcode, 0);

    on(ctx_, [] {
        CVSyncResult r;
        // The letters in "dsd" give the types of the arguments that follow, number, text, number,
        // and these return as %1:7, %2:host and %3:-2 in the error string checked after the
        // reload.
        r.error.Format(kCVErrCommunication, "dsd", 7, "host", -2);
        r.streamErrorCode = -7;
        std::strcpy(r.streamErrorText, "refused");
        r.uploadOk = 1;
        r.authStatus = 1000;
        r.authValue = -5;
        r.partialDownloadRetained = 1;
        r.sentInserts = 3;
        r.receivedIgnoredUpdates = 4;
        // The largest 32-bit count, which would come back changed if the stored form were signed
        // or narrower.
        r.receivedTruncateDeletes = 0xFFFFFFFF;
        std::string info(1200, 'i');
        EXPECT_TRUE(cvSyncResultStore(r, &info));
    });
    // Commits before the disconnect, so that the reload does not depend on what closing a
    // connection does with open work.
    Commit();
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    connect(ctx_, "state.db");
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);

    on(ctx_, [] {
        CVSyncResult r;
        std::string info;
        bool isNull = true;
        ASSERT_TRUE(cvSyncResultLoad(&r, &info, &isNull));
        EXPECT_EQ(r.error.sqlcode, kCVErrCommunication);
        char text[120];
        cvErrorGetString(&r.error, text, sizeof text);
        EXPECT_STREQ(text, "-1305 (TESSARO_COMMUNICATIONS_ERROR) %1:7 %2:host %3:-2");
        EXPECT_EQ(r.streamErrorCode, -7);
        EXPECT_STREQ(r.streamErrorText, "refused");
        EXPECT_EQ(r.uploadOk, 1);
        EXPECT_EQ(r.authStatus, 1000);
        EXPECT_EQ(r.authValue, -5);
        EXPECT_EQ(r.sentInserts, 3u);
        EXPECT_EQ(r.receivedIgnoredUpdates, 4u);
        EXPECT_EQ(r.receivedTruncateDeletes, 0xFFFFFFFFu);
        EXPECT_FALSE(isNull);
        // The expected length is the limit and not the 1200 characters stored, so a limit raised
        // above 1200 would need a longer text in the first block.
        EXPECT_EQ(info.size(), kCVAuthInfoMax);

        // Stores the loaded record again without a text. The second load reuses info, which still
        // holds the old characters, so only isNull tells that the text is absent.
        EXPECT_TRUE(cvSyncResultStore(r, nullptr));
        ASSERT_TRUE(cvSyncResultLoad(&r, &info, &isNull));
        EXPECT_TRUE(isNull) << "no text given: a NULL text";
    });
}

TEST_F(SyncStateTest, DiscardingAKeptPartialDownloadClearsBothRecords) {
    on(ctx_, [] {
        // With no state stored there is nothing to discard, and the call returns false.
        EXPECT_FALSE(cvReadSyncState(true, nullptr));
        CVRestartState s;
        s.partialDownloadKept = 1;
        s.client7 = 9;
        s.checkpointStore = 1;
        s.rowId = 77;
        s.clientId[15] = 0xAB;
        s.clientText = "kept";
        EXPECT_TRUE(cvSyncStateStore(s));
        CVSyncResult r;
        r.partialDownloadRetained = 1;
        r.sentBytes = 12;
        EXPECT_TRUE(cvSyncResultStore(r, nullptr));

        uint8_t checkpoint = 0;
        // Passing false only looks: it reports the kept download and its checkpointStore value and
        // changes nothing, which is why the discarding call after it still finds the download.
        EXPECT_TRUE(cvReadSyncState(false, &checkpoint));
        EXPECT_EQ(checkpoint, 1);
        // Passing true returns whether a download was kept before the call and then discards it,
        // so the next look returns false.
        EXPECT_TRUE(cvReadSyncState(true, nullptr));
        EXPECT_FALSE(cvReadSyncState(false, nullptr));

        CVRestartState back;
        ASSERT_TRUE(cvSyncStateLoad(&back));
        // Discarding resets only the fields that describe the kept download. The row id and the
        // client's identity must survive, as must the byte count in the result record.
        EXPECT_EQ(back.partialDownloadKept, 0);
        EXPECT_EQ(back.client7, 0);
        EXPECT_EQ(back.rowId, 77u);
        EXPECT_EQ(back.clientId[15], 0xAB);
        EXPECT_EQ(back.clientText.value_or("none"), "kept");
        bool isNull = false;
        ASSERT_TRUE(cvSyncResultLoad(&r, nullptr, &isNull));
        EXPECT_EQ(r.partialDownloadRetained, 0);
        EXPECT_EQ(r.sentBytes, 12u);
        EXPECT_TRUE(isNull);
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SyncStateTest, StoredProfilesKeepTheirTextAndShowNoPassword) {
    on(ctx_, [&] {
        CVSyncProfileStore store(cvCurrentDatabase());
        // The text has one password at the top level and one inside the braces of Stream, so
        // masking is tested at both depths.
        const std::string text =
            "TessaroUid=u;TessaroPwd=secret;ScriptVersion=v;Stream=http{host=h;identity_password=ip};";
        EXPECT_TRUE(store.Create("p1", text));
        EXPECT_TRUE(store.Find("p1"));
        EXPECT_EQ(store.ReadText("p1").value_or(""), text) << "the stored form keeps the text as given";
        EXPECT_EQ(store.OptionValue("p1", "TessaroPwd", 0, false).value_or(""), "***");
        EXPECT_EQ(store.OptionValue("p1", "", 0, true).value_or(""),
                  "TessaroUid=u;TessaroPwd=***;ScriptVersion=v;Stream=http{host=h;identity_password=***};");
        // A dotted name reaches an option nested in braces.
        EXPECT_EQ(store.OptionValue("p1", "Stream.host", 0, false).value_or(""), "h");

        // An option merged with no value is removed, and a dotted name replaces one nested value
        // in place: ScriptVersion disappears, host turns from h to g, and the neighbouring
        // identity_password stays.
        EXPECT_TRUE(store.Merge("p1", "ScriptVersion=;Stream.host=g"));
        EXPECT_EQ(store.ReadText("p1").value_or(""),
                  "TessaroUid=u;TessaroPwd=secret;Stream=http{host=g;identity_password=ip};");
        // Without a profile to start from, the merge result is just the given options, closed with
        // a semicolon.
        EXPECT_EQ(store.MergedText(std::nullopt, "TessaroUid=x").value_or(""), "TessaroUid=x;");

        EXPECT_TRUE(store.Update("ghost", "TessaroUid=u;"));
        EXPECT_FALSE(store.Find("ghost")) << "updating an unknown profile creates nothing";
        EXPECT_TRUE(store.Drop("p1"));
        EXPECT_FALSE(store.Find("p1"));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);

    // Failing calls get separate requests, so that the error read after each block belongs to that
    // block.
    on(ctx_, [&] {
        CVSyncProfileStore store(cvCurrentDatabase());
        EXPECT_FALSE(store.ReadText("nope").has_value());
    });
    EXPECT_EQ(errorText(ctx_), "-1217 (ERROR) %1:nope");
    on(ctx_, [&] {
        CVSyncProfileStore store(cvCurrentDatabase());
        // The error carries the profile name and the option that was not accepted.
        EXPECT_FALSE(store.Create("bad", "TessaroUid=u;Bogus=1"));
        EXPECT_FALSE(store.Find("bad")) << "an invalid text stores nothing";
    });
    EXPECT_EQ(errorText(ctx_), "-1224 (ERROR) %1:bad %2:Bogus");
    on(ctx_, [&] {
        CVSyncProfileStore store(cvCurrentDatabase());
        EXPECT_TRUE(store.Create("twice", "TessaroUid=u;"));
        EXPECT_FALSE(store.Create("twice", "TessaroUid=v;"));
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrDuplicateKey);
}

TEST_F(SyncStateTest, RemovingAllProfilesLeavesOtherCatalogRows) {
    on(ctx_, [&] {
        // Puts an unrelated table in the catalog, to be found again once the profiles are gone.
        kitCreateTable("T", {{"id", kCVInteger}}, {KitIndex{{0}}});
        CVSyncProfileStore store(cvCurrentDatabase());
        EXPECT_TRUE(store.Create("b", "TessaroUid=u;"));
        EXPECT_TRUE(store.Create("a", "TessaroUid=v;"));
        // Created as b then a but listed as a, b: the names come back sorted, not in order of
        // creation.
        EXPECT_EQ(store.Names(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(store.RemoveAll(), 2u);
        EXPECT_TRUE(store.Names().empty());
        EXPECT_NE(kitTable("T"), nullptr);
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SyncStateTest, StoppingTheUploadOfDeletionsTwiceReturnsFalseTheSecondTime) {
    EXPECT_TRUE(cvStopSynchronizationDelete(ctx_));
    EXPECT_FALSE(cvStopSynchronizationDelete(ctx_));
    // Starting again makes the next stop a real change, so it returns true like the first.
    EXPECT_TRUE(cvStartSynchronizationDelete(ctx_));
    EXPECT_TRUE(cvStopSynchronizationDelete(ctx_));
}

TEST_F(SyncStateTest, LastDownloadTimeOfOnePublication) {
    CVDownloadTime t;
    // A publication never downloaded is no failure: the call succeeds and gives
    // kCVNeverDownloadedMinutes.
    EXPECT_TRUE(cvGetLastDownloadTime(ctx_, "", &t)) << errorText(ctx_);
    EXPECT_EQ(t.minutes, kCVNeverDownloadedMinutes);
    on(ctx_, [] {
        // The first member is minutes and the last is zone, as the checks for 1000000000 and 60
        // show.
        CVDownloadTime now{1000000000, 5, 60};
        EXPECT_TRUE(cvDbSetLastDownloadTime(cvCurrentDatabase(), 1, now));
    });
    EXPECT_TRUE(cvGetLastDownloadTime(ctx_, "", &t));
    EXPECT_EQ(t.minutes, 1000000000u);
    EXPECT_EQ(t.zone, 60);
    // A pattern is refused with an error of its own, because the call has room for one time only.
    EXPECT_FALSE(cvGetLastDownloadTime(ctx_, "*", &t));
    EXPECT_EQ(ctx_->sqlcode, kCVErrOnePublicationWanted);
    EXPECT_TRUE(cvResetLastDownloadTime(ctx_, ""));
    EXPECT_TRUE(cvGetLastDownloadTime(ctx_, "", &t));
    EXPECT_EQ(t.minutes, kCVNeverDownloadedMinutes);
}

TEST_F(SyncStateTest, StreamFailuresInTheErrorBlock) {
    on(ctx_, [] { cvReportStreamError(218, "x", 0); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrInterrupted) << "a cancelled stream is an interruption";
    // A text of 100 characters goes in beside the code, and parameter 1 must still read as the
    // code alone.
    std::string longText(100, 'p');
    on(ctx_, [&] { cvReportStreamError(12, longText.c_str(), 61); });
    CVError block;
    // The parameters are read from a copy of the context's error, as cvErrorGetParameter takes a
    // CVError.
    block.CopyFromContext(ctx_);
    char parm[100];
    EXPECT_EQ(block.sqlcode, kCVErrCommunication);
    cvErrorGetParameter(&block, 1, parm, sizeof parm);
    EXPECT_STREQ(parm, "12");
}

}  // namespace
