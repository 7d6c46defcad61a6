// The generated financial search family of KOLVA: the debt and credit-limit entities as the data model shares them
// with the server (stored texts, attribute and operation rows, the partner structure), and on a real package
// database the search requests with their partner lists, the reset requests, the refused plain operations, the
// failed search that leaves nothing, and a round trip through a reopened database and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/FinanceSearch.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing::finance {
namespace {

using Debt = ZYR_KOLVADEBT_VOQ;
using CreditLimit = ZYR_KOLVACREDIT_LIMIT_VOQ;
using Partner = ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER;
using objectlayer::generated::ObjectListPtr;

// Gives null when the class's metadata is not an entity record, which the structure test uses to
// show that the partner has none. The other callers dereference the result at once, so they must
// pass an entity class.
std::shared_ptr<ZYREntityMetaDataRBS> entityOf(const ZYRGeneratedClass& info) {
    return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(objectlayer::generated::metaData(info));
}

// The list keeps the order of the numbers. An empty vector gives an empty list rather than null,
// and the tests rely on that difference: an empty list is stored as [] and a null one as null.
ObjectListPtr partners(const std::vector<std::u16string>& numbers) {
    auto list = ZYRObjectList::getInstance();
    for (const std::u16string& number : numbers) {
        auto partner = Partner::getInstance();
        partner->setKUNNR(number);
        list->add(partner);
    }
    return list;
}

// A null list and an empty one both give an empty vector, so a test that must tell them apart
// checks the pointer itself. The cast of an element is dereferenced unchecked, so the list may
// hold nothing but partners.
std::vector<std::u16string> numbersOf(const ObjectListPtr& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<Partner>(list->item(i))->KUNNR());
    return out;
}

// The texts are compared character for character, including the leading space. The condition lets
// a row through when it is pending or when its key is absent from the matching _os table, so a row
// with pending 0 whose key stands in that table is left out.
TEST(KolvaFinanceSearchMetadata, FindAllTextsAreTheLiteralsOfTheModel) {
    EXPECT_EQ(Debt::info().findAllText,
              u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\","
              u"x.\"h\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM "
              u"\"kolva_1_0_debt_voq\" x where (((x.\"pending\" = 1 or not exists (select x_os.\"h\" from "
              u"\"kolva_1_0_debt_voq_os\" x_os where x_os.\"h\" = x.\"h\"))))");
    EXPECT_EQ(CreditLimit::info().findAllText,
              u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"e\",x.\"_rc\","
              u"x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM "
              u"\"kolva_1_0_credit_limit_voq\" x where (((x.\"pending\" = 1 or not exists (select x_os.\"e\" from "
              u"\"kolva_1_0_credit_limit_voq_os\" x_os where x_os.\"e\" = x.\"e\"))))");
    EXPECT_TRUE(Debt::info().queries.empty()) << "no named finders";
}

