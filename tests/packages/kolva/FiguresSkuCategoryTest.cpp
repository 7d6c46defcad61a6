// The KOLVA article (SKU) figures, monthly and year-to-date, and the non-beer category figures, monthly and
// year-to-date. The monthly article entity is replicated (pending state, an update as its one operation, create and
// delete refused) and keeps the download companions of its download-only sisters. The records and stored texts are
// held to the data model as it is shared with the server; on a real package database: the three-key order and the
// pending filter, the update-only operation set, the single category finders over none, one and two months, the
// four roots' subscriptions and parameters, and a round trip through a reopened file.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "packages/kolva/FiguresNonBeerCategory.h"
#include "packages/kolva/FiguresSku.h"

namespace kolva::testing::figures_sku {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::joinRows;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::pullFindAllText;
using metadata::pullFindSubText;
using metadata::pullTableOf;
using metadata::replicationRows;
using metadata::storedText;
using metadata::utf8;
using objectlayer::generated::ObjectListPtr;

using Sku = ZYR_KOLVAPDV_VTAS_SKU_DW;
using SkuYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW;
using Categ = ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW;
using CategYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW;

// Builds the expected record of a text attribute. The model length and the SQL type are passed
// separately because they differ: the varchar is four times as wide as the length, for example
// length 10 in varchar(40) and length 18 in varchar(72). A nullable attribute has a question mark
// on its type name as well as the flag, and both are derived from the one argument so that they
// cannot disagree.
AttributeRow text(int32_t id, std::u16string_view name, std::u16string_view sqlType, std::u16string_view column,
                  int32_t length, bool nullable) {
    return {id, name, nullable ? u"string?" : u"string", sqlType, column, length, nullable};
}
// All figures are nullable decimals with 28 digits, eight of them after the point, which leaves 20
// before it. They carry -1 as their length, as the key does.
AttributeRow figure(int32_t id, std::u16string_view name, std::u16string_view column) {
    return {id, name, u"decimal?", u"decimal(28,8)", column, -1, true};
}
// The key is a long in the model but is stored as decimal(20,0), and it is not nullable. The
// values are positional, so their order must follow the fields of AttributeRow.
AttributeRow key(int32_t id, std::u16string_view column) {
    return {id, u"surrogateKey", u"long", u"decimal(20,0)", column, -1, false, u"", u"null", u"", 1, true};
}

// The fourteen data attributes of the article figures, from the first id on.
std::vector<AttributeRow> skuAttributes(int32_t first) {
    // Ids run on without a gap: from 3407 the last figure gets 3407 + 13 = 3420, which leaves 3421
    // for the key. The column letters do have a gap, going from j straight to l, so a letter
    // cannot be worked out from the id alone.
    return {text(first, u"ID_PDV", u"varchar(40)", u"a", 10, false),
            text(first + 1, u"CODMARCA", u"varchar(40)", u"b", 10, false),
            text(first + 2, u"CODPRODU", u"varchar(72)", u"c", 18, false),
            text(first + 3, u"CODIGMES", u"varchar(24)", u"d", 6, false),
            text(first + 4, u"DESPRODU", u"varchar(160)", u"e", 40, true),
            text(first + 5, u"DESMARCA", u"varchar(80)", u"f", 20, true),
            figure(first + 6, u"UDS_VENTAS", u"g"),
            figure(first + 7, u"LITROS", u"h"),
            figure(first + 8, u"DESCUENTO", u"i"),
            figure(first + 9, u"VENTA_BRUTA", u"j"),
            figure(first + 10, u"DCTO_REAL", u"l"),
            figure(first + 11, u"DCTO_LITROS", u"m"),
            figure(first + 12, u"VAR_DCTO", u"n"),
            figure(first + 13, u"VAR_LITROS", u"o")};
}

// The fifteen attributes of the category figures, from the first id on.
std::vector<AttributeRow> categoryAttributes(int32_t first) {
    // Differs from the article list in more than names. There is one code column fewer, so the
    // month is column c here and d there, and the key is already included. From 3247 the key gets
    // 3247 + 14 = 3261; from 2914 VAR_CB gets 2914 + 13 = 2927. The finder test uses both of these
    // ids as plain numbers.
    return {text(first, u"ID_PDV", u"varchar(40)", u"a", 10, false),
            text(first + 1, u"CODCATEG", u"varchar(40)", u"b", 10, false),
            text(first + 2, u"CODIGMES", u"varchar(24)", u"c", 6, false),
            text(first + 3, u"DESCATEG", u"varchar(80)", u"d", 20, true),
            figure(first + 4, u"UDS_VENTAS", u"e"),
            figure(first + 5, u"LITROS", u"f"),
            figure(first + 6, u"DESCUENTO", u"g"),
            figure(first + 7, u"VENTA_BRUTA", u"h"),
            figure(first + 8, u"DCTO_REAL", u"i"),
            figure(first + 9, u"DCTO_LITROS", u"j"),
            figure(first + 10, u"VAR_DCTO", u"l"),
            figure(first + 11, u"VAR_LITROS", u"m"),
            figure(first + 12, u"CONTR_BRUTA", u"n"),
            figure(first + 13, u"VAR_CB", u"o"),
            key(first + 14, u"p")};
}

std::vector<AttributeRow> skuReplicatedAttributes() {
    auto out = skuAttributes(3407);
    // The order matters, since the attribute list is compared against the model in sequence. The
    // key comes between the operation rows and the counter rows, not at the end as in the
    // download-only families; SKU_SELECT likewise has column p between _rf and _rc.
    const std::vector<AttributeRow> tail = joinRows({replicationRows(),
                                                     operationRows(10446, 10447),
                                                     {key(3421, u"p")},
                                                     counterRows(),
                                                     operationLengthRows(15538, 15539)});
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Names the fourteen data columns a to o, without k; the fifteenth column, p, is added by each
// query. Articles and categories use the same letters for different attributes, so one list serves
// all four tables. It is a macro because the stored texts are joined from adjacent literals at
// compile time.
#define FIFTEEN \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x.\"o\""
// Begins with a blank and has no SELECT keyword, because the stored list texts are kept in that
// form. The replication columns surround p, and the trailing blank separates the table alias from
// the where clause that follows.
#define SKU_SELECT \
    u" " FIFTEEN u",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"p\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","  \
    u"x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_pdv_vtas_sku_dw\" x "
// Lets a row through if it is pending, or if its key has no copy in the _os table. After an update
// of key 1 the table holds a downloaded and a pending row with p = 1, and the _os table holds a
// copy: the downloaded row fails both conditions and the pending one passes, so the article
// appears once. The outer parentheses keep the "or" together when a finder appends its own
// conditions with "and".
#define SKU_FILTER                                                                                             \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"p\" from \"kolva_1_0_pdv_vtas_sku_dw_os\" x_os where " \
    u"x_os.\"p\" = x.\"p\"))))"

// One family root as the model declares it, with its companions' ids.
struct Root {
    const char* label;
    // The four classes are held as pointers to their info functions, so one loop can check
    // families whose C++ types have nothing else in common here.
    const ZYRGeneratedClass& (*entity)();
    const ZYRGeneratedClass& (*pull)();
    const ZYRGeneratedClass& (*subscription)();
    const ZYRGeneratedClass& (*parameters)();
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    std::u16string_view group;
    // Selects between two exclusive settings: a replicated root allows pending changes, the others
    // are client-only. The metadata test derives both expected flags from this one value.
    bool replicated;
    std::vector<AttributeRow> attributes;
    std::vector<OperationRow> operations;
    // Pairs each index name with its attributes in index order. It is empty for the two article
    // families.
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
    // The stored texts, pasted from the model, by query name.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> texts;
    int32_t pullId;
    std::array<int32_t, 4> pullIds;  // username, remoteId, SyncpUseridParam, id
    int32_t subscriptionId;
    int32_t parametersId;
    std::array<int32_t, 4> parameterIds;  // SyncpUserid, SyncpUseridUserDefined, size_sp, user_sp
};

// The four operations that end the list of each download-only family; the argument is the list
// type that findWithQuery returns. The flag is true for class-level operations and false for those
// called on an object. The replicated root cannot use this tail, because its pending operations
// and save stand between _pk and findWithQuery.
std::vector<OperationRow> localTail(std::u16string_view list) {
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {metadata::kQuery}},
            {u"getSize", u"int", true, 'o', {metadata::kQuery}}};
}
// Takes the head by value so that it can be extended and returned. A family's own finders go in
// front of the common tail, which is the order the model lists them in.
std::vector<OperationRow> join(std::vector<OperationRow> head, const std::vector<OperationRow>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}
// Parameter names and types of the finders, in call order. The same order applies to the question
// marks in the stored texts, so the month is the second placeholder for articles and the third for
// the categories' three-part finder.
const std::vector<std::pair<std::u16string_view, std::u16string_view>> kMonth = {{u"ID_PDV", u"string"},
                                                                                 {u"CODIGMES", u"string"}};
