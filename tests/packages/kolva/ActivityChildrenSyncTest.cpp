// The activity children synchronised against the loopback synchronisation server: rows of "SyncGrpActvtActive"
// and "SyncGrpActvtClosed" come down into the eight tables and are found by activity id and through the activities'
// lists; the comment operations go up inside their activity's replay row with their records ("IM_TEXT" and the
// text), the added result and objective as plain creates and the deletion of a downloaded objective as a plain
// delete.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {
namespace activitychildrensync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;

using Open = ZYR_KOLVAACTVT_ACTIVE;
using Closed = ZYR_KOLVAACTVT_CLOSED;

// Per group the list names the activity table, its four child tables and its "_pull_pq" table; the
// last six tables are named once for both groups. The test class hands the whole list to its base
// fixture.
const std::vector<std::string> kTables = {
    "kolva_1_0_actvt_active",        "kolva_1_0_a_actvt_comments",  "kolva_1_0_a_actvt_objectives",
    "kolva_1_0_a_actvt_responsible", "kolva_1_0_a_actvt_results",   "kolva_1_0_actvt_active_pull_pq",
    "kolva_1_0_actvt_closed",        "kolva_1_0_c_actvt_comments",  "kolva_1_0_c_actvt_objectives",
    "kolva_1_0_c_actvt_responsible", "kolva_1_0_c_actvt_results",   "kolva_1_0_actvt_closed_pull_pq",
    "kolva_1_0_operationreplay",     "kolva_1_0_keygenerator",      "kolva_1_0_logrecordimpl",
    "kolva_1_0_changelogimpl",       "kolva_1_0_packageproperties", "zyr_sis_subscription"};

class KolvaActivityChildrenSyncTest : public KolvaSyncFixture {
  protected:
    KolvaActivityChildrenSyncTest() : KolvaSyncFixture(kTables) {}

    // The two activity tables give the same letters different meanings: here the activity id is
    // column "b" and the name "a", while the closed table keeps the id in "a" and the name in "w".
    // Only the address in "x" and "y" and the key in "z" agree, so a row built for one table
    // cannot serve the other.
    SyncRow open(const std::string& id, const std::string& key) const {
        return row("kolva_1_0_actvt_active", {{"a", std::string("Bar Sol")},
                                              {"b", id},
                                              {"n", std::string("E0002")},
                                              {"x", std::string("Calle del Sol 12")},
                                              {"y", std::string("28013")},
                                              {"z", SyncDecimal{key}}});
    }
    // Takes the id in "a", unlike its open counterpart. The key goes through SyncDecimal here as
    // well, so it is passed as decimal text and not as a number.
    SyncRow closed(const std::string& id, const std::string& key) const {
        return row("kolva_1_0_actvt_closed", {{"a", id},
                                              {"m", std::string("E0003")},
                                              {"w", std::string("Bar Sol")},
                                              {"x", std::string("Calle del Sol 12")},
                                              {"y", std::string("28013")},
                                              {"z", SyncDecimal{key}}});
    }
    // One child row of each kind for the activity `id` (key `parent`), its own keys from `key` on.
    std::map<std::string, std::vector<SyncRow>> children(const std::string& prefix, const std::string& fk,
                                                         const std::string& id, const std::string& parent,
                                                         int key) const {
        // Derives the four child keys from one start value. With `key` 7001 the comment gets 7001,
        // the objective 7002, the responsible person 7003 and the result 7004; the expectations in
        // both tests rely on these offsets.
        auto k = [&](int offset) { return SyncDecimal{std::to_string(key + offset)}; };
        // Maps table name to rows, the shape in which one group's content is handed to download.
        // The prefix selects the "a" or "c" tables and `fk` must be the link column that belongs
        // to that prefix. The column holding the row's own key varies by kind: "e" for comments,
        // "g" for responsible persons, "h" for objectives and results.
        return {
            {"kolva_1_0_" + prefix + "_actvt_comments",
             {row("kolva_1_0_" + prefix + "_actvt_comments", {{"a", id},
                                                              {"b", std::string("00")},
                                                              {"c", std::string("Cliente satisfecho")},
                                                              {"d", std::string("ZP02")},
                                                              {fk, SyncDecimal{parent}},
                                                              {"e", k(0)}})}},
            {"kolva_1_0_" + prefix + "_actvt_objectives",
             {row("kolva_1_0_" + prefix + "_actvt_objectives", {{"a", id},
                                                                {"b", std::string("O001")},
                                                                {"c", std::string("ZOBJ")},
                                                                {"d", std::string("1")},
                                                                {fk, SyncDecimal{parent}},
                                                                {"h", k(1)}})}},
            {"kolva_1_0_" + prefix + "_actvt_responsible",
             {row("kolva_1_0_" + prefix + "_actvt_responsible", {{"a", id},
                                                                 {"b", std::string("Juan")},
                                                                 {"c", std::string("García")},
                                                                 {"d", std::string("JGARCIA")},
                                                                 {"e", std::string("X")},
                                                                 {fk, SyncDecimal{parent}},
                                                                 {"g", k(2)}})}},
            {"kolva_1_0_" + prefix + "_actvt_results",
             {row("kolva_1_0_" + prefix + "_actvt_results", {{"a", id},
                                                             {"b", std::string("Z03")},
                                                             {"c", std::string("ZRES")},
                                                             {"d", std::string("1")},
                                                             {"f", std::string("LEAD1")},
                                                             {fk, SyncDecimal{parent}},
                                                             {"h", k(3)}})}},
        };
    }
    // Gives both tests the same starting point: activity A1 (key 5001) with children 7001 to 7004
    // and activity K1 (key 6001) with children 8001 to 8004. The rows are set up before
    // synchronize runs, because that call is what fetches them.
    void downloadBoth() {
        auto active = children("a", "ACTVTACTIVE1FK", "A1", "5001", 7001);
        // The activity row joins the same map as its children, so parent and children belong to
        // one group. The children's foreign key repeats the key given here, 5001, and the
        // activity's lists would stay empty if the two differed.
        active["kolva_1_0_actvt_active"] = {open("A1", "5001")};
        auto history = children("c", "ACTVTCLOSED1FK", "K1", "6001", 8001);
        history["kolva_1_0_actvt_closed"] = {closed("K1", "6001")};
        download({{"SyncGrpActvtActive", active}, {"SyncGrpActvtClosed", history}});
        synchronize(u"SyncGrpActvtActive,SyncGrpActvtClosed");
    }
};

