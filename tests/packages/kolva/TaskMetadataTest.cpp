// The generated task, load-control and customizing families of KOLVA as the data model shares them with the
// server: the stored SQL text of every finder, the attribute lists and rows, the operation lists (the
// customizing tables' short ones included), the entity records and both ends of the task's two relationships.
// The statements themselves are prepared on a real schema by EveryStoredStatementOfThePackagePrepares.
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/NotifLoadControl.h"
#include "packages/kolva/NotifTaskCustomizing.h"
#include "packages/kolva/TaskLoadControl.h"
#include "packages/kolva/Tasks.h"

namespace kolva::testing {
namespace taskmetadata {
namespace {

using metadata::classOf;
using metadata::entityOf;
using metadata::expectFinderShapes;
using metadata::expectFinderText;
using metadata::expectOperations;
using metadata::finderName;
using metadata::FinderShape;
using metadata::kQuery;
using metadata::OperationRow;
using metadata::storedText;
using metadata::utf8;

// The pieces the model quotes over and over: select lists and pending filters.
#define TASK_SELECT                                                                                             \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"o\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","       \
    u"x.\"cvpOperationLobs_length\""
// A row passes when it is pending, or when the _os table has no row with the same value in column
// o, which holds surrogateKey. Suppose key 7 is in the _os table: a task row 7 with pending = 0 is
// hidden, and one with pending = 1 is shown. Without 7 in the _os table both would pass.
#define TASK_FILTER                                                                                              \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"o\" from \"kolva_1_0_task_os\" x_os where x_os.\"o\" = " \
    u"x.\"o\"))))"
// Builds a list finder from the shared select list and filter. The condition must be a string
// literal, because the pieces are joined by literal concatenation. Column h is EXPIRY_DATE, so the
// latest expiry comes first. The text begins with a space and has no SELECT keyword, and the two
// spaces before ORDER BY belong to the expected text.
#define TASK_LIST(condition) \
    u" " TASK_SELECT u" FROM \"kolva_1_0_task\" x WHERE " TASK_FILTER u" and ( " condition u")  ORDER BY x.\"h\" " \
    u"desc"
// Starts and ends with a space, so the finders that use it continue directly with FROM or from.
// TASK_SELECT has neither space and RESPONSIBLE_SELECT only the first; mixing up these habits
// changes the expected text by a character.
#define COMMENTS_SELECT                                                                                              \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"TASK1FK\",x.\"e\",x.\"_rc\"," \
    u"x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
// The same rule as TASK_FILTER, but matched on column e, the surrogateKey of a comment. The key's
// column letter follows the number of business columns, so it differs from table to table.
#define COMMENTS_FILTER                                                                                      \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"e\" from \"kolva_1_0_task_comments_os\" x_os where " \
    u"x_os.\"e\" = x.\"e\"))))"
// Has no trailing space, so its users start their next piece with one. TASK1FK, the link to the
// owning task, is selected among the replication columns and just before the row's own key.
#define RESPONSIBLE_SELECT                                                                                         \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"TASK1FK\"," \
    u"x.\"g\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The pending rule once more, here with column g as the surrogateKey of a responsible row.
#define RESPONSIBLE_FILTER                                                                                      \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"g\" from \"kolva_1_0_task_responsible_os\" x_os where " \
    u"x_os.\"g\" = x.\"g\"))))"
// Gives the whole findAll text of a load-control table. The argument appears twice, so task_ldctrl
// yields both kolva_1_0_task_ldctrl and kolva_1_0_task_ldctrl_os. It must be a u-prefixed literal,
// since it is joined to its neighbours by concatenation. Column c is the surrogateKey on which the
// two tables are matched.
#define LDCTRL_ALL(t) \
    u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","                   \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_" t u"\" x where (((x.\"pending\" " \
    u"= 1 or not exists (select x_os.\"c\" from \"kolva_1_0_" t u"_os\" x_os where x_os.\"c\" = x.\"c\"))))"
// Pull tables use the alias s and full column names, and have no pending filter, unlike the
// replicated tables above.
#define PULL_ALL(t) u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_" t u"\" s"
// Has three markers for the two parameters of findSub: the user name, then the SyncpUserid value
// twice. The second use is needed because a comparison with NULL is never true in SQL. With a null
// parameter the equality matches nothing, and the IS NULL pair finds the row stored without a
// value. The user name has no such branch, so a null user name matches no row.
#define PULL_SUB(t) \
    u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_" t u"\" s " \
    u"where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND "   \
    u"CAST(? AS varchar(100)) IS NULL))"

// Holds the expected finder texts in one table, and checks row shapes separately below. In these
// texts the finders that give a single row start with the select keyword, while those that give a
// list start at the column list. A new finder should be entered in the form that fits its result.
TEST(KolvaTaskMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    // One expected finder. The class record is held by reference and the texts as views, which
    // works because the texts are string literals that live for the whole program. A capacity of 0
    // means that none is stated, and the length check is then skipped.
    struct Case {
        const ZYRGeneratedClass& info;
        std::u16string_view name;
        std::u16string_view text;
        std::size_t capacity;  // the literal's stated initial capacity, where the model states one
    };
    // Finders of one class stand together, findAll first. Names can repeat between classes:
    // findByTaskId is a single-row finder on column a of the task, but a list finder on column c
    // of the comments, ordered by column b. Only the pair of class and name identifies a text.
    const Case cases[] = {
        {ZYR_KOLVATASK::info(), u"findAll", u" " TASK_SELECT u" FROM \"kolva_1_0_task\" x where " TASK_FILTER, 392},
        {ZYR_KOLVATASK::info(), u"findByPriority", TASK_LIST(u"x.\"e\" = ?"), 434},
        {ZYR_KOLVATASK::info(), u"findByBP", TASK_LIST(u"x.\"i\" = ?"), 434},
        {ZYR_KOLVATASK::info(), u"findByBPAndPriority", TASK_LIST(u"x.\"i\" = ? AND x.\"e\" = ?"), 450},
        {ZYR_KOLVATASK::info(), u"findByActvt", TASK_LIST(u"x.\"f\" = ?"), 434},
        {ZYR_KOLVATASK::info(), u"findByTaskId",
         u"SELECT " TASK_SELECT u" FROM \"kolva_1_0_task\" x WHERE " TASK_FILTER u" and ( x.\"a\" = ?)", 417},
        {ZYR_KOLVATASK_COMMENTS::info(), u"findAll",
         COMMENTS_SELECT u"FROM \"kolva_1_0_task_comments\" x where " COMMENTS_FILTER, 0},
        {ZYR_KOLVATASK_COMMENTS::info(), u"findByTaskId",
         COMMENTS_SELECT u"FROM \"kolva_1_0_task_comments\" x "
                         u"WHERE " COMMENTS_FILTER u" and ( x.\"c\" = ?)  ORDER BY x.\"b\"",
         0},
        {ZYR_KOLVATASK_COMMENTS::info(), u"getTASKCOMMENTSs_for_TASK",
         COMMENTS_SELECT u"from \"kolva_1_0_task_comments\" x where " COMMENTS_FILTER u" and ( x.\"TASK1FK\"=?)", 0},
        {ZYR_KOLVATASK_RESPONSIBLE::info(), u"findAll",
         RESPONSIBLE_SELECT u" FROM \"kolva_1_0_task_responsible\" x where " RESPONSIBLE_FILTER, 374},
        {ZYR_KOLVATASK_RESPONSIBLE::info(), u"getTASKRESPONSIBLEs_for_TASK",
         RESPONSIBLE_SELECT u" from \"kolva_1_0_task_responsible\" x "
                            u"where " RESPONSIBLE_FILTER u" and ( x.\"TASK1FK\"=?)",
         397},
        {ZYR_KOLVATASK_pull_pq::info(), u"findAll", PULL_ALL(u"task_pull_pq"), 98},
        {ZYR_KOLVATASK_pull_pq::info(), u"findSub", PULL_SUB(u"task_pull_pq"), 232},
        {ZYR_KOLVANOTIF_LDCTRL::info(), u"findAll", LDCTRL_ALL(u"notif_ldctrl"), 0},
        {ZYR_KOLVANOTIF_LDCTRL_pull_pq::info(), u"findAll", PULL_ALL(u"notif_ldctrl_pull_pq"), 0},
        {ZYR_KOLVANOTIF_LDCTRL_pull_pq::info(), u"findSub", PULL_SUB(u"notif_ldctrl_pull_pq"), 0},
        {ZYR_KOLVANOTIF_PRLDCTRL::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_notif_prldctrl\" x",
         0},
        {ZYR_KOLVATASK_LDCTRL::info(), u"findAll", LDCTRL_ALL(u"task_ldctrl"), 0},
        {ZYR_KOLVATASK_LDCTRL_pull_pq::info(), u"findAll", PULL_ALL(u"task_ldctrl_pull_pq"), 0},
        {ZYR_KOLVATASK_LDCTRL_pull_pq::info(), u"findSub", PULL_SUB(u"task_ldctrl_pull_pq"), 0},
        {ZYR_KOLVATASK_PRLDCTRL::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_task_prldctrl\" x", 0},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_notif_cat_cust\" x", 70},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), u"findByNotifType",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_notif_cat_cust\" x WHERE x.\"a\" = ?", 88},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), u"findByNotifTypeAndCat",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_notif_cat_cust\" x WHERE x.\"a\" = ? AND x.\"b\" = "
         u"?",
         110},
        {ZYR_KOLVANOTIF_STATUS_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_notif_status_cust\" x", 65},
        {ZYR_KOLVANOTIF_STATUS_CUST::info(), u"findByStatusCod",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_notif_status_cust\" x WHERE x.\"a\" = ?", 89},
        {ZYR_KOLVATASK_CAT_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_task_cat_cust\" x", 69},
        {ZYR_KOLVATASK_CAT_CUST::info(), u"findByTaskType",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_task_cat_cust\" x WHERE x.\"a\" = ?", 87},
        {ZYR_KOLVATASK_CAT_CUST::info(), u"findByTypeAndCat",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_task_cat_cust\" x WHERE x.\"a\" = ? AND x.\"b\" = ?",
         109},
    };
    for (const Case& c : cases) {
        expectFinderText({c.info, c.name, c.text});
        // The stated capacities are sizing hints a little above each literal's length: a text beyond its
        // capacity was doubled or joined with another on the way into the model.
        if (c.capacity != 0) {
            // For example, findAll of NOTIF_STATUS_CUST is 55 characters long against a capacity
            // of 65. Stored twice in a row it would be 110 characters and fail here. The class and
            // finder name are added to the message because the loop runs over many rows.
            EXPECT_LE(storedText(c.info, c.name).size(), c.capacity) << finderName(c.info, c.name);
        }
    }

    // Which finders give one row, and what they bind.
    const FinderShape shapes[] = {
        {ZYR_KOLVATASK::info(), u"findByPriority", false, {u"string?"}},
        {ZYR_KOLVATASK::info(), u"findByBP", false, {u"string?"}},
        {ZYR_KOLVATASK::info(), u"findByBPAndPriority", false, {u"string?", u"string?"}},
        {ZYR_KOLVATASK::info(), u"findByActvt", false, {u"string?"}},
        {ZYR_KOLVATASK::info(), u"findByTaskId", true, {u"string"}},
        {ZYR_KOLVATASK_COMMENTS::info(), u"findByTaskId", false, {u"string"}},
        {ZYR_KOLVATASK_COMMENTS::info(), u"getTASKCOMMENTSs_for_TASK", false, {u"long?"}},
        {ZYR_KOLVATASK_RESPONSIBLE::info(), u"getTASKRESPONSIBLEs_for_TASK", false, {u"long?"}},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), u"findByNotifType", false, {u"string"}},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), u"findByNotifTypeAndCat", true, {u"string", u"string"}},
        {ZYR_KOLVANOTIF_STATUS_CUST::info(), u"findByStatusCod", true, {u"string"}},
        {ZYR_KOLVATASK_CAT_CUST::info(), u"findByTaskType", false, {u"string"}},
        {ZYR_KOLVATASK_CAT_CUST::info(), u"findByTypeAndCat", true, {u"string", u"string"}},
    };
    // In the shapes, true stands for a single row, and the braces list the parameter types in
    // marker order, with a question mark for a nullable one. The relationship finders take a
    // nullable long because they compare with TASK1FK, which is itself nullable. The findAll and
    // findSub finders are not covered by this table.
    expectFinderShapes(shapes);
    // The load controls and pre-load tables have no finder of their own besides findAll.
    for (const ZYRGeneratedClass* info : {&ZYR_KOLVANOTIF_LDCTRL::info(), &ZYR_KOLVATASK_LDCTRL::info(),
                                          &ZYR_KOLVANOTIF_PRLDCTRL::info(), &ZYR_KOLVATASK_PRLDCTRL::info()})
        EXPECT_TRUE(info->queries.empty()) << utf8(info->className);
}

