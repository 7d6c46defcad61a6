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
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresDailyBrand.h"
#include "packages/kolva/FiguresDailyCateg.h"
#include "packages/kolva/FiguresDailySku.h"
#include "packages/kolva/FiguresDistributor.h"
#include "packages/kolva/FiguresNonBeerSku.h"
#include "platform/text/Utf.h"

namespace kolva::testing::figures {
namespace {

using family::valueOfLength;
using metadata::entityOf;
using metadata::OperationRow;
using metadata::pullFindAllText;
using metadata::pullFindSubText;
using metadata::pullTableOf;
using metadata::storedText;
using metadata::utf8;
using objectlayer::generated::ObjectListPtr;

using Brand = ZYR_KOLVAPDV_VTAS_MARCA_DW;
using BrandYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW;
using NonBeer = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW;
using NonBeerYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW;
using DayBrand = ZYR_KOLVAPDV_VTAS_MARCA_D_DW;
using DayBrandYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW;
using DayCateg = ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW;
using DayCategYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW;
using DaySku = ZYR_KOLVAPDV_VTAS_SKU_D_DW;
using DaySkuYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW;
using DayNonBeer = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW;
using DayNonBeerYtd = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW;
using Lines = ZYR_KOLVADIST_CR_DW;
using LinesYtd = ZYR_KOLVADIST_ACCUM_AGNO_CR_DW;
using Purchases = ZYR_KOLVADIST_MARCA_DW;
using PurchasesYtd = ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW;

// The return type the model states for the aggregate finders countByID_PDV and maxByID_PDV. Those
// two answer a result set of one typed column, whereas the list finders state the entity name with
// a star and the single finders the bare entity name.
const std::u16string kResultSet = u"com.tarvik.persistence.QueryResultSet";
const std::u16string kQueryType = u"com.tarvik.persistence.Query";

// An attribute as the model lists it, with its id in the monthly and in the year-to-date entity.
struct AttributeRow {
    // Two ids per row let one table serve both entities of a pair whose columns are the same.
    // Tests pick one of them through FigureFamily::ytd. Where the two entities differ in their
    // columns the table belongs to one entity and repeats its id, so either choice gives the same
    // number.
    int32_t monthlyId;
    int32_t ytdId;
    std::u16string_view name;
    // The model's type, in which a trailing question mark means the value may be absent. The
    // accessor test branches on this text: string, string? and decimal? have a branch each, and
    // anything else is taken to be the long key. A new type added to a table would therefore fall
    // into the long branch.
    std::u16string_view type;
    std::u16string_view sqlType;
    // The physical column, a single letter given out in the order of the attributes. The letter k
    // is left out: the tenth attribute is j and the eleventh is l. Insert statements and expected
    // SQL below must follow the same sequence.
    std::u16string_view column;
    // Characters the attribute holds, or -1 for the decimals and the key, which have no length. In
    // these tables the varchar is four times as wide: 10 characters give varchar(40), 6 give
    // varchar(24), 40 give varchar(160).
    int32_t length;
};

// Thirteen attributes, columns a to j and l to n. The monthly id is the year-to-date id plus 334
// in every row, for example 3332 and 2998 for ID_PDV. The month CODIGMES sits in c and the
// description in d, which are the columns the brand finder tests and orders by.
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

// Seventeen attributes, columns a to j and l to r. The category takes b and pushes the brand to c
// and the month to d, so statements over these tables test d for the month where the brand tables
// test c.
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

// The daily figures of a point of sale: brand rows (the day's and the year's), and the non-beer categories, whose
// two entities differ in their columns (each table gives one entity's ids twice).
const std::vector<AttributeRow> kDayBrandAttributes = {
    {3368, 3034, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3369, 3035, u"CODMARCA", u"string", u"varchar(40)", u"b", 10},
    {3370, 3036, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {3371, 3037, u"DESMARCA", u"string?", u"varchar(80)", u"d", 20},
    {3372, 3038, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"e", -1},
    {3373, 3039, u"LITROS", u"decimal?", u"decimal(28,8)", u"f", -1},
    {3374, 3040, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3375, 3041, u"CODIGDIA", u"string?", u"varchar(8)", u"h", 2},
    {3376, 3042, u"surrogateKey", u"long", u"decimal(20,0)", u"i", -1},
};
// The ten columns of the day's categories. VENTA_BRUTA stands at h, which moves the day to i and
// the key to j; a row inserted with the letters of the year-to-date table would put its day into a
// decimal column.
const std::vector<AttributeRow> kDayCategAttributes = {
    {3292, 3292, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3293, 3293, u"CODCATEG", u"string", u"varchar(40)", u"b", 10},
    {3294, 3294, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {3295, 3295, u"DESCATEG", u"string?", u"varchar(80)", u"d", 20},
    {3296, 3296, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"e", -1},
    {3297, 3297, u"LITROS", u"decimal?", u"decimal(28,8)", u"f", -1},
    {3298, 3298, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3299, 3299, u"VENTA_BRUTA", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3300, 3300, u"CODIGDIA", u"string?", u"varchar(8)", u"i", 2},
    {3301, 3301, u"surrogateKey", u"long", u"decimal(20,0)", u"j", -1},
};
// The nine columns of the year's categories, without VENTA_BRUTA. The day is therefore h and the
// key i, one letter earlier than in the day's table, the same layout for those two as in the daily
// brand tables.
const std::vector<AttributeRow> kDayCategYtdAttributes = {
    {2959, 2959, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {2960, 2960, u"CODCATEG", u"string", u"varchar(40)", u"b", 10},
    {2961, 2961, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {2962, 2962, u"DESCATEG", u"string?", u"varchar(80)", u"d", 20},
    {2963, 2963, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"e", -1},
    {2964, 2964, u"LITROS", u"decimal?", u"decimal(28,8)", u"f", -1},
    {2965, 2965, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {2966, 2966, u"CODIGDIA", u"string?", u"varchar(8)", u"h", 2},
    {2967, 2967, u"surrogateKey", u"long", u"decimal(20,0)", u"i", -1},
};

// The daily article figures: beer articles (the day's and the year's), and non-beer articles, whose two entities
// differ in their columns.
const std::vector<AttributeRow> kDaySkuAttributes = {
    {3467, 3111, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3468, 3112, u"CODMARCA", u"string", u"varchar(40)", u"b", 10},
    {3469, 3113, u"CODPRODU", u"string", u"varchar(72)", u"c", 18},
    {3470, 3114, u"CODIGMES", u"string", u"varchar(24)", u"d", 6},
    {3471, 3115, u"DESPRODU", u"string?", u"varchar(160)", u"e", 40},
    {3472, 3116, u"DESMARCA", u"string?", u"varchar(80)", u"f", 20},
    {3473, 3117, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3474, 3118, u"LITROS", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3475, 3119, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"i", -1},
    {3476, 3120, u"CODIGDIA", u"string?", u"varchar(8)", u"j", 2},
    {3477, 3121, u"surrogateKey", u"long", u"decimal(20,0)", u"l", -1},
};
// Eleven columns without VENTA_BRUTA: the day is j and the key l. The daily beer articles have
// their month, day and key under the same letters, which lets one insert statement fill both
// tables in the test of the latest day.
const std::vector<AttributeRow> kDayNonBeerAttributes = {
    {3554, 3554, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3555, 3555, u"CODCATEG", u"string", u"varchar(40)", u"b", 10},
    {3556, 3556, u"CODMARCA", u"string", u"varchar(40)", u"c", 10},
    {3557, 3557, u"CODIGMES", u"string", u"varchar(24)", u"d", 6},
    {3558, 3558, u"DESCATEG", u"string?", u"varchar(80)", u"e", 20},
    {3559, 3559, u"DESMARCA", u"string?", u"varchar(80)", u"f", 20},
    {3560, 3560, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3561, 3561, u"LITROS", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3562, 3562, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"i", -1},
    {3563, 3563, u"CODIGDIA", u"string?", u"varchar(8)", u"j", 2},
    {3564, 3564, u"surrogateKey", u"long", u"decimal(20,0)", u"l", -1},
};
// Twelve columns: VENTA_BRUTA at i shifts VAR_LITROS to j, the day to l and the key to m. An
// insert written for the day's non-beer table would here put the day into VAR_LITROS and the key
// into the day.
const std::vector<AttributeRow> kDayNonBeerYtdAttributes = {
    {3203, 3203, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
    {3204, 3204, u"CODCATEG", u"string", u"varchar(40)", u"b", 10},
    {3205, 3205, u"CODMARCA", u"string", u"varchar(40)", u"c", 10},
    {3206, 3206, u"CODIGMES", u"string", u"varchar(24)", u"d", 6},
    {3207, 3207, u"DESCATEG", u"string?", u"varchar(80)", u"e", 20},
    {3208, 3208, u"DESMARCA", u"string?", u"varchar(80)", u"f", 20},
    {3209, 3209, u"UDS_VENTAS", u"decimal?", u"decimal(28,8)", u"g", -1},
    {3210, 3210, u"LITROS", u"decimal?", u"decimal(28,8)", u"h", -1},
    {3211, 3211, u"VENTA_BRUTA", u"decimal?", u"decimal(28,8)", u"i", -1},
    {3212, 3212, u"VAR_LITROS", u"decimal?", u"decimal(28,8)", u"j", -1},
    {3213, 3213, u"CODIGDIA", u"string?", u"varchar(8)", u"l", 2},
    {3214, 3214, u"surrogateKey", u"long", u"decimal(20,0)", u"m", -1},
};

// The column lists are macros and not constants because they are joined to the neighbouring
// literals at compile time, which only literal text allows. Each lists the columns in attribute
// order under the alias x and without blanks, as the expected statements are compared character by
// character. This one ends at l, the eleventh letter once k is skipped.
#define ELEVEN_COLUMNS \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\""
// Literal joining builds the longer list from the shorter, so a change to the eleven columns also
// changes the year-to-date non-beer articles, whose twelfth column m is their key.
#define TWELVE_COLUMNS ELEVEN_COLUMNS u",x.\"m\""

// Columns a to i, for the two daily brand entities and the year-to-date categories. The day's
// categories have ten columns and append x."j" by hand in their statements.
#define NINE_COLUMNS u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\""

// A distributor's profit-and-loss lines and purchases by brand: the ids of the monthly and the year-to-date entity.
const std::vector<AttributeRow> kLineAttributes = {
    {1685, 1614, u"CODDISTRIB", u"string", u"varchar(40)", u"a", 10},
    {1686, 1615, u"CODCONCEP", u"string", u"varchar(40)", u"b", 10},
    {1687, 1616, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {1688, 1617, u"DESCONCEP", u"string?", u"varchar(160)", u"d", 40},
    {1689, 1618, u"EUROS", u"decimal?", u"decimal(28,8)", u"e", -1},
    {1690, 1619, u"EUROS_HL", u"decimal?", u"decimal(28,8)", u"f", -1},
    {1691, 1620, u"PORC_VB", u"decimal?", u"decimal(28,8)", u"g", -1},
    {1692, 1621, u"EUROS_AA", u"decimal?", u"decimal(28,8)", u"h", -1},
    {1693, 1622, u"EUROS_HL_AA", u"decimal?", u"decimal(28,8)", u"i", -1},
    {1694, 1623, u"PORC_VB_AA", u"decimal?", u"decimal(28,8)", u"j", -1},
    {1695, 1624, u"VAR_EUROS", u"decimal?", u"decimal(28,8)", u"l", -1},
    {1696, 1625, u"VAR_EUROS_HL", u"decimal?", u"decimal(28,8)", u"m", -1},
    {1697, 1626, u"AGREGADO", u"string?", u"varchar(4)", u"n", 1},
    {1698, 1627, u"PORC_VA_EH", u"decimal?", u"decimal(28,8)", u"o", -1},
    {1699, 1628, u"surrogateKey", u"long", u"decimal(20,0)", u"p", -1},
};

// Ten attributes, columns a to j, with the monthly id 71 above the year-to-date id in every row.
// DESMARCA holds 40 characters here, against 20 in the tables of a point of sale, so the two
// descriptions are not interchangeable in width.
const std::vector<AttributeRow> kPurchaseAttributes = {
    {1723, 1652, u"CODDISTRIB", u"string", u"varchar(40)", u"a", 10},
    {1724, 1653, u"CODMARCA", u"string", u"varchar(40)", u"b", 10},
    {1725, 1654, u"CODIGMES", u"string", u"varchar(24)", u"c", 6},
    {1726, 1655, u"DESMARCA", u"string?", u"varchar(160)", u"d", 40},
    {1727, 1656, u"VOL", u"decimal?", u"decimal(28,8)", u"e", -1},
    {1728, 1657, u"PORC_PESO", u"decimal?", u"decimal(28,8)", u"f", -1},
    {1729, 1658, u"VOL_AA", u"decimal?", u"decimal(28,8)", u"g", -1},
    {1730, 1659, u"PORC_PESO_AA", u"decimal?", u"decimal(28,8)", u"h", -1},
    {1731, 1660, u"VAR_VOL", u"decimal?", u"decimal(28,8)", u"i", -1},
    {1732, 1661, u"surrogateKey", u"long", u"decimal(20,0)", u"j", -1},
};

// Fifteen columns, a to j and l to p, the last being the key. The literal is split in two only for
// its length; the first part must keep its closing comma, or the joined list would run o and p
// together without a separator.
#define LINE_COLUMNS                                                                                             \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x.\"o\"," \
    u"x.\"p\""
// Ten columns with nothing skipped, as the list ends at j, just before the letter the scheme
// leaves out.
#define PURCHASE_COLUMNS u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\""

// Thirteen columns, a to j and l to n, in the order of kBrandAttributes. Both brand entities use
// it, so their findAll statements differ only in the table name.
#define BRAND_COLUMNS u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\""
// Seventeen columns, a to j and l to r, in the order of kNonBeerAttributes. They serve the row
// finders only: the count and the maximum of this family name no column list.
#define NONBEER_COLUMNS                                                                                          \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x.\"o\"," \
    u"x.\"p\",x.\"q\",x.\"r\""

// One family: its four classes, the entity record and the companions' ids and widths.
struct FigureFamily {
    // Names the family in failure output through SCOPED_TRACE. The tests loop over all families
    // inside one test body, so without it a failed expectation would not tell which entity it
    // concerned.
    const char* label;
    // The four class records are held as pointers to the static info functions and fetched when a
    // test calls them. The table itself therefore touches no generated class while it is being
    // built.
    const ZYRGeneratedClass& (*entity)();
    const ZYRGeneratedClass& (*pull)();
    const ZYRGeneratedClass& (*subscription)();
    const ZYRGeneratedClass& (*parameters)();
    // The entity's id in the model. In each of the sixteen families the pull query's id is the
    // next number, for example 135 for the monthly brand entity and 136 for its pull query.
    int32_t id;
    // The model name without the class prefix. The companions' expected names are derived from it
    // by appending _pull_pq, Subscription or SynchronizationParameters, so a wrong name here fails
    // in the companion test as well.
    std::u16string_view name;
    // The entity's table, from which two more names are built: the pull table by appending
    // _pull_pq, and the parameter table as co_ before and sp after. For kolva_1_0_dist_cr_dw that
    // gives kolva_1_0_dist_cr_dw_pull_pq and co_kolva_1_0_dist_cr_dwsp.
    std::u16string_view table;
    std::u16string_view group;
    // Points at a table that two families may share. The families do not own it; the tables are
    // constants of this namespace and live as long as the program.
    const std::vector<AttributeRow>* attributes;
    // Chooses ytdId over monthlyId when the shared attribute rows are turned into one entity's
    // expectation. It does not affect names, statements or widths, which each family states for
    // itself.
    bool ytd;
    // Every operation the model lists for the entity. There is no save among them, since these
    // rows only come from downloads. Only the two daily year-to-date non-beer families list
    // findAll as an operation, although the findAll statement is expected of all sixteen.
    std::vector<OperationRow> operations;
    // Index names with their attributes in index order. Only families with single finders have
    // entries, one index for each such finder, named after it with Index appended; the others
    // leave the list empty.
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
    // Texts as the engine gets them (list finders after "select "), by query name.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> statements;
    // The pull query entity's own id. That entity holds one row per user and parameter value,
    // which is what getSubscriptions and findSub read in the subscription test.
    int32_t pullId;
    // Ordered by the attribute list of the pull entity and not by number: the attribute id comes
    // last although its number is the lowest, as in 7515, 7516, 7519, 7514. Sorting these numbers
    // would pair them with the wrong attributes.
    std::array<int32_t, 4> pullIds;  // username, remoteId, SyncpUseridParam, id
    int32_t subscriptionId;
    int32_t parametersId;
    // Also in attribute order: size_sp precedes user_sp although its number is one higher, as in
    // 7505 before 7504.
    std::array<int32_t, 4> parameterIds;  // SyncpUserid, SyncpUseridUserDefined, size_sp, user_sp
    // Column type of the user parameter in both stored places, the pull table and the parameter
    // table. Twelve characters are stored in varchar(48) and seventy-five in varchar(300), four
    // times the length as for the entity's own texts.
    std::u16string_view parameterSqlType;
    // The parameter's length in characters, 75 for the year-to-date brand and the year-to-date
    // daily category families and 12 for the rest. One value is expected of three records: the
    // pull query, the subscription and the synchronisation parameters.
    int32_t parameterLength;
    // The subscription's type states the plain length, varchar(12) or varchar(75), where the
    // stored columns are four times as wide. It therefore needs a field of its own and cannot be
    // replaced by parameterSqlType.
    std::u16string_view subscriptionSqlType;
};

// The sixteen families the looping tests run over. The list is built on the first call, when
// kResultSet is already constructed, and the same list is returned from then on. Its order
// matters: SubscriptionsOfEveryRoot pairs its own array with this one by position, so a family
// inserted here needs its entry at the same place there.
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
        {"daily brand",
         &DayBrand::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_MARCA_D_DWSynchronizationParameters::info,
         137,
         u"PDV_VTAS_MARCA_D_DW",
         u"kolva_1_0_pdv_vtas_marca_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayBrandAttributes,
         false,
         {{u"findByPrimaryKey", u"PDV_VTAS_MARCA_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_MARCA_D_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_MARCA_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODMARCA"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODMARCA", u"CODIGMES"}}},
         {{u"findAll", u"select  " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_marca_d_dw\" x"},
          {u"findByPrimaryKey", u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_marca_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_marca_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"}},
         138,
         {7552, 7553, 7556, 7551},
         7537,
         223,
         {7539, 7540, 7542, 7541},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily year-to-date brand",
         &DayBrandYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DWSynchronizationParameters::info,
         121,
         u"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayBrandAttributes,
         true,
         {{u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODMARCA"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODMARCA", u"CODIGMES"}}},
         {{u"findAll", u"select  " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw\" x"},
          {u"findByPrimaryKey", u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"}},
         122,
         {7256, 7257, 7260, 7255},
         7241,
         215,
         {7243, 7244, 7246, 7245},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily non-beer category",
         &DayCateg::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DWSynchronizationParameters::info,
         133,
         u"PDV_VTAS_CATEG_NOCERV_D_DW",
         u"kolva_1_0_pdv_vtas_categ_nocerv_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayCategAttributes,
         false,
         {{u"findByPrimaryKey", u"PDV_VTAS_CATEG_NOCERV_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_CATEG_NOCERV_D_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_CATEG_NOCERV_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODIGMES"}}},
         {{u"findAll", u"select  " NINE_COLUMNS u",x.\"j\"" u" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_d_dw\" x"},
          {u"findByPrimaryKey", u"SELECT " NINE_COLUMNS u",x.\"j\"" u" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " NINE_COLUMNS u",x.\"j\"" u" FROM \"kolva_1_0_pdv_vtas_categ_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"}},
         134,
         {7478, 7479, 7482, 7477},
         7463,
         221,
         {7465, 7466, 7468, 7467},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily year-to-date non-beer category",
         &DayCategYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DWSynchronizationParameters::info,
         117,
         u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayCategYtdAttributes,
         true,
         {{u"findAll", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW*", true, 'o', {}},
          {u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODIGMES"}}},
         {{u"findAll", u"select  " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw\" x"},
          {u"findByPrimaryKey", u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPDVkey",
           u"SELECT " NINE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"}},
         118,
         {7182, 7183, 7186, 7181},
         7167,
         213,
         {7169, 7170, 7172, 7171},
         u"varchar(300)",
         75,
         u"varchar(75)"},
        {"daily article",
         &DaySku::info,
         &ZYR_KOLVAPDV_VTAS_SKU_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_SKU_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_SKU_D_DWSynchronizationParameters::info,
         141,
         u"PDV_VTAS_SKU_D_DW",
         u"kolva_1_0_pdv_vtas_sku_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDaySkuAttributes,
         false,
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_SKU_D_DW*", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODIGMES", u"string"}, {u"CODIGDIA", u"string?"}}},
          {u"countByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"maxByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_SKU_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_d_dw\" x"},
          {u"findByID_PDV_CODIGMES",
           u"select  " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_d_dw\" x WHERE x.\"a\" = ? AND x.\"d\" = ? AND x.\"j\" = ?"},
          {u"countByID_PDV", u"select  COUNT(*) FROM \"kolva_1_0_pdv_vtas_sku_d_dw\" x WHERE x.\"a\" = ?"},
          {u"maxByID_PDV", u"select  MAX(x.\"d\" || x.\"j\") FROM \"kolva_1_0_pdv_vtas_sku_d_dw\" x WHERE x.\"a\" = ? AND x.\"j\" IS NOT NULL"}},
         142,
         {7626, 7627, 7630, 7625},
         7611,
         225,
         {7613, 7614, 7616, 7615},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily year-to-date article",
         &DaySkuYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DWSynchronizationParameters::info,
         125,
         u"PDV_VTAS_ACCUM_AGNO_SKU_D_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDaySkuAttributes,
         true,
         {{u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_SKU_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}, {u"CODPRODU", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_SKU_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODMARCA", u"string"}, {u"CODPRODU", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_SKU_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODMARCA", u"CODPRODU"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODMARCA", u"CODPRODU", u"CODIGMES"}}},
         {{u"findAll", u"select  " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw\" x"},
          {u"findByPrimaryKey",
           u"SELECT " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"},
          {u"findByPDVkey", u"SELECT " ELEVEN_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? AND x.\"d\" = ?"}},
         126,
         {7330, 7331, 7334, 7329},
         7315,
         217,
         {7317, 7318, 7320, 7319},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily non-beer article",
         &DayNonBeer::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DWSynchronizationParameters::info,
         145,
         u"PDV_VTAS_SKU_NOCERV_D_DW",
         u"kolva_1_0_pdv_vtas_sku_nocerv_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayNonBeerAttributes,
         false,
         {{u"findByID_PDV_CODIGMES", u"PDV_VTAS_SKU_NOCERV_D_DW*", true, 'o',
           {{u"ID_PDV", u"string"}, {u"CODIGMES", u"string"}, {u"CODIGDIA", u"string?"}}},
          {u"countByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"maxByID_PDV", kResultSet, true, 'o', {{u"ID_PDV", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_SKU_NOCERV_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_nocerv_d_dw\" x"},
          {u"findByID_PDV_CODIGMES",
           u"select  " ELEVEN_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_sku_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"d\" = ? AND x.\"j\" = ?"},
          {u"countByID_PDV", u"select  COUNT(*) FROM \"kolva_1_0_pdv_vtas_sku_nocerv_d_dw\" x WHERE x.\"a\" = ?"},
          {u"maxByID_PDV", u"select  MAX(x.\"d\" || x.\"j\") FROM \"kolva_1_0_pdv_vtas_sku_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"j\" IS NOT NULL"}},
         146,
         {7700, 7701, 7704, 7699},
         7685,
         227,
         {7687, 7688, 7690, 7689},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"daily year-to-date non-beer article",
         &DayNonBeerYtd::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DWSubscription::info,
         &ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DWSynchronizationParameters::info,
         129,
         u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW",
         u"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw",
         u"SyncGrpPdvVOQDW",
         &kDayNonBeerYtdAttributes,
         true,
         {{u"findAll", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW*", true, 'o', {}},
          {u"findByPrimaryKey", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODMARCA", u"string"}}},
          {u"findByPDVkey", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW", true, 'o', {{u"ID_PDV", u"string"}, {u"CODCATEG", u"string"}, {u"CODMARCA", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODCATEG", u"CODMARCA"}}, {u"findByPDVkeyIndex", {u"ID_PDV", u"CODCATEG", u"CODMARCA", u"CODIGMES"}}},
         {{u"findAll", u"select  " TWELVE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw\" x"},
          {u"findByPrimaryKey",
           u"SELECT " TWELVE_COLUMNS u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"},
          {u"findByPDVkey", u"SELECT " TWELVE_COLUMNS
           u" FROM \"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? AND x.\"d\" = ?"}},
         130,
         {7404, 7405, 7408, 7403},
         7389,
         219,
         {7391, 7392, 7394, 7393},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"distributor lines",
         &Lines::info,
         &ZYR_KOLVADIST_CR_DW_pull_pq::info,
         &ZYR_KOLVADIST_CR_DWSubscription::info,
         &ZYR_KOLVADIST_CR_DWSynchronizationParameters::info,
         45,
         u"DIST_CR_DW",
         u"kolva_1_0_dist_cr_dw",
         u"SyncGrpPdvDistrDW",
         &kLineAttributes,
         false,
         {{u"findByCODDISTRIB_CODIGMES", u"DIST_CR_DW*", true, 'o', {{u"CODDISTRIB", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"DIST_CR_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " LINE_COLUMNS u" FROM \"kolva_1_0_dist_cr_dw\" x"},
          {u"findByCODDISTRIB_CODIGMES", u"select  " LINE_COLUMNS
           u" FROM \"kolva_1_0_dist_cr_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"b\" ASC"}},
         46,
         {6405, 6406, 6409, 6404},
         6390,
         192,
         {6392, 6393, 6395, 6394},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"year-to-date distributor lines",
         &LinesYtd::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_CR_DW_pull_pq::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_CR_DWSubscription::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_CR_DWSynchronizationParameters::info,
         41,
         u"DIST_ACCUM_AGNO_CR_DW",
         u"kolva_1_0_dist_accum_agno_cr_dw",
         u"SyncGrpPdvDistrDW",
         &kLineAttributes,
         true,
         {{u"findByCODDISTRIB_CODIGMES", u"DIST_ACCUM_AGNO_CR_DW*", true, 'o', {{u"CODDISTRIB", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"DIST_ACCUM_AGNO_CR_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " LINE_COLUMNS u" FROM \"kolva_1_0_dist_accum_agno_cr_dw\" x"},
          {u"findByCODDISTRIB_CODIGMES", u"select  " LINE_COLUMNS
           u" FROM \"kolva_1_0_dist_accum_agno_cr_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"b\" ASC"}},
         42,
         {6331, 6332, 6335, 6330},
         6316,
         190,
         {6318, 6319, 6321, 6320},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"distributor purchases",
         &Purchases::info,
         &ZYR_KOLVADIST_MARCA_DW_pull_pq::info,
         &ZYR_KOLVADIST_MARCA_DWSubscription::info,
         &ZYR_KOLVADIST_MARCA_DWSynchronizationParameters::info,
         47,
         u"DIST_MARCA_DW",
         u"kolva_1_0_dist_marca_dw",
         u"SyncGrpPdvDistrDW",
         &kPurchaseAttributes,
         false,
         {{u"findByCODDISTRIB_CODIGMES", u"DIST_MARCA_DW*", true, 'o', {{u"CODDISTRIB", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"DIST_MARCA_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " PURCHASE_COLUMNS u" FROM \"kolva_1_0_dist_marca_dw\" x"},
          {u"findByCODDISTRIB_CODIGMES", u"select  " PURCHASE_COLUMNS
           u" FROM \"kolva_1_0_dist_marca_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"e\" DESC"}},
         48,
         {6442, 6443, 6446, 6441},
         6427,
         193,
         {6429, 6430, 6432, 6431},
         u"varchar(48)",
         12,
         u"varchar(12)"},
        {"year-to-date distributor purchases",
         &PurchasesYtd::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW_pull_pq::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DWSubscription::info,
         &ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DWSynchronizationParameters::info,
         43,
         u"DIST_ACCUM_AGNO_MARCA_DW",
         u"kolva_1_0_dist_accum_agno_marca_dw",
         u"SyncGrpPdvDistrDW",
         &kPurchaseAttributes,
         true,
         {{u"findCODDISTRIB_CODIGMES", u"DIST_ACCUM_AGNO_MARCA_DW*", true, 'o', {{u"CODDISTRIB", u"string"}, {u"CODIGMES", u"string"}}},
          {u"refresh", u"void", false, 'o', {}},
          {u"_pk", u"long?", false, 'o', {}},
          {u"findWithQuery", u"DIST_ACCUM_AGNO_MARCA_DW*", true, 'o', {metadata::kQuery}},
          {u"getSize", u"int", true, 'o', {metadata::kQuery}}},
         {},
         {{u"findAll", u"select  " PURCHASE_COLUMNS u" FROM \"kolva_1_0_dist_accum_agno_marca_dw\" x"},
          {u"findCODDISTRIB_CODIGMES", u"select  " PURCHASE_COLUMNS
           u" FROM \"kolva_1_0_dist_accum_agno_marca_dw\" x WHERE x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"d\" ASC"}},
         44,
         {6368, 6369, 6372, 6367},
         6353,
         191,
         {6355, 6356, 6358, 6357},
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
    // findAll is not one of the named queries: its text lies in a field of its own. Like a list
    // finder it is stored without the verb.
    if (name == u"findAll")
        return u"select " + std::u16string(info.findAllText);
    // An unknown name yields a text that equals no statement, so the comparison in the caller
    // fails with a readable message.
    return u"(no such query)";
}

// Compares what the generated classes say about themselves with the table above: first the entity
// record, then the attributes, operations and indexes, then the stored SQL, and after the loop the
// typing of the individual queries. It opens no package database, which is why it uses TEST and
// not the fixture.
TEST(KolvaFiguresMetadata, EntityRecordsAndStoredTextsAreThoseOfTheModel) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        const ZYRGeneratedClass& info = f.entity();
        const auto entity = entityOf(info);
        // An assertion and not an expectation, because the following lines dereference the record.
        // Its failure ends the whole test, so later families are then not examined.
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), f.id);
        EXPECT_EQ(entity->name(), f.name);
        EXPECT_EQ(entity->table(), f.table);
        EXPECT_EQ(entity->synchronizationGroup(), f.group);
        // Together these three flags fix how the entity is treated: it lives on the client only,
        // takes no pending local changes, and has a superclass defined. They are the same for all
        // sixteen families.
        EXPECT_TRUE(entity->isClientOnly());
        EXPECT_FALSE(entity->allowPending());
        EXPECT_TRUE(entity->superClassDefined());
        // The key is surrogateKey alone. The codes and the month form no key, and that is why
        // several tests below can store two rows with the same codes. The size is asserted first
        // since item 0 is read next.
        ASSERT_EQ(entity->keyList()->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey");

        // Every attribute in order, with the fields the model fixes.
        std::vector<metadata::AttributeRow> rows;
        // Turns the shared rows into this entity's expectation by keeping one of the two ids. For
        // ID_PDV of the brand table, the monthly family expects 3332 and the year-to-date family
        // 2998; the other fields are passed on as they are.
        for (const AttributeRow& row : *f.attributes)
            rows.push_back({f.ytd ? row.ytdId : row.monthlyId, row.name, row.type, row.sqlType, row.column, row.length});
        metadata::expectAttributeList(info, rows);
        metadata::expectOperations(info, f.operations);

        const auto indexes = entity->indexList();
        // A missing index list counts as empty, so a family without indexes may give either. The
        // size is cast because the list counts in signed 32-bit numbers and the vector in size_t.
        // The assertion also keeps the loop below from reading past the shorter list.
        ASSERT_EQ(indexes ? indexes->size() : 0, static_cast<int32_t>(f.indexes.size()));
        for (std::size_t i = 0; i < f.indexes.size(); ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(indexes->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), f.indexes[i].first);
            // The index does not forbid duplicates. Several rows may share the codes of a finder,
            // such as the same article in two months, and an index that refused them would refuse
            // valid downloads.
            EXPECT_FALSE(index->unique());
            std::vector<std::u16string> names;
            for (int32_t a = 0; a < index->attributes()->size(); ++a)
                names.push_back(
                    std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))->name().value_or(u""));
            // Compares the attributes in sequence and not as a set, since the order of an index's
            // columns decides which searches it can serve. An attribute without a name would
            // appear as an empty text and fail.
            EXPECT_EQ(names, std::vector<std::u16string>(f.indexes[i].second.begin(), f.indexes[i].second.end()));
        }

        // The stored texts, pasted from the model; each named finder, and none besides.
        for (const auto& [name, statement] : f.statements)
            EXPECT_EQ(statementOf(info, name), statement) << utf8(name);
        // The extra one stands for findAll, which is expected in the table but is not among the
        // named queries. Monthly brand has one named query and two statements. The check catches a
        // generated finder that the table does not mention, which the loop above would not notice.
        EXPECT_EQ(info.queries.size() + 1, f.statements.size());
        // The pull texts follow one pattern and differ only in the table name, so they are built
        // from the family's table and not pasted sixteen times.
        EXPECT_EQ(std::u16string(f.pull().findAllText), pullFindAllText(pullTableOf(f.table)));
        EXPECT_EQ(std::u16string(f.pull().findSubText), pullFindSubText(pullTableOf(f.table)));
    }
    // The result-set finders' typed columns and the single finders' form.
    const ZYRGeneratedClass& nonBeer = NonBeer::info();
    // The monthly non-beer entity has both kinds of list query. The two aggregates must describe
    // exactly one result column and take the point of sale alone; the row finder describes none,
    // as it returns entities, and takes the point of sale and the month.
    for (const ZYRGeneratedQuery& query : nonBeer.queries) {
        // The parameter types are copied into a vector so that they can be compared as a whole; a
        // mismatch then prints both lists.
        const std::vector<std::u16string_view> types(query.parameterTypes.begin(), query.parameterTypes.end());
        if (query.name == u"countByID_PDV" || query.name == u"maxByID_PDV") {
            ASSERT_EQ(query.resultColumns.size(), 1U);
            // The result column carries a model name and not the SQL expression. The count is
            // called (x.*) although its statement says COUNT(*), and the maximum is named after
            // the attribute although the column is d.
            EXPECT_EQ(query.resultColumns[0].name, query.name == u"countByID_PDV" ? u"(x.*)" : u"x.CODIGMES");
            EXPECT_EQ(query.resultColumns[0].type, query.name == u"countByID_PDV" ? u"int" : u"string");
            EXPECT_EQ(types, std::vector<std::u16string_view>{u"string"});
        } else {
            EXPECT_TRUE(query.resultColumns.empty());
            EXPECT_EQ(types, (std::vector<std::u16string_view>{u"string", u"string"}));
        }
        EXPECT_FALSE(query.single);
    }
    // Both finders of this entity answer one row. findByPDVkey adds the month to the three codes
    // of findByPrimaryKey, hence four parameters against three.
    for (const ZYRGeneratedQuery& query : NonBeerYtd::info().queries) {
        EXPECT_TRUE(query.single) << utf8(query.name);
        EXPECT_EQ(query.parameterTypes.size(), query.name == u"findByPDVkey" ? 4U : 3U);
    }
    // The daily articles differ from the monthly ones in the third parameter of the row finder,
    // the day, which may be absent because the CODIGDIA column itself is nullable. Point of sale
    // and month may not be absent.
    for (const ZYRGeneratedClass* daily : {&DaySku::info(), &DayNonBeer::info()}) {
        for (const ZYRGeneratedQuery& query : daily->queries) {
            const std::vector<std::u16string_view> types(query.parameterTypes.begin(), query.parameterTypes.end());
            EXPECT_FALSE(query.single);
            if (query.name == u"findByID_PDV_CODIGMES") {
                EXPECT_TRUE(query.resultColumns.empty());
                EXPECT_EQ(types, (std::vector<std::u16string_view>{u"string", u"string", u"string?"}));
                continue;
            }
            ASSERT_EQ(query.resultColumns.size(), 1U) << utf8(query.name);
            // The latest-day query joins month and day in its SQL, yet its result column still
            // carries the name of the month attribute. A caller reading the column name alone
            // would expect six characters and gets eight.
            EXPECT_EQ(query.resultColumns[0].name, query.name == u"countByID_PDV" ? u"(x.*)" : u"x.CODIGMES");
            EXPECT_EQ(query.resultColumns[0].type, query.name == u"countByID_PDV" ? u"int" : u"string");
            EXPECT_EQ(types, std::vector<std::u16string_view>{u"string"});
        }
    }
    // The year-to-date daily articles are looked up by point of sale and two further codes, with
    // the month as an optional fourth in the longer finder. The day is no parameter of either,
    // though the tables have such a column.
    for (const ZYRGeneratedClass* daily : {&DaySkuYtd::info(), &DayNonBeerYtd::info()}) {
        for (const ZYRGeneratedQuery& query : daily->queries) {
            EXPECT_TRUE(query.single) << utf8(query.name);
            EXPECT_EQ(query.parameterTypes.size(), query.name == u"findByPDVkey" ? 4U : 3U);
        }
    }
    // Brands and categories are identified by one code besides the point of sale, so their finders
    // take one parameter fewer than those of the articles: two without the month and three with
    // it.
    for (const ZYRGeneratedClass* daily : {&DayBrand::info(), &DayBrandYtd::info(), &DayCateg::info(), &DayCategYtd::info()}) {
        for (const ZYRGeneratedQuery& query : daily->queries) {
            EXPECT_TRUE(query.single) << utf8(daily->className) << "." << utf8(query.name);
            EXPECT_EQ(query.parameterTypes.size(), query.name == u"findByPDVkey" ? 3U : 2U) << utf8(query.name);
        }
    }
}

// Checks the three companions of each entity: the pull query that stores subscriptions, the
// subscription object itself, and the synchronisation parameters. Their structure is the same for
// all families, so it is written out once and filled with the family's names, ids and widths.
TEST(KolvaFiguresMetadata, CompanionRecordsHaveTheFamiliesIdsAndWidths) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        const std::u16string name(f.name);
        const auto pull = entityOf(f.pull());
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->id(), f.pullId);
        EXPECT_EQ(pull->name(), name + u"_pull_pq");
        EXPECT_EQ(pull->table(), std::u16string(f.table) + u"_pull_pq");
        // The pull query does not belong to the entity's own group but to one named unsubscribe,
        // in every family alike.
        EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
        EXPECT_TRUE(pull->isClientOnly());
        // Beyond id and types, the parameter must be tied to the personalisation key PK_USERID.
        // User name and remote id are 300 characters wide in varchar(300), without the factor of
        // four that the parameter column has.
        metadata::expectAttributeList(
            pull, {{f.pullIds[0], u"username", u"string?", u"varchar(300)", u"username", 300},
                   {f.pullIds[1], u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300},
                   {f.pullIds[2], u"SyncpUseridParam", u"string?", f.parameterSqlType, u"SyncpUseridParam",
                    f.parameterLength, std::nullopt, u"", u"null", u"PK_USERID"},
                   {f.pullIds[3], u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}});
        // Two indexes, checked by position and name only. The size is asserted because both items
        // are read straight afterwards.
        ASSERT_EQ(pull->indexList()->size(), 2);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(0))->name(), u"remoteId");
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(1))->name(),
                  u"param_pull_index");
        // Unlike the figure entities, the pull query has a save operation, as its rows are made on
        // the device. Its findSub may answer nothing, shown by the question mark, and both of its
        // arguments may be absent.
        metadata::expectOperations(f.pull(), {{u"findAll", name + u"_pull_pq*", true, 'o', {}},
                                              {u"findSub", name + u"_pull_pq?", true, 'o',
                                               {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                                              {u"refresh", u"void", false, 'o', {}},
                                              {u"_pk", u"long?", false, 'o', {}},
                                              {u"save", u"void", false, 'o', {}}});

        // Read as a plain class and not as an entity: a subscription is a value object, so its
        // single attribute is expected with an empty column name and there is no table to compare.
        const auto subscription = metadata::classOf(f.subscription());
        EXPECT_EQ(subscription->name(), name + u"Subscription");
        metadata::expectAttributeList(subscription, {{f.subscriptionId, u"SyncpUserid", u"string?", f.subscriptionSqlType,
                                                       u"", f.parameterLength, std::nullopt, u"", u"null", u"PK_USERID"}});

        const auto parameters = entityOf(f.parameters());
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->id(), f.parametersId);
        EXPECT_EQ(parameters->name(), name + u"SynchronizationParameters");
        // For the monthly brand family this is co_kolva_1_0_pdv_vtas_marca_dwsp. The ending is
        // joined without an underscore, unlike that of the pull table.
        EXPECT_EQ(parameters->table(), u"co_" + std::u16string(f.table) + u"sp");
        // Tells an absent group from an empty one. An absent group would read as (none) and fail;
        // the model wants the group present and empty.
        EXPECT_EQ(parameters->synchronizationGroup().value_or(u"(none)"), u"");
        metadata::expectAttributeList(
            parameters,
            {{f.parameterIds[0], u"SyncpUserid", u"string?", f.parameterSqlType, u"SyncpUserid", f.parameterLength,
              std::nullopt, u"", u"(absent)", u"PK_USERID"},
             {f.parameterIds[1], u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1,
              std::nullopt, u"", u"false"},
             {f.parameterIds[2], u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"},
             {f.parameterIds[3], u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}});
        // The key of a parameter row is a text, the user name, so _pk answers string? here and
        // long? in the other records. There is no finder among the operations.
        metadata::expectOperations(f.parameters(), {{u"refresh", u"void", false, 'o', {}},
                                                    {u"_pk", u"string?", false, 'o', {}},
                                                    {u"save", u"void", false, 'o', {}}});
    }
}

// Puts rows into the entities' tables by plain SQL, in place of a download, because the figure
// classes have no save. The readers below turn finder results into vectors and texts that one
// expectation can compare whole. Texts are placed between quotes as given, so arguments must not
// contain an apostrophe.
class KolvaFiguresTest : public KolvaFixture {
  protected:
    // A downloaded brand row: point of sale, brand, month, description (nullptr: NULL) and UDS_VENTAS.
    void brand(const char16_t* table, int64_t key, const std::u16string& pdv, const std::u16string& code,
               const std::u16string& month, const char16_t* description, const std::u16string& units) {
        // Fills only the columns the tests look at; the remaining decimals stay NULL, which the
        // round trip relies on. Key n is specific to the two brand tables. The units are spliced
        // as a number literal, so all 28 digits reach the engine as written.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"n\") values ('" + pdv +
             u"','" + code + u"','" + month + u"'," +
             (description ? u"'" + std::u16string(description) + u"'" : u"NULL") + u"," + units + u"," +
             family::number(key) + u")");
    }
    // A downloaded non-beer row: point of sale, category, brand, month and CONTR_BRUTA.
    void nonBeer(const char16_t* table, int64_t key, const std::u16string& pdv, const std::u16string& category,
                 const std::u16string& code, const std::u16string& month, const std::u16string& contribution) {
        // The category description is the same for every row and the brand description is left
        // out. The round trip uses both: the first must come back equal and the second absent. Key
        // r and contribution p are the letters of the non-beer tables.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"p\",\"r\") values ('" + pdv +
             u"','" + category + u"','" + code + u"','" + month + u"','Agua'," + contribution + u"," +
             family::number(key) + u")");
    }
    // A downloaded daily row: point of sale, code, month, day and LITROS; the day and key columns are the table's.
    void daily(const char16_t* table, const char16_t* dayColumn, const char16_t* keyColumn, int64_t key,
               const std::u16string& pdv, const std::u16string& code, const std::u16string& month,
               const std::u16string& day) {
        // The day and key letters are arguments because the category table of the day has them at
        // i and j while the other three have h and i. Column f is LITROS in all four and always
        // gets 1.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"f\",\"" + dayColumn + u"\",\"" + keyColumn +
             u"\") values ('" + pdv + u"','" + code + u"','" + month + u"',1,'" + day + u"'," + family::number(key) + u")");
    }
    // A downloaded distributor line: distributor, concept, month and EUROS.
    void line(const char16_t* table, int64_t key, const std::u16string& distributor, const std::u16string& code,
              const std::u16string& month, const std::u16string& euros) {
        // The description is made from the concept code, and the one-letter attribute AGREGADO in
        // n is not written, so it must read back as absent. Key p belongs to the two line tables.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"p\") values ('" +
             distributor + u"','" + code + u"','" + month + u"','Concepto " + code + u"'," + euros + u"," +
             family::number(key) + u")");
    }
    // A downloaded purchase by brand: distributor, brand, month, description and VOL.
    void purchase(const char16_t* table, int64_t key, const std::u16string& distributor, const std::u16string& code,
                  const std::u16string& month, const std::u16string& description, const std::u16string& volume) {
        // Serves both purchase tables, whose layout is the same: volume in e and key in j. The
        // description is an argument, as the year-to-date finder orders by it.
        exec(u"insert into " + std::u16string(table) + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"j\") values ('" +
             distributor + u"','" + code + u"','" + month + u"','" + description + u"'," + volume + u"," +
             family::number(key) + u")");
    }
    // Lists the concept codes in the order the finder returned them, since order is what the
    // callers check. A null list gives an empty vector, so a caller that must tell null from empty
    // has to look at the list itself.
    template <typename T>
    static std::vector<std::u16string> concepts(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->CODCONCEP());
        return out;
    }
    // The same for brand codes. The type argument must be the class the list really holds, because
    // the cast result is used without a check.
    template <typename T>
    static std::vector<std::u16string> brands(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->CODMARCA());
        return out;
    }
    // The screens' month lookup: one aggregate over the entity under the alias "p", for one distributor.
    std::u16string aggregate(const std::u16string& entity, const std::u16string& item, const std::u16string& distributor) {
        // Goes through the query layer with entity and attribute names, which that layer must
        // translate to table and column letters. The generated finders are not involved. The alias
        // p is fixed, so callers write their expression as MAX(p.CODIGMES).
        auto query = ZYRQuery::getInstance();
        query->select(item)->from(entity, u"p")->where(
            ZYRAttributeTest::match(u"p.CODDISTRIB", platform::box(distributor)));
        const auto result = std::dynamic_pointer_cast<ZYRQueryResultSet>(db_->executeQuery(*query));
        // An aggregate without grouping answers one row even over nothing, so (none) means that
        // the query gave no usable result. It differs from (null), the maximum over no rows.
        if (!result || !result->next())
            return u"(none)";
        // The value is read by its type, a number for a count and text for a maximum. The choice
        // looks for lower-case count( at the start, so an expression written as COUNT( would be
        // read as text.
        if (item.starts_with(u"count("))
            return family::number(result->getInt(1));
        return result->getNullableString(1).value_or(u"(null)");
    }
    // Keeps the finder's order and shows an absent description as (null), so a test can state
    // where rows without one are placed.
    template <typename T>
    static std::vector<std::u16string> descriptions(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->DESMARCA().value_or(u"(null)"));
        return out;
    }
    // Sorted before returning, because the finders it is used on impose no order. It must not be
    // used to check an order.
    template <typename T>
    static std::vector<int64_t> keys(const ObjectListPtr& list) {
        std::vector<int64_t> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->surrogateKey());
        return family::sorted(out);
    }
    // The first value of the first row as text; "(none)" without a row, "(null)" for NULL.
    static std::u16string firstValue(const std::shared_ptr<ZYRQueryResultSet>& rows) {
        // Moves the result set to its first row and reads it, so it is meant for one use per
        // result set. Testing the row count first lets a page that lies beyond the only row answer
        // (none).
        if (!rows || rows->getRowCount() == 0 || !rows->next())
            return u"(none)";
        return rows->getNullableString(1).value_or(u"(null)");
    }
    // Answers -1 unless there is exactly one row, so a malformed result cannot be mistaken for a
    // count of 0, which is a valid answer here.
    static int32_t count(const std::shared_ptr<ZYRQueryResultSet>& rows) {
        if (!rows || rows->getRowCount() != 1 || !rows->next())
            return -1;
        return rows->getInt(1);
    }
};

// The metadata test shows that the stored texts equal the pasted ones; this one has the engine
// compile them against the real tables. Together they prove that each table and column named in a
// statement exists in the file.
TEST_F(KolvaFiguresTest, PastedLiteralsPrepareOnTheFile) {
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    for (const FigureFamily& f : families()) {
        // The two pull texts are added for each family. Only findAll needs the verb in front; the
        // findSub text is complete as it stands, like the other finders of one row.
        std::vector<std::u16string> texts = {u"select " + pullFindAllText(pullTableOf(f.table)),
                                             pullFindSubText(pullTableOf(f.table))};
        for (const auto& each : f.statements)
            texts.emplace_back(each.second);
        for (const std::u16string& sql : texts) {
            // Caught for each statement separately, so one that does not compile is reported with
            // its engine message and text while the others are still tried.
            try {
                connection->prepareStatement(sql)->close();
                ++prepared;
            } catch (const platform::Exception& error) {
                ADD_FAILURE() << f.label << ": " << utf8(error.reason().value_or(u"")) << "\n" << utf8(sql);
            }
        }
    }
    // The connection goes back before the final expectation, as it is shared with the database
    // object that the fixture still uses.
    connection->releaseToPool();
    // Sixteen families with two pull texts each make 32, and the statements of the table make 45,
    // together 77. Adding a family or a finder changes this number. The total also guards against
    // a loop that silently ran over nothing.
    EXPECT_EQ(prepared, 77);
}

// Runs the finders of the four monthly and year-to-date families on rows chosen so that a wrong
// column, a missing condition or a lost order would change the answer.
TEST_F(KolvaFiguresTest, FindersOnRealRows) {
    const char16_t* monthly = u"kolva_1_0_pdv_vtas_marca_dw";
    // Keys are given in another order than the descriptions: the rows arrive as Norte, Total, Alba
    // and are expected as Alba, Norte, Total. An answer in insertion order would fail.
    brand(monthly, 1, u"0000100001", u"NOR", u"202601", u"Norte", u"10");
    brand(monthly, 2, u"0000100001", u"-", u"202601", u"Total", u"30");  // the all-brands row: an ordinary row
    brand(monthly, 3, u"0000100001", u"ALB", u"202601", u"Alba", u"20");
    brand(monthly, 4, u"0000100001", u"NOR", u"202602", u"Norte", u"1");  // another month
    brand(monthly, 5, u"0000100002", u"NOR", u"202601", u"Norte", u"1");  // another point of sale
    EXPECT_EQ(descriptions<Brand>(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")),
              (std::vector<std::u16string>{u"Alba", u"Norte", u"Total"}));
    // A month or point of sale without rows gives an empty list and not null; the size is read
    // directly from the returned pointer.
    EXPECT_EQ(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202603")->size(), 0);
    EXPECT_EQ(Brand::findByID_PDV_CODIGMES(u"0000100009", u"202601")->size(), 0);

    // Two year-to-date rows of one brand and month: both, in the order of their description.
    const char16_t* ytd = u"kolva_1_0_pdv_vtas_accum_agno_marca_dw";
    brand(ytd, 11, u"0000100001", u"NOR", u"202601", u"Norte 2", u"5");
    // Row 12 is inserted after row 11 but sorts before it. Both have the same point of sale, brand
    // and month, which shows that the finder does not merge rows sharing their codes.
    brand(ytd, 12, u"0000100001", u"NOR", u"202601", u"Norte 1", u"6");
    brand(ytd, 13, u"0000100001", u"NOR", u"202512", u"Norte 0", u"7");
    EXPECT_EQ(descriptions<BrandYtd>(BrandYtd::findByID_PDV_CODIGMES(u"0000100001", u"202601")),
              (std::vector<std::u16string>{u"Norte 1", u"Norte 2"}));

    // The non-beer finder tests the point of sale (a) and the month (d), not the brand (c), in no order.
    const char16_t* sku = u"kolva_1_0_pdv_vtas_sku_nocerv_dw";
    // Row 22 is the decisive one. Its brand code is 202601 and its month 202602, so a finder
    // testing column c in place of d would return it for 202601 and miss it for 202602.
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
    // findByPrimaryKey leaves the month out, so it can find this row without knowing it. Despite
    // its name it does not search by surrogateKey, which is the entity's real key.
    const auto one = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 31);
    ASSERT_TRUE(one->CONTR_BRUTA());
    // Decimals are compared by value through compare, so a difference in written form such as
    // trailing zeros does not matter. Equality of values is reported as equivalent.
    EXPECT_EQ(one->CONTR_BRUTA()->compare(platform::Decimal::fromString("10.5")), std::partial_ordering::equivalent);
    // A second month of the same article. From here on the finder without the month has two
    // candidates and no order to choose by, so the test accepts either key and does not fix the
    // engine's choice.
    nonBeer(skuYtd, 32, u"0000100001", u"AGU", u"SOL", u"202602", u"11");
    const auto either = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(either);
    EXPECT_TRUE(either->surrogateKey() == 31 || either->surrogateKey() == 32) << either->surrogateKey();
    // With the month added, each of the two rows is found separately: 202601 gives key 31 and
    // 202602 gives key 32.
    for (const auto& [month, key] : {std::pair{u"202601", 31}, std::pair{u"202602", 32}}) {
        const auto found = NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", month);
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(found->surrogateKey(), key);
    }
    EXPECT_EQ(NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"FON", u"202601"), nullptr);
    EXPECT_EQ(NonBeerYtd::findByPrimaryKey(u"0000100001", u"REF", u"SOL"), nullptr);

    // An absent value binds NULL, which matches no row; the trace text still carries it as "null".
    const ZYRGeneratedQuery* byMonth = nullptr;
    // Picks the query record by name, keeping the earlier choice when a name does not match. The
    // record is needed because the typed finder takes texts that cannot be absent, so an absent
    // value can only be passed through the general findList.
    for (const ZYRGeneratedQuery& query : NonBeer::info().queries)
        byMonth = query.name == u"findByID_PDV_CODIGMES" ? &query : byMonth;
    ASSERT_TRUE(byMonth);
    const platform::ObjectPtr values[] = {nullptr, platform::box(std::u16string(u"202601"))};
    EXPECT_EQ(objectlayer::generated::findList(NonBeer::info(), *byMonth, values, 0, 2147483647)->size(), 0);
    // Trace text lists the values, each closed by a semicolon, then the page. With -1 for both,
    // skip and take are left out and the text ends after the last value's semicolon.
    EXPECT_EQ(objectlayer::generated::traceValues(values, 0, 2147483647), u"null;202601;skip=0;take=2147483647");
    EXPECT_EQ(objectlayer::generated::traceValues(values, -1, -1), u"null;202601;");
}

// Covers the two aggregate finders with rows, without rows and with paging. The rows are inserted
// out of month order, and the other point of sale has the latest month of all, so a maximum
// without its condition would answer 202703.
TEST_F(KolvaFiguresTest, CountAndLatestMonthOfAPointOfSale) {
    const char16_t* sku = u"kolva_1_0_pdv_vtas_sku_nocerv_dw";
    nonBeer(sku, 1, u"0000100001", u"AGU", u"SOL", u"202511", u"1");
    nonBeer(sku, 2, u"0000100001", u"AGU", u"SOL", u"202602", u"1");
    nonBeer(sku, 3, u"0000100001", u"REF", u"SOL", u"202512", u"1");
    nonBeer(sku, 4, u"0000100002", u"AGU", u"SOL", u"202703", u"1");

    // A November and the following February: the February, as the month codes compare as text.
    const auto latest = NonBeer::maxByID_PDV(u"0000100001");
    ASSERT_TRUE(latest);
    // The column is addressed from 1, as the readers do with getNullableString(1) and getInt(1).
    // Its name comes from the query record and not from the SQL expression.
    EXPECT_EQ(latest->getColumnName(1), u"x.CODIGMES");
    EXPECT_EQ(latest->getRowCount(), 1);
    // The months 202511, 202602 and 202512 compare as text, and with a fixed width of six digits
    // the year decides before the month. Codes without the leading zero would break this: 20262
    // would sort after 202611.
    EXPECT_EQ(firstValue(latest), u"202602");
    const auto counted = NonBeer::countByID_PDV(u"0000100001");
    EXPECT_EQ(counted->getColumnName(1), u"(x.*)");
    EXPECT_EQ(count(counted), 3);
    EXPECT_EQ(count(NonBeer::countByID_PDV(u"0000100002")), 1);

    // Over no rows: one row, a NULL maximum and a count of 0 (the caller falls back on the current month).
    const auto none = NonBeer::maxByID_PDV(u"0000199999");
    // An aggregate without grouping yields one row even over nothing. A caller must therefore test
    // the value for NULL and cannot rely on the row count to learn that there are no figures.
    EXPECT_EQ(none->getRowCount(), 1);
    EXPECT_EQ(firstValue(none), u"(null)");
    EXPECT_EQ(count(NonBeer::countByID_PDV(u"0000199999")), 0);
    // The paged forms page the one row.
    EXPECT_EQ(firstValue(NonBeer::maxByID_PDV(u"0000100001", 0, 1)), u"202602");
    // The page is applied to the aggregate's result and not to the rows it counts. Skipping one
    // therefore passes the only row, and the set is empty.
    EXPECT_EQ(NonBeer::maxByID_PDV(u"0000100001", 1, 5)->getRowCount(), 0);
}

// Fixes the corner cases of paging on five rows that the finder orders by description, so each
// page has one correct answer.
TEST_F(KolvaFiguresTest, SkipAndTakeFollowTheConnectionWrappersRules) {
    const char16_t* monthly = u"kolva_1_0_pdv_vtas_marca_dw";
    const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E"};
    for (int i = 0; i < 5; ++i)
        brand(monthly, 100 + i, u"0000100001", names[i], u"202601", names[i], u"1");
    // The expected rows are written as one text because every description is a single letter:
    // skipping 1 and taking 2 of ABCDE gives BC.
    struct Case {
        int32_t skip;
        int32_t take;
        std::u16string rows;  // the descriptions returned, in order
    };
    // Both arguments have a lower bound and a threshold. A negative skip starts at the first row,
    // and a take of 0 or less means everything that follows, not nothing: skip 2 with take 0 gives
    // CDE. From 999999 upward the take no longer limits.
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
        // findAll imposes no order, so only the number of rows can be compared. The length of the
        // joined text gives that number, as each description is one character long.
        std::u16string all;
        for (const std::u16string& each : descriptions<Brand>(Brand::findAll(c.skip, c.take)))
            all += each;
        EXPECT_EQ(all.size(), c.rows.size()) << "findAll: skip " << c.skip << " take " << c.take;
    }
}

// Reads and writes each attribute by its numeric id on a fresh object, without touching the
// database. Each id must be served by the accessor of its type and refused by another, as a caller
// that mixes types would otherwise get a silent wrong value.
TEST_F(KolvaFiguresTest, TypedAccessorsByIdServeEachAttributeByItsType) {
    for (const FigureFamily& f : families()) {
        SCOPED_TRACE(f.label);
        // Held by the common base, whose accessors by id are what is being tested. The family
        // table has no factory, so the object is chosen by comparing class names. The last branch
        // takes whatever is left: a new family without its own comparison would get a PurchasesYtd
        // and have its ids refused.
        std::shared_ptr<ZYRAbstractStructure> row;
        if (f.entity().className == Brand::info().className)
            row = Brand::getInstance();
        else if (f.entity().className == BrandYtd::info().className)
            row = BrandYtd::getInstance();
        else if (f.entity().className == NonBeer::info().className)
            row = NonBeer::getInstance();
        else if (f.entity().className == NonBeerYtd::info().className)
            row = NonBeerYtd::getInstance();
        else if (f.entity().className == DayBrand::info().className)
            row = DayBrand::getInstance();
        else if (f.entity().className == DayBrandYtd::info().className)
            row = DayBrandYtd::getInstance();
        else if (f.entity().className == DayCateg::info().className)
            row = DayCateg::getInstance();
        else if (f.entity().className == DayCategYtd::info().className)
            row = DayCategYtd::getInstance();
        else if (f.entity().className == DaySku::info().className)
            row = DaySku::getInstance();
        else if (f.entity().className == DaySkuYtd::info().className)
            row = DaySkuYtd::getInstance();
        else if (f.entity().className == DayNonBeer::info().className)
            row = DayNonBeer::getInstance();
        else if (f.entity().className == DayNonBeerYtd::info().className)
            row = DayNonBeerYtd::getInstance();
        else if (f.entity().className == Lines::info().className)
            row = Lines::getInstance();
        else if (f.entity().className == LinesYtd::info().className)
            row = LinesYtd::getInstance();
        else if (f.entity().className == Purchases::info().className)
            row = Purchases::getInstance();
        else
            row = PurchasesYtd::getInstance();
        for (const AttributeRow& a : *f.attributes) {
            const int32_t id = f.ytd ? a.ytdId : a.monthlyId;
            const std::string where = utf8(a.name);
            if (a.type == u"string") {
                // The value is built from the attribute's name, so a failure message shows at once
                // which attribute was being written.
                row->setAttributeString(id, u"V" + std::u16string(a.name));
                EXPECT_EQ(row->getAttributeString(id), u"V" + std::u16string(a.name)) << where;
                family::expectRefused([&] { row->getAttributeNullableDecimal(id); }, where + " as a decimal");
            } else if (a.type == u"string?") {
                // A nullable text must be absent on a new object before anything is set. The read
                // comes before the write for this reason.
                EXPECT_EQ(row->getAttributeNullableString(id), std::nullopt) << where << " starts absent";
                row->setAttributeNullableString(id, u"N" + std::u16string(a.name));
                EXPECT_EQ(row->getAttributeNullableString(id), u"N" + std::u16string(a.name)) << where;
                // Served only by the nullable-text pair.
                family::expectRefused([&] { row->getAttributeString(id); }, where + " as a text");
                family::expectRefused([&] { row->setAttributeString(id, u"x"); }, where + " set as a text");
            } else if (a.type == u"decimal?") {
                EXPECT_FALSE(row->getAttributeNullableDecimal(id).has_value()) << where;
                // One unit in the last of the eight decimal places that decimal(28,8) allows, and
                // negative. Rounding to fewer places would give 0 and a lost sign would give the
                // opposite value; both would fail the comparison.
                row->setAttributeNullableDecimal(id, platform::Decimal::fromString("-0.00000001"));
                ASSERT_TRUE(row->getAttributeNullableDecimal(id)) << where;
                EXPECT_EQ(row->getAttributeNullableDecimal(id)->compare(platform::Decimal::fromString("-0.00000001")),
                          std::partial_ordering::equivalent)
                    << where;
                family::expectRefused([&] { row->getAttributeNullableString(id); }, where + " as a text");
            } else {
                // What remains in the tables is surrogateKey. The value needs more than 32 bits,
                // so an accessor that narrowed the number on its way would return something else.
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
    // Only the four codes and LITROS are set. The other texts and decimals must print as (null),
    // and the key, which is a plain long, as 0.
    row->setID_PDV(u"0000100001");
    row->setCODCATEG(u"AGU");
    row->setCODMARCA(u"SOL");
    row->setCODIGMES(u"202602");
    row->setLITROS(platform::Decimal::fromString("2.5"));
    // Compared character by character, including the mixed indentation: attribute lines begin with
    // a tab and four blanks, while isDirty and isDeleted begin with eight blanks. The object was
    // neither stored nor loaded, so isNew and isDirty print as 1 and isDeleted as 0.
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
    // Requires that PK_USERID is ALICE and that the pull table of this root is empty. An object on
    // which nothing was set takes its value from the personalisation key.
    const auto unset = Subscription::getInstance();
    EXPECT_EQ(unset->SyncpUserid(), u"ALICE") << "an unset subscription answers PK_USERID";
    EXPECT_EQ(Root::getSubscriptions()->size(), 0);
    const auto subscription = Subscription::getInstance();
    subscription->setSyncpUserid(u"ZONA1");
    // Adding the same subscription again must find the existing row. Otherwise the list would grow
    // with every repeated call and hold the same value several times.
    Root::addSubscription(subscription);
    Root::addSubscription(subscription);
    // Setting the value to nothing is different from not setting it: it stores an absent value and
    // does not fall back on PK_USERID. If it did, the set below would hold ALICE in place of
    // (null).
    const auto none = Subscription::getInstance();
    none->setSyncpUserid(std::nullopt);
    Root::addSubscription(none);
    const auto listed = Root::getSubscriptions();
    ASSERT_EQ(listed->size(), 2) << "one row per value, the second add finds the first";
    // A set, because the order in which the subscriptions are listed is not part of what is
    // checked.
    std::set<std::u16string> values;
    for (int32_t i = 0; i < listed->size(); ++i)
        values.insert(std::dynamic_pointer_cast<Subscription>(listed->item(i))->SyncpUserid().value_or(u"(null)"));
    EXPECT_EQ(values, (std::set<std::u16string>{u"ZONA1", u"(null)"}));
    // findSub with nil finds the row without a value and not the one with a value.
    const auto withoutValue = Pull::findSub(u"alice", std::nullopt);
    ASSERT_TRUE(withoutValue);
    EXPECT_FALSE(withoutValue->SyncpUseridParam().has_value());
    // The two rows belong to the same user and differ in the value alone, so different ids show
    // that findSub tells a missing value from a present one. In SQL that takes more than an
    // equality test, as NULL equals nothing.
    const auto withValue = Pull::findSub(u"alice", u"ZONA1");
    ASSERT_TRUE(withValue);
    EXPECT_NE(withValue->id_(), withoutValue->id_());
    // Rows belong to a user: another user name does not find the value ZONA1 although it is
    // stored.
    EXPECT_EQ(Pull::findSub(u"bob", u"ZONA1"), nullptr);
    EXPECT_EQ(Pull::findSub(std::nullopt, u"ZONA1"), nullptr) << "no user name matches nothing";
    Root::removeSubscription(subscription);
    Root::removeSubscription(subscription);  // no row left: nothing happens
    // The subscription without a value must still be there. Its survival shows that removal
    // compares the value and does not clear all rows of the user.
    EXPECT_EQ(Root::getSubscriptions()->size(), 1);
    EXPECT_EQ(Pull::findSub(u"alice", u"ZONA1"), nullptr);
}

// Applies the same sequence to all sixteen roots. Each root has its own pull table, so the row
// that one leaves behind does not disturb the next, which expects to start with none.
TEST_F(KolvaFiguresTest, SubscriptionsOfEveryRoot) {
    family::personaliseAs(*db_, u"ALICE");
    // The class types are template arguments and cannot be chosen in a loop at run time, so each
    // instantiation is wrapped in a function. The entries stand in the order of families(), which
    // supplies their labels.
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
        [&] { subscriptionsOf<DayBrand, ZYR_KOLVAPDV_VTAS_MARCA_D_DW_pull_pq, ZYR_KOLVAPDV_VTAS_MARCA_D_DWSubscription>(); },
        [&] {
            subscriptionsOf<DayBrandYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DWSubscription>();
        },
        [&] {
            subscriptionsOf<DayCateg, ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DWSubscription>();
        },
        [&] {
            subscriptionsOf<DayCategYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DWSubscription>();
        },
        [&] { subscriptionsOf<DaySku, ZYR_KOLVAPDV_VTAS_SKU_D_DW_pull_pq, ZYR_KOLVAPDV_VTAS_SKU_D_DWSubscription>(); },
        [&] {
            subscriptionsOf<DaySkuYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DWSubscription>();
        },
        [&] {
            subscriptionsOf<DayNonBeer, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DWSubscription>();
        },
        [&] {
            subscriptionsOf<DayNonBeerYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW_pull_pq,
                            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DWSubscription>();
        },
        [&] { subscriptionsOf<Lines, ZYR_KOLVADIST_CR_DW_pull_pq, ZYR_KOLVADIST_CR_DWSubscription>(); },
        [&] {
            subscriptionsOf<LinesYtd, ZYR_KOLVADIST_ACCUM_AGNO_CR_DW_pull_pq, ZYR_KOLVADIST_ACCUM_AGNO_CR_DWSubscription>();
        },
        [&] { subscriptionsOf<Purchases, ZYR_KOLVADIST_MARCA_DW_pull_pq, ZYR_KOLVADIST_MARCA_DWSubscription>(); },
        [&] {
            subscriptionsOf<PurchasesYtd, ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW_pull_pq,
                            ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DWSubscription>();
        },
    };
    // Catches a family added in one place only. It compares the number and not the order: two
    // swapped entries would pass here and then report failures under each other's label.
    ASSERT_EQ(std::size(roots), families().size());
    for (std::size_t i = 0; i < std::size(roots); ++i) {
        SCOPED_TRACE(families()[i].label);
        // An assertion that fails inside subscriptionsOf returns from that function only, so the
        // remaining roots are still tried.
        roots[i]();
    }
}

// The synchronisation parameters of one root: a value as long as the family's parameter is saved, subscribed and
// read back whole, once per user however often it is saved.
template <class Root, class Parameters, class Pull>
void parametersOf(const std::u16string& value) {
    // Expects a personalised database and an empty pull table for this root. Saving has two
    // effects that are both checked afterwards: the parameter row for the user and the
    // subscription with the same value.
    const auto parameters = Root::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->SyncpUserid(), u"ALICE") << "a new object takes PK_USERID";
    // The flag tells a value set by the user from one taken from PK_USERID. It is false on a new
    // object and true once the setter has been used, even though both states answer a text.
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    // The second round repeats the same value. The assertion below then finds one pull row, so
    // saving again neither duplicates the subscription nor leaves an older one.
    for (int round = 0; round < 2; ++round) {
        parameters->setSyncpUserid(value);
        parameters->save();
    }
    EXPECT_TRUE(parameters->SyncpUseridUserDefined());
    const auto rows = Pull::findAll();
    ASSERT_EQ(rows->size(), 1);
    const auto row = std::dynamic_pointer_cast<Pull>(rows->item(0));
    // The row is stored under the lower-case login name, whereas ALICE in capitals is the
    // personalisation value. The two come from different sources and must not be exchanged.
    EXPECT_EQ(row->username(), u"alice");
    EXPECT_EQ(row->SyncpUseridParam(), value);
    // The parameter row is keyed by user name, so it can be looked up without the object that
    // saved it.
    const auto stored = Parameters::find(u"alice");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SyncpUserid(), value);
}

// Uses the longest value each family allows, since a column or attribute that is too narrow would
// show only at full length. A shorter value would pass even if a width were wrong.
TEST_F(KolvaFiguresTest, ParametersAsWideAsTheFamilysAreSavedSubscribedAndReadBackWhole) {
    family::personaliseAs(*db_, u"ALICE");
    // The year-to-date brand family's parameter holds 75 characters in varchar(300); the others 12 in varchar(48).
    parametersOf<Brand, ZYR_KOLVAPDV_VTAS_MARCA_DWSynchronizationParameters, ZYR_KOLVAPDV_VTAS_MARCA_DW_pull_pq>(
        valueOfLength(12));
    parametersOf<BrandYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq>(valueOfLength(75));
    parametersOf<NonBeer, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW_pull_pq>(valueOfLength(12));
    parametersOf<NonBeerYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW_pull_pq>(valueOfLength(12));
    parametersOf<DayBrand, ZYR_KOLVAPDV_VTAS_MARCA_D_DWSynchronizationParameters, ZYR_KOLVAPDV_VTAS_MARCA_D_DW_pull_pq>(
        valueOfLength(12));
    parametersOf<DayBrandYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW_pull_pq>(valueOfLength(12));
    parametersOf<DayCateg, ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW_pull_pq>(valueOfLength(12));
    // The year-to-date daily category family's parameter is as wide as the year-to-date brand family's.
    parametersOf<DayCategYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW_pull_pq>(valueOfLength(75));
    // The stored text is read by plain SQL, past the classes that wrote it. A value shortened on
    // the way to the file is thus seen even if an object still held the full text. The same holds
    // for the parameter table in the next check.
    EXPECT_EQ(column(u"select \"SyncpUseridParam\" from kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw_pull_pq"),
              std::vector<std::u16string>{valueOfLength(75)});
    EXPECT_EQ(column(u"select \"SyncpUserid\" from co_kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dwsp"),
              std::vector<std::u16string>{valueOfLength(75)});
    parametersOf<DaySku, ZYR_KOLVAPDV_VTAS_SKU_D_DWSynchronizationParameters, ZYR_KOLVAPDV_VTAS_SKU_D_DW_pull_pq>(
        valueOfLength(12));
    parametersOf<DaySkuYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW_pull_pq>(valueOfLength(12));
    parametersOf<DayNonBeer, ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW_pull_pq>(valueOfLength(12));
    parametersOf<DayNonBeerYtd, ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW_pull_pq>(valueOfLength(12));
    parametersOf<Lines, ZYR_KOLVADIST_CR_DWSynchronizationParameters, ZYR_KOLVADIST_CR_DW_pull_pq>(valueOfLength(12));
    parametersOf<LinesYtd, ZYR_KOLVADIST_ACCUM_AGNO_CR_DWSynchronizationParameters,
                 ZYR_KOLVADIST_ACCUM_AGNO_CR_DW_pull_pq>(valueOfLength(12));
    parametersOf<Purchases, ZYR_KOLVADIST_MARCA_DWSynchronizationParameters, ZYR_KOLVADIST_MARCA_DW_pull_pq>(
        valueOfLength(12));
    parametersOf<PurchasesYtd, ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DWSynchronizationParameters,
                 ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW_pull_pq>(valueOfLength(12));
    // The other family with 75 characters gets the same direct look at both of its tables. The
    // families with 12 characters are checked through their classes alone.
    EXPECT_EQ(column(u"select \"SyncpUseridParam\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq"),
              std::vector<std::u16string>{valueOfLength(75)});
    EXPECT_EQ(column(u"select \"SyncpUserid\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{valueOfLength(75)});
}

TEST_F(KolvaFiguresTest, ASaveWhoseSubscriptionFailsLeavesNothingHalfWritten) {
    // The pull-query row the save makes takes the next local key, which a row of another user already holds.
    exec(u"insert into kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq (\"username\",\"SyncpUseridParam\",\"id\") "
         u"values ('zed','ZED'," + family::number(nextLocalId_ + 1) + u")");
    // Saving writes to two tables, the parameter table and the pull table. The row inserted above
    // makes the second write fail on its key, so the test can see whether the first one remains.
    const auto parameters = BrandYtd::getSynchronizationParameters();
    parameters->setSyncpUserid(u"ALICE");
    EXPECT_THROW(parameters->save(), platform::Exception);
    // If the two writes were not undone together, this table would hold a row for alice and the
    // device would keep a parameter that no subscription carries.
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{})
        << "no parameter row without its subscription";
    EXPECT_EQ(column(u"select \"username\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq"),
              std::vector<std::u16string>{u"zed"});
    // The next save, with a free key, stores both.
    parameters->save();
    // The same object saves successfully on the second attempt. The failed save therefore left
    // neither a used-up state in the object nor an open transaction that would block the next one.
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp"),
              std::vector<std::u16string>{u"alice"});
    EXPECT_EQ(family::sorted(column(u"select \"username\" from kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq")),
              (std::vector<std::u16string>{u"alice", u"zed"}));
}

// The key of a single finder's answer, "(nil)" for none.
template <class T>
std::u16string keyOf(const std::shared_ptr<T>& row) {
    // Turns a finder's answer into text so that found and missing rows can be compared in the same
    // way, and a failure prints the key that was returned.
    return row ? family::number(row->surrogateKey()) : u"(nil)";
}

// The four daily families with one code besides the point of sale behave alike, so the same rows
// and expectations run on each. What differs is the table, two column letters and the class.
TEST_F(KolvaFiguresTest, DailySingleFindersAnswerOneRowOrNil) {
    struct Daily {
        const char* label;
        const char16_t* table;
        // Column letters of the day and the key, passed on to daily(). They are h and i, except
        // for the day's categories, where VENTA_BRUTA moves them to i and j.
        const char16_t* dayColumn;
        const char16_t* keyColumn;
        // Takes the code first and then the month, with the point of sale fixed by the lambda. The
        // answer is already a text from keyOf, so the differing entity classes do not appear in
        // the struct.
        std::function<std::u16string(const std::u16string&, const std::u16string&)> byMonth;
        std::function<std::u16string(const std::u16string&)> byCode;
    };
    const std::u16string pdv = u"0000100001";
    // This local array hides the function families() for the rest of the test; the loop below runs
    // over these four entries and not over the sixteen.
    const Daily families[] = {
        {"daily brand", u"kolva_1_0_pdv_vtas_marca_d_dw", u"h", u"i",
         [&](const auto& code, const auto& month) { return keyOf(DayBrand::findByPDVkey(pdv, code, month)); },
         [&](const auto& code) { return keyOf(DayBrand::findByPrimaryKey(pdv, code)); }},
        {"daily year-to-date brand", u"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw", u"h", u"i",
         [&](const auto& code, const auto& month) { return keyOf(DayBrandYtd::findByPDVkey(pdv, code, month)); },
         [&](const auto& code) { return keyOf(DayBrandYtd::findByPrimaryKey(pdv, code)); }},
        {"daily non-beer category", u"kolva_1_0_pdv_vtas_categ_nocerv_d_dw", u"i", u"j",
         [&](const auto& code, const auto& month) { return keyOf(DayCateg::findByPDVkey(pdv, code, month)); },
         [&](const auto& code) { return keyOf(DayCateg::findByPrimaryKey(pdv, code)); }},
        {"daily year-to-date non-beer category", u"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw", u"h", u"i",
         [&](const auto& code, const auto& month) { return keyOf(DayCategYtd::findByPDVkey(pdv, code, month)); },
         [&](const auto& code) { return keyOf(DayCategYtd::findByPrimaryKey(pdv, code)); }},
    };
    int64_t key = 0;
    for (const Daily& f : families) {
        SCOPED_TRACE(f.label);
        // Keys run on across the tables, five rows to each, so first is 1, 6, 11 and 16 in turn.
        // The expectations count from first, and a row read from the wrong table would carry a key
        // outside the current five.
        const int64_t first = key + 1;
        daily(f.table, f.dayColumn, f.keyColumn, ++key, pdv, u"-", u"202601", u"05");  // the point of sale's total
        daily(f.table, f.dayColumn, f.keyColumn, ++key, pdv, u"-", u"202601", u"06");  // a later day of the month
        // Rows first + 2 and first + 3 are the same code in two months. The finder with the month
        // must tell them apart, while the one without it may return either.
        daily(f.table, f.dayColumn, f.keyColumn, ++key, pdv, u"NOR", u"202601", u"06");
        daily(f.table, f.dayColumn, f.keyColumn, ++key, pdv, u"NOR", u"202602", u"01");
        daily(f.table, f.dayColumn, f.keyColumn, ++key, u"0000100002", u"SOL", u"202601", u"06");
        // Two days of one month: one of them, whichever the statement yields first (no order is imposed).
        const std::u16string total = f.byMonth(u"-", u"202601");
        EXPECT_TRUE(total == family::number(first) || total == family::number(first + 1)) << utf8(total);
        // Only one NOR row lies in 202601, so the answer is exact. For first = 6 it is key 8.
        EXPECT_EQ(f.byMonth(u"NOR", u"202601"), family::number(first + 2));
        EXPECT_EQ(f.byMonth(u"NOR", u"202603"), u"(nil)");
        EXPECT_EQ(f.byMonth(u"SOL", u"202601"), u"(nil)") << "another point of sale's code";
        const std::u16string anyMonth = f.byCode(u"NOR");
        // byCode does not test the month, so both months of NOR qualify and neither may be
        // demanded.
        EXPECT_TRUE(anyMonth == family::number(first + 2) || anyMonth == family::number(first + 3)) << utf8(anyMonth);
        EXPECT_EQ(f.byCode(u"ZZZ"), u"(nil)");
        EXPECT_EQ(f.byCode(u"' OR '1'='1"), u"(nil)") << "a code is bound, never spliced";
    }
}

// Covers the two daily article families, whose row finder takes a day and whose maximum joins
// month and day. Both tables keep the month in d, the day in j and the key in l, so one insert
// serves both.
TEST_F(KolvaFiguresTest, DailyArticlesByDayAndTheLatestDayWithFigures) {
    struct Daily {
        const char* label;
        const char16_t* table;
        // Takes the day before the month, whereas the generated finder wants the month first; the
        // lambdas put them in the finder's order. The day is optional, since the finder accepts an
        // absent one.
        std::function<ObjectListPtr(const std::optional<std::u16string>&, const std::u16string&)> byDay;
        // The member has the same name as the fixture's reader: in count(f.count(pdv)) the inner
        // call runs the query and the outer one reads the number.
        std::function<std::shared_ptr<ZYRQueryResultSet>(const std::u16string&)> count;
        std::function<std::shared_ptr<ZYRQueryResultSet>(const std::u16string&)> latest;
    };
    const std::u16string pdv = u"0000100001";
    const Daily families[] = {
        {"daily article", u"kolva_1_0_pdv_vtas_sku_d_dw",
         [&](const auto& day, const auto& month) { return DaySku::findByID_PDV_CODIGMES(pdv, month, day); },
         [](const auto& key) { return DaySku::countByID_PDV(key); },
         [](const auto& key) { return DaySku::maxByID_PDV(key); }},
        {"daily non-beer article", u"kolva_1_0_pdv_vtas_sku_nocerv_d_dw",
         [&](const auto& day, const auto& month) { return DayNonBeer::findByID_PDV_CODIGMES(pdv, month, day); },
         [](const auto& key) { return DayNonBeer::countByID_PDV(key); },
         [](const auto& key) { return DayNonBeer::maxByID_PDV(key); }},
    };
    for (const Daily& f : families) {
        SCOPED_TRACE(f.label);
        // An absent day must be written as the keyword NULL and not as a quoted text, because the
        // latest-day query tests for NULL. An empty text would pass that test and could win the
        // maximum.
        const auto add = [&](int64_t key, const std::u16string& month, const char16_t* day) {
            exec(u"insert into " + std::u16string(f.table) + u" (\"a\",\"b\",\"c\",\"d\",\"j\",\"l\") values ('" + pdv +
                 u"','X','Y','" + month + u"'," + (day ? u"'" + std::u16string(day) + u"'" : u"NULL") + u"," +
                 family::number(key) + u")");
        };
        // The earlier month has a later day; a row of a later month has no day.
        add(1, u"202601", u"31");
        // Joined as month and day, the rows with a day give 20260131, 20260203, 20260201 and
        // 20260203, so 20260203 is the greatest. Taking the two maxima separately would combine
        // 202603 with 31, a day no row has.
        add(2, u"202602", u"03");
        add(3, u"202602", u"01");
        add(4, u"202602", u"03");
        add(5, u"202603", nullptr);
        // Keys 2 and 4 share month and day, and both come back: the row finder returns each
        // article of the day and not one row.
        EXPECT_EQ(f.byDay(u"03", u"202602")->size(), 2);
        EXPECT_EQ(f.byDay(u"02", u"202602")->size(), 0);
        EXPECT_EQ(f.byDay(std::nullopt, u"202603")->size(), 0) << "no day binds NULL and matches nothing";
        // The count has no condition on the day, so row 5 without a day is included. Count and
        // latest day therefore look at different sets of rows, and a count above 0 does not
        // guarantee a latest day.
        EXPECT_EQ(count(f.count(pdv)), 5) << "every month and day";
        EXPECT_EQ(count(f.count(u"0000109999")), 0) << "one row of 0 for no rows";
        // The later month with its latest day. The engine joins a NULL day as an empty text, so the maximum leaves
        // out the rows without a day: "202603" alone would be split into a month and an empty day.
        EXPECT_EQ(firstValue(f.latest(pdv)), u"20260203");
        // The query gives one row in this case too, so a caller has to check for NULL before
        // splitting the text into six characters of month and two of day.
        EXPECT_EQ(firstValue(f.latest(u"0000109999")), u"(null)") << "one row of NULL for no rows";
    }
}

TEST_F(KolvaFiguresTest, DailyYearToDateArticlesCompareTheMonthAndIgnoreTheDay) {
    for (const char16_t* values : {u"'NOR','0001','202602','03',1", u"'NOR','0001','202602','04',2",
                                   u"'NOR','0001','202601','31',3"}) {
        exec(u"insert into kolva_1_0_pdv_vtas_accum_agno_sku_d_dw (\"a\",\"b\",\"c\",\"d\",\"j\",\"l\") values "
             u"('0000100001'," + std::u16string(values) + u")");
    }
    // The second table needs other letters, with the day in l and the key in m. Row 12 has no day,
    // which must not keep it from being found.
    for (const char16_t* values : {u"'AGU','SOL','202602','03',11", u"'AGU','SOL','202601',NULL,12"}) {
        exec(u"insert into kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw (\"a\",\"b\",\"c\",\"d\",\"l\",\"m\") values "
             u"('0000100001'," + std::u16string(values) + u")");
    }
    // Two rows of February differ only in their day, which this finder does not test. Either key
    // is right, and demanding the later day would ask for something the statement does not say.
    const std::u16string february = keyOf(DaySkuYtd::findByPDVkey(u"0000100001", u"NOR", u"0001", u"202602"));
    EXPECT_TRUE(february == u"1" || february == u"2") << utf8(february);
    EXPECT_EQ(keyOf(DaySkuYtd::findByPDVkey(u"0000100001", u"NOR", u"0001", u"202601")), u"3");
    EXPECT_EQ(keyOf(DaySkuYtd::findByPDVkey(u"0000100001", u"NOR", u"0002", u"202602")), u"(nil)");
    // Three rows match when the month is left out, so the test asks only that one of them is
    // found.
    EXPECT_NE(keyOf(DaySkuYtd::findByPrimaryKey(u"0000100001", u"NOR", u"0001")), u"(nil)");
    // Row 12 is found although its day is NULL. Had the statement compared the day, the row could
    // not have matched, since NULL equals nothing.
    EXPECT_EQ(keyOf(DayNonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202601")), u"12");
    EXPECT_EQ(keyOf(DayNonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202603")), u"(nil)");
    EXPECT_EQ(keyOf(DayNonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"' OR ''='")), u"(nil)");
}

// The four distributor families differ in the order of their lists: concept code for both kinds of
// lines, volume for the month's purchases and description for the year's. The rows are chosen so
// that each of these orders gives a different sequence.
TEST_F(KolvaFiguresTest, DistributorFindersKeepEachFamilysOrder) {
    for (const char16_t* table : {u"kolva_1_0_dist_cr_dw", u"kolva_1_0_dist_accum_agno_cr_dw"}) {
        // The same five keys go into both line tables. The concepts arrive as 2, 10, 1, which is
        // neither their text order nor their numeric order.
        line(table, 1, u"0000200001", u"2", u"202601", u"5");
        line(table, 2, u"0000200001", u"10", u"202601", u"4");
        line(table, 3, u"0000200001", u"1", u"202601", u"3");
        line(table, 4, u"0000200001", u"1", u"202602", u"3");  // another month
        line(table, 5, u"0000200002", u"1", u"202601", u"3");  // another distributor
    }
    // Concepts in text order.
    const std::vector<std::u16string> textOrder = {u"1", u"10", u"2"};
    // Codes are texts, so 10 comes before 2 because the first characters decide. Ordering by
    // number would give 1, 2, 10 and fail.
    EXPECT_EQ(concepts<Lines>(Lines::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")), textOrder);
    EXPECT_EQ(concepts<LinesYtd>(LinesYtd::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")), textOrder);
    const auto none = Lines::findByCODDISTRIB_CODIGMES(u"0000200001", u"202603");
    ASSERT_TRUE(none) << "no match is an empty list, not nil";
    EXPECT_EQ(none->size(), 0);

    // Purchases: the month's by volume, largest first (the summary row "-" is an ordinary row); the year's by
    // description whatever their volumes.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"NOR", u"10"}, {u"-", u"150"}, {u"ALB", u"50"}, {u"BRI", u"40"}, {u"MAR", u"30"}, {u"ROB", u"20"}};
    int64_t key = 10;
    for (const auto& [code, volume] : rows) {
        // The description repeats the code, so ordering by description puts the brands in code
        // order, with the summary row first because the hyphen sorts before the letters.
        const std::u16string description = std::u16string(u"Marca ") + code;
        purchase(u"kolva_1_0_dist_marca_dw", ++key, u"0000200001", code, u"202601", description, volume);
        purchase(u"kolva_1_0_dist_accum_agno_marca_dw", ++key, u"0000200001", code, u"202601", description, volume);
    }
    // The largest volume of all belongs to another distributor. Without the condition on the
    // distributor it would head the list ordered by volume.
    purchase(u"kolva_1_0_dist_marca_dw", ++key, u"0000200002", u"NOR", u"202601", u"Marca NOR", u"999");
    // The volumes run 150, 50, 40, 30, 20, 10. NOR has the smallest and comes last here, while the
    // year's list below places it before ROB by description.
    EXPECT_EQ(brands<Purchases>(Purchases::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")),
              (std::vector<std::u16string>{u"-", u"ALB", u"BRI", u"MAR", u"ROB", u"NOR"}));
    EXPECT_EQ(brands<PurchasesYtd>(PurchasesYtd::findCODDISTRIB_CODIGMES(u"0000200001", u"202601")),
              (std::vector<std::u16string>{u"-", u"ALB", u"BRI", u"MAR", u"NOR", u"ROB"}));
    // Paging is applied after ordering. Skipping two and taking three gives BRI, MAR, ROB by
    // volume, and BRI, MAR, NOR by description in the next check, so the last element shows which
    // order was used.
    EXPECT_EQ(brands<Purchases>(Purchases::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601", 2, 3)),
              (std::vector<std::u16string>{u"BRI", u"MAR", u"ROB"}));
    EXPECT_EQ(brands<PurchasesYtd>(PurchasesYtd::findCODDISTRIB_CODIGMES(u"0000200001", u"202601", 2, 3)),
              (std::vector<std::u16string>{u"BRI", u"MAR", u"NOR"}));
    EXPECT_EQ(Purchases::findByCODDISTRIB_CODIGMES(u"0000200009", u"202601")->size(), 0);
}

// The month lookup names entities and attributes as the model does, without a generated finder. It
// therefore tests the query layer's translation of DIST_MARCA_DW and CODIGMES into table and
// column.
TEST_F(KolvaFiguresTest, DistributorScreensFindTheirMonthThroughTheQueryLayer) {
    purchase(u"kolva_1_0_dist_marca_dw", 1, u"0000200001", u"NOR", u"202512", u"Norte", u"1");
    purchase(u"kolva_1_0_dist_marca_dw", 2, u"0000200001", u"NOR", u"202602", u"Norte", u"1");
    purchase(u"kolva_1_0_dist_marca_dw", 3, u"0000200001", u"ALB", u"202601", u"Alba", u"1");
    purchase(u"kolva_1_0_dist_marca_dw", 4, u"0000200002", u"NOR", u"202607", u"Norte", u"1");
    line(u"kolva_1_0_dist_accum_agno_cr_dw", 5, u"0000200001", u"1", u"202603", u"1");
    // The distributor has 202512, 202602 and 202601, so the answer lies in the middle of the
    // inserted rows and not at either end. The 202607 of the other distributor must not count.
    EXPECT_EQ(aggregate(u"DIST_MARCA_DW", u"MAX(p.CODIGMES)", u"0000200001"), u"202602");
    EXPECT_EQ(aggregate(u"DIST_MARCA_DW", u"count(p.CODIGMES)", u"0000200001"), u"3");
    // A distributor without rows gives a count of 0, read from a real result row. The helper would
    // have answered (none) had there been no row.
    EXPECT_EQ(aggregate(u"DIST_MARCA_DW", u"count(p.CODIGMES)", u"0000200009"), u"0");
    EXPECT_EQ(aggregate(u"DIST_ACCUM_AGNO_CR_DW", u"MAX(p.CODIGMES)", u"0000200001"), u"202603");
    // Every attribute name of the brand entities maps to its own column.
    for (const char16_t* name : {u"CODDISTRIB", u"CODMARCA", u"CODIGMES", u"DESMARCA", u"VOL", u"PORC_PESO",
                                 u"VOL_AA", u"PORC_PESO_AA", u"VAR_VOL", u"surrogateKey"}) {
        // Ten names on two entities make twenty lookups. Only the absence of an error is checked,
        // since the tables differ in their content and the count itself says nothing about the
        // mapping.
        for (const char16_t* entity : {u"DIST_MARCA_DW", u"DIST_ACCUM_AGNO_MARCA_DW"}) {
            EXPECT_NO_THROW(aggregate(entity, u"count(p." + std::u16string(name) + u")", u"0000200001"))
                << utf8(name) << " of " << utf8(entity);
        }
    }
    // A name the entity lacks fails; it never reads another column.
    EXPECT_THROW(aggregate(u"DIST_MARCA_DW", u"MAX(p.CODCONCEP)", u"0000200001"), platform::Exception);
}

// Monthly and year-to-date classes resemble each other closely, so this test holds their
// differences: the name of the year's purchase finder lacks the By, and an id of one entity is
// refused by the other.
TEST_F(KolvaFiguresTest, DistributorFinderNamesAndIdsBelongToOneFamilyEach) {
    const auto monthly = entityOf(Purchases::info())->operationMap();
    const auto ytd = entityOf(PurchasesYtd::info())->operationMap();
    // Each name is looked up in both maps. Checking only that a name is present would not notice
    // an entity that offered both spellings.
    EXPECT_TRUE(monthly->containsKey(u"findByCODDISTRIB_CODIGMES"));
    EXPECT_FALSE(monthly->containsKey(u"findCODDISTRIB_CODIGMES"));
    EXPECT_TRUE(ytd->containsKey(u"findCODDISTRIB_CODIGMES"));
    EXPECT_FALSE(ytd->containsKey(u"findByCODDISTRIB_CODIGMES"));
    // The monthly purchase's CODIGMES (1725) asked of the year-to-date entity, and the other way round.
    family::expectRefused([] { PurchasesYtd::getInstance()->getAttributeString(1725); }, "1725 of the year to date");
    // 1654 is CODIGMES of the year-to-date purchases, where the monthly entity has 1725. For the
    // lines in the next check, 1687 is the monthly number and 1616 that of the year.
    family::expectRefused([] { Purchases::getInstance()->getAttributeString(1654); }, "1654 of the month");
    family::expectRefused([] { LinesYtd::getInstance()->getAttributeString(1687); }, "1687 of the year to date");
}

// Adds closing and reopening of the package file to the fixture, so that what is read afterwards
// comes from the file and not from objects kept in memory.
class KolvaFiguresRoundTripTest : public KolvaFiguresTest {
  protected:
    // A new database object on the same file, for the user, as the application opens it again.
    void reopenAs(const std::u16string& user) {
        // Replaces the fixture's database object, so anything held from the earlier one must not
        // be used after this call. The two id counters are passed by address, which lets the
        // helper adjust them for the reopened file.
        db_ = family::reopenFile(*db_, user, &nextServerId_, &nextLocalId_);
        // The personalisation value is ALICE whichever user opens the file. A stored BOB can
        // therefore only come from an explicit save, and not from the default that a new parameter
        // object takes.
        family::personaliseAs(*db_, u"ALICE");
    }
    void saveParameters(const std::u16string& value) {
        // Saves the value for all sixteen roots under the current user. The later loop over
        // families() expects rows in each of their tables, so a root left out here would fail
        // there.
        family::saveParameters<Brand, BrandYtd, NonBeer, NonBeerYtd, DayBrand, DayBrandYtd, DayCateg, DayCategYtd,
                               DaySku, DaySkuYtd, DayNonBeer, DayNonBeerYtd, Lines, LinesYtd, Purchases, PurchasesYtd>(
            value);
    }
    // What the finders and result sets answer, as one text.
    std::u16string answers() {
        // Joins the answers of the list finders, the two aggregates and one single finder.
        // Comparing one text before and after reopening shows at once whether content, order or an
        // absent value has changed.
        std::u16string out;
        for (const std::u16string& each : descriptions<Brand>(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")))
            out += each + u",";
        for (const std::u16string& each :
             descriptions<BrandYtd>(BrandYtd::findByID_PDV_CODIGMES(u"0000100001", u"202601")))
            out += each + u",";
        for (const int64_t key : keys<NonBeer>(NonBeer::findByID_PDV_CODIGMES(u"0000100001", u"202602")))
            out += family::number(key) + u",";
        // Taken over all months of the point of sale, whereas the keys before it belong to 202602
        // alone.
        out += firstValue(NonBeer::maxByID_PDV(u"0000100001")) + u"," +
               family::number(count(NonBeer::countByID_PDV(u"0000100001"))) + u",";
        const auto single = NonBeerYtd::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202602");
        out += single ? family::number(single->surrogateKey()) : u"(nil)";
        return out;
    }
};

TEST_F(KolvaFiguresRoundTripTest, RowsAndTwoUsersParametersSurviveReopeningTheFile) {
    // Twenty digits before the point and eight after, the full width of decimal(28,8). A double
    // keeps about sixteen significant digits, so a conversion through one anywhere on the way
    // would change the value.
    const char16_t* fullScale = u"12345678901234567890.12345678";
    brand(u"kolva_1_0_pdv_vtas_marca_dw", 1, u"0000100001", u"NOR", u"202601", u"Norte", fullScale);
    brand(u"kolva_1_0_pdv_vtas_marca_dw", 2, u"0000100001", u"-", u"202601", nullptr, u"-0.00000001");
    brand(u"kolva_1_0_pdv_vtas_accum_agno_marca_dw", 3, u"0000100001", u"NOR", u"202601", u"Norte", u"7");
    nonBeer(u"kolva_1_0_pdv_vtas_sku_nocerv_dw", 4, u"0000100001", u"AGU", u"SOL", u"202602", fullScale);
    nonBeer(u"kolva_1_0_pdv_vtas_sku_nocerv_dw", 5, u"0000100001", u"AGU", u"FON", u"202511", u"1");
    nonBeer(u"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw", 6, u"0000100001", u"AGU", u"SOL", u"202602",
            u"-99999999999999999999.99999999");
    family::personaliseAs(*db_, u"ALICE");
    // Saved as the first user before the file is closed, so that the second user's save meets
    // existing rows and must leave them as they are.
    saveParameters(u"ALICE");
    const std::u16string before = answers();
    // The all-brands row has no description: NULL sorts before the texts.
    EXPECT_EQ(before, u"(null),Norte,Norte,4,202602,2,6");

    // A second user works on the same file and stores a value of his own. Returning to the first
    // user then shows whether the rows of the two are kept apart.
    reopenAs(u"bob");
    saveParameters(u"BOB");
    reopenAs(u"alice");
    // The figures themselves have no user column and are the same for both users. Saving
    // parameters must not alter them.
    EXPECT_EQ(answers(), before);
    EXPECT_EQ(Brand::getSynchronizationParameters()->SyncpUserid(), u"ALICE");
    // The other user's row is still found by name while alice has the file open, so the second
    // reopening has not dropped it.
    EXPECT_EQ(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DWSynchronizationParameters::find(u"bob")->SyncpUserid(),
              u"BOB");
    for (const FigureFamily& f : families()) {
        // Each family must hold one pull row per user. The rows helper joins the two columns with
        // a comma, and the result is sorted because the statement has no order.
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
    // One row exists for these codes, so the finder without the month is unambiguous here. It
    // carries the most negative value the column type can hold.
    const auto ytdRow = NonBeerYtd::findByPrimaryKey(u"0000100001", u"AGU", u"SOL");
    ASSERT_TRUE(ytdRow);
    ASSERT_TRUE(ytdRow->CONTR_BRUTA());
    EXPECT_EQ(ytdRow->CONTR_BRUTA()->compare(platform::Decimal::fromString("-99999999999999999999.99999999")),
              std::partial_ordering::equivalent);
    const auto all = NonBeer::findAll();
    // Each row goes to JSON and back. The lists are compared by position, so the conversion must
    // keep the order of findAll, whatever that order is.
    const auto copies = NonBeer::fromJSONList(NonBeer::toJSONList(all));
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<NonBeer>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<NonBeer>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->CODMARCA(), original->CODMARCA());
        EXPECT_EQ(copy->DESCATEG(), original->DESCATEG());
        // The helper that inserted the rows wrote neither DESMARCA nor UDS_VENTAS. An absent value
        // must come back absent and not as an empty text or a zero.
        EXPECT_FALSE(copy->DESMARCA().has_value());
        ASSERT_EQ(copy->CONTR_BRUTA().has_value(), original->CONTR_BRUTA().has_value());
        // The presence of the value is asserted to agree first, since both sides are dereferenced
        // here. Among the two rows is the one with all 28 digits, which would suffer if JSON
        // carried it as a floating-point number.
        EXPECT_EQ(copy->CONTR_BRUTA()->compare(*original->CONTR_BRUTA()), std::partial_ordering::equivalent);
        EXPECT_FALSE(copy->UDS_VENTAS().has_value());
    }
    const auto brandCopies = Brand::fromJSONList(Brand::toJSONList(Brand::findByID_PDV_CODIGMES(u"0000100001", u"202601")));
    ASSERT_EQ(brandCopies->size(), 2);
    for (int32_t i = 0; i < brandCopies->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Brand>(brandCopies->item(i));
        ASSERT_TRUE(copy->UDS_VENTAS());
        // The key decides which value is expected, as the list comes ordered by description and
        // not by key: row 2 without a description stands first and holds -0.00000001, row 1 holds
        // the wide value.
        EXPECT_EQ(copy->UDS_VENTAS()->compare(platform::Decimal::fromString(
                      copy->surrogateKey() == 1 ? "12345678901234567890.12345678" : "-0.00000001")),
                  std::partial_ordering::equivalent)
            << copy->surrogateKey();
        EXPECT_EQ(copy->DESMARCA().has_value(), copy->surrogateKey() == 1);
    }
    // The two directions treat a missing list differently: reading from nothing gives nothing,
    // while writing nothing gives an empty array that can be sent as it is.
    EXPECT_EQ(Brand::fromJSONList(nullptr), nullptr);
    // No list gives the empty array (an operation record keeps a nil structure list as JSON null by itself).
    const auto none = Brand::toJSONList(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 0);
    EXPECT_EQ(none->toString(), u"[]");
}

// Repeats the round trip for the distributor families, whose orders and month lookup are not part
// of answers(). The inherited helpers store the parameters and reopen the file.
TEST_F(KolvaFiguresRoundTripTest, DistributorRowsSurviveReopeningTheFile) {
    const char16_t* fullScale = u"12345678901234567890.12345678";
    line(u"kolva_1_0_dist_cr_dw", 1, u"0000200001", u"2", u"202601", fullScale);
    line(u"kolva_1_0_dist_cr_dw", 2, u"0000200001", u"10", u"202601", u"-0.00000001");
    line(u"kolva_1_0_dist_accum_agno_cr_dw", 3, u"0000200001", u"1", u"202601", u"1");
    purchase(u"kolva_1_0_dist_marca_dw", 4, u"0000200001", u"NOR", u"202601", u"Norte", u"7");
    purchase(u"kolva_1_0_dist_marca_dw", 5, u"0000200001", u"-", u"202601", u"Total", u"9");
    purchase(u"kolva_1_0_dist_accum_agno_marca_dw", 6, u"0000200001", u"NOR", u"202601", u"Norte", u"70");
    // Written as a lambda so that the same sequence of finders runs before and after reopening. It
    // ends with the month lookup through the query layer, which must also work on the new database
    // object.
    const auto answer = [&] {
        std::u16string out;
        for (const auto& each : concepts<Lines>(Lines::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")))
            out += each + u",";
        for (const auto& each : concepts<LinesYtd>(LinesYtd::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")))
            out += each + u",";
        for (const auto& each : brands<Purchases>(Purchases::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601")))
            out += each + u",";
        for (const auto& each :
             brands<PurchasesYtd>(PurchasesYtd::findCODDISTRIB_CODIGMES(u"0000200001", u"202601")))
            out += each + u",";
        return out + aggregate(u"DIST_MARCA_DW", u"MAX(p.CODIGMES)", u"0000200001");
    };
    saveParameters(u"ALICE");
    const std::u16string before = answer();
    EXPECT_EQ(before, u"10,2,1,-,NOR,NOR,202601");
    reopenAs(u"bob");
    saveParameters(u"BOB");
    reopenAs(u"alice");
    EXPECT_EQ(answer(), before);
    EXPECT_EQ(Purchases::getSynchronizationParameters()->SyncpUserid(), u"ALICE");
    // Checked on another family than in the line above, so one look covers a monthly and a
    // year-to-date parameter table.
    EXPECT_EQ(ZYR_KOLVADIST_ACCUM_AGNO_CR_DWSynchronizationParameters::find(u"bob")->SyncpUserid(), u"BOB");

    const auto all = Lines::findAll();
    const auto copies = Lines::fromJSONList(Lines::toJSONList(all));
    ASSERT_EQ(copies->size(), 2);
    for (int32_t i = 0; i < copies->size(); ++i) {
        // Copies are compared with the originals by position. The description of each line
        // contains its concept code, so two exchanged rows would differ in three attributes.
        const auto original = std::dynamic_pointer_cast<Lines>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<Lines>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->CODCONCEP(), original->CODCONCEP());
        EXPECT_EQ(copy->DESCONCEP(), original->DESCONCEP());
        // AGREGADO was left out of the insert, so it is NULL in the file and must stay absent
        // through JSON.
        EXPECT_FALSE(copy->AGREGADO().has_value());
        ASSERT_TRUE(copy->EUROS());
        EXPECT_EQ(copy->EUROS()->compare(*original->EUROS()), std::partial_ordering::equivalent);
    }
    // Looked up by surrogate key, independently of any order. The comparison with the literal is
    // needed as well, because the loop above only shows that copy and original agree, not that the
    // original kept every digit in the file.
    const auto wide = Lines::find(1);
    ASSERT_TRUE(wide && wide->EUROS());
    EXPECT_EQ(wide->EUROS()->compare(platform::Decimal::fromString("12345678901234567890.12345678")),
              std::partial_ordering::equivalent);
}

}  // namespace
}  // namespace kolva::testing::figures
