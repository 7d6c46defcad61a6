// The generated special-agreement, installed-base, route and commercial-terms customizing families of KOLVA as the
// data model shares them with the server: the entity records, the attribute rows, the operation lists in id order
// (with and without "findAll"), the indexes in order, every stored finder text, the companions of the eight roots
// that the server fills per user (12- and 20-character parameters) and both ends of the agreement's relationship
// with its conditions, which carries nothing from parent to child.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/PdvInstalledBase.h"
#include "packages/kolva/Routes.h"

namespace kolva::testing::agreementsmetadata {
namespace {

using metadata::AttributeRow;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectOperations;
using metadata::kQuery;
using metadata::OperationRow;
using metadata::pullFindAllText;
using metadata::pullFindSubText;
using metadata::pullTableOf;
using metadata::storedText;
using metadata::utf8;

using Agreement = ZYR_KOLVAPDV_AAEE_DW;
using Condition = ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW;

// The select lists as the model states them.
#define AAEE_SELECT                                                                                               \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x." \
    u"\"o\","                                                                                                     \
    u"x.\"p\",x.\"q\",x.\"r\",x.\"s\",x.\"t\",x.\"u\",x.\"v\",x.\"w\" FROM \"kolva_1_0_pdv_aaee_dw\" x"
// Texts are compared character by character, so case, commas and spacing in this macro all count.
// It ends in the bare alias x, which is why each clause added after it has to start with a space.
// PDVAAEEDWFK stands between "i" and "j", not at the end. The finder by foreign key can't use the
// macro, because its stored text writes "from" and "where" in lower case.
#define CONDITIONS_SELECT                                                                                      \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"PDVAAEEDWFK\",x.\"j\" FROM " \
    u"\"kolva_1_0_pdv_comm_terms_aaee_dw\" x"
// The letters jump from "j" to "l", as they do in the agreement's list, and the column names in
// the attribute rows jump the same way. The two finders built on this list also match rows that
// hold '*' in a criterion column, so '*' works as a wildcard stored in the data.
#define THRESHOLDS_SELECT                                                                            \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\" FROM " \
    u"\"kolva_1_0_thrsh_comm_terms_cust\" x"

// One entity of the families: its record, its indexes in order and its stored texts by query name (the list
// finders as the engine gets them, after "select ").
struct EntityCase {
    // The generated class's static accessor, kept as a function pointer so that the table can be
    // built without calling any of the classes. The tests call it when they reach the case.
    const ZYRGeneratedClass& (*info)();
    // Id of the root entity. For the eight roots with companions, the pull entity's id is this one
    // plus one, for example 73 and 74 for the agreement.
    int32_t id;
    // The model's name, without the ZYR_KOLVA prefix that the class name adds. It also labels the
    // failures of the case.
    std::u16string_view name;
    // The physical table name. The statements repeat it as a literal, so a renamed table has to be
    // changed in both places.
    std::u16string_view table;
    // The synchronization group of the root itself. The pull companions are checked for
    // "unsubscribe" instead, whatever group their root has.
    std::u16string_view group;
    // Index name with its attributes, both in the order of the metadata. Attributes go by model
    // name (ID_PDV), not by column letter ("a"). An empty list means that the entity must have no
    // index at all.
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
    // Finder name with its full SQL. Every entity has a "findAll" entry here, even those whose
    // operation list leaves that finder out, because its text comes from a field of its own on the
    // class. The names have to be spelled as the class spells them, findyByPdvAndStatus included,
    // since they are looked up literally.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> statements;
};

// Shared by the metadata test and the prepare test, so a changed statement is both compared with
// the generated class and prepared on the database. A new entry or statement also changes the
// total that the last test expects.
const std::vector<EntityCase>& entities() {
    // Built once on first use and kept until the program ends. The views inside point at string
    // literals, which live just as long, so the references handed out stay valid.
    static const std::vector<EntityCase> all = {
        {&Agreement::info,
         73,
         u"PDV_AAEE_DW",
         u"kolva_1_0_pdv_aaee_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODACUER"}}},
         {{u"findAll", u"select  " AAEE_SELECT},
          {u"findByID_PDV", u"select  " AAEE_SELECT u" WHERE x.\"a\" = ?"},
          {u"findByCODACUER", u"select  " AAEE_SELECT u" WHERE x.\"b\" = ?"},
          {u"findByPrimaryKey", u"SELECT " AAEE_SELECT u" WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPdvKey", u"select  " AAEE_SELECT u" WHERE x.\"a\" = ?"},
          {u"findyByPdvAndStatus", u"select  " AAEE_SELECT u" WHERE x.\"a\" = ? AND x.\"s\" = ?"}}},
        {&Condition::info,
         87,
         u"PDV_COMM_TERMS_AAEE_DW",
         u"kolva_1_0_pdv_comm_terms_aaee_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByPrimaryKeyIndex", {u"ID_PDV", u"CODACUER", u"CODMAT", u"CLAVE_COND"}},
          {u"findByID_PDV_CODACUERIndex", {u"ID_PDV", u"CODACUER"}},
          {u"PDVAAEEDWFK", {u"PDVAAEEDWFK"}}},
         {{u"findAll", u"select  " CONDITIONS_SELECT},
          {u"findByID_PDV", u"select  " CONDITIONS_SELECT u" WHERE x.\"a\" = ?"},
          {u"findByPrimaryKey",
           u"SELECT " CONDITIONS_SELECT u" WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? AND x.\"i\" = ?"},
          {u"findByID_PDV_CODACUER", u"select  " CONDITIONS_SELECT u" WHERE x.\"a\" = ? AND x.\"b\" = ?"},
          {u"findByPdv", u"select  " CONDITIONS_SELECT u" WHERE x.\"a\" = ?"},
          {u"getPDVCOMMTERMSAAEEDWs_for_PDV_AAEE_DW",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"PDVAAEEDWFK\",x.\"j\" "
           u"from \"kolva_1_0_pdv_comm_terms_aaee_dw\" x where x.\"PDVAAEEDWFK\"=?"}}},
        {&ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::info,
         92,
         u"PDV_GUARANTEE_AAEE_DW",
         u"kolva_1_0_pdv_guarantee_aaee_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByCodAcuerIndex", {u"CODACUER"}}},
         {{u"findAll",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_pdv_guarantee_aaee_dw\" x"},
          {u"findByCodAcuer",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM "
           u"\"kolva_1_0_pdv_guarantee_aaee_dw\" x WHERE x.\"a\" = ? ORDER By x.\"d\" ASC"}}},
        {&ZYR_KOLVAPDV_PROFIT_AAEE_DW::info,
         105,
         u"PDV_PROFIT_AAEE_DW",
         u"kolva_1_0_pdv_profit_aaee_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByCodAcuerIndex", {u"CODACUER"}}},
         {{u"findAll",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\" FROM "
           u"\"kolva_1_0_pdv_profit_aaee_dw\" x"},
          {u"findByCodAcuer",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\" FROM "
           u"\"kolva_1_0_pdv_profit_aaee_dw\" x WHERE x.\"a\" = ? ORDER BY x.\"b\" ASC"}}},
        {&ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::info,
         80,
         u"PDV_ASOCPDV_AAEE_DW",
         u"kolva_1_0_pdv_asocpdv_aaee_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByCodAcuerIndex", {u"CODACUER"}}},
         {{u"findAll", u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_pdv_asocpdv_aaee_dw\" x"},
          {u"findByCodAcuer",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_pdv_asocpdv_aaee_dw\" x WHERE x.\"a\" = ?"}}},
        {&ZYR_KOLVAPDV_IB_DW::info,
         100,
         u"PDV_IB_DW",
         u"kolva_1_0_pdv_ib_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByID_PDVIndex", {u"ID_PDV"}}},
         {{u"findAll",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\" FROM \"kolva_1_0_pdv_ib_dw\" x"},
          {u"findByID_PDV",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\" FROM \"kolva_1_0_pdv_ib_dw\" x WHERE "
           u"x.\"a\" = ? "
           u"ORDER BY x.\"b\" ASC , x.\"c\" ASC , x.\"d\" ASC , x.\"e\" ASC"}}},
        {&ZYR_KOLVAPDV_ACTIVOS_DW::info,
         77,
         u"PDV_ACTIVOS_DW",
         u"kolva_1_0_pdv_activos_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByID_PDVIndex", {u"ID_PDV"}}},
         {{u"findAll", u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_pdv_activos_dw\" x"},
          {u"findByID_PDV",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_pdv_activos_dw\" x WHERE x.\"a\" = ? "
           u"ORDER BY x.\"b\" ASC"}}},
        {&ZYR_KOLVAPDV_VISITAS_DW::info,
         110,
         u"PDV_VISITAS_DW",
         u"kolva_1_0_pdv_visitas_dw",
         u"SyncGrpPdvDistrDW",
         {{u"findByID_PDV_TIPOIndex", {u"ID_PDV", u"TIPO"}}},
         {{u"findAll",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\" FROM \"kolva_1_0_pdv_visitas_dw\" x"},
          {u"findByID_PDV_TIPO",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\" FROM \"kolva_1_0_pdv_visitas_dw\" x WHERE "
           u"x.\"a\" = ? AND x.\"c\" = ? ORDER BY x.\"b\" DESC , x.\"e\" ASC , x.\"f\" ASC"}}},
        {&ZYR_KOLVAROUTES_VOQ::info,
         162,
         u"ROUTES_VOQ",
         u"kolva_1_0_routes_voq",
         u"SyncGrpPdvVOQDW",
         {},
         {{u"findAll", u"select  x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_routes_voq\" x"},
          {u"findByID_PDV", u"select  x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_routes_voq\" x WHERE x.\"a\" = ?"}}},
        {&ZYR_KOLVACOMMTERMS_DISTYPE_CUST::info,
         31,
         u"COMMTERMS_DISTYPE_CUST",
         u"kolva_1_0_commterms_distype_cust",
         u"SyncGrpCustData",
         {{u"findByPrimaryKeyIndex", {u"DISCOUNT_TYPE"}}},
         {{u"findAll",
           u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\" FROM "
           u"\"kolva_1_0_commterms_distype_cust\" x"},
          {u"findByPrimaryKey",
           u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\" FROM "
           u"\"kolva_1_0_commterms_distype_cust\" x WHERE x.\"a\" = ?"}}},
        {&ZYR_KOLVATHRSH_COMM_TERMS_CUST::info,
         178,
         u"THRSH_COMM_TERMS_CUST",
         u"kolva_1_0_thrsh_comm_terms_cust",
         u"SyncGrpCommTermsThrsh",
         {},
         {{u"findAll", u"select  " THRESHOLDS_SELECT},
          {u"findByFrente",
           u"select "
           u" " THRESHOLDS_SELECT u" WHERE x.\"g\" = ? OR x.\"g\" = '*' ORDER BY x.\"c\" DESC, x.\"d\" DESC , x.\"f\" "
                                  u"DESC , "
           u"x.\"e\" DESC"},
          {u"getThresholds",
           u"select  " THRESHOLDS_SELECT u" WHERE ( x.\"c\" = ? OR x.\"c\" = '*' ) AND ( x.\"d\" = ? OR x.\"d\" = '*' "
                                         u") AND ( x.\"f\" = ? OR x.\"f\" = "
           u"'*' ) AND ( x.\"e\" = ? OR x.\"e\" = '*' ) AND ( x.\"g\" = ? OR x.\"g\" = '*' ) ORDER BY x.\"e\" DESC, "
           u"x.\"f\" DESC , x.\"d\" DESC , x.\"g\" DESC, x.\"c\" DESC"}}},
        {&ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::info,
         71,
         u"PAYMENT_FORM_VOQ_CUST",
         u"kolva_1_0_payment_form_voq_cust",
         u"SyncGrpCustData",
         {},
         {{u"findAll", u"select  x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_payment_form_voq_cust\" x"}}},
    };
    // Returned by reference, so the nested vectors are not copied for each test.
    return all;
}

