// The lead families of CMKT on a real package database: the lead's finders (bound pattern, dates order), its load
// request (a nil depth recorded as null), its status change as a plain update that never drops a pending load
// request's record, the refused create and delete; the load control's reset and load requests; the two customizing
// tables; one pull row per user for both roots; and everything read back after reopening the file and through JSON.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/KolvaFamilyTestSupport.h"

namespace cmkt::testing {
namespace leads {
namespace {

using kolva::testing::family::errorCodeOf;
using kolva::testing::family::expectRefused;
using kolva::testing::family::number;

using Lead = ZYR_CMKTLEAD;
using LdCtrl = ZYR_CMKTLEAD_LDCTRL;

// Exercises leads and their load control through the generated classes and then looks at the
// tables with plain SQL, so that an object's answer and its stored row are both checked.
// Downloaded rows are inserted directly as rows with no pending change, while requests and status
// changes go through the classes and appear as pending rows. The helpers turn both views into
// lists of strings that can be compared in order. This one reads the lead ids of a finder's result
// and gives an empty list for a null one.
std::vector<std::u16string> ids(const std::shared_ptr<ZYRObjectList>& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<Lead>(list->item(i))->LEAD_ID());
    return out;
}

class CmktLeadTest : public CmktFixture {
  protected:
    // A downloaded lead of a point of sale.
    void lead(int64_t key, const std::u16string& id, const std::u16string& description, const std::u16string& start,
              const std::u16string& end, const std::u16string& status, const std::u16string& pdv = u"0000012345") {
        // The arguments become part of the SQL text. The dates are inserted without added quotes,
        // so callers pass them already quoted, as in '2026-03-05' with its quotes. The key goes
        // into column n, which is read back as the surrogate key. Each lead gets action A1.
        exec(u"insert into cmkt_1_0_lead (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"j\",\"m\",\"n\",\"pending\",\"_pc\","
             u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" + id + u"','ZL01','" + description + u"'," + start + u"," +
             end + u",'" + status + u"','" + pdv + u"','A1'," + number(key) + u",0,'N',0,0,0,0)");
    }
    std::vector<std::u16string> pendingLeads() {
        // Each row comes back as one string, its four columns joined by commas and a null shown as
        // "(null)". Ordering by key makes the result repeatable: inserted leads have small keys,
        // and rows made through the classes have keys from 1001.
        return rows(u"select \"a\", \"f\", \"_pc\", \"cvp_operation_header\" from cmkt_1_0_lead where \"pending\" = 1 "
                    u"order by \"n\"",
                    4);
    }
};

TEST_F(CmktLeadTest, FindersBindThePatternAsGivenAndOrderByEndThenStartDate) {
    // L1 and L2 end on the same day, so just their start dates, 5 and 1 March, decide between
    // them. L3 ends in February and comes first, which gives L3, L2, L1.
    lead(1, u"L1", u"Verano 50%", u"'2026-03-05'", u"'2026-04-30'", u"E0001");
    lead(2, u"L2", u"Verano", u"'2026-03-01'", u"'2026-04-30'", u"E0002");
    lead(3, u"L3", u"Invierno", u"'2026-01-01'", u"'2026-02-28'", u"E0002");
    lead(4, u"L4", u"Otro pdv", u"'2026-01-01'", u"'2026-01-31'", u"E0002", u"0000099999");

    EXPECT_EQ(ids(Lead::findByPdv(u"0000012345")), (std::vector<std::u16string>{u"L3", u"L2", u"L1"}));
    // Skipping one and taking one from L3, L2, L1 leaves L2.
    EXPECT_EQ(ids(Lead::findByPdv(u"0000012345", 1, 1)), (std::vector<std::u16string>{u"L2"}));
    EXPECT_EQ(ids(Lead::findByDescr(u"Verano")), (std::vector<std::u16string>{u"L2"})) << "no wildcard is added";
    EXPECT_EQ(Lead::findByDescr(u"Verano%")->size(), 2);
    EXPECT_EQ(Lead::findByDescr(u"' OR '1'='1")->size(), 0) << "the value is bound, never spliced";
    // The status finder is not limited to a point of sale, so L4 of the other one counts too.
    EXPECT_EQ(Lead::findByStatus(u"E0002")->size(), 3);
    // This finder does not follow the date order: L3 ends before L2 and yet comes after it.
    EXPECT_EQ(ids(Lead::findByBpAndByStatus(u"0000012345", u"E0002")), (std::vector<std::u16string>{u"L2", u"L3"}));
    EXPECT_EQ(Lead::findByActionId(u"A1")->size(), 4);
    EXPECT_EQ(Lead::findByPrimaryKey(u"L3")->DATE_FIN(), ZYRDateUtil::getDate3(2026, 2, 28));
    EXPECT_FALSE(Lead::findByPrimaryKey(u"L9"));
}

TEST_F(CmktLeadTest, LoadRequestsStatusChangesAndTheRefusedPlainOperations) {
    lead(1, u"L1", u"Verano", u"'2026-03-01'", u"'2026-04-30'", u"E0002");

    const auto request = Lead::getInstance();
    // Two requests are made, one with a null depth and one with 365, so that the stored JSON of
    // both can be compared below.
    request->LOAD_LEAD_BY_PDV(nullptr, u"0000012345");
    const auto deep = Lead::getInstance();
    deep->LOAD_LEAD_BY_PDV(platform::box(int32_t{365}), u"0000012345");
    EXPECT_EQ(request->getLastOperation(), u"LOAD_LEAD_BY_PDV");
    EXPECT_EQ(request->LOAD_LEAD_BY_PDVIM_HIST_DEPTH(), nullptr) << "a nil depth reads back nil";
    // Read again through find, so the value comes from the stored request and not from the object
    // that made it.
    EXPECT_EQ(ZYRNumberUtil::getInt_n(Lead::find(deep->surrogateKey())->LOAD_LEAD_BY_PDVIM_HIST_DEPTH()), 365);
    EXPECT_EQ(Lead::find(deep->surrogateKey())->LOAD_LEAD_BY_PDVIM_BP_NUMBER(), u"0000012345");

    const auto downloaded = Lead::findByPrimaryKey(u"L1");
    downloaded->setSTATUS(u"E0003");
    downloaded->CHANGE_LEAD_STATUS();
    EXPECT_EQ(downloaded->getLastOperation(), u"update");
    // A status change carries no request parameters, so the load request's getter has nothing to
    // return.
    EXPECT_EQ(downloaded->LOAD_LEAD_BY_PDVIM_BP_NUMBER(), std::nullopt);

    // A status change over a load request still to be submitted would drop the request: it is refused and the
    // request stays as it was.
    const auto pendingRequest = Lead::find(request->surrogateKey());
    pendingRequest->setSTATUS(u"E0001");
    EXPECT_EQ(errorCodeOf([&] { pendingRequest->CHANGE_LEAD_STATUS(); }), 3212);
    // The row is fetched again because the object in hand already has E0001 set; just a fresh read
    // shows that the refused change was not stored.
    EXPECT_EQ(Lead::find(request->surrogateKey())->getLastOperation(), u"LOAD_LEAD_BY_PDV");

    // L1 keeps its key 1 and so sorts before the two requests. A changed lead is marked U and has
    // no header; a request is marked C and has its name and parameters in the header. The null
    // depth is written as a JSON null, not left out, and both requests still show a null status,
    // so the refused E0001 left no trace.
    EXPECT_EQ(pendingLeads(),
              (std::vector<std::u16string>{
                  u"L1,E0003,U,(null)",
                  u",(null),C,{\"cvp_name\":\"LOAD_LEAD_BY_PDV\",\"cvp_params\":{\"IM_HIST_DEPTH\":null,\"IM_BP_NUMBER\":"
                  u"\"0000012345\"}}",
                  u",(null),C,{\"cvp_name\":\"LOAD_LEAD_BY_PDV\",\"cvp_params\":{\"IM_HIST_DEPTH\":365,\"IM_BP_NUMBER\":"
                  u"\"0000012345\"}}"}));

    expectRefused([&] { Lead::getInstance()->create(); }, "create of a lead");
    expectRefused([&] { Lead::findByPrimaryKey(u"L1")->delete_(); }, "delete of a lead");
    // A change leaves two rows for L1: the pending one with E0003 and the downloaded one with
    // pending 0, which the refused delete must not remove.
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_lead where \"pending\" = 0", 1), (std::vector<std::u16string>{u"1"}))
        << "the downloaded row stays beside its change";
    EXPECT_EQ(pendingLeads().size(), 3u) << "the refused operations wrote nothing";
}

