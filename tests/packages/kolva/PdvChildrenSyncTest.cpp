// The six point-of-sale children synchronised against the loopback synchronisation server: rows of the group
// "SyncGrpPdvData" come down into their six tables and are found by their finders and through the point of sale's
// lists; each load request goes up with its point of sale as a plain "create" of its entity carrying the copied key,
// and UPDATE_PDV_OTHER_DATA as a plain "update".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::pdv_children_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncValue;

// Downloads and synchronisations in this file have to name the same group, or the prepared rows
// would not be the ones fetched.
constexpr const char* kGroup = "SyncGrpPdvData";

// Gives both tests the same starting point: a point of sale with its children, brought in by a
// real synchronisation instead of being written into the tables directly.
class KolvaPdvChildrenSyncTest : public KolvaSyncFixture {
  protected:
    KolvaPdvChildrenSyncTest() : KolvaSyncFixture(family::pdvDataTables()) {}

    // The point of sale 7001 ("0000012345") with one child of each kind under it, as the server sends them.
    void downloadOneOfEach() {
        // Used twice over: as the point of sale's own key in column "i" and as PDV1FK in each
        // child, which is what ties the rows together.
        const SyncValue parent = SyncDecimal{"7001"};
        const SyncValue key = std::string("0000012345");
        // Rows are given by column letter, not by attribute name. The child keys are grouped by
        // kind, from 7101 for the status to 7601 for the origin. The resellers get two rows, 7401
        // and 7402, so that one list holds more than a single child.
        download(kGroup,
                 {{"kolva_1_0_pdv", {row("kolva_1_0_pdv", {{"a", key}, {"i", parent}})}},
                  {"kolva_1_0_status",
                   {row("kolva_1_0_status",
                        {{"a", key}, {"e", std::string("ACTIVO")}, {"PDV1FK", parent}, {"f", SyncDecimal{"7101"}}})}},
                  {"kolva_1_0_requestor",
                   {row("kolva_1_0_requestor", {{"a", key},
                                                {"e", std::string("B12345678")},
                                                {"PDV1FK", parent},
                                                {"f", SyncDecimal{"7201"}}})}},
                  {"kolva_1_0_other_data",
                   {row("kolva_1_0_other_data",
                        {{"a", key}, {"d", std::string("bar@example.com")}, {"PDV1FK", parent}, {"m", SyncDecimal{"7301"}}})}},
                  {"kolva_1_0_pdv_reseller",
                   {row("kolva_1_0_pdv_reseller", {{"a", key},
                                                   {"b", std::string("Distribuciones Norte")},
                                                   {"c", std::string("R1")},
                                                   {"d", std::string("X")},
                                                   {"PDV1FK", parent},
                                                   {"e", SyncDecimal{"7401"}}}),
                    row("kolva_1_0_pdv_reseller", {{"a", key},
                                                   {"b", std::string("Distribuciones Sur")},
                                                   {"c", std::string("R2")},
                                                   {"d", std::string("")},
                                                   {"PDV1FK", parent},
                                                   {"e", SyncDecimal{"7402"}}})}},
                  {"kolva_1_0_pdv_address",
                   {row("kolva_1_0_pdv_address", {{"a", key},
                                                  {"b", std::string("0000000001")},
                                                  {"c", std::string("X")},
                                                  {"e", std::string("Madrid")},
                                                  {"p", SyncDecimal{"40.41677500"}},
                                                  {"q", SyncDecimal{"-3.70379000"}},
                                                  {"PDV1FK", parent},
                                                  {"s", SyncDecimal{"7501"}}})}},
                  {"kolva_1_0_origins",
                   {row("kolva_1_0_origins", {{"a", key},
                                              {"b", std::string("CRM")},
                                              {"c", std::string("Origen>ultimo:01/02/2026")},
                                              {"d", std::string("BP1")},
                                              {"PDV1FK", parent},
                                              {"e", SyncDecimal{"7601"}}})}}});
        // The rows must be set up for the server before this call, which brings them into the
        // local tables.
        synchronize(kGroup);
    }
};

