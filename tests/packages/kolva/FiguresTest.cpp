// The generated monthly figure families of KOLVA: brand sales (monthly and year-to-date) and non-beer article sales
// (monthly and year-to-date), each a download-only entity with its pull query, subscription and synchronisation
// parameters. The records and stored texts are held to the data model as it is shared with the server; on a real
// package database: the finders (ordered, unordered, single), the count and the latest month, skip and take, the
// typed accessors, the subscriptions, the widest parameter, and a round trip through a reopened file.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresNonBeerSku.h"
#include "platform/text/Utf.h"

namespace kolva::testing::figures {
namespace {

using metadata::entityOf;
using metadata::OperationRow;
using metadata::storedText;
using metadata::utf8;
using objectlayer::generated::ObjectListPtr;

using Brand = ZYR_KOLVAPDV_VTAS_MARCA_DW;
using BrandYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW;
using NonBeer = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW;
using NonBeerYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW;

const std::u16string kResultSet = u"com.tarvik.persistence.QueryResultSet";
const std::u16string kQueryType = u"com.tarvik.persistence.Query";

// An attribute as the model lists it, with its id in the monthly and in the year-to-date entity.
struct AttributeRow {
    int32_t monthlyId;
    int32_t ytdId;
    std::u16string_view name;
    std::u16string_view type;
    std::u16string_view sqlType;
    std::u16string_view column;
    int32_t length;
};

const std::vector<AttributeRow> kBrandAttributes = {
    {3332, 2998, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3333, 2999, u"CODMARCA", u"string", u"varchar(40)", u"b", 10},
    {3334, 3000, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {3335, 3001, u"DESMARCA", u"string?", u"varchar(80)", u"d", 20},
    {3336, 3002, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"e", -1},
    {3337, 3003, u"LITROS", u"decimal?", u"decimal(28,8)", u"f", -1},
    {3338, 3004, u"DESCUENTO", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3339, 3005, u"VENTA_BRUTA", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3340, 3006, u"DCTO_REAL", u"decimal?", u"decimal(28,8)", u"i", -1},
    {3341, 3007, u"DCTO_LITROS", u"decimal?", u"decimal(28,8)", u"j", -1},
    {3342, 3008, u"VAR_DCTO", u"decimal?", u"decimal(28,8)", u"l", -1},
    {3343, 3009, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"m", -1},
    {3344, 3010, u"surrogateKey", u"long", u"decimal(20,0)", u"n", -1},
};

const std::vector<AttributeRow> kNonBeerAttributes = {
    {3508, 3154, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3509, 3155, u"CODCATEG", u"string", u"varchar(40)", u"b", 10},
    {3510, 3156, u"CODMARCA", u"string", u"varchar(40)", u"c", 10},
    {3511, 3157, u"CODIGMES", u"string", u"varchar(24)", u"d", 6},
    {3512, 3158, u"DESCATEG", u"string?", u"varchar(80)", u"e", 20},
    {3513, 3159, u"DESMARCA", u"string?", u"varchar(80)", u"f", 20},
    {3514, 3160, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3515, 3161, u"LITROS", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3516, 3162, u"DESCUENTO", u"decimal?", u"decimal(28,8)", u"i", -1},
    {3517, 3163, u"VENTA_BRUTA", u"decimal?", u"decimal(28,8)", u"j", -1},
    {3518, 3164, u"DCTO_REAL", u"decimal?", u"decimal(28,8)", u"l", -1},
    {3519, 3165, u"DCTO_LITROS", u"decimal?", u"decimal(28,8)", u"m", -1},
    {3520, 3166, u"VAR_DCTO", u"decimal?", u"decimal(28,8)", u"n", -1},
    {3521, 3167, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"o", -1},
    {3522, 3168, u"CONTR_BRUTA", u"decimal?", u"decimal(28,8)", u"p", -1},
    {3523, 3169, u"VAR_CB", u"decimal?", u"decimal(28,8)", u"q", -1},
    {3524, 3170, u"surrogateKey", u"long", u"decimal(20,0)", u"r", -1},
};

#define BRAND_COLUMNS u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\""
#define NONBEER_COLUMNS                                                                                          \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x.\"o\"," \
    u"x.\"p\",x.\"q\",x.\"r\""

// One family: its four classes, the entity record and the companions' ids and widths.
struct FigureFamily {
    const char* label;
    const ZYRGeneratedClass& (*entity)();
    const ZYRGeneratedClass& (*pull)();
    const ZYRGeneratedClass& (*subscription)();
    const ZYRGeneratedClass& (*parameters)();
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    std::u16string_view group;
    const std::vector<AttributeRow>* attributes;
    bool ytd;
    std::vector<OperationRow> operations;
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
    // Texts as the engine gets them (list finders after "select "), by query name.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> statements;
    int32_t pullId;
    std::array<int32_t, 4> pullIds;  // username, remoteId, SyncpUseridParam, id
    int32_t subscriptionId;
    int32_t parametersId;
    std::array<int32_t, 4> parameterIds;  // SyncpUserid, SyncpUseridUserDefined, size_sp, user_sp
    std::u16string_view parameterSqlType;
    int32_t parameterLength;
    std::u16string_view subscriptionSqlType;
};

const std::vector<FigureFamily>& families() {
    static const std::vector<FigureFamily> all = {
        {"monthly brand",
         &Brand::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_DWSynchronizationParameters::info,
         135,
         u"PDV_VTAS_MARCA_DW",
         u"kolva_1_0_pdv_vtas_marca_dw",
         u"SyncGrpPdvDistrDW",
         &kBrandAttributes,
         false,
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_MARCA_DW*", true, 'o', {{u"ID_PDV", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_MARCA_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " BRAND_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_marca_dw\" x"},
          {u"findByID_PDV_CODIGMES", u"select  " BRAND_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_marca_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"d\" ASC"}},
         136,
         {7515, 7516, 7519, 7514},
         7500,
         222,
         {7502, 7503, 7505, 7504},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"year-to-date brand",
         &BrandYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DWSynchronizationParameters::info,
         119,
         u"PDV_VTAS_ACCUM_AGNO_MARCA_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_marca_dw",
         u"SyncGrpPdvDistrDW",
         &kBrandAttributes,
         true,
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_ACCUM_AGNO_MARCA_DW*", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_MARCA_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " BRAND_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_marca_dw\" x"},
          {u"findByID_PDV_CODIGMES",
           u"select  " BRAND_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_accum_agno_marca_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"d\" ASC"}},
         120,
         {7219, 7220, 7223, 7218},
         7204,
         214,
         {7206, 7207, 7209, 7208},
         u"varchar(300)",
         75,
         u"varchar(75)"},
        {"monthly non-beer article",
         &NonBeer::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DWSynchronizationParameters::info,
         143,
         u"PDV_VTAS_SKU_NOCERV_DW",
         u"kolva_1_0_pdv_vtas_sku_nocerv_dw",
         u"SyncGrpPdvVOQDW",
         &kNonBeerAttributes,
         false,
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_SKU_NOCERV_DW*", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODIGMES", u"string"}}},
          {u"countByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"maxByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_SKU_NOCERV_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " NONBEER_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_nocerv_dw\" x"},
          {u"findByID_PDV_CODIGMES",
           u"select  " NONBEER_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_nocerv_dw\" x WHERE x.\"a\" = ? AND x.\"d\" = ?"},
          // The sound count: COUNT(*) (a COUNT over the seventeen columns does not prepare).
          {u"countByID_PDV", u"select  COUNT(*) FROM \"kolva_1_0_pdv_vtas_sku_nocerv_dw\" x WHERE x.\"a\" = ?"},
          {u"maxByID_PDV", u"select  MAX(x.\"d\") FROM \"kolva_1_0_pdv_vtas_sku_nocerv_dw\" x WHERE x.\"a\" = ?"}},
         144,
         {7663, 7664, 7667, 7662},
         7648,
         226,
         {7650, 7651, 7653, 7652},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"year-to-date non-beer article",
         &NonBeerYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSynchronizationParameters::info,
         127,
         u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw",
         u"SyncGrpPdvVOQDW",
         &kNonBeerAttributes,
         true,
         {{u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODMARCA", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODMARCA", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG", u"CODMARCA"}},
          {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODMARCA", u"CODIGMES"}}},
         {{u"findAll", u"select  " NONBEER_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw\" x"},
          {u"findByPrimaryKey",
           u"SELECT " NONBEER_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"},
          {u"findByPDVkey", u"SELECT " NONBEER_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? "
           u"AND x.\"d\" = ?"}},
         128,
         {7367, 7368, 7371, 7366},
         7352,
         218,
         {7354, 7355, 7357, 7356},
         u"varchar(48)",
         12,
         u"varchar(12)"},
    };
    return all;
}

// The statement of a query as the engine gets it: a single finder's text stands as it is.
std::u16string statementOf(const ZYRGeneratedClass& info, std::u16string_view name) {
    for (const ZYRGeneratedQuery& query : info.queries) {
        if (query.name == name)
            return query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text);
    }
    if (name == u"findAll")
        return u"select " + std::u16string(info.findAllText);
    return u"(no such query)";
}