// Returns the surrogate keys in list order, without sorting; a null list gives an empty vector. T
// has to be the class of the list's items, because the result of the cast is dereferenced
// directly.
template <typename T>
std::vector<int64_t> keysOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->surrogateKey());
    return out;
}

// Checks two independent routes to the same rows: the static finders, which match the activity id
// text, and the activities' own lists, which depend on the parent link. Every list holds one row,
// so the order of results plays no part.
TEST_F(KolvaActivityChildrenSyncTest, DownloadedChildrenOfBothGroupsAreFoundByActivityAndThroughTheirActivity) {
    downloadBoth();
    using V = std::vector<int64_t>;
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_COMMENTS>(ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(u"A1")), V{7001});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>(ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(u"A1")), V{7002});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_RESPONSIBLE>(ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(u"A1")), V{7003});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_RESULTS>(ZYR_KOLVAA_ACTVT_RESULTS::findByACTVT_ID(u"A1")), V{7004});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_COMMENTS>(ZYR_KOLVAC_ACTVT_COMMENTS::findByACTVT_ID(u"K1")), V{8001});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_OBJECTIVES>(ZYR_KOLVAC_ACTVT_OBJECTIVES::findByACTVT_ID(u"K1")), V{8002});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_RESPONSIBLE>(ZYR_KOLVAC_ACTVT_RESPONSIBLE::findByACTVT_ID(u"K1")), V{8003});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_RESULTS>(ZYR_KOLVAC_ACTVT_RESULTS::findByACTVT_ID(u"K1")), V{8004});
    EXPECT_EQ(ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(u"K1")->size(), 0) << "the twins keep to their tables";

    // Both the activity id and the text id must match. The text comes from column "c" of the
    // downloaded row, which shows that the columns were mapped to the right attributes and not
    // only that a row arrived.
    const auto comment = ZYR_KOLVAC_ACTVT_COMMENTS::findByActvtIdAndTxtId(u"K1", u"ZP02");
    ASSERT_EQ(comment->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAC_ACTVT_COMMENTS>(comment->item(0))->TEXT(), u"Cliente satisfecho");
    // This finder returns one object instead of a list, so its result is asserted before the next
    // line dereferences it.
    ASSERT_TRUE(ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByActvtidAndResponsible(u"A1", u"JGARCIA"));
    EXPECT_EQ(ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByActvtidAndResponsible(u"A1", u"JGARCIA")->NAME_LAST(), u"García");
    // The open result 7004 was downloaded with LEAD1 too. Finding 8004 alone shows that the lead
    // finder of the closed class does not reach into the open table.
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_RESULTS>(ZYR_KOLVAC_ACTVT_RESULTS::findByLeadId(u"LEAD1")), V{8004});

    const auto active = Open::findByPrimaryKey(u"A1");
    ASSERT_TRUE(active);
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_COMMENTS>(active->AACTVTCOMMENTSs()), V{7001});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>(active->AACTVTOBJECTIVESs()), V{7002});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_RESPONSIBLE>(active->AACTVTRESPONSIBLEs()), V{7003});
    EXPECT_EQ(keysOf<ZYR_KOLVAA_ACTVT_RESULTS>(active->AACTVTRESULTSs()), V{7004});
    const auto history = Closed::findByPrimaryKey(u"K1");
    ASSERT_TRUE(history);
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_COMMENTS>(history->CACTVTCOMMENTSs()), V{8001});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_OBJECTIVES>(history->CACTVTOBJECTIVESs()), V{8002});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_RESPONSIBLE>(history->CACTVTRESPONSIBLEs()), V{8003});
    EXPECT_EQ(keysOf<ZYR_KOLVAC_ACTVT_RESULTS>(history->CACTVTRESULTSs()), V{8004});
    // Compares pointers, not contents: the child must lead back to the very object whose list it
    // was taken from, not to a second copy loaded from the table.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAC_ACTVT_RESULTS>(history->CACTVTRESULTSs()->item(0))->ACTVTCLOSED1(),
              history);
}

