// The reseller families synchronised against the loopback synchronisation server: rows of "SyncGrpResellerData",
// "SyncGrpResellerLoadCtrl" and "SyncGrpCustData" come down and are found by their finders and through the
// reseller's contact persons; an e-mail change goes up as a replay row that the server sees by its name with the new
// address, a contact person's create as a plain "create" that travels with its reseller, and the pull-query rows of
// both roots' saved synchronisation parameters with the user.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/kolva/ResellerLoadControl.h"
#include "packages/kolva/ResellerTypes.h"
#include "packages/kolva/Resellers.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::reseller_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;

using Reseller = ZYR_KOLVARESELLER;
using Person = ZYR_KOLVARESELLER_CONTACT_PERSON;

// The tables the three groups carry: the families' and the package's system tables.
const std::vector<std::string> kTables = {
    "kolva_1_0_reseller",          "kolva_1_0_reseller_contact_person", "kolva_1_0_reseller_pull_pq",
    "kolva_1_0_reseller_ldctrl",   "kolva_1_0_reseller_ldctrl_pull_pq", "kolva_1_0_reseller_type_cust",
    "kolva_1_0_operationreplay",   "kolva_1_0_keygenerator",            "kolva_1_0_logrecordimpl",
    "kolva_1_0_changelogimpl",     "kolva_1_0_packageproperties",       "zyr_sis_subscription"};

// Both tests use this fixture's row builders, which spell out the tables' short column names. A
// letter has its meaning only within one table: "j" holds the key of a reseller, while "i" holds
// the key of a contact person.
class KolvaResellerSyncTest : public KolvaSyncFixture {
  protected:
    KolvaResellerSyncTest() : KolvaSyncFixture(kTables) {}

    // The key arrives as text and is wrapped as a decimal, so "5001" here is read back as
    // surrogateKey() 5001. No e-mail column is sent.
    SyncRow resellerRow(const std::string& number, const std::string& name, const std::string& key) const {
        return row("kolva_1_0_reseller", {{"a", number}, {"b", name}, {"j", SyncDecimal{key}}});
    }
    // The link to the reseller travels twice: parent is the reseller's surrogate key and goes to
    // the foreign key, bp is its number. They must describe the same reseller, as "5001" and "R1"
    // do, because the tests search by both.
    SyncRow personRow(const std::string& bp, const std::string& cp, const std::string& parent,
                      const std::string& key) const {
        return row("kolva_1_0_reseller_contact_person", {{"a", bp},
                                                         {"b", cp},
                                                         {"c", std::string("Ana")},
                                                         {"RESELLER1FK", SyncDecimal{parent}},
                                                         {"i", SyncDecimal{key}}});
    }
};