// The eight roots the server fills per user, with their companions' ids and the parameter's length.
struct CompanionCase {
    // Plain text for the failure trace, since the expectations are shared by all eight roots.
    const char* label;
    // Accessors of the three companion classes: the pull entity, the subscription and the
    // synchronization parameters. All three have to belong to the same root as the names and ids
    // below them.
    const ZYRGeneratedClass& (*pull)();
    const ZYRGeneratedClass& (*subscription)();
    const ZYRGeneratedClass& (*parameters)();
    // The root's model name. The expected companion names are built from it, for example
    // PDV_IB_DW_pull_pq and PDV_IB_DWSubscription.
    std::u16string_view root;
    // The root's table, from which the companions' tables are derived: kolva_1_0_pdv_ib_dw gives
    // kolva_1_0_pdv_ib_dw_pull_pq and co_kolva_1_0_pdv_ib_dwsp.
    std::u16string_view table;
    // Entity id of the pull companion, not an attribute id. The attribute ids follow in the next
    // field.
    int32_t pullId;
    // Given in the order of the attribute list, not in id order: id comes last in the list but has
    // the lowest number, as in 6553, 6554, 6557, 6552.
    std::array<int32_t, 4> pullIds;  // username, remoteId, SyncpUseridParam, id
    // Id of the subscription's single attribute, not of the class. In these rows the other
    // attribute ids keep a fixed distance from it: the pull ids are 15, 16, 19 and 14 higher, the
    // parameter ids 2, 3, 5 and 4 higher. With 6538 that gives 6553 and 6540 as the first of each,
    // which is a quick check on a mistyped row.
    int32_t subscriptionId;
    // Entity id of the parameters companion, as opposed to the attribute ids in the next field.
    int32_t parametersId;
    // List order again, with the last two numbers swapped against id order: size_sp has the higher
    // id, as in 6543 before 6542.
    std::array<int32_t, 4> parameterIds;  // SyncpUserid, SyncpUseridUserDefined, size_sp, user_sp
    // Length of the user parameter in characters. It also selects the SQL types and the defaults
    // that the test expects, so a wrong value here fails several checks at once.
    int32_t length;                       // 12 or 20
};