TEST_F(CmktLeadTest, LoadControlRequestsReadBackTheirParametersAndAResetNone) {
    const auto load = LdCtrl::getInstance();
    load->setUSERID(u"ALICE");
    // Set to the empty string on purpose, since the checks below tell it apart from null and also
    // look the row up by it.
    load->setLEAD_ID(u"");
    load->LOAD_LEAD_LDCTRL_BY_PDV(u"ALICE", 365, u"0000012345");
    const auto reset = LdCtrl::getInstance();
    reset->setUSERID(u"ALICE");
    reset->RESET_LEAD_LDCTRL();

    const auto stored = LdCtrl::find(load->surrogateKey());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LEAD_ID(), u"") << "the empty string, not nil";
    EXPECT_EQ(stored->LOAD_LEAD_LDCTRL_BY_PDVIM_USERID(), u"ALICE");
    EXPECT_EQ(ZYRNumberUtil::getInt_n(stored->LOAD_LEAD_LDCTRL_BY_PDVIM_HIST_DEPTH()), 365);
    EXPECT_EQ(stored->LOAD_LEAD_LDCTRL_BY_PDVIM_BP_NUMBER(), u"0000012345");
    EXPECT_EQ(stored->getLastOperation(), u"LOAD_LEAD_LDCTRL_BY_PDV");
    const auto again = LdCtrl::find(reset->surrogateKey());
    // A reset is stored as a plain create, so none of the load request's parameters exist on it:
    // text reads back as nullopt, the boxed number as a null pointer.
    EXPECT_EQ(again->getLastOperation(), u"create");
    EXPECT_EQ(again->LOAD_LEAD_LDCTRL_BY_PDVIM_USERID(), std::nullopt);
    EXPECT_EQ(again->LOAD_LEAD_LDCTRL_BY_PDVIM_HIST_DEPTH(), nullptr);
    EXPECT_EQ(again->LOAD_LEAD_LDCTRL_BY_PDVIM_BP_NUMBER(), std::nullopt);

    EXPECT_EQ(LdCtrl::findByUSERID(u"ALICE")->size(), 2);
    // The lead id comes first in the key, then the user. Both rows belong to ALICE, but the reset
    // never set a lead id, so the empty string has to lead to the load request.
    EXPECT_EQ(LdCtrl::findByPrimaryKey(u"", u"ALICE")->surrogateKey(), load->surrogateKey());
    EXPECT_FALSE(LdCtrl::findByPrimaryKey(u"L1", u"ALICE"));
    expectRefused([&] { stored->update(); }, "update of a load request");
    expectRefused([&] { stored->delete_(); }, "delete of a load request");
    // Still two rows, so neither refused call removed or added one.
    EXPECT_EQ(LdCtrl::findAll()->size(), 2);
}

