// The twelve customizing tables of KOLVA that classify points of sale (sales fronts and channels, reasons and
// periodicities, segmentation values, the category hierarchies, materials and authorisations) as the data model
// shares them with the server: every stored finder text, the parameters the finders bind, the attribute lists in
// order, the entity records with their one index, and the operation lists in id order, including the lists that
// leave out "findAll" or "findByPrimaryKey" although the class answers them. (Every stored text is also prepared on
// a real file by KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "packages/kolva/PdvCustomizing.h"

namespace kolva::testing::customizing_metadata {
namespace {

using metadata::AttributeRow;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderShape;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderText;
using metadata::kQuery;
using metadata::OperationRow;
using metadata::utf8;

using Fronts = ZYR_KOLVAFRENTE_VENTAS_CUST;
using Channels = ZYR_KOLVAHORECA_CHANNEL_CUST;
using FrontCategories = ZYR_KOLVAFRENTES_CUST;
using Reasons = ZYR_KOLVAMOTIVOS_CUST;
using Periodicities = ZYR_KOLVATEMPORALIDAD_CUST;
using SegmentValues = ZYR_KOLVACRM_SEG_ATTRIB_CUST;
using Own = ZYR_KOLVACATHIER_OWN_CUST;
using CompFormat = ZYR_KOLVACATHIER_COMP_FORMAT_CUST;
using CompMat = ZYR_KOLVACATHIER_COMP_MAT_CUST;
using Materials = ZYR_KOLVAMATERIAL_CUST;
using OrderAuth = ZYR_KOLVACRMDORD_AUTH_CUST;
using FieldAuth = ZYR_KOLVASEG_ATTRIB_AUTH_CUST;

// Macros instead of constants, because neighbouring string literals join only at compile time and
// a string_view cannot be joined that way. The nine columns "a" to "i" stand for the nine
// attributes of CATHIER_OWN_CUST in tables(), so a column added there has to be added here too.
#define OWN_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\""
// Starts with a space, since OWN_SELECT ends directly on its last column, and ends on the alias
// without one. Whatever follows must therefore bring its own space, as u" WHERE ..." and u" ORDER
// BY ..." do below.
#define OWN_FROM u" FROM \"kolva_1_0_cathier_own_cust\" x"

// Two passes over the finders: first the stored text of each, then for a selection of them whether
// they give one row or a list and what they bind.
TEST(KolvaCustomizingMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    // List finders are stored without the word SELECT and with a leading space that belongs to the
    // text; finders for one row carry the full SELECT. Column letters follow the attribute order
    // in tables(): for CATHIER_OWN_CUST "e" is CATEGORY_ID, "f" CONTAINER_ID, "g" SEGMENT_ID and
    // "h" MARK_ID, which is why findByMarkId filters on "h" and findByPrimaryKey on "e" rather
    // than on "a". The two competitor tables have CATEGORY_ID in third place, so their primary key
    // finder filters on "c".
    const FinderText cases[] = {
        {Fronts::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frente_ventas_cust\" x"},
        {Fronts::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frente_ventas_cust\" x WHERE x.\"a\" = ?"},
        {Channels::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_horeca_channel_cust\" x"},
        {Channels::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_horeca_channel_cust\" x WHERE x.\"a\" = ?"},
        {FrontCategories::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frentes_cust\" x"},
        {FrontCategories::info(), u"findByCATEGORY",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frentes_cust\" x WHERE x.\"a\" = ?"},
        {FrontCategories::info(), u"findByFRENTE",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frentes_cust\" x WHERE x.\"b\" = ?"},
        {FrontCategories::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_frentes_cust\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
        {Reasons::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_motivos_cust\" x"},
        {Reasons::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_motivos_cust\" x WHERE x.\"a\" = ?"},
        {Periodicities::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_temporalidad_cust\" x"},
        {Periodicities::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_temporalidad_cust\" x WHERE x.\"a\" = ?"},
        {SegmentValues::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_crm_seg_attrib_cust\" x"},
        {SegmentValues::info(), u"findBySEG_NAME",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_crm_seg_attrib_cust\" x WHERE x.\"a\" = ?"},
        {SegmentValues::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_crm_seg_attrib_cust\" x WHERE x.\"a\" = ? AND "
         u"x.\"b\" = ?"},
        {Own::info(), u"findAll", u" " OWN_SELECT OWN_FROM},
        {Own::info(), u"findByPrimaryKey", u"SELECT " OWN_SELECT OWN_FROM u" WHERE x.\"e\" = ?"},
        {Own::info(), u"getContainers", u" " OWN_SELECT OWN_FROM u" ORDER BY x.\"a\""},
        {Own::info(), u"getSegments", u" " OWN_SELECT OWN_FROM u" WHERE x.\"a\" = ? ORDER BY x.\"b\""},
        {Own::info(), u"getMarks", u" " OWN_SELECT OWN_FROM u" WHERE x.\"a\" = ? AND x.\"b\" = ? ORDER BY x.\"c\""},
        {Own::info(), u"getFormats",
         u" " OWN_SELECT OWN_FROM u" WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? ORDER BY x.\"d\""},
        {Own::info(), u"getCategoryId",
         u"SELECT " OWN_SELECT OWN_FROM u" WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? AND x.\"d\" = ?"},
        {Own::info(), u"findByMarkId", u"SELECT " OWN_SELECT OWN_FROM u" WHERE x.\"h\" = ?"},
        {Own::info(), u"findByContainerId", u"SELECT " OWN_SELECT OWN_FROM u" WHERE x.\"f\" = ?"},
        {Own::info(), u"findBySegmentId", u"SELECT " OWN_SELECT OWN_FROM u" WHERE x.\"g\" = ?"},
        {CompFormat::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_format_cust\" x"},
        {CompFormat::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_format_cust\" x WHERE x.\"c\" = ?"},
        {CompFormat::info(), u"getContainers",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_format_cust\" x ORDER BY x.\"a\""},
        {CompFormat::info(), u"getFormats",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_format_cust\" x WHERE x.\"a\" = ? ORDER BY "
         u"x.\"b\""},
        {CompFormat::info(), u"getCategoryId",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_format_cust\" x WHERE x.\"a\" = ? AND "
         u"x.\"b\" = ?"},
        {CompMat::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_mat_cust\" x"},
        {CompMat::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_mat_cust\" x WHERE x.\"c\" = ?"},
        {CompMat::info(), u"getSegments",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_mat_cust\" x ORDER BY x.\"a\""},
        {CompMat::info(), u"getMarks",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_mat_cust\" x WHERE x.\"a\" = ? ORDER BY "
         u"x.\"b\""},
        {CompMat::info(), u"getCategoryId",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_cathier_comp_mat_cust\" x WHERE x.\"a\" = ? AND "
         u"x.\"b\" = ?"},
        {Materials::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_material_cust\" x"},
        {Materials::info(), u"findByProductId",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_material_cust\" x WHERE x.\"a\" = ?"},
        {Materials::info(), u"findByCategoryId",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_material_cust\" x WHERE x.\"e\" = ?"},
        {OrderAuth::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_crmdord_auth_cust\" x"},
        {OrderAuth::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_crmdord_auth_cust\" x WHERE x.\"a\" = ? AND "
         u"x.\"b\" = ?"},
        {FieldAuth::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_seg_attrib_auth_cust\" x"},
        {FieldAuth::info(), u"findByCARACTERISTICA",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_seg_attrib_auth_cust\" x WHERE x.\"a\" = ?"},
        {FieldAuth::info(), u"findByFRENTE",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_seg_attrib_auth_cust\" x WHERE x.\"b\" = ?"},
        {FieldAuth::info(), u"findByRLTYP",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_seg_attrib_auth_cust\" x WHERE x.\"c\" = ?"},
        {FieldAuth::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\" FROM \"kolva_1_0_seg_attrib_auth_cust\" x WHERE x.\"a\" = ? "
         u"AND x.\"b\" = ? AND x.\"c\" = ?"},
    };
    // All texts go over in one call, so a further finder needs no more than another row above.
    expectFinderTexts(cases);

    // Which finders give one row and how many texts they bind; the level lists of the hierarchies bind what comes
    // before their skip and take, getContainers and the competitor getSegments nothing at all.
    struct Query {
        // Bound to the object that info() returns, so nothing is copied; info() already runs while
        // the array below is built.
        const ZYRGeneratedClass& info;
        std::u16string_view name;
        // True goes with a text that starts with SELECT, false with one that starts with a space;
        // a row here has to agree with the finder's text above.
        bool single;
        // Equals the number of question marks in the finder's text: getFormats of CATHIER_OWN_CUST
        // filters on "a", "b" and "c", hence 3.
        std::size_t strings;
    };
    // A selection, not the full set: the findAll finders have no row, and tables whose finders
    // repeat a shape already covered, such as HORECA_CHANNEL_CUST, are left out.
    const Query queries[] = {
        {Fronts::info(), u"findByPrimaryKey", true, 1},
        {FrontCategories::info(), u"findByCATEGORY", false, 1},
        {FrontCategories::info(), u"findByPrimaryKey", true, 2},
        {SegmentValues::info(), u"findBySEG_NAME", false, 1},
        {SegmentValues::info(), u"findByPrimaryKey", true, 2},
        {Own::info(), u"getContainers", false, 0},
        {Own::info(), u"getSegments", false, 1},
        {Own::info(), u"getMarks", false, 2},
        {Own::info(), u"getFormats", false, 3},
        {Own::info(), u"getCategoryId", true, 4},
        {Own::info(), u"findByMarkId", true, 1},
        {Own::info(), u"findBySegmentId", true, 1},
        {CompFormat::info(), u"getContainers", false, 0},
        {CompFormat::info(), u"getCategoryId", true, 2},
        {CompMat::info(), u"getSegments", false, 0},
        {CompMat::info(), u"getMarks", false, 1},
        {Materials::info(), u"findByProductId", true, 1},
        {Materials::info(), u"findByCategoryId", false, 1},
        {OrderAuth::info(), u"findByPrimaryKey", true, 2},
        {FieldAuth::info(), u"findByRLTYP", false, 1},
        {FieldAuth::info(), u"findByPrimaryKey", true, 3},
    };
    // By reference, so the rows are read in place.
    for (const Query& q : queries) {
        // A fatal assertion inside a helper only leaves the helper; the macro is what ends the
        // test here as well, so later queries do not run after one has failed that way. The
        // parameter list is the word "string" repeated q.strings times, which is enough because
        // these finders bind nothing but strings: 3 gives three entries, 0 an empty list.
        ASSERT_NO_FATAL_FAILURE(
            expectFinderShape({q.info, q.name, q.single, std::vector<std::u16string_view>(q.strings, u"string")}));
    }
}

// A text attribute of these tables: not nullable, its column four bytes a character.
AttributeRow text(int32_t id, std::u16string_view name, std::u16string_view sqlType, std::u16string_view column,
                  int32_t length) {
    // The values are positional and must keep the field order of AttributeRow. Nothing is
    // calculated: the caller gives both the column type and the length, and the two have to agree,
    // as in varchar(8) with 2 or varchar(324) with 81. The u"null" is the four-letter text,
    // different from the empty strings beside it.
    return {id, name, u"string", sqlType, column, length, false, u"", u"null", u"", 0, false, false};
}
// The technical key that closes the attribute list of each table, so its column letter is the last
// one and its id follows that of the last text attribute. The length is -1 because a decimal
// column has no character count. The 1 and the true near the end, where text() has 0 and false,
// also set it apart from an ordinary attribute.
AttributeRow surrogate(int32_t id, std::u16string_view column) {
    return {id, u"surrogateKey", u"long", u"decimal(20,0)", column, -1, false, u"", u"null", u"", 1, true, false};
}

// The expected values of one class; the entity test below walks through these rows and compares
// each with the live metadata.
struct Table {
    // The address of the static function, not its result: building the rows touches no metadata,
    // and info() is called only when the loop reaches the row.
    const ZYRGeneratedClass& (*info)();
    // The id of the entity within the model. The rows are not sorted by it, and it has no link to
    // the attribute ids.
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    // In column order, so the first entry is column "a", the second "b" and so on, with
    // surrogateKey last.
    std::vector<AttributeRow> attributes;
    // Attribute names, not column letters, in index order. They are the attributes that
    // findByPrimaryKey filters on: CATEGORY_ID here for CATHIER_OWN_CUST is the x."e" of its
    // finder text.
    std::vector<std::u16string_view> index;  // findByPrimaryKeyIndex; empty: no index at all
};

// Builds a new vector at each call. The views inside stay valid after the return because they
// point at string literals, which live as long as the program; a view of a temporary string would
// not.
std::vector<Table> tables() {
    // Within a row the attribute ids run on without a gap, for example 1808, 1809 and 1810 for
    // FRENTE_VENTAS_CUST. A new attribute in front of surrogateKey moves the key to the next
    // letter, so the finder texts in the first test change along with the row.
    return {
        {&Fronts::info, 51, u"FRENTE_VENTAS_CUST", u"kolva_1_0_frente_ventas_cust",
         {text(1808, u"FRENTE_COD", u"varchar(8)", u"a", 2), text(1809, u"FRENTE_DESC", u"varchar(80)", u"b", 20),
          surrogate(1810, u"c")},
         {u"FRENTE_COD"}},
        {&Channels::info, 52, u"HORECA_CHANNEL_CUST", u"kolva_1_0_horeca_channel_cust",
         {text(1832, u"HORECA_COD", u"varchar(8)", u"a", 2), text(1833, u"HORECA_DESC", u"varchar(80)", u"b", 20),
          surrogate(1834, u"c")},
         {u"HORECA_COD"}},
        {&FrontCategories::info, 50, u"FRENTES_CUST", u"kolva_1_0_frentes_cust",
         {text(1783, u"CATEGORY", u"varchar(12)", u"a", 3), text(1784, u"FRENTE", u"varchar(8)", u"b", 2),
          surrogate(1785, u"c")},
         {u"CATEGORY", u"FRENTE"}},
        {&Reasons::info, 56, u"MOTIVOS_CUST", u"kolva_1_0_motivos_cust",
         {text(592, u"CATEGORY", u"varchar(12)", u"a", 3), text(593, u"DESCRIPTION", u"varchar(80)", u"b", 20),
          text(594, u"VALIDACION_BI", u"varchar(4)", u"c", 1), surrogate(595, u"d")},
         {u"CATEGORY"}},
        {&Periodicities::info, 177, u"TEMPORALIDAD_CUST", u"kolva_1_0_temporalidad_cust",
         {text(3798, u"VALUE", u"varchar(40)", u"a", 10), text(3799, u"TEXTO", u"varchar(240)", u"b", 60),
          surrogate(3800, u"c")},
         {u"VALUE"}},
        {&SegmentValues::info, 34, u"CRM_SEG_ATTRIB_CUST", u"kolva_1_0_crm_seg_attrib_cust",
         {text(1544, u"SEG_NAME", u"varchar(120)", u"a", 30), text(1545, u"SEG_VALUE", u"varchar(120)", u"b", 30),
          text(1546, u"SEG_TEXT", u"varchar(120)", u"c", 30), surrogate(1547, u"d")},
         {u"SEG_NAME", u"SEG_VALUE"}},
        {&Own::info, 30, u"CATHIER_OWN_CUST", u"kolva_1_0_cathier_own_cust",
         {text(1382, u"CONTAINER", u"varchar(320)", u"a", 80), text(1383, u"SEGMENT", u"varchar(320)", u"b", 80),
          text(1384, u"MARK", u"varchar(320)", u"c", 80), text(1385, u"CAT_FORMAT", u"varchar(320)", u"d", 80),
          text(1386, u"CATEGORY_ID", u"varchar(80)", u"e", 20), text(1387, u"CONTAINER_ID", u"varchar(80)", u"f", 20),
          text(1388, u"SEGMENT_ID", u"varchar(80)", u"g", 20), text(1389, u"MARK_ID", u"varchar(80)", u"h", 20),
          surrogate(1390, u"i")},
         {u"CATEGORY_ID"}},
        {&CompFormat::info, 28, u"CATHIER_COMP_FORMAT_CUST", u"kolva_1_0_cathier_comp_format_cust",
         {text(1314, u"CONTAINER", u"varchar(320)", u"a", 80), text(1315, u"CAT_FORMAT", u"varchar(320)", u"b", 80),
          text(1316, u"CATEGORY_ID", u"varchar(80)", u"c", 20), surrogate(1317, u"d")},
         {u"CATEGORY_ID"}},
        {&CompMat::info, 29, u"CATHIER_COMP_MAT_CUST", u"kolva_1_0_cathier_comp_mat_cust",
         {text(1348, u"SEGMENT", u"varchar(320)", u"a", 80), text(1349, u"MARK", u"varchar(320)", u"b", 80),
          text(1350, u"CATEGORY_ID", u"varchar(80)", u"c", 20), surrogate(1351, u"d")},
         {u"CATEGORY_ID"}},
        {&Materials::info, 55, u"MATERIAL_CUST", u"kolva_1_0_material_cust",
         {text(1856, u"PRODUCT_ID", u"varchar(160)", u"a", 40), text(1857, u"PRODUCT_DESC", u"varchar(160)", u"b", 40),
          text(1858, u"UMEASURE", u"varchar(12)", u"c", 3), text(1859, u"UMEASURE_DESC", u"varchar(120)", u"d", 30),
          text(1860, u"CATEGORY_ID", u"varchar(80)", u"e", 20), surrogate(1861, u"f")},
         {}},
        {&OrderAuth::info, 33, u"CRMDORD_AUTH_CUST", u"kolva_1_0_crmdord_auth_cust",
         {text(1518, u"CRMD_PROC_TYPE", u"varchar(16)", u"a", 4), text(1519, u"CATEGORY", u"varchar(12)", u"b", 3),
          text(1520, u"GC_AUTH", u"varchar(8)", u"c", 2), text(1521, u"GA_AUTH", u"varchar(8)", u"d", 2),
          surrogate(1522, u"e")},
         {u"CRMD_PROC_TYPE", u"CATEGORY"}},
        {&FieldAuth::info, 166, u"SEG_ATTRIB_AUTH_CUST", u"kolva_1_0_seg_attrib_auth_cust",
         {text(3676, u"CARACTERISTICA", u"varchar(324)", u"a", 81), text(3677, u"FRENTE", u"varchar(8)", u"b", 2),
          text(3678, u"RLTYP", u"varchar(24)", u"c", 6), text(3679, u"AUTORIZACION", u"varchar(8)", u"d", 2),
          surrogate(3680, u"e")},
         {u"CARACTERISTICA", u"FRENTE", u"RLTYP"}},
    };
}

// Compares the entity record, the attributes, the key and the index of each table in one loop. An
// ASSERT that fails ends the whole test, so the tables after it stay unchecked, while a failed
// EXPECT lets the loop go on.
TEST(KolvaCustomizingMetadata, EntitiesAttributesAndTheirOneIndex) {
    // The vector is a temporary, but the range-based for keeps it alive until the loop ends, so t
    // stays a valid reference.
    for (const Table& t : tables()) {
        // The twelve tables share the same assertion lines, so the name has to go into the message
        // to tell which table failed.
        const std::string what = utf8(t.name);
        const auto entity = entityOf(t.info());
        // Has to be fatal: the next lines dereference entity.
        ASSERT_TRUE(entity) << what;
        EXPECT_EQ(entity->id(), t.id) << what;
        EXPECT_EQ(entity->name(), t.name);
        EXPECT_EQ(entity->table(), t.table) << what;
        // This value and the flags below are the same for all twelve tables, so they stand here as
        // literals and not as fields of Table.
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpCustData") << what;
        EXPECT_FALSE(entity->allowPending()) << what;
        EXPECT_TRUE(entity->isClientOnly()) << what;
        EXPECT_TRUE(entity->superClassDefined()) << what;
        EXPECT_EQ(entity->relationList()->size(), 0) << what;
        EXPECT_FALSE(entity->cascadeParent()) << what;
        expectAttributeList(t.info(), t.attributes);
        // Checked fatally before item(0) is read. The entity has a single key attribute even where
        // the business key has two or three parts.
        ASSERT_EQ(entity->keyList()->size(), 1) << what;
        // The key is the technical surrogateKey, not the attributes named in findByPrimaryKey;
        // those appear only in the index further down. List items need the cast before name() can
        // be read.
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey")
            << what;

        // Applies to MATERIAL_CUST, the one row with an empty list; it has no findByPrimaryKey
        // either. The continue is needed because the checks below demand exactly one index.
        if (t.index.empty()) {
            EXPECT_EQ(entity->indexList()->size(), 0) << what << ": no business key, no index";
            continue;
        }
        // Fatal, because item(0) is read on the next line.
        ASSERT_EQ(entity->indexList()->size(), 1) << what;
        const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
        EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex") << what;
        // The index itself does not enforce one row per business key, although findByPrimaryKey is
        // a finder for a single row.
        EXPECT_FALSE(index->unique()) << what;
        // Owns its strings: value_or returns a temporary, and a view of it would dangle after the
        // push_back.
        std::vector<std::u16string> members;
        for (int32_t m = 0; m < index->attributes()->size(); ++m)
            members.push_back(
                std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(m))->name().value_or(u""));
        // The expected views are turned into strings so that both sides have the same type. Vector
        // equality checks count and order too: FRENTE before CATEGORY would fail for FRENTES_CUST,
        // whose index is CATEGORY, then FRENTE.
        EXPECT_EQ(members, std::vector<std::u16string>(t.index.begin(), t.index.end())) << what;
    }
}

// The model's own operations followed by the local kind's refresh, _pk, findWithQuery and getSize.
std::vector<OperationRow> withTail(std::vector<OperationRow> own, std::u16string_view list) {
    // The same four records for each class, apart from the result type of findWithQuery, which is
    // the class's own list type and therefore comes in as a parameter. refresh and _pk carry false
    // where findWithQuery, getSize and the finders carry true.
    const std::vector<OperationRow> tail = {
        {u"refresh", u"void", false, 'o', {}},
        {u"_pk", u"long?", false, 'o', {}},
        {u"findWithQuery", list, true, 'o', {kQuery}},
        {u"getSize", u"int", true, 'o', {kQuery}},
    };
    // The tail goes behind the model's records, which keeps the id order: the two finders of
    // MATERIAL_CUST plus these four make its six records.
    own.insert(own.end(), tail.begin(), tail.end());
    // own is a by-value parameter, so returning it moves the vector and the caller's list is not
    // affected.
    return own;
}

// Spells out the complete operation list of each class. The order of the rows counts, and a record
// the model does not have must not be listed, even if the class answers a finder of that name.
TEST(KolvaCustomizingMetadata, OperationListsInIdOrderWithTheRecordsTheModelLeavesOut) {
    using P = std::pair<std::u16string_view, std::u16string_view>;
    // Shortens a parameter to its name, as the finders listed here take strings only.
    const auto s = [](std::u16string_view name) { return P{name, u"string"}; };
    // The result type tells list from single row: with the asterisk it is a list, without it one
    // object. This has to match the single flag and the form of the text in the first test.
    expectOperations(Fronts::info(), withTail({{u"findAll", u"FRENTE_VENTAS_CUST*", true, 'o', {}},
                                               {u"findByPrimaryKey", u"FRENTE_VENTAS_CUST", true, 'o', {s(u"FRENTE_COD")}}},
                                              u"FRENTE_VENTAS_CUST*"));
    expectOperations(Channels::info(),
                     withTail({{u"findAll", u"HORECA_CHANNEL_CUST*", true, 'o', {}},
                               {u"findByPrimaryKey", u"HORECA_CHANNEL_CUST", true, 'o', {s(u"HORECA_COD")}}},
                              u"HORECA_CHANNEL_CUST*"));
    // findByPrimaryKey comes last here, after the two finders on half of the key. Each half alone
    // can match several rows, so those two return lists.
    expectOperations(FrontCategories::info(),
                     withTail({{u"findAll", u"FRENTES_CUST*", true, 'o', {}},
                               {u"findByCATEGORY", u"FRENTES_CUST*", true, 'o', {s(u"CATEGORY")}},
                               {u"findByFRENTE", u"FRENTES_CUST*", true, 'o', {s(u"FRENTE")}},
                               {u"findByPrimaryKey", u"FRENTES_CUST", true, 'o', {s(u"CATEGORY"), s(u"FRENTE")}}},
                              u"FRENTES_CUST*"));
    // CATEGORY alone is the whole business key of this table, so one parameter yields one object;
    // in FRENTES_CUST the attribute of the same name is only half the key and yields a list.
    expectOperations(Reasons::info(), withTail({{u"findAll", u"MOTIVOS_CUST*", true, 'o', {}},
                                                {u"findByPrimaryKey", u"MOTIVOS_CUST", true, 'o', {s(u"CATEGORY")}}},
                                               u"MOTIVOS_CUST*"));
    expectOperations(Periodicities::info(),
                     withTail({{u"findAll", u"TEMPORALIDAD_CUST*", true, 'o', {}},
                               {u"findByPrimaryKey", u"TEMPORALIDAD_CUST", true, 'o', {s(u"VALUE")}}},
                              u"TEMPORALIDAD_CUST*"));
    // No "findAll" record, though the class answers findAll.
    expectOperations(SegmentValues::info(),
                     withTail({{u"findBySEG_NAME", u"CRM_SEG_ATTRIB_CUST*", true, 'o', {s(u"SEG_NAME")}},
                               {u"findByPrimaryKey", u"CRM_SEG_ATTRIB_CUST", true, 'o', {s(u"SEG_NAME"), s(u"SEG_VALUE")}}},
                              u"CRM_SEG_ATTRIB_CUST*"));
    // Each level list takes the levels above it, from container down to mark, and getCategoryId
    // takes all four. The parameter names are the model's own and need not equal the attribute
    // names: the level finders use lower case, format stands for CAT_FORMAT, and findByMarkId
    // takes MARKID without the underscore of MARK_ID.
    expectOperations(
        Own::info(),
        withTail({{u"findAll", u"CATHIER_OWN_CUST*", true, 'o', {}},
                  {u"findByPrimaryKey", u"CATHIER_OWN_CUST", true, 'o', {s(u"CATEGORY_ID")}},
                  {u"getContainers", u"CATHIER_OWN_CUST*", true, 'o', {}},
                  {u"getSegments", u"CATHIER_OWN_CUST*", true, 'o', {s(u"container")}},
                  {u"getMarks", u"CATHIER_OWN_CUST*", true, 'o', {s(u"container"), s(u"segment")}},
                  {u"getFormats", u"CATHIER_OWN_CUST*", true, 'o', {s(u"container"), s(u"segment"), s(u"mark")}},
                  {u"getCategoryId", u"CATHIER_OWN_CUST", true, 'o',
                   {s(u"container"), s(u"segment"), s(u"mark"), s(u"format")}},
                  {u"findByMarkId", u"CATHIER_OWN_CUST", true, 'o', {s(u"MARKID")}},
                  {u"findByContainerId", u"CATHIER_OWN_CUST", true, 'o', {s(u"CONTAINER_ID")}},
                  {u"findBySegmentId", u"CATHIER_OWN_CUST", true, 'o', {s(u"SEGMENT_ID")}}},
                 u"CATHIER_OWN_CUST*"));
    // This hierarchy has two levels, container and format, so getFormats needs only the container
    // and getCategoryId two parameters, in the order of columns "a" and "b".
    expectOperations(CompFormat::info(),
                     withTail({{u"findAll", u"CATHIER_COMP_FORMAT_CUST*", true, 'o', {}},
                               {u"findByPrimaryKey", u"CATHIER_COMP_FORMAT_CUST", true, 'o', {s(u"CATEGORY_ID")}},
                               {u"getContainers", u"CATHIER_COMP_FORMAT_CUST*", true, 'o', {}},
                               {u"getFormats", u"CATHIER_COMP_FORMAT_CUST*", true, 'o', {s(u"container")}},
                               {u"getCategoryId", u"CATHIER_COMP_FORMAT_CUST", true, 'o',
                                {s(u"container"), s(u"format")}}},
                              u"CATHIER_COMP_FORMAT_CUST*"));
    // Here the segment is the top level, so getSegments takes no parameter, unlike the finder of
    // the same name in CATHIER_OWN_CUST, which takes the container.
    expectOperations(CompMat::info(),
                     withTail({{u"findAll", u"CATHIER_COMP_MAT_CUST*", true, 'o', {}},
                               {u"findByPrimaryKey", u"CATHIER_COMP_MAT_CUST", true, 'o', {s(u"CATEGORY_ID")}},
                               {u"getSegments", u"CATHIER_COMP_MAT_CUST*", true, 'o', {}},
                               {u"getMarks", u"CATHIER_COMP_MAT_CUST*", true, 'o', {s(u"segment")}},
                               {u"getCategoryId", u"CATHIER_COMP_MAT_CUST", true, 'o', {s(u"segment"), s(u"mark")}}},
                              u"CATHIER_COMP_MAT_CUST*"));
    // Six records: neither "findAll" nor "findByPrimaryKey".
    expectOperations(Materials::info(),
                     withTail({{u"findByProductId", u"MATERIAL_CUST", true, 'o', {s(u"PRODUCT_ID")}},
                               {u"findByCategoryId", u"MATERIAL_CUST*", true, 'o', {s(u"CATEGORY_ID")}}},
                              u"MATERIAL_CUST*"));
    // Five records in all, one finder and the tail. findAll is absent here although its stored
    // text is checked in the first test.
    expectOperations(OrderAuth::info(),
                     withTail({{u"findByPrimaryKey", u"CRMDORD_AUTH_CUST", true, 'o',
                                {s(u"CRMD_PROC_TYPE"), s(u"CATEGORY")}}},
                              u"CRMDORD_AUTH_CUST*"));
    // The business key has three parts, and a finder on one part returns a list. Only
    // findByPrimaryKey, which binds all three in index order, returns a single object.
    expectOperations(FieldAuth::info(),
                     withTail({{u"findAll", u"SEG_ATTRIB_AUTH_CUST*", true, 'o', {}},
                               {u"findByCARACTERISTICA", u"SEG_ATTRIB_AUTH_CUST*", true, 'o', {s(u"CARACTERISTICA")}},
                               {u"findByFRENTE", u"SEG_ATTRIB_AUTH_CUST*", true, 'o', {s(u"FRENTE")}},
                               {u"findByRLTYP", u"SEG_ATTRIB_AUTH_CUST*", true, 'o', {s(u"RLTYP")}},
                               {u"findByPrimaryKey", u"SEG_ATTRIB_AUTH_CUST", true, 'o',
                                {s(u"CARACTERISTICA"), s(u"FRENTE"), s(u"RLTYP")}}},
                              u"SEG_ATTRIB_AUTH_CUST*"));
}

}  // namespace
}  // namespace kolva::testing::customizing_metadata

// The test files compile in batches: the texts' macros end here.
#undef OWN_SELECT
#undef OWN_FROM
