// The point-of-sale head family against the loopback synchronisation server: rows of the groups "SyncGrpPdvData",
// "SyncGrpPdvHdExtSearch", "SyncGrpEmployee" and "SyncGrpPdvVOQDW" come down and are found by their finders and
// through the point of sale's lists; a second-edition search request, a comment upsert and a head load go up as
// operation-replay rows with the operation name and parameters the server sees.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "packages/kolva/Employees.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::pdvhead_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncValue;

// The tables of the four groups' publications (their members as the package lists them).
std::vector<std::string> publicationTables() {
    // These are the publication's member names, not table names; the loop below derives the tables
    // from them. The spelling matters apart from letter case, since nothing here checks that a
    // derived table exists.
    const std::vector<std::string> members = {
        // SyncGrpPdvData
        "PDV_HEAD", "SEGMENTATION_MULTILINE", "ORIGINS", "PDV_VOL_POT_COMP", "OTHER_DATA", "PDV_VOL_POT_OWN",
        "PDV_COMM_COND", "STATUS", "PDV_ADDRESS", "PDV_RESELLER", "PDV_VOLCAT_ACUM", "SEGMENTATION", "REQUESTOR",
        "PDV", "PDV_COMMENT", "PDV_CONTACT_PERSON", "ChangeLogImpl", "LogRecordImpl", "OperationReplay",
        "SISSubscription", "PackageProperties", "PDV_pull_pq", "PDV_HEAD_pull_pq", "KeyGenerator",
        // SyncGrpPdvHdExtSearch, SyncGrpEmployee
        "PDV_HEAD_EXT", "PDV_HEAD_EXT_pull_pq", "EMPLOYEE",
        // SyncGrpPdvVOQDW
        "PDV_VTAS_CATEG_NOCERV_DW", "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW", "PDV_VTAS_SKU_NOCERV_DW",
        "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW", "PDV_CR_VOQ", "PDV_VTAS_MARCA_D_DW", "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW",
        "PDV_VTAS_ACCUM_AGNO_SKU_D_DW", "PDV_VTAS_SKU_D_DW", "PDV_VTAS_SKU_NOCERV_D_DW", "PDV_VTAS_CATEG_NOCERV_D_DW",
        "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW", "PDV_VTAS_ACCUM_AGNO_MARCA_D_DW", "OTHER_DATA_VOQ", "ROUTES_VOQ",
        "PDV_ACCUM_AGNO_CR_VOQ", "PDV_RAPPEL", "PDV_COMMT_RAPPEL", "PDV_COMM_TERMS", "OTHER_DATA_VOQ_pull_pq",
        "PDV_ACCUM_AGNO_CR_VOQ_pull_pq", "PDV_COMMT_RAPPEL_pull_pq", "PDV_COMM_TERMS_pull_pq", "PDV_CR_VOQ_pull_pq",
        "PDV_RAPPEL_pull_pq", "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW_pull_pq",
        "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW_pull_pq", "PDV_VTAS_ACCUM_AGNO_MARCA_D_DW_pull_pq",
        "PDV_VTAS_ACCUM_AGNO_SKU_D_DW_pull_pq", "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW_pull_pq",
        "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW_pull_pq", "PDV_VTAS_CATEG_NOCERV_DW_pull_pq",
        "PDV_VTAS_CATEG_NOCERV_D_DW_pull_pq", "PDV_VTAS_MARCA_D_DW_pull_pq", "PDV_VTAS_SKU_D_DW_pull_pq",
        "PDV_VTAS_SKU_NOCERV_DW_pull_pq", "PDV_VTAS_SKU_NOCERV_D_DW_pull_pq", "ROUTES_VOQ_pull_pq"};
    std::vector<std::string> out;
    for (const std::string& member : members) {
        // This member is the exception to the naming rule: its table carries neither the package
        // prefix nor the lowered member name. Without the continue it would be listed a second
        // time as kolva_1_0_sissubscription.
        if (member == "SISSubscription") {
            out.push_back("zyr_sis_subscription");
            continue;
        }
        // The table name is the prefix plus the member in lower case: "PDV_HEAD_pull_pq" gives
        // "kolva_1_0_pdv_head_pull_pq", and "ChangeLogImpl" gives "kolva_1_0_changelogimpl", with
        // no underscore put between its words.
        std::string table = "kolva_1_0_";
        // std::tolower takes an int that must be EOF or fit an unsigned char, so a char that may
        // be signed is converted first.
        for (const char c : member)
            table += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(table);
    }
    return out;
}

// Couples the general synchronisation fixture with the table list above and a fixed user, and
// turns the server's committed uploads into a lookup by operation name.
class KolvaPdvHeadSyncTest : public KolvaSyncFixture {
  protected:
    // The base class is built before personalisation_ exists, so publicationTables has to stay
    // independent of this object's members.
    KolvaPdvHeadSyncTest() : KolvaSyncFixture(publicationTables()) {}

