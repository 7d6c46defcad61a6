// The volume children of a KOLVA point of sale: the own and competitor potential volumes, which the representative
// creates, changes and deletes, and the accumulated category volumes, which the device only asks for. The records,
// attribute and operation lists and stored texts are held to the data model as it is shared with the server; on a
// real package database: the recorded create against the default load, update and delete, the refusals (3212, 21021,
// 21077, the unsupported update and delete of the accumulated volumes), a record that cannot be cleared, the finder
// by point of sale, category and type, the point of sale's lists and a round trip through a reopened file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Volumes.h"

namespace kolva::testing::volumes {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;
using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::joinRows;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::replicationRows;
using metadata::storedText;
using metadata::utf8;

using Pdv = ZYR_KOLVAPDV;
using Own = ZYR_KOLVAPDV_VOL_POT_OWN;
using Comp = ZYR_KOLVAPDV_VOL_POT_COMP;
using Acum = ZYR_KOLVAPDV_VOLCAT_ACUM;
using Row = ZYRGeneratedEntityRBS;
using RowPtr = std::shared_ptr<Row>;

// The replicated-row attributes after the relationship, the same in the three classes but for their own ids.
std::vector<AttributeRow> replicatedTail(int32_t record, int32_t lobs, int32_t fk, int32_t valid, int32_t key,
                                         std::u16string_view keyColumn, int32_t recordLength, int32_t lobsLength) {
    // The order is the model's own: replication state, operation records, the foreign key with its
    // validity flag and the surrogate key, then the counters and the length columns. The ids
    // passed in are the only numbers that differ between the classes, so a new volume class needs
    // just its own eight arguments. The foreign key is nullable; the surrogate key is not.
    return joinRows({
        replicationRows(),
        operationRows(record, lobs),
        {{fk, u"PDV1FK", u"long?", u"decimal(20,0)", u"PDV1FK", -1, true},
         {valid, u"PDV1Valid", u"boolean", u"tinyint", u"none", -1, false},
         {key, u"surrogateKey", u"long", u"decimal(20,0)", keyColumn, -1, false, u"", u"null", u"", 1, true}},
        counterRows(),
        operationLengthRows(recordLength, lobsLength),
    });
}

// The head is taken by value, so the append works on a private copy that is then returned; the
// tail stays untouched. A class's own attributes thus come before the shared ones.
std::vector<AttributeRow> join(std::vector<AttributeRow> head, const std::vector<AttributeRow>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A function in spite of its constant-like name. The scale of eight is why volumes read back from
// the file with eight decimals, for example 10.5 as 10.50000000.
const AttributeRow kDecimal(int32_t id, std::u16string_view name, std::u16string_view column) {
    return {id, name, u"decimal?", u"decimal(28,8)", column, -1, true};
}

// Overloads the attribute helper above by argument type. Only the return type of findWithQuery
// depends on the class, so the list type is the single parameter.
std::vector<OperationRow> replicatedTail(std::u16string_view list) {
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"submitPending", u"void", false, 'o', {}},
            {u"cancelPending", u"void", false, 'o', {}},
            {u"submitPendingOperations", u"void", true, 'o', {}},
            {u"cancelPendingOperations", u"void", true, 'o', {}},
            {u"save", u"void", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {metadata::kQuery}},
            {u"getSize", u"int", true, 'o', {metadata::kQuery}}};
}