TEST(KolvaFinanceSearchMetadata, AttributeRowsAndThePartnerStructure) {
    // In the entity rows with a varchar width, the last number is a quarter of that width:
    // varchar(40) goes with 10, varchar(140) with 35 and varchar(20) with 5. The other types, long
    // varchar among them, carry -1. The partner's field differs, since its varchar(10) goes with
    // 10.
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&Debt::info, {1573, u"DOC_NO", u"string", u"varchar(40)", u"a", 10}},
        {&Debt::info, {1574, u"PSTNG_DATE", u"date?", u"date", u"b", -1}},
        {&Debt::info, {1577, u"LC_AMOUNT", u"decimal", u"decimal(28,8)", u"e", -1}},
        {&Debt::info, {1579, u"REF_DOC_NO_LONG", u"string", u"varchar(140)", u"g", 35}},
        {&Debt::info, {9184, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&Debt::info, {1580, u"surrogateKey", u"long", u"decimal(20,0)", u"h", -1}},
        {&Debt::info, {15159, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&CreditLimit::info, {1470, u"KLIMK", u"decimal", u"decimal(28,8)", u"a", -1}},
        {&CreditLimit::info, {1472, u"DBWAE", u"string", u"varchar(20)", u"c", 5}},
        {&CreditLimit::info, {9091, u"cvpOperationLobs", u"bigString?", u"long varchar", u"cvp_operation_lobs", -1}},
        {&CreditLimit::info, {1474, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1}},
    };
    metadata::expectAttributesById(rows);
    // The rows above name 7 of the 18 debt attributes and 4 of the 15 credit-limit ones. The
    // totals catch an attribute that is added or dropped without being listed there.
    EXPECT_EQ(entityOf(Debt::info())->attributes()->size(), 18);
    EXPECT_EQ(entityOf(CreditLimit::info())->attributes()->size(), 15);
    EXPECT_EQ(entityOf(Debt::info())->id(), 40);
    EXPECT_EQ(entityOf(CreditLimit::info())->id(), 32);
    EXPECT_EQ(entityOf(Debt::info())->synchronizationGroup(), u"SyncGrpFIStatusVOQ");

    // The partner: one plain string whose length is its SQL width, no column, its name for a JSON key.
    const auto structure = Partner::metaData();
    EXPECT_FALSE(entityOf(Partner::info())) << "a structure has a class record";
    EXPECT_EQ(structure->name(), u"Z_CRM_SFINAN_CLIENTE_I_PARTNER");
    // An assertion rather than an expectation, because the next line takes item 0 and dereferences
    // it.
    ASSERT_EQ(structure->attributes()->size(), 1);
    const auto kunnr = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(structure->attributes()->item(0));
    EXPECT_EQ(kunnr->ident(), 61);
    EXPECT_EQ(kunnr->name(), u"KUNNR");
    EXPECT_EQ(kunnr->sqlType(), u"varchar(10)");
    EXPECT_EQ(kunnr->maxLength(), 10);
    EXPECT_FALSE(kunnr->isNullable());
    EXPECT_EQ(kunnr->shortName(), u"KUNNR");
    // Passes both for a missing column and for one that is present but empty; either counts as
    // having no column.
    EXPECT_FALSE(kunnr->column().has_value() && !kunnr->column()->empty());
}