const std::vector<std::pair<std::u16string_view, std::u16string_view>> kPointAndCategory = {{u"ID_PDV", u"string"},
                                                                                            {u"CODCATEG", u"string"}};
const std::vector<std::pair<std::u16string_view, std::u16string_view>> kPointCategoryAndMonth = {
    {u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODIGMES", u"string"}};

// Built on the first call, which happens inside a test. By then the parameter lists above, which
// are copied into the table, have been constructed.
const std::vector<Root>& roots() {
    static const std::vector<Root> all = {
        {"monthly article",
         &Sku::info,
         &ZYR_KOLVAPDV_VTAS_SKU_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_SKU_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_SKU_DWSynchronizationParameters::info,
         139,
         u"PDV_VTAS_SKU_DW",
         u"kolva_1_0_pdv_vtas_sku_dw",
         u"SyncGrpPdvDistrDW",
         true,
         skuReplicatedAttributes(),
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_SKU_DW*", true, 'o', kMonth},
          {u"LOAD_PDV_VTAS_SKU_DW", u"void", false, 'u', {}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"submitPending", u"void", false, 'o', {}},
          {u"cancelPending", u"void", false, 'o', {}},
          {u"submitPendingOperations", u"void", true, 'o', {}},
          {u"cancelPendingOperations", u"void", true, 'o', {}},
          {u"save", u"void", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_SKU_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", SKU_SELECT u"where " SKU_FILTER},
          {u"findByID_PDV_CODIGMES",
           SKU_SELECT u"WHERE " SKU_FILTER u" and ( x.\"a\" = ? AND x.\"d\" = ?)  ORDER BY x.\"f\" ASC , x.\"c\" ASC , "
                      u"x.\"e\" ASC"}},
         140,
         {7589, 7590, 7593, 7588},
         7574,
         224,
         {7576, 7577, 7579, 7578}},
        {"year-to-date article",
         &SkuYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DWSynchronizationParameters::info,
         123,
         u"PDV_VTAS_ACCUM_AGNO_SKU_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_sku_dw",
         u"SyncGrpPdvDistrDW",
         false,
         [] {
             // Without replication rows the key follows the data directly: ids 3073 to 3086 for
             // the fourteen attributes, then 3087.
             auto out = skuAttributes(3073);
             out.push_back(key(3087, u"p"));
             return out;
         }(),
         join({{u"findByID_PDV_CODIGMES", u"PDV_VTAS_ACCUM_AGNO_SKU_DW*", true, 'o', kMonth}},
              localTail(u"PDV_VTAS_ACCUM_AGNO_SKU_DW*")),
         {},
         {{u"findAll", u" " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_dw\" x"},
          {u"findByID_PDV_CODIGMES", u" " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_dw\" x WHERE "
                                     u"x.\"a\" = ? AND x.\"d\" = ? ORDER BY x.\"f\" ASC , x.\"c\" ASC , x.\"e\" ASC"}},
         124,
         {7293, 7294, 7297, 7292},
         7278,
         216,
         {7280, 7281, 7283, 7282}},
        {"monthly non-beer category",
         &Categ::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DWSynchronizationParameters::info,
         131,
         u"PDV_VTAS_CATEG_NOCERV_DW",
         u"kolva_1_0_pdv_vtas_categ_nocerv_dw",
         u"SyncGrpPdvVOQDW",
         false,
         categoryAttributes(3247),
         join({{u"findAll", u"PDV_VTAS_CATEG_NOCERV_DW*", true, 'o', {}},
               {u"findByPrimaryKey", u"PDV_VTAS_CATEG_NOCERV_DW", true, 'o', kPointAndCategory},
               {u"findByPDVkey", u"PDV_VTAS_CATEG_NOCERV_DW", true, 'o', kPointCategoryAndMonth}},
              localTail(u"PDV_VTAS_CATEG_NOCERV_DW*")),
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG"}},
          {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODIGMES"}}},
         {{u"findAll", u" " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_dw\" x"},
          {u"findByPrimaryKey",
           u"SELECT"
           u" " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_dw\" x WHERE x.\"a\" = ? "
           u"AND x.\"b\" = ? AND x.\"c\" = ?"}},
         132,
         {7441, 7442, 7445, 7440},
         7426,
         220,
         {7428, 7429, 7431, 7430}},
        {"year-to-date non-beer category",
         &CategYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DWSynchronizationParameters::info,
         115,
         u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw",
         u"SyncGrpPdvVOQDW",
         false,
         categoryAttributes(2914),
         join({{u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW", true, 'o', kPointAndCategory},
               {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW", true, 'o', kPointCategoryAndMonth}},
              localTail(u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW*")),
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG"}},
          {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODIGMES"}}},
         {{u"findAll", u" " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw\" x"},
          {u"findByPrimaryKey", u"SELECT " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw\" x "
                                u"WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " FIFTEEN u",x.\"p\" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw\" x WHERE "
           u"x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"}},
         116,
         {7145, 7146, 7149, 7144},
         7130,
         212,
         {7132, 7133, 7135, 7134}},
    };
    return all;
}

TEST(KolvaFiguresSkuCategoryMetadata, RootRecordsAttributesOperationsIndexesAndTextsAreThoseOfTheModel) {
    for (const Root& r : roots()) {
        SCOPED_TRACE(r.label);
        const auto entity = entityOf(r.entity());
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), r.id);
        EXPECT_EQ(entity->name(), r.name);
        EXPECT_EQ(entity->table(), r.table);
        EXPECT_EQ(entity->synchronizationGroup(), r.group);
        // The two flags must be exact opposites for each of these roots, so a root that is both
        // pending-capable and client-only fails one of the checks.
        EXPECT_EQ(entity->allowPending(), r.replicated);
        EXPECT_EQ(entity->isClientOnly(), !r.replicated);
        EXPECT_TRUE(entity->superClassDefined());
        // A null relation list and an empty one both count as no relations.
        EXPECT_EQ(entity->relationList() ? entity->relationList()->size() : 0, 0);
        metadata::expectAttributeList(r.entity(), r.attributes);
        metadata::expectOperations(r.entity(), r.operations);
        const auto indexes = entity->indexList();
        // Treats a null list as empty and stops on a mismatch, so the loop below reads an index
        // only where the model has one.
        ASSERT_EQ(indexes ? indexes->size() : 0, static_cast<int32_t>(r.indexes.size()));
        for (std::size_t i = 0; i < r.indexes.size(); ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(indexes->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), r.indexes[i].first);
            std::vector<std::u16string> names;
            for (int32_t a = 0; a < index->attributes()->size(); ++a)
                names.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))
                                    ->name()
                                    .value_or(u""));
            // The expected names are held as views and are turned into strings for the comparison.
            // Order counts, because it is the column order of the index.
            EXPECT_EQ(names, std::vector<std::u16string>(r.indexes[i].second.begin(), r.indexes[i].second.end()));
        }
        for (const auto& [name, text] : r.texts)
            EXPECT_EQ(storedText(r.entity(), name), text) << utf8(name);
        // findAll is a finder of every class; the category families list it in their metadata too.
        std::size_t named = 0;
        // Counts the finders other than findAll and adds one for findAll, whether or not a class
        // lists it among its queries. For a category family that is findByPrimaryKey and
        // findByPDVkey, so 2 + 1 must equal its three texts. A finder added without a text in the
        // table fails here.
        for (const ZYRGeneratedQuery& query : r.entity().queries)
            named += query.name == u"findAll" ? 0 : 1;
        EXPECT_EQ(named + 1, r.texts.size()) << "no finder besides these";
        // A query returns one object or a list, told apart here by name. The first nine characters
        // of findByPDVkey are "findByPDV", so it is single; those of findByID_PDV_CODIGMES are
        // "findByID_", so it returns a list.
        for (const ZYRGeneratedQuery& query : r.entity().queries)
            EXPECT_EQ(query.single, query.name.substr(0, 9) == u"findByPDV" || query.name == u"findByPrimaryKey")
                << utf8(query.name);

        // The companions: ids, names, tables, attribute ids and the pull query's texts.
        const auto pull = entityOf(r.pull());
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->id(), r.pullId);
        EXPECT_EQ(pull->name(), std::u16string(r.name) + u"_pull_pq");
        EXPECT_EQ(pull->table(), std::u16string(r.table) + u"_pull_pq");
        EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
        const std::u16string_view pullNames[] = {u"username", u"remoteId", u"SyncpUseridParam", u"id"};
        // Goes by position in the attribute list, which is not the order of the ids: for the
        // monthly article the last attribute, id, has the lowest number, 7588.
        for (int32_t i = 0; i < 4; ++i) {
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(pull->attributes()->item(i));
            EXPECT_EQ(a->name(), pullNames[i]);
            EXPECT_EQ(a->ident(), r.pullIds[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(pull->attributes()->item(2))->sqlType(),
                  u"varchar(48)");
        // The pull texts are built from the table name by the support functions instead of being
        // pasted, since the four families differ in nothing but the table.
        EXPECT_EQ(std::u16string(r.pull().findAllText), pullFindAllText(pullTableOf(r.table)));
        EXPECT_EQ(std::u16string(r.pull().findSubText), pullFindSubText(pullTableOf(r.table)));
        const auto subscription = metadata::classOf(r.subscription());
        EXPECT_EQ(subscription->name(), std::u16string(r.name) + u"Subscription");
        ASSERT_EQ(subscription->attributes()->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(subscription->attributes()->item(0))->ident(),
                  r.subscriptionId);
        const auto parameters = entityOf(r.parameters());
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->id(), r.parametersId);
        // The parameters table has a prefix and a suffix around the root's table:
        // co_kolva_1_0_pdv_vtas_sku_dwsp for the monthly article.
        EXPECT_EQ(parameters->table(), u"co_" + std::u16string(r.table) + u"sp");
        const std::u16string_view parameterNames[] = {u"SyncpUserid", u"SyncpUseridUserDefined", u"size_sp",
                                                      u"user_sp"};
        for (std::size_t i = 0; i < 4; ++i) {
            // Looked up by name, so unlike the pull attributes the position in the list is not
            // checked here.
            const auto a =
                std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(parameters->getAttribute(parameterNames[i]));
            ASSERT_TRUE(a) << utf8(parameterNames[i]);
            EXPECT_EQ(a->ident(), r.parameterIds[i]) << utf8(parameterNames[i]);
        }
    }
}

// Writes rows straight into the tables, as a download would leave them, so that the tests control
// the keys and the pending state. The reading helpers turn results into plain vectors that can be
// compared whole, order included.
class KolvaFiguresSkuCategoryTest : public KolvaFixture {
  protected:
    // A downloaded monthly article row: point of sale, brand, article, month, descriptions and litres.
    void sku(int64_t key, const std::u16string& pdv, const std::u16string& brand, const std::u16string& article,
             const std::u16string& month, const std::u16string& brandText, const std::u16string& articleText,
             bool pending = false, bool changed = false, const char16_t* table = u"kolva_1_0_pdv_vtas_sku_dw") {
        // Of the two article tables, the monthly one has the replication columns. They are added
        // to the column list and to the values under the same condition, because the two must stay
        // equally long.
        const bool replicated = std::u16string_view(table) == u"kolva_1_0_pdv_vtas_sku_dw";
        const std::u16string columns =
            u"\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"h\",\"p\"" +
            std::u16string(replicated ? u",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"" : u"");
        // The values follow the columns, not the parameters: the article text goes to column e and
        // the brand text to f, although the brand text comes first in the call. Litres are fixed
        // at 2.5. A pending row gets pending 1 and change 'U', a downloaded one 0 and 'N'.
        const std::u16string values = u"'" + pdv + u"','" + brand + u"','" + article + u"','" + month + u"','" +
                                      articleText + u"','" + brandText + u"',2.5," + number(key) +
                                      (replicated ? (pending ? u",1,'U',0,0,0,0" : u",0,'N',0,0,0,0") : u"");
        exec(u"insert into " + std::u16string(table) + u" (" + columns + u") values (" + values + u")");
        // Puts the same row into the _os table, where the finders' filter looks for the key. This
        // hides a downloaded row and leaves a pending one visible. The copy goes to the monthly
        // table's companion whatever table was passed, so the flag stays false for year-to-date
        // rows.
        if (changed)
            exec(u"insert into kolva_1_0_pdv_vtas_sku_dw_os (" + columns + u") values (" + values + u")");
    }
    void category(const char16_t* table, int64_t key, const std::u16string& pdv, const std::u16string& code,
                  const std::u16string& month, const std::u16string& contribution) {
        // The contribution is written into the statement as a bare number, so it reaches the
        // column with all the digits of the text. The description is fixed, and the figures not
        // named here stay unset.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"n\",\"p\") values ('" + pdv +
             u"','" + code + u"','" + month + u"','Aguas'," + contribution + u"," + number(key) + u")");
    }
    template <typename T>
    static std::vector<int64_t> keys(const ObjectListPtr& list) {
        std::vector<int64_t> out;
        // A null list gives an empty vector. Otherwise the keys keep the order of the list, which
        // is what the sorting test compares.
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->surrogateKey());
        return out;
    }
    // A snapshot of the whole monthly article table followed by the number of _os copies as the
    // last entry. Two equal snapshots therefore show that neither a row nor a copy was written in
    // between.
    std::vector<std::u16string> skuState() {
        auto out = rows(
            u"select \"p\", \"pending\", \"_pc\", \"_rc\", \"h\", \"cvp_operation_header\" from "
            u"kolva_1_0_pdv_vtas_sku_dw order by \"p\", \"pending\"",
            6);
        const auto copies = rows(u"select count(*) from kolva_1_0_pdv_vtas_sku_dw_os", 1);
        out.insert(out.end(), copies.begin(), copies.end());
        return out;
    }
};

TEST_F(KolvaFiguresSkuCategoryTest, PastedLiteralsPrepareOnTheFile) {
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    for (const Root& r : roots()) {
        // These two pull texts exist for each root; the root's own texts are added after them. The
        // list texts start with a blank and need the keyword put in front, while the single
        // finders already begin with SELECT.
        std::vector<std::u16string> texts = {u"select " + pullFindAllText(pullTableOf(r.table)),
                                             pullFindSubText(pullTableOf(r.table))};
        for (const auto& each : r.texts)
            texts.push_back(each.second.substr(0, 1) == u" " ? u"select " + std::u16string(each.second)
                                                             : std::u16string(each.second));
        for (const std::u16string& sql : texts) {
            // Preparing checks the syntax, tables and columns against the real file without
            // running the query. An exception is recorded as a failure with its text, and the loop
            // goes on, so one run reports all the texts that fail.
            try {
                connection->prepareStatement(sql)->close();
                ++prepared;
            } catch (const platform::Exception& error) {
                ADD_FAILURE() << r.label << ": " << utf8(error.reason().value_or(u"")) << "\n" << utf8(sql);
            }
        }
    }
    connection->releaseToPool();
    // Two pull texts for each of the four roots make 8, and the roots' own texts add 2 + 2 + 3 + 3
    // = 10. The count shows that the loop did not pass by preparing too little.
    EXPECT_EQ(prepared, 18);
}

TEST_F(KolvaFiguresSkuCategoryTest, ArticleRowsComeByBrandDescriptionArticleCodeAndDescription) {
    // Two brands share a description: their articles interleave by code.
    sku(1, u"0000100001", u"B2", u"A3", u"202602", u"Norte", u"Tercio");
    sku(2, u"0000100001", u"B1", u"A2", u"202602", u"Norte", u"Botellin");
    sku(3, u"0000100001", u"B3", u"A1", u"202602", u"Alba", u"Barril");
    sku(4, u"0000100001", u"B1", u"A2", u"202602", u"Norte", u"Agua");  // same brand text and code: by description
    sku(5, u"0000100001", u"B1", u"A1", u"202601", u"Norte", u"Otro mes");
    sku(6, u"0000100002", u"B1", u"A1", u"202602", u"Norte", u"Otro punto");
    // Not pending but with a copy in the _os table, so the filter hides it. The next row has a
    // copy as well and stays visible because it is pending.
    sku(7, u"0000100001", u"B1", u"A9", u"202602", u"Norte", u"Oculto", false, /*changed=*/true);
    sku(8, u"0000100001", u"B1", u"A8", u"202602", u"Norte", u"Pendiente", /*pending=*/true, /*changed=*/true);
    // Alba sorts before Norte, so key 3 leads. Within Norte the article codes decide: A2 before A3
    // before A8. Keys 4 and 2 share A2, and Agua sorts before Botellin. Keys 5 and 6 belong to
    // another month and another point of sale, and key 7 is hidden.
    EXPECT_EQ(keys<Sku>(Sku::findByID_PDV_CODIGMES(u"0000100001", u"202602")), (std::vector<int64_t>{3, 4, 2, 1, 8}));
    EXPECT_EQ(Sku::findByID_PDV_CODIGMES(u"0000100001", u"202603")->size(), 0);
    // Skips one row and takes two of the same sequence 3, 4, 2, 1, 8, which gives 4 and 2. The
    // window is applied after the sorting.
    EXPECT_EQ(keys<Sku>(Sku::findByID_PDV_CODIGMES(u"0000100001", u"202602", 1, 2)), (std::vector<int64_t>{4, 2}));
    EXPECT_EQ(Sku::findAll()->size(), 7) << "every row but the one hidden by its original state";

    const char16_t* ytd = u"kolva_1_0_pdv_vtas_accum_agno_sku_dw";
    sku(11, u"0000100001", u"B2", u"A3", u"202602", u"Norte", u"Tercio", false, false, ytd);
    sku(12, u"0000100001", u"B1", u"A2", u"202602", u"Norte", u"Botellin", false, false, ytd);
    sku(13, u"0000100001", u"B3", u"A1", u"202602", u"Alba", u"Barril", false, false, ytd);
    sku(14, u"0000100001", u"B3", u"A1", u"202601", u"Alba", u"Barril", false, false, ytd);
    EXPECT_EQ(keys<SkuYtd>(SkuYtd::findByID_PDV_CODIGMES(u"0000100001", u"202602")),
              (std::vector<int64_t>{13, 12, 11}));
    // The year-to-date table has no pending filter, so all four rows count; the finder above left
    // out key 14 because of its month.
    EXPECT_EQ(SkuYtd::findAll()->size(), 4);
}

TEST_F(KolvaFiguresSkuCategoryTest, TheMonthlyArticleRowIsOnlyEverUpdated) {
    sku(1, u"0000100001", u"B1", u"A1", u"202602", u"Norte", u"Tercio");
    const auto row = Sku::find(1);
    ASSERT_TRUE(row);
    // Taken before the refused calls and compared after them, so a refusal that still wrote a row
    // or a copy would be noticed.
    const auto before = skuState();
    expectRefused([&] { row->create(); }, "create");
    expectRefused([&] { row->delete_(); }, "delete");
    const auto fresh = Sku::getInstance();
    fresh->setID_PDV(u"0000100009");
    expectRefused([&] { fresh->create(); }, "create of a new object");
    EXPECT_EQ(errorCodeOf([&] { fresh->LOAD_PDV_VTAS_SKU_DW(); }), 21020) << "a new object cannot be stored";
    EXPECT_EQ(skuState(), before);

    // The row was stored with 2.5 litres. The operation leaves that downloaded row in place, adds
    // a pending row with the new value and change 'U', and keeps the old state in the _os table
    // with 'N'. The values read back with eight decimals because of the column's scale.
    row->setLITROS(platform::Decimal::fromString("3"));
    row->LOAD_PDV_VTAS_SKU_DW();
    EXPECT_EQ(row->getLastOperation(), u"update");
    EXPECT_EQ(rows(u"select \"h\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_vtas_sku_dw where "
                   u"\"pending\" = 1",
                   3),
              std::vector<std::u16string>{u"3.00000000,U,(null)"});
    EXPECT_EQ(rows(u"select \"h\", \"_pc\" from kolva_1_0_pdv_vtas_sku_dw_os", 2),
              std::vector<std::u16string>{u"2.50000000,N"});
    // A second change, this time through the plain update, works on the pending row that is
    // already there: the query still finds a single row, now with 4, and there is still one
    // pending object.
    row->setLITROS(platform::Decimal::fromString("4"));
    row->update();
    EXPECT_EQ(rows(u"select \"h\", \"_pc\" from kolva_1_0_pdv_vtas_sku_dw where \"pending\" = 1", 2),
              std::vector<std::u16string>{u"4.00000000,U"});
    EXPECT_EQ(Sku::getPendingObjects()->size(), 1);
    // Cancelling removes the pending row, and the downloaded row with its 2.5 litres is what
    // remains.
    row->cancelPending();
    EXPECT_EQ(rows(u"select \"h\", \"pending\" from kolva_1_0_pdv_vtas_sku_dw", 2),
              std::vector<std::u16string>{u"2.50000000,0"});
}

TEST_F(KolvaFiguresSkuCategoryTest, TheSingleCategoryFindersOverNoneOneAndTwoMonths) {
    // Lets one loop test both category classes. The finders return the common base type, so the
    // values are read through the generic getters with each class's own attribute ids.
    struct Finder {
        const char* label;
        const char16_t* table;
        std::function<std::shared_ptr<ZYRAbstractLocalEntity>(const std::u16string&, const std::u16string&)> byKey;
        std::function<std::shared_ptr<ZYRAbstractLocalEntity>(const std::u16string&, const std::u16string&,
                                                              const std::u16string&)>
            byMonth;
        int32_t keyId;
        int32_t contributionId;
    };
    const Finder finders[] = {
        {"monthly", u"kolva_1_0_pdv_vtas_categ_nocerv_dw",
         [](const std::u16string& p, const std::u16string& c) { return Categ::findByPrimaryKey(p, c); },
         [](const std::u16string& p, const std::u16string& c, const std::u16string& m) {
             return Categ::findByPDVkey(p, c, m);
         },
         Categ::kIdsurrogateKey, Categ::kIdCONTR_BRUTA},
        {"year-to-date", u"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw",
         [](const std::u16string& p, const std::u16string& c) { return CategYtd::findByPrimaryKey(p, c); },
         [](const std::u16string& p, const std::u16string& c, const std::u16string& m) {
             return CategYtd::findByPDVkey(p, c, m);
         },
         CategYtd::kIdsurrogateKey, CategYtd::kIdCONTR_BRUTA},
    };
    for (const Finder& f : finders) {
        SCOPED_TRACE(f.label);
        // A single finder without a match returns null and does not throw.
        EXPECT_EQ(f.byKey(u"0000100001", u"AGU"), nullptr) << "an empty table";
        EXPECT_EQ(f.byMonth(u"0000100001", u"AGU", u"202602"), nullptr);
        category(f.table, 1, u"0000100001", u"AGU", u"202602", u"10.5");
        const auto one = f.byMonth(u"0000100001", u"AGU", u"202602");
        ASSERT_TRUE(one);
        EXPECT_EQ(one->getAttributeLong(f.keyId), 1);
        EXPECT_EQ(one->getAttributeNullableDecimal(f.contributionId), platform::Decimal::fromString("10.5"));
        ASSERT_TRUE(f.byKey(u"0000100001", u"AGU"));
        // Each of these three calls changes one part of the key, so a finder that ignored a
        // parameter would return the row and fail.
        EXPECT_EQ(f.byMonth(u"0000100001", u"AGU", u"202601"), nullptr);
        EXPECT_EQ(f.byMonth(u"0000100001", u"REF", u"202602"), nullptr);
        EXPECT_EQ(f.byMonth(u"0000100002", u"AGU", u"202602"), nullptr);

        // Two months of one point of sale and category: the month picks its row, the key finder one of both.
        category(f.table, 2, u"0000100001", u"AGU", u"202601", u"7");
        EXPECT_EQ(f.byMonth(u"0000100001", u"AGU", u"202601")->getAttributeLong(f.keyId), 2);
        EXPECT_EQ(f.byMonth(u"0000100001", u"AGU", u"202602")->getAttributeLong(f.keyId), 1);
        // This finder's text has no month condition and no ORDER BY, so with two months stored
        // either row is a correct answer. Expecting a particular one would tie the test to the
        // storage order.
        const auto either = f.byKey(u"0000100001", u"AGU");
        ASSERT_TRUE(either);
        EXPECT_TRUE(either->getAttributeLong(f.keyId) == 1 || either->getAttributeLong(f.keyId) == 2);
    }
    // The year-to-date rows went to a table of their own, so the monthly class sees its two rows.
    EXPECT_EQ(Categ::findAll()->size(), 2);
    // 3261 is the surrogate key, a long, and the decimal getter refuses it. In the next check 2927
    // is a real decimal attribute, so a new object answers with an empty value instead of an
    // error.
    expectRefused([&] { Categ::getInstance()->getAttributeNullableDecimal(3261); }, "the key as a decimal");
    EXPECT_FALSE(CategYtd::getInstance()->getAttributeNullableDecimal(2927).has_value()) << "2927 is VAR_CB";
}

TEST_F(KolvaFiguresSkuCategoryTest, EachRootSubscribesOnePullRowPerUser) {
    family::personaliseAs(*db_, u"ALICE");
    // Generic because the four parameter classes have different types. A failed assertion leaves
    // the lambda, not the test, so the remaining families are still tried.
    const auto save = [](const auto& parameters, const std::u16string& value) {
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->SyncpUserid(), u"ALICE") << "a new object takes PK_USERID";
        // Saves the same value twice; the row checks below then show that the second save replaced
        // or kept the pull row and did not add another.
        for (int round = 0; round < 2; ++round) {
            parameters->setSyncpUserid(value);
            parameters->save();
        }
    };
    save(Sku::getSynchronizationParameters(), u"ZONA1");
    save(SkuYtd::getSynchronizationParameters(), u"ZONA1");
    save(Categ::getSynchronizationParameters(), u"ZONA1");
    save(CategYtd::getSynchronizationParameters(), u"ZONA1");
    for (const Root& r : roots()) {
        // The user appears as "alice" although the personalisation says ALICE, while the parameter
        // value keeps its case. Each root has its own pull and parameters tables, so the same
        // value ZONA1 can be used for all four.
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + std::u16string(r.table) + u"_pull_pq", 2),
                  std::vector<std::u16string>{u"alice,ZONA1"})
            << r.label;
        EXPECT_EQ(column(u"select \"user_sp\" from co_" + std::u16string(r.table) + u"sp"),
                  std::vector<std::u16string>{u"alice"})
            << r.label;
    }
    const auto subscription = ZYR_KOLVAPDV_VTAS_SKU_DWSubscription::getInstance();
    subscription->setSyncpUserid(u"ZONA2");
    Sku::addSubscription(subscription);
    // The subscription made by saving ZONA1 and the one added for ZONA2 count separately. Removing
    // the second leaves the first.
    EXPECT_EQ(Sku::getSubscriptions()->size(), 2);
    Sku::removeSubscription(subscription);
    EXPECT_EQ(Sku::getSubscriptions()->size(), 1);
}