// Reads the same rows in two ways: through the finders with the business key, and through the
// lists of the point of sale, which depend on PDV1FK.
TEST_F(KolvaPdvChildrenSyncTest, DownloadedChildrenAreFoundByTheirFindersAndThroughThePointOfSale) {
    downloadOneOfEach();
    const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(pdv);
    // The lookup went by PDV_KEY. This confirms that it reached row 7001, to which the children
    // refer.
    ASSERT_EQ(pdv->surrogateKey(), 7001);

    const auto status = ZYR_KOLVASTATUS::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->ACTIVATIONSTS(), u"ACTIVO");
    // A downloaded row is not a local change, so it must not be marked as pending.
    EXPECT_FALSE(status->pending());
    EXPECT_EQ(ZYR_KOLVAREQUESTOR::findByPrimaryKey(u"0000012345")->REQUESTOR_TAXNUM(), u"B12345678");
    EXPECT_EQ(ZYR_KOLVAOTHER_DATA::findByPrimaryKey(u"0000012345")->SMT_ADR(), u"bar@example.com");
    const auto addresses = ZYR_KOLVAPDV_ADDRESS::findByBP_NUMBER(u"0000012345");
    // This finder returns a list, so its size is asserted before the first item is taken.
    ASSERT_EQ(addresses->size(), 1);
    const auto address = std::dynamic_pointer_cast<ZYR_KOLVAPDV_ADDRESS>(addresses->item(0));
    EXPECT_EQ(address->CITY(), u"Madrid");
    // LATITUDE may be null, so it is asserted before it is dereferenced.
    ASSERT_TRUE(address->LATITUDE());
    // The server sends 40.41677500 with eight decimals and the expected value is read from
    // 40.416775. Both must print the same text, so the trailing zeros must not matter.
    EXPECT_EQ(address->LATITUDE()->toString(), platform::Decimal::fromString(std::u16string_view(u"40.416775")).toString());
    // An origin is identified by three values together. With the first two alone, as in the check
    // below, the result is a list.
    const auto origin = ZYR_KOLVAORIGINS::findByPrimaryKey(u"0000012345", u"CRM", u"BP1");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->DESC(), u"Origen>ultimo:01/02/2026");
    EXPECT_EQ(ZYR_KOLVAORIGINS::findByPDV_KEY_CLID(u"0000012345", u"CRM")->size(), 1);

    // The point of sale's lists, each child knowing its parent.
    EXPECT_EQ(pdv->STATUSs()->size(), 1);
    EXPECT_EQ(pdv->REQUESTORs()->size(), 1);
    EXPECT_EQ(pdv->OTHERDATA()->size(), 1);
    EXPECT_EQ(pdv->PDVRESELLERs()->size(), 2);
    EXPECT_EQ(pdv->PDVADDRESSs()->size(), 1);
    ASSERT_EQ(pdv->ORIGINSs()->size(), 1);
    // Compares pointers: the child must give back the same object that the test holds, not a
    // second copy of the point of sale.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAORIGINS>(pdv->ORIGINSs()->item(0))->PDV1Entity(), pdv);
    // Goes the other way, from a child found by its surrogate key up to its parent. 7402 is the
    // second reseller.
    EXPECT_EQ(ZYR_KOLVAPDV_RESELLER::find(7402)->PDV1()->PDV_KEY(), u"0000012345");
}

