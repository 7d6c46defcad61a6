// The generated notification family of KOLVA as the data model shares it with the server: the stored SQL texts of
// every finder, the attribute rows, the operation lists, the indexes and both ends of the two relationships, and
// every stored statement of every generated class of the package prepared on a real schema.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/Notifications.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace {

using metadata::entityOf;
using metadata::expectFinderTexts;
using metadata::FinderText;

// The pieces the Parts quote: select lists and pending filters of the three replicated classes.
#define NOTIFICATION_SELECT                                                                                  \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"pending\",x.\"_pc\",x.\"_rp\"," \
    u"x.\"_rf\",x.\"j\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
#define NOTIFICATION_FILTER                                                                                   \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"j\" from \"kolva_1_0_notification_os\" x_os where " \
    u"x_os.\"j\" = x.\"j\"))))"
#define COMMENTS_SELECT                                                                                        \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"NOTIFICATION1FK\",x.\"e\"," \
    u"x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
#define COMMENTS_FILTER                                                                                         \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"e\" from \"kolva_1_0_notif_comments_os\" x_os where " \
    u"x_os.\"e\" = x.\"e\"))))"
#define RESPONSIBLE_SELECT                                                                                     \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\","             \
    u"x.\"NOTIFICATION1FK\",x.\"g\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
#define RESPONSIBLE_FILTER                                                                                         \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"g\" from \"kolva_1_0_notif_responsible_os\" x_os where " \
    u"x_os.\"g\" = x.\"g\"))))"

TEST(KolvaNotificationMetadata, TheTenFinderTextsAreTheLiteralsOfTheModel) {
    const FinderText cases[] = {
        {ZYR_KOLVANOTIFICATION::info(), u"findAll",
         NOTIFICATION_SELECT u" FROM \"kolva_1_0_notification\" x where " NOTIFICATION_FILTER},
        {ZYR_KOLVANOTIFICATION::info(), u"findAllOrderdByDate",
         NOTIFICATION_SELECT u" FROM \"kolva_1_0_notification\" x WHERE " NOTIFICATION_FILTER
                             u" and ( x.\"a\" <> '')  ORDER BY x.\"f\" , x.\"g\""},
        {ZYR_KOLVANOTIFICATION::info(), u"findByNotifId",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"pending\",x.\"_pc\","
         u"x.\"_rp\",x.\"_rf\",x.\"j\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
         u"FROM \"kolva_1_0_notification\" x WHERE " NOTIFICATION_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVANOTIF_COMMENTS::info(), u"findAll",
         COMMENTS_SELECT u"FROM \"kolva_1_0_notif_comments\" x where " COMMENTS_FILTER},
        {ZYR_KOLVANOTIF_COMMENTS::info(), u"findByNotifAndTextId",
         COMMENTS_SELECT u"FROM \"kolva_1_0_notif_comments\" x WHERE " COMMENTS_FILTER
                         u" and ( x.\"c\" = ? AND x.\"a\" = ?)  ORDER BY x.\"b\""},
        {ZYR_KOLVANOTIF_COMMENTS::info(), u"getNOTIFCOMMENTSs_for_NOTIFICATION",
         COMMENTS_SELECT u"from \"kolva_1_0_notif_comments\" x where " COMMENTS_FILTER
                         u" and ( x.\"NOTIFICATION1FK\"=?)"},
        {ZYR_KOLVANOTIF_RESPONSIBLE::info(), u"findAll",
         RESPONSIBLE_SELECT u"FROM \"kolva_1_0_notif_responsible\" x where " RESPONSIBLE_FILTER},
        {ZYR_KOLVANOTIF_RESPONSIBLE::info(), u"getNOTIFRESPONSIBLEs_for_NOTIFICATION",
         RESPONSIBLE_SELECT u"from \"kolva_1_0_notif_responsible\" x where " RESPONSIBLE_FILTER
                            u" and ( x.\"NOTIFICATION1FK\"=?)"},
        {ZYR_KOLVANOTIFICATION_pull_pq::info(), u"findAll",
         u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_notification_pull_pq\" s"},
        {ZYR_KOLVANOTIFICATION_pull_pq::info(), u"findSub",
         u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
         u"\"kolva_1_0_notification_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or "
         u"(s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))"},
    };
    expectFinderTexts(cases);

    // The single finder is the one whose statement stands as it is; the binding orders of the others.
    for (const ZYRGeneratedQuery& query : ZYR_KOLVANOTIFICATION::info().queries)
        EXPECT_EQ(query.single, query.name == u"findByNotifId");
    const auto& comments = ZYR_KOLVANOTIF_COMMENTS::info().queries;
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(std::vector<std::u16string_view>(comments[0].parameterTypes.begin(), comments[0].parameterTypes.end()),
              (std::vector<std::u16string_view>{u"string", u"string"}));
    EXPECT_EQ(std::vector<std::u16string_view>(comments[1].parameterTypes.begin(), comments[1].parameterTypes.end()),
              (std::vector<std::u16string_view>{u"long?"}));
}

