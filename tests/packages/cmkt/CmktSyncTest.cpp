// The CMKT system groups against the loopback synchronisation server: "initialSync" and "system" bring the key
// ranges and the "protocol_version" property (checked against 4); a log record and a package property travel up as
// replay rows of the package's components.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/support/PackageSyncSupport.h"
#include "support/syncserver/SyncTestServer.h"

namespace cmkt::testing {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncValue;

// The tables the system groups exchange.
const std::vector<std::string> kTables = {"cmkt_1_0_packageproperties", "cmkt_1_0_keygenerator",
                                          "cmkt_1_0_logrecordimpl", "cmkt_1_0_operationreplay",
                                          "zyr_sis_subscription"};

class CmktSyncTest : public CmktSyncFixture {
  protected:
    CmktSyncTest() : CmktSyncFixture(kTables) {}
    // The server's rows of the group: the protocol property and one key range.
    void serve(const std::string& group, const std::string& protocol) {
        testsupport::SyncPlan plan;
        plan.download[group]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", protocol}}), 0, {}});
        plan.download[group]["cmkt_1_0_keygenerator"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_keygenerator", {{"first_id", SyncDecimal{"7000"}}, {"last_id", SyncDecimal{"7999"}},
                                           {"next_id", SyncDecimal{"7000"}}, {"remote_id", std::string("dev1")},
                                           {"batch_id", SyncDecimal{"3"}}}),
             0,
             {}});
        server_->setPlan(plan);
    }
    std::string lastAuthJson() const {
        std::string base64;
        for (const auto& chunk : server_->lastAuthParms())
            if (chunk != "x")
                base64 += chunk;
        const auto bytes = ZYRBase64Encoding::decode(platform::u16(base64));
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(CmktSyncTest, InitialSyncAndSystemBringKeyRangesAndTheProtocolVersion) {
    serve("initialSync", "4");
    synchronize(u"initialSync");
    EXPECT_EQ(column(u"select \"b\" from \"cmkt_1_0_packageproperties\" where \"a\" = 'protocol_version'"),
              std::vector<std::u16string>{u"4"});
    EXPECT_EQ(ZYR_CMKTKeyGenerator::generateId(), 7000) << "an id of the range that came down";
    serve("system", "4");
    synchronize(u"system");
    EXPECT_EQ(server_->sessions(), 2);

    // A server below the package's protocol version fails the synchronisation once the device has its range.
    serve("system", "3");
    try {
        db_->synchronize(std::u16string(u"system"));
        ADD_FAILURE() << "an older server";
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), ZYRDatabaseDelegate::kErrProtocolVersion);
        EXPECT_EQ(e.reason(), u"device protocol version is incompatible with the server protocol version. (4) > 3");
    }
}

TEST_F(CmktSyncTest, ALogRecordAndAPackagePropertyTravelUpUnderThePackagesName) {
    serve("initialSync", "4");
    synchronize(u"initialSync");
    db_->logger()->error(u"captured failure");
    const auto property = ZYR_CMKTPackageProperties::getInstance();
    property->setKey(u"device_mode");
    property->setValue(u"offline");
    property->save();
    db_->submitLogRecords();
    ZYR_CMKTPackageProperties::submitPendingOperations();
    serve("system", "4");
    synchronize(u"system");

    bool record = false;
    bool prop = false;
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + " " + replay.parametersText + "\n";
        if (replay.component == "CMKT.LogRecordImpl_rs" && replay.operation == "create") {
            record = true;
            EXPECT_NE(replay.parametersText.find("captured failure"), std::string::npos) << replay.parametersText;
            EXPECT_NE(replay.parametersText.find("CMKTDB"), std::string::npos) << replay.parametersText;
        }
        if (replay.component == "CMKT.PackageProperties_rs" && replay.operation == "create" &&
            replay.entityKey == "device_mode") {
            prop = true;
            EXPECT_NE(replay.parametersText.find("offline"), std::string::npos) << replay.parametersText;
        }
    }
    EXPECT_TRUE(record) << "the log record went up\n" << seen;
    EXPECT_TRUE(prop) << "the package property went up\n" << seen;
    // The server knows the rows by the package's name ("CMKT:1.0" as the engine spells it).
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads()))
        EXPECT_EQ(replay.component.rfind("CMKT.", 0), 0u) << replay.component;
    EXPECT_NE(lastAuthJson().find("\"publications\":\"system\""), std::string::npos) << lastAuthJson();
    // The script version the client authenticates with names CMKT's scripts, in the default domain.
    EXPECT_EQ(server_->lastVersion(), "KOLVAET_cmkt.1_0");
}

}  // namespace
}  // namespace cmkt::testing
