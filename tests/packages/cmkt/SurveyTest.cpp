// The survey family of CMKT on a real package database: the header's interval finder (a day on either edge, any
// channel), the children's text order, single finders that find nothing, the header's three lists and the
// children's weak reference back, and the survey response whose answer list is stored as JSON text, read back
// unchanged (quotes, backslashes, line breaks and non-ASCII text included), after reopening the file and through
// JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/KolvaFamilyTestSupport.h"
#include "platform/core/Exception.h"

namespace cmkt::testing {
namespace surveys {
namespace {

using kolva::testing::family::number;

using Head = ZYR_CMKTEVAL_HEAD;
using Cat = ZYR_CMKTEVAL_CAT;
using Qu = ZYR_CMKTEVAL_QU;
using Qv = ZYR_CMKTEVAL_QV;
using Rule = ZYR_CMKTEVAL_RULE;
using Zp = ZYR_CMKTEVAL_ZP;
using Respond = ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation;
using Answer = ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP;

// Collects one text per list item, in list order, through the getter passed in, so that an
// expected order can be compared as a plain vector. A null list gives an empty vector. Every item
// has to be a T, as the result of the cast is dereferenced directly.
template <typename T>
std::vector<std::u16string> texts(const std::shared_ptr<ZYRObjectList>& list, std::u16string (T::*get)()) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back((*std::dynamic_pointer_cast<T>(list->item(i)).*get)());
    return out;
}

// Builds an answer to survey S1 with an empty FLG_NOAP; only the question's place, the yes/no
// field and the free text differ between tests.
std::shared_ptr<Answer> answer(const std::u16string& cat, const std::u16string& qu, const std::u16string& yesNo,
                               const std::u16string& text) {
    auto a = Answer::getInstance();
    a->setID_SURVEY(u"S1");
    a->setID_CAT(cat);
    a->setID_QU(qu);
    a->setRESP_SINO(yesNo);
    a->setRESP_TEXTO(text);
    a->setFLG_NOAP(u"");
    return a;
}

// A free text with everything a JSON writer must escape, and text beyond ASCII.
const std::u16string kAwkward = u"Dijo \"s\u00ed\" \\ luego\nse fue: ca\u00f1a \u20ac";

// The helpers write rows with plain SQL, bypassing the entity classes, so the finders are tested
// against data they did not write themselves. Their arguments are pasted into the statement as
// they are, so an id must not contain a single quote.
class CmktSurveyTest : public CmktFixture {
  protected:
    // The two dates go in unquoted, so the caller passes either a quoted date such as '2026-03-01'
    // or the bare word NULL. The title is built from the id: S1 becomes "Encuesta S1".
    void head(int64_t key, const std::u16string& id, const std::u16string& from, const std::u16string& to) {
        exec(u"insert into cmkt_1_0_eval_head (\"a\",\"b\",\"c\",\"d\",\"e\") values ('" + id + u"','Encuesta " + id +
             u"'," + from + u"," + to + u"," + number(key) + u")");
    }
    // The survey id and the header's key are passed separately and have to name the same header.
    // The order is written in quotes, as text, which decides how the finders sort it.
    void cat(int64_t key, int64_t head, const std::u16string& survey, const std::u16string& id,
             const std::u16string& order) {
        exec(u"insert into cmkt_1_0_eval_cat (\"a\",\"b\",\"c\",\"d\",\"EVALHEADFK\",\"e\") values ('" + survey +
             u"','" + id + u"','Categoria " + id + u"','" + order + u"'," + number(head) + u"," + number(key) + u")");
    }
    // The survey id is fixed to S1, so the head argument has to be the key of that header.
    void qu(int64_t key, int64_t head, const std::u16string& cat, const std::u16string& id,
            const std::u16string& order) {
        exec(u"insert into cmkt_1_0_eval_qu (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"EVALHEADFK\",\"i\") "
             u"values ('S1','" + cat + u"','" + id + u"','Pregunta " + id + u"','" + order + u"','2','X',''," +
             number(head) + u"," + number(key) + u")");
    }
    // Values hang on question Q1 of category C1 in survey S1; only the key, the header, the id and
    // the order can be chosen.
    void qv(int64_t key, int64_t head, const std::u16string& id, const std::u16string& order) {
        exec(u"insert into cmkt_1_0_eval_qv (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"EVALHEADFK\",\"g\") values "
             u"('S1','C1','Q1','" + id + u"','Valor " + id + u"','" + order + u"'," + number(head) + u"," +
             number(key) + u")");
    }
    // A survey S1 valid in March 2026 with two categories, three questions and two values; S2 without dates.
    void survey() {
        head(1, u"S1", u"'2026-03-01'", u"'2026-03-31'");
        head(2, u"S2", u"NULL", u"NULL");
        // The orders "2" and "10" are chosen so that text and number order disagree: as text "10"
        // comes first, because "1" sorts before "2". The questions and values below use the same
        // pair.
        cat(11, 1, u"S1", u"C1", u"2");
        cat(12, 1, u"S1", u"C2", u"10");
        qu(21, 1, u"C1", u"Q1", u"2");
        qu(22, 1, u"C1", u"Q2", u"10");
        qu(23, 1, u"C2", u"Q3", u"1");
        qv(31, 1, u"V1", u"2");
        qv(32, 1, u"V2", u"10");
    }
    // The 7 is the number of selected columns and has to change together with the select list. A
    // row comes back as one text with commas between its columns and NULL written as (null).
    std::vector<std::u16string> responseRows() {
        return rows(u"select \"a\", \"c\", \"d\", \"e\", \"pending\", \"_pc\", \"cvp_operation_header\" from "
                    u"cmkt_1_0_eval_headrespond_surveyoperation order by \"f\"",
                    7);
    }
};

TEST_F(CmktSurveyTest, TheIntervalFinderTakesBothEdgesIgnoresTheChannelAndNeverAnUndatedHeader) {
    survey();
    // The day is a day of March 2026, with two exceptions outside the month: 0 is 28 February and
    // 32 is 1 April. An empty "found" means that no header may be returned.
    struct Case {
        int day;
        const char16_t* channel;
        std::optional<std::u16string> found;
    };
    // Days 1 and 31 are the edges of S1's validity and have to hit; 0 and 32 lie one day beyond
    // them and have to miss. The channels "01", "*", "99" and the empty text all lead to the same
    // header, so the channel has no influence.
    const Case cases[] = {
        {1, u"01", u"S1"}, {31, u"*", u"S1"}, {15, u"", u"S1"}, {28, u"99", u"S1"},
        {0, u"*", std::nullopt},  // the last day of February
        {32, u"01", std::nullopt},
    };
    for (const Case& c : cases) {
        // Turns 0 and 32 into their real dates before the general case, since neither is a day
        // that March has.
        const auto day = c.day == 0    ? ZYRDateUtil::getDate3(2026, 2, 28)
                         : c.day == 32 ? ZYRDateUtil::getDate3(2026, 4, 1)
                                       : ZYRDateUtil::getDate3(2026, 3, c.day);
        const auto header = Head::findByInterval(day, c.channel);
        // Adds the day to any failure message below, as the checks are the same lines for every
        // case.
        SCOPED_TRACE(c.day);
        if (c.found) {
            ASSERT_TRUE(header);
            EXPECT_EQ(header->ID_SURVEY(), *c.found);
        } else {
            EXPECT_FALSE(header);
        }
    }
    // S2 is stored and can be found by its key, so it was its NULL dates that kept it out of the
    // interval search: in SQL a comparison with NULL is not true.
    ASSERT_TRUE(Head::findByPrimaryKey(u"S2"));
    EXPECT_EQ(Head::findAll()->size(), 2);
}

TEST_F(CmktSurveyTest, ChildrenSortTheirOrderAsTextAndSingleFindersAnswerNilForNoMatch) {
    survey();
    // C1 has order "2" and C2 has "10", so the text order puts C2 first although it was inserted
    // second.
    EXPECT_EQ(texts(Cat::findByID_SURVEYorder(u"S1"), &Cat::ID_CAT), (std::vector<std::u16string>{u"C2", u"C1"}))
        << "\"10\" before \"2\"";
    EXPECT_EQ(texts(Qu::findByID_SURVEYandID_CAT(u"S1", u"C1"), &Qu::ID_QU),
              (std::vector<std::u16string>{u"Q2", u"Q1"}));
    EXPECT_EQ(texts(Qv::findByID_SURVEYandID_CATandID_QU(u"S1", u"C1", u"Q1"), &Qv::ID_QUVALOR),
              (std::vector<std::u16string>{u"V2", u"V1"}));
    // The two numbers are skip and take. The sorted list is Q2, Q1; skipping one leaves Q1, and
    // asking for five where only one is left simply returns that one.
    EXPECT_EQ(texts(Qu::findByID_SURVEYandID_CAT(u"S1", u"C1", 1, 5), &Qu::ID_QU), (std::vector<std::u16string>{u"Q1"}));

    exec(u"insert into cmkt_1_0_eval_rule (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"l\") values "
         u"('R1','*','*','','*','*','2026-03-01','2026-03-31','S1','10',41)");
    exec(u"insert into cmkt_1_0_eval_zp (\"a\",\"b\",\"c\") values ('Z1','28',51)");
    EXPECT_EQ(Cat::findByPrimaryKey(u"S1", u"C2")->DES_CATEGORIA(), u"Categoria C2");
    EXPECT_EQ(Rule::findByPrimaryKey(u"R1")->ID_SURVEY(), u"S1");
    EXPECT_EQ(Zp::findByBLAND(u"28")->size(), 1);
    // Each search runs later, inside the loop, under a name for the failure message. For the keys
    // with several parts only the last part is wrong, as in S1, C1, Q9, so a finder that ignored
    // that part would return a row and fail here.
    const std::vector<std::pair<const char*, std::function<bool()>>> misses = {
        {"header", [] { return Head::findByPrimaryKey(u"S9") == nullptr; }},
        {"category", [] { return Cat::findByPrimaryKey(u"S1", u"C9") == nullptr; }},
        {"question", [] { return Qu::findByPrimaryKey(u"S1", u"C1", u"Q9") == nullptr; }},
        {"value", [] { return Qv::findByPrimaryKey(u"S1", u"C1", u"Q1", u"V9") == nullptr; }},
        {"rule", [] { return Rule::findByPrimaryKey(u"R9") == nullptr; }},
        {"zone", [] { return Zp::findByPrimaryKey(u"Z1", u"29") == nullptr; }},
    };
    for (const auto& [what, none] : misses)
        EXPECT_TRUE(none()) << what;
}

// The three children share the header's side: the lists load them with this header as their parent, and a child
// that looks its header up itself keeps it only weakly.
TEST_F(CmktSurveyTest, TheHeadersListsAndTheChildrensWeakReferenceBack) {
    survey();
    const auto header = Head::findByPrimaryKey(u"S1");
    ASSERT_TRUE(header);
    // The header's lists span all its categories: three questions come back, two from C1 and one
    // from C2.
    EXPECT_EQ(header->EVALCATs()->size(), 2);
    EXPECT_EQ(header->EVALQUs()->size(), 3);
    EXPECT_EQ(header->EVALQVs()->size(), 2);
    const auto listed = std::dynamic_pointer_cast<Qu>(header->EVALQUs()->item(0));
    // Comparing the shared pointers asks for the very same object, not merely for a header with
    // equal values.
    EXPECT_EQ(listed->EVALHEAD(), header) << "loading the list gives each child this header";

    // Sorted by id the questions are Q1, Q2, Q3; skipping one and taking one leaves Q2.
    auto byOrder = ZYRQuery::getInstance();
    auto sort = ZYRSortCriteria::getInstance();
    sort->add(ZYRAttributeSort::ascending(u"ID_QU"));
    byOrder->setSortCriteria(sort);
    const auto page = header->getEVALQUsFilterBy(byOrder, 1, 1);
    ASSERT_EQ(page->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Qu>(page->item(0))->ID_QU(), u"Q2") << "skip and take are applied";
    // A query without any criteria counts all of the header's categories.
    EXPECT_EQ(header->getEVALCATsSize(ZYRQuery::getInstance()), 2);

    // Looked up by the child itself: valid while handed out, and not kept alive by the child.
    auto value = Qv::findByPrimaryKey(u"S1", u"C1", u"Q1", u"V1");
    // Declared outside the block so that it can tell, after the block ends, whether anything still
    // holds the header.
    std::weak_ptr<Head> seen;
    {
        // Within the block this is the strong reference that keeps the looked-up header alive. The
        // "header" variable above still lives, so the expiry checked below also shows that the
        // child loaded an object of its own.
        const auto own = value->EVALHEAD();
        ASSERT_TRUE(own);
        EXPECT_EQ(own->ID_SURVEY(), u"S1");
        seen = own;
    }
    EXPECT_TRUE(seen.expired()) << "the child holds its header weakly";
    // The weak reference has run out by now, so this call has to load the header anew. Code that
    // needs the header for longer has to keep the returned pointer itself.
    ASSERT_TRUE(value->EVALHEAD()) << "and finds it again by its key";
    EXPECT_EQ(value->EVALHEAD()->surrogateKey(), 1);

    // Setting a header replaces the child's survey id and foreign key.
    exec(u"insert into cmkt_1_0_eval_head (\"a\",\"b\",\"c\",\"d\",\"e\") values ('S3','Otra',NULL,NULL,3)");
    const auto category = Cat::findByPrimaryKey(u"S1", u"C1");
    // Changes the object in memory only, as no update follows. Both fields have to move together:
    // the survey id is part of the category's key, while the foreign key is what ties it to the
    // header.
    category->setEVALHEAD(Head::find(3));
    EXPECT_EQ(category->ID_SURVEY(), u"S3");
    EXPECT_EQ(ZYRNumberUtil::getLong_n(category->EVALHEADFK()), 3);
    // A child without a foreign key answers nil.
    exec(u"insert into cmkt_1_0_eval_cat (\"a\",\"b\",\"c\",\"d\",\"EVALHEADFK\",\"e\") values "
         u"('S1','C7','Suelta','7',NULL,17)");
    // The row's survey id is S1 and that header exists, yet none is returned: the lookup goes by
    // the foreign key, which is NULL here, and not by the survey id.
    EXPECT_FALSE(Cat::find(17)->EVALHEAD());
}

// Follows one response from its setters into the stored column, then back through find(), and last
// through the JSON form of the attribute, with the awkward text compared at each stage.
TEST_F(CmktSurveyTest, AResponseStoresItsAnswersAsJsonTextAndReadsThemBackUnchanged) {
    const auto response = Respond::getInstance();
    response->setIM_ID_SURVEY(u"S1");
    response->setIM_FECHA(ZYRDateUtil::getDate3(2026, 3, 10));
    response->setIM_TASK_TYPE(u"ZP10");
    response->setIM_TASK_ID(u"4000000123");
    const auto answers = ZYRObjectList::getInstance();
    const auto yes = answer(u"C1", u"Q1", u"X", u"");
    EXPECT_FALSE(yes->isDirty()) << "an answer's setters mark nothing";
    answers->add(yes);
    answers->add(answer(u"C2", u"Q3", u"", kAwkward));
    // The list is complete before it is handed over, so the result does not depend on whether the
    // setter keeps the list or copies it.
    response->setIM_ZNO_TT_SURVEY_RESP(answers);
    // create() writes the row and submitPending() then releases it for upload; the other order
    // raises.
    response->create();
    response->submitPending();

    const auto stored = responseRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(response->getLastOperation(), u"create");
    // The column holds the JSON array of the two answers; no operation record is written.
    const auto text = rows(u"select \"e\" from cmkt_1_0_eval_headrespond_surveyoperation", 1).at(0);
    // Parsing the column instead of comparing its raw text leaves the writer free in how it
    // escapes; what counts is that the parsed values are equal.
    const auto array = std::dynamic_pointer_cast<ZYRJsonArray>(ZYRJsonReader::read(text));
    ASSERT_TRUE(array) << platform::u8(text);
    ASSERT_EQ(array->size(), 2);
    const auto second = array->getObject(1);
    EXPECT_EQ(second->getNullableString(u"RESP_TEXTO"), kAwkward);
    EXPECT_EQ(second->getNullableString(u"ID_QU"), u"Q3");
    EXPECT_EQ(array->getObject(0)->getNullableString(u"RESP_SINO"), u"X");
    // The row itself carries the pending change: "C" goes with the last operation "create", and
    // the operation header stays NULL because a plain create has no named operation.
    EXPECT_EQ(rows(u"select \"cvp_operation_header\", \"_pc\" from cmkt_1_0_eval_headrespond_surveyoperation", 2),
              (std::vector<std::u16string>{u"(null),C"}));

    const auto back = Respond::find(response->id_());
    ASSERT_TRUE(back);
    const auto list = back->IM_ZNO_TT_SURVEY_RESP();
    ASSERT_EQ(list->size(), 2);
    // A successful cast shows that reading turned the JSON back into answer structures, and did
    // not leave plain JSON objects in the list.
    const auto free = std::dynamic_pointer_cast<Answer>(list->item(1));
    ASSERT_TRUE(free) << "the list holds answer structures";
    EXPECT_EQ(free->RESP_TEXTO(), kAwkward);
    // Both sides go through the same writer, so equal texts mean the same answers, fields and
    // order.
    EXPECT_EQ(ZYRJsonWriter::write(back->getAttributeJson(Respond::kIdIM_ZNO_TT_SURVEY_RESP)),
              ZYRJsonWriter::write(Answer::toJSONList(answers)));
    // The JSON form through setAttributeJson:: gives structures again.
    const auto copy = Respond::getInstance();
    // This object is never created, so the conversion from JSON to structures is tested here
    // without the database.
    copy->setAttributeJson(Respond::kIdIM_ZNO_TT_SURVEY_RESP, Answer::toJSONList(answers));
    ASSERT_TRUE(std::dynamic_pointer_cast<Answer>(copy->IM_ZNO_TT_SURVEY_RESP()->item(0)));
    EXPECT_EQ(std::dynamic_pointer_cast<Answer>(copy->IM_ZNO_TT_SURVEY_RESP()->item(1))->RESP_TEXTO(), kAwkward);
}

// An empty list and no list are different states, and both have to survive storing and reading.
// The last part shows that a refused submission leaves the tables as they were.
TEST_F(CmktSurveyTest, AnEmptyListIsAnEmptyArrayANilListIsNullAndAnUncreatedResponseIsNotSubmitted) {
    const auto empty = Respond::getInstance();
    empty->setIM_ID_SURVEY(u"S1");
    empty->setIM_ZNO_TT_SURVEY_RESP(ZYRObjectList::getInstance());
    empty->create();
    // The answer list is not set at all here, in contrast to the empty list set above.
    const auto none = Respond::getInstance();
    none->setIM_ID_SURVEY(u"S2");
    none->create();
    // An empty list is stored as the text "[]" and a list that was not set as NULL.
    EXPECT_EQ(rows(u"select \"a\", \"e\" from cmkt_1_0_eval_headrespond_surveyoperation order by \"f\"", 2),
              (std::vector<std::u16string>{u"S1,[]", u"S2,(null)"}));
    // Reading keeps the difference: NULL gives a null pointer and "[]" a list of size 0. Code that
    // uses the list has to test the pointer before asking for the size.
    EXPECT_FALSE(Respond::find(none->id_())->IM_ZNO_TT_SURVEY_RESP());
    EXPECT_EQ(Respond::find(empty->id_())->IM_ZNO_TT_SURVEY_RESP()->size(), 0);

    const auto never = Respond::getInstance();
    never->setIM_ID_SURVEY(u"S3");
    try {
        never->submitPending();
        // Reached only if the call above did not raise, so silence counts as a failure.
        ADD_FAILURE() << "submitPending of a response never created must raise";
    } catch (const platform::Exception& error) {
        // The whole reason is compared, including the blank at its end.
        EXPECT_EQ(error.reason().value_or(u""),
                  u"The object is not saved, please save the object before calling submitPending. ");
    }
    // The two created responses remain the only rows, so the refused call did not store S3 on the
    // side.
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_eval_headrespond_surveyoperation", 1),
              (std::vector<std::u16string>{u"2"}));
    // No replay record exists: the two stored responses were created but not submitted, and the
    // third was refused.
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_operationreplay", 1), (std::vector<std::u16string>{u"0"}));
    EXPECT_EQ(Respond::findAll()->size(), 2);
}

TEST_F(CmktSurveyTest, AResponseAndTheSurveySurviveReopeningAndJsonLists) {
    survey();
    const auto response = Respond::getInstance();
    response->setIM_ID_SURVEY(u"S1");
    response->setIM_FECHA(ZYRDateUtil::getDate3(2026, 3, 10));
    const auto answers = ZYRObjectList::getInstance();
    // This answer uses "-" in the yes/no field where the other tests use "X", so both texts are
    // seen to be stored.
    answers->add(answer(u"C1", u"Q1", u"-", u""));
    answers->add(answer(u"C2", u"Q3", u"", kAwkward));
    response->setIM_ZNO_TT_SURVEY_RESP(answers);
    response->create();
    response->submitPending();
    // The key and the column texts are kept as plain values, so that the checks after reopening do
    // not lean on objects loaded through the first connection.
    const int64_t key = response->id_();
    const auto before = rows(u"select \"e\", \"_pc\" from cmkt_1_0_eval_headrespond_surveyoperation", 2);

    // The first connection is closed before a second database object opens the same file, so what
    // is read afterwards comes from the file and not from the old connection.
    db_->closeConnection();
    const auto reopened = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    reopened->getSynchronizationProfile()->setUser(u"alice");
    // Shows that the second object sees the existing file; otherwise createDatabase() below would
    // start an empty one and the later checks would fail for a less obvious reason.
    ASSERT_TRUE(reopened->databaseExists());
    // Called although the database exists, and it has to keep the contents: the response is looked
    // up by its old key further down.
    reopened->createDatabase();
    reopened->delegate();

    // The response was submitted but not uploaded, and that state has to be in the file too, not
    // only in memory.
    EXPECT_TRUE(reopened->hasPendingOperations());
    const auto back = Respond::find(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->IM_FECHA(), ZYRDateUtil::getDate3(2026, 3, 10));
    EXPECT_EQ(back->getLastOperation(), u"create");
    EXPECT_EQ(std::dynamic_pointer_cast<Answer>(back->IM_ZNO_TT_SURVEY_RESP()->item(1))->RESP_TEXTO(), kAwkward);
    // The answers and the pending mark are the same texts as before closing, so neither reopening
    // nor reading has rewritten the row.
    EXPECT_EQ(rows(u"select \"e\", \"_pc\" from cmkt_1_0_eval_headrespond_surveyoperation", 2), before);

    // Sends both headers through JSON and back, the undated S2 included; the last day and the
    // surrogate key of S1 have to come along, not just its visible texts.
    const auto headers = Head::fromJSONList(Head::toJSONList(Head::findAll()));
    ASSERT_EQ(headers->size(), 2);
    const auto first = std::dynamic_pointer_cast<Head>(headers->item(0));
    EXPECT_EQ(first->ID_SURVEY(), u"S1");
    EXPECT_EQ(first->F_HASTA(), ZYRDateUtil::getDate3(2026, 3, 31));
    EXPECT_EQ(first->surrogateKey(), 1);
    // Starts from the answers read out of the reopened database, so these texts have been through
    // the column's JSON and now pass through a JSON list as well.
    const auto copies = Answer::fromJSONList(Answer::toJSONList(back->IM_ZNO_TT_SURVEY_RESP()));
    ASSERT_EQ(copies->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<Answer>(copies->item(0))->RESP_SINO(), u"-");
    EXPECT_EQ(std::dynamic_pointer_cast<Answer>(copies->item(1))->RESP_TEXTO(), kAwkward);
    // Here the answers are nested inside the response's own JSON. The cast below shows that the
    // inner list, too, comes back as answer structures.
    const auto responses = Respond::fromJSONList(Respond::toJSONList(Respond::findAll()));
    ASSERT_EQ(responses->size(), 1);
    const auto responseCopy = std::dynamic_pointer_cast<Respond>(responses->item(0));
    EXPECT_EQ(std::dynamic_pointer_cast<Answer>(responseCopy->IM_ZNO_TT_SURVEY_RESP()->item(1))->RESP_TEXTO(), kAwkward);
}

}  // namespace
}  // namespace surveys
}  // namespace cmkt::testing
