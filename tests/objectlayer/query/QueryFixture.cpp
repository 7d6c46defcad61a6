/*
 * Prepares a small database for the query tests and gives them ways to translate a query, run it
 * and read the result. SetUp adds two test entities to the package's metadata, opens a connection,
 * which creates the schema, and commits a fixed set of rows on which the tests' expected ids
 * depend. A query can then take two separate paths: translate keeps its builder so that the SQL
 * and parameters can be inspected, while run executes on the shared connection. TearDown gives
 * that connection back before the database is dropped.
 */
#include "QueryFixture.h"

#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer::querytest {

namespace {

constexpr ZYRAttributeDescriptor kMemoAttributes[] = {
    {.ident = 1, .dataType = u"long", .sqlType = u"bigint", .name = u"id", .column = u"id", .isKey = true},
    {.ident = 2,
     .dataType = u"string?",
     .sqlType = u"varchar(40)",
     .name = u"note",
     .column = u"note",
     .isNullable = true},
    {.ident = 3,
     .dataType = u"string?",
     .sqlType = u"varchar(40)",
     .name = u"cvpOperationLobs",
     .column = u"cvpOperationLobs",
     .isNullable = true},
    {.ident = 4,
     .dataType = u"bigString",
     .sqlType = u"long varchar",
     .name = u"body",
     .column = u"body",
     .isNullable = true},
};
constexpr std::u16string_view kMemoKeys[] = {u"id"};
constexpr ZYRClassDescriptor kMemo{.kind = ZYRMetaDataKind::LocalEntity,
                                   .id = 20,
                                   .name = u"Memo",
                                   .table = u"co_memo",
                                   .attributes = kMemoAttributes,
                                   .keys = kMemoKeys};

// The table and the columns lr_c and lr_k must keep these names, because the SQL generated for
// hasLogRecords refers to them literally. lr_c holds the entity name and lr_k its key as text, for
// example 'Customer' and '2'.
constexpr ZYRAttributeDescriptor kLogAttributes[] = {
    {.ident = 1, .dataType = u"long", .sqlType = u"bigint", .name = u"id", .column = u"id", .isKey = true},
    {.ident = 2,
     .dataType = u"string?",
     .sqlType = u"varchar(100)",
     .name = u"component",
     .column = u"lr_c",
     .isNullable = true},
    {.ident = 3,
     .dataType = u"string?",
     .sqlType = u"varchar(256)",
     .name = u"entityKey",
     .column = u"lr_k",
     .isNullable = true},
};
constexpr std::u16string_view kLogKeys[] = {u"id"};
constexpr ZYRClassDescriptor kLogRecord{.kind = ZYRMetaDataKind::LocalEntity,
                                        .id = 21,
                                        .name = u"LogRecordImpl",
                                        .table = u"co_logrecord",
                                        .attributes = kLogAttributes,
                                        .keys = kLogKeys};

}  // namespace

// The present entities are copied into a new list and the two test entities are appended. The list
// and the map then receive the same collection, so an entity found through one is also known to
// the other.
void completeMetaData(ZYRDatabaseMetaDataRBS& metadata) {
    auto entities = ZYRObjectList::getInstance();
    entities->addAll(*metadata.entityList());
    entities->add(ZYRMetaDataBuilder::buildEntity(kMemo));
    entities->add(ZYRMetaDataBuilder::buildEntity(kLogRecord));
    metadata.setEntityList(entities);
    metadata.entityMap()->setEntities(entities);
}