TEST(KolvaFinanceSearchMetadata, OperationRowsOfBothEntities) {
    const std::pair<std::u16string_view, std::u16string_view> query{u"query", u"com.tarvik.persistence.Query"};
    // Both entities have the same twelve operations apart from their names, so the expected texts
    // are built from the entity's name: DEBT_VOQ gives DEBT_VOQ_SEARCH, and the list type
    // DEBT_VOQ*.
    for (const std::u16string name : {u"DEBT_VOQ", u"CREDIT_LIMIT_VOQ"}) {
        const auto entity = entityOf(name == u"DEBT_VOQ" ? Debt::info() : CreditLimit::info());
        struct Row {
            std::u16string name;
            std::u16string returns;
            bool isStatic;
            bool isCreate;
            std::vector<std::pair<std::u16string_view, std::u16string_view>> parameters;
        };
        // The order of the rows is part of the expectation, because the position gives the id: the
        // search stands at index 2 and must have id 3. A new operation in the middle would shift
        // the ids of those after it.
        const Row rows[] = {
            {u"findAll", name + u"*", true, false, {}},
            {name + u"_SEARCH_RESET", u"void", false, true, {}},
            {name + u"_SEARCH", u"void", false, true, {{u"I_PARTNER", u"Z_CRM_SFINAN_CLIENTE_I_PARTNER*"}}},
            {u"refresh", u"void", false, false, {}},
            {u"_pk", u"long?", false, false, {}},
            {u"submitPending", u"void", false, false, {}},
            {u"cancelPending", u"void", false, false, {}},
            {u"submitPendingOperations", u"void", true, false, {}},
            {u"cancelPendingOperations", u"void", true, false, {}},
            {u"save", u"void", false, false, {}},
            {u"findWithQuery", name + u"*", true, false, {query}},
            {u"getSize", u"int", true, false, {query}},
        };
        // Must stop the test on a mismatch, since the loop below indexes both the rows and the
        // operations up to twelve.
        ASSERT_EQ(entity->operations()->size(), 12);
        for (int32_t i = 0; i < 12; ++i) {
            const Row& row = rows[i];
            const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(i));
            const std::string where = platform::utf16ToUtf8(row.name).value_or("");
            EXPECT_EQ(op->id(), i + 1) << where;
            EXPECT_EQ(op->name(), row.name);
            EXPECT_EQ(op->returnType()->toString(), row.returns) << where;
            EXPECT_EQ(op->isStatic(), row.isStatic) << where;
            EXPECT_EQ(op->isCreate(), row.isCreate) << where;
            EXPECT_FALSE(op->isUpdate()) << where;
            EXPECT_FALSE(op->isDelete()) << where;
            const auto parameters = op->parameters();
            // An operation without parameters may have a null list, which counts as zero here. A
            // null list can then get past this line only with an empty expected row, so the loop
            // below never dereferences it.
            ASSERT_EQ(parameters ? parameters->size() : 0, static_cast<int32_t>(row.parameters.size())) << where;
            for (std::size_t p = 0; p < row.parameters.size(); ++p) {
                const auto parameter =
                    std::dynamic_pointer_cast<ZYRParameterMetaData>(parameters->item(static_cast<int32_t>(p)));
                EXPECT_EQ(parameter->name(), row.parameters[p].first) << where;
                EXPECT_EQ(parameter->dataType()->toString(), row.parameters[p].second) << where;
            }
        }
    }
}

// Fails when the operation returns normally, and also when the exception has another name. An
// exception that does not derive from platform::Exception is not caught here and ends the calling
// test as a failure.
void expectRefused(const std::function<void()>& operation, const char* what) {
    try {
        operation();
        ADD_FAILURE() << what << " must be refused";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException") << what;
    }
}