// The three families at 20 characters are guarantees, profitability and associated points of sale.
// The other five, the agreements among them, use 12.
const std::vector<CompanionCase>& companions() {
    // Rows are filled by position and many neighbours are plain integers, so two swapped ids still
    // compile and show up only as a failed expectation.
    static const std::vector<CompanionCase> all = {
        {"agreements",
         &ZYR_KOLVAPDV_AAEE_DW_pull_pq::info,
         &ZYR_KOLVAPDV_AAEE_DWSubscription::info,
         &ZYR_KOLVAPDV_AAEE_DWSynchronizationParameters::info,
         u"PDV_AAEE_DW",
         u"kolva_1_0_pdv_aaee_dw",
         74,
         {6553, 6554, 6557, 6552},
         6538,
         196,
         {6540, 6541, 6543, 6542},
         12},
        {"guarantees",
         &ZYR_KOLVAPDV_GUARANTEE_AAEE_DW_pull_pq::info,
         &ZYR_KOLVAPDV_GUARANTEE_AAEE_DWSubscription::info,
         &ZYR_KOLVAPDV_GUARANTEE_AAEE_DWSynchronizationParameters::info,
         u"PDV_GUARANTEE_AAEE_DW",
         u"kolva_1_0_pdv_guarantee_aaee_dw",
         93,
         {6812, 6813, 6816, 6811},
         6797,
         203,
         {6799, 6800, 6802, 6801},
         20},
        {"profitability",
         &ZYR_KOLVAPDV_PROFIT_AAEE_DW_pull_pq::info,
         &ZYR_KOLVAPDV_PROFIT_AAEE_DWSubscription::info,
         &ZYR_KOLVAPDV_PROFIT_AAEE_DWSynchronizationParameters::info,
         u"PDV_PROFIT_AAEE_DW",
         u"kolva_1_0_pdv_profit_aaee_dw",
         106,
         {7034, 7035, 7038, 7033},
         7019,
         209,
         {7021, 7022, 7024, 7023},
         20},
        {"associated points of sale",
         &ZYR_KOLVAPDV_ASOCPDV_AAEE_DW_pull_pq::info,
         &ZYR_KOLVAPDV_ASOCPDV_AAEE_DWSubscription::info,
         &ZYR_KOLVAPDV_ASOCPDV_AAEE_DWSynchronizationParameters::info,
         u"PDV_ASOCPDV_AAEE_DW",
         u"kolva_1_0_pdv_asocpdv_aaee_dw",
         81,
         {6664, 6665, 6668, 6663},
         6649,
         199,
         {6651, 6652, 6654, 6653},
         20},
        {"installed base",
         &ZYR_KOLVAPDV_IB_DW_pull_pq::info,
         &ZYR_KOLVAPDV_IB_DWSubscription::info,
         &ZYR_KOLVAPDV_IB_DWSynchronizationParameters::info,
         u"PDV_IB_DW",
         u"kolva_1_0_pdv_ib_dw",
         101,
         {6960, 6961, 6964, 6959},
         6945,
         207,
         {6947, 6948, 6950, 6949},
         12},
        {"assets",
         &ZYR_KOLVAPDV_ACTIVOS_DW_pull_pq::info,
         &ZYR_KOLVAPDV_ACTIVOS_DWSubscription::info,
         &ZYR_KOLVAPDV_ACTIVOS_DWSynchronizationParameters::info,
         u"PDV_ACTIVOS_DW",
         u"kolva_1_0_pdv_activos_dw",
         78,
         {6627, 6628, 6631, 6626},
         6612,
         198,
         {6614, 6615, 6617, 6616},
         12},
        {"visits",
         &ZYR_KOLVAPDV_VISITAS_DW_pull_pq::info,
         &ZYR_KOLVAPDV_VISITAS_DWSubscription::info,
         &ZYR_KOLVAPDV_VISITAS_DWSynchronizationParameters::info,
         u"PDV_VISITAS_DW",
         u"kolva_1_0_pdv_visitas_dw",
         111,
         {7108, 7109, 7112, 7107},
         7093,
         211,
         {7095, 7096, 7098, 7097},
         12},
        {"routes",
         &ZYR_KOLVAROUTES_VOQ_pull_pq::info,
         &ZYR_KOLVAROUTES_VOQSubscription::info,
         &ZYR_KOLVAROUTES_VOQSynchronizationParameters::info,
         u"ROUTES_VOQ",
         u"kolva_1_0_routes_voq",
         163,
         {7774, 7775, 7778, 7773},
         7759,
         229,
         {7761, 7762, 7764, 7763},
         12},
    };
    // The same static table serves the companion test and the prepare test, which takes just the
    // table names from it.
    return all;
}

// A list finder's text as the engine gets it; a single finder's text as stored.
std::u16string statementOf(const ZYRGeneratedClass& info, std::u16string_view name) {
    // A linear search by exact name. The named finders are looked at first, and "findAll" is
    // reached below when none of them has that name.
    for (const ZYRGeneratedQuery& query : info.queries) {
        // List finders are stored without their leading keyword and their text starts with a
        // blank, so putting "select " in front gives the two spaces seen in the expected "select
        // x.". Single finders such as findByPrimaryKey are stored whole, starting with "SELECT ".
        if (query.name == name)
            return query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text);
    }
    // The findAll text is a separate field, not an entry of the queries, and lacks its keyword
    // like any list finder's text.
    if (name == u"findAll")
        return u"select " + std::u16string(info.findAllText);
    // A text that can't equal a statement, so a missing finder shows up as a readable mismatch and
    // the loop goes on to the next one.
    return u"(no such query)";
}

