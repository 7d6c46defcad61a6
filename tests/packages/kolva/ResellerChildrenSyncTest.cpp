// The reseller children synchronised against the loopback synchronisation server: rows of "SyncGrpResellerData" for
// the seven reseller tables come down and are found by their finders and through the reseller's lists; an upserted
// comment goes up inside its reseller's replay row with its operation's name and text, and a deleted one as a plain
// delete without record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::reseller_children_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;

using Reseller = ZYR_KOLVARESELLER;
using Comment = ZYR_KOLVARESELLER_COMMENTS;

// The tables the group carries: the reseller's and its details', and the package's system tables.
const std::vector<std::string> kTables = {"kolva_1_0_reseller",
                                          "kolva_1_0_reseller_contact_person",
                                          "kolva_1_0_reseller_logistic_data",
                                          "kolva_1_0_reseller_address",
                                          "kolva_1_0_reseller_store_address",
                                          "kolva_1_0_reseller_comments",
                                          "kolva_1_0_reseller_manager_data",
                                          "kolva_1_0_reseller_presales_data",
                                          "kolva_1_0_reseller_pull_pq",
                                          "kolva_1_0_operationreplay",
                                          "kolva_1_0_keygenerator",
                                          "kolva_1_0_logrecordimpl",
                                          "kolva_1_0_changelogimpl",
                                          "kolva_1_0_packageproperties",
                                          "zyr_sis_subscription"};

// Both tests follow one pattern. Rows are built here, handed to download() for the
// "SyncGrpResellerData" group, and synchronize() then brings them into the local database where
// the finders can see them. Keys and other decimals are given as text and wrapped in SyncDecimal,
// while business texts stay plain strings.
class KolvaResellerChildrenSyncTest : public KolvaSyncFixture {
  protected:
    KolvaResellerChildrenSyncTest() : KolvaSyncFixture(kTables) {}

    // Column j carries the surrogate key, which is why "5001" here is expected back as
    // surrogateKey() 5001. A child's `parent` argument must be this key, not the reseller number
    // in a.
    SyncRow resellerRow(const std::string& number, const std::string& key) const {
        return row("kolva_1_0_reseller", {{"a", number}, {"b", std::string("Levante")}, {"j", SyncDecimal{key}}});
    }
    // A child row: its reseller number in a, a second text in b, under the reseller with key `parent`.
    SyncRow childRow(const std::string& table, const std::string& keyColumn, const std::string& number,
                     const std::string& b, const std::string& parent, const std::string& key,
                     std::map<std::string, testsupport::SyncValue> more = {}) const {
        // `more` is taken by value, so adding to it leaves the caller's map alone. The fixed
        // columns are written last and would replace an entry of the same name. The key column is
        // a parameter because the letter differs by table: d is the key of a comment, but holds
        // the type of a logistic data row.
        more["a"] = number;
        more["b"] = b;
        // The link to the reseller is this foreign key, not the number in a. The two are set
        // separately, so a caller has to keep them consistent, as with "R1" and "5001".
        more["RESELLER1FK"] = SyncDecimal{parent};
        more[keyColumn] = SyncDecimal{key};
        return row(table, more);
    }
};