// A debt request whose record cannot be written: the seam of the rollback.
class UnwritableSearch final : public ZYRGeneratedEntityRBS {
  protected:
    // Throws in place of storing the record, so a named operation on this object fails partway
    // through its create.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

class KolvaFinanceSearchTest : public KolvaFixture {
  protected:
    // Each row comes back as one text with its three columns joined by commas, and an SQL null
    // reads as (null). Ordering by "h", the surrogate key, lets a test address rows by position,
    // as long as later requests get higher keys.
    std::vector<std::u16string> debtRows() {
        return rows(u"select \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_debt_voq order by \"h\"", 3);
    }
    // A result row of the group's download.
    void creditLimit(int64_t key, const std::u16string& currency, const std::u16string& limit) {
        // Writes the row directly instead of through the entity, with pending 0 and state N, so
        // that it does not look like a request. For key 5, EUR and 1500.5 the values are
        // 1500.5,0,'EUR',0,5,0,'N',0,0,0,0. Currency and limit are pasted into the statement as
        // they are, so the currency must hold no single quote and the limit must be a plain
        // number.
        exec(u"insert into kolva_1_0_credit_limit_voq (\"a\",\"b\",\"c\",\"d\",\"e\",\"pending\",\"_pc\",\"_rp\","
             u"\"_rf\",\"_rc\",\"_ds\") values (" +
             limit + u",0,'" + currency + u"',0," + platform::NumberBox::fromInt64(key)->description() +
             u",0,'N',0,0,0,0)");
    }
};

TEST_F(KolvaFinanceSearchTest, ASearchRecordsItsPartnerListInOrderAndReadsItBack) {
    // The numbers are deliberately out of sorted order and have leading zeros, so sorting the list
    // or turning a number into an integer would show up in the comparisons below.
    const std::vector<std::u16string> numbers = {u"0000012345", u"0000000007", u"0000099999"};
    const auto search = Debt::getInstance();
    search->DEBT_VOQ_SEARCH(partners(numbers));
    // The search call alone leaves a pending row in state C; no separate save or submit comes
    // before this check.
    EXPECT_EQ(debtRows(), (std::vector<std::u16string>{
                              u"1,C,{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":[{\"KUNNR\":"
                              u"\"0000012345\"},{\"KUNNR\":\"0000000007\"},{\"KUNNR\":\"0000099999\"}]}}"}));
    EXPECT_EQ(search->getLastOperation(), u"DEBT_VOQ_SEARCH");
    EXPECT_EQ(numbersOf(search->DEBT_VOQ_SEARCHI_PARTNER()), numbers);
    // The first check asked the object that made the request. This one looks the request up by its
    // key, so the list has to be rebuilt from the JSON record.
    const auto found = Debt::find(search->surrogateKey());
    ASSERT_TRUE(found);
    EXPECT_EQ(numbersOf(found->DEBT_VOQ_SEARCHI_PARTNER()), numbers) << "read back from the stored row";

    // The credit limit records its own operation's name.
    const auto limit = CreditLimit::getInstance();
    limit->CREDIT_LIMIT_VOQ_SEARCH(partners({u"0000000001"}));
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_credit_limit_voq", 1),
              (std::vector<std::u16string>{u"{\"cvp_name\":\"CREDIT_LIMIT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":"
                                           u"[{\"KUNNR\":\"0000000001\"}]}}"}));
    EXPECT_EQ(limit->getLastOperation(), u"CREDIT_LIMIT_VOQ_SEARCH");
}

TEST_F(KolvaFinanceSearchTest, EmptyNilAndEscapedPartnerLists) {
    const auto empty = Debt::getInstance();
    empty->DEBT_VOQ_SEARCH(partners({}));
    const auto none = Debt::getInstance();
    none->DEBT_VOQ_SEARCH(nullptr);
    const auto escaped = Debt::getInstance();
    // A quote, a backslash and a newline need escaping in JSON, and the last character lies
    // outside ASCII. The stored form is not compared for this row; what counts is that the text
    // read back equals the text put in.
    const std::u16string odd = u"a\"b\\c\n\u00f1";
    escaped->DEBT_VOQ_SEARCH(partners({odd}));
    const auto stored = debtRows();
    // Guards the indexing below. The rows follow the order of the three requests: empty, null,
    // escaped.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], u"1,C,{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":[]}}");
    EXPECT_EQ(stored[1], u"1,C,{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":null}}");
    // The empty list must come back as a list of size 0, while the null one below comes back as
    // null; the two meanings survive storage.
    ASSERT_TRUE(empty->DEBT_VOQ_SEARCHI_PARTNER());
    EXPECT_EQ(empty->DEBT_VOQ_SEARCHI_PARTNER()->size(), 0);
    EXPECT_EQ(none->DEBT_VOQ_SEARCHI_PARTNER(), nullptr);
    EXPECT_EQ(numbersOf(Debt::find(escaped->surrogateKey())->DEBT_VOQ_SEARCHI_PARTNER()),
              std::vector<std::u16string>{odd});

    // A record whose member is not an array reads back as no list; elements that are no partners never throw.
    const auto reread = [&](const std::u16string& record) {
        // There is no where clause, so all three debt rows receive the record, and the one looked
        // up next is among them. The record is placed between single quotes, so it may contain
        // double quotes but no single ones.
        exec(u"update kolva_1_0_debt_voq set \"cvp_operation_header\" = '" + record + u"'");
        const auto row = Debt::find(empty->surrogateKey());
        return row ? row->DEBT_VOQ_SEARCHI_PARTNER() : ObjectListPtr();
    };
    for (const std::u16string record : {u"{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":\"x\"}}",
                                        u"{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":{}}}",
                                        u"{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{}}", u"not json"}) {
        // Starts with a list that is not null, so the null expected below has to come from the
        // read. If the read threw, the sentinel would stay and the second check would fail too.
        ObjectListPtr list = partners({u"sentinel"});
        EXPECT_NO_THROW(list = reread(record));
        EXPECT_EQ(list, nullptr) << platform::utf16ToUtf8(record).value_or("");
    }
    // What the list contains for such elements is left open; the check covers the absence of an
    // exception.
    EXPECT_NO_THROW(reread(u"{\"cvp_name\":\"DEBT_VOQ_SEARCH\",\"cvp_params\":{\"I_PARTNER\":[1,[2],null]}}"));
}

