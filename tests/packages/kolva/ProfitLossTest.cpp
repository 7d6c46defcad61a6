// The generated profit-and-loss families of KOLVA: the monthly and the accumulated entity with their companions as
// the data model shares them with the server (finder and aggregate texts, the swapped pair of attributes, the
// operation ids that differ between the two), and on a real package database the finder, the maximum month with
// and without rows, the sound count, the pull rows of the subscriptions and a round trip through a reopened file.
#include <gtest/gtest.h>

#include <algorithm>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "packages/kolva/PdvProfitLoss.h"
#include "packages/kolva/PdvProfitLossAccum.h"
#include "platform/text/Utf.h"

namespace kolva::testing::profitloss {
namespace {

using Monthly = ZYR_KOLVAPDV_CR_VOQ;
using Accumulated = ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ;
using objectlayer::generated::ObjectListPtr;

using metadata::entityOf;
using metadata::findQuery;
using metadata::parameterTypes;

// The column letters run from a to p without k, which makes fifteen. It is a macro and not a
// constant because the statements below paste it between neighbouring u"" literals, and the
// compiler joins literals only.
#define FIFTEEN_COLUMNS                                                                                       \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"o\",x.\"p\""

TEST(KolvaProfitLossMetadata, FinderAndAggregateTextsAreTheLiteralsOfTheModel) {
    // One stored query and what is expected of it. An empty column list marks a finder that yields
    // entities; it also decides which parameters are expected, so a new row with no columns must
    // be a query with two string parameters.
    struct Case {
        const ZYRGeneratedClass& info;
        std::u16string_view name;
        std::u16string_view statement;  // as the engine gets it
        std::vector<std::pair<std::u16string_view, std::u16string_view>> columns;
    };
    const Case cases[] = {
        {Monthly::info(), u"findByID_PDV_CODIGMES",
         u"select  " FIFTEEN_COLUMNS u" FROM \"kolva_1_0_pdv_cr_voq\" x WHERE x.\"a\" = ? AND x.\"c\" = ?", {}},
        {Monthly::info(), u"maxByID_PDV", u"select  MAX(x.\"c\") FROM \"kolva_1_0_pdv_cr_voq\" x WHERE x.\"a\" = ?",
         {{u"x.CODIGMES", u"string"}}},
        // The sound count: one COUNT(*) instead of a COUNT over the fifteen columns, which does not prepare.
        {Monthly::info(), u"countByID_PDV", u"select  COUNT(*) FROM \"kolva_1_0_pdv_cr_voq\" x WHERE x.\"a\" = ?",
         {{u"(x.*)", u"int"}}},
        {Accumulated::info(), u"findByID_PDV_CODIGMES",
         u"select  " FIFTEEN_COLUMNS
         u" FROM \"kolva_1_0_pdv_accum_agno_cr_voq\" x WHERE x.\"a\" = ? AND x.\"c\" = ?",
         {}},
        {Accumulated::info(), u"maxByID_PDV",
         u"select  MAX(x.\"c\") FROM \"kolva_1_0_pdv_accum_agno_cr_voq\" x WHERE x.\"a\" = ?",
         {{u"x.CODIGMES", u"string"}}},
        {Accumulated::info(), u"countByID_PDV",
         u"select  COUNT(*) FROM \"kolva_1_0_pdv_accum_agno_cr_voq\" x WHERE x.\"a\" = ?", {{u"(x.*)", u"int"}}},
    };
    // A failed ASSERT leaves the test at once, so the rows after it are not looked at; a failed
    // EXPECT lets the loop go on.
    for (const Case& c : cases) {
        // The message names the class and the query, converted to UTF-8 because it goes into a
        // narrow stream. A name that cannot be converted gives an empty message and leaves the
        // check itself untouched.
        const std::string where = platform::utf16ToUtf8(std::u16string(c.info.className) + u"." +
                                                        std::u16string(c.name))
                                      .value_or("");
        const ZYRGeneratedQuery* query = findQuery(c.info, c.name);
        ASSERT_TRUE(query) << where;
        // The stored text lacks the leading verb and begins with a blank of its own. That is why
        // the expected statements have two blanks: u"select " plus u" MAX(x.\"c\") FROM ..." gives
        // u"select  MAX(x.\"c\") FROM ...".
        EXPECT_EQ(u"select " + std::u16string(query->text), c.statement) << where;
        // The finders take the point of sale and the month, the aggregates the point of sale
        // alone.
        EXPECT_EQ(parameterTypes(*query), c.columns.empty() ? (std::vector<std::u16string_view>{u"string", u"string"})
                                                            : (std::vector<std::u16string_view>{u"string"}))
            << where;
        // The sizes must agree before the loop indexes both lists with the same i. For the finders
        // both are empty and the loop does nothing.
        ASSERT_EQ(query->resultColumns.size(), c.columns.size()) << where;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            // The column name is the one the model gives, not one read off the statement:
            // MAX(x."c") is expected as x.CODIGMES, and COUNT(*) as (x.*).
            EXPECT_EQ(query->resultColumns[i].name, c.columns[i].first) << where;
            EXPECT_EQ(query->resultColumns[i].type, c.columns[i].second) << where;
        }
    }
    // The text of findAll starts at the column list, with a blank and no verb, whereas the text of
    // findSub below is a whole statement with its select.
    EXPECT_EQ(ZYR_KOLVAPDV_CR_VOQ_pull_pq::info().findAllText,
              u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_pdv_cr_voq_pull_pq\" s");
    // The statement has three placeholders for two values: the user name, then the parameter
    // twice. In SQL a comparison with NULL is not true, so the second use, through the CAST, is
    // what lets a NULL parameter find the row that holds NULL.
    EXPECT_EQ(ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ_pull_pq::info().findSubText,
              u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
              u"\"kolva_1_0_pdv_accum_agno_cr_voq_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? "
              u"or (s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))");
}

TEST(KolvaProfitLossMetadata, EachEntityKeepsItsOwnOrderOfTheSwappedPair) {
    // A row gives the id, name, type, SQL type, column and maximum length. For text the SQL length
    // is four times the maximum length, as in 10 and varchar(40) or 6 and varchar(24); -1 stands
    // where there is no text length. The pair is swapped in both id and column: AGREGADO is column
    // n in the monthly entity and o in the accumulated one.
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&Monthly::info, {2310, u"ID_PDV", u"string", u"varchar(40)", u"a", 10}},
        {&Monthly::info, {2312, u"CODIGMES", u"string", u"varchar(24)", u"c", 6}},
        {&Monthly::info, {2313, u"DESCONCEP", u"string?", u"varchar(160)", u"d", 40}},
        {&Monthly::info, {2314, u"EUROS", u"decimal?", u"decimal(28,8)", u"e", -1}},
        {&Monthly::info, {2322, u"AGREGADO", u"string?", u"varchar(4)", u"n", 1}},
        {&Monthly::info, {2323, u"PORC_VA_EH", u"decimal?", u"decimal(28,8)", u"o", -1}},
        {&Monthly::info, {2324, u"surrogateKey", u"long", u"decimal(20,0)", u"p", -1}},
        {&Accumulated::info, {2101, u"ID_PDV", u"string", u"varchar(40)", u"a", 10}},
        {&Accumulated::info, {2112, u"VAR_EUROS_HL", u"decimal?", u"decimal(28,8)", u"m", -1}},
        {&Accumulated::info, {2113, u"PORC_VA_EH", u"decimal?", u"decimal(28,8)", u"n", -1}},
        {&Accumulated::info, {2114, u"AGREGADO", u"string?", u"varchar(4)", u"o", 1}},
        {&Accumulated::info, {2115, u"surrogateKey", u"long", u"decimal(20,0)", u"p", -1}},
    };
    metadata::expectAttributesById(rows);
    // Gives the names from the twelfth attribute on, in list order, which the lookup by id above
    // does not show.
    auto tail = [](const ZYRGeneratedClass& info) {
        const auto attributes = entityOf(info)->attributes();
        std::vector<std::u16string> names;
        // Index 11 is VAR_EUROS_HL, the last attribute before the swapped pair: the accumulated
        // ids start at 2101 and VAR_EUROS_HL has 2112. Fifteen attributes leave four names from
        // here.
        for (int32_t i = 11; i < attributes->size(); ++i)
            names.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i))->name().value_or(u""));
        return names;
    };
    EXPECT_EQ(tail(Monthly::info()),
              (std::vector<std::u16string>{u"VAR_EUROS_HL", u"AGREGADO", u"PORC_VA_EH", u"surrogateKey"}));
    EXPECT_EQ(tail(Accumulated::info()),
              (std::vector<std::u16string>{u"VAR_EUROS_HL", u"PORC_VA_EH", u"AGREGADO", u"surrogateKey"}));
}