std::u16string pullFindAll(std::u16string_view table) {
    return u"select  s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"" + std::u16string(table) +
           u"_pull_pq\" s";
}
std::u16string pullFindSub(std::u16string_view table) {
    return u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"" + std::u16string(table) +
           u"_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL "
           u"AND CAST(? AS varchar(100)) IS NULL))";
}

std::shared_ptr<ZYRAttributeMetaDataRBS> attributeAt(const std::shared_ptr<ZYRClassMetaDataRBS>& record, int32_t i) {
    return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(record->attributes()->item(i));
}

TEST(KolvaFiguresMetadata, EntityRecordsAndStoredTextsAreThoseOfTheModel) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        const ZYRGeneratedClass& info = f.entity();
        const auto entity = entityOf(info);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), f.id);
        EXPECT_EQ(entity->name(), f.name);
        EXPECT_EQ(entity->table(), f.table);
        EXPECT_EQ(entity->synchronizationGroup(), f.group);
        EXPECT_TRUE(entity->isClientOnly());
        EXPECT_FALSE(entity->allowPending());
        EXPECT_TRUE(entity->superClassDefined());
        ASSERT_EQ(entity->keyList()->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey");

        // Every attribute in order, with the fields the model fixes.
        ASSERT_EQ(entity->attributes()->size(), static_cast<int32_t>(f.attributes->size()));
        for (std::size_t i = 0; i < f.attributes->size(); ++i) {
            const AttributeRow& row = (*f.attributes)[i];
            const auto a = attributeAt(entity, static_cast<int32_t>(i));
            const std::string where = utf8(row.name);
            EXPECT_EQ(a->ident(), f.ytd ? row.ytdId : row.monthlyId) << where;
            EXPECT_EQ(a->name(), row.name) << where;
            EXPECT_EQ(a->shortName(), row.name) << where;
            EXPECT_EQ(a->dataType()->name(), row.type) << where;
            EXPECT_EQ(a->sqlType(), row.sqlType) << where;
            EXPECT_EQ(a->column(), row.column) << where;
            EXPECT_EQ(a->maxLength(), row.length) << where;
            EXPECT_EQ(a->precision(), row.type == u"decimal?" ? 28 : 0) << where;
            EXPECT_EQ(a->scale(), row.type == u"decimal?" ? 8 : 0) << where;
            EXPECT_EQ(a->isNullable(), row.type.back() == u'?') << where;
            EXPECT_EQ(a->isKey(), row.name == u"surrogateKey") << where;
            EXPECT_EQ(a->generatedScheme(), row.name == u"surrogateKey" ? 1 : 0) << where;
            EXPECT_EQ(a->defaultValue(), u"null") << where;
            EXPECT_FALSE(a->defaultKey().has_value() && !a->defaultKey()->empty()) << where;
        }
        metadata::expectOperations(info, f.operations);

        const auto indexes = entity->indexList();
        ASSERT_EQ(indexes ? indexes->size() : 0, static_cast<int32_t>(f.indexes.size()));
        for (std::size_t i = 0; i < f.indexes.size(); ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(indexes->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), f.indexes[i].first);
            EXPECT_FALSE(index->unique());
            std::vector<std::u16string> names;
            for (int32_t a = 0; a < index->attributes()->size(); ++a)
                names.push_back(
                    std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))->name().value_or(u""));
            EXPECT_EQ(names, std::vector<std::u16string>(f.indexes[i].second.begin(), f.indexes[i].second.end()));
        }

        // The stored texts, pasted from the model; each named finder, and none besides.
        for (const auto& [name, statement] : f.statements)
            EXPECT_EQ(statementOf(info, name), statement) << utf8(name);
        EXPECT_EQ(info.queries.size() + 1, f.statements.size());
        EXPECT_EQ(u"select " + std::u16string(f.pull().findAllText), pullFindAll(f.table));
        EXPECT_EQ(std::u16string(f.pull().findSubText), pullFindSub(f.table));
    }
    // The result-set finders' typed columns and the single finders' form.
    const ZYRGeneratedClass& nonBeer = NonBeer::info();
    for (const ZYRGeneratedQuery& query : nonBeer.queries) {
        const std::vector<std::u16string_view> types(query.parameterTypes.begin(), query.parameterTypes.end());
        if (query.name == u"countByID_PDV" || query.name == u"maxByID_PDV") {
            ASSERT_EQ(query.resultColumns.size(), 1U);
            EXPECT_EQ(query.resultColumns[0].name, query.name == u"countByID_PDV" ? u"(x.*)" : u"x.CODIGMES");
            EXPECT_EQ(query.resultColumns[0].type, query.name == u"countByID_PDV" ? u"int" : u"string");
            EXPECT_EQ(types, std::vector<std::u16string_view>{u"string"});
        } else {
            EXPECT_TRUE(query.resultColumns.empty());
            EXPECT_EQ(types, (std::vector<std::u16string_view>{u"string", u"string"}));
        }
        EXPECT_FALSE(query.single);
    }
    for (const ZYRGeneratedQuery& query : NonBeerYtd::info().queries) {
        EXPECT_TRUE(query.single) << utf8(query.name);
        EXPECT_EQ(query.parameterTypes.size(), query.name == u"findByPDVkey" ? 4U : 3U);
    }
}