// Accepts the base metadata type, so it serves entities as well as structures that have a class
// record only. Names come back in stored order, and an attribute without a name keeps its slot, so
// a gap shows up as a difference at its own position.
std::vector<std::u16string> attributeNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->attributes()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(i))->name().value_or(u""));
    return out;
}

// Six attributes that follow the business attributes of a replicated entity. Four more come after
// the key; replicated() puts both groups around it.
const std::vector<std::u16string> kReplicatedTail = {u"pending",       u"pendingChange", u"replayPending",
                                                     u"replayFailure", u"cvpOperation",  u"cvpOperationLobs"};
// Builds the expected attribute order of a replicated entity: business attributes, the six of
// kReplicatedTail, whatever stands before the key, the key, then four closing ones. For
// NOTIF_LDCTRL that is 2 + 6 + 0 + 1 + 4 = 13 names, and for TASK_COMMENTS 5 + 6 + 2 + 1 + 4 = 18.
std::vector<std::u16string> replicated(std::vector<std::u16string> business, std::vector<std::u16string> beforeKey,
                                       std::u16string_view key = u"surrogateKey") {
    // The parameter is taken by value, so its storage can be moved into the result; business is
    // not to be read after this line.
    std::vector<std::u16string> out = std::move(business);
    out.insert(out.end(), kReplicatedTail.begin(), kReplicatedTail.end());
    // Used for the foreign key and its valid flag on the two child entities. They belong between
    // the shared attributes and the key, not with the business attributes.
    out.insert(out.end(), beforeKey.begin(), beforeKey.end());
    out.emplace_back(key);
    for (const char16_t* tail : {u"replayCounter", u"disableSubmit", u"cvpOperationLength", u"cvpOperationLobsLength"})
        out.emplace_back(tail);
    return out;
}