// The two customizing tables are alike: one row each.
TEST_F(CmktLeadTest, CustomizingFindsTheCodeAndAnswersNilForAMissingOne) {
    // The two row classes are used through plain functions, so one loop can test both tables with
    // the same data and the same expectations.
    struct Table {
        const char* name;
        std::u16string table;
        std::function<std::optional<std::u16string>(const std::u16string&)> text;
        std::function<int32_t()> all;
    };
    const Table tables[] = {
        {"status", u"cmkt_1_0_lead_status_cust",
         [](const std::u16string& code) -> std::optional<std::u16string> {
             // A missing code gives a null row, which is turned into nullopt; reading the
             // description without this check would dereference null.
             const auto row = ZYR_CMKTLEAD_STATUS_CUST::findByPrimaryKey(code);
             return row ? std::optional(row->LEAD_STS_DESC()) : std::nullopt;
         },
         [] { return ZYR_CMKTLEAD_STATUS_CUST::findAll()->size(); }},
        {"type", u"cmkt_1_0_lead_type_cust",
         [](const std::u16string& code) -> std::optional<std::u16string> {
             const auto row = ZYR_CMKTLEAD_TYPE_CUST::findByPrimaryKey(code);
             return row ? std::optional(row->LEAD_TY_DESC()) : std::nullopt;
         },
         [] { return ZYR_CMKTLEAD_TYPE_CUST::findAll()->size(); }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Starting from an empty table makes the later count of 2 prove that both rows came from
        // the inserts below.
        EXPECT_EQ(t.all(), 0);
        exec(u"insert into " + t.table + u" (\"a\",\"b\",\"c\") values ('E0001','Abierta',1)");
        exec(u"insert into " + t.table + u" (\"a\",\"b\",\"c\") values ('E0002','En curso',2)");
        EXPECT_EQ(t.text(u"E0002"), u"En curso");
        EXPECT_EQ(t.text(u"E0009"), std::nullopt);
        EXPECT_EQ(t.all(), 2);
    }
}

TEST_F(CmktLeadTest, BothRootsKeepOnePullRowPerUserAndValue) {
    // A long value is used so that a shortened one would show up in the comparison of the stored
    // row.
    const std::u16string seventyFive(75, u'L');
    const auto leadSubscription = ZYR_CMKTLEADSubscription::getInstance();
    leadSubscription->setSyncpUserid(seventyFive);
    // Added twice on purpose: the second call has to find the row of the same user and value and
    // leave a single one.
    Lead::addSubscription(leadSubscription);
    Lead::addSubscription(leadSubscription);
    const auto ldctrlSubscription = ZYR_CMKTLEAD_LDCTRLSubscription::getInstance();
    ldctrlSubscription->setSyncpUserid(u"ALICE");
    LdCtrl::addSubscription(ldctrlSubscription);
    LdCtrl::addSubscription(ldctrlSubscription);
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from cmkt_1_0_lead_pull_pq", 2),
              (std::vector<std::u16string>{u"alice," + seventyFive}))
        << "the 75 characters whole, once";
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from cmkt_1_0_lead_ldctrl_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,ALICE"}));
    // The parameters object is a second way to reach the same pull table, so saving the value
    // already subscribed must leave the count at 1.
    const auto parameters = Lead::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    parameters->setSyncpUserid(seventyFive);
    parameters->save();
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_lead_pull_pq", 1), (std::vector<std::u16string>{u"1"}))
        << "saving the same value finds its row";
    Lead::removeSubscription(leadSubscription);
    EXPECT_EQ(Lead::getSubscriptions()->size(), 0);
    // Removing the lead's subscription must not touch the load control's, which is kept in its own
    // pull table.
    EXPECT_EQ(LdCtrl::getSubscriptions()->size(), 1);
}

