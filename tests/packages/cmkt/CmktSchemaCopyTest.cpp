// The package tests start from a copy of the schema that the first of them created (PackageDatabaseFixture): a
// database started from that copy must be the one the package's statements create, in the catalogue (tables,
// columns, keys, indexes, publications and their articles) and in use (it takes a row and reads it back).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CmktTestPackage.h"

namespace cmkt::testing {
namespace {

class CmktSchemaCopyTest : public CmktDatabaseFixture {
  protected:
    // The catalogue of the fixture's database, one line a table, a publication or an article.
    std::vector<std::string> catalogue() {
        std::vector<std::string> lines;
        for (const auto& table : describeTables({})) {
            std::string line = "table " + table.name + ":";
            for (const auto& c : table.columns)
                line += " " + c.name + "/" + testsupport::syncTypeName(c) + (c.nullable ? "/null" : "");
            line += " key";
            for (int k : table.key)
                line += " " + std::to_string(k);
            line += " indexed";
            for (int i : table.indexed)
                line += " " + std::to_string(i);
            lines.push_back(line);
        }
        for (const std::u16string& row : rows(u"SELECT \"publication_id\", \"publication_name\" FROM \"syspublication\"", 2))
            lines.push_back("publication " + platform::u8(row));
        for (const std::u16string& row : rows(u"SELECT \"table_id\", \"publication_id\", \"where_expr\" FROM \"sysarticle\"", 3))
            lines.push_back("article " + platform::u8(row));
        return lines;
    }
    // A fresh database object of the package, on the home made last; the fixture's own goes.
    void startOver() {
        db_ = newDatabase();
        db_->getSynchronizationProfile()->setUser(u"alice");
    }
};

TEST_F(CmktSchemaCopyTest, ADatabaseStartedFromTheCopyIsTheOneTheStatementsCreate) {
    // The fixture's own database made the copy or started from it: either way the copy is there now.
    ASSERT_TRUE(std::filesystem::exists(templateFile()));

    objectlayer::testing::TempHome copied;
    startOver();
    createPackageDatabase();
    const auto fromCopy = catalogue();
    exec(u"insert into \"client_props\" (\"key\", \"value\") values ('k', 'from the copy')");
    EXPECT_EQ(column(u"select \"value\" from \"client_props\" where \"key\" = 'k'"),
              (std::vector<std::u16string>{u"from the copy"}));

    objectlayer::testing::TempHome created;
    startOver();
    db_->createDatabase();  // the statements, as the application runs them
    const auto fromStatements = catalogue();

    EXPECT_GT(fromStatements.size(), 10u);
    EXPECT_EQ(fromCopy, fromStatements);
}

}  // namespace
}  // namespace cmkt::testing