TEST_F(KolvaFinanceSearchTest, ResetLeavesNoRecordAndPlainUpdateAndDeleteAreRefused) {
    const auto reset = CreditLimit::getInstance();
    reset->CREDIT_LIMIT_VOQ_SEARCH_RESET();
    // The reset creates a pending row just as a search does, but its header column stays SQL null.
    EXPECT_EQ(rows(u"select \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_credit_limit_voq", 3),
              (std::vector<std::u16string>{u"1,C,(null)"}));
    // With no record to take a name from, the last operation is reported as the plain create, not
    // as the reset's own name.
    EXPECT_EQ(reset->getLastOperation(), u"create");
    EXPECT_EQ(reset->CREDIT_LIMIT_VOQ_SEARCHI_PARTNER(), nullptr);

    creditLimit(5, u"EUR", u"1500.5");
    const auto result = CreditLimit::find(5);
    ASSERT_TRUE(result);
    // The refusal is checked on a downloaded result, which is not pending, and further down on a
    // pending request, so it does not depend on the row's state.
    expectRefused([&] { result->update(); }, "a credit limit's plain update");
    expectRefused([&] { result->delete_(); }, "a credit limit's plain delete");
    const auto request = Debt::getInstance();
    request->DEBT_VOQ_SEARCH(partners({u"1"}));
    expectRefused([&] { request->update(); }, "a debt request's plain update");
    expectRefused([&] { request->delete_(); }, "a debt request's plain delete");

    // Results and pending requests alike; the application keeps the first with a currency.
    const auto all = CreditLimit::findAll();
    // The reset row qualifies because it is pending. The inserted row is not pending but has no
    // entry in the _os table, so it qualifies as well.
    ASSERT_EQ(all->size(), 2);
    std::vector<std::u16string> currencies;
    for (int32_t i = 0; i < all->size(); ++i)
        currencies.push_back(std::dynamic_pointer_cast<CreditLimit>(all->item(i))->DBWAE());
    // The findAll text has no order by clause, so the rows may come in any order. Sorting puts the
    // reset's empty currency ahead of EUR.
    std::sort(currencies.begin(), currencies.end());
    EXPECT_EQ(currencies, (std::vector<std::u16string>{u"", u"EUR"}));
    // Compares by value, so a different number of trailing zeros, as in 1500.50000000, would still
    // match.
    EXPECT_EQ(result->KLIMK().compare(platform::Decimal::fromString("1500.5")), std::partial_ordering::equivalent);
}

TEST_F(KolvaFinanceSearchTest, AFailedSearchLeavesNoRequestRow) {
    const auto object = std::make_shared<UnwritableSearch>();
    // Binds the object to the debt class, so a row it left behind would land in the table that
    // debtRows reads.
    object->initGenerated(Debt::info());
    auto parameters = ZYRJsonObject::getInstance();
    parameters->setArray(u"I_PARTNER", Partner::toJSONList(partners({u"0000000001"})));
    // Calls the named operation directly with hand-built parameters, because this class has no
    // DEBT_VOQ_SEARCH method of its own. The JSON list is the same kind of array that a stored
    // search holds under I_PARTNER.
    EXPECT_THROW(object->namedOperation(u"DEBT_VOQ_SEARCH", parameters, ZYRGeneratedEntityRBS::kOpCreate),
                 ZYRPersistenceException);
    // Both sides must be undone: no row remains in the table, and the object still counts as new
    // and not pending.
    EXPECT_TRUE(debtRows().empty());
    EXPECT_TRUE(object->isNew());
    EXPECT_FALSE(object->pending());
}