TEST(KolvaFiguresMetadata, CompanionRecordsHaveTheFamiliesIdsAndWidths) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        const std::u16string name(f.name);
        const auto pull = entityOf(f.pull());
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->id(), f.pullId);
        EXPECT_EQ(pull->name(), name + u"_pull_pq");
        EXPECT_EQ(pull->table(), std::u16string(f.table) + u"_pull_pq");
        EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
        EXPECT_TRUE(pull->isClientOnly());
        struct Expected {
            std::u16string_view name;
            int32_t id;
            std::u16string_view type;
            std::u16string_view sqlType;
            int32_t length;
        };
        const Expected pullRows[] = {{u"username", f.pullIds[0], u"string?", u"varchar(300)", 300},
                                     {u"remoteId", f.pullIds[1], u"string?", u"varchar(300)", 300},
                                     {u"SyncpUseridParam", f.pullIds[2], u"string?", f.parameterSqlType,
                                      f.parameterLength},
                                     {u"id", f.pullIds[3], u"long", u"decimal(20,0)", -1}};
        const auto check = [](const std::shared_ptr<ZYRClassMetaDataRBS>& record, const Expected* rows,
                              std::size_t count) {
            ASSERT_EQ(record->attributes()->size(), static_cast<int32_t>(count));
            for (std::size_t i = 0; i < count; ++i) {
                const auto a = attributeAt(record, static_cast<int32_t>(i));
                const std::string where = utf8(rows[i].name);
                EXPECT_EQ(a->name(), rows[i].name) << where;
                EXPECT_EQ(a->ident(), rows[i].id) << where;
                EXPECT_EQ(a->dataType()->name(), rows[i].type) << where;
                EXPECT_EQ(a->sqlType(), rows[i].sqlType) << where;
                EXPECT_EQ(a->maxLength(), rows[i].length) << where;
            }
        };
        check(pull, pullRows, 4);
        const auto parameter = attributeAt(pull, 2);
        EXPECT_EQ(parameter->defaultKey(), u"PK_USERID");
        EXPECT_TRUE(parameter->isSynchronizationParameters());
        EXPECT_EQ(parameter->column(), u"SyncpUseridParam");
        EXPECT_TRUE(attributeAt(pull, 3)->isKey());
        EXPECT_EQ(attributeAt(pull, 3)->generatedScheme(), 2);
        ASSERT_EQ(pull->indexList()->size(), 2);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(0))->name(), u"remoteId");
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(1))->name(),
                  u"param_pull_index");
        metadata::expectOperations(f.pull(), {{u"findAll", name + u"_pull_pq*", true, 'o', {}},
                                              {u"findSub", name + u"_pull_pq?", true, 'o',
                                               {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                                              {u"refresh", u"void", false, 'o', {}},
                                              {u"_pk", u"long?", false, 'o', {}},
                                              {u"save", u"void", false, 'o', {}}});

        const auto subscription = metadata::classOf(f.subscription());
        EXPECT_EQ(subscription->name(), name + u"Subscription");
        const Expected subscriptionRow[] = {
            {u"SyncpUserid", f.subscriptionId, u"string?", f.subscriptionSqlType, f.parameterLength}};
        check(subscription, subscriptionRow, 1);
        EXPECT_EQ(attributeAt(subscription, 0)->defaultKey(), u"PK_USERID");

        const auto parameters = entityOf(f.parameters());
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->id(), f.parametersId);
        EXPECT_EQ(parameters->name(), name + u"SynchronizationParameters");
        EXPECT_EQ(parameters->table(), u"co_" + std::u16string(f.table) + u"sp");
        EXPECT_EQ(parameters->synchronizationGroup().value_or(u"(none)"), u"");
        const Expected parameterRows[] = {
            {u"SyncpUserid", f.parameterIds[0], u"string?", f.parameterSqlType, f.parameterLength},
            {u"SyncpUseridUserDefined", f.parameterIds[1], u"boolean", u"tinyint", -1},
            {u"size_sp", f.parameterIds[2], u"int", u"integer", -1},
            {u"user_sp", f.parameterIds[3], u"string", u"varchar(300)", 300}};
        check(parameters, parameterRows, 4);
        EXPECT_TRUE(attributeAt(parameters, 3)->isKey());
        EXPECT_EQ(attributeAt(parameters, 1)->defaultValue(), u"false");
        EXPECT_EQ(attributeAt(parameters, 2)->defaultValue(), u"1");
        metadata::expectOperations(f.parameters(), {{u"refresh", u"void", false, 'o', {}},
                                                    {u"_pk", u"string?", false, 'o', {}},
                                                    {u"save", u"void", false, 'o', {}}});
    }
}