// Takes each entity through three comparisons: the entity record field by field, the indexes as
// one nested list, and each stored text by finder name.
TEST(KolvaAgreementsMetadata, EntityRecordsIndexesAndEveryStoredText) {
    // The ASSERT checks in this loop leave the whole test, so a missing entity record also hides
    // the results of the cases after it. The EXPECT checks let the loop go on.
    for (const EntityCase& e : entities()) {
        const ZYRGeneratedClass& info = e.info();
        // Adds the entity's name to failures raised in this pass, which would otherwise look alike
        // for all twelve entities.
        SCOPED_TRACE(utf8(e.name));
        const auto entity = entityOf(info);
        // The record is dereferenced from the next line on, so the test has to stop here if there
        // is none.
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), e.id);
        EXPECT_EQ(entity->name(), e.name);
        EXPECT_EQ(entity->table(), e.table);
        EXPECT_EQ(entity->synchronizationGroup(), e.group);
        EXPECT_TRUE(entity->isClientOnly());
        EXPECT_FALSE(entity->allowPending());
        EXPECT_TRUE(entity->superClassDefined());
        // Ties the class to its model name: PDV_IB_DW has to come from the class
        // ZYR_KOLVAPDV_IB_DW.
        EXPECT_EQ(info.className, u"ZYR_KOLVA" + std::u16string(e.name));
        // One key attribute even where findByPrimaryKey takes several columns. A condition is
        // found by four of them, yet its key list still has one entry.
        ASSERT_EQ(entity->keyList()->size(), 1);
        // Collected in metadata order and compared as a whole, so an extra index, a missing one, a
        // changed order and a renamed attribute all fail the same expectation and print both
        // lists.
        std::vector<std::pair<std::u16string, std::vector<std::u16string>>> indexes;
        for (int32_t i = 0; i < entity->indexList()->size(); ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i));
            std::vector<std::u16string> attributes;
            for (int32_t a = 0; a < index->attributes()->size(); ++a)
                attributes.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))
                                         ->name()
                                         .value_or(u""));
            // Holds for findByPrimaryKeyIndex too: despite its name, the metadata does not declare
            // that index unique.
            EXPECT_FALSE(index->unique());
            indexes.emplace_back(index->name().value_or(u""), attributes);
        }
        // The table holds views while the metadata yields owned strings. Vectors of the two don't
        // compare, so the expected side is copied into the same type first.
        std::vector<std::pair<std::u16string, std::vector<std::u16string>>> expected;
        for (const auto& [name, attributes] : e.indexes)
            expected.emplace_back(std::u16string(name),
                                  std::vector<std::u16string>(attributes.begin(), attributes.end()));
        EXPECT_EQ(indexes, expected);
        // Goes from the table to the class, so by itself it would miss a finder that exists only
        // in the class. The count after the loop closes that gap.
        for (const auto& [name, statement] : e.statements)
            EXPECT_EQ(statementOf(info, name), statement) << utf8(name);
        // The queries don't include findAll, hence the one added. The agreement has five named
        // finders and six statements; the payment forms have none and one.
        EXPECT_EQ(info.queries.size() + 1, e.statements.size()) << "each named finder, and none besides";
    }
    // Two finders of one statement, told apart by their names alone.
    EXPECT_EQ(storedText(Agreement::info(), u"findByPdvKey"), storedText(Agreement::info(), u"findByID_PDV"));
    // In both pairs the finders filter on column "a" alone. A change to one text of a pair fails
    // here until the other follows.
    EXPECT_EQ(storedText(Condition::info(), u"findByPdv"), storedText(Condition::info(), u"findByID_PDV"));
}