// The same head-then-tail append as for attributes, here with the class's own finders and
// operations in front.
std::vector<OperationRow> join(std::vector<OperationRow> head, const std::vector<OperationRow>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Macros rather than constants, because adjacent string literals are joined at compile time and
// the VolumeClass texts are views that need storage living as long as the program. Own and
// competitor volumes share this list since both keep their fields in a to d and their key in e.
#define VOL_SELECT                                                                                                 \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"e\",x.\"_rc\"," \
    u"x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// TABLE must be a string literal, as it is spliced between two others to name the table of
// original-state copies. A row passes when it is the pending one or when no copy with its key
// exists, so a changed line is read once, in its pending state, and not a second time in its
// downloaded state.
#define VOL_FILTER(TABLE) \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"e\" from \"" TABLE u"_os\" x_os where x_os.\"e\" = "        \
    u"x.\"e\"))))"
// The accumulated volumes have more columns, and their letters go from j straight to l. The
// surrogate key is column p here, not e, so VOL_SELECT cannot be reused.
#define ACUM_SELECT                                                                                             \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"o\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"p\",x.\"_rc\",x.\"_ds\","            \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The same visibility rule as VOL_FILTER, but joined on p. The table name is written out because a
// single class uses this text.
#define ACUM_FILTER                                                                                            \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"p\" from \"kolva_1_0_pdv_volcat_acum_os\" x_os where " \
    u"x_os.\"p\" = x.\"p\"))))"

// One volume class as the model declares it.
struct VolumeClass {
    // Shown through SCOPED_TRACE or the failure message, so that a failing check inside a loop
    // names the class it belongs to.
    const char* label;
    // A pointer to the accessor, not the metadata itself: building the table does not yet call it,
    // each test does so when it reaches the class.
    const ZYRGeneratedClass& (*info)();
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    std::u16string_view list;  // the point of sale's end
    // Holds the class's own rows followed by replicatedTail, in the order in which join puts them.
    std::vector<AttributeRow> attributes;
    std::vector<OperationRow> operations;
    // The stored texts, pasted from the model, by query name.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> texts;
};

// Built on the first call and kept for the rest of the run, so the returned reference and the
// views in it stay valid. In the texts, findAll and the relationship getters begin with a space
// and have no select keyword, while findByPdvAndCat is a full statement. That finder declares its
// parameters as point of sale, category, type, and its text compares the columns a, c, b in the
// same sequence.
const std::vector<VolumeClass>& classes() {
    static const std::vector<VolumeClass> all = {
        {"own potential volumes",
         &Own::info,
         114,
         u"PDV_VOL_POT_OWN",
         u"kolva_1_0_pdv_vol_pot_own",
         u"PDVVOLPOTOWNs",
         join({{5105, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10, false},
               {5106, u"TYPE", u"string", u"varchar(4)", u"b", 1, false},
               {5107, u"CAT_PROP", u"string", u"varchar(80)", u"c", 20, false},
               kDecimal(5108, u"VOL", u"d"),
               {5110, u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1, false}},
              replicatedTail(11821, 11822, 11846, 11850, 5109, u"e", 15999, 16000)),
         join({{u"findByPdvAndCat",
                u"PDV_VOL_POT_OWN",
                true,
                'o',
                {{u"pdv_key", u"string"}, {u"cat_id", u"string"}, {u"vol_type", u"string"}}},
               {u"LOAD_PDV_VOLPOT_OWN", u"void", false, 'c', {}},
               {u"CREATE_PDV_VOLPOT_OWN", u"void", false, 'c', {}},
               {u"UPDATE_PDV_VOLPOT_OWN", u"void", false, 'u', {}},
               {u"DELETE_PDV_VOLPOT_OWN", u"void", false, 'd', {}},
               {u"getPDVVOLPOTOWNs_for_PDV", u"PDV_VOL_POT_OWN*", true, 'o', {{u"surrogateKey", u"long?"}}}},
              replicatedTail(u"PDV_VOL_POT_OWN*")),
         {{u"findAll",
           u" " VOL_SELECT u" FROM \"kolva_1_0_pdv_vol_pot_own\" x where " VOL_FILTER(u"kolva_1_0_pdv_vol_pot_own")},
          {u"findByPdvAndCat",
           u"SELECT " VOL_SELECT u" FROM \"kolva_1_0_pdv_vol_pot_own\" x WHERE " VOL_FILTER(
               u"kolva_1_0_pdv_vol_pot_own") u" and ( x.\"a\" = ? AND x.\"c\" = ? AND x.\"b\" = ?)"},
          {u"getPDVVOLPOTOWNs_for_PDV", u" " VOL_SELECT u" from \"kolva_1_0_pdv_vol_pot_own\" x where " VOL_FILTER(
                                            u"kolva_1_0_pdv_vol_pot_own") u" and ( x.\"PDV1FK\"=?)"}}},
        {"competitor potential volumes",
         &Comp::info,
         113,
         u"PDV_VOL_POT_COMP",
         u"kolva_1_0_pdv_vol_pot_comp",
         u"PDVVOLPOTCOMPs",
         join({{5038, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10, false},
               {5039, u"CAT_COMP_FORMAT", u"string", u"varchar(80)", u"b", 20, false},
               {5040, u"CAT_COMP_MAT", u"string", u"varchar(80)", u"c", 20, false},
               kDecimal(5041, u"VOL", u"d"),
               {5043, u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1, false}},
              replicatedTail(11775, 11776, 11800, 11804, 5042, u"e", 15983, 15984)),
         join({{u"LOAD_PDV_VOLPOT_COMP", u"void", false, 'c', {}},
               {u"DELETE_PDV_VOLPOT_COMP", u"void", false, 'd', {}},
               {u"CREATE_PDV_VOLPOT_COMP", u"void", false, 'c', {}},
               {u"UPDATE_PDV_VOLPOT_COMP", u"void", false, 'u', {}},
               {u"getPDVVOLPOTCOMPs_for_PDV", u"PDV_VOL_POT_COMP*", true, 'o', {{u"surrogateKey", u"long?"}}}},
              replicatedTail(u"PDV_VOL_POT_COMP*")),
         {{u"findAll",
           u" " VOL_SELECT u" FROM \"kolva_1_0_pdv_vol_pot_comp\" x where " VOL_FILTER(u"kolva_1_0_pdv_vol_pot_comp")},
          {u"getPDVVOLPOTCOMPs_for_PDV", u" " VOL_SELECT u" from \"kolva_1_0_pdv_vol_pot_comp\" x where " VOL_FILTER(
                                             u"kolva_1_0_pdv_vol_pot_comp") u" and ( x.\"PDV1FK\"=?)"}}},
        {"accumulated category volumes",
         &Acum::info,
         112,
         u"PDV_VOLCAT_ACUM",
         u"kolva_1_0_pdv_volcat_acum",
         u"PDVVOLCATACUMs",
         join({{4988, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10, false},
               {4989, u"CATEGORY_ID", u"string", u"varchar(80)", u"b", 20, false},
               kDecimal(4990, u"MONTH_VOL_1", u"c"),
               kDecimal(4991, u"MONTH_VOL_2", u"d"),
               kDecimal(4992, u"MONTH_VOL_3", u"e"),
               kDecimal(4993, u"MONTH_VOL_4", u"f"),
               kDecimal(4994, u"MONTH_VOL_5", u"g"),
               kDecimal(4995, u"MONTH_VOL_6", u"h"),
               kDecimal(4996, u"MONTH_VOL_7", u"i"),
               kDecimal(4997, u"MONTH_VOL_8", u"j"),
               kDecimal(4998, u"MONTH_VOL_9", u"l"),
               kDecimal(4999, u"MONTH_VOL_10", u"m"),
               kDecimal(5000, u"MONTH_VOL_11", u"n"),
               kDecimal(5001, u"MONTH_VOL_12", u"o"),
               {5003, u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1, false}},
              replicatedTail(11729, 11730, 11754, 11758, 5002, u"p", 15967, 15968)),
         join({{u"LOAD_PDV_VOLCAT_ACUM", u"void", false, 'c', {}},
               {u"getPDVVOLCATACUMs_for_PDV", u"PDV_VOLCAT_ACUM*", true, 'o', {{u"surrogateKey", u"long?"}}}},
              replicatedTail(u"PDV_VOLCAT_ACUM*")),
         {{u"findAll", u" " ACUM_SELECT u" FROM \"kolva_1_0_pdv_volcat_acum\" x where " ACUM_FILTER},
          {u"getPDVVOLCATACUMs_for_PDV",
           u" " ACUM_SELECT u" from \"kolva_1_0_pdv_volcat_acum\" x where " ACUM_FILTER u" and ( x.\"PDV1FK\"=?)"}}},
    };
    return all;
}

// Works on the metadata alone, without a database. The expected side comes from classes(), so a
// changed model is entered there and not in this loop.
TEST(KolvaVolumesMetadata, RecordsAttributesOperationsTextsAndTheRelationshipAreThoseOfTheModel) {
    for (const VolumeClass& v : classes()) {
        SCOPED_TRACE(v.label);
        const auto entity = entityOf(v.info());
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), v.id);
        EXPECT_EQ(entity->name(), v.name);
        EXPECT_EQ(entity->table(), v.table);
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvData");
        EXPECT_TRUE(entity->allowPending());
        EXPECT_FALSE(entity->isClientOnly());
        EXPECT_TRUE(entity->superClassDefined());
        // ASSERT instead of EXPECT, because the next statement reads item 0 and dereferences it; a
        // wrong size has to end the test first. The index and relation lists below are guarded in
        // the same way.
        ASSERT_EQ(entity->keyList()->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey");
        metadata::expectAttributeList(v.info(), v.attributes);
        metadata::expectOperations(v.info(), v.operations);
        // The one index lies on the foreign key, the column by which the relationship getters
        // select the lines of a point of sale.
        ASSERT_EQ(entity->indexList()->size(), 1);
        const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
        EXPECT_EQ(index->name(), u"PDV1FK");
        ASSERT_EQ(index->attributes()->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(), u"PDV1FK");

        ASSERT_EQ(entity->relationList()->size(), 1);
        const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->getRelation(u"PDV1"));
        ASSERT_TRUE(end);
        EXPECT_EQ(end->cascadeString(), u"none");
        EXPECT_EQ(end->inverseEntity(), u"PDV");
        EXPECT_EQ(end->inverseAttribute(), v.list);
        EXPECT_EQ(end->fkAttribute(), u"PDV1FK");
        // Not just the same name: the relationship has to point at the very attribute object that
        // the entity hands out.
        EXPECT_EQ(end->foreignKey(), entity->getAttribute(u"PDV1FK"));
        EXPECT_TRUE(end->isCascadeParent());
        EXPECT_EQ(entity->cascadeParent(), end);
        // The other end is looked up in the point of sale's metadata under v.list, so the two ends
        // are checked against each other: the child names the list, and the list names the child's
        // entity.
        const auto parentEnd =
            std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entityOf(Pdv::info())->getRelation(v.list));
        ASSERT_TRUE(parentEnd);
        EXPECT_TRUE(parentEnd->isMany());
        EXPECT_EQ(parentEnd->inverseEntity(), v.name);

        for (const auto& [name, text] : v.texts)
            EXPECT_EQ(storedText(v.info(), name), text) << utf8(name);
        // One of the texts is kept outside the queries member, hence the plus one. Own volumes
        // have three texts and so two entries, the other two classes have two texts and one entry.
        // A finder added to the model without a text here makes this fail.
        EXPECT_EQ(v.info().queries.size() + 1, v.texts.size()) << "no finder besides these";
    }
}