    // The base set-up comes first because db_ is used right after it. The user id is set before
    // the personalisation is handed to the delegate, so the delegate receives it complete.
    void SetUp() override {
        KolvaSyncFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }
    // The committed replay rows, by operation name.
    std::multimap<std::string, packagetest::ReplayRecord> replays() {
        // A multimap, because one synchronisation can bring several rows with the same name: the
        // second test uploads a "create" for the point of sale and another for the head.
        std::multimap<std::string, packagetest::ReplayRecord> out;
        // The reference is not const so that the records can be moved out. std::move is only a
        // cast, and the pair builds its key before its value, so the operation name is copied
        // before the record gives up its strings.
        for (packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads()))
            out.emplace(replay.operation, std::move(replay));
        return out;
    }

    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

// The five kinds of row travel in one synchronisation and are then read back through the entities
// alone. Finders that return one object are checked with ASSERT first, because a miss is a null
// pointer that the next line would dereference.
TEST_F(KolvaPdvHeadSyncTest, DownloadedRowsOfTheFourGroupsAreFoundByTheirFindersAndThePointOfSalesLists) {
    // The children are tied to their point of sale by number and by key: PDV1FK is 7001 in the
    // contact person and in the comment, the same value as column "i" of the pdv row. The lists
    // read further down depend on that match.
    download({{"SyncGrpPdvData",
               {{"kolva_1_0_pdv", {row("kolva_1_0_pdv", {{"a", std::string("0000012345")}, {"i", SyncDecimal{"7001"}}})}},
                {"kolva_1_0_pdv_head",
                 {row("kolva_1_0_pdv_head", {{"a", std::string("0000012345")},
                                             {"b", std::string("Bar Uno")},
                                             {"f", std::string("FA")},
                                             {"g", std::string("Calle Mayor 1")},
                                             {"h", std::string("")},
                                             {"i", std::string("Bar")},
                                             {"j", std::string("Frente A")},
                                             {"n", SyncDecimal{"7101"}}})}},
                {"kolva_1_0_pdv_contact_person",
                 {row("kolva_1_0_pdv_contact_person", {{"a", std::string("C1")},
                                                       {"b", std::string("Ana")},
                                                       {"h", std::string("0000012345")},
                                                       {"PDV1FK", SyncDecimal{"7001"}},
                                                       {"i", SyncDecimal{"7201"}}})}},
                {"kolva_1_0_pdv_comment",
                 {row("kolva_1_0_pdv_comment", {{"a", std::string("0000012345")},
                                                {"b", std::string("00")},
                                                {"c", std::string("Cliente fiel")},
                                                {"PDV1FK", SyncDecimal{"7001"}},
                                                {"d", SyncDecimal{"7301"}}})}}}},
              {"SyncGrpPdvHdExtSearch",
               {{"kolva_1_0_pdv_head_ext", {row("kolva_1_0_pdv_head_ext", {{"a", std::string("0000099999")},
                                                                           {"b", std::string("ALICE")},
                                                                           {"c", std::string("Bar Lejano")},
                                                                           {"o", SyncDecimal{"7401"}}})}}}},
              {"SyncGrpEmployee",
               {{"kolva_1_0_employee", {row("kolva_1_0_employee", {{"a", std::string("ALICE")},
                                                                   {"b", std::string("Ana")},
                                                                   {"c", std::string("Ruiz")},
                                                                   {"f", std::string("ana@example.es")},
                                                                   {"g", SyncDecimal{"7501"}}})}}}},
              {"SyncGrpPdvVOQDW",
               {{"kolva_1_0_other_data_voq", {row("kolva_1_0_other_data_voq", {{"a", std::string("0000012345")},
                                                                               {"c", std::string("AL DIA")},
                                                                               {"e", std::string("X")},
                                                                               {"g", SyncDecimal{"7601"}}})}}}}});
    // The group names form one comma-separated text without spaces and must cover the groups
    // handed to download above, or the rows of an omitted group would not be there for the
    // finders.
    synchronize("SyncGrpPdvData,SyncGrpPdvHdExtSearch,SyncGrpEmployee,SyncGrpPdvVOQDW");

    // The expected key 7101 is column "n" of the head row. The head is not pending, as it was
    // received and not changed on the device.
    const auto head = ZYR_KOLVAPDV_HEAD::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->NAME(), u"Bar Uno");
    EXPECT_EQ(head->surrogateKey(), 7101);
    EXPECT_FALSE(head->pending());
    // The finder goes by the front code in column "f", "FA", and not by the front's text "Frente
    // A" in column "j".
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD::findByFrenteCod(u"FA")->size(), 1);
    // This finder returns a list, since the number is not a unique key here. The number 0000099999
    // has no pdv row, so an extension row does not depend on a point of sale being on the device.
    const auto ext = ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(u"0000099999");
    ASSERT_EQ(ext->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_HEAD_EXT>(ext->item(0))->NAME(), u"Bar Lejano");
    const auto employee = ZYR_KOLVAEMPLOYEE::findByPrimaryKey(u"ALICE");
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->EMAIL(), u"ana@example.es");
    const auto other = ZYR_KOLVAOTHER_DATA_VOQ::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->PAYMENT_STATUS(), u"AL DIA");
    EXPECT_EQ(other->SALE_TELE(), u"X");

    // The two lists start from the point of sale, so they exercise the link through PDV1FK, where
    // the finders above go by business keys.
    const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(pdv);
    const auto persons = pdv->CONTACTPERSONs();
    ASSERT_EQ(persons->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(persons->item(0))->NAME_FIRST(), u"Ana");
    // This compares pointers: the child must return the very object whose list it came from, not a
    // second one loaded from the same row.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(persons->item(0))->PDV1Entity(), pdv);
    const auto comments = pdv->PDVCOMMENTs();
    ASSERT_EQ(comments->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_COMMENT>(comments->item(0))->TEXT(), u"Cliente fiel");
    ASSERT_TRUE(ZYR_KOLVAPDV_CONTACT_PERSON::findByPrimaryKey(u"C1", u"0000012345"));
}