// Checks each entity's attribute list row by row. In these rows a type ending in "?" goes with a
// nullable flag of true, and one ending in "*" is a list of entities. String columns are declared
// at four times their length, so 10 characters give varchar(40) and 300 give varchar(1200). Types
// without a length carry -1.
TEST(KolvaAgreementsMetadata, AttributeRowsFollowTheModel) {
    // Short names that keep the tables readable. S and SN are the required and the nullable
    // string, DN is the nullable decimal, and DEC is the SQL type that the decimals share.
    const char16_t* S = u"string";
    const char16_t* SN = u"string?";
    const char16_t* DN = u"decimal?";
    const char16_t* DEC = u"decimal(28,8)";
    // Builds the surrogate key row, which differs between entities only in its id and its column
    // letter. The default is the text "null", not an absent value.
    const auto key = [](int32_t id, std::u16string_view column) {
        return AttributeRow{id,  u"surrogateKey", u"long", u"decimal(20,0)", column, -1, false, u"", u"null", u"", 1,
                            true};
    };
    // The order is that of the model, not of the ids: the relationship with id 2063 stands before
    // the surrogate key with id 2062. The relationship has no column, which is why it is missing
    // from the select list although it counts as an attribute.
    expectAttributeList(Agreement::info(), {{2041, u"ID_PDV", S, u"varchar(40)", u"a", 10, false},
                                            {2042, u"CODACUER", S, u"varchar(40)", u"b", 10, false},
                                            {2043, u"FECHAINI", u"date?", u"date", u"c", -1, true},
                                            {2044, u"FECHAFIN", u"date?", u"date", u"d", -1, true},
                                            {2045, u"NUMMESES", u"int?", u"integer", u"e", -1, true},
                                            {2046, u"TIPO", SN, u"varchar(16)", u"f", 4, true},
                                            {2047, u"IMPACUER", DN, DEC, u"g", -1, true},
                                            {2048, u"COSTETEO", DN, DEC, u"h", -1, true},
                                            {2049, u"LITRPACT", DN, DEC, u"i", -1, true},
                                            {2050, u"CLIESPEC", SN, u"varchar(12)", u"j", 3, true},
                                            {2051, u"CONSACUM", DN, DEC, u"l", -1, true},
                                            {2052, u"IMPAMORT", DN, DEC, u"m", -1, true},
                                            {2053, u"DEUDAPEN", DN, DEC, u"n", -1, true},
                                            {2054, u"IMPACPRO", DN, DEC, u"o", -1, true},
                                            {2055, u"RENTABILIDAD", DN, DEC, u"p", -1, true},
                                            {2056, u"MARCA", SN, u"varchar(160)", u"q", 40, true},
                                            {2057, u"ID_PDV_TIT", SN, u"varchar(40)", u"r", 10, true},
                                            {2058, u"STAT_ACUER", SN, u"varchar(4)", u"s", 1, true},
                                            {2059, u"IMPAMORTEF", DN, DEC, u"t", -1, true},
                                            {2060, u"IMPAMORTTI", DN, DEC, u"u", -1, true},
                                            {2061, u"CUOATIMAPG", u"int?", u"integer", u"v", -1, true},
                                            {2063, u"PDVCOMMTERMSAAEEDWs", u"PDV_COMM_TERMS_AAEE_DW*", u"LONG VARCHAR",
                                             std::nullopt, -1, false},
                                            key(2062, u"w")});
    // Three rows belong to the link with the agreement. PDVAAEEDW is the relationship and has no
    // column, PDVAAEEDWFK is the nullable foreign key stored under its own name, and
    // PDVAAEEDWValid has the text "none" as its column. Of the three, only the foreign key appears
    // in the select list.
    expectAttributeList(Condition::info(),
                        {{2265, u"ID_PDV", S, u"varchar(40)", u"a", 10, false},
                         {2266, u"CODACUER", S, u"varchar(40)", u"b", 10, false},
                         {2267, u"CODMAT", S, u"varchar(120)", u"c", 30, false},
                         {2268, u"DESMAT", SN, u"varchar(560)", u"d", 140, true},
                         {2269, u"AMOUNT", DN, DEC, u"e", -1, true},
                         {2270, u"UNIT", SN, u"varchar(40)", u"f", 10, true},
                         {2271, u"BYVALUE", DN, DEC, u"g", -1, true},
                         {2272, u"MAT_UNIT", SN, u"varchar(40)", u"h", 10, true},
                         {2273, u"CLAVE_COND", S, u"varchar(1200)", u"i", 300, false},
                         {2275, u"PDVAAEEDW", u"PDV_AAEE_DW", u"LONG VARCHAR", std::nullopt, -1, false},
                         {9796, u"PDVAAEEDWFK", u"long?", u"decimal(20,0)", u"PDVAAEEDWFK", -1, true},
                         {9800, u"PDVAAEEDWValid", u"boolean", u"tinyint", u"none", -1, false},
                         key(2274, u"j")});
    // The finder by agreement sorts on column "d", which these rows show to be FECHAFIN, so
    // guarantees come back by ascending end date.
    expectAttributeList(ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::info(),
                        {{2354, u"CODACUER", S, u"varchar(40)", u"a", 10, false},
                         {2355, u"CODGUAR", u"int", u"integer", u"b", -1, false},
                         {2356, u"TIPO", SN, u"varchar(4)", u"c", 1, true},
                         {2357, u"FECHAFIN", u"date?", u"date", u"d", -1, true},
                         {2358, u"IMPGUAR", DN, DEC, u"e", -1, true},
                         key(2359, u"f")});
    // MES is a required date, unlike the nullable dates of the agreement. It is column "b", on
    // which the finder sorts, so the months of an agreement come back oldest first.
    expectAttributeList(ZYR_KOLVAPDV_PROFIT_AAEE_DW::info(), {{2823, u"CODACUER", S, u"varchar(40)", u"a", 10, false},
                                                              {2824, u"MES", u"date", u"date", u"b", -1, false},
                                                              {2825, u"CONSUMO", DN, DEC, u"c", -1, true},
                                                              {2826, u"CANTAMORCO", DN, DEC, u"d", -1, true},
                                                              {2827, u"CANTAMOREF", DN, DEC, u"e", -1, true},
                                                              {2828, u"CANTAMORTI", DN, DEC, u"f", -1, true},
                                                              {2829, u"PORDESVTI", DN, DEC, u"g", -1, true},
                                                              key(2830, u"h")});
    // The finder for this entity has no ORDER BY, so SQL promises no particular order for its
    // rows.
    expectAttributeList(ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::info(), {{2172, u"CODACUER", S, u"varchar(40)", u"a", 10, false},
                                                               {2173, u"CODPDV", S, u"varchar(40)", u"b", 10, false},
                                                               {2174, u"NOMBRE", SN, u"varchar(160)", u"c", 40, true},
                                                               key(2175, u"d")});
    // ID_PDV is nullable here although the index and the finder are built on it. In SQL a
    // comparison with null is not true, so rows without an ID_PDV are not found by "= ?".
    expectAttributeList(ZYR_KOLVAPDV_IB_DW::info(), {{2717, u"ID_PDV", SN, u"varchar(40)", u"a", 10, true},
                                                     {2718, u"COD_BI", SN, u"varchar(160)", u"b", 40, true},
                                                     {2719, u"ENFRIADOR", SN, u"varchar(480)", u"c", 120, true},
                                                     {2720, u"COL_ACC", SN, u"varchar(480)", u"d", 120, true},
                                                     {2721, u"MARCA", SN, u"varchar(480)", u"e", 120, true},
                                                     {2722, u"NUM_COLUMNAS", DN, DEC, u"f", -1, true},
                                                     key(2723, u"g")});
    // The finder sorts on column "b", the asset's text, and not on the quantity in "c".
    expectAttributeList(ZYR_KOLVAPDV_ACTIVOS_DW::info(), {{2145, u"ID_PDV", S, u"varchar(40)", u"a", 10, false},
                                                          {2146, u"ACTIVO", S, u"varchar(480)", u"b", 120, false},
                                                          {2147, u"CANTIDAD", DN, DEC, u"c", -1, true},
                                                          key(2148, u"d")});
    // The finder sorts on "b" descending and then on "e" and "f", so the latest FECHA comes first
    // and visits of one day are ordered by EQUIPO and MARCA.
    expectAttributeList(ZYR_KOLVAPDV_VISITAS_DW::info(), {{2883, u"ID_PDV", SN, u"varchar(40)", u"a", 10, true},
                                                          {2884, u"FECHA", u"date?", u"date", u"b", -1, true},
                                                          {2885, u"TIPO", SN, u"varchar(120)", u"c", 30, true},
                                                          {2886, u"RESULTADO", SN, u"varchar(120)", u"d", 30, true},
                                                          {2887, u"EQUIPO", SN, u"varchar(480)", u"e", 120, true},
                                                          {2888, u"MARCA", SN, u"varchar(480)", u"f", 120, true},
                                                          key(2889, u"g")});
    // A point of sale can have several route rows: the finder by ID_PDV returns a list, and no
    // index is declared for it.
    expectAttributeList(ZYR_KOLVAROUTES_VOQ::info(), {{3651, u"ID_PDV", S, u"varchar(40)", u"a", 10, false},
                                                      {3652, u"ROUTE_NAME", S, u"varchar(160)", u"b", 40, false},
                                                      key(3653, u"c")});
    // DISCOUNT_TYPE is the column that findByPrimaryKey filters on, while the entity's key is
    // still the surrogate key in column "h".
    expectAttributeList(ZYR_KOLVACOMMTERMS_DISTYPE_CUST::info(),
                        {{1441, u"DISCOUNT_TYPE", S, u"varchar(8)", u"a", 2, false},
                         {1442, u"DISCOUNT_DESC", S, u"varchar(240)", u"b", 60, false},
                         {1443, u"ACT_INIT_DATE", S, u"varchar(4)", u"c", 1, false},
                         {1444, u"DEF_INIT_DATE", u"date?", u"date", u"d", -1, true},
                         {1445, u"ACT_FIN_DATE", S, u"varchar(4)", u"e", 1, false},
                         {1446, u"DEF_FIN_DATE", u"date?", u"date", u"f", -1, true},
                         {1447, u"DEF_DISCOUNT", u"decimal", DEC, u"g", -1, false},
                         key(1448, u"h")});
    // These letters explain the finders' clauses: "c" is MANAGER, "d" CONTAINER_ID, "e" FORMAT_ID,
    // "f" MARK_ID and "g" FRENTE. None of the attributes is nullable, so a row that applies to
    // every manager holds '*' and not null.
    expectAttributeList(ZYR_KOLVATHRSH_COMM_TERMS_CUST::info(),
                        {{3822, u"COND_CODE", S, u"varchar(60)", u"a", 15, false},
                         {3823, u"AREA_MANAGER", S, u"varchar(40)", u"b", 10, false},
                         {3824, u"MANAGER", S, u"varchar(40)", u"c", 10, false},
                         {3825, u"CONTAINER_ID", S, u"varchar(80)", u"d", 20, false},
                         {3826, u"FORMAT_ID", S, u"varchar(80)", u"e", 20, false},
                         {3827, u"MARK_ID", S, u"varchar(80)", u"f", 20, false},
                         {3828, u"FRENTE", S, u"varchar(8)", u"g", 2, false},
                         {3829, u"THRSH_PERCENT", u"decimal", DEC, u"h", -1, false},
                         {3830, u"THRSH_EURLIT", u"decimal", DEC, u"i", -1, false},
                         {3831, u"COMMENTS", S, u"varchar(1020)", u"j", 255, false},
                         key(3832, u"l")});
    // The smallest entity of the families: two attributes besides the key, no index, and findAll
    // as its one finder.
    expectAttributeList(ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::info(),
                        {{2022, u"PAYMENT_FORM_ID", S, u"varchar(4)", u"a", 1, false},
                         {2023, u"PAYMENT_FORM_DES", S, u"varchar(320)", u"b", 80, false},
                         key(2024, u"c")});
    // Decimals keep the model's precision and scale.
    const auto amount =
        std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entityOf(Condition::info())->getAttribute(u"AMOUNT"));
    // The cast gives null if AMOUNT is missing or is not an attribute of this kind, and the two
    // checks below dereference it.
    ASSERT_TRUE(amount);
    // Of the 28 digits 8 stand after the point, which leaves 20 before it. The values are read as
    // numbers here, apart from the SQL type text compared in the rows above.
    EXPECT_EQ(amount->precision(), 28);
    EXPECT_EQ(amount->scale(), 8);
}