// The insert helpers write rows straight into the tables in the downloaded state, that is pending
// 0 and change 'N' with zero counters. The new... helpers go through the object layer instead, as
// the device does when it creates something itself.
class KolvaVolumesTest : public KolvaFixture {
  protected:
    // Column a takes the business key and i the surrogate key, which is the number that children
    // carry in PDV1FK and that Pdv::find expects.
    void pdv(int64_t key, const std::u16string& pdvKey) {
        exec(u"insert into kolva_1_0_pdv (\"a\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
             pdvKey + u"'," + number(key) + u",0,'N',0,0,0,0)");
    }
    // A downloaded own volume of a point of sale: type, category and volume.
    void own(int64_t key, int64_t parent, const std::u16string& pdvKey, const std::u16string& type,
             const std::u16string& category, const std::u16string& volume) {
        // The volume is placed in the statement as a bare number, so the text 4 is stored as
        // 4.00000000. Parent key and point of sale key are separate arguments, which lets a test
        // make them disagree or name a parent that does not exist.
        exec(
            u"insert into kolva_1_0_pdv_vol_pot_own (\"a\",\"b\",\"c\",\"d\",\"PDV1FK\",\"e\",\"pending\",\"_pc\","
            u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
            pdvKey + u"','" + type + u"','" + category + u"'," + volume + u"," + number(parent) + u"," + number(key) +
            u",0,'N',0,0,0,0)");
    }
    // The volume is fixed at 1, so a test that changes it has to pick another value to see a
    // difference.
    void comp(int64_t key, int64_t parent, const std::u16string& pdvKey, const std::u16string& format,
              const std::u16string& material) {
        exec(
            u"insert into kolva_1_0_pdv_vol_pot_comp (\"a\",\"b\",\"c\",\"d\",\"PDV1FK\",\"e\",\"pending\",\"_pc\","
            u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
            pdvKey + u"','" + format + u"','" + material + u"',1," + number(parent) + u"," + number(key) +
            u",0,'N',0,0,0,0)");
    }
    // Fills only the first and the last month, columns c and o, with 1.5 and 12.25. Two different
    // values at the ends of the range show a shifted column mapping.
    void acum(int64_t key, int64_t parent, const std::u16string& pdvKey, const std::u16string& category) {
        exec(
            u"insert into kolva_1_0_pdv_volcat_acum (\"a\",\"b\",\"c\",\"o\",\"PDV1FK\",\"p\",\"pending\",\"_pc\","
            u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
            pdvKey + u"','" + category + u"',1.5,12.25," + number(parent) + u"," + number(key) + u",0,'N',0,0,0,0)");
    }
    // Unlike pdv(), the surrogate key is not chosen by the caller; tests have to ask the object
    // for it.
    std::shared_ptr<Pdv> newPdv(const std::u16string& pdvKey) {
        const auto made = Pdv::getInstance();
        made->setPDV_KEY(pdvKey);
        made->LOAD_PDV_GEN_DATA();
        return made;
    }
    // The object comes back unstored, and the caller decides how it enters the table:
    // CREATE_PDV_VOLPOT_OWN leaves an operation record, LOAD_PDV_VOLPOT_OWN does not. The volume
    // is given as text because a double could not hold values such as
    // 12345678901234567890.12345678 exactly.
    std::shared_ptr<Own> newOwn(const std::shared_ptr<Pdv>& parent, const std::u16string& type,
                                const std::u16string& category, const char* volume) {
        const auto made = Own::getInstance();
        made->setPDV1(parent);
        made->setTYPE(type);
        made->setCAT_PROP(category);
        made->setVOL(platform::Decimal::fromString(volume));
        return made;
    }
    // The rows of a table with their pending state and record, and the number of original-state copies.
    std::vector<std::u16string> state(const std::u16string& table, const std::u16string& key = u"e") {
        // Sorting by key and then pending makes two snapshots comparable and puts a downloaded row
        // before its pending one. The key column is e except for the accumulated volumes, where
        // callers pass p.
        auto out =
            rows(u"select \"" + key + u"\", \"a\", \"pending\", \"_pc\", \"_rc\", \"cvp_operation_header\" from " +
                     table + u" order by \"" + key + u"\", \"pending\"",
                 6);
        // The count is appended as the last element, so an empty table without copies gives a
        // vector holding just "0", not an empty vector.
        const auto copies = rows(u"select count(*) from " + table + u"_os", 1);
        out.insert(out.end(), copies.begin(), copies.end());
        return out;
    }
    // Leaves out the surrogate key, which is generated for new lines, so that the result can be
    // compared with literal text. Columns are joined by commas and a null appears as (null), an
    // empty string as nothing.
    std::vector<std::u16string> ownRows() {
        return rows(
            u"select \"b\", \"c\", \"d\", \"pending\", \"_pc\", \"cvp_operation_header\" from "
            u"kolva_1_0_pdv_vol_pot_own order by \"e\", \"pending\"",
            6);
    }
};

