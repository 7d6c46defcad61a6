// The generated KOLVA classes over a package database object of their own (not the process's instance), on a
// database file in the test's temporary home. Server keys count from 1001, local keys from 101; the
// synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {

using namespace objectlayer;

// Personalisation parameters that only answer values: what the generated companions read of the key PK_USERID.
class FixedPersonalisation : public ZYRAbstractStructure, public ZYRPersonalizationSource {
  public:
    std::optional<std::u16string> userId;

    void initWithClassDelegate(const std::shared_ptr<ZYRClassDelegate>&) override {}
    void load() override {}
    void reset() override {}
    void setUsername(const ZYRPersonalizationSource::Text&) override {}
    void setPassword(const ZYRPersonalizationSource::Text&) override {}
    void saveUserNamePassword() override {}
    KeyValues getAllPersonalizationKeys() override { return {}; }
    std::vector<std::u16string> encryptedKeyNames() override { return {}; }
    platform::ObjectPtr getValue(const std::u16string& key) override {
        return key == u"PK_USERID" && userId ? platform::ObjectPtr(platform::box(*userId)) : nullptr;
    }
    platform::ObjectPtr getDefaultValue(const std::u16string&) override { return nullptr; }
};

// A package database on a fresh home, created for the user "alice", with helpers that run SQL on it.
class KolvaDatabaseFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getSynchronizationProfile()->setUser(u"alice");
        installKeySources();
        db_->createDatabase();
    }
    // Before the database is created; by default the package's own key generators serve.
    virtual void installKeySources() {}

    void exec(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
        connection->releaseToPool();
    }
    // Every row of the query, its first `columns` columns joined by ",", NULL written "(null)".
    std::vector<std::u16string> rows(const std::u16string& sql, int32_t columns) {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::u16string> out;
        while (result->next()) {
            std::u16string row;
            for (int32_t c = 1; c <= columns; ++c)
                row += (c > 1 ? u"," : u"") +
                       (result->isNull(c, u"c") ? u"(null)" : result->getString(c, u"c").value_or(u"(null)"));
            out.push_back(row);
        }
        result->close();
        statement->close();
        connection->releaseToPool();
        return out;
    }
    std::vector<std::u16string> column(const std::u16string& sql) { return rows(sql, 1); }
    // The tables as the file's catalogue gives them, one table at a time: what the package test helper reads,
    // without its join over the whole catalogue, which takes minutes on a package of this size.
    std::vector<testsupport::SyncTableSchema> describeTables(const std::vector<std::string>& names) {
        std::vector<testsupport::SyncTableSchema> out;
        for (const std::string& name : names) {
            const auto id = column(u"select \"object_id\" from \"systable\" where \"table_name\" = '" +
                                   platform::u16(name) + u"'");
            if (id.size() != 1)
                throw std::invalid_argument("no table " + name);
            const std::u16string table = id.front();
            testsupport::SyncTableSchema schema{name, {}, {}};
            std::map<std::u16string, int> numbers;
            for (const auto& r : split(rows(u"select \"object_id\", \"column_name\", \"domain\", \"domain_info\", "
                                            u"\"nulls\" from \"syscolumn\" where \"table_id\" = " +
                                                table + u" order by \"object_id\"",
                                            5))) {
                testsupport::SyncColumnSchema c;
                c.name = platform::u8(r[1]);
                c.type = static_cast<uint8_t>(std::stoi(platform::u8(r[2])));
                const auto size = static_cast<uint16_t>(std::stoi(platform::u8(r[3])));
                if (c.type == 3) {  // numeric: precision and scale
                    c.precision = static_cast<uint8_t>(size & 0xFF);
                    c.scale = static_cast<uint8_t>(size >> 8);
                } else {
                    c.size = size;
                }
                c.nullable = r[4] == u"Y";
                numbers[r[0]] = static_cast<int>(schema.columns.size());
                schema.columns.push_back(c);
            }
            std::map<std::u16string, std::u16string> indexType;
            for (const auto& r : split(rows(u"select \"object_id\", \"type\" from \"sysindex\" where \"table_id\" = " +
                                                table,
                                            2)))
                indexType[r[0]] = r[1];
            for (const auto& r : split(rows(u"select \"index_id\", \"column_id\" from \"sysixcol\" where "
                                            u"\"table_id\" = " + table,
                                            2))) {
                std::vector<int>& group = indexType[r[0]] == u"primary" ? schema.key : schema.indexed;
                const int at = numbers.at(r[1]);
                if (std::find(group.begin(), group.end(), at) == group.end())
                    group.push_back(at);
            }
            std::sort(schema.key.begin(), schema.key.end());
            std::sort(schema.indexed.begin(), schema.indexed.end());
            out.push_back(std::move(schema));
        }
        return out;
    }
    static std::vector<std::vector<std::u16string>> split(const std::vector<std::u16string>& joined) {
        std::vector<std::vector<std::u16string>> out;
        for (const std::u16string& row : joined) {
            std::vector<std::u16string> fields;
            std::size_t from = 0;
            for (std::size_t at = row.find(u','); ; at = row.find(u',', from)) {
                fields.push_back(row.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
                if (at == std::u16string::npos)
                    break;
                from = at + 1;
            }
            out.push_back(std::move(fields));
        }
        return out;
    }


    objectlayer::testing::TempHome home_;
    std::shared_ptr<ZYR_KOLVAKOLVADB> db_ = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
};

// The same with stand-in key sources that count from 1000 (server ids) and 100 (local ids).
class KolvaFixture : public KolvaDatabaseFixture {
  protected:
    void installKeySources() override {
        db_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
    }

    int64_t nextServerId_ = 1000;
    int64_t nextLocalId_ = 100;
};

}  // namespace kolva::testing
