// The point of sale synchronised against the loopback synchronisation server: rows of the group "SyncGrpPdvData"
// come down into "kolva_1_0_pdv" and are found by findByPrimaryKey; a LOAD_PDV_GEN_DATA goes up as an
// operation-replay row that the server sees as a plain "create" of PDV with its number and user, and the pull-query
// row of the saved synchronisation parameters goes up once, with its user and parameter.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::pos_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncValue;

constexpr const char* kGroup = "SyncGrpPdvData";

class KolvaPointOfSaleSyncTest : public KolvaSyncFixture {
  protected:
    KolvaPointOfSaleSyncTest() : KolvaSyncFixture(family::pdvDataTables()) {}

    void SetUp() override {
        KolvaSyncFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }
    // A downloaded point of sale: the named values, the replicated-row columns of a clean row, NULL elsewhere.
    SyncRow pdv(const std::map<std::string, SyncValue>& values) const { return row("kolva_1_0_pdv", values); }
    // The next synchronisation of the group downloads these points of sale.
    void download(std::vector<SyncRow> rows) {
        KolvaSyncFixture::download(kGroup, rows.empty() ? TableRows{} : TableRows{{"kolva_1_0_pdv", std::move(rows)}});
    }

    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

TEST_F(KolvaPointOfSaleSyncTest, DownloadedPointsOfSaleAreFoundByTheirNumber) {
    download({pdv({{"a", std::string("0000012345")},
                   {"b", std::string("ALICE")},
                   {"c", std::string("GC01")},
                   {"d", std::string("Ana")},
                   {"e", std::string("Ruiz")},
                   {"i", SyncDecimal{"7001"}}}),
              pdv({{"a", std::string("0000067890")}, {"i", SyncDecimal{"7002"}}})});
    synchronize(kGroup);

    const auto found = ZYR_KOLVAPDV::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 7001);
    EXPECT_EQ(found->USERID(), u"ALICE");
    EXPECT_EQ(found->GC_FNAME(), u"Ana");
    EXPECT_EQ(found->GC_LNAME(), u"Ruiz");
    EXPECT_FALSE(found->pending());
    ASSERT_TRUE(ZYR_KOLVAPDV::findByPrimaryKey(u"0000067890"));
    EXPECT_EQ(ZYR_KOLVAPDV::findByPrimaryKey(u"0000067890")->GC_USERID(), std::nullopt);
    EXPECT_EQ(ZYR_KOLVAPDV::findAll()->size(), 2);
    EXPECT_EQ(ZYR_KOLVAPDV::findByPrimaryKey(u"0000099999"), nullptr);
}

TEST_F(KolvaPointOfSaleSyncTest, ALoadTravelsAsAPlainCreateAndThePullRowOncePerUser) {
    const auto parameters = ZYR_KOLVAPDV::getSynchronizationParameters();
    parameters->setSyncpUserid(u"ALICE");
    parameters->save();
    parameters->save();

    const auto made = ZYR_KOLVAPDV::getInstance();
    made->setPDV_KEY(u"0000054321");
    made->setUSERID(u"ALICE");
    made->LOAD_PDV_GEN_DATA();
    made->submitPending();
    const std::string key = std::to_string(made->surrogateKey());

    download({});
    synchronize(kGroup);
    const auto uploaded = server_->committedUploads();
    const auto replays = packagetest::replayRecords(*db_, uploaded);
    std::string seen;
    int creates = 0;
    for (const packagetest::ReplayRecord& replay : replays) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        if (replay.entityKey != key)
            continue;
        ++creates;
        EXPECT_EQ(replay.operation, "create");
        EXPECT_NE(replay.component.find("PDV"), std::string::npos) << replay.component;
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        const auto object = parameters->getObject(u"entity");
        ASSERT_TRUE(object) << replay.parametersText;
        EXPECT_EQ(object->getNullableString(u"?"), u"PDV") << replay.parametersText;
        EXPECT_EQ(object->getNullableString(u"PDV_KEY"), u"0000054321") << replay.parametersText;
        EXPECT_EQ(object->getNullableString(u"USERID"), u"ALICE") << replay.parametersText;
        EXPECT_FALSE(object->getNullableString(u"cvpOperation").has_value())
            << "a default create carries no operation record: " << replay.parametersText;
    }
    EXPECT_EQ(creates, 1) << seen;

    int pullRows = 0;
    for (const testsupport::SyncUploadedRow& each : uploaded) {
        if (each.table != "kolva_1_0_pdv_pull_pq")
            continue;
        ++pullRows;
        EXPECT_EQ(valueOf(each, "username"), "'alice'");
        EXPECT_EQ(valueOf(each, "SyncpUseridParam"), "'ALICE'");
    }
    EXPECT_EQ(pullRows, 1);
}

}  // namespace
}  // namespace kolva::testing::pos_sync