// One attribute row as the Parts list it.
TEST(KolvaNotificationMetadata, AttributeRowsFollowTheModel) {
    using N = ZYR_KOLVANOTIFICATION;
    using C = ZYR_KOLVANOTIF_COMMENTS;
    using R = ZYR_KOLVANOTIF_RESPONSIBLE;
    using P = ZYR_KOLVANOTIFICATION_pull_pq;
    using S = ZYR_KOLVANOTIFICATIONSynchronizationParameters;
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&N::info, {618, u"NOTIF_ID", u"string", u"varchar(40)", u"a", 10}},
        {&N::info, {622, u"PRIORITY", u"string?", u"varchar(4)", u"e", 1}},
        {&N::info, {623, u"CREA_DATE", u"date?", u"date", u"f", -1}},
        {&N::info, {624, u"CREA_TIME", u"time?", u"time", u"g", -1}},
        {&N::info, {625, u"STATUS", u"string", u"varchar(20)", u"h", 5}},
        {&N::info, {628, u"NOTIFCOMMENTSs", u"NOTIF_COMMENTS*", u"LONG VARCHAR", std::nullopt, -1}},
        {&N::info, {629, u"NOTIFRESPONSIBLEs", u"NOTIF_RESPONSIBLE*", u"LONG VARCHAR", std::nullopt, -1}},
        {&N::info, {20002, u"pendingChange", u"char", u"char(1)", u"_pc", 1}},
        {&N::info, {8386, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&N::info, {627, u"surrogateKey", u"long", u"decimal(20,0)", u"j", -1}},
        {&N::info, {20004, u"replayCounter", u"long", u"decimal(20,0)", u"_rc", -1}},
        {&N::info, {14843, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&C::info, {4399, u"TEXT", u"string", u"varchar(528)", u"d", 132}},
        {&C::info, {4401, u"NOTIFICATION1", u"NOTIFICATION", u"LONG VARCHAR", std::nullopt, -1}},
        {&C::info, {11340, u"NOTIFICATION1FK", u"long?", u"decimal(20,0)", u"NOTIFICATION1FK", -1}},
        {&C::info, {11344, u"NOTIFICATION1Valid", u"boolean", u"tinyint", u"none", -1}},
        {&C::info, {4400, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1}},
        {&C::info, {15823, u"cvpOperationLength", u"long", u"decimal(20,0)", u"cvpOperation_length", -1}},
        {&R::info, {4457, u"NAME_FIRST", u"string?", u"varchar(160)", u"b", 40}},
        {&R::info, {4459, u"RESP_USERID", u"string", u"varchar(48)", u"d", 12}},
        {&R::info, {11386, u"NOTIFICATION1FK", u"long?", u"decimal(20,0)", u"NOTIFICATION1FK", -1}},
        {&R::info, {11390, u"NOTIFICATION1Valid", u"boolean", u"tinyint", u"none", -1}},
        {&R::info, {4462, u"surrogateKey", u"long", u"decimal(20,0)", u"g", -1}},
        {&P::info, {6072, u"username", u"string?", u"varchar(300)", u"username", 300}},
        {&P::info,
         {6076, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt, u"", u"",
          u"PK_USERID"}},
        {&P::info, {6071, u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}},
        {&S::info,
         {6059, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt, u"", u"", u"PK_USERID"}},
        {&S::info,
         {6060, u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1, std::nullopt, u"",
          u"false"}},
        {&S::info, {6062, u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"}},
        {&S::info, {6061, u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}},
    };
    metadata::expectAttributesById(rows);
    // The structure's parameter is a class attribute with an empty column.
    const auto subscription = ZYR_KOLVANOTIFICATIONSubscription::metaData();
    ASSERT_EQ(subscription->attributes()->size(), 1);
    const auto parameter = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(subscription->attributes()->item(0));
    EXPECT_EQ(parameter->ident(), 6057);
    EXPECT_EQ(parameter->sqlType(), u"varchar(12)");
    EXPECT_EQ(parameter->column().value_or(u"(absent)"), u"");
    EXPECT_EQ(entityOf(N::info())->attributes()->size(), 22);
    EXPECT_EQ(entityOf(C::info())->attributes()->size(), 18);
    EXPECT_EQ(entityOf(R::info())->attributes()->size(), 20);
}

struct OperationRow {
    int32_t id;
    std::u16string_view name;
    std::u16string_view returns;
    bool isStatic;
    char kind;  // 'c', 'u', 'd' or 'o'
    std::vector<std::pair<std::u16string_view, std::u16string_view>> parameters;
};

void expectOperations(const ZYRGeneratedClass& info, const std::vector<OperationRow>& rows) {
    const auto entity = entityOf(info);
    ASSERT_EQ(entity->operations()->size(), static_cast<int32_t>(rows.size()));
    for (const OperationRow& row : rows) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(row.id - 1));
        const std::string where = std::string(row.name.begin(), row.name.end());
        EXPECT_EQ(op->id(), row.id) << where;
        EXPECT_EQ(op->name(), row.name);
        EXPECT_EQ(op->returnType()->toString(), row.returns) << where;
        EXPECT_EQ(op->isStatic(), row.isStatic) << where;
        EXPECT_EQ(op->isCreate(), row.kind == 'c') << where;
        EXPECT_EQ(op->isUpdate(), row.kind == 'u') << where;
        EXPECT_EQ(op->isDelete(), row.kind == 'd') << where;
        const auto parameters = op->parameters();
        ASSERT_EQ(parameters ? parameters->size() : 0, static_cast<int32_t>(row.parameters.size())) << where;
        for (std::size_t i = 0; i < row.parameters.size(); ++i) {
            const auto p = std::dynamic_pointer_cast<ZYRParameterMetaData>(parameters->item(static_cast<int32_t>(i)));
            EXPECT_EQ(p->name(), row.parameters[i].first) << where;
            EXPECT_EQ(p->dataType()->toString(), row.parameters[i].second) << where;
        }
    }
}