// The changes are made and submitted first, then one synchronisation uploads them, and only then
// are the committed replay rows inspected. The objects stay alive to the end because their
// surrogate keys identify the rows.
TEST_F(KolvaPdvHeadSyncTest, ASearchACommentAndAHeadLoadTravelAsReplayRowsWithTheirParameters) {
    // A search is itself a new extension row: it has an empty number and the user's id, and the
    // criteria travel in the operation's record. The city is left unset and the street contains
    // quotes, so both cases pass through the JSON.
    const auto search = ZYR_KOLVAPDV_HEAD_EXT::getInstance();
    search->setPDV_KEY(u"");
    search->setUSERID(u"ALICE");
    search->PDV_HEAD_EXT_SEARCH_V2(u"41001", u"Bar%", std::nullopt, u"Calle \"Real\"", u"C1", u"FA", u"H1");
    search->submitPending();

    // The point of sale gets its pending create from the load before the comment is attached. The
    // comment is never submitted by itself; the submitPending of its parent takes it along.
    const auto pdv = ZYR_KOLVAPDV::getInstance();
    pdv->setPDV_KEY(u"0000054321");
    pdv->LOAD_PDV_GEN_DATA();
    const auto comment = ZYR_KOLVAPDV_COMMENT::getInstance();
    comment->setIND(u"00");
    comment->setTEXT(u"Nota con 'comillas'");
    comment->setPDV1(pdv);
    comment->UPSERT_PDV_COMMENT(u"Nota con 'comillas'");
    pdv->submitPending();

    // The head has the same number as the point of sale, 0000054321, but is an entity with a
    // surrogate key of its own. That key, not the number, tells the two creates apart below.
    const auto head = ZYR_KOLVAPDV_HEAD::getInstance();
    head->setPDV_KEY(u"0000054321");
    head->setSTREET(u"Calle");
    head->setFLAG_WF(u"");
    head->setHORECA_TXT(u"Bar");
    head->setFRENTE_TXT(u"Frente");
    head->LOAD_PDV_HEAD();
    head->submitPending();

    // The server has no rows to send, so the synchronisation matters for its upload. replays() has
    // to follow it, as it reads what the server has committed.
    download({});
    synchronize("SyncGrpPdvHdExtSearch,SyncGrpPdvData");
    auto all = replays();
    // A listing of every replay row, used as the failure message of the counting checks, so that a
    // wrong count shows what did arrive.
    std::string seen;
    for (const auto& [operation, replay] : all)
        seen += operation + " " + replay.entityKey + " " + replay.parametersText + "\n";

    // The search: its operation name and its seven parameters, the unset one as a JSON null.
    ASSERT_EQ(all.count("PDV_HEAD_EXT_SEARCH_V2"), 1u) << seen;
    // The count of one was asserted just before, so find cannot return the end iterator. The
    // reference stays valid because the map is not changed afterwards.
    const auto& request = all.find("PDV_HEAD_EXT_SEARCH_V2")->second;
    EXPECT_EQ(request.entityKey, std::to_string(search->surrogateKey()));
    EXPECT_NE(request.component.find("PDV_HEAD_EXT"), std::string::npos) << request.component;
    // The parameters are a JSON value of general type; the cast gives null when it is not an
    // object, and the assertion then prints the raw text.
    const auto params = std::dynamic_pointer_cast<ZYRJsonObject>(request.parameters);
    ASSERT_TRUE(params) << request.parametersText;
    const auto entity = params->getObject(u"entity");
    ASSERT_TRUE(entity) << request.parametersText;
    EXPECT_EQ(entity->getNullableString(u"?"), u"PDV_HEAD_EXT") << request.parametersText;
    // The operation record is a text inside the entity's JSON that is itself JSON, so it needs a
    // second read. The quotes in the street are therefore escaped twice on the way and must come
    // back as plain characters.
    const auto record =
        std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(entity->getNullableString(u"cvpOperation").value_or(u"")));
    ASSERT_TRUE(record) << request.parametersText;
    EXPECT_EQ(record->getNullableString(u"cvp_name"), u"PDV_HEAD_EXT_SEARCH_V2");
    const auto criteria = record->getObject(u"cvp_params");
    ASSERT_TRUE(criteria) << request.parametersText;
    // The order follows the arguments of the call above, with the classification between street
    // and front. The codes C1, FA and H1 differ, so two exchanged parameters would be noticed.
    const std::pair<std::u16string, std::optional<std::u16string>> expected[] = {
        {u"IM_POSTAL_CODE", u"41001"}, {u"IM_NAME", u"Bar%"}, {u"IM_CITY", std::nullopt},
        {u"IM_STREET", u"Calle \"Real\""}, {u"IM_CLASIFIC_COD", u"C1"}, {u"IM_FRENTE_COD", u"FA"},
        {u"IM_HORECA_COD", u"H1"}};
    for (const auto& [name, value] : expected) {
        // An empty result from getNullableString would not settle whether the key is there, so the
        // unset city is also checked with containsKey.
        EXPECT_TRUE(criteria->containsKey(name)) << platform::u8(name);
        EXPECT_EQ(criteria->getNullableString(name), value) << platform::u8(name);
    }

    // The two loads as plain creates without a record; the comment, a cascade child, travels inside its point
    // of sale's create with its own record and text.
    EXPECT_EQ(all.count("UPSERT_PDV_COMMENT"), 0u) << seen;
    // The counters are compared after the loop; without them a loop that matched no row would pass
    // without checking anything.
    int plainCreates = 0;
    int withComment = 0;
    for (auto [it, end] = all.equal_range("create"); it != end; ++it) {
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(it->second.parameters);
        ASSERT_TRUE(parameters) << it->second.parametersText;
        const auto object = parameters->getObject(u"entity");
        ASSERT_TRUE(object) << it->second.parametersText;
        EXPECT_FALSE(object->getNullableString(u"cvpOperation").has_value()) << it->second.parametersText;
        // The entity key is the surrogate key written as decimal text, so the object that made the
        // change can be matched with its row.
        if (it->second.entityKey == std::to_string(head->surrogateKey())) {
            ++plainCreates;
            EXPECT_EQ(object->getNullableString(u"?"), u"PDV_HEAD") << it->second.parametersText;
            EXPECT_EQ(object->getNullableString(u"PDV_KEY"), u"0000054321") << it->second.parametersText;
        }
        // From here on the row is the point of sale's own create; it is left out of plainCreates,
        // which counts the head's create alone.
        if (it->second.entityKey != std::to_string(pdv->surrogateKey()))
            continue;
        const auto children = object->getArray(u"PDVCOMMENTs");
        ASSERT_TRUE(children && children->size() == 1) << it->second.parametersText;
        const auto child = children->getObject(0);
        EXPECT_EQ(child->getNullableString(u"?"), u"PDV_COMMENT");
        // The comment was never given a number directly: setPDV1 copied it from the point of sale,
        // which is why the number had to be set on the parent first.
        EXPECT_EQ(child->getNullableString(u"BP_NUMBER"), u"0000054321");
        // As with the search, the child's record is JSON kept as text and has to be read once
        // more.
        const auto upsert = std::dynamic_pointer_cast<ZYRJsonObject>(
            ZYRJsonReader::read(child->getNullableString(u"cvpOperation").value_or(u"")));
        ASSERT_TRUE(upsert) << it->second.parametersText;
        EXPECT_EQ(upsert->getNullableString(u"cvp_name"), u"UPSERT_PDV_COMMENT");
        ASSERT_TRUE(upsert->getObject(u"cvp_params"));
        EXPECT_EQ(upsert->getObject(u"cvp_params")->getNullableString(u"IM_TEXT"), u"Nota con 'comillas'");
        ++withComment;
    }
    EXPECT_EQ(withComment, 1) << seen;
    EXPECT_EQ(plainCreates, 1) << seen;
}

}  // namespace
}  // namespace kolva::testing::pdvhead_sync