// The lists are put together from three pieces: the entity's own finders, the four operations
// common to these entities, and the operations a relationship adds. Order matters, so the pieces
// have to be joined in that sequence.
TEST(KolvaAgreementsMetadata, OperationListsInIdOrder) {
    // One parameter as name and type. The default is the required string; the few parameters that
    // accept null pass "string?" or "long?" themselves.
    auto p = [](std::u16string_view name, std::u16string_view type = u"string") {
        return std::pair<std::u16string_view, std::u16string_view>{name, type};
    };
    // The four operations that follow the finders in all of these entities. Only findWithQuery
    // depends on the entity, through its list type. The first two are not static and the last two
    // are, as the third field shows.
    auto tail = [](std::u16string_view list) {
        return std::vector<OperationRow>{{u"refresh", u"void", false, 'o', {}},
                                         {u"_pk", u"long?", false, 'o', {}},
                                         {u"findWithQuery", list, true, 'o', {kQuery}},
                                         {u"getSize", u"int", true, 'o', {kQuery}}};
    };
    // Takes the first list by value, so it can append to its own copy and return it. That lets
    // calls be nested, as for the agreement, which joins three pieces.
    auto with = [](std::vector<OperationRow> head, const std::vector<OperationRow>& more) {
        head.insert(head.end(), more.begin(), more.end());
        return head;
    };
    // Twelve operations: six finders, the common four, then the two for the list of conditions,
    // which come last. In findyByPdvAndStatus the status may be null, but its text compares with
    // "=", and in SQL that matches no row for a null.
    expectOperations(
        Agreement::info(),
        with(with({{u"findAll", u"PDV_AAEE_DW*", true, 'o', {}},
                   {u"findByID_PDV", u"PDV_AAEE_DW*", true, 'o', {p(u"ID_PDV")}},
                   {u"findByCODACUER", u"PDV_AAEE_DW*", true, 'o', {p(u"CODACUER")}},
                   {u"findByPrimaryKey", u"PDV_AAEE_DW", true, 'o', {p(u"ID_PDV"), p(u"CODACUER")}},
                   {u"findByPdvKey", u"PDV_AAEE_DW*", true, 'o', {p(u"pdv_key")}},
                   {u"findyByPdvAndStatus", u"PDV_AAEE_DW*", true, 'o', {p(u"id_pdv"), p(u"status", u"string?")}}},
                  tail(u"PDV_AAEE_DW*")),
             {{u"getPDVCOMMTERMSAAEEDWsFilterBy", u"PDV_COMM_TERMS_AAEE_DW*", false, 'o', {kQuery}},
              {u"getPDVCOMMTERMSAAEEDWsSize", u"int", false, 'o', {kQuery}}}));
    // No "findAll" in the conditions' metadata, although the class has the findAll members.
    expectOperations(
        Condition::info(),
        with({{u"findByID_PDV", u"PDV_COMM_TERMS_AAEE_DW*", true, 'o', {p(u"ID_PDV")}},
              {u"findByPrimaryKey",
               u"PDV_COMM_TERMS_AAEE_DW",
               true,
               'o',
               {p(u"ID_PDV"), p(u"CODACUER"), p(u"CODMAT"), p(u"CLAVE_COND")}},
              {u"findByID_PDV_CODACUER", u"PDV_COMM_TERMS_AAEE_DW*", true, 'o', {p(u"ID_PDV"), p(u"CODACUER")}},
              {u"findByPdv", u"PDV_COMM_TERMS_AAEE_DW*", true, 'o', {p(u"pdv")}},
              {u"getPDVCOMMTERMSAAEEDWs_for_PDV_AAEE_DW",
               u"PDV_COMM_TERMS_AAEE_DW*",
               true,
               'o',
               {p(u"surrogateKey", u"long?")}}},
             tail(u"PDV_COMM_TERMS_AAEE_DW*")));
    // These three share one shape, a single finder by "codacuer" and no "findAll" in the metadata.
    // The literals have different lengths, but each pair decays its literal to a pointer, so all
    // pairs have one type and fit in one list. The name serves both as the finder's result and as
    // the type passed to the common part.
    for (const auto& [info, name] : {std::pair{&ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::info, u"PDV_GUARANTEE_AAEE_DW*"},
                                     std::pair{&ZYR_KOLVAPDV_PROFIT_AAEE_DW::info, u"PDV_PROFIT_AAEE_DW*"},
                                     std::pair{&ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::info, u"PDV_ASOCPDV_AAEE_DW*"}})
        expectOperations(info(), with({{u"findByCodAcuer", name, true, 'o', {p(u"codacuer")}}}, tail(name)));
    // The same shape with the finder on ID_PDV. The parameter is a required string for all three,
    // even for the installed base, where the attribute itself is nullable.
    for (const auto& [info, name] : {std::pair{&ZYR_KOLVAPDV_IB_DW::info, u"PDV_IB_DW*"},
                                     std::pair{&ZYR_KOLVAPDV_ACTIVOS_DW::info, u"PDV_ACTIVOS_DW*"},
                                     std::pair{&ZYR_KOLVAROUTES_VOQ::info, u"ROUTES_VOQ*"}})
        expectOperations(info(), with({{u"findByID_PDV", name, true, 'o', {p(u"ID_PDV")}}}, tail(name)));
    // Declared "string" although both attributes are nullable.
    expectOperations(ZYR_KOLVAPDV_VISITAS_DW::info(),
                     with({{u"findByID_PDV_TIPO", u"PDV_VISITAS_DW*", true, 'o', {p(u"ID_PDV"), p(u"TIPO")}}},
                          tail(u"PDV_VISITAS_DW*")));
    // The customizing entities do list "findAll" in their metadata, unlike the conditions and the
    // other per-point-of-sale data apart from the agreement.
    expectOperations(ZYR_KOLVACOMMTERMS_DISTYPE_CUST::info(),
                     with({{u"findAll", u"COMMTERMS_DISTYPE_CUST*", true, 'o', {}},
                           {u"findByPrimaryKey", u"COMMTERMS_DISTYPE_CUST", true, 'o', {p(u"DISCOUNT_TYPE")}}},
                          tail(u"COMMTERMS_DISTYPE_CUST*")));
    // The placeholders of getThresholds are bound by position, so this order has to follow its
    // text: "c", "d", "f", "e", "g", that is MANAGER, CONTAINER_ID, MARK_ID, FORMAT_ID, FRENTE.
    // MARK_ID comes before FORMAT_ID here although the attribute list has them the other way
    // round. Both are strings, so swapping them would give wrong rows and no error.
    expectOperations(ZYR_KOLVATHRSH_COMM_TERMS_CUST::info(),
                     with({{u"findAll", u"THRSH_COMM_TERMS_CUST*", true, 'o', {}},
                           {u"findByFrente", u"THRSH_COMM_TERMS_CUST*", true, 'o', {p(u"FRENTE")}},
                           {u"getThresholds",
                            u"THRSH_COMM_TERMS_CUST*",
                            true,
                            'o',
                            {p(u"MANAGER"), p(u"CONTAINER_ID"), p(u"MARK_ID"), p(u"FORMAT_ID"), p(u"FRENTE")}}},
                          tail(u"THRSH_COMM_TERMS_CUST*")));
    // With findAll as the only finder, this is the common shape at its shortest: five operations.
    expectOperations(ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::info(),
                     with({{u"findAll", u"PAYMENT_FORM_VOQ_CUST*", true, 'o', {}}}, tail(u"PAYMENT_FORM_VOQ_CUST*")));
}