// Matching the model's text does not prove that a text is valid SQL. Here each one is prepared
// against the tables of a real file, which catches a missing table or column.
TEST_F(KolvaVolumesTest, PastedLiteralsPrepareOnTheFile) {
    const auto connection = db_->getConnectionWrapper();
    int32_t prepared = 0;
    for (const VolumeClass& v : classes()) {
        for (const auto& [name, text] : v.texts) {
            // A leading space marks a text that lacks its select keyword; it is added here. The
            // finder's text starts with SELECT and is used unchanged.
            const std::u16string sql =
                text.substr(0, 1) == u" " ? u"select " + std::u16string(text) : std::u16string(text);
            // Caught inside the loop, so one text that does not prepare is reported by class and
            // query name and the remaining ones are still tried.
            try {
                connection->prepareStatement(sql)->close();
                ++prepared;
            } catch (const platform::Exception& error) {
                ADD_FAILURE() << v.label << " " << utf8(name) << ": " << utf8(error.reason().value_or(u""));
            }
        }
    }
    connection->releaseToPool();
    // Three texts for own volumes and two for each of the other classes. The count also keeps the
    // test from passing when the loops run over nothing.
    EXPECT_EQ(prepared, 7);
}

// Follows one class through the ways a row can become pending, and checks after each what the
// table holds and which operation name the object reports.
TEST_F(KolvaVolumesTest, TheCreateIsRecordedTheLoadIsNotAndARecordedCreateRefusesTheDefaultUpdate) {
    const auto parent = newPdv(u"0000012345");
    const auto created = newOwn(parent, u"1", u"CAT1", "10.5");
    EXPECT_EQ(created->PDV_KEY(), u"0000012345") << "the point of sale's key is copied";
    created->CREATE_PDV_VOLPOT_OWN();
    EXPECT_EQ(ownRows(), (std::vector<std::u16string>{
                             u"1,CAT1,10.50000000,1,C,{\"cvp_name\":\"CREATE_PDV_VOLPOT_OWN\",\"cvp_params\":{}}"}));
    EXPECT_EQ(created->getLastOperation(), u"CREATE_PDV_VOLPOT_OWN");

    // The row holds the record of another operation: both updates are refused and nothing changes.
    const auto before = state(u"kolva_1_0_pdv_vol_pot_own");
    // This changes the object in memory only. The snapshot taken before has to match afterwards,
    // so the 11 must not reach the table through either refused update.
    created->setVOL(platform::Decimal::fromString("11"));
    EXPECT_EQ(errorCodeOf([&] { created->update(); }), 3212);
    EXPECT_EQ(errorCodeOf([&] { created->UPDATE_PDV_VOLPOT_OWN(); }), 3212);
    EXPECT_EQ(state(u"kolva_1_0_pdv_vol_pot_own"), before);

    // A load request is a pending create without a record; its plain update keeps the create.
    exec(u"delete from kolva_1_0_pdv_vol_pot_own");
    // Both tables are emptied, so that the load request below is the only row ownRows can return.
    exec(u"delete from kolva_1_0_pdv_vol_pot_own_os");
    const auto loaded = newOwn(parent, u"", u"", "0");
    // newOwn always sets a number, so the null volume has to be put in afterwards.
    loaded->setVOL(std::nullopt);
    loaded->LOAD_PDV_VOLPOT_OWN();
    EXPECT_EQ(ownRows(), (std::vector<std::u16string>{u",,(null),1,C,(null)"}));
    // Without a recorded operation the name comes from the kind of pending change, here a create.
    EXPECT_EQ(loaded->getLastOperation(), u"create");
    loaded->setVOL(platform::Decimal::fromString("3"));
    loaded->update();
    EXPECT_EQ(ownRows(), (std::vector<std::u16string>{u",,3.00000000,1,C,(null)"}));
    // Updating a line that the server has not seen yet does not turn it into an update: it still
    // has to be sent as a create, now with the volume 3.
    loaded->UPDATE_PDV_VOLPOT_OWN();
    EXPECT_EQ(loaded->getLastOperation(), u"create");

    // A downloaded row becomes a pending update, with its downloaded state kept beside it.
    pdv(1, u"0000000001");
    // The row starts with volume 4 and change 'N'. After the update to 5 there are two states of
    // key 900: the pending one with 5 and 'U', and the copy in the _os table with 4 and 'N'.
    own(900, 1, u"0000000001", u"2", u"CAT2", u"4");
    const auto downloaded = Own::find(900);
    ASSERT_TRUE(downloaded);
    downloaded->setVOL(platform::Decimal::fromString("5"));
    downloaded->update();
    EXPECT_EQ(downloaded->getLastOperation(), u"update");
    EXPECT_EQ(rows(u"select \"d\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_vol_pot_own where \"e\" = 900 "
                   u"and \"pending\" = 1",
                   3),
              (std::vector<std::u16string>{u"5.00000000,U,(null)"}));
    EXPECT_EQ(rows(u"select \"d\", \"_pc\" from kolva_1_0_pdv_vol_pot_own_os where \"e\" = 900", 2),
              (std::vector<std::u16string>{u"4.00000000,N"}));

    // The competitor twin records its own name.
    const auto competitor = Comp::getInstance();
    // No volume is set, since the check is about the name that goes into the record.
    competitor->setPDV1(parent);
    competitor->setCAT_COMP_FORMAT(u"F1");
    competitor->setCAT_COMP_MAT(u"M1");
    competitor->CREATE_PDV_VOLPOT_COMP();
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_pdv_vol_pot_comp", 1),
              (std::vector<std::u16string>{u"{\"cvp_name\":\"CREATE_PDV_VOLPOT_COMP\",\"cvp_params\":{}}"}));
}