TEST_F(KolvaResellerChildrenSyncTest, DownloadedChildrenAreFoundByTheirFindersAndThroughTheResellersLists) {
    // The two logistic rows share reseller R1 and differ in type, so a finder by number and type
    // can be told apart from the list, which returns both. No contact person is sent, which leaves
    // one of the seven lists empty.
    download("SyncGrpResellerData",
             {{"kolva_1_0_reseller", {resellerRow("R1", "5001")}},
              {"kolva_1_0_reseller_logistic_data",
               {childRow("kolva_1_0_reseller_logistic_data", "e", "R1", "S1", "5001", "5101",
                         {{"d", std::string("ZDISSC")}}),
                childRow("kolva_1_0_reseller_logistic_data", "e", "R1", "D1", "5001", "5102",
                         {{"d", std::string("ZDISSD")}})}},
              {"kolva_1_0_reseller_address",
               {childRow("kolva_1_0_reseller_address", "s", "R1", "A1", "5001", "5201",
                         {{"c", std::string("X")}, {"p", SyncDecimal{"39.46975000"}}})}},
              {"kolva_1_0_reseller_store_address",
               {childRow("kolva_1_0_reseller_store_address", "q", "R1", "T1", "5001", "5301")}},
              {"kolva_1_0_reseller_comments",
               {childRow("kolva_1_0_reseller_comments", "d", "R1", "00", "5001", "5401",
                         {{"c", std::string("Reparto martes")}})}},
              {"kolva_1_0_reseller_manager_data",
               {childRow("kolva_1_0_reseller_manager_data", "f", "R1", "JGARCIA", "5001", "5501",
                         {{"e", std::string("X")}})}},
              {"kolva_1_0_reseller_presales_data",
               {childRow("kolva_1_0_reseller_presales_data", "h", "R1", "P1", "5001", "5601")}}});
    synchronize("SyncGrpResellerData");

    const auto reseller = Reseller::findByPrimaryKey(u"R1");
    ASSERT_TRUE(reseller);
    EXPECT_EQ(reseller->surrogateKey(), 5001);

    // Of the rows 5101 (ZDISSC) and 5102 (ZDISSD) only the second matches, so D1 proves that the
    // type takes part in the search. A finder that looked at the number alone would return two.
    const auto types = ZYR_KOLVARESELLER_LOGISTIC_DATA::findByResellerNumAndType(u"R1", u"ZDISSD");
    ASSERT_EQ(types->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVARESELLER_LOGISTIC_DATA>(types->item(0))->RESLLER_REL(), u"D1");
    EXPECT_EQ(reseller->RESELLERLOGISTICDATAs()->size(), 2);

    const auto addresses = reseller->RESELLERADDRESSs();
    ASSERT_EQ(addresses->size(), 1);
    const auto address = std::dynamic_pointer_cast<ZYR_KOLVARESELLER_ADDRESS>(addresses->item(0));
    EXPECT_EQ(address->STANDARDADDRESS(), u"X");
    // The latitude is nullable and has to be checked before it is dereferenced. It was sent as
    // 39.46975000 and is compared with 39.46975, so trailing zeros must not matter.
    ASSERT_TRUE(address->LATITUDE());
    EXPECT_EQ(*address->LATITUDE(), platform::Decimal::fromString(u"39.46975"));
    // This compares pointers: the address must answer the very reseller object that loaded it, not
    // a second copy with equal values.
    EXPECT_EQ(address->RESELLER1(), reseller);
    EXPECT_EQ(ZYR_KOLVARESELLER_ADDRESS::findByBP_NUMBER(u"R1")->size(), 1);

    EXPECT_EQ(reseller->RESELLERSTOREADDRESSs()->size(), 1);
    EXPECT_EQ(ZYR_KOLVARESELLER_STORE_ADDRESS::findByRESLLER_NUM(u"R1")->size(), 1);

    const auto comment = Comment::findByPrimaryKey(u"R1", u"00");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->TEXT(), u"Reparto martes");
    // A downloaded row has no pending change, so there is no last operation to name.
    EXPECT_EQ(comment->getLastOperation(), u"");
    EXPECT_EQ(reseller->RESELLERCOMMENTSs()->size(), 1);

    const auto managers = reseller->RESELLERMANAGERDATAs();
    ASSERT_EQ(managers->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVARESELLER_MANAGER_DATA>(managers->item(0))->IS_FROM_KZ1(), u"X");
    EXPECT_EQ(ZYR_KOLVARESELLER_MANAGER_DATA::findByRESELLER_NUM(u"R1")->size(), 1);

    EXPECT_EQ(reseller->RESELLERPRESALESDATAs()->size(), 1);
    EXPECT_EQ(ZYR_KOLVARESELLER_PRESALES_DATA::findByRESLLER_NUM(u"R1")->size(), 1);
    EXPECT_EQ(reseller->RESELLERCONTACTPERSONs()->size(), 0) << "the seventh list, empty";
}