// Compares complete ordered lists, so a missing, additional or moved attribute fails. Names alone
// are checked here; types, columns and lengths are sampled in the next test.
TEST(KolvaTaskMetadata, AttributeListsAreInModelOrder) {
    // Shared by the three pull tables, whose attributes have the same names although their ids
    // differ.
    const std::vector<std::u16string> pull = {u"username", u"remoteId", u"SyncpUseridParam", u"id"};
    // Shared by the three synchronization parameter classes. A change to one family therefore
    // needs a list of its own and not an edit here.
    const std::vector<std::u16string> parameters = {u"SyncpUserid", u"SyncpUseridUserDefined", u"size_sp", u"user_sp"};
    struct Case {
        const ZYRGeneratedClass& info;
        std::vector<std::u16string> names;
    };
    // Replicated entities go through replicated(); the pull, pre-load, customizing and
    // subscription classes give their short lists directly. The relationships TASKCOMMENTSs and
    // TASKRESPONSIBLEs are listed as attributes of the task, and TASK1 as one of each child.
    const Case cases[] = {
        {ZYR_KOLVATASK::info(),
         replicated({u"TASK_ID", u"TASK_TYPE", u"TASK_CAT", u"TASK_DESC", u"PRIORITY", u"ACTVT_ID", u"INIT_DATE",
                     u"EXPIRY_DATE", u"BP_NUMBER", u"BP_ROL", u"STATUS", u"CLOUSURE_DATE", u"CLOUSURE_TIME",
                     u"TASKCOMMENTSs", u"TASKRESPONSIBLEs"},
                    {})},
        {ZYR_KOLVATASK_COMMENTS::info(),
         replicated({u"TEXTID", u"IND", u"TASK_ID", u"TEXT", u"TASK1"}, {u"TASK1FK", u"TASK1Valid"})},
        {ZYR_KOLVATASK_RESPONSIBLE::info(),
         replicated({u"TASK_ID", u"NAME_FIRST", u"NAME_LAST", u"RESP_USERID", u"ISMAIN", u"BP_ROLE_TYPE", u"TASK1"},
                    {u"TASK1FK", u"TASK1Valid"})},
        {ZYR_KOLVATASK_pull_pq::info(), pull},
        {ZYR_KOLVATASKSubscription::info(), {u"SyncpUserid"}},
        {ZYR_KOLVATASKSynchronizationParameters::info(), parameters},
        {ZYR_KOLVANOTIF_LDCTRL::info(), replicated({u"NOTIF_ID", u"USERID"}, {})},
        {ZYR_KOLVANOTIF_LDCTRL_pull_pq::info(), pull},
        {ZYR_KOLVANOTIF_LDCTRLSubscription::info(), {u"SyncpUserid"}},
        {ZYR_KOLVANOTIF_LDCTRLSynchronizationParameters::info(), parameters},
        {ZYR_KOLVANOTIF_PRLDCTRL::info(), {u"NOTIF_ID", u"USERID", u"surrogateKey"}},
        {ZYR_KOLVATASK_LDCTRL::info(), replicated({u"TASK_ID", u"USERID"}, {})},
        {ZYR_KOLVATASK_LDCTRL_pull_pq::info(), pull},
        {ZYR_KOLVATASK_LDCTRLSubscription::info(), {u"SyncpUserid"}},
        {ZYR_KOLVATASK_LDCTRLSynchronizationParameters::info(), parameters},
        {ZYR_KOLVATASK_PRLDCTRL::info(), {u"TASK_ID", u"USERID", u"surrogateKey"}},
        {ZYR_KOLVANOTIF_CAT_CUST::info(), {u"NOTIF_TYPE", u"NOTIF_CAT", u"NOTIF_CAT_DESC", u"surrogateKey"}},
        {ZYR_KOLVANOTIF_STATUS_CUST::info(), {u"NOTIF_STS_COD", u"NOTIF_STS_DESC", u"surrogateKey"}},
        {ZYR_KOLVATASK_CAT_CUST::info(), {u"TASK_TYPE", u"TASK_CAT", u"TASK_CAT_DESC", u"surrogateKey"}},
    };
    // Uses classOf and not entityOf, because the subscription structures in the table are not
    // entities.
    for (const Case& c : cases)
        EXPECT_EQ(attributeNames(classOf(c.info)), c.names) << utf8(c.info.className);
    // The sum is 15 + 6 + 0 + 1 + 4 = 26. The task's select list has only 22 columns: the two
    // relationships have no column, and of cvpOperation and cvpOperationLobs it reads only the
    // lengths.
    EXPECT_EQ(attributeNames(classOf(ZYR_KOLVATASK::info())).size(), 26u) << "twenty-four and two relationships";
}