TEST(KolvaProfitLossMetadata, OperationIdsDifferBetweenTheTwoEntities) {
    const std::u16string rs = u"com.tarvik.persistence.QueryResultSet";
    // Turns an operation into one string, such as u"_pk:long?" or u"getSize:int:static", so that a
    // single comparison covers the order, the return types and the static flags.
    auto names = [](const ZYRGeneratedClass& info) {
        std::vector<std::u16string> out;
        const auto operations = entityOf(info)->operations();
        for (int32_t i = 0; i < operations->size(); ++i) {
            const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i));
            // The id is the position counted from 1, so the lists below also fix the ids:
            // countByID_PDV is 1 in the monthly entity and 3 in the accumulated one,
            // findByID_PDV_CODIGMES the reverse, and maxByID_PDV is 2 in both. EXPECT is used
            // because ASSERT returns without a value, which a lambda with a result does not allow.
            EXPECT_EQ(op->id(), i + 1);
            out.push_back(op->name() + u":" + op->returnType()->toString() + (op->isStatic() ? u":static" : u""));
        }
        return out;
    };
    EXPECT_EQ(names(Monthly::info()),
              (std::vector<std::u16string>{u"countByID_PDV:" + rs + u":static", u"maxByID_PDV:" + rs + u":static",
                                           u"findByID_PDV_CODIGMES:PDV_CR_VOQ*:static", u"refresh:void",
                                           u"_pk:long?", u"findWithQuery:PDV_CR_VOQ*:static", u"getSize:int:static"}));
    EXPECT_EQ(names(Accumulated::info()),
              (std::vector<std::u16string>{u"findByID_PDV_CODIGMES:PDV_ACCUM_AGNO_CR_VOQ*:static",
                                           u"maxByID_PDV:" + rs + u":static", u"countByID_PDV:" + rs + u":static",
                                           u"refresh:void", u"_pk:long?",
                                           u"findWithQuery:PDV_ACCUM_AGNO_CR_VOQ*:static", u"getSize:int:static"}));

    // What is expected of an entity in the two families. An empty parameter marks a root entity,
    // whose parameterId of 0 is not looked at.
    struct Companion {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view table;
        std::u16string_view parameter;
        int32_t parameterId;
    };
    const Companion companions[] = {
        {&Monthly::info, 90, u"kolva_1_0_pdv_cr_voq", u"", 0},
        {&ZYR_KOLVAPDV_CR_VOQ_pull_pq::info, 91, u"kolva_1_0_pdv_cr_voq_pull_pq", u"SyncpUseridParam", 6779},
        {&ZYR_KOLVAPDV_CR_VOQSynchronizationParameters::info, 202, u"co_kolva_1_0_pdv_cr_voqsp", u"SyncpUserid", 6762},
        {&Accumulated::info, 75, u"kolva_1_0_pdv_accum_agno_cr_voq", u"", 0},
        {&ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ_pull_pq::info, 76, u"kolva_1_0_pdv_accum_agno_cr_voq_pull_pq",
         u"SyncpUseridParam", 6594},
        {&ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQSynchronizationParameters::info, 197, u"co_kolva_1_0_pdv_accum_agno_cr_voqsp",
         u"SyncpUserid", 6577},
    };
    for (const Companion& c : companions) {
        const auto entity = entityOf(c.info());
        EXPECT_EQ(entity->id(), c.id);
        EXPECT_EQ(entity->table(), c.table);
        EXPECT_TRUE(entity->isClientOnly()) << c.id;
        EXPECT_FALSE(entity->allowPending()) << c.id;
        // The roots have no user parameter to look up, so they are checked for their
        // synchronization group and the loop moves on.
        if (c.parameter.empty()) {
            EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvVOQDW");
            continue;
        }
        const auto parameter =
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->getAttribute(std::u16string(c.parameter)));
        ASSERT_TRUE(parameter) << c.id;
        EXPECT_EQ(parameter->ident(), c.parameterId);
        // The tables store the twelve characters as varchar(48), four times the length, while the
        // subscription structures below declare the same length as varchar(12).
        EXPECT_EQ(parameter->sqlType(), u"varchar(48)") << c.id;
        EXPECT_EQ(parameter->maxLength(), 12) << c.id;
        EXPECT_EQ(parameter->defaultKey(), u"PK_USERID") << c.id;
    }
    // The subscriptions are plain structures rather than entities, so their metadata comes from
    // metaData() and not through entityOf.
    for (const auto& structure : {ZYR_KOLVAPDV_CR_VOQSubscription::metaData(),
                                  ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQSubscription::metaData()}) {
        // The single attribute is asserted first because item(0) is read straight after.
        ASSERT_EQ(structure->attributes()->size(), 1);
        const auto parameter = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(structure->attributes()->item(0));
        EXPECT_EQ(parameter->sqlType(), u"varchar(12)");
    }
    // The user parameter has a separate id in each monthly companion: 6760 in the subscription,
    // 6762 in the synchronization parameters and 6779 in the pull row.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(ZYR_KOLVAPDV_CR_VOQSubscription::metaData()
                                                                     ->attributes()
                                                                     ->item(0))
                  ->ident(),
              6760);
}