// Covers the three origins a line can have when it is deleted: never stored, created on the device
// and not yet submitted, and downloaded.
TEST_F(KolvaVolumesTest, DeletesOfNewPendingAndDownloadedLines) {
    // Never stored: DELETE_ only flags it, delete is refused; neither writes.
    const auto fresh = Own::getInstance();
    fresh->DELETE_PDV_VOLPOT_OWN();
    EXPECT_TRUE(fresh->isDeleted());
    EXPECT_FALSE(fresh->isNew());
    const auto other = Own::getInstance();
    EXPECT_EQ(errorCodeOf([&] { other->delete_(); }), 21021);
    // The single "0" stands for no rows and no copies, so the flagged object left no trace in the
    // file.
    EXPECT_EQ(state(u"kolva_1_0_pdv_vol_pot_own"), std::vector<std::u16string>{u"0"});

    // An unsubmitted create is withdrawn by either delete.
    const auto parent = newPdv(u"0000012345");
    // The first pass uses delete_ and the second DELETE_PDV_VOLPOT_OWN. As each has to leave the
    // table and its copies empty, the second pass starts from the same state as the first.
    for (int each = 0; each < 2; ++each) {
        const auto created = newOwn(parent, u"1", u"CAT1", "1");
        created->CREATE_PDV_VOLPOT_OWN();
        if (each == 0)
            created->delete_();
        else
            created->DELETE_PDV_VOLPOT_OWN();
        EXPECT_EQ(state(u"kolva_1_0_pdv_vol_pot_own"), std::vector<std::u16string>{u"0"}) << each;
    }

    // A downloaded line becomes a pending delete, once.
    pdv(1, u"0000000001");
    comp(901, 1, u"0000000001", u"F1", u"M1");
    const auto downloaded = Comp::find(901);
    // The second delete finds the line already pending for deletion and must neither fail nor add
    // another pending row.
    downloaded->DELETE_PDV_VOLPOT_COMP();
    downloaded->delete_();
    EXPECT_EQ(rows(u"select \"_pc\", \"_rc\" from kolva_1_0_pdv_vol_pot_comp where \"pending\" = 1", 2).size(), 1U);
    EXPECT_EQ(rows(u"select \"_pc\" from kolva_1_0_pdv_vol_pot_comp where \"pending\" = 1", 1),
              std::vector<std::u16string>{u"D"});
    // The default name, not DELETE_PDV_VOLPOT_COMP: unlike the create, this delete does not store
    // a record under its own name.
    EXPECT_EQ(downloaded->getLastOperation(), u"delete");
}

