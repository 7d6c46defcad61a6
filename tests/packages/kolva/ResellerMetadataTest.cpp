// The generated reseller families of KOLVA as the data model shares them with the server: the stored finder texts
// of the reseller, its contact persons, the reseller load control and the reseller types and of their pull
// queries; the reseller's attribute and operation lists with its seven relationships; the contact person's list
// with its parent role; the load control's and the types' records; the companions of both roots. (Every stored
// text is also prepared on a real file by KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/ResellerLoadControl.h"
#include "packages/kolva/ResellerTypes.h"
#include "packages/kolva/Resellers.h"

namespace kolva::testing::reseller_metadata {
namespace {

using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::expectRootLists;
using metadata::FinderText;
using metadata::joinRows;
using metadata::kQuery;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::replicationRows;
using metadata::utf8;

// These are macros because the finder texts below are built by joining adjacent string literals,
// which works with literals only and not with named constants. The 18 columns follow the order of
// the attribute list: a to i, the pending and replication columns, the surrogate key j, then the
// counters and operation lengths. The seven relationships have no column and so do not appear.
#define RESELLER_SELECT                                                                                            \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"pending\",x.\"_pc\",x.\"_rp\"," \
    u"x.\"_rf\",x.\"j\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// A row passes if it is pending, or if no row of the _os table has the same surrogate key. A row
// with pending 0 whose j also stands in kolva_1_0_reseller_os is therefore left out, while the
// same row with pending 1 is kept. The outer parentheses keep the "or" together when a finder adds
// its own "and" condition.
#define RESELLER_FILTER                                                                                              \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"j\" from \"kolva_1_0_reseller_os\" x_os where x_os.\"j\" = " \
    u"x.\"j\"))))"
// Here the surrogate key is column i, because the contact person has eight attributes of its own
// against the reseller's nine. RESELLER1FK stands just before the key, as in the attribute list.
// RESELLER1Valid is missing because it is not stored.
#define CPERSON_SELECT                                                                                        \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\"," \
    u"x.\"RESELLER1FK\",x.\"i\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The same rule as RESELLER_FILTER, with the contact person's own _os table and its key i.
#define CPERSON_FILTER                                                                                       \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"i\" from \"kolva_1_0_reseller_contact_person_os\" x_os " \
    u"where x_os.\"i\" = x.\"i\"))))"
// The text ends in "from " with its space, so a quoted table name must follow directly. The alias
// s is not part of it: findAll adds it after the table name, and findSub gets it from
// FIND_SUB_TAIL.
#define PULL_SELECT u"s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
// Three markers serve the two parameters of findSub, since the user id is tested twice. In SQL, "=
// NULL" is never true, so a null user id can match only through the second branch, where both the
// stored value and the cast marker are null. The cast gives that marker a type, which it would
// otherwise lack beside IS NULL. There is no such branch for username, so a null username matches
// no row.
#define FIND_SUB_TAIL                                                                                 \
    u" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND " \
    u"CAST(? AS varchar(100)) IS NULL))"
// Unlike the other select macros, this one includes the table and the alias, so a finder adds at
// most a WHERE clause. There is no pending filter, as the load control has no pending column.
#define LDCTRL_SELECT u"x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_reseller_ldctrl\" x"

TEST(KolvaResellerMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    // The leading space, the letter case of the keywords and the missing SELECT are part of the
    // expected texts and must not be tidied. findAll and the finders that return lists start with
    // a space and go straight to the columns, while findByPrimaryKey and findSub carry their own
    // select keyword.
    const FinderText cases[] = {
        {ZYR_KOLVARESELLER::info(), u"findAll",
         u" " RESELLER_SELECT u" FROM \"kolva_1_0_reseller\" x where " RESELLER_FILTER},
        {ZYR_KOLVARESELLER::info(), u"findByPrimaryKey",
         u"SELECT " RESELLER_SELECT u" FROM \"kolva_1_0_reseller\" x WHERE " RESELLER_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVARESELLER_pull_pq::info(), u"findAll", u" " PULL_SELECT u"\"kolva_1_0_reseller_pull_pq\" s"},
        {ZYR_KOLVARESELLER_pull_pq::info(), u"findSub",
         u"select " PULL_SELECT u"\"kolva_1_0_reseller_pull_pq\"" FIND_SUB_TAIL},
        {ZYR_KOLVARESELLER_CONTACT_PERSON::info(), u"findAll",
         u" " CPERSON_SELECT u" FROM \"kolva_1_0_reseller_contact_person\" x where " CPERSON_FILTER},
        {ZYR_KOLVARESELLER_CONTACT_PERSON::info(), u"findByBP_NUMBER",
         u" " CPERSON_SELECT u" FROM \"kolva_1_0_reseller_contact_person\" x WHERE " CPERSON_FILTER
         u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVARESELLER_CONTACT_PERSON::info(), u"getRESELLERCONTACTPERSONs_for_RESELLER",
         u" " CPERSON_SELECT u" from \"kolva_1_0_reseller_contact_person\" x where " CPERSON_FILTER
         u" and ( x.\"RESELLER1FK\"=?)"},
        {ZYR_KOLVARESELLER_LDCTRL::info(), u"findAll", u" " LDCTRL_SELECT},
        {ZYR_KOLVARESELLER_LDCTRL::info(), u"findByRESLLER_NUM", u" " LDCTRL_SELECT u" WHERE x.\"a\" = ?"},
        {ZYR_KOLVARESELLER_LDCTRL::info(), u"findByUSERID", u" " LDCTRL_SELECT u" WHERE x.\"b\" = ?"},
        {ZYR_KOLVARESELLER_LDCTRL::info(), u"findByPrimaryKey",
         u"SELECT " LDCTRL_SELECT u" WHERE x.\"a\" = ? AND x.\"b\" = ?"},
        {ZYR_KOLVARESELLER_LDCTRL_pull_pq::info(), u"findAll",
         u" " PULL_SELECT u"\"kolva_1_0_reseller_ldctrl_pull_pq\" s"},
        {ZYR_KOLVARESELLER_LDCTRL_pull_pq::info(), u"findSub",
         u"select " PULL_SELECT u"\"kolva_1_0_reseller_ldctrl_pull_pq\"" FIND_SUB_TAIL},
        {ZYR_KOLVARESELLER_TYPE_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_reseller_type_cust\" x"},
    };
    expectFinderTexts(cases);

    // The single finders: the reseller's by its number, the load control's by number and user (in that order).
    struct Single {
        // A reference is enough, because info() itself returns a reference and the class
        // descriptions are not copied anywhere in these tests.
        const ZYRGeneratedClass& info;
        // The order matters as well as the types, since each type belongs to the marker at the
        // same position in the stored text.
        std::vector<std::u16string_view> types;
    };
    for (const Single& s : {Single{ZYR_KOLVARESELLER::info(), {u"string"}},
                            Single{ZYR_KOLVARESELLER_LDCTRL::info(), {u"string", u"string"}}}) {
        // Without this flag, a class that had lost its findByPrimaryKey would skip every check in
        // the inner loop and still pass.
        bool found = false;
        for (const ZYRGeneratedQuery& query : s.info.queries) {
            if (query.name != u"findByPrimaryKey")
                continue;
            found = true;
            EXPECT_TRUE(query.single) << utf8(s.info.className);
            // The stored parameter types are copied into a vector so that both sides have the same
            // type and compare by length, order and text. The load control needs two strings, for
            // x."a" and x."b".
            EXPECT_EQ(std::vector<std::u16string_view>(query.parameterTypes.begin(), query.parameterTypes.end()),
                      s.types)
                << utf8(s.info.className);
        }
        EXPECT_TRUE(found) << utf8(s.info.className);
    }
    // The cases above expect a findAll text for this class although its query list is empty, so
    // findAll is held apart from that list. Only further finders would show up here.
    EXPECT_TRUE(ZYR_KOLVARESELLER_TYPE_CUST::info().queries.empty()) << "the types have findAll only";
}

// One child relationship of the reseller: the id and name of the attribute, and the entity at the
// other end. Both the attribute test and the operation test build their rows from it, so a change
// here alters the expectations of both.
struct Role {
    int32_t id;
    std::u16string_view name;
    std::u16string_view child;
};
// The order is significant. It fixes the order of the relationship attributes, the order of the
// getter pairs in the operation list, and the positions checked there by number, where the contact
// persons are expected at index 2 and the store addresses at index 6.
const Role kRoles[] = {
    {770, u"RESELLERADDRESSs", u"RESELLER_ADDRESS"},
    {771, u"RESELLERCOMMENTSs", u"RESELLER_COMMENTS"},
    {772, u"RESELLERCONTACTPERSONs", u"RESELLER_CONTACT_PERSON"},
    {773, u"RESELLERLOGISTICDATAs", u"RESELLER_LOGISTIC_DATA"},
    {774, u"RESELLERMANAGERDATAs", u"RESELLER_MANAGER_DATA"},
    {775, u"RESELLERPRESALESDATAs", u"RESELLER_PRESALES_DATA"},
    {776, u"RESELLERSTOREADDRESSs", u"RESELLER_STORE_ADDRESS"},
};

TEST(KolvaResellerMetadata, ResellerAttributesKeyIndexAndRelationships) {
    // Each row gives id, name, type, database type, column and length. The varchar width is four
    // times the length here: NAME has length 40 and varchar(160), EMAIL has 241 and varchar(964).
    // A question mark after the type marks a value that may be null, so RESLLER_NUM is the only
    // one of these nine that must be set.
    std::vector<AttributeRow> rows = {
        {760, u"RESLLER_NUM", u"string", u"varchar(40)", u"a", 10},
        {761, u"NAME", u"string?", u"varchar(160)", u"b", 40},
        {762, u"TAXNUM", u"string?", u"varchar(80)", u"c", 20},
        {763, u"CITY", u"string?", u"varchar(160)", u"d", 40},
        {764, u"POSTAL_CODE", u"string?", u"varchar(40)", u"e", 10},
        {765, u"TYPE", u"string?", u"varchar(80)", u"f", 20},
        {766, u"TEL_NUMBER", u"string?", u"varchar(120)", u"g", 30},
        {767, u"MOB_NUMBER", u"string?", u"varchar(120)", u"h", 30},
        {768, u"EMAIL", u"string?", u"varchar(964)", u"i", 241},
    };
    std::vector<std::u16string> types;
    // Seven texts are added and seven places are reserved, so the vector never reallocates. A
    // reallocation would move the strings, and a text short enough to be stored inside its string
    // object would move with it and leave the row's view dangling.
    types.reserve(std::size(kRoles));  // the rows view these texts
    for (const Role& role : kRoles) {
        types.push_back(std::u16string(role.child) + u"*");
        // A relationship is typed as a list of its child, for example RESELLER_CONTACT_PERSON* for
        // id 772. It has no column and no length, hence nullopt and -1.
        rows.push_back({role.id, role.name, types.back(), u"LONG VARCHAR", std::nullopt, -1});
    }
    // The list is not in id order: the operation attributes 8526 and 8527 come before the
    // surrogate key 769, although 769 fills the gap between EMAIL (768) and the first relationship
    // (770). Sorting these rows by id would break the comparison.
    const std::vector<AttributeRow> system = joinRows({
        replicationRows(),
        operationRows(8526, 8527),
        {{769, u"surrogateKey", u"long", u"decimal(20,0)", u"j", -1}},
        counterRows(),
        operationLengthRows(14958, 14959),
    });
    rows.insert(rows.end(), system.begin(), system.end());
    // This checks the expectation itself before it is compared: 9 own attributes, 7 relationships
    // and 11 system rows, of which one is the surrogate key and ten come from the four helpers.
    ASSERT_EQ(rows.size(), 27u);
    const auto reseller = entityOf(ZYR_KOLVARESELLER::info());
    expectAttributeList(reseller, rows);

    EXPECT_EQ(reseller->id(), 150);
    EXPECT_EQ(reseller->name(), u"RESELLER");
    EXPECT_EQ(reseller->table(), u"kolva_1_0_reseller");
    EXPECT_EQ(reseller->synchronizationGroup(), u"SyncGrpResellerData");
    EXPECT_TRUE(reseller->allowPending());
    EXPECT_FALSE(reseller->isClientOnly());
    EXPECT_TRUE(reseller->superClassDefined());
    ASSERT_EQ(reseller->keyList()->size(), 1);
    // The entity's key is the surrogate key, not the reseller number, even though findByPrimaryKey
    // searches by the number.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(reseller->keyList()->item(0))->ident(), 769);
    ASSERT_EQ(reseller->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(reseller->indexList()->item(0));
    EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex");
    // The index behind findByPrimaryKey covers RESLLER_NUM and is not unique, so the metadata does
    // not itself promise one row for each number.
    EXPECT_FALSE(index->unique());
    ASSERT_EQ(index->attributes()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(),
              u"RESLLER_NUM");
    EXPECT_FALSE(reseller->cascadeParent()) << "the reseller is the root of its details";

    ASSERT_EQ(reseller->relationList()->size(), 7);
    // RESELLER1 is the name under which a child refers back to its reseller, as the contact person
    // test shows from the other side.
    expectRootLists(reseller, std::span<const Role>(kRoles), u"RESELLER1");
}

TEST(KolvaResellerMetadata, ResellerOperationsInIdOrder) {
    // These fourteen rows come before the relationship getters, and the code below relies on that
    // number. The letter gives the kind of operation: c for create, u for update, d for delete and
    // o for the rest. The reseller has no delete operation.
    std::vector<OperationRow> rows = {
        {u"findAll", u"RESELLER*", true, 'o', {}},
        {u"findByPrimaryKey", u"RESELLER", true, 'o', {{u"RESLLER_NUM", u"string"}}},
        {u"UPDATE_RESELLER", u"void", false, 'u', {}},
        {u"CREATE_RESELLER", u"void", false, 'c', {}},
        {u"RESELLER_UPDATE_EMAIL", u"void", false, 'u', {}},
        {u"refresh", u"void", false, 'o', {}},
        {u"_pk", u"long?", false, 'o', {}},
        {u"submitPending", u"void", false, 'o', {}},
        {u"cancelPending", u"void", false, 'o', {}},
        {u"submitPendingOperations", u"void", true, 'o', {}},
        {u"cancelPendingOperations", u"void", true, 'o', {}},
        {u"save", u"void", false, 'o', {}},
        {u"findWithQuery", u"RESELLER*", true, 'o', {kQuery}},
        {u"getSize", u"int", true, 'o', {kQuery}},
    };
    std::vector<std::u16string> names;
    // Each role adds two texts, the getter name and the list type, so fourteen places are needed
    // to keep the earlier views valid.
    names.reserve(2 * std::size(kRoles));  // the rows view these texts
    for (const Role& role : kRoles) {
        names.push_back(u"get" + std::u16string(role.name) + u"FilterBy");
        names.push_back(std::u16string(role.child) + u"*");
        // Both texts were pushed just above, so the second to last is the getter name and the last
        // is the child's list type.
        rows.push_back({names[names.size() - 2], names.back(), false, 'o', {kQuery}});
    }
    std::vector<std::u16string> sizes;
    sizes.reserve(std::size(kRoles));
    // The getters were appended to rows as one block, but the expected order pairs each one with
    // its size operation. The fixed rows are copied first, then the two kinds are interleaved. The
    // 14 here and in the loop must both follow the number of fixed rows.
    std::vector<OperationRow> ordered(rows.begin(), rows.begin() + 14);
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
        sizes.push_back(u"get" + std::u16string(kRoles[i].name) + u"Size");
        // For role i, the filter getter lands at 14 + 2i and the size operation at 15 + 2i. The
        // contact persons (i = 2) thus start at 18, and the last role (i = 6) ends at 27, which
        // gives 28 rows in all.
        ordered.push_back(rows[14 + i]);
        ordered.push_back({sizes.back(), u"int", false, 'o', {kQuery}});
    }
    ASSERT_EQ(ordered.size(), 28u);
    EXPECT_EQ(ordered[18].name, u"getRESELLERCONTACTPERSONsFilterBy");
    EXPECT_EQ(ordered[27].name, u"getRESELLERSTOREADDRESSsSize");
    expectOperations(ZYR_KOLVARESELLER::info(), ordered);
}

TEST(KolvaResellerMetadata, ContactPersonAttributesOperationsAndParentRole) {
    const auto person = entityOf(ZYR_KOLVARESELLER_CONTACT_PERSON::info());
    // The role RESELLER1 (5467) is listed with the person's own attributes, while the surrogate
    // key 5466 comes only after the system rows. The role's type has no star because a person has
    // one reseller. RESELLER1FK may be null, so a row can exist without a parent. RESELLER1Valid
    // carries the column text "none" rather than nullopt, unlike the role itself.
    expectAttributeList(person, joinRows({
                                    {{5458, u"BP_NUMBER", u"string", u"varchar(40)", u"a", 10},
                                     {5459, u"CP_NUMBER", u"string", u"varchar(40)", u"b", 10},
                                     {5460, u"NAME_FIRST", u"string?", u"varchar(160)", u"c", 40},
                                     {5461, u"NAME_LAST", u"string?", u"varchar(160)", u"d", 40},
                                     {5462, u"CP_POSITION", u"string?", u"varchar(80)", u"e", 20},
                                     {5463, u"TEL_NUMBER", u"string?", u"varchar(120)", u"f", 30},
                                     {5464, u"EMAIL", u"string?", u"varchar(964)", u"g", 241},
                                     {5465, u"MOB_NUMBER", u"string?", u"varchar(120)", u"h", 30},
                                     {5467, u"RESELLER1", u"RESELLER", u"LONG VARCHAR", std::nullopt, -1}},
                                    replicationRows(),
                                    operationRows(12143, 12144),
                                    {{12168, u"RESELLER1FK", u"long?", u"decimal(20,0)", u"RESELLER1FK", -1},
                                     {12172, u"RESELLER1Valid", u"boolean", u"tinyint", u"none", -1},
                                     {5466, u"surrogateKey", u"long", u"decimal(20,0)", u"i", -1}},
                                    counterRows(),
                                    operationLengthRows(16111, 16112),
                                }));
    EXPECT_EQ(person->id(), 153);
    EXPECT_EQ(person->name(), u"RESELLER_CONTACT_PERSON");
    EXPECT_EQ(person->table(), u"kolva_1_0_reseller_contact_person");
    EXPECT_EQ(person->synchronizationGroup(), u"SyncGrpResellerData");
    EXPECT_TRUE(person->allowPending());
    EXPECT_FALSE(person->isClientOnly());
    ASSERT_EQ(person->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(person->indexList()->item(0));
    // The index bears the name of the foreign key column, which
    // getRESELLERCONTACTPERSONs_for_RESELLER filters by. It is not unique, since many persons can
    // share one reseller.
    EXPECT_EQ(index->name(), u"RESELLER1FK");
    EXPECT_FALSE(index->unique());

    // The role to the reseller: no column, its flag not stored, the cascade parent of the row.
    ASSERT_EQ(person->relationList()->size(), 1);
    const auto role = person->getRelation(u"RESELLER1");
    ASSERT_TRUE(role);
    EXPECT_FALSE(role->column()) << "the role has no column";
    EXPECT_EQ(role->cascadeString(), u"none");
    EXPECT_EQ(role->inverseEntity(), u"RESELLER");
    // This must match the name of role 772 in kRoles, so that the two ends of the relationship
    // point at each other.
    EXPECT_EQ(role->inverseAttribute(), u"RESELLERCONTACTPERSONs");
    // The empty fallback turns a missing attribute name into an ordinary failed comparison.
    EXPECT_EQ(role->fkAttribute().value_or(u""), u"RESELLER1FK");
    ASSERT_TRUE(role->foreignKey());
    // The role resolves to the attribute listed above as 12168, which is the one that holds the
    // parent's key in the row.
    EXPECT_EQ(role->foreignKey()->ident(), 12168);
    EXPECT_TRUE(role->isCascadeParent());
    // The same object is expected, not just an equal one. The reseller has no cascade parent, so
    // the chain ends there.
    EXPECT_EQ(person->cascadeParent(), role);
    // The attribute list above is what requires RESELLER1Valid to exist. This loop only looks at
    // its persistence.
    for (int32_t i = 0; i < person->attributes()->size(); ++i) {
        const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(person->attributes()->item(i));
        if (a->name() == u"RESELLER1Valid") {
            EXPECT_FALSE(a->isPersistent()) << "held in the object only";
        }
    }

    // findAll has a stored text for this class but is not among its operations. There are no
    // relationship getters either, because the person's only role leads to its parent.
    expectOperations(ZYR_KOLVARESELLER_CONTACT_PERSON::info(),
                     {
                         {u"findByBP_NUMBER", u"RESELLER_CONTACT_PERSON*", true, 'o', {{u"BP_NUMBER", u"string"}}},
                         {u"RESELLER_CREATE_CPERSON", u"void", false, 'c', {}},
                         {u"RESELLER_UPDATE_CPERSON", u"void", false, 'u', {}},
                         {u"RESELLER_DELETE_CPERSON", u"void", false, 'd', {}},
                         {u"getRESELLERCONTACTPERSONs_for_RESELLER", u"RESELLER_CONTACT_PERSON*", true, 'o',
                          {{u"surrogateKey", u"long?"}}},
                         {u"refresh", u"void", false, 'o', {}},
                         {u"_pk", u"long?", false, 'o', {}},
                         {u"submitPending", u"void", false, 'o', {}},
                         {u"cancelPending", u"void", false, 'o', {}},
                         {u"submitPendingOperations", u"void", true, 'o', {}},
                         {u"cancelPendingOperations", u"void", true, 'o', {}},
                         {u"save", u"void", false, 'o', {}},
                         {u"findWithQuery", u"RESELLER_CONTACT_PERSON*", true, 'o', {kQuery}},
                         {u"getSize", u"int", true, 'o', {kQuery}},
                     });
}

TEST(KolvaResellerMetadata, LoadControlAndTypesRecords) {
    const auto control = entityOf(ZYR_KOLVARESELLER_LDCTRL::info());
    // There are no replication, operation or counter rows here, which fits an entity that does not
    // allow pending changes and whose finder texts have no pending filter.
    expectAttributeList(control, {{3595, u"RESLLER_NUM", u"string", u"varchar(40)", u"a", 10},
                                  {3596, u"USERID", u"string", u"varchar(48)", u"b", 12},
                                  {3597, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}});
    EXPECT_EQ(control->id(), 154);
    EXPECT_EQ(control->name(), u"RESELLER_LDCTRL");
    EXPECT_EQ(control->table(), u"kolva_1_0_reseller_ldctrl");
    EXPECT_EQ(control->synchronizationGroup(), u"SyncGrpResellerLoadCtrl");
    EXPECT_FALSE(control->allowPending());
    EXPECT_TRUE(control->isClientOnly());
    // The relation list may be null for an entity without relationships, and null counts as empty
    // here. The index list of the types is treated the same way below.
    EXPECT_EQ(control->relationList() ? control->relationList()->size() : 0, 0);
    ASSERT_EQ(control->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(control->indexList()->item(0));
    EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex");
    EXPECT_FALSE(index->unique());
    // The index holds the number first and the user second, in the order in which findByPrimaryKey
    // tests a and b.
    ASSERT_EQ(index->attributes()->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(),
              u"RESLLER_NUM");
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(1))->name(), u"USERID");
    // There is no save, submitPending or cancelPending, and no create, update or delete: apart
    // from refresh, these operations only read.
    expectOperations(ZYR_KOLVARESELLER_LDCTRL::info(),
                     {
                         {u"findAll", u"RESELLER_LDCTRL*", true, 'o', {}},
                         {u"findByRESLLER_NUM", u"RESELLER_LDCTRL*", true, 'o', {{u"RESLLER_NUM", u"string"}}},
                         {u"findByUSERID", u"RESELLER_LDCTRL*", true, 'o', {{u"USERID", u"string"}}},
                         {u"findByPrimaryKey", u"RESELLER_LDCTRL", true, 'o',
                          {{u"RESLLER_NUM", u"string"}, {u"USERID", u"string"}}},
                         {u"refresh", u"void", false, 'o', {}},
                         {u"_pk", u"long?", false, 'o', {}},
                         {u"findWithQuery", u"RESELLER_LDCTRL*", true, 'o', {kQuery}},
                         {u"getSize", u"int", true, 'o', {kQuery}},
                     });

    const auto types = entityOf(ZYR_KOLVARESELLER_TYPE_CUST::info());
    expectAttributeList(types, {{3631, u"RESELLER_TYPE", u"string", u"varchar(12)", u"a", 3},
                                {3632, u"TYPE_DESC", u"string", u"varchar(80)", u"b", 20},
                                {3633, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}});
    EXPECT_EQ(types->id(), 160);
    EXPECT_EQ(types->name(), u"RESELLER_TYPE_CUST");
    EXPECT_EQ(types->table(), u"kolva_1_0_reseller_type_cust");
    EXPECT_EQ(types->synchronizationGroup(), u"SyncGrpCustData");
    EXPECT_FALSE(types->allowPending());
    EXPECT_TRUE(types->isClientOnly());
    EXPECT_EQ(types->indexList() ? types->indexList()->size() : 0, 0) << "no index";
    expectOperations(ZYR_KOLVARESELLER_TYPE_CUST::info(),
                     {
                         {u"findAll", u"RESELLER_TYPE_CUST*", true, 'o', {}},
                         {u"refresh", u"void", false, 'o', {}},
                         {u"_pk", u"long?", false, 'o', {}},
                         {u"findWithQuery", u"RESELLER_TYPE_CUST*", true, 'o', {kQuery}},
                         {u"getSize", u"int", true, 'o', {kQuery}},
                     });
    // For a class with a subscription this pointer leads to its pull query class, as the
    // companions test checks for the other two roots.
    EXPECT_EQ(ZYR_KOLVARESELLER_TYPE_CUST::info().pullQuery, nullptr) << "the types have no subscription";
}

TEST(KolvaResellerMetadata, CompanionsOfBothRoots) {
    struct Root {
        // The functions are stored rather than their results, and each is called where the loop
        // needs it. As they return references, the results can also be compared by address.
        const ZYRGeneratedClass& (*root)();
        const ZYRGeneratedClass& (*pullQuery)();
        const ZYRGeneratedClass& (*subscription)();
        const ZYRGeneratedClass& (*parameters)();
        std::u16string_view name;
        int32_t pullId;
        int32_t pullIds[4];  // username, remoteId, SyncpUseridParam, id
        int32_t subscriptionId;
        int32_t parametersId;
        // As with the pull ids, the order is that of the attribute list and not numeric: 6136 for
        // size_sp comes before 6135 for user_sp.
        int32_t parameterIds[4];  // SyncpUserid, SyncpUseridUserDefined, size_sp, user_sp
        std::u16string_view parametersTable;
    };
    const Root roots[] = {
        {&ZYR_KOLVARESELLER::info, &ZYR_KOLVARESELLER_pull_pq::info, &ZYR_KOLVARESELLERSubscription::info,
         &ZYR_KOLVARESELLERSynchronizationParameters::info, u"RESELLER", 161, {6146, 6147, 6150, 6145}, 6131, 185,
         {6133, 6134, 6136, 6135}, u"co_kolva_1_0_resellersp"},
        {&ZYR_KOLVARESELLER_LDCTRL::info, &ZYR_KOLVARESELLER_LDCTRL_pull_pq::info,
         &ZYR_KOLVARESELLER_LDCTRLSubscription::info, &ZYR_KOLVARESELLER_LDCTRLSynchronizationParameters::info,
         u"RESELLER_LDCTRL", 155, {7737, 7738, 7741, 7736}, 7722, 228, {7724, 7725, 7727, 7726},
         u"co_kolva_1_0_reseller_ldctrlsp"},
    };
    for (const Root& r : roots) {
        // A string is needed because a string_view cannot be joined to a literal with +.
        const std::u16string name(r.name);
        const std::string where = utf8(name);
        // The addresses are compared, so the root must refer to the very object that the
        // companion's info() returns and not to a copy with equal contents.
        EXPECT_EQ(r.root().pullQuery, &r.pullQuery()) << where;
        EXPECT_EQ(r.root().subscription, &r.subscription()) << where;
        EXPECT_EQ(r.root().synchronizationParametersName, name + u"SynchronizationParameters") << where;

        const auto pq = entityOf(r.pullQuery());
        ASSERT_TRUE(pq) << where;
        EXPECT_EQ(pq->id(), r.pullId) << where;
        EXPECT_EQ(pq->name(), name + u"_pull_pq") << where;
        // The choice knows two roots only: RESELLER gives kolva_1_0_reseller_pull_pq and any other
        // name gives the load control's table. A third root would need its own case here.
        EXPECT_EQ(pq->table(), u"kolva_1_0_" + std::u16string(name == u"RESELLER" ? u"reseller" : u"reseller_ldctrl") +
                                   u"_pull_pq")
            << where;
        EXPECT_EQ(pq->synchronizationGroup(), u"unsubscribe") << where;
        EXPECT_TRUE(pq->isClientOnly()) << where;
        // id is listed last although its id is the lowest.
        expectAttributeList(
            pq, {{r.pullIds[0], u"username", u"string?", u"varchar(300)", u"username", 300},
                 {r.pullIds[1], u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300},
                 {r.pullIds[2], u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt,
                  u"", u"null", u"PK_USERID"},
                 {r.pullIds[3], u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}});
        ASSERT_EQ(pq->indexList()->size(), 2) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pq->indexList()->item(0))->name(), u"remoteId");
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pq->indexList()->item(1))->name(), u"param_pull_index");
        // The joined type names are temporaries that live until the end of this call. The rows
        // only view them, so moving the list into a variable would leave those views dangling.
        // findSub returns one object or none, hence the question mark in place of the star.
        expectOperations(r.pullQuery(), {{u"findAll", name + u"_pull_pq*", true, 'o', {}},
                                         {u"findSub", name + u"_pull_pq?", true, 'o',
                                          {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                                         {u"refresh", u"void", false, 'o', {}},
                                         {u"_pk", u"long?", false, 'o', {}},
                                         {u"save", u"void", false, 'o', {}}});

        // The metadata is fetched directly and not through entityOf, because a subscription is not
        // an entity. Its one attribute has an empty column name and the width 12, while the pull
        // query stores the same user id as varchar(48).
        const auto subscription = objectlayer::generated::metaData(r.subscription());
        ASSERT_TRUE(subscription) << where;
        EXPECT_EQ(subscription->name(), name + u"Subscription");
        EXPECT_FALSE(subscription->isEntity()) << where;
        expectAttributeList(subscription, {{r.subscriptionId, u"SyncpUserid", u"string?", u"varchar(12)", u"", 12,
                                            std::nullopt, u"", u"null", u"PK_USERID"}});

        const auto sp = entityOf(r.parameters());
        ASSERT_TRUE(sp) << where;
        EXPECT_EQ(sp->id(), r.parametersId) << where;
        EXPECT_EQ(sp->name(), name + u"SynchronizationParameters");
        EXPECT_EQ(sp->table(), r.parametersTable) << where;
        EXPECT_EQ(sp->synchronizationGroup(), u"") << where;
        // For SyncpUserid the text "(absent)" is expected where the pull query and the
        // subscription have "null", so the two cases must stay distinct.
        expectAttributeList(
            sp, {{r.parameterIds[0], u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt,
                  u"", u"(absent)", u"PK_USERID"},
                 {r.parameterIds[1], u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1,
                  std::nullopt, u"", u"false"},
                 {r.parameterIds[2], u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"},
                 {r.parameterIds[3], u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}});
        // The key is a string here and not a long, which fits a list without a surrogate key.
        expectOperations(r.parameters(), {{u"refresh", u"void", false, 'o', {}},
                                          {u"_pk", u"string?", false, 'o', {}},
                                          {u"save", u"void", false, 'o', {}}});
    }
}

}  // namespace
}  // namespace kolva::testing::reseller_metadata