// For each root, checks the pull entity, the subscription and the parameters in turn. Expected
// names, tables and SQL types are derived from the case's root, table and length, so the table of
// cases holds little beyond the ids.
TEST(KolvaAgreementsMetadata, CompanionsOfTheEightRootsWithTheirParameterWidths) {
    for (const CompanionCase& c : companions()) {
        // The helpers report failures from their own code, so the label is what tells which of the
        // eight roots was being checked.
        SCOPED_TRACE(c.label);
        const std::u16string root(c.root);
        // The single switch between the two variants. Everything that differs between them, types
        // as well as defaults, follows from it.
        const bool wide = c.length == 20;
        // Four times the length, as for the other string columns: 20 gives 80 and 12 gives 48. The
        // username and remoteId columns do not follow that rule and have 300 for both.
        const std::u16string sqlType = wide ? u"varchar(80)" : u"varchar(48)";
        // The L = 20 families default their parameter to the empty text, not nil; the others the pull query's to
        // "null" and the parameters' value to nil.
        const std::u16string_view pullDefault = wide ? u"" : u"null";
        // "(absent)" stands for a default that is not set, so that it can be told apart from the
        // empty text of the wide families.
        const std::u16string_view spDefault = wide ? u"" : u"(absent)";
        const auto pull = entityOf(c.pull());
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->id(), c.pullId);
        EXPECT_EQ(pull->name(), root + u"_pull_pq");
        EXPECT_EQ(pull->table(), std::u16string(c.table) + u"_pull_pq");
        // Differs from the root's own group on purpose of the model: the root is in
        // SyncGrpPdvDistrDW or SyncGrpPdvVOQDW, its pull entity is not.
        EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
        // The pull entity's own key is id, the last row. The user parameter takes its default key
        // from PK_USERID, the same one that the subscription and the parameters name.
        expectAttributeList(
            c.pull(), {{c.pullIds[0], u"username", u"string?", u"varchar(300)", u"username", 300, true},
                       {c.pullIds[1], u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300, true},
                       {c.pullIds[2], u"SyncpUseridParam", u"string?", sqlType, u"SyncpUseridParam", c.length, true,
                        u"", pullDefault, u"PK_USERID", 0, false, true},
                       {c.pullIds[3], u"id", u"long", u"decimal(20,0)", u"id", -1, false, u"", u"null", u"", 2, true}});
        // Just the names are compared here, in metadata order. The attributes of these indexes are
        // not looked at.
        std::vector<std::u16string> indexes;
        for (int32_t i = 0; i < pull->indexList()->size(); ++i)
            indexes.push_back(
                std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(i))->name().value_or(u""));
        // The list is compared whole, so a third index or a changed order fails as well.
        EXPECT_EQ(indexes, (std::vector<std::u16string>{u"remoteId", u"param_pull_index"}));
        // Unlike a root, a pull entity can be saved and has no findWithQuery or getSize. findSub
        // returns at most one row, as its "?" shows, and takes the user name together with the
        // user parameter.
        expectOperations(
            c.pull(),
            {{u"findAll", root + u"_pull_pq*", true, 'o', {}},
             {u"findSub", root + u"_pull_pq?", true, 'o', {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
             {u"refresh", u"void", false, 'o', {}},
             {u"_pk", u"long?", false, 'o', {}},
             {u"save", u"void", false, 'o', {}}});
        // Stored without the leading "select ", as for the roots' list finders. The prepare test
        // puts the keyword in front.
        EXPECT_EQ(std::u16string(c.pull().findAllText), pullFindAllText(pullTableOf(c.table)));
        // Stored as a complete statement, since findSub is a single finder. It must not get a
        // second "select ".
        EXPECT_EQ(std::u16string(c.pull().findSubText), pullFindSubText(pullTableOf(c.table)));

        // The subscription is looked up as a class, not as an entity, and is checked for its name
        // and its one value. No table or entity id is expected of it.
        const auto subscription = metadata::classOf(c.subscription());
        EXPECT_EQ(subscription->name(), root + u"Subscription");
        // The next line takes item 0, so the size has to be settled first.
        ASSERT_EQ(subscription->attributes()->size(), 1);
        const auto value = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(subscription->attributes()->item(0));
        EXPECT_EQ(value->ident(), c.subscriptionId);
        // Here the SQL type states the plain length, varchar(20) or varchar(12), and not four
        // times as much as in the pull and parameter entities.
        EXPECT_EQ(value->sqlType(), wide ? u"varchar(20)" : u"varchar(12)");
        EXPECT_EQ(value->maxLength(), c.length);
        // "null" for both lengths. The split between empty text and nil described above applies to
        // the pull query and the parameters, not to the subscription.
        EXPECT_EQ(value->defaultValue(), u"null");
        EXPECT_EQ(value->defaultKey(), u"PK_USERID");

        const auto parameters = entityOf(c.parameters());
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->id(), c.parametersId);
        // A prefix and a suffix go around the root's table, with no underscore before "sp":
        // kolva_1_0_routes_voq gives co_kolva_1_0_routes_voqsp.
        EXPECT_EQ(parameters->table(), u"co_" + std::u16string(c.table) + u"sp");
        // The group has to be present and empty. The fallback "(none)" makes an absent group fail
        // where a fallback of empty text would hide it.
        EXPECT_EQ(parameters->synchronizationGroup().value_or(u"(none)"), u"");
        // The key here is user_sp, which sets the flag that the surrogate key rows set, so there
        // is one row of parameters per user. SyncpUseridUserDefined starts as false and size_sp as
        // 1.
        expectAttributeList(c.parameters(),
                            {{c.parameterIds[0], u"SyncpUserid", u"string?", sqlType, u"SyncpUserid", c.length, true,
                              u"", spDefault, u"PK_USERID", 0, false, true},
                             {c.parameterIds[1], u"SyncpUseridUserDefined", u"boolean", u"tinyint",
                              u"SyncpUseridUserDefined", -1, false, u"", u"false"},
                             {c.parameterIds[2], u"size_sp", u"int", u"integer", u"size_sp", -1, false, u"", u"1"},
                             {c.parameterIds[3], u"user_sp", u"string", u"varchar(300)", u"user_sp", 300, false, u"",
                              u"null", u"", 0, true}});
        // No finder at all, and _pk is a "string?" where the other entities have "long?", because
        // the key is the user's name and not a number.
        expectOperations(c.parameters(), {{u"refresh", u"void", false, 'o', {}},
                                          {u"_pk", u"string?", false, 'o', {}},
                                          {u"save", u"void", false, 'o', {}}});
    }
}