TEST_F(KolvaResellerChildrenSyncTest, AnUpsertedCommentTravelsInItsResellerAndADeletedOneAsAPlainDelete) {
    // R1 starts without comments, so its upsert is a true create. R2 has two, and only "01" is
    // deleted later.
    download("SyncGrpResellerData",
             {{"kolva_1_0_reseller", {resellerRow("R1", "5001"), resellerRow("R2", "5002")}},
              {"kolva_1_0_reseller_comments",
               {childRow("kolva_1_0_reseller_comments", "d", "R2", "00", "5002", "5401"),
                childRow("kolva_1_0_reseller_comments", "d", "R2", "01", "5002", "5402")}}});
    synchronize("SyncGrpResellerData");

    // The comment screen's two paths: a first comment upserted, a second line of another reseller deleted.
    const auto first = Reseller::findByPrimaryKey(u"R1");
    ASSERT_TRUE(first);
    const auto made = Comment::getInstance();
    // The number starts empty and setRESELLER1 copies R1 into it, which the upload check on
    // BP_NUMBER relies on. Clearing the number after the link was set would lose that copy.
    made->setBP_NUMBER(u"");
    made->setIND(u"00");
    made->setRESELLER1(first);
    // The quotes and the accented letter are deliberate: the text is stored inside a JSON record
    // that itself travels as a string in the replay parameters, so it has to survive both levels
    // of escaping.
    step("upsert", [&] { made->UPSERT_RESELLER_COMMENT(u"Pedido mínimo \"20\" cajas"); });
    // The comment is expected only inside its reseller's "update" row, so the reseller gets a
    // change of its own after the comment's. Submitting comes last, when both are pending.
    step("reseller update", [&] { first->UPDATE_RESELLER(); });
    step("submit the first", [&] { first->submitPending(); });
    const auto second = Reseller::findByPrimaryKey(u"R2");
    ASSERT_TRUE(second);
    const auto line = Comment::findByPrimaryKey(u"R2", u"01");
    ASSERT_TRUE(line);
    step("delete", [&] { line->DELETE_RESELLER_COMMENT_FROM_CDB(); });
    step("reseller update", [&] { second->UPDATE_RESELLER(); });
    step("submit the second", [&] { second->submitPending(); });

    // Nothing new comes down this time; the second synchronisation is there to carry the submitted
    // changes up, and the uploads are read only after it.
    download("SyncGrpResellerData", {});
    synchronize("SyncGrpResellerData");
    std::string seen;
    int upserts = 0;
    int deletes = 0;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        // These two checks run for each replay row, before rows without an entity are skipped.
        EXPECT_NE(replay.operation, "UPSERT_RESELLER_COMMENT") << "the comment has no replay row of its own";
        EXPECT_NE(replay.entityKey, std::to_string(made->surrogateKey()));
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        if (!parameters || !parameters->getObject(u"entity"))
            continue;
        // An entity may lack this list, hence the null test in the loop condition.
        const auto children = parameters->getObject(u"entity")->getArray(u"RESELLERCOMMENTSs");
        for (int32_t i = 0; children && i < children->size(); ++i) {
            const auto each = children->getObject(i);
            ASSERT_TRUE(each) << replay.parametersText;
            EXPECT_EQ(each->getNullableString(u"?"), u"RESELLER_COMMENTS") << replay.parametersText;
            // The index alone would not do, since R2 has a comment "00" too; the reseller's key
            // 5001 settles whose it is.
            if (replay.entityKey == "5001" && each->getNullableString(u"IND") == u"00") {
                ++upserts;
                EXPECT_EQ(replay.operation, "update") << "the reseller's own change";
                EXPECT_EQ(each->getNullableString(u"_op"), u"C") << replay.parametersText;
                EXPECT_EQ(each->getNullableString(u"BP_NUMBER"), u"R1") << replay.parametersText;
                // cvpOperation is a string holding JSON, not a nested object, so it is parsed a
                // second time before its name and text can be compared.
                const auto upsert = std::dynamic_pointer_cast<ZYRJsonObject>(
                    ZYRJsonReader::read(each->getNullableString(u"cvpOperation").value_or(u"")));
                ASSERT_TRUE(upsert) << replay.parametersText;
                EXPECT_EQ(upsert->getNullableString(u"cvp_name"), u"UPSERT_RESELLER_COMMENT");
                ASSERT_TRUE(upsert->getObject(u"cvp_params")) << replay.parametersText;
                EXPECT_EQ(upsert->getObject(u"cvp_params")->getNullableString(u"IM_TEXT"),
                          u"Pedido mínimo \"20\" cajas");
            }
            if (replay.entityKey == "5002" && each->getNullableString(u"IND") == u"01") {
                ++deletes;
                EXPECT_EQ(each->getNullableString(u"_op"), u"D") << "a plain delete: " << replay.parametersText;
                // The absent record is what separates a default delete from a named operation.
                EXPECT_FALSE(each->getNullableString(u"cvpOperation").has_value()) << replay.parametersText;
            }
        }
    }
    // The checks inside the loop pass silently when no child matches, so the counts prove they
    // ran, and ran once. `seen` lists the replay rows if they did not.
    EXPECT_EQ(upserts, 1) << seen;
    EXPECT_EQ(deletes, 1) << seen;
}

}  // namespace
}  // namespace kolva::testing::reseller_children_sync