const std::pair<std::u16string_view, std::u16string_view> kQuery{u"query", u"com.tarvik.persistence.Query"};

TEST(KolvaNotificationMetadata, OperationRowsFollowTheModel) {
    expectOperations(ZYR_KOLVANOTIFICATION::info(),
                     {{1, u"findAllOrderdByDate", u"NOTIFICATION*", true, 'o', {}},
                      {2, u"findByNotifId", u"NOTIFICATION", true, 'o', {{u"NOTIF_ID", u"string"}}},
                      {3, u"NOTIF_UPDATE_STATUS", u"void", false, 'u', {}},
                      {4, u"LOAD_NOTIF_DATA", u"void", false, 'c', {}},
                      {5, u"refresh", u"void", false, 'o', {}},
                      {6, u"_pk", u"long?", false, 'o', {}},
                      {7, u"submitPending", u"void", false, 'o', {}},
                      {8, u"cancelPending", u"void", false, 'o', {}},
                      {9, u"submitPendingOperations", u"void", true, 'o', {}},
                      {10, u"cancelPendingOperations", u"void", true, 'o', {}},
                      {11, u"save", u"void", false, 'o', {}},
                      {12, u"findWithQuery", u"NOTIFICATION*", true, 'o', {kQuery}},
                      {13, u"getSize", u"int", true, 'o', {kQuery}},
                      {14, u"getNOTIFCOMMENTSsFilterBy", u"NOTIF_COMMENTS*", false, 'o', {kQuery}},
                      {15, u"getNOTIFCOMMENTSsSize", u"int", false, 'o', {kQuery}},
                      {16, u"getNOTIFRESPONSIBLEsFilterBy", u"NOTIF_RESPONSIBLE*", false, 'o', {kQuery}},
                      {17, u"getNOTIFRESPONSIBLEsSize", u"int", false, 'o', {kQuery}}});
    expectOperations(ZYR_KOLVANOTIF_COMMENTS::info(),
                     {{1, u"findByNotifAndTextId", u"NOTIF_COMMENTS*", true, 'o',
                       {{u"NOTIF_ID", u"string"}, {u"TEXT_ID", u"string"}}},
                      {2, u"NOTIF_DELETE_COMMENTS_FROM_CDB", u"void", false, 'd', {}},
                      {3, u"NOTIF_UPSERT_COMMENTS", u"void", false, 'c', {{u"IM_TEXT", u"string"}}},
                      {4, u"NOTIF_UPDATE_COMMENTS", u"void", false, 'u', {{u"IM_TEXT", u"string"}}},
                      {5, u"getNOTIFCOMMENTSs_for_NOTIFICATION", u"NOTIF_COMMENTS*", true, 'o',
                       {{u"surrogateKey", u"long?"}}},
                      {6, u"refresh", u"void", false, 'o', {}},
                      {7, u"_pk", u"long?", false, 'o', {}},
                      {8, u"submitPending", u"void", false, 'o', {}},
                      {9, u"cancelPending", u"void", false, 'o', {}},
                      {10, u"submitPendingOperations", u"void", true, 'o', {}},
                      {11, u"cancelPendingOperations", u"void", true, 'o', {}},
                      {12, u"save", u"void", false, 'o', {}},
                      {13, u"findWithQuery", u"NOTIF_COMMENTS*", true, 'o', {kQuery}},
                      {14, u"getSize", u"int", true, 'o', {kQuery}}});
    expectOperations(ZYR_KOLVANOTIF_RESPONSIBLE::info(),
                     {{1, u"getNOTIFRESPONSIBLEs_for_NOTIFICATION", u"NOTIF_RESPONSIBLE*", true, 'o',
                       {{u"surrogateKey", u"long?"}}},
                      {2, u"refresh", u"void", false, 'o', {}},
                      {3, u"_pk", u"long?", false, 'o', {}},
                      {4, u"submitPending", u"void", false, 'o', {}},
                      {5, u"cancelPending", u"void", false, 'o', {}},
                      {6, u"submitPendingOperations", u"void", true, 'o', {}},
                      {7, u"cancelPendingOperations", u"void", true, 'o', {}},
                      {8, u"save", u"void", false, 'o', {}},
                      {9, u"findWithQuery", u"NOTIF_RESPONSIBLE*", true, 'o', {kQuery}},
                      {10, u"getSize", u"int", true, 'o', {kQuery}}});
    expectOperations(ZYR_KOLVANOTIFICATION_pull_pq::info(),
                     {{1, u"findAll", u"NOTIFICATION_pull_pq*", true, 'o', {}},
                      {2, u"findSub", u"NOTIFICATION_pull_pq?", true, 'o',
                       {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                      {3, u"refresh", u"void", false, 'o', {}},
                      {4, u"_pk", u"long?", false, 'o', {}},
                      {5, u"save", u"void", false, 'o', {}}});
    expectOperations(ZYR_KOLVANOTIFICATIONSynchronizationParameters::info(),
                     {{1, u"refresh", u"void", false, 'o', {}},
                      {2, u"_pk", u"string?", false, 'o', {}},
                      {3, u"save", u"void", false, 'o', {}}});
}

TEST(KolvaNotificationMetadata, EntitiesIndexesAndBothEndsOfTheRelationships) {
    struct Entity {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view table;
        std::u16string_view group;
        bool clientOnly;
        std::vector<std::u16string_view> indexes;
    };
    const Entity entities[] = {
        {&ZYR_KOLVANOTIFICATION::info, 57, u"kolva_1_0_notification", u"SyncGrpNotifData", false, {}},
        {&ZYR_KOLVANOTIF_COMMENTS::info, 60, u"kolva_1_0_notif_comments", u"SyncGrpNotifData", false,
         {u"NOTIFICATION1FK"}},
        {&ZYR_KOLVANOTIF_RESPONSIBLE::info, 64, u"kolva_1_0_notif_responsible", u"SyncGrpNotifData", false,
         {u"NOTIFICATION1FK"}},
        {&ZYR_KOLVANOTIFICATION_pull_pq::info, 58, u"kolva_1_0_notification_pull_pq", u"unsubscribe", true,
         {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVANOTIFICATIONSynchronizationParameters::info, 183, u"co_kolva_1_0_notificationsp", u"", true, {}},
    };
    for (const Entity& expected : entities) {
        const auto entity = entityOf(expected.info());
        EXPECT_EQ(entity->id(), expected.id);
        EXPECT_EQ(entity->table(), expected.table);
        EXPECT_EQ(entity->synchronizationGroup(), expected.group);
        EXPECT_EQ(entity->isClientOnly(), expected.clientOnly) << expected.id;
        EXPECT_EQ(entity->allowPending(), !expected.clientOnly) << expected.id;
        std::vector<std::u16string_view> indexes;
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < entity->indexList()->size(); ++i)
            names.push_back(
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i))->name().value_or(u""));
        EXPECT_EQ(std::vector<std::u16string>(expected.indexes.begin(), expected.indexes.end()), names)
            << expected.id;
    }

    const auto notification = entityOf(ZYR_KOLVANOTIFICATION::info());
    ASSERT_EQ(notification->relationList()->size(), 2);
    EXPECT_FALSE(notification->cascadeParent()) << "a notification is no cascade child";
    for (const auto& [list, child] :
         {std::pair{u"NOTIFCOMMENTSs", u"NOTIF_COMMENTS"}, std::pair{u"NOTIFRESPONSIBLEs", u"NOTIF_RESPONSIBLE"}}) {
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(notification->getAttribute(list));
        ASSERT_TRUE(parentEnd);
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete");
        EXPECT_EQ(parentEnd->inverseEntity(), child);
        EXPECT_EQ(parentEnd->inverseAttribute(), u"NOTIFICATION1");
        EXPECT_TRUE(parentEnd->isAssociation());
        EXPECT_TRUE(parentEnd->isCascadeParent());

        const auto& childInfo = std::u16string_view(child) == u"NOTIF_COMMENTS" ? ZYR_KOLVANOTIF_COMMENTS::info()
                                                                                : ZYR_KOLVANOTIF_RESPONSIBLE::info();
        const auto childEntity = entityOf(childInfo);
        const auto childEnd =
            std::dynamic_pointer_cast<ZYRRelationshipMetaData>(childEntity->getAttribute(u"NOTIFICATION1"));
        ASSERT_TRUE(childEnd);
        EXPECT_EQ(childEnd->cascadeString(), u"none");
        EXPECT_EQ(childEnd->inverseEntity(), u"NOTIFICATION");
        EXPECT_EQ(childEnd->inverseAttribute(), list);
        EXPECT_EQ(childEnd->fkAttribute(), u"NOTIFICATION1FK");
        EXPECT_EQ(childEnd->foreignKey(), childEntity->getAttribute(u"NOTIFICATION1FK"));
        EXPECT_TRUE(childEnd->isCascadeParent());
        EXPECT_EQ(childEntity->cascadeParent(), childEnd);
        EXPECT_EQ(childEntity->relationList()->size(), 1);
    }
}

TEST(KolvaNotificationMetadata, MetaDataIsMadeOnceWhenThreadsAskTogether) {
    // A class whose metadata nobody asked for yet in this process.
    const ZYRGeneratedClass& info = ZYR_KOLVANOTIFICATIONSubscription::info();
    std::vector<std::shared_ptr<ZYRClassMetaDataRBS>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = objectlayer::generated::metaData(info); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& each : seen)
        EXPECT_EQ(each, seen.front());
}

}  // namespace
}  // namespace kolva::testing

// The statement texts above are this file's own: the unity build puts other files' after it.
#undef NOTIFICATION_SELECT
#undef NOTIFICATION_FILTER
#undef COMMENTS_SELECT
#undef COMMENTS_FILTER
#undef RESPONSIBLE_SELECT
#undef RESPONSIBLE_FILTER