TEST_F(KolvaFiguresSkuCategoryTest, FigureRowsAndAPendingUpdateSurviveReopeningTheFile) {
    sku(1, u"0000100001", u"B1", u"A1", u"202602", u"Norte", u"Tercio");
    sku(2, u"0000100001", u"B1", u"A2", u"202602", u"Norte", u"Botellin", false, false,
        u"kolva_1_0_pdv_vtas_accum_agno_sku_dw");
    // Twenty digits before the point and eight after it fill decimal(28,8) completely. A double
    // could not hold them all, so any detour through floating point would change the value. The
    // year-to-date row tests the other end with the smallest negative step of that scale.
    category(u"kolva_1_0_pdv_vtas_categ_nocerv_dw", 3, u"0000100001", u"AGU", u"202602",
             u"12345678901234567890.12345678");
    category(u"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw", 4, u"0000100001", u"AGU", u"202602", u"-0.00000001");
    const auto changed = Sku::find(1);
    changed->setVAR_LITROS(platform::Decimal::fromString("-1.25"));
    changed->LOAD_PDV_VTAS_SKU_DW();

    // The pending update is written before this call and read after it, so the values checked
    // below come from the file and not from the objects made earlier. The result is held until the
    // test ends.
    const auto reopened = family::reopenFile(*db_);

    const auto back = Sku::find(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pendingChange(), u'U');
    EXPECT_EQ(back->VAR_LITROS(), platform::Decimal::fromString("-1.25"));
    EXPECT_EQ(back->getDownloadState() ? 1 : 0, 1) << "the downloaded state is kept";
    // Key 2 went to the year-to-date table, so this also checks that the download-only rows are
    // still there.
    EXPECT_EQ(SkuYtd::find(2)->DESPRODU(), u"Botellin");
    EXPECT_EQ(Categ::findByPDVkey(u"0000100001", u"AGU", u"202602")->CONTR_BRUTA(),
              platform::Decimal::fromString("12345678901234567890.12345678"));
    EXPECT_EQ(CategYtd::findByPDVkey(u"0000100001", u"AGU", u"202602")->CONTR_BRUTA(),
              platform::Decimal::fromString("-0.00000001"));
    const auto all = Sku::findAll();
    const auto copies = Sku::fromJSONList(Sku::toJSONList(all));
    // The table holds a downloaded and a pending row for key 1, but findAll lets the pending one
    // through alone, so one object goes into the JSON and one comes back, with its pending change
    // intact.
    ASSERT_EQ(copies->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Sku>(copies->item(0));
    EXPECT_EQ(copy->pendingChange(), u'U');
    EXPECT_EQ(copy->VAR_LITROS(), platform::Decimal::fromString("-1.25"));
    EXPECT_EQ(copy->DESMARCA(), u"Norte");
    const auto categories = Categ::fromJSONList(Categ::toJSONList(Categ::findAll()));
    ASSERT_EQ(categories->size(), 1);
    // The full 28 digits must survive the way through JSON as well as the file.
    EXPECT_EQ(std::dynamic_pointer_cast<Categ>(categories->item(0))->CONTR_BRUTA(),
              platform::Decimal::fromString("12345678901234567890.12345678"));
    // No list is the empty JSON array, for the replicated and the download-only figures alike.
    EXPECT_EQ(Sku::toJSONList(nullptr)->toString(), u"[]");
    EXPECT_EQ(CategYtd::toJSONList(nullptr)->toString(), u"[]");
    // The way back is not symmetrical: a null array gives a null list, not an empty one.
    EXPECT_EQ(Sku::fromJSONList(nullptr), nullptr);
}

}  // namespace
}  // namespace kolva::testing::figures_sku