// Uses one row asked for on the device and one downloaded, because the refusal must not depend on
// where the row came from.
TEST_F(KolvaVolumesTest, TheAccumulatedVolumesAreOnlyAskedForAndNeverChanged) {
    const auto parent = newPdv(u"0000012345");
    const auto placeholder = Acum::getInstance();
    placeholder->setPDV1(parent);
    // The empty category is stored as an empty string and not as null, which the expected row
    // shows as nothing between two commas.
    placeholder->setCATEGORY_ID(u"");
    placeholder->LOAD_PDV_VOLCAT_ACUM();
    EXPECT_EQ(placeholder->getLastOperation(), u"create");
    EXPECT_EQ(rows(u"select \"a\", \"b\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_volcat_acum", 4),
              std::vector<std::u16string>{u"0000012345,,C,(null)"});

    pdv(1, u"0000000001");
    acum(902, 1, u"0000000001", u"CAT1");
    const auto downloaded = Acum::find(902);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->MONTH_VOL_1(), platform::Decimal::fromString("1.5"));
    EXPECT_EQ(downloaded->getAttributeNullableDecimal(5001), platform::Decimal::fromString("12.25"))
        << "5001 is MONTH_VOL_12";
    // Id 5002 follows directly on the last month but is the surrogate key, a long. The getter by
    // id must refuse it instead of converting it.
    expectRefused([&] { downloaded->getAttributeNullableDecimal(5002); }, "the key as a decimal");
    const auto before = state(u"kolva_1_0_pdv_volcat_acum", u"p");
    for (const RowPtr& row : {RowPtr(placeholder), RowPtr(downloaded)}) {
        // Id 4995 is MONTH_VOL_6. Setting it in memory is allowed and gives update something to
        // write, so the refusal that follows is not just the result of an unchanged object.
        row->setAttributeNullableDecimal(4995, platform::Decimal::fromString("7"));
        expectRefused([&] { row->update(); }, "update");
        expectRefused([&] { row->delete_(); }, "delete");
    }
    EXPECT_EQ(state(u"kolva_1_0_pdv_volcat_acum", u"p"), before);
}

// An own volume whose record cannot be cleared: the seam of the default operations' one transaction.
class UnclearableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Raises 3202, the code the test expects to come out of defaultDelete unchanged.
    void dropOperationRecord() override {
        throw ZYRPersistenceException(3202, std::u16string(u"failed to setValue: (null) into field: cvpOperation"));
    }
};

TEST_F(KolvaVolumesTest, AFailedRecordClearLeavesTheRowAsItWas) {
    pdv(1, u"0000000001");
    own(900, 1, u"0000000001", u"1", u"CAT1", u"4");
    // Gives the downloaded row a record, so there is something the delete has to clear.
    exec(u"update kolva_1_0_pdv_vol_pot_own set \"cvp_operation_header\" = 'stale'");
    const auto object = std::make_shared<UnclearableRecord>();
    // The subclass has no metadata of its own. Bound to the own volumes' class, it works on their
    // table while keeping the overridden step.
    object->initGenerated(Own::info());
    object->copyAll(*Own::find(900));
    // After copying, the object is marked as stored and unchanged, like one that was just read. A
    // new object would be refused by the delete with 21021 and never get as far as the record.
    object->setIsNew(false);
    object->setIsDirty(false);
    const auto before = state(u"kolva_1_0_pdv_vol_pot_own");
    EXPECT_EQ(errorCodeOf([&] { object->defaultDelete(); }), 3202);  // what DELETE_PDV_VOLPOT_OWN runs
    EXPECT_EQ(state(u"kolva_1_0_pdv_vol_pot_own"), before) << "no pending delete beside a stale record";
    // The object has to be unchanged as well as the table: a pending flag left set in memory would
    // no longer agree with the row.
    EXPECT_FALSE(object->pending());
    EXPECT_EQ(object->pendingChange(), u'N');
}