class KolvaFiguresTest : public KolvaFixture {
  protected:
    // A downloaded brand row: point of sale, brand, month, description (nullptr: NULL) and UDS_VENTAS.
    void brand(const char16_t* table, int64_t key, const std::u16string& pdv, const std::u16string& code,
               const std::u16string& month, const char16_t* description, const std::u16string& units) {
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"n\") values ('" + pdv +
             u"','" + code + u"','" + month + u"'," +
             (description ? u"'" + std::u16string(description) + u"'" : u"NULL") + u"," + units + u"," +
             family::number(key) + u")");
    }
    // A downloaded non-beer row: point of sale, category, brand, month and CONTR_BRUTA.
    void nonBeer(const char16_t* table, int64_t key, const std::u16string& pdv, const std::u16string& category,
                 const std::u16string& code, const std::u16string& month, const std::u16string& contribution) {
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"p\",\"r\") values ('" + pdv +
             u"','" + category + u"','" + code + u"','" + month + u"','Agua'," + contribution + u"," +
             family::number(key) + u")");
    }
    template <typename T>
    static std::vector<std::u16string> descriptions(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->DESMARCA().value_or(u"(null)"));
        return out;
    }
    template <typename T>
    static std::vector<int64_t> keys(const ObjectListPtr& list) {
        std::vector<int64_t> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->surrogateKey());
        return family::sorted(out);
    }
    // The first value of the first row as text; "(none)" without a row, "(null)" for NULL.
    static std::u16string firstValue(const std::shared_ptr<ZYRQueryResultSet>& rows) {
        if (!rows || rows->getRowCount() == 0 || !rows->next())
            return u"(none)";
        return rows->getNullableString(1).value_or(u"(null)");
    }
    static int32_t count(const std::shared_ptr<ZYRQueryResultSet>& rows) {
        if (!rows || rows->getRowCount() != 1 || !rows->next())
            return -1;
        return rows->getInt(1);
    }
};

TEST_F(KolvaFiguresTest, PastedLiteralsPrepareOnTheFile) {
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    for (const FigureFamily& f : families()) {
        std::vector<std::u16string> texts = {pullFindAll(f.table), pullFindSub(f.table)};
        for (const auto& each : f.statements)
            texts.emplace_back(each.second);
        for (const std::u16string& sql : texts) {
            try {
                connection->prepareStatement(sql)->close();
                ++prepared;
            } catch (const platform::Exception& error) {
                ADD_FAILURE() << f.label << ": " << utf8(error.reason().value_or(u"")) << "\n" << utf8(sql);
            }
        }
    }
    connection->releaseToPool();
    EXPECT_EQ(prepared, 19);
}