TEST_F(CmktLeadTest, RequestsAndChangesSurviveReopeningAndJsonLists) {
    lead(1, u"L1", u"Verano", u"'2026-03-01'", u"'2026-04-30'", u"E0002");
    const auto changed = Lead::findByPrimaryKey(u"L1");
    changed->setSTATUS(u"E0003");
    changed->CHANGE_LEAD_STATUS();
    const auto request = Lead::getInstance();
    request->LOAD_LEAD_BY_PDV(platform::box(int32_t{365}), u"0000012345");
    const auto load = LdCtrl::getInstance();
    load->setUSERID(u"ALICE");
    load->LOAD_LEAD_LDCTRL_BY_PDV(u"ALICE", 365, u"0000012345");
    // Taken as text before closing, so the comparison after reopening covers the ids, status,
    // change marks and JSON headers in one step.
    const auto before = pendingLeads();

    // The first connection is closed before a second database object opens the same file.
    db_->closeConnection();
    const auto reopened = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    // The new object starts with profile defaults, so the user has to be set again.
    reopened->getSynchronizationProfile()->setUser(u"alice");
    ASSERT_TRUE(reopened->databaseExists());
    // Called on a file that already exists; the checks below require it to keep the stored rows.
    reopened->createDatabase();
    reopened->delegate();

    EXPECT_EQ(pendingLeads(), before);
    EXPECT_EQ(Lead::findByPrimaryKey(u"L1")->STATUS(), u"E0003");
    EXPECT_EQ(Lead::findByPrimaryKey(u"L1")->getLastOperation(), u"update");
    EXPECT_EQ(ZYRNumberUtil::getInt_n(Lead::find(request->surrogateKey())->LOAD_LEAD_BY_PDVIM_HIST_DEPTH()), 365);
    EXPECT_EQ(LdCtrl::find(load->surrogateKey())->LOAD_LEAD_LDCTRL_BY_PDVIM_BP_NUMBER(), u"0000012345");
    // The status change and both load requests were never submitted, so the reopened database must
    // still report work to do.
    EXPECT_TRUE(reopened->hasPendingOperations());

    // Just L1 is found by this number. The load request holds the same number as a request
    // parameter, not as the lead's own point of sale, so the list has one entry.
    const auto copies = Lead::fromJSONList(Lead::toJSONList(Lead::findByPdv(u"0000012345")));
    ASSERT_EQ(copies->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Lead>(copies->item(0));
    EXPECT_EQ(copy->LEAD_ID(), u"L1");
    EXPECT_EQ(copy->STATUS(), u"E0003");
    EXPECT_EQ(copy->DATE_INI(), ZYRDateUtil::getDate3(2026, 3, 1));
    // The key 1 given at the insert survives both the status change and the trip through JSON.
    EXPECT_EQ(copy->surrogateKey(), 1);
}

}  // namespace
}  // namespace leads
}  // namespace cmkt::testing