TEST_F(KolvaVolumesTest, AnOrphanLineIsNotSubmittedAndItsParentReadsAsNil) {
    // Parent key 77 has no row in the point of sale table, so the foreign key leads nowhere.
    own(900, 77, u"0000000077", u"1", u"CAT1", u"4");
    const auto orphan = Own::find(900);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->PDV1(), nullptr);
    // Valid means that the parent was looked up, not that it was found. The nil result is
    // remembered, which is why the point of sale inserted further down stays unseen at first.
    EXPECT_TRUE(orphan->PDV1Valid());
    orphan->setVOL(platform::Decimal::fromString("5"));
    // An orphan may be changed locally; the missing parent matters when the line is submitted.
    orphan->UPDATE_PDV_VOLPOT_OWN();
    const auto before = state(u"kolva_1_0_pdv_vol_pot_own");
    // Counted before the attempt, because a refused submit must leave no entry in the replay table
    // either.
    const auto replays = column(u"select count(*) from kolva_1_0_operationreplay");
    EXPECT_EQ(errorCodeOf([&] { orphan->submitPending(); }), 21077);
    EXPECT_EQ(state(u"kolva_1_0_pdv_vol_pot_own"), before);
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_operationreplay"), replays);

    // The point of sale that arrives later is seen only once the cache is dropped.
    pdv(77, u"0000000077");
    EXPECT_EQ(orphan->PDV1(), nullptr);
    // Forgets the remembered parent, so the next call of PDV1 reads the table again and finds row
    // 77.
    orphan->clearRelationshipObjects();
    ASSERT_TRUE(orphan->PDV1());
    EXPECT_EQ(orphan->PDV1()->PDV_KEY(), u"0000000077");
}

TEST_F(KolvaVolumesTest, TheFinderByPointOfSaleCategoryAndTypeBindsItsColumnsInItsOwnOrder) {
    pdv(1, u"0000000001");
    own(11, 1, u"0000000001", u"1", u"CAT1", u"1");
    own(12, 1, u"0000000001", u"2", u"CAT1", u"2");
    own(13, 1, u"0000000001", u"1", u"CAT2", u"3");
    // Row 14 points to parent 1 but carries another business key. The finder compares column a
    // with the key passed in, not the foreign key.
    own(14, 1, u"0000000002", u"1", u"CAT1", u"4");
    // The arguments go to the columns a, c and b in turn: CAT1 is compared with the category and 2
    // with the type, which leaves row 12. Row 11 differs in type, row 13 in both.
    const auto found = Own::findByPdvAndCat(u"0000000001", u"CAT1", u"2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 12);
    EXPECT_EQ(Own::findByPdvAndCat(u"0000000001", u"CAT2", u"1")->surrogateKey(), 13);
    EXPECT_EQ(Own::findByPdvAndCat(u"0000000001", u"2", u"CAT1"), nullptr) << "type and category are not swapped";
    EXPECT_EQ(Own::findByPdvAndCat(u"0000000009", u"CAT1", u"1"), nullptr);
    // A downloaded row with an original-state copy is hidden unless it is the pending one.
    exec(
        u"insert into kolva_1_0_pdv_vol_pot_own_os (\"a\",\"b\",\"c\",\"e\",\"pending\",\"_pc\",\"_rp\",\"_rf\","
        u"\"_rc\",\"_ds\") values ('0000000001','1','CAT2',13,0,'N',0,0,0,0)");
    // Row 13 matched a few lines above. It has pending 0, and now a copy with key 13 exists, so
    // both halves of the filter fail and nothing is found.
    EXPECT_EQ(Own::findByPdvAndCat(u"0000000001", u"CAT2", u"1"), nullptr);
}

// The three lists go through the same steps, and a second point of sale with lines of its own
// shows that the foreign key restricts them.
TEST_F(KolvaVolumesTest, ThePointOfSaleListsLoadOnceWithBackReferencesAndPage) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    own(11, 1, u"0000000001", u"1", u"CAT1", u"1");
    own(12, 1, u"0000000001", u"2", u"CAT1", u"2");
    own(13, 2, u"0000000002", u"1", u"CAT1", u"3");
    comp(21, 1, u"0000000001", u"F1", u"M1");
    comp(22, 1, u"0000000001", u"F2", u"M1");
    acum(31, 1, u"0000000001", u"CAT1");
    acum(32, 1, u"0000000001", u"CAT2");
    acum(33, 2, u"0000000002", u"CAT1");
    const auto parent = Pdv::find(1);
    ASSERT_TRUE(parent);
    // One list of the point of sale: its attribute id there, the id of the relationship on the
    // child that leads back, and the expected keys in ascending order.
    struct List {
        const char* name;
        int32_t id;
        int32_t roleId;
        std::vector<int64_t> keys;
    };
    const List lists[] = {{"PDVVOLPOTOWNs", Pdv::kIdPDVVOLPOTOWNs, Own::kIdPDV1, {11, 12}},
                          {"PDVVOLPOTCOMPs", Pdv::kIdPDVVOLPOTCOMPs, Comp::kIdPDV1, {21, 22}},
                          {"PDVVOLCATACUMs", Pdv::kIdPDVVOLCATACUMs, Acum::kIdPDV1, {31, 32}}};
    // The named accessor and the generic children call must return the same list object, so the
    // loop below may use the generic one for all three.
    EXPECT_EQ(parent->PDVVOLPOTOWNs(), parent->children(Pdv::kIdPDVVOLPOTOWNs, false, false));
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        const auto list = parent->children(l.id, false, false);
        std::vector<int64_t> keys;
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto row = std::dynamic_pointer_cast<Row>(list->item(i));
            keys.push_back(row->_pk());
            EXPECT_EQ(row->parentOf(l.roleId), parent) << "each line knows its point of sale";
        }
        // Sorted before comparing, because the relationship texts have no order by and the row
        // order is therefore not fixed.
        EXPECT_EQ(sorted(keys), l.keys);
        EXPECT_EQ(parent->children(l.id, false, false), list) << "loaded once";
        // Loading children is reading; it must not mark the point of sale as changed.
        EXPECT_FALSE(parent->isDirty());
        auto query = ZYRQuery::getInstance();
        auto order = ZYRSortCriteria::getInstance();
        order->add(ZYRAttributeSort::descending(u"surrogateKey"));
        query->setSortCriteria(order);
        // With the keys in descending order, own volumes come as 12, 11. Skipping one and taking
        // one leaves 11, the front of the ascending expected keys.
        const auto second = parent->childrenFilterBy(l.id, query, 1, 1);
        ASSERT_EQ(second->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<Row>(second->item(0))->_pk(), l.keys.front()) << "skip 1, take 1";
    }
    // Called on the class with a foreign key instead of through a parent object; point of sale 2
    // has just row 33.
    EXPECT_EQ(Acum::getPDVVOLCATACUMs_for_PDV(platform::box(int64_t{2}))->size(), 1);
}