TEST_F(KolvaFiguresTest, FindersOnRealRows) {
    const char16_t* monthly = u"kolva_1_0_pdv_vtas_marca_dw";
    brand(monthly, 1, u"0000100001", u"NOR", u"202601", u"Norte", u"10");
    brand(monthly, 2, u"0000100001", u"-", u"202601", u"Total", u"30");  // the all-brands row: an ordinary row
    brand(monthly, 3, u"0000100001", u"ALB", u"202601", u"Alba", u"20");
    brand(monthly, 4, u"0000100001", u"NOR", u"202602", u"Norte", u"1");  // another month
    brand(monthly, 5, u"0000100002", u"NOR", u"202601", u"Norte", u"1");  // another point of sale
    EXPECT_EQ(descriptions<Brand>(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")),
              (std::vector<std::u16string>{u"Alba", u"Norte", u"Total"}));
    EXPECT_EQ(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202603")->size(), 0);
    EXPECT_EQ(Brand::findByID_PDV_CODIGMES(u"0000100009", u"202601")->size(), 0);

    // Two year-to-date rows of one brand and month: both, in the order of their description.
    const char16_t* ytd = u"kolva_1_0_pdv_vtas_accum_agno_marca_dw";
    brand(ytd, 11, u"0000100001", u"NOR", u"202601", u"Norte 2", u"5");
    brand(ytd, 12, u"0000100001", u"NOR", u"202601", u"Norte 1", u"6");
    brand(ytd, 13, u"0000100001", u"NOR", u"202512", u"Norte 0", u"7");
    EXPECT_EQ(descriptions<BrandYtd>(BrandYtd::findByID_PDV_CODIGMES(u"0000100001", u"202601")),
              (std::vector<std::u16string>{u"Norte 1", u"Norte 2"}));

    // The non-beer finder tests the point of sale (a) and the month (d), not the brand (c), in no order.
    const char16_t* sku = u"kolva_1_0_pdv_vtas_sku_nocerv_dw";
    nonBeer(sku, 21, u"0000100001", u"AGU", u"SOL", u"202601", u"1");
    nonBeer(sku, 22, u"0000100001", u"REF", u"202601", u"202602", u"2");  // brand code that looks like the month
    nonBeer(sku, 23, u"0000100001", u"AGU", u"FON", u"202601", u"3");
    nonBeer(sku, 24, u"0000100002", u"AGU", u"SOL", u"202601", u"4");
    EXPECT_EQ(keys<NonBeer>(NonBeer::findByID_PDV_CODIGMES(u"0000100001", u"202601")), (std::vector<int64_t>{21, 23}));
    EXPECT_EQ(keys<NonBeer>(NonBeer::findByID_PDV_CODIGMES(u"0000100001", u"202602")), (std::vector<int64_t>{22}));

    // The single finders: nil without a match, the one row, and one of two (never a list).
    const char16_t* skuYtd = u"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw";
    EXPECT_EQ(NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL"), nullptr);
    EXPECT_EQ(NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202601"), nullptr);
    nonBeer(skuYtd, 31, u"0000100001", u"AGU", u"SOL", u"202601", u"10.5");
    const auto one = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 31);
    ASSERT_TRUE(one->CONTR_BRUTA());
    EXPECT_EQ(one->CONTR_BRUTA()->compare(platform::Decimal::fromString("10.5")), std::partial_ordering::equivalent);
    nonBeer(skuYtd, 32, u"0000100001", u"AGU", u"SOL", u"202602", u"11");
    const auto either = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(either);
    EXPECT_TRUE(either->surrogateKey() == 31 || either->surrogateKey() == 32) << either->surrogateKey();
    for (const auto& [month, key] : {std::pair{u"202601", 31}, std::pair{u"202602", 32}}) {
        const auto found = NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", month);
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(found->surrogateKey(), key);
    }
    EXPECT_EQ(NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"FON", u"202601"), nullptr);
    EXPECT_EQ(NonBeerYtd::findByPrimaryKey(u"0000100001", u"REF", u"SOL"), nullptr);

    // An absent value binds NULL, which matches no row; the trace text still carries it as "null".
    const ZYRGeneratedQuery* byMonth = nullptr;
    for (const ZYRGeneratedQuery& query : NonBeer::info().queries)
        byMonth = query.name == u"findByID_PDV_CODIGMES" ? &query : byMonth;
    ASSERT_TRUE(byMonth);
    const platform::ObjectPtr values[] = {nullptr, platform::box(std::u16string(u"202601"))};
    EXPECT_EQ(objectlayer::generated::findList(NonBeer::info(), *byMonth, values, 0, 2147483647)->size(), 0);
    EXPECT_EQ(objectlayer::generated::traceValues(values, 0, 2147483647), u"null;202601;skip=0;take=2147483647");
    EXPECT_EQ(objectlayer::generated::traceValues(values, -1, -1), u"null;202601;");
}

TEST_F(KolvaFiguresTest, CountAndLatestMonthOfAPointOfSale) {
    const char16_t* sku = u"kolva_1_0_pdv_vtas_sku_nocerv_dw";
    nonBeer(sku, 1, u"0000100001", u"AGU", u"SOL", u"202511", u"1");
    nonBeer(sku, 2, u"0000100001", u"AGU", u"SOL", u"202602", u"1");
    nonBeer(sku, 3, u"0000100001", u"REF", u"SOL", u"202512", u"1");
    nonBeer(sku, 4, u"0000100002", u"AGU", u"SOL", u"202703", u"1");

    // A November and the following February: the February, as the month codes compare as text.
    const auto latest = NonBeer::maxByID_PDV(u"0000100001");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->getColumnName(1), u"x.CODIGMES");
    EXPECT_EQ(latest->getRowCount(), 1);
    EXPECT_EQ(firstValue(latest), u"202602");
    const auto counted = NonBeer::countByID_PDV(u"0000100001");
    EXPECT_EQ(counted->getColumnName(1), u"(x.*)");
    EXPECT_EQ(count(counted), 3);
    EXPECT_EQ(count(NonBeer::countByID_PDV(u"0000100002")), 1);

    // Over no rows: one row, a NULL maximum and a count of 0 (the caller falls back on the current month).
    const auto none = NonBeer::maxByID_PDV(u"0000199999");
    EXPECT_EQ(none->getRowCount(), 1);
    EXPECT_EQ(firstValue(none), u"(null)");
    EXPECT_EQ(count(NonBeer::countByID_PDV(u"0000199999")), 0);
    // The paged forms page the one row.
    EXPECT_EQ(firstValue(NonBeer::maxByID_PDV(u"0000100001", 0, 1)), u"202602");
    EXPECT_EQ(NonBeer::maxByID_PDV(u"0000100001", 1, 5)->getRowCount(), 0);
}

TEST_F(KolvaFiguresTest, SkipAndTakeFollowTheConnectionWrappersRules) {
    const char16_t* monthly = u"kolva_1_0_pdv_vtas_marca_dw";
    const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E"};
    for (int i = 0; i < 5; ++i)
        brand(monthly, 100 + i, u"0000100001", names[i], u"202601", names[i], u"1");
    struct Case {
        int32_t skip;
        int32_t take;
        std::u16string rows;  // the descriptions returned, in order
    };
    const Case cases[] = {
        {0, 2147483647, u"ABCDE"}, {0, 2, u"AB"},         {1, 2, u"BC"},      {3, 2147483647, u"DE"},
        {-4, 2, u"AB"},            {-1, 2147483647, u"ABCDE"},  // skip below 0 counts as 0
        {0, 0, u"ABCDE"},          {0, -3, u"ABCDE"},     {2, 0, u"CDE"},     // take below 1: no limit
        {0, 999999, u"ABCDE"},     {1, 1000000, u"BCDE"}, {0, 999998, u"ABCDE"},  // 999999 and more: no limit
        {4, 1, u"E"},              {5, 1, u""},           {2147483647, 1, u""},  // skip capped at 999998
        {999998, 2147483647, u""},
    };
    for (const Case& c : cases) {
        std::u16string got;
        for (const std::u16string& each :
             descriptions<Brand>(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601", c.skip, c.take)))
            got += each;
        EXPECT_EQ(got, c.rows) << "skip " << c.skip << " take " << c.take;
        std::u16string all;
        for (const std::u16string& each : descriptions<Brand>(Brand::findAll(c.skip, c.take)))
            all += each;
        EXPECT_EQ(all.size(), c.rows.size()) << "findAll: skip " << c.skip << " take " << c.take;
    }
}

TEST_F(KolvaFiguresTest, TypedAccessorsByIdServeEachAttributeByItsType) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        std::shared_ptr<ZYRAbstractStructure> row;
        if (f.entity().className == Brand::info().className)
            row = Brand::getInstance();
        else if (f.entity().className == BrandYtd::info().className)
            row = BrandYtd::getInstance();
        else if (f.entity().className == NonBeer::info().className)
            row = NonBeer::getInstance();
        else
            row = NonBeerYtd::getInstance();
        for (const AttributeRow& a : *f.attributes) {
            const int32_t id = f.ytd ? a.ytdId : a.monthlyId;
            const std::string where = utf8(a.name);
            if (a.type == u"string") {
                row->setAttributeString(id, u"V" + std::u16string(a.name));
                EXPECT_EQ(row->getAttributeString(id), u"V" + std::u16string(a.name)) << where;
                family::expectRefused([&] { row->getAttributeNullableDecimal(id); }, where + " as a decimal");
            } else if (a.type == u"string?") {
                EXPECT_EQ(row->getAttributeNullableString(id), std::nullopt) << where << " starts absent";
                row->setAttributeNullableString(id, u"N" + std::u16string(a.name));
                EXPECT_EQ(row->getAttributeNullableString(id), u"N" + std::u16string(a.name)) << where;
                // Served only by the nullable-text pair.
                family::expectRefused([&] { row->getAttributeString(id); }, where + " as a text");
                family::expectRefused([&] { row->setAttributeString(id, u"x"); }, where + " set as a text");
            } else if (a.type == u"decimal?") {
                EXPECT_FALSE(row->getAttributeNullableDecimal(id).has_value()) << where;
                row->setAttributeNullableDecimal(id, platform::Decimal::fromString("-0.00000001"));
                ASSERT_TRUE(row->getAttributeNullableDecimal(id)) << where;
                EXPECT_EQ(row->getAttributeNullableDecimal(id)->compare(platform::Decimal::fromString("-0.00000001")),
                          std::partial_ordering::equivalent)
                    << where;
                family::expectRefused([&] { row->getAttributeNullableString(id); }, where + " as a text");
            } else {
                row->setAttributeLong(id, 987654321012LL);
                EXPECT_EQ(row->getAttributeLong(id), 987654321012LL) << where;
            }
        }
        // An id of another family is no attribute of this one.
        family::expectRefused([&] { row->getAttributeString(f.ytd ? 3332 : 2998); }, "another family's id");
        family::expectRefused([&] { row->getAttributeJson(f.attributes->front().monthlyId); }, "a JSON attribute");
    }
}

TEST_F(KolvaFiguresTest, ANewRowPrintsTheModelsTextForm) {
    // The format of the monthly non-beer article entity as the model gives it: the codes set, the rest absent.
    const auto row = NonBeer::getInstance();
    row->setID_PDV(u"0000100001");
    row->setCODCATEG(u"AGU");
    row->setCODMARCA(u"SOL");
    row->setCODIGMES(u"202602");
    row->setLITROS(platform::Decimal::fromString("2.5"));
    const std::u16string expected =
        u"\tPDV_VTAS_SKU_NOCERV_DW = \n\t    ID_PDV = 0000100001,\n\t    CODCATEG = AGU,\n\t    CODMARCA = SOL,\n\t"
        u"    CODIGMES = 202602,\n\t    DESCATEG = (null),\n\t    DESMARCA = (null),\n\t    UDS_VENTAS = (null),\n\t"
        u"    LITROS = 2.5,\n\t    DESCUENTO = (null),\n\t    VENTA_BRUTA = (null),\n\t    DCTO_REAL = (null),\n\t"
        u"    DCTO_LITROS = (null),\n\t    VAR_DCTO = (null),\n\t    VAR_LITROS = (null),\n\t    CONTR_BRUTA = (null),\n\t"
        u"    VAR_CB = (null),\n\t    surrogateKey = 0,\n\t    isNew = 1,\n        isDirty = 1,\n        isDeleted = 0,"
        u"\n\t\n";
    EXPECT_EQ(row->toString(), expected);
}

// The subscriptions of one root, told on its four classes.
template <class Root, class Pull, class Subscription>
void subscriptionsOf() {
    const auto unset = Subscription::getInstance();
    EXPECT_EQ(unset->SyncpUserid(), u"ALICE") << "an unset subscription answers PK_USERID";
    EXPECT_EQ(Root::getSubscriptions()->size(), 0);
    const auto subscription = Subscription::getInstance();
    subscription->setSyncpUserid(u"ZONA1");
    Root::addSubscription(subscription);
    Root::addSubscription(subscription);
    const auto none = Subscription::getInstance();
    none->setSyncpUserid(std::nullopt);
    Root::addSubscription(none);
    const auto listed = Root::getSubscriptions();
    ASSERT_EQ(listed->size(), 2) << "one row per value, the second add finds the first";
    std::set<std::u16string> values;
    for (int32_t i = 0; i < listed->size(); ++i)
        values.insert(std::dynamic_pointer_cast<Subscription>(listed->item(i))->SyncpUserid().value_or(u"(null)"));
    EXPECT_EQ(values, (std::set<std::u16string>{u"ZONA1", u"(null)"}));
    // findSub with nil finds the row without a value and not the one with a value.
    const auto withoutValue = Pull::findSub(u"alice", std::nullopt);
    ASSERT_TRUE(withoutValue);
    EXPECT_FALSE(withoutValue->SyncpUseridParam().has_value());
    const auto withValue = Pull::findSub(u"alice", u"ZONA1");
    ASSERT_TRUE(withValue);
    EXPECT_NE(withValue->id_(), withoutValue->id_());
    EXPECT_EQ(Pull::findSub(u"bob", u"ZONA1"), nullptr);
    Root::removeSubscription(subscription);
    Root::removeSubscription(subscription);  // no row left: nothing happens
    EXPECT_EQ(Root::getSubscriptions()->size(), 1);
    EXPECT_EQ(Pull::findSub(u"alice", u"ZONA1"), nullptr);
}

TEST_F(KolvaFiguresTest, SubscriptionsOfTheFourRoots) {
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    personalisation->userId = u"ALICE";
    db_->delegate()->setPersonalizationParameters(personalisation);
    const std::function<void()> roots[] = {
        [&] { subscriptionsOf<Brand, ZYR_KOLVAPDV_VTAS_MARCA_DW_pull_pq, ZYR_KOLVAPDV_VTAS_MARCA_DWSubscription>(); },
        [&] {
            subscriptionsOf<BrandYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DWSubscription>();
        },
        [&] {
            subscriptionsOf<NonBeer, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW_pull_pq, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DWSubscription>();
        },
        [&] {
            subscriptionsOf<NonBeerYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSubscription>();
        },
    };
    for (std::size_t i = 0; i < std::size(roots); ++i) {
        SCOPED_TRACE(families()[i].label);
        roots[i]();
    }
}

// The synchronisation parameters of one root: a value as long as the family's parameter is saved, subscribed and
// read back whole, once per user however often it is saved.
template <class Root, class Parameters, class Pull>
void parametersOf(const std::u16string& value) {
    const auto parameters = Root::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->SyncpUserid(), u"ALICE") << "a new object takes PK_USERID";
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    for (int round = 0; round < 2; ++round) {
        parameters->setSyncpUserid(value);
        parameters->save();
    }
    EXPECT_TRUE(parameters->SyncpUseridUserDefined());
    const auto rows = Pull::findAll();
    ASSERT_EQ(rows->size(), 1);
    const auto row = std::dynamic_pointer_cast<Pull>(rows->item(0));
    EXPECT_EQ(row->username(), u"alice");
    EXPECT_EQ(row->SyncpUseridParam(), value);
    const auto stored = Parameters::find(u"alice");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SyncpUserid(), value);
}