// Samples attribute rows by numeric id. Ids do not follow attribute order: the task's surrogateKey
// is 843 although it comes after cvpOperation, which is 8592.
TEST(KolvaTaskMetadata, AttributeRowsFollowTheModel) {
    using T = ZYR_KOLVATASK;
    using C = ZYR_KOLVATASK_COMMENTS;
    using R = ZYR_KOLVATASK_RESPONSIBLE;
    using NL = ZYR_KOLVANOTIF_LDCTRL;
    using TL = ZYR_KOLVATASK_LDCTRL;
    // A row gives id, name, type, SQL type, column and maximum length, with further fields where
    // they matter. Strings carry a length, and other types have -1. The SQL length is mostly four
    // times the maximum: 10 gives varchar(40) and 132 gives varchar(528). SyncpUserid of the
    // subscription structures, 12 and 12, and user_sp, 300 and 300, break that ratio, so it cannot
    // be used to fill in a new row. Relationship attributes have no column at all.
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&T::info, {830, u"TASK_ID", u"string", u"varchar(40)", u"a", 10}},
        {&T::info, {835, u"ACTVT_ID", u"string?", u"varchar(40)", u"f", 10}},
        {&T::info, {837, u"EXPIRY_DATE", u"date?", u"date", u"h", -1}},
        {&T::info, {839, u"BP_ROL", u"string?", u"varchar(24)", u"j", 6}},
        {&T::info, {840, u"STATUS", u"string?", u"varchar(20)", u"l", 5}},
        {&T::info, {842, u"CLOUSURE_TIME", u"time?", u"time", u"n", -1}},
        {&T::info, {844, u"TASKCOMMENTSs", u"TASK_COMMENTS*", u"LONG VARCHAR", std::nullopt, -1}},
        {&T::info, {845, u"TASKRESPONSIBLEs", u"TASK_RESPONSIBLE*", u"LONG VARCHAR", std::nullopt, -1}},
        {&T::info, {8592, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&T::info, {843, u"surrogateKey", u"long", u"decimal(20,0)", u"o", -1}},
        {&T::info, {14983, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&C::info, {5631, u"TEXT", u"string?", u"varchar(528)", u"d", 132}},
        {&C::info, {5633, u"TASK1", u"TASK", u"LONG VARCHAR", std::nullopt, -1}},
        {&C::info, {12398, u"TASK1FK", u"long?", u"decimal(20,0)", u"TASK1FK", -1}},
        {&C::info, {12402, u"TASK1Valid", u"boolean", u"tinyint", u"none", -1}},
        {&C::info, {5632, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1}},
        {&R::info, {5702, u"RESP_USERID", u"string", u"varchar(48)", u"d", 12}},
        {&R::info, {5704, u"BP_ROLE_TYPE", u"string?", u"varchar(24)", u"f", 6}},
        {&R::info, {12444, u"TASK1FK", u"long?", u"decimal(20,0)", u"TASK1FK", -1}},
        {&R::info, {5705, u"surrogateKey", u"long", u"decimal(20,0)", u"g", -1}},
        {&ZYR_KOLVATASK_pull_pq::info,
         {6187, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt, u"", u"null",
          u"PK_USERID"}},
        {&ZYR_KOLVATASK_pull_pq::info,
         {6182, u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}},
        {&ZYR_KOLVATASKSubscription::info,
         {6168, u"SyncpUserid", u"string?", u"varchar(12)", u"", 12, std::nullopt, u"", u"null", u"PK_USERID"}},
        {&ZYR_KOLVATASKSynchronizationParameters::info,
         {6170, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt, u"", u"(absent)",
          u"PK_USERID"}},
        {&ZYR_KOLVATASKSynchronizationParameters::info,
         {6173, u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"}},
        {&NL::info, {1913, u"NOTIF_ID", u"string", u"varchar(40)", u"a", 10}},
        {&NL::info, {1914, u"USERID", u"string", u"varchar(48)", u"b", 12}},
        {&NL::info, {9486, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&NL::info, {1915, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&NL::info, {15245, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&TL::info, {3740, u"TASK_ID", u"string", u"varchar(40)", u"a", 10}},
        {&TL::info, {3741, u"USERID", u"string", u"varchar(48)", u"b", 12}},
        {&TL::info, {10690, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&TL::info, {3742, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&TL::info, {15611, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&ZYR_KOLVANOTIF_LDCTRL_pull_pq::info,
         {6483, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt, u"", u"null",
          u"PK_USERID"}},
        {&ZYR_KOLVATASK_LDCTRL_pull_pq::info,
         {7815, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt, u"", u"null",
          u"PK_USERID"}},
        {&ZYR_KOLVANOTIF_LDCTRLSubscription::info,
         {6464, u"SyncpUserid", u"string?", u"varchar(12)", u"", 12, std::nullopt, u"", u"null", u"PK_USERID"}},
        {&ZYR_KOLVATASK_LDCTRLSubscription::info,
         {7796, u"SyncpUserid", u"string?", u"varchar(12)", u"", 12, std::nullopt, u"", u"null", u"PK_USERID"}},
        {&ZYR_KOLVANOTIF_LDCTRLSynchronizationParameters::info,
         {6466, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt, u"", u"(absent)",
          u"PK_USERID"}},
        {&ZYR_KOLVATASK_LDCTRLSynchronizationParameters::info,
         {7798, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt, u"", u"(absent)",
          u"PK_USERID"}},
        {&ZYR_KOLVATASK_LDCTRLSynchronizationParameters::info,
         {7800, u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}},
        {&ZYR_KOLVANOTIF_PRLDCTRL::info, {1951, u"USERID", u"string", u"varchar(48)", u"b", 12}},
        {&ZYR_KOLVATASK_PRLDCTRL::info, {3781, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&ZYR_KOLVANOTIF_CAT_CUST::info, {1887, u"NOTIF_CAT_DESC", u"string", u"varchar(160)", u"c", 40}},
        {&ZYR_KOLVANOTIF_STATUS_CUST::info, {1970, u"NOTIF_STS_DESC", u"string", u"varchar(120)", u"b", 30}},
        {&ZYR_KOLVANOTIF_STATUS_CUST::info, {1971, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&ZYR_KOLVATASK_CAT_CUST::info, {3713, u"TASK_CAT", u"string", u"varchar(12)", u"b", 3}},
        {&ZYR_KOLVATASK_CAT_CUST::info, {3715, u"surrogateKey", u"long", u"decimal(20,0)", u"d", -1}},
    };
    metadata::expectAttributesById(rows);
    // The short name is the one the select lists above use as the column of replayCounter.
    EXPECT_EQ(entityOf(ZYR_KOLVATASK::info())->getAttribute(u"replayCounter")->shortName(), u"_rc");
}

// The operations every replicated entity lists after its own, with its list type.
std::vector<OperationRow> replicatedTail(std::u16string_view list) {
    // Nine rows, in stored order. The third field is true for operations called on the class, such
    // as the finders, and false for those called on one row. The names submitPending and
    // submitPendingOperations differ just in this respect: the first acts on a row, the second on
    // the class. The argument is the list type that findWithQuery returns, for example TASK with a
    // star.
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"submitPending", u"void", false, 'o', {}},
            {u"cancelPending", u"void", false, 'o', {}},
            {u"submitPendingOperations", u"void", true, 'o', {}},
            {u"cancelPendingOperations", u"void", true, 'o', {}},
            {u"save", u"void", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {kQuery}},
            {u"getSize", u"int", true, 'o', {kQuery}}};
}
// The short ending for the pre-load and customizing tables: replicatedTail without the four
// pending operations and without save, which leaves four rows. These entities are client-only and
// allow no pending changes.
std::vector<OperationRow> localTail(std::u16string_view list) {
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {kQuery}},
            {u"getSize", u"int", true, 'o', {kQuery}}};
}
// Appends tail to head and keeps both orders. The head is a copy, so a caller may pass a list and
// assign the result back to it, as the task's list does below.
std::vector<OperationRow> join(std::vector<OperationRow> head, const std::vector<OperationRow>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Compares full operation lists, built from an entity's own rows and a shared ending. Changing one
// of the shared endings changes the expectation for several entities at once.
TEST(KolvaTaskMetadata, OperationListsFollowTheModel) {
    // The task's own seven rows come first: five finders, then LOAD_TASK_GENDATA marked c and
    // TASK_CLOSE marked u. With the nine shared rows and the four relationship rows added below,
    // the list has 20. findAll is not among them, although the task has a stored text for it.
    auto task =
        join({{u"findByPriority", u"TASK*", true, 'o', {{u"PRIORITY", u"string?"}}},
              {u"findByBP", u"TASK*", true, 'o', {{u"BP_NUMBER", u"string?"}}},
              {u"findByBPAndPriority", u"TASK*", true, 'o', {{u"BP_NUMBER", u"string?"}, {u"PRIORITY", u"string?"}}},
              {u"findByActvt", u"TASK*", true, 'o', {{u"ACTVT_ID", u"string?"}}},
              {u"findByTaskId", u"TASK", true, 'o', {{u"TASK_ID", u"string"}}},
              {u"LOAD_TASK_GENDATA", u"void", false, 'c', {}},
              {u"TASK_CLOSE", u"void", false, 'u', {}}},
             replicatedTail(u"TASK*"));
    // The filter and size operations of the two relationships come after the shared ending, so
    // they cannot be part of the head above. They act on one task, hence false in the third field.
    task = join(task, {{u"getTASKCOMMENTSsFilterBy", u"TASK_COMMENTS*", false, 'o', {kQuery}},
                       {u"getTASKCOMMENTSsSize", u"int", false, 'o', {kQuery}},
                       {u"getTASKRESPONSIBLEsFilterBy", u"TASK_RESPONSIBLE*", false, 'o', {kQuery}},
                       {u"getTASKRESPONSIBLEsSize", u"int", false, 'o', {kQuery}}});
    expectOperations(ZYR_KOLVATASK::info(), task);
    // On the child side the relationship finder stands before the shared ending, not after it as
    // on the task. TASK_UPSERT_COMMENTS is marked c and TASK_UPDATE_COMMENTS u, and both take the
    // text as a parameter, while the load and delete operations take none.
    expectOperations(ZYR_KOLVATASK_COMMENTS::info(),
                     join({{u"findByTaskId", u"TASK_COMMENTS*", true, 'o', {{u"TASK_ID", u"string"}}},
                           {u"LOAD_TASK_COMMENTS", u"void", false, 'c', {}},
                           {u"TASK_DELETE_COMMENTS_FROM_CDB", u"void", false, 'd', {}},
                           {u"TASK_UPSERT_COMMENTS", u"void", false, 'c', {{u"IM_TEXT", u"string"}}},
                           {u"TASK_UPDATE_COMMENTS", u"void", false, 'u', {{u"IM_TEXT", u"string"}}},
                           {u"getTASKCOMMENTSs_for_TASK", u"TASK_COMMENTS*", true, 'o', {{u"surrogateKey", u"long?"}}}},
                          replicatedTail(u"TASK_COMMENTS*")));
    expectOperations(
        ZYR_KOLVATASK_RESPONSIBLE::info(),
        join({{u"LOAD_TASK_RESPONSIBLE", u"void", false, 'c', {}},
              {u"getTASKRESPONSIBLEs_for_TASK", u"TASK_RESPONSIBLE*", true, 'o', {{u"surrogateKey", u"long?"}}}},
             replicatedTail(u"TASK_RESPONSIBLE*")));
    // The key accessor _pk returns a nullable string here, where the other entities in this test
    // return a nullable long.
    const std::vector<OperationRow> parameters = {{u"refresh", u"void", false, 'o', {}},
                                                  {u"_pk", u"string?", false, 'o', {}},
                                                  {u"save", u"void", false, 'o', {}}};
    // Makes the pull table rows from two type names, one for the list and one for the single
    // result. The question mark in the second says that findSub may find nothing. Unlike the
    // replicated entities, these tables list findAll as an operation and have neither
    // findWithQuery nor getSize.
    auto pull = [](std::u16string_view list, std::u16string_view one) {
        return std::vector<OperationRow>{
            {u"findAll", list, true, 'o', {}},
            {u"findSub", one, true, 'o', {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
            {u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"save", u"void", false, 'o', {}}};
    };
    expectOperations(ZYR_KOLVATASK_pull_pq::info(), pull(u"TASK_pull_pq*", u"TASK_pull_pq?"));
    expectOperations(ZYR_KOLVATASKSynchronizationParameters::info(), parameters);
    // Read through the class metadata directly, since a subscription structure has no entity
    // record.
    EXPECT_EQ(ZYR_KOLVATASKSubscription::metaData()->operations()->size(), 0);

    // The twins, row by row the same but for their names.
    expectOperations(ZYR_KOLVANOTIF_LDCTRL::info(),
                     join({{u"LOAD_NOTIF_LDCTRL", u"void", false, 'c', {}}}, replicatedTail(u"NOTIF_LDCTRL*")));
    expectOperations(ZYR_KOLVATASK_LDCTRL::info(),
                     join({{u"LOAD_TASK_LDCTRL", u"void", false, 'c', {}}}, replicatedTail(u"TASK_LDCTRL*")));
    expectOperations(ZYR_KOLVANOTIF_LDCTRL_pull_pq::info(), pull(u"NOTIF_LDCTRL_pull_pq*", u"NOTIF_LDCTRL_pull_pq?"));
    expectOperations(ZYR_KOLVATASK_LDCTRL_pull_pq::info(), pull(u"TASK_LDCTRL_pull_pq*", u"TASK_LDCTRL_pull_pq?"));
    expectOperations(ZYR_KOLVANOTIF_LDCTRLSynchronizationParameters::info(), parameters);
    expectOperations(ZYR_KOLVATASK_LDCTRLSynchronizationParameters::info(), parameters);
    // The pre-load tables have no operation of their own, so the shared ending is their whole
    // list.
    expectOperations(ZYR_KOLVANOTIF_PRLDCTRL::info(), localTail(u"NOTIF_PRLDCTRL*"));
    expectOperations(ZYR_KOLVATASK_PRLDCTRL::info(), localTail(u"TASK_PRLDCTRL*"));

    // The customizing tables; the type finder's parameter keeps its metadata spelling "NOTIFY_TYPE".
    expectOperations(ZYR_KOLVANOTIF_CAT_CUST::info(),
                     join({{u"findByNotifType", u"NOTIF_CAT_CUST*", true, 'o', {{u"NOTIFY_TYPE", u"string"}}},
                           {u"findByNotifTypeAndCat",
                            u"NOTIF_CAT_CUST",
                            true,
                            'o',
                            {{u"NOTIF_TYPE", u"string"}, {u"NOTIF_CAT", u"string"}}}},
                          localTail(u"NOTIF_CAT_CUST*")));
    // The parameter is called STATUS_COD although the attribute it is compared with is
    // NOTIF_STS_COD; the expectation follows the parameter.
    expectOperations(ZYR_KOLVANOTIF_STATUS_CUST::info(),
                     join({{u"findByStatusCod", u"NOTIF_STATUS_CUST", true, 'o', {{u"STATUS_COD", u"string"}}}},
                          localTail(u"NOTIF_STATUS_CUST*")));
    expectOperations(
        ZYR_KOLVATASK_CAT_CUST::info(),
        join(
            {{u"findByTaskType", u"TASK_CAT_CUST*", true, 'o', {{u"TASK_TYPE", u"string"}}},
             {u"findByTypeAndCat", u"TASK_CAT_CUST", true, 'o', {{u"TASK_TYPE", u"string"}, {u"TASK_CAT", u"string"}}}},
            localTail(u"TASK_CAT_CUST*")));
}

// Runs in three stages: the record of each listed entity, the subscription structures that must
// not be entities, and then the task relationships seen from both sides.
TEST(KolvaTaskMetadata, EntityRecordsAndBothEndsOfTheTaskRelationships) {
    // Expected record of one entity. The class is given as a pointer to its info function, which
    // the loop calls when it reaches the row. Index names are compared in order, and an empty list
    // means that no index may exist.
    struct Entity {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view group;
        bool clientOnly;
        std::vector<std::u16string> indexes;
    };
    // Patterns help when adding a row. Pull tables belong to the group unsubscribe and have two
    // indexes, the child entities have one index named after their foreign key, and parameter
    // tables start with co_ and end in sp. The subscription structures are left out because they
    // have no entity record.
    const Entity entities[] = {
        {&ZYR_KOLVATASK::info, 169, u"TASK", u"kolva_1_0_task", u"SyncGrpTaskData", false, {}},
        {&ZYR_KOLVATASK_COMMENTS::info,
         171,
         u"TASK_COMMENTS",
         u"kolva_1_0_task_comments",
         u"SyncGrpTaskData",
         false,
         {u"TASK1FK"}},
        {&ZYR_KOLVATASK_RESPONSIBLE::info,
         175,
         u"TASK_RESPONSIBLE",
         u"kolva_1_0_task_responsible",
         u"SyncGrpTaskData",
         false,
         {u"TASK1FK"}},
        {&ZYR_KOLVATASK_pull_pq::info,
         176,
         u"TASK_pull_pq",
         u"kolva_1_0_task_pull_pq",
         u"unsubscribe",
         true,
         {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVATASKSynchronizationParameters::info,
         186,
         u"TASKSynchronizationParameters",
         u"co_kolva_1_0_tasksp",
         u"",
         true,
         {}},
        {&ZYR_KOLVANOTIF_LDCTRL::info,
         61,
         u"NOTIF_LDCTRL",
         u"kolva_1_0_notif_ldctrl",
         u"SyncGrpNotifLoadCtrl",
         false,
         {}},
        {&ZYR_KOLVANOTIF_LDCTRL_pull_pq::info,
         62,
         u"NOTIF_LDCTRL_pull_pq",
         u"kolva_1_0_notif_ldctrl_pull_pq",
         u"unsubscribe",
         true,
         {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVANOTIF_LDCTRLSynchronizationParameters::info,
         194,
         u"NOTIF_LDCTRLSynchronizationParameters",
         u"co_kolva_1_0_notif_ldctrlsp",
         u"",
         true,
         {}},
        {&ZYR_KOLVANOTIF_PRLDCTRL::info,
         63,
         u"NOTIF_PRLDCTRL",
         u"kolva_1_0_notif_prldctrl",
         u"SyncGrpPrldctrl",
         true,
         {}},
        {&ZYR_KOLVATASK_LDCTRL::info, 172, u"TASK_LDCTRL", u"kolva_1_0_task_ldctrl", u"SyncGrpTaskLoadCtrl", false, {}},
        {&ZYR_KOLVATASK_LDCTRL_pull_pq::info,
         173,
         u"TASK_LDCTRL_pull_pq",
         u"kolva_1_0_task_ldctrl_pull_pq",
         u"unsubscribe",
         true,
         {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVATASK_LDCTRLSynchronizationParameters::info,
         230,
         u"TASK_LDCTRLSynchronizationParameters",
         u"co_kolva_1_0_task_ldctrlsp",
         u"",
         true,
         {}},
        {&ZYR_KOLVATASK_PRLDCTRL::info,
         174,
         u"TASK_PRLDCTRL",
         u"kolva_1_0_task_prldctrl",
         u"SyncGrpPrldctrl",
         true,
         {}},
        {&ZYR_KOLVANOTIF_CAT_CUST::info,
         59,
         u"NOTIF_CAT_CUST",
         u"kolva_1_0_notif_cat_cust",
         u"SyncGrpCustData",
         true,
         {}},
        {&ZYR_KOLVANOTIF_STATUS_CUST::info,
         65,
         u"NOTIF_STATUS_CUST",
         u"kolva_1_0_notif_status_cust",
         u"SyncGrpCustData",
         true,
         {}},
        {&ZYR_KOLVATASK_CAT_CUST::info,
         170,
         u"TASK_CAT_CUST",
         u"kolva_1_0_task_cat_cust",
         u"SyncGrpCustData",
         true,
         {}},
    };
    for (const Entity& expected : entities) {
        const auto entity = entityOf(expected.info());
        const std::string where = utf8(expected.name);
        // A missing entity ends the whole test, so the rows after it and the relationship checks
        // are not reached in that run.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), expected.id) << where;
        EXPECT_EQ(entity->name(), expected.name);
        EXPECT_EQ(entity->table(), expected.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), expected.group) << where;
        EXPECT_EQ(entity->isClientOnly(), expected.clientOnly) << where;
        // Pending changes are allowed exactly where the entity is not client-only, so the table
        // needs one flag for both answers. An entity that broke this rule would need a field of
        // its own.
        EXPECT_EQ(entity->allowPending(), !expected.clientOnly) << where;
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < entity->indexList()->size(); ++i)
            names.push_back(
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i))->name().value_or(u""));
        EXPECT_EQ(names, expected.indexes) << where;
        // The search is for a part of the name, so LDCTRL also covers NOTIF_PRLDCTRL, the pull
        // tables and the parameter tables of the load controls. TASK_pull_pq and
        // TASKSynchronizationParameters match neither word, and their relations are not checked
        // here.
        if (expected.name.find(u"LDCTRL") != std::u16string_view::npos ||
            expected.name.find(u"CUST") != std::u16string_view::npos) {
            EXPECT_EQ(entity->relationList()->size(), 0) << where;
        }
    }
    for (const ZYRGeneratedClass* info :
         {&ZYR_KOLVATASKSubscription::info(), &ZYR_KOLVANOTIF_LDCTRLSubscription::info(),
          &ZYR_KOLVATASK_LDCTRLSubscription::info()}) {
        EXPECT_FALSE(entityOf(*info)) << "a subscription structure has a class record only";
        // Cuts the first nine characters, the length of ZYR_KOLVA, from the class name:
        // ZYR_KOLVATASKSubscription is compared as TASKSubscription. A package name of another
        // length would need another number.
        EXPECT_EQ(classOf(*info)->name(), std::u16string(info->className.substr(9)));
    }

    const auto task = entityOf(ZYR_KOLVATASK::info());
    // Counts the two child lists; the children's own ends are counted separately at the end of the
    // loop.
    ASSERT_EQ(task->relationList()->size(), 2);
    EXPECT_FALSE(task->cascadeParent()) << "a task is no cascade child";
    // Each pair names a relationship attribute of the task and the entity it leads to. The
    // literals have different lengths, but std::pair deduces plain pointers for them, so both
    // pairs have one type and can share a braced list.
    for (const auto& [list, child] :
         {std::pair{u"TASKCOMMENTSs", u"TASK_COMMENTS"}, std::pair{u"TASKRESPONSIBLEs", u"TASK_RESPONSIBLE"}}) {
        // getAttribute finds relationships as well as plain attributes; the cast tells them apart
        // and gives null for a plain one.
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(task->getAttribute(list));
        ASSERT_TRUE(parentEnd) << utf8(list);
        // Saving, creating, updating or deleting a task carries over to its children. The child
        // end below cascades none, so a change to a comment does not travel up to the task.
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete");
        EXPECT_EQ(parentEnd->inverseEntity(), child);
        EXPECT_EQ(parentEnd->inverseAttribute(), u"TASK1");
        EXPECT_TRUE(parentEnd->isAssociation());
        EXPECT_TRUE(parentEnd->isCascadeParent());

        // The child name is a bare pointer, so it is wrapped in a view to compare characters and
        // not addresses. Both branches give a reference to a class record, and the result is bound
        // without a copy.
        const auto& childInfo = std::u16string_view(child) == u"TASK_COMMENTS" ? ZYR_KOLVATASK_COMMENTS::info()
                                                                               : ZYR_KOLVATASK_RESPONSIBLE::info();
        const auto childEntity = entityOf(childInfo);
        const auto childEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(childEntity->getAttribute(u"TASK1"));
        ASSERT_TRUE(childEnd) << utf8(child);
        EXPECT_EQ(childEnd->cascadeString(), u"none");
        EXPECT_EQ(childEnd->inverseEntity(), u"TASK");
        // Closes the circle: the task's list names TASK1 as its inverse, and TASK1 names that same
        // list. Renaming one side alone fails one of the two checks.
        EXPECT_EQ(childEnd->inverseAttribute(), list);
        EXPECT_EQ(childEnd->fkAttribute(), u"TASK1FK");
        // Expects the very attribute object that the child entity returns for TASK1FK, not merely
        // one with the same name.
        EXPECT_EQ(childEnd->foreignKey(), childEntity->getAttribute(u"TASK1FK"));
        // This flag is true on both ends, so it does not tell parent from child; the cascade
        // strings do.
        EXPECT_TRUE(childEnd->isCascadeParent());
        // The child's cascade parent is its own TASK1 relationship object, whereas the task above
        // has none.
        EXPECT_EQ(childEntity->cascadeParent(), childEnd);
        EXPECT_EQ(childEntity->relationList()->size(), 1);
    }
}

}  // namespace
}  // namespace taskmetadata
}  // namespace kolva::testing

// The statement texts above are this file's own: the unity build puts other files' after it.
#undef TASK_SELECT
#undef TASK_FILTER
#undef TASK_LIST
#undef COMMENTS_SELECT
#undef COMMENTS_FILTER
#undef RESPONSIBLE_SELECT
#undef RESPONSIBLE_FILTER
#undef LDCTRL_ALL
#undef PULL_ALL
#undef PULL_SUB