TEST_F(KolvaResellerSyncTest, DownloadedRowsOfTheThreeGroupsAreFoundByFindersAndThroughTheReseller) {
    download("SyncGrpResellerData",
             {{"kolva_1_0_reseller", {resellerRow("R1", "Distribuciones Levante", "5001")}},
              {"kolva_1_0_reseller_contact_person",
               {personRow("R1", "CP1", "5001", "5101"), personRow("R1", "CP2", "5001", "5102")}}});
    // The group's rows have to be handed to the server before its synchronisation, and all three
    // groups have to be down before the finders below run.
    synchronize("SyncGrpResellerData");
    download("SyncGrpResellerLoadCtrl",
             {{"kolva_1_0_reseller_ldctrl",
               {row("kolva_1_0_reseller_ldctrl",
                    {{"a", std::string("R1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"7001"}}})}}});
    synchronize("SyncGrpResellerLoadCtrl");
    download("SyncGrpCustData",
             {{"kolva_1_0_reseller_type_cust",
               {row("kolva_1_0_reseller_type_cust",
                    {{"a", std::string("T1")}, {"b", std::string("Mayorista")}, {"c", SyncDecimal{"8001"}}})}}});
    synchronize("SyncGrpCustData");

    const auto reseller = Reseller::findByPrimaryKey(u"R1");
    ASSERT_TRUE(reseller);
    EXPECT_EQ(reseller->surrogateKey(), 5001);
    EXPECT_EQ(reseller->NAME(), u"Distribuciones Levante");
    EXPECT_FALSE(reseller->pending());
    const auto people = reseller->RESELLERCONTACTPERSONs();
    ASSERT_EQ(people->size(), 2);
    // The comparison with the reseller is one of shared pointers, so each person must answer the
    // very object that listed it, not an equal copy. A row that came from the server has no last
    // operation.
    for (int32_t i = 0; i < people->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Person>(people->item(i));
        EXPECT_EQ(each->NAME_FIRST(), u"Ana");
        EXPECT_EQ(each->RESELLER1(), reseller);
        EXPECT_EQ(each->getLastOperation(), u"");
    }
    // This search goes by the copied number in BP_NUMBER, not by the foreign key that the list
    // above depends on.
    EXPECT_EQ(Person::findByBP_NUMBER(u"R1")->size(), 2);

    const auto control = ZYR_KOLVARESELLER_LDCTRL::findByPrimaryKey(u"R1", u"ALICE");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->surrogateKey(), 7001);
    const auto types = ZYR_KOLVARESELLER_TYPE_CUST::findAll();
    ASSERT_EQ(types->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVARESELLER_TYPE_CUST>(types->item(0))->TYPE_DESC(), u"Mayorista");
}

TEST_F(KolvaResellerSyncTest, TheEmailChangeTravelsByNameTheContactPersonWithItsResellerAndThePullRowsWithTheUser) {
    // Both roots' parameters are saved before the first synchronisation, so that their pull rows
    // are waiting when each group goes up. The user given here appears in SyncpUseridParam only;
    // the username column carries the lower-case 'alice'.
    const auto resellerParameters = Reseller::getSynchronizationParameters();
    resellerParameters->setSyncpUserid(u"ALICE");
    resellerParameters->save();
    const auto controlParameters = ZYR_KOLVARESELLER_LDCTRL::getSynchronizationParameters();
    controlParameters->setSyncpUserid(u"ALICE");
    controlParameters->save();

    download("SyncGrpResellerData", {{"kolva_1_0_reseller", {resellerRow("R1", "Levante", "5001")}}});
    synchronize("SyncGrpResellerData");
    const auto reseller = Reseller::findByPrimaryKey(u"R1");
    // The reseller has to be a downloaded one: its change is then an update of a row with key
    // 5001, which is the entity key searched for in the replay rows below.
    ASSERT_TRUE(reseller);
    reseller->setEMAIL(u"compras@levante.example");
    step("e-mail", [&] { reseller->RESELLER_UPDATE_EMAIL(); });
    const auto made = Person::getInstance();
    made->setCP_NUMBER(u"CP9");
    // The number starts empty, so the R1 expected after the create can only have come through the
    // reseller set two lines below.
    made->setBP_NUMBER(u"");
    made->setNAME_FIRST(u"Eva");
    made->setRESELLER1(reseller);
    step("contact person", [&] { made->RESELLER_CREATE_CPERSON(); });
    EXPECT_EQ(made->BP_NUMBER(), u"R1");
    step("submit the contact person", [&] { made->submitPending(); });
    // The key is kept as text because the replay records give their entity key as text.
    const std::string personKey = std::to_string(made->surrogateKey());

    // Nothing is to come down this time; the synchronisation is run for what the device sends up.
    download("SyncGrpResellerData", {});
    synchronize("SyncGrpResellerData");
    const auto uploaded = server_->committedUploads();
    const auto replays = packagetest::replayRecords(*db_, uploaded);
    int emails = 0;
    int creates = 0;
    // Collects every replay row in short form, so that a wrong count at the end shows what was
    // really sent.
    std::string seen;
    for (const packagetest::ReplayRecord& replay : replays) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        EXPECT_NE(replay.entityKey, personKey) << "the contact person has no replay row of its own";
        // Other replay rows may be present and are passed over; only the named update of reseller
        // 5001 is opened.
        if (replay.operation != "RESELLER_UPDATE_EMAIL" || replay.entityKey != "5001")
            continue;
        ++emails;
        // The cast gives null when the parameters are no JSON object, and the assertion then ends
        // the test before they are used.
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        const auto object = parameters->getObject(u"entity");
        ASSERT_TRUE(object) << replay.parametersText;
        EXPECT_EQ(object->getNullableString(u"EMAIL"), u"compras@levante.example") << replay.parametersText;
        // The contact person's plain create is cascaded in its reseller's row.
        const auto people = object->getArray(u"RESELLERCONTACTPERSONs");
        ASSERT_TRUE(people) << replay.parametersText;
        for (int32_t i = 0; i < people->size(); ++i) {
            const auto each = people->getObject(i);
            ASSERT_TRUE(each) << replay.parametersText;
            if (each->getNullableString(u"CP_NUMBER") != u"CP9")
                continue;
            // Counted only inside the e-mail change's row, so a count of one also shows that the
            // person was nested there.
            ++creates;
            EXPECT_EQ(each->getNullableString(u"_op"), u"C") << replay.parametersText;
            EXPECT_EQ(each->getNullableString(u"?"), u"RESELLER_CONTACT_PERSON") << replay.parametersText;
            EXPECT_EQ(each->getNullableString(u"BP_NUMBER"), u"R1") << replay.parametersText;
            // A named operation would be expected to show here; its absence is what marks the
            // create as a plain one.
            EXPECT_FALSE(each->getNullableString(u"cvpOperation").has_value()) << replay.parametersText;
        }
    }
    EXPECT_EQ(emails, 1) << "the named update travels by its name: " << seen;
    EXPECT_EQ(creates, 1) << "the contact person goes up with its reseller: " << seen;

    // The load control's pull row goes up with its own group.
    download("SyncGrpResellerLoadCtrl", {});
    synchronize("SyncGrpResellerLoadCtrl");
    // The uploads are read again because the earlier list was taken before the load control group
    // went up, and the loop needs the pull rows of both groups.
    const auto all = server_->committedUploads();
    for (const std::string table : {"kolva_1_0_reseller_pull_pq", "kolva_1_0_reseller_ldctrl_pull_pq"}) {
        int pullRows = 0;
        for (const testsupport::SyncUploadedRow& each : all) {
            if (each.table != table)
                continue;
            ++pullRows;
            // The values are compared as quoted text, so the single quotes belong to the expected
            // string.
            EXPECT_EQ(valueOf(each, "username"), "'alice'") << table;
            EXPECT_EQ(valueOf(each, "SyncpUseridParam"), "'ALICE'") << table;
        }
        EXPECT_EQ(pullRows, 1) << table;
    }
}

}  // namespace
}  // namespace kolva::testing::reseller_sync