// Makes five changes to children of A1, submits each one, synchronises and then reads what the
// server received. The changes are one recorded create, one recorded update, two plain creates and
// one plain delete, each on a different row so that each can be told apart by its key.
TEST_F(KolvaActivityChildrenSyncTest, CommentsTravelByNameWithTheirTextAndTheOtherChangesAsPlainRows) {
    downloadBoth();
    const auto active = Open::findByPrimaryKey(u"A1");
    ASSERT_TRUE(active);
    // The activity id is not set on the new comment; attaching the activity supplies both the id
    // and the foreign key. The same holds for the result and the objective created further down.
    const auto line = ZYR_KOLVAA_ACTVT_COMMENTS::getInstance();
    line->setIND(u"00");
    line->setTEXTID(u"ZP01");
    line->setACTVTACTIVE1(active);
    step("upsert", [&] { line->ACTVT_UPSERT_COMMENT(u"Nuevo objetivo"); });
    // Each object is submitted after its own operation and before the synchronisation, which
    // carries the changes up.
    step("submit upsert", [&] { line->submitPending(); });
    // Key 7001 is the comment that downloadBoth brought down, so this operation changes a row the
    // server already has, and is expected to travel as "U" and not as "C".
    const auto downloaded = ZYR_KOLVAA_ACTVT_COMMENTS::find(7001);
    ASSERT_TRUE(downloaded);
    step("update", [&] { downloaded->ACTVT_UPDATE_COMMENTS(u"Resultado revisado"); });
    step("submit update", [&] { downloaded->submitPending(); });
    const auto result = ZYR_KOLVAA_ACTVT_RESULTS::getInstance();
    result->setRESULT_CODE(u"Z04");
    result->setCODEGRUPPE(u"ZRES");
    result->setCOUNTER(u"2");
    result->setACTVTACTIVE1(active);
    step("add result", [&] { result->ACTVT_ADD_RESULT(); });
    step("submit result", [&] { result->submitPending(); });
    const auto objective = ZYR_KOLVAA_ACTVT_OBJECTIVES::getInstance();
    objective->setOBJECTIVE_CODE(u"O002");
    objective->setCODEGRUPPE(u"ZOBJ");
    objective->setCOUNTER(u"1");
    objective->setACTVTACTIVE1(active);
    step("add objective", [&] { objective->ACTVT_ADD_OBJECTIVE(); });
    step("submit objective", [&] { objective->submitPending(); });
    // Deletes the downloaded objective 7002 and not the one just added. A creation and a deletion
    // of the same kind of child therefore travel side by side in one list.
    const auto removed = ZYR_KOLVAA_ACTVT_OBJECTIVES::find(7002);
    ASSERT_TRUE(removed);
    step("delete objective", [&] { removed->ACTVT_DEL_OBJECTIVE(); });
    step("submit delete", [&] { removed->submitPending(); });

    // Nothing is offered for download this time, and only the open group is synchronised because
    // all five changes are in its tables.
    download({});
    synchronize(u"SyncGrpActvtActive");
    // The children travel inside their activity's replay row (its composite): each with its change and record.
    std::map<int64_t, std::pair<std::u16string, std::optional<std::u16string>>> travelled;
    // Collects operation and key of each replay row, purely to make the failure messages below
    // readable.
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.operation + " " + replay.entityKey + "; ";
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        // Missing or differently shaped parameters end as a null entity, so the assertion that
        // follows reports the raw text instead of the loop failing on a null pointer.
        const auto entity = parameters ? parameters->getObject(u"entity") : nullptr;
        ASSERT_TRUE(entity) << replay.parametersText;
        EXPECT_EQ(replay.entityKey, "5001") << "the root carries its children";
        // The responsible list is visited although the test changes no such child: anything
        // travelling there unexpectedly would raise the final count above five.
        for (const char16_t* list :
             {u"AACTVTCOMMENTSs", u"AACTVTOBJECTIVESs", u"AACTVTRESPONSIBLEs", u"AACTVTRESULTSs"}) {
            // An activity may carry no array under one of these names; the loop condition treats
            // that like an empty list.
            const auto children = entity->getArray(list);
            for (int32_t i = 0; children && i < children->size(); ++i) {
                const auto each = std::dynamic_pointer_cast<ZYRJsonObject>(children->item(i));
                ASSERT_TRUE(each) << replay.parametersText;
                // The key of the child selects the entry, so a child that appears in more than one
                // replay row keeps the last change seen. getNullableString keeps a missing record
                // apart from an empty one, which the nullopt comparisons below depend on.
                travelled[each->getLong(u"surrogateKey")] = {each->getString(u"_op"),
                                                             each->getNullableString(u"cvpOperation")};
            }
        }
    }
    using Travel = std::pair<std::u16string, std::optional<std::u16string>>;
    // The whole record is compared as text, so the order of its members and the absence of blanks
    // matter as well as the values.
    EXPECT_EQ(travelled[line->surrogateKey()],
              Travel(u"C", u"{\"cvp_name\":\"ACTVT_UPSERT_COMMENT\",\"cvp_params\":{\"IM_TEXT\":\"Nuevo objetivo\"}}"))
        << seen;
    EXPECT_EQ(
        travelled[7001],
        Travel(u"U", u"{\"cvp_name\":\"ACTVT_UPDATE_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":\"Resultado revisado\"}}"))
        << seen;
    // Creations made by ACTVT_ADD_RESULT and ACTVT_ADD_OBJECTIVE carry no operation name; only the
    // "_op" letter tells the server what happened.
    EXPECT_EQ(travelled[result->surrogateKey()], Travel(u"C", std::nullopt)) << "a plain create: " << seen;
    EXPECT_EQ(travelled[objective->surrogateKey()], Travel(u"C", std::nullopt)) << "a plain create: " << seen;
    EXPECT_EQ(travelled[7002], Travel(u"D", std::nullopt)) << "a plain delete: " << seen;
    // The lookups above use operator[], which inserts an empty pair for a missing key, but such a
    // pair would already have failed its comparison. Five entries therefore mean the new comment,
    // 7001, the new result, the new objective and 7002, with no unchanged child among them.
    EXPECT_EQ(travelled.size(), 5u) << seen;
}

}  // namespace
}  // namespace activitychildrensync
}  // namespace kolva::testing
