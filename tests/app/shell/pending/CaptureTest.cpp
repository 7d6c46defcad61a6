// The error capture against the loopback synchronisation server (a CMKT database of the test's own), the
// synchronisation logger and the status container.
#include <gtest/gtest.h>

#include "CmktTestPackage.h"
#include "PendingFixture.h"
#include "app/shell/XoCapturaErrores.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoStatusContainer.h"
#include "app/shell/XoSyncListener.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "packages/support/PackageSyncSupport.h"

namespace app::testing {
namespace {

using namespace cmkt;

// Exercises four separate pieces: the error capture, its stack trace, the listener that logs
// synchronisation states and the screen of pending entities. The capture tests run against a
// loopback server and judge a message by what was uploaded, by the number of sessions and by the
// rows left in the local log table. The other tests need no database and read captured log lines
// or the cells of the screen directly. These table names are handed to the base fixture when
// CaptureTest is constructed.
const std::vector<std::string> kSystemTables = {"cmkt_1_0_packageproperties", "cmkt_1_0_keygenerator",
                                                "cmkt_1_0_logrecordimpl", "cmkt_1_0_operationreplay",
                                                "zyr_sis_subscription"};

class CaptureTest : public packagetest::PackageSyncFixture<packagetest::PackageFixture<ZYR_CMKTCMKTDB>> {
  protected:
    CaptureTest() : PackageSyncFixture(kSystemTables) {}
    void SetUp() override {
        PackageSyncFixture::SetUp();
        // The server's answer to "system": the protocol version the package expects.
        testsupport::SyncPlan plan;
        plan.download["system"]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", std::string("4")}}),
             0,
             {}});
        server_->setPlan(plan);
    }
    // Decodes the uploads the server has committed and keeps only the log records, so other
    // replayed operations cannot disturb the counts.
    std::vector<packagetest::ReplayRecord> sentRecords() {
        std::vector<packagetest::ReplayRecord> out;
        for (const auto& r : packagetest::replayRecords(*db_, server_->committedUploads()))
            if (r.component == "CMKT.LogRecordImpl_rs")
                out.push_back(r);
        return out;
    }
    CapturedLines lines_;
};

TEST_F(CaptureTest, AMessageIsRecordedAndSentAtOnce) {
    XoCapturaErrores::guardarStackTrace(u"Fallo al leer la agenda");
    const auto records = sentRecords();
    // Stops here on a wrong count, since the next line reads the first record; the session count
    // is printed to show whether a synchronisation took place.
    ASSERT_EQ(records.size(), 1u) << server_->sessions();
    const std::string& p = records[0].parametersText;
    for (const char* part : {"Fallo al leer la agenda", "KolvaEt_APP_IOS", "\"KolvaEt\"", "500"})
        EXPECT_NE(p.find(part), std::string::npos) << part << " in " << p;
    EXPECT_EQ(server_->sessions(), 1) << "one synchronisation of the system group";
}

TEST_F(CaptureTest, MessagesThatAreNotRecorded) {
    // No message at all, the phrase within a longer text, and the phrase alone. The middle case
    // shows that the text need not match exactly to be left out.
    for (const std::optional<std::u16string>& message :
         {std::optional<std::u16string>(), std::optional<std::u16string>(u"Object Does Not Exist: 22400"),
          std::optional<std::u16string>(u"Does Not Exist")}) {
        XoCapturaErrores::guardarStackTrace(message);
    }
    EXPECT_EQ(server_->sessions(), 0);
    // With no session either, this shows that the message was dropped altogether, not stored
    // locally for a later synchronisation.
    EXPECT_EQ(column(u"select count(*) from \"cmkt_1_0_logrecordimpl\""), std::vector<std::u16string>{u"0"});
}

TEST_F(CaptureTest, AFailureIsLoggedNotRaised) {
    // With the server stopped the synchronisation cannot succeed. The capture is itself called on
    // errors, so it must end in a single log line and not throw a second error at its caller.
    server_->stop();
    EXPECT_NO_THROW(XoCapturaErrores::guardarStackTrace(u"sin servidor"));
    const auto logged = lines_.containing("Excepcion ");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("[ERROR]"), std::string::npos) << logged[0];
}