TEST_F(KolvaFinanceSearchTest, ThePartnerSetterDoesNotMarkDirty) {
    const auto partner = Partner::getInstance();
    // The flag is compared with its own earlier value, so the test does not depend on what a fresh
    // structure starts with.
    const bool before = partner->isDirty();
    partner->setKUNNR(u"0000000042");
    EXPECT_EQ(partner->isDirty(), before);
    EXPECT_EQ(partner->KUNNR(), u"0000000042");
}

TEST_F(KolvaFinanceSearchTest, RequestsAndResultsSurviveReopeningAndJsonLists) {
    creditLimit(5, u"EUR", u"1500.5");
    const auto search = Debt::getInstance();
    search->DEBT_VOQ_SEARCH(partners({u"0000012345", u"0000000007"}));
    const auto reset = Debt::getInstance();
    reset->DEBT_VOQ_SEARCH_RESET();
    // Taken before the reopening, so the rows afterwards can be compared as whole texts, including
    // state and record.
    const auto before = debtRows();

    // The fixture's database is replaced by the reopened one. From here on the older objects serve
    // just to supply their keys, and the contents are looked up again.
    db_ = family::reopenFile(*db_);
    EXPECT_EQ(debtRows(), before);
    const auto back = Debt::find(search->surrogateKey());
    ASSERT_TRUE(back);
    EXPECT_EQ(numbersOf(back->DEBT_VOQ_SEARCHI_PARTNER()),
              (std::vector<std::u16string>{u"0000012345", u"0000000007"}));
    EXPECT_EQ(back->getLastOperation(), u"DEBT_VOQ_SEARCH");
    // The reset has no stored name, so create has to be derived again from the null header after
    // the reopening.
    EXPECT_EQ(Debt::find(reset->surrogateKey())->getLastOperation(), u"create");
    EXPECT_EQ(Debt::findAll()->size(), 2);
    ASSERT_TRUE(CreditLimit::find(5));
    EXPECT_EQ(CreditLimit::find(5)->DBWAE(), u"EUR");

    // JSON lists of the entity and of the structure agree with their objects.
    const auto limits = CreditLimit::findAll();
    // Goes through JSON and back without touching the database, so the copies carry what the JSON
    // holds, including the surrogate key checked below.
    const auto copies = CreditLimit::fromJSONList(CreditLimit::toJSONList(limits));
    // One entry, the inserted result; the two debt requests live in another table.
    ASSERT_EQ(copies->size(), 1);
    const auto copy = std::dynamic_pointer_cast<CreditLimit>(copies->item(0));
    EXPECT_EQ(copy->DBWAE(), u"EUR");
    EXPECT_EQ(copy->KLIMK().compare(platform::Decimal::fromString("1500.5")), std::partial_ordering::equivalent);
    EXPECT_EQ(copy->surrogateKey(), 5);
    const auto list = partners({u"0000000001", u"0000000002"});
    const auto json = Partner::toJSONList(list);
    ASSERT_EQ(json->size(), 2);
    // The attribute's name serves as the JSON key, and the number is written as a string, which
    // keeps its leading zeros.
    EXPECT_EQ(json->getObject(0)->toString(), u"{\"KUNNR\":\"0000000001\"}");
    EXPECT_EQ(numbersOf(Partner::fromJSONList(json)), numbersOf(list));
}

}  // namespace
}  // namespace kolva::testing::finance