void QueryDbTest::SetUp() {
    db_ = testpkg::TestPackageDB::create();
    metadata_ = db_->metaData();
    // Before the first connection, so that the schema made then has the tables of the tests' own entities.
    completeMetaData(*metadata_);
    connection_ = db_->getConnectionWrapper();
    // The rows are chosen to tell conditions apart: item 3 has a null text, item 4 has no letter
    // or amount, and the counts 10, 15, 20 and 30 rise with the ids. Adding or changing an item
    // alters the expected ids of many tests. The log record is inserted without column names, so
    // its values must follow the order of the attributes in kLogAttributes.
    exec({
        u"insert into co_memo (\"id\", \"note\") values (1, 'first')",
        u"insert into co_logrecord values (1, 'Customer', '2')",
        u"insert into co_clientonlyitem (\"id\", \"text\", \"count_\", \"amount\", \"letter\") values "
        u"(1, 'abc', 10, 1.5, 'a')",
        u"insert into co_clientonlyitem (\"id\", \"text\", \"count_\", \"amount\", \"letter\") values "
        u"(2, 'xabx', 15, 2.5, 'b')",
        u"insert into co_clientonlyitem (\"id\", \"text\", \"count_\", \"amount\", \"letter\") values "
        u"(3, null, 20, null, 'c')",
        u"insert into co_clientonlyitem (\"id\", \"text\", \"count_\") values (4, 'ab', 30)",
        // Customer 1 was downloaded; customer 2 has a pending change beside its download row and its original
        // state; customer 3 exists only as a new pending row.
        u"insert into test_1_0_customer (\"id\", \"name\", \"pending\", \"_pc\") values (1, 'Ann', 0, 'N')",
        u"insert into test_1_0_customer (\"id\", \"name\", \"pending\", \"_pc\") values (2, 'Bob', 0, 'N')",
        u"insert into test_1_0_customer (\"id\", \"name\", \"pending\", \"_pc\") values (2, 'Bobby', 1, 'U')",
        u"insert into \"test_1_0_customer_os\" (\"id\", \"name\", \"pending\", \"_pc\") values (2, 'Bob', 0, 'N')",
        u"insert into test_1_0_customer (\"id\", \"name\", \"pending\", \"_pc\") values (3, 'Cy', 1, 'C')",
        u"insert into test_1_0_customeraddress (\"id\", \"customerId\", \"street\", \"pending\", \"_pc\") values "
        u"(10, 1, 'Elm', 0, 'N')",
        u"insert into test_1_0_customeraddress (\"id\", \"customerId\", \"street\", \"pending\", \"_pc\") values "
        u"(11, 1, 'Oak', 0, 'N')",
    });
    builder_ = ZYRStatementBuilderRBS::getInstance();
    // The builder receives a plain pointer, so metadata_ has to stay alive as long as the builder
    // is used.
    builder_->setDbMetaData(metadata_.get());
}

void QueryDbTest::TearDown() {
    // gtest also calls TearDown when SetUp ended with a fatal failure, and then there may be no
    // connection to release.
    if (connection_)
        connection_->releaseToPool();
    connection_ = nullptr;
    db_ = nullptr;
}

void QueryDbTest::exec(std::initializer_list<const char16_t*> statements) {
    // The cast to a reference throws std::bad_cast if the connection is of another class, so
    // nothing runs on an unexpected wrapper.
    auto& wrapper = dynamic_cast<zyr_qk_db_ConnectionWrapperImpl&>(*connection_);
    for (const char16_t* sql : statements)
        wrapper.executeNonQuery(sql);
    // One commit covers the whole batch. The assertion can be used here because the method returns
    // void, which gtest requires for its fatal checks.
    ASSERT_TRUE(wrapper.commit());
}

std::u16string QueryDbTest::translate(const ZYRQuery::Ptr& query) {
    // A new builder for each translation keeps the parameters of an earlier query out of this
    // one's list. It stays in builder_ so that the caller can read the parameters afterwards.
    builder_ = ZYRStatementBuilderRBS::getInstance();
    builder_->setDbMetaData(metadata_.get());
    builder_->translateQuery(query, nullptr);
    return builder_->statementText();
}

std::shared_ptr<ZYRQueryResultSet> QueryDbTest::run(const ZYRQuery::Ptr& query) {
    // Cleared first, so that the SQL of an earlier run is not mistaken for this one's if the
    // execution fails.
    lastSql_.clear();
    return ZYRStatementBuilderRBS::executeQuery(*connection_, *metadata_, query, &lastSql_);
}

std::vector<std::u16string> QueryDbTest::firstColumn(ZYRQueryResultSet& result) {
    std::vector<std::u16string> values;
    // Rewinding lets a result that was already stepped through be read again from its first row.
    result.beforeFirst();
    while (result.next())
        values.push_back(result.isNull(1) ? u"(null)"
                                          : ZYRStringUtil::toString_object(result.getCurrentRow()->objectAtIndex(0)));
    return values;
}

}  // namespace objectlayer::querytest