TEST(CaptureStackTest, FramesFourToEight) {
    struct Deep {
        static std::vector<std::u16string> at(int depth) {
            return depth == 0 ? XoCapturaErrores::backtrace() : at(depth - 1);
        }
    };
    // The recursion enters at() 13 times, for depths 12 down to 0, so the stack is deep enough to
    // have all the frames from 4 to 8, which are 8 - 4 + 1 = 5.
    EXPECT_EQ(Deep::at(12).size(), 5u);
}

TEST(SyncListenerTest, StateNames) {
    struct Case {
        int32_t state;
        const char* name;
    };
    // 13 is the highest state here with a name of its own; 14 lies just past it, and 999 and -1
    // lie far above and below, so a name table read without a range check would fail on them.
    const Case cases[] = {{0, "SYNC_STATE_NONE"},
                          {4, "SYNC_STATE_SENDING_TABLE"},
                          {7, "SYNC_STATE_RECEIVING_UPLOAD_ACK"},
                          {13, "SYNC_STATE_DONE"},
                          {14, "DEFAULT"},
                          {999, "DEFAULT"},
                          {-1, "DEFAULT"}};
    // The level is shared by the whole process, so it is kept here and put back at the end for the
    // tests that follow.
    const int32_t level = MBOLogger::level();
    MBOLogger::setLogLevel(5);
    CapturedLines lines;
    XoSyncListener listener;
    for (const Case& c : cases) {
        lines.clear();
        auto info = std::make_shared<ZYRSyncStatusInfo>();
        info->setState(c.state);
        listener.onGetSyncStatusChange(info);
        const auto seen = lines.lines();
        ASSERT_EQ(seen.size(), 1u) << c.state;
        EXPECT_NE(seen[0].find("[DEBUG]"), std::string::npos) << seen[0];
        // Takes the text after the last space, so the whole name is compared and a longer name
        // containing it would not pass.
        EXPECT_EQ(seen[0].substr(seen[0].rfind(' ') + 1), c.name) << seen[0];
    }
    // Below DEBUG nothing is written.
    MBOLogger::setLogLevel(4);
    lines.clear();
    listener.onGetSyncStatusChange(std::make_shared<ZYRSyncStatusInfo>());
    EXPECT_TRUE(lines.lines().empty());
    MBOLogger::setLogLevel(level);
}

TEST(StatusContainerTest, RowsPerEntityOrOneSayingThereAreNone) {
    // An empty map still gives one row, which carries the message and no detail, so the table is
    // not blank.
    XoStatusContainer empty({});
    empty.viewDidLoad();
    EXPECT_EQ(empty.numberOfSections(), 1);
    ASSERT_EQ(empty.numberOfRowsInSection(0), 1);
    EXPECT_EQ(empty.cellForRow(0).title, u"No existen MBOs con operaciones pendientes");
    EXPECT_FALSE(empty.cellForRow(0).detail);
    EXPECT_EQ(empty.preferredContentSize(), (ui::Size{400, 400}));

    XoStatusContainer::Datos datos;
    // TASK is put in first but appears second: the rows follow the order of the keys, not of
    // insertion. The detail is the number of objects under the key, so the two activities give
    // "ACTVT_ACTIVE 2".
    datos[u"TASK"] = {platform::box(std::u16string(u"T1"))};
    datos[u"ACTVT_ACTIVE"] = {platform::box(std::u16string(u"A1")), platform::box(std::u16string(u"A2"))};
    XoStatusContainer container(datos);
    container.viewDidLoad();
    ASSERT_EQ(container.numberOfRowsInSection(0), 2);
    const auto first = container.cellForRow(0);
    const auto second = container.cellForRow(1);
    EXPECT_EQ(first.title + u" " + first.detail.value_or(u"-"), u"ACTVT_ACTIVE 2");
    EXPECT_EQ(second.title + u" " + second.detail.value_or(u"-"), u"TASK 1");
    EXPECT_EQ(first.font.size, 20);
    EXPECT_EQ(first.titleColor, XoColorSelector::colorForTitles());
    container.viewDidUnload();
    // Unloading lets go of the data, so the container has to be given data again before its rows
    // are of use.
    EXPECT_FALSE(container.datos());
}

}  // namespace
}  // namespace app::testing