// Looks at the relationship from both ends. Each end has to name the other's entity and attribute,
// and neither may cascade.
TEST(KolvaAgreementsMetadata, TheConditionsRelationshipCarriesNothingAndHasNoCascadeParent) {
    const auto agreement = entityOf(Agreement::info());
    const auto condition = entityOf(Condition::info());
    // Each side has exactly one relationship. The test stops if that fails, since item 0 of the
    // agreement's list is read below.
    ASSERT_EQ(agreement->relationList()->size(), 1);
    ASSERT_EQ(condition->relationList()->size(), 1);
    // The relationship is fetched by name like any other attribute. The cast gives null if the
    // name is unknown or belongs to a plain attribute, which the assertion after it catches.
    const auto parentEnd =
        std::dynamic_pointer_cast<ZYRRelationshipMetaData>(agreement->getAttribute(u"PDVCOMMTERMSAAEEDWs"));
    ASSERT_TRUE(parentEnd);
    // "none" means that saving or deleting an agreement is not passed on to its conditions by this
    // relationship.
    EXPECT_EQ(parentEnd->cascadeString(), u"none");
    EXPECT_EQ(parentEnd->inverseEntity(), u"PDV_COMM_TERMS_AAEE_DW");
    // The inverse is the relationship attribute PDVAAEEDW, not the foreign key PDVAAEEDWFK, which
    // the other end names separately.
    EXPECT_EQ(parentEnd->inverseAttribute(), u"PDVAAEEDW");
    EXPECT_TRUE(parentEnd->isAssociation());
    EXPECT_FALSE(parentEnd->isCascadeParent());
    // The parent's end is stored in no column. The link is held entirely by the foreign key in the
    // conditions' table.
    EXPECT_FALSE(parentEnd->column());
    // Compares pointers, so the relation list and the lookup by name have to give the same object
    // and not two equal ones.
    EXPECT_EQ(agreement->relationList()->item(0), parentEnd);

    // The end that owns the foreign key. It still has no column itself; the column belongs to the
    // separate attribute PDVAAEEDWFK.
    const auto childEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(condition->getAttribute(u"PDVAAEEDW"));
    ASSERT_TRUE(childEnd);
    EXPECT_EQ(childEnd->cascadeString(), u"none");
    EXPECT_EQ(childEnd->inverseEntity(), u"PDV_AAEE_DW");
    EXPECT_EQ(childEnd->inverseAttribute(), u"PDVCOMMTERMSAAEEDWs");
    EXPECT_EQ(childEnd->fkAttribute(), u"PDVAAEEDWFK");
    // Another comparison of pointers: the relationship has to refer to the very attribute that the
    // entity lists under that name, so the name and the resolved object can't drift apart.
    EXPECT_EQ(childEnd->foreignKey(), condition->getAttribute(u"PDVAAEEDWFK"));
    EXPECT_FALSE(childEnd->isCascadeParent());
    // Follows from the "none" at both ends: with no cascade, the entity has no parent that would
    // carry its changes.
    EXPECT_FALSE(condition->cascadeParent()) << "a condition is no cascade child";
    EXPECT_FALSE(agreement->cascadeParent());
    EXPECT_FALSE(childEnd->column());
}

using KolvaAgreementsLiterals = KolvaFixture;

// Prepares every expected text on the fixture's database. No parameter is bound and nothing is
// executed, so this shows that the statements are accepted there, not that they return the right
// rows. It uses the literals of the case tables, not the texts of the classes; the tests above
// prove the two equal.
TEST_F(KolvaAgreementsLiterals, EveryPastedLiteralPreparesOnTheFile) {
    // One connection serves all the statements and is given back after the loop.
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    // The texts are gathered first and not freed of duplicates. The two finders with one statement
    // are therefore prepared twice and counted twice.
    std::vector<std::u16string> texts;
    for (const EntityCase& e : entities()) {
        for (const auto& each : e.statements)
            texts.emplace_back(each.second);
    }
    for (const CompanionCase& c : companions()) {
        // The pull's findAll text lacks its keyword, so it is added here, just as statementOf does
        // for the roots.
        texts.push_back(u"select " + pullFindAllText(pullTableOf(c.table)));
        // Already a complete statement and therefore passed on as it is.
        texts.push_back(pullFindSubText(pullTableOf(c.table)));
    }
    for (const std::u16string& sql : texts) {
        try {
            // Each statement is closed before the next one is prepared, so no more than one is
            // open on the connection.
            connection->prepareStatement(sql)->close();
            // Reached only if both preparing and closing succeeded, so the counter leaves out
            // every failed text.
            ++prepared;
        } catch (const platform::Exception& error) {
            // Reports the engine's reason together with the SQL and lets the loop go on, so one
            // run lists all the statements that fail.
            ADD_FAILURE() << utf8(error.reason().value_or(u"")) << "\n" << utf8(sql);
        }
    }
    // Comes after the loop, which catches the platform's exceptions itself, so a rejected
    // statement doesn't keep the connection from going back to the pool.
    connection->releaseToPool();
    // The total guards against texts silently dropping out of the tables. The entities give 6 for
    // the agreement, 6 for the conditions, 2 for each of eight others, 3 for the thresholds and 1
    // for the payment forms, which is 32. The eight companions add 2 each, which makes 48. Adding
    // a finder or a root means raising this number.
    EXPECT_EQ(prepared, 48);
}

}  // namespace
}  // namespace kolva::testing::agreementsmetadata