// A text of `length` characters, some of them beyond ASCII, so that the column's width in bytes matters.
std::u16string valueOfLength(std::size_t length) {
    std::u16string out;
    const std::u16string pattern = u"ZONA\u00d1o-\u20ac";
    while (out.size() < length)
        out += pattern[out.size() % pattern.size()];
    return out;
}

TEST_F(KolvaFiguresTest, ParametersAsWideAsTheFamilysAreSavedSubscribedAndReadBackWhole) {
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    personalisation->userId = u"ALICE";
    db_->delegate()->setPersonalizationParameters(personalisation);
    // The year-to-date brand family's parameter holds 75 characters in varchar(300); the others 12 in varchar(48).
    parametersOf<Brand, ZYR_KOLVAPDV_VTAS_MARCA_DWSynchronizationParameters, ZYR_KOLVAPDV_VTAS_MARCA_DW_pull_pq>(
        valueOfLength(12));
    parametersOf<BrandYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq>(valueOfLength(75));
    parametersOf<NonBeer, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW_pull_pq>(valueOfLength(12));
    parametersOf<NonBeerYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW_pull_pq>(valueOfLength(12));
    EXPECT_EQ(column(u"select \"SyncpUseridParam\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq"),
              std::vector<std::u16string>{valueOfLength(75)});
    EXPECT_EQ(column(u"select \"SyncpUserid\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{valueOfLength(75)});
}

TEST_F(KolvaFiguresTest, ASaveWhoseSubscriptionFailsLeavesNothingHalfWritten) {
    // The pull-query row the save makes takes the next local key, which a row of another user already holds.
    exec(u"insert into kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq (\"username\",\"SyncpUseridParam\",\"id\") "
         u"values ('zed','ZED'," + family::number(nextLocalId_ + 1) + u")");
    const auto parameters = BrandYtd::getSynchronizationParameters();
    parameters->setSyncpUserid(u"ALICE");
    EXPECT_THROW(parameters->save(), platform::Exception);
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{})
        << "no parameter row without its subscription";
    EXPECT_EQ(column(u"select \"username\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq"),
              std::vector<std::u16string>{u"zed"});
    // The next save, with a free key, stores both.
    parameters->save();
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{u"alice"});
    EXPECT_EQ(family::sorted(column(u"select \"username\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq")),
              (std::vector<std::u16string>{u"alice", u"zed"}));
}

