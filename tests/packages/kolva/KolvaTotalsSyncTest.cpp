// The whole KOLVA package against the loopback synchronisation server: one synchronisation of its 22 business groups
// brings at least one row into every one of the 122 business tables, and uploads every replay row that was pending
// before it exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "KolvaTotals.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/FinanceSearch.h"
#include "packages/kolva/NotifLoadControl.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Resellers.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::totals {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncValue;

// Only A to Z are folded; digits, underscores and lower-case letters pass through, so "PDV_HEAD"
// gives "kolva_1_0_pdv_head". Each character is narrowed to one byte, so entity names have to be
// ASCII.
std::string tableOf(const std::u16string& entity) {
    std::string table = "kolva_1_0_";
    for (const char16_t c : entity)
        table += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + 'a' : c);
    return table;
}

// The business tables, the pull-query tables and the system tables that the groups carry.
std::vector<std::string> allTables() {
    std::vector<std::string> tables;
    for (const std::u16string& entity : kBusinessEntities)
        tables.push_back(tableOf(entity));
    // The suffix is already lower case, so tableOf only folds the root's name and puts the prefix
    // in front.
    for (const std::u16string& root : kRoots)
        tables.push_back(tableOf(root + u"_pull_pq"));
    // Written out in full because "zyr_sis_subscription" does not carry the package prefix that
    // tableOf would add.
    for (const char* table : {"kolva_1_0_changelogimpl", "kolva_1_0_logrecordimpl", "kolva_1_0_operationreplay",
                              "kolva_1_0_packageproperties", "kolva_1_0_keygenerator", "zyr_sis_subscription"})
        tables.emplace_back(table);
    return tables;
}

// Queues local changes, plans a download and compares both sides after one synchronisation.
// businessRow reads the column lists of the tables named to the base constructor, so an entity
// missing from allTables() could not be given a row.
class KolvaTotalsSyncTest : public KolvaSyncFixture {
  protected:
    KolvaTotalsSyncTest() : KolvaSyncFixture(allTables()) {}

    void SetUp() override {
        // The base goes first: the lines below need its db_.
        KolvaSyncFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }

    // Goes through the metadata because a column's name may differ from its attribute's. The
    // failure is recorded without stopping, since a function that returns a value cannot use a
    // fatal assertion; "(none)" then stands in for the name.
    std::string columnOf(const std::u16string& entity, const std::u16string& attribute) const {
        const auto found = db_->metaData()->getEntity(entity)->tryGetAttribute(attribute);
        if (!found || !found->column()) {
            ADD_FAILURE() << platform::u8(entity) << " has no column for " << platform::u8(attribute);
            return "(none)";
        }
        return platform::u8(*found->column());
    }
    // A row of the entity: its surrogate key, its parent's key in its foreign key, a short text, number or date in
    // every other column that is not a long value.
    SyncRow businessRow(const std::u16string& entity, int64_t key,
                        const std::map<std::u16string, int64_t>& keys) const {
        std::map<std::string, SyncValue> values;
        // First a filler by column type, so that the row is not just keys. Types without a case
        // get no entry in the map.
        for (const testsupport::SyncColumnSchema& c : table(tableOf(entity)).columns) {
            switch (c.type) {
                case 1:
                case 2:
                case 19:
                case 20:
                case 21:
                case 22:
                case 23:
                case 24:
                    values[c.name] = int64_t{1};
                    break;
                case 3:
                    values[c.name] = SyncDecimal{"1"};
                    break;
                case 4:
                case 5:
                    values[c.name] = 1.5;
                    break;
                case 6:
                    values[c.name] = SyncDate{2026, 3, 15};
                    break;
                case 9:
                    // A single character, so that it fits even the shortest text column.
                    values[c.name] = std::string("1");
                    break;
                default:
                    break;
            }
        }
        // Set after the loop, so that the real key replaces the filler in that column; otherwise
        // rows would share the filler as their key.
        values[columnOf(entity, u"surrogateKey")] = SyncDecimal{std::to_string(key)};
        // An entity that is the child in several relationships gets each of its foreign keys.
        // keys.at throws for a parent without a key, so the map must be complete before the first
        // row is built.
        for (const RelationshipRow& r : kRelationships) {
            if (entity == r.child)
                values[columnOf(entity, r.foreignKey)] = SyncDecimal{std::to_string(keys.at(r.parent))};
        }
        return row(tableOf(entity), values);
    }
    int64_t count(const std::string& table) {
        return std::stoll(platform::u8(rows(u"select count(*) from \"" + platform::u16(table) + u"\"", 1).at(0)));
    }
    // The pending replay rows of the operation-replay table, as "component operation".
    std::vector<std::string> pendingReplays() {
        std::vector<std::string> out;
        for (const std::u16string& each : rows(u"select \"c\", \"f\" from \"kolva_1_0_operationreplay\"", 2)) {
            std::string text = platform::u8(each);
            // The two columns arrive joined by a comma; the first one becomes a space, so "X,7"
            // reads "X 7", the form the uploads are put into at the end of the test.
            text[text.find(',')] = ' ';
            out.push_back(text);
        }
        // The select has no order, so sorting makes the list comparable. Duplicates stay in it.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

TEST_F(KolvaTotalsSyncTest, OneSynchronisationOfTheBusinessGroupsFillsEveryBusinessTableAndUploadsEveryReplayRow) {
    // Changes of every kind the device makes: loads, searches, a create by name, a child cascaded with its root.
    step("requests", [&] {
        const auto pdv = ZYR_KOLVAPDV::getInstance();
        pdv->setPDV_KEY(u"0000054321");
        pdv->setUSERID(u"ALICE");
        pdv->LOAD_PDV_GEN_DATA();
        const auto comment = ZYR_KOLVAPDV_COMMENT::getInstance();
        comment->setIND(u"00");
        comment->setTEXT(u"Nota");
        comment->setPDV1(pdv);
        // The comment is never submitted itself: it goes with the pdv set as its parent, so the
        // pdv's load and this change share one submitPending.
        comment->UPSERT_PDV_COMMENT(u"Nota");
        pdv->submitPending();
        const auto head = ZYR_KOLVAPDV_HEAD::getInstance();
        head->setPDV_KEY(u"0000054321");
        head->setSTREET(u"Calle");
        head->setFLAG_WF(u"");
        head->setHORECA_TXT(u"Bar");
        head->setFRENTE_TXT(u"Frente");
        head->LOAD_PDV_HEAD();
        head->submitPending();
        const auto search = ZYR_KOLVAPDV_HEAD_EXT::getInstance();
        search->setPDV_KEY(u"");
        search->setUSERID(u"ALICE");
        search->PDV_HEAD_EXT_SEARCH_V2(u"41001", u"Bar%", std::nullopt, u"Calle Real", u"C1", u"FA", u"H1");
        search->submitPending();
        const auto reset = ZYR_KOLVACREDIT_LIMIT_VOQ::getInstance();
        reset->CREDIT_LIMIT_VOQ_SEARCH_RESET();
        reset->submitPending();
        const auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
        activity->setACTVT_ID(u"L1912");
        activity->setCOMPANY_NAME(u"Bar Sol");
        activity->setSTATUS(u"E0002");
        activity->setDATE_INI(ZYRDateUtil::getDate3(2026, 3, 13));
        activity->CREATE_ACTVT();
        activity->submitPending();
        const auto load = ZYR_KOLVANOTIF_LDCTRL::getInstance();
        load->setNOTIF_ID(u"N1");
        load->setUSERID(u"ALICE");
        load->LOAD_NOTIF_LDCTRL();
        load->submitPending();
    });
    const std::vector<std::string> pending = pendingReplays();
    // One row for each of the six submitPending calls above. Without this check, two empty lists
    // would pass the comparison at the end.
    ASSERT_EQ(pending.size(), 6u);

    // One row for every business table, in its own group, children pointing at their parents.
    std::map<std::u16string, int64_t> keys;
    // Well above the fixture's own keys, which count from 1001 and 101, so downloaded rows do not
    // collide with rows made here. The first entity gets 50001, the second 50002. All keys are
    // given out before any row is built, because a child may come before its parent.
    int64_t next = 50001;
    for (const std::u16string& entity : kBusinessEntities)
        keys[entity] = next++;
    // Group name, then table name, then the rows to send.
    Download plan;
    for (const GroupRow& group : kGroups) {
        for (const std::u16string& entity : group.own)
            plan[platform::u8(group.name)][tableOf(entity)].push_back(businessRow(entity, keys.at(entity), keys));
    }
    download(std::move(plan));
    std::u16string groups;
    // Joins the names with commas and none in front: the first is added while the string is still
    // empty.
    for (const GroupRow& group : kGroups)
        groups += (groups.empty() ? u"" : u",") + std::u16string(group.name);
    synchronize(groups);

    // At least one rather than exactly one, since the requests above may have left rows of their
    // own in some tables.
    for (const std::u16string& entity : kBusinessEntities)
        EXPECT_GE(count(tableOf(entity)), 1) << platform::u8(entity);
    // A downloaded child is found through its parent.
    const auto reseller = ZYR_KOLVARESELLER::find(keys.at(u"RESELLER"));
    ASSERT_TRUE(reseller);
    // Exactly one: the plan holds a single contact person, whose foreign key is this reseller's
    // key, and the requests create none.
    EXPECT_EQ(reseller->RESELLERCONTACTPERSONs()->size(), 1);

    // Every replay row pending before the synchronisation went up, once.
    std::vector<std::string> uploaded;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads()))
        uploaded.push_back(replay.component + " " + replay.operation);
    std::sort(uploaded.begin(), uploaded.end());
    // Both lists are sorted and keep duplicates, so a replay that is missing, unexpected or sent
    // twice makes them differ.
    EXPECT_EQ(uploaded, pending);
}

}  // namespace
}  // namespace kolva::testing::totals