// Puts two kinds of change into one synchronisation: an update below a downloaded point of sale,
// and a new point of sale with six load requests. Each is then looked up in the uploads by its
// point of sale's key.
TEST_F(KolvaPdvChildrenSyncTest, LoadsTravelAsPlainCreatesWithTheCopiedKeyAndTheOtherDataUpdateAsAnUpdate) {
    downloadOneOfEach();
    const auto downloaded = ZYR_KOLVAPDV::find(7001);
    ASSERT_TRUE(downloaded);
    const auto other = ZYR_KOLVAOTHER_DATA::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(other);
    other->setTEL_NUMBER(u"910000000");
    // The parent is set before the operation is called, and it is the parent that is submitted
    // afterwards, because the change travels in its row.
    other->setPDV1(downloaded);
    other->UPDATE_PDV_OTHER_DATA();
    downloaded->submitPending();

    // The on-demand download of a point of sale: the point of sale and one load request of each child.
    const auto made = ZYR_KOLVAPDV::getInstance();
    // The children below never set this key themselves. They are expected to carry it in the
    // upload, copied from their point of sale.
    made->setPDV_KEY(u"0000054321");
    made->LOAD_PDV_GEN_DATA();
    const auto status = ZYR_KOLVASTATUS::getInstance();
    status->setPDV1(made);
    status->LOAD_PDV_STATUS();
    const auto requestor = ZYR_KOLVAREQUESTOR::getInstance();
    requestor->setPDV1(made);
    requestor->LOAD_PDV_REQUESTOR();
    const auto otherData = ZYR_KOLVAOTHER_DATA::getInstance();
    otherData->setPDV1(made);
    otherData->LOAD_PDV_OTHER_DATA();
    const auto reseller = ZYR_KOLVAPDV_RESELLER::getInstance();
    // RESELLER_COD and DISTRIB_PREFER are attributes that do not take null, so they get a value
    // here. PDV_KEY does not take null either, but it comes from the point of sale. ADDRNUMBER,
    // CLID and BP_ID below are set for the same reason.
    reseller->setRESELLER_COD(u"");
    reseller->setDISTRIB_PREFER(u"");
    reseller->setPDV1(made);
    reseller->LOAD_PDV_RESELLERS();
    const auto address = ZYR_KOLVAPDV_ADDRESS::getInstance();
    address->setADDRNUMBER(u"");
    address->setPDV1(made);
    address->LOAD_PDV_ADDRESS();
    const auto origin = ZYR_KOLVAORIGINS::getInstance();
    origin->setCLID(u"");
    origin->setBP_ID(u"");
    origin->setPDV1(made);
    origin->LOAD_PDV_ORIGINS();
    // One call on the point of sale, after all six children are attached and have had their
    // operation called. None of them is submitted by itself.
    made->submitPending();

    // No rows are set up for this round, so what the test looks at afterwards comes from the
    // uploads.
    download(kGroup, {});
    synchronize(kGroup);
    const auto replays = packagetest::replayRecords(*db_, server_->committedUploads());
    // A summary of the uploaded records for the failure messages, as in "component operation key;
    // ".
    std::string seen;
    for (const packagetest::ReplayRecord& replay : replays)
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + "; ";
    // The children travel in their point of sale's row, each object naming its entity ("?") and its change
    // ("_op"), without an operation record.
    const auto entityOf = [&](const std::string& key) -> std::shared_ptr<ZYRJsonObject> {
        // Takes the first record with the given key and returns the "entity" object of its
        // parameters. The result is null when no record matches or the parameters are not a JSON
        // object, so the callers assert it.
        for (const packagetest::ReplayRecord& replay : replays) {
            if (replay.entityKey != key)
                continue;
            const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
            return parameters ? parameters->getObject(u"entity") : nullptr;
        }
        return nullptr;
    };
    // The new point of sale has no key fixed by the test, so it is read from the object and turned
    // into text, the form the records use.
    const std::string madeKey = std::to_string(made->surrogateKey());
    // Six children and their parent must make one record, not seven, and that record must be a
    // create.
    int created = 0;
    for (const packagetest::ReplayRecord& replay : replays) {
        if (replay.entityKey == madeKey) {
            ++created;
            EXPECT_EQ(replay.operation, "create");
        }
    }
    ASSERT_EQ(created, 1) << seen;
    const auto root = entityOf(madeKey);
    ASSERT_TRUE(root) << seen;
    struct Expected {
        std::u16string_view list;
        std::u16string_view entity;
        std::u16string_view copied;
        int64_t key;
    };
    // In the address the copied key goes into BP_NUMBER, in the other five into PDV_KEY.
    const Expected children[] = {
        {u"STATUSs", u"STATUS", u"PDV_KEY", status->surrogateKey()},
        {u"REQUESTORs", u"REQUESTOR", u"PDV_KEY", requestor->surrogateKey()},
        {u"OTHERDATA", u"OTHER_DATA", u"PDV_KEY", otherData->surrogateKey()},
        {u"PDVRESELLERs", u"PDV_RESELLER", u"PDV_KEY", reseller->surrogateKey()},
        {u"PDVADDRESSs", u"PDV_ADDRESS", u"BP_NUMBER", address->surrogateKey()},
        {u"ORIGINSs", u"ORIGINS", u"PDV_KEY", origin->surrogateKey()},
    };
    for (const Expected& child : children) {
        // Names the child in each failure message of this round, as the checks are the same for
        // all six.
        SCOPED_TRACE(platform::utf16ToUtf8(std::u16string(child.entity)).value_or(""));
        const auto list = root->getArray(child.list);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1);
        const auto object = list->getObject(0);
        EXPECT_EQ(object->getNullableString(u"?"), std::u16string(child.entity));
        EXPECT_EQ(object->getNullableString(u"_op"), u"C") << "a plain create";
        EXPECT_EQ(object->getNullableString(child.copied), u"0000054321") << "the copied key";
        EXPECT_EQ(object->getLong(u"surrogateKey"), child.key);
        EXPECT_EQ(object->getLong(u"PDV1FK"), made->surrogateKey());
        // The two checks together tell a field that is sent as null from one that is left out.
        EXPECT_TRUE(object->containsKey(u"cvpOperation"));
        EXPECT_FALSE(object->getNullableString(u"cvpOperation").has_value()) << "no operation record";
    }

    // The other-data update travels in the downloaded point of sale's row as a plain update.
    const auto changed = entityOf("7001");
    ASSERT_TRUE(changed) << seen;
    const auto list = changed->getArray(u"OTHERDATA");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    const auto object = list->getObject(0);
    EXPECT_EQ(object->getNullableString(u"?"), u"OTHER_DATA");
    EXPECT_EQ(object->getNullableString(u"_op"), u"U") << "a plain update";
    // The update keeps the key that came from the server, 7301, so it refers to the existing row.
    EXPECT_EQ(object->getLong(u"surrogateKey"), 7301);
    EXPECT_EQ(object->getNullableString(u"TEL_NUMBER"), u"910000000");
    EXPECT_FALSE(object->getNullableString(u"cvpOperation").has_value());
    // The row does contain these lists, but they are empty, although each of them has at least one
    // downloaded child.
    for (std::u16string_view other : {u"STATUSs", u"REQUESTORs", u"PDVRESELLERs", u"PDVADDRESSs", u"ORIGINSs"})
        EXPECT_EQ(changed->getArray(other)->size(), 0) << "unchanged children stay at home";
}

}  // namespace
}  // namespace kolva::testing::pdv_children_sync