class KolvaFiguresRoundTripTest : public KolvaFiguresTest {
  protected:
    // A new database object on the same file, for the user, as the application opens it again.
    void reopenAs(const std::u16string& user) {
        db_->closeConnection();
        const auto reopened = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
        reopened->getSynchronizationProfile()->setUser(user);
        reopened->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
        reopened->createDatabase();
        const auto personalisation = std::make_shared<FixedPersonalisation>();
        personalisation->userId = u"ALICE";
        reopened->delegate()->setPersonalizationParameters(personalisation);
        db_ = reopened;
    }
    void saveParameters(const std::u16string& value) {
        const auto save = [&](const auto& parameters) {
            parameters->setSyncpUserid(value);
            parameters->save();
        };
        save(Brand::getSynchronizationParameters());
        save(BrandYtd::getSynchronizationParameters());
        save(NonBeer::getSynchronizationParameters());
        save(NonBeerYtd::getSynchronizationParameters());
    }
    // What the finders and result sets answer, as one text.
    std::u16string answers() {
        std::u16string out;
        for (const std::u16string& each : descriptions<Brand>(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")))
            out += each + u",";
        for (const std::u16string& each :
             descriptions<BrandYtd>(BrandYtd::findByID_PDV_CODIGMES(u"0000100001", u"202601")))
            out += each + u",";
        for (const int64_t key : keys<NonBeer>(NonBeer::findByID_PDV_CODIGMES(u"0000100001", u"202602")))
            out += family::number(key) + u",";
        out += firstValue(NonBeer::maxByID_PDV(u"0000100001")) + u"," +
               family::number(count(NonBeer::countByID_PDV(u"0000100001"))) + u",";
        const auto single = NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202602");
        out += single ? family::number(single->surrogateKey()) : u"(nil)";
        return out;
    }
};

TEST_F(KolvaFiguresRoundTripTest, RowsAndTwoUsersParametersSurviveReopeningTheFile) {
    const char16_t* fullScale = u"12345678901234567890.12345678";
    brand(u"kolva_1_0_pdv_vtas_marca_dw", 1, u"0000100001", u"NOR", u"202601", u"Norte", fullScale);
    brand(u"kolva_1_0_pdv_vtas_marca_dw", 2, u"0000100001", u"-", u"202601", nullptr, u"-0.00000001");
    brand(u"kolva_1_0_pdv_vtas_accum_agno_marca_dw", 3, u"0000100001", u"NOR", u"202601", u"Norte", u"7");
    nonBeer(u"kolva_1_0_pdv_vtas_sku_nocerv_dw", 4, u"0000100001", u"AGU", u"SOL", u"202602", fullScale);
    nonBeer(u"kolva_1_0_pdv_vtas_sku_nocerv_dw", 5, u"0000100001", u"AGU", u"FON", u"202511", u"1");
    nonBeer(u"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw", 6, u"0000100001", u"AGU", u"SOL", u"202602",
            u"-99999999999999999999.99999999");
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    personalisation->userId = u"ALICE";
    db_->delegate()->setPersonalizationParameters(personalisation);
    saveParameters(u"ALICE");
    const std::u16string before = answers();
    // The all-brands row has no description: NULL sorts before the texts.
    EXPECT_EQ(before, u"(null),Norte,Norte,4,202602,2,6");

    reopenAs(u"bob");
    saveParameters(u"BOB");
    reopenAs(u"alice");
    EXPECT_EQ(answers(), before);
    EXPECT_EQ(Brand::getSynchronizationParameters()->SyncpUserid(), u"ALICE");
    EXPECT_EQ(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSynchronizationParameters::find(u"bob")->SyncpUserid(),
              u"BOB");
    for (const FigureFamily& f : families()) {
        EXPECT_EQ(family::sorted(rows(u"select \"username\", \"SyncpUseridParam\" from " + std::u16string(f.table) +
                                          u"_pull_pq",
                                      2)),
                  (std::vector<std::u16string>{u"alice,ALICE", u"bob,BOB"}))
            << f.label;
        EXPECT_EQ(family::sorted(column(u"select \"user_sp\" from co_" + std::u16string(f.table) + u"sp")),
                  (std::vector<std::u16string>{u"alice", u"bob"}))
            << f.label;
    }

    // Every digit of the figures, read back and through a JSON list.
    const auto brandRow = Brand::find(1);
    ASSERT_TRUE(brandRow);
    ASSERT_TRUE(brandRow->UDS_VENTAS());
    EXPECT_EQ(brandRow->UDS_VENTAS()->compare(platform::Decimal::fromString("12345678901234567890.12345678")),
              std::partial_ordering::equivalent);
    const auto ytdRow = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(ytdRow);
    ASSERT_TRUE(ytdRow->CONTR_BRUTA());
    EXPECT_EQ(ytdRow->CONTR_BRUTA()->compare(platform::Decimal::fromString("-99999999999999999999.99999999")),
              std::partial_ordering::equivalent);
    const auto all = NonBeer::findAll();
    const auto copies = NonBeer::fromJSONList(NonBeer::toJSONList(all));
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<NonBeer>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<NonBeer>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->CODMARCA(), original->CODMARCA());
        EXPECT_EQ(copy->DESCATEG(), original->DESCATEG());
        EXPECT_FALSE(copy->DESMARCA().has_value());
        ASSERT_EQ(copy->CONTR_BRUTA().has_value(), original->CONTR_BRUTA().has_value());
        EXPECT_EQ(copy->CONTR_BRUTA()->compare(*original->CONTR_BRUTA()), std::partial_ordering::equivalent);
        EXPECT_FALSE(copy->UDS_VENTAS().has_value());
    }
    const auto brandCopies = Brand::fromJSONList(Brand::toJSONList(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")));
    ASSERT_EQ(brandCopies->size(), 2);
    for (int32_t i = 0; i < brandCopies->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Brand>(brandCopies->item(i));
        ASSERT_TRUE(copy->UDS_VENTAS());
        EXPECT_EQ(copy->UDS_VENTAS()->compare(platform::Decimal::fromString(
                      copy->surrogateKey() == 1 ? "12345678901234567890.12345678" : "-0.00000001")),
                  std::partial_ordering::equivalent)
            << copy->surrogateKey();
        EXPECT_EQ(copy->DESMARCA().has_value(), copy->surrogateKey() == 1);
    }
    EXPECT_EQ(Brand::fromJSONList(nullptr), nullptr);
    // No list gives the empty array (an operation record keeps a nil structure list as JSON null by itself).
    const auto none = Brand::toJSONList(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 0);
    EXPECT_EQ(none->toString(), u"[]");
}

}  // namespace
}  // namespace kolva::testing::figures
