// The query tests' database: the test package on a real file in a temporary home, its metadata indexed by entity
// name, two entities of the tests' own (a memo with a large text and an operation-record column, and the package's
// log records), and a few rows in every table the tests read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer::querytest {

// The ASCII of a UTF-16 text, other characters as '?': enough for SQL texts and messages in expectations.
inline std::string u8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Adds the tests' own entities to the metadata and indexes every entity by name.
void completeMetaData(ZYRDatabaseMetaDataRBS& metadata);

class QueryDbTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the package's connection and commits them.
    void exec(std::initializer_list<const char16_t*> statements);
    // Translates the query alone (no statement), with the builder kept for inspection.
    std::u16string translate(const ZYRQuery::Ptr& query);
    // Runs the query; the text that ran is kept in lastSql_.
    std::shared_ptr<ZYRQueryResultSet> run(const ZYRQuery::Ptr& query);
    // The first column of every row of a result, as text.
    static std::vector<std::u16string> firstColumn(ZYRQueryResultSet& result);
    ZYREntityMetaDataRBS::Ptr entity(std::u16string_view name) const { return metadata_->getEntity(name); }

    testing::TempHome home_;
    std::shared_ptr<testpkg::TestPackageDB> db_;
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata_;
    std::shared_ptr<ZYRConnectionWrapper> connection_;
    std::unique_ptr<ZYRStatementBuilderRBS> builder_;
    std::u16string lastSql_;
};

}  // namespace objectlayer::querytest