TEST_F(KolvaVolumesTest, LinesSurviveReopeningTheFileAndAJsonListRoundTrip) {
    const auto parent = newPdv(u"0000012345");
    // Twenty digits before the point and eight after it use the full width of decimal(28,8), so a
    // loss of precision on the way to the file or back would show.
    const auto created = newOwn(parent, u"1", u"CAT1", "12345678901234567890.12345678");
    created->CREATE_PDV_VOLPOT_OWN();
    // The smallest negative step the scale of eight can hold; rounding anywhere would turn it into
    // zero.
    const auto parallel = newOwn(parent, u"2", u"CAT1", "-0.00000001");
    parallel->LOAD_PDV_VOLPOT_OWN();
    pdv(1, u"0000000001");
    comp(901, 1, u"0000000001", u"F1", u"M1");
    comp(902, 1, u"0000000001", u"F2", u"M2");
    const auto changed = Comp::find(901);
    changed->setVOL(platform::Decimal::fromString("8.5"));
    changed->UPDATE_PDV_VOLPOT_COMP();
    Comp::find(902)->DELETE_PDV_VOLPOT_COMP();
    // The generated key is noted before the file is reopened, as it is needed to find the line
    // again.
    const int64_t createdKey = created->surrogateKey();

    // Held in a variable up to the end of the test; an unnamed result would be destroyed at the
    // end of this statement.
    const auto reopened = family::reopenFile(*db_);

    const auto back = Own::find(createdKey);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLastOperation(), u"CREATE_PDV_VOLPOT_OWN");
    EXPECT_EQ(back->VOL(), platform::Decimal::fromString("12345678901234567890.12345678"));
    // Also shows that the point of sale's key, copied by setPDV1, was stored with the line, since
    // the finder searches by it.
    const auto line = Own::findByPdvAndCat(u"0000012345", u"CAT1", u"2");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->VOL(), platform::Decimal::fromString("-0.00000001"));
    EXPECT_EQ(line->getLastOperation(), u"create");
    EXPECT_EQ(Comp::find(901)->VOL(), platform::Decimal::fromString("8.5"));
    EXPECT_EQ(Comp::find(901)->pendingChange(), u'U');
    // A line waiting to be deleted is still found by its key, with the change that is to be sent.
    EXPECT_EQ(Comp::find(902)->pendingChange(), u'D');

    const auto all = Own::findAll();
    ASSERT_EQ(all->size(), 2);
    // Items are compared by position, so the round trip has to keep the order of the list as well
    // as its values and pending changes.
    const auto copies = Own::fromJSONList(Own::toJSONList(all));
    ASSERT_EQ(copies->size(), 2);
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<Own>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<Own>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->TYPE(), original->TYPE());
        EXPECT_EQ(copy->VOL(), original->VOL());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
        // The foreign keys are compared by their text, so equal numbers held by two separate
        // objects count as equal.
        EXPECT_EQ(copy->getAttributeNullableLong(Own::kIdPDV1FK)->description(),
                  original->getAttributeNullableLong(Own::kIdPDV1FK)->description());
    }
    EXPECT_EQ(Acum::toJSONList(nullptr)->toString(), u"[]") << "no list is the empty array";
}

}  // namespace
}  // namespace kolva::testing::volumes