// Puts rows into the tables with plain SQL, past the entities, so that the finders are tested
// against column letters written by hand and not against what the entities themselves saved.
class KolvaProfitLossTest : public KolvaFixture {
  protected:
    // A downloaded row: point of sale, concept, month and two of the figures (the others NULL).
    void monthly(int64_t key, const std::u16string& pdv, const std::u16string& code, const std::u16string& month,
                 const std::u16string& euros, const std::u16string& varEurosHl, const char16_t* table = nullptr) {
        // The texts are quoted and the figures are not, so u"NULL" arrives as an SQL NULL and
        // u"-2.5" as a number. The columns named here mean the same in both tables; the swapped n
        // and o are left out, which is why one statement can serve both.
        exec(u"insert into " + std::u16string(table ? table : u"kolva_1_0_pdv_cr_voq") +
             u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"m\",\"p\") values ('" + pdv + u"','" + code + u"','" + month +
             u"','Ventas'," + euros + u"," + varEurosHl + u"," + platform::NumberBox::fromInt64(key)->description() +
             u")");
    }
    void accumulated(int64_t key, const std::u16string& pdv, const std::u16string& code,
                     const std::u16string& month, const std::u16string& euros) {
        // Same statement, other table; VAR_EUROS_HL stays NULL.
        monthly(key, pdv, code, month, euros, u"NULL", u"kolva_1_0_pdv_accum_agno_cr_voq");
    }
    // T must be the entity class of the list, since the result of the cast is used unchecked. A
    // null list gives an empty result.
    template <typename T>
    static std::vector<std::u16string> concepts(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->CODCONCEP());
        // The finder's statement has no ORDER BY, so the rows are sorted here to make the
        // comparison independent of the order they come in.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The first value of the first row as text, or "(none)" when the result has no row; "(null)" for NULL.
    static std::u16string firstValue(const std::shared_ptr<ZYRQueryResultSet>& rows) {
        // next() moves the result on to its first row, so a result should be passed here once.
        if (!rows || rows->getRowCount() == 0 || !rows->next())
            return u"(none)";
        return rows->getNullableString(1).value_or(u"(null)");
    }
};

TEST_F(KolvaProfitLossTest, TheFinderAndTheAggregatesOnRealRows) {
    // Point of sale 0000100001 gets two concepts in January and one in March. The row of
    // 0000100002 in 202612 would show up as the latest month, or as a count of 4, if an aggregate
    // ignored its condition.
    monthly(1, u"0000100001", u"10", u"202601", u"1250.50000001", u"-2.5");
    monthly(2, u"0000100001", u"20", u"202601", u"99.125", u"NULL");
    monthly(3, u"0000100001", u"10", u"202603", u"7", u"0");
    monthly(4, u"0000100002", u"10", u"202612", u"1", u"1");
    accumulated(11, u"0000100001", u"10", u"202602", u"5000");

    EXPECT_EQ(concepts<Monthly>(Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202601")),
              (std::vector<std::u16string>{u"10", u"20"}));
    // February exists in the accumulated table alone, so an empty list shows that the monthly
    // finder reads its own table.
    EXPECT_EQ(Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202602")->size(), 0);
    // January has two rows; the arguments 1 and 5 leave one of them, as passing over one row and
    // taking up to five does.
    EXPECT_EQ(Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202601", 1, 5)->size(), 1);
    const auto row = std::dynamic_pointer_cast<Monthly>(Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202603")->item(0));
    ASSERT_TRUE(row->EUROS());
    // The comparison is by value and not by text, so the number of decimals with which 7 comes
    // back does not matter.
    EXPECT_EQ(row->EUROS()->compare(platform::Decimal(7)), std::partial_ordering::equivalent);
    EXPECT_FALSE(row->PORC_VB()) << "a NULL figure is no value";
    // The figures keep their eight decimals.
    const auto january = Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202601");
    // Without an ORDER BY the row of concept 10 may stand at either place, so it is picked by its
    // code. The check of the concepts above ensures that it is there.
    for (int32_t i = 0; i < january->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Monthly>(january->item(i));
        if (each->CODCONCEP() != u"10")
            continue;
        ASSERT_TRUE(each->EUROS());
        // The expected figure is built from text because a binary double cannot hold 1250.50000001
        // exactly.
        EXPECT_EQ(each->EUROS()->compare(platform::Decimal::fromString("1250.50000001")),
                  std::partial_ordering::equivalent);
        ASSERT_TRUE(each->VAR_EUROS_HL());
        EXPECT_EQ(each->VAR_EUROS_HL()->compare(platform::Decimal::fromString("-2.5")),
                  std::partial_ordering::equivalent);
    }

    // toString follows each entity's own order of the swapped pair.
    for (const bool monthly : {true, false}) {
        // The two getInstance results have different types, and the conditional needs a common
        // one, hence the casts to the base class. Inside this loop the name monthly is the flag
        // and hides the fixture's method.
        const auto object = monthly ? std::static_pointer_cast<ZYRAbstractLocalEntity>(Monthly::getInstance())
                                    : std::static_pointer_cast<ZYRAbstractLocalEntity>(Accumulated::getInstance());
        const std::u16string text = object->toString();
        const auto agregado = text.find(u"AGREGADO");
        const auto porcVaEh = text.find(u"PORC_VA_EH");
        // Both names must be found before their positions are compared: a missing one would give
        // npos, the largest position, and the order could then seem right.
        ASSERT_NE(agregado, std::u16string::npos);
        ASSERT_NE(porcVaEh, std::u16string::npos);
        EXPECT_EQ(agregado < porcVaEh, monthly) << platform::utf16ToUtf8(text).value_or("");
        EXPECT_NE(text.find(monthly ? u"PDV_CR_VOQ" : u"PDV_ACCUM_AGNO_CR_VOQ"), std::u16string::npos);
    }

    // The latest month of a point of sale; one NULL row for a point of sale without rows.
    const auto latest = Monthly::maxByID_PDV(u"0000100001");
    EXPECT_EQ(latest->getColumnName(1), u"x.CODIGMES");
    // The months are text, and the maximum of texts of the form year and month in six digits is
    // also the latest month.
    EXPECT_EQ(firstValue(latest), u"202603");
    EXPECT_EQ(firstValue(Accumulated::maxByID_PDV(u"0000100001")), u"202602");
    const auto none = Monthly::maxByID_PDV(u"0000199999");
    EXPECT_EQ(none->getRowCount(), 1) << "an aggregate over no rows is one row";
    // The text "(null)" tells a row holding NULL from "(none)", which would mean no row.
    EXPECT_EQ(firstValue(none), u"(null)");

    // The count of a point of sale's rows, under the column the callers read.
    const auto count = Monthly::countByID_PDV(u"0000100001");
    ASSERT_EQ(count->getRowCount(), 1);
    EXPECT_EQ(count->getColumnName(1), u"(x.*)");
    ASSERT_TRUE(count->next());
    // Rows 1 to 3 belong to this point of sale, row 4 to the other.
    EXPECT_EQ(count->getInt(1), 3);
    const auto noRows = Accumulated::countByID_PDV(u"0000199999");
    ASSERT_TRUE(noRows->next());
    // Unlike MAX, COUNT over no rows gives 0 and not NULL, so the value can be read as a plain
    // integer.
    EXPECT_EQ(noRows->getInt(1), 0);
}

TEST_F(KolvaProfitLossTest, OnePullRowPerUserForEachRootAndRowsSurviveReopening) {
    db_->delegate()->setPersonalizationParameters(std::make_shared<FixedPersonalisation>());
    // The second round saves the same user again. It must end in the existing pull row, since the
    // queries below expect a single row in each table after two saves.
    for (int round = 0; round < 2; ++round) {
        const auto monthlyParameters = Monthly::getSynchronizationParameters();
        monthlyParameters->setSyncpUserid(u"ALICE");
        monthlyParameters->save();
        const auto accumulatedParameters = Accumulated::getSynchronizationParameters();
        accumulatedParameters->setSyncpUserid(u"ALICE");
        accumulatedParameters->save();
    }
    // The result joins the two columns with a comma, so one string is one pull row.
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_pdv_cr_voq_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,ALICE"}));
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_pdv_accum_agno_cr_voq_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,ALICE"}));

    // A row the device writes itself (the figures stay decimal) and a downloaded one, through a new database object.
    const auto made = Accumulated::getInstance();
    made->setID_PDV(u"0000100001");
    made->setCODCONCEP(u"30");
    made->setCODIGMES(u"202604");
    // Eight decimals and a sign, the full scale of the decimal(28,8) columns.
    made->setEUROS(platform::Decimal::fromString("-12.34567891"));
    made->setAGREGADO(u"X");
    made->save();
    // Same point of sale and month as the row above, but in the monthly table, so a finder that
    // read the wrong table would return concept 10 for 30 or the reverse.
    monthly(7, u"0000100001", u"10", u"202604", u"3.5", u"NULL");
    // From here the finders work on the new database object, so what they return comes from the
    // file and not from objects held before.
    db_ = family::reopenFile(*db_);
    const auto back = Accumulated::findByID_PDV_CODIGMES(u"0000100001", u"202604");
    ASSERT_EQ(back->size(), 1);
    const auto row = std::dynamic_pointer_cast<Accumulated>(back->item(0));
    EXPECT_EQ(row->CODCONCEP(), u"30");
    EXPECT_EQ(row->AGREGADO(), u"X");
    ASSERT_TRUE(row->EUROS());
    EXPECT_EQ(row->EUROS()->compare(platform::Decimal::fromString("-12.34567891")), std::partial_ordering::equivalent);
    // The test did not set a key; the one the object holds after save() must be the one stored
    // with the row.
    EXPECT_EQ(row->surrogateKey(), made->surrogateKey());
    EXPECT_EQ(concepts<Monthly>(Monthly::findByID_PDV_CODIGMES(u"0000100001", u"202604")),
              std::vector<std::u16string>{u"10"});
    EXPECT_EQ(firstValue(Accumulated::maxByID_PDV(u"0000100001")), u"202604");

    // The list goes to JSON and back, and the copy must keep the key and the eight decimals of the
    // figure.
    const auto copies = Accumulated::fromJSONList(Accumulated::toJSONList(back));
    ASSERT_EQ(copies->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Accumulated>(copies->item(0));
    EXPECT_EQ(copy->AGREGADO(), u"X");
    ASSERT_TRUE(copy->EUROS());
    EXPECT_EQ(copy->EUROS()->compare(*row->EUROS()), std::partial_ordering::equivalent);
    EXPECT_EQ(copy->surrogateKey(), row->surrogateKey());
}

}  // namespace
}  // namespace kolva::testing::profitloss
