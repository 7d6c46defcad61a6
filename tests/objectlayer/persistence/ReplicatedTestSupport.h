// The test package's replicated entities (Order with its large values, its lines) on a database file in a
// temporary home, with the helpers the replicated-entity tests share: objects, download rows as a synchronisation
// leaves them, the rows of a key and of a query as text. Server ids count from 1001, local ids from 101.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer::testpkg_fixture {

using testpkg::TestPackageDB;
using Entity = std::shared_ptr<ZYRAbstractEntityRBS>;

class ReplicatedFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
        ZYRAbstractEntityRBS::setRetryDelay(std::chrono::milliseconds(20));
    }
    void TearDown() override { ZYRAbstractEntityRBS::setRetryDelay(std::chrono::seconds(1)); }

    std::shared_ptr<ZYREntityDelegate> delegateOf(std::u16string_view entity) {
        return std::dynamic_pointer_cast<ZYREntityDelegate>(db_->entity(entity)->delegate());
    }
    int32_t id(std::u16string_view entity, std::u16string_view attribute) {
        return db_->entity(entity)->getAttribute(attribute)->ident();
    }
    Entity order(int64_t key, std::u16string customer) {
        auto object = db_->newReplicated(u"Order");
        object->setAttributeLong(id(u"Order", u"id"), key);
        object->setAttributeNullableString(id(u"Order", u"customer"), std::move(customer));
        return object;
    }
    Entity line(int64_t key, int64_t orderId, std::u16string product) {
        auto object = db_->newReplicated(u"OrderLine");
        object->setAttributeLong(id(u"OrderLine", u"id"), key);
        object->setAttributeNullableLong(id(u"OrderLine", u"orderId"), platform::NumberBox::fromInt64(orderId));
        object->setAttributeNullableString(id(u"OrderLine", u"product"), std::move(product));
        return object;
    }
    Entity find(int64_t key) {
        return std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(
            delegateOf(u"Order")->findEntityWithKey(platform::NumberBox::fromInt64(key)));
    }
    static std::u16string customerOf(const std::shared_ptr<ZYRAbstractLocalEntity>& object) {
        return object->getAttributeNullableString(object->classMetaData()->getAttribute(u"customer")->ident())
            .value_or(u"(null)");
    }

    // A download row as a synchronisation leaves it, with its large values.
    void download(int64_t key, const std::u16string& customer, const std::optional<std::u16string>& notes,
                  const std::optional<std::vector<uint8_t>>& photo) {
        withStatement(
            u"insert into test_1_0_order (\"id\",\"customer\",\"notes\",\"photo\",\"notes_length\","
            u"\"photo_length\",\"pending\",\"_pc\",\"_ds\",\"_rc\",\"_rp\",\"_rf\") "
            u"values (?,?,?,?,?,?,0,'N',0,0,0,0)",
            [&](ZYRStatementWrapper& s) {
                s.setLong(1, u"id", key);
                s.setString(2, u"customer", customer);
                s.setString(3, u"notes", notes);
                s.setBinary(4, u"photo", photo);
                s.setLong(5, u"notes_length", notes ? static_cast<int64_t>(notes->size()) : -1);
                s.setLong(6, u"photo_length", photo ? static_cast<int64_t>(photo->size()) : -1);
                s.executeInsert();
            });
    }
    void downloadLine(int64_t key, int64_t orderId, const std::u16string& product) {
        withStatement(
            u"insert into test_1_0_orderline (\"id\",\"orderId\",\"product\",\"pending\",\"_pc\","
            u"\"_ds\",\"_rc\",\"_rp\",\"_rf\") values (?,?,?,0,'N',0,0,0,0)",
            [&](ZYRStatementWrapper& s) {
                s.setLong(1, u"id", key);
                s.setLong(2, u"orderId", orderId);
                s.setString(3, u"product", product);
                s.executeInsert();
            });
    }
    Entity findLine(int64_t key) {
        return std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(
            delegateOf(u"OrderLine")->findEntityWithKey(platform::NumberBox::fromInt64(key)));
    }
    void exec(const std::u16string& sql) {
        withStatement(sql, [](ZYRStatementWrapper& s) { s.executeDelete(false); });
    }
    template <typename F>
    void withStatement(const std::u16string& sql, F&& use) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        use(*statement);
        statement->close();
        transaction->commit();
    }
    // Every row of the query, its first `columns` columns joined by ",".
    std::vector<std::u16string> rows(const std::u16string& sql, int32_t columns) {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::u16string> out;
        while (result->next()) {
            std::u16string row;
            for (int32_t c = 1; c <= columns; ++c)
                row += (c > 1 ? u"," : u"") + result->getString(c, u"c").value_or(u"(null)");
            out.push_back(row);
        }
        result->close();
        statement->close();
        connection->releaseToPool();
        return out;
    }
    // The photo of each row of the order, download row first.
    std::vector<std::vector<uint8_t>> photos(int64_t key) {
        std::vector<std::vector<uint8_t>> out;
        for (int pending = 0; pending < 2; ++pending) {
            const auto connection = db_->getConnectionWrapper();
            const auto statement = connection->prepareStatement(
                u"select \"photo\" from test_1_0_order where \"id\" = ? and \"pending\" = ?");
            statement->setLong(1, u"id", key);
            statement->setInt(2, u"pending", pending);
            const auto result = statement->executeQuery();
            while (result->next())
                out.push_back(result->getBinary(1, u"photo").value_or(std::vector<uint8_t>{}));
            result->close();
            statement->close();
            connection->releaseToPool();
        }
        return out;
    }
    // The rows of a key: "<pending><code>" for each row of the table, then " | " and the same for the
    // original-state table.
    std::string state(std::u16string_view table, int64_t key) {
        const auto list = [&](const std::u16string& name) {
            std::u16string text;
            for (const auto& row : rows(u"select \"pending\",\"_pc\" from " + name + u" where \"id\" = " +
                                            platform::u16(std::to_string(key)) + u" order by \"pending\"",
                                        2)) {
                if (!text.empty())
                    text += u" ";
                text += row.substr(0, row.find(u',')) + row.substr(row.find(u',') + 1);
            }
            return text;
        };
        return platform::u8(list(std::u16string(table)) + u" | " + list(std::u16string(table) + u"_os"));
    }
    std::string orderState(int64_t key) { return state(u"test_1_0_order", key); }
    std::u16string column(const std::u16string& sql) {
        const auto found = rows(sql, 1);
        return found.empty() ? u"(none)" : found[0];
    }
    // A change submitted as the submission would leave it: its replay id waits for a result.
    static void submit(const Entity& object) {
        object->setReplayPending(object->replayCounter());
        object->updatePending(true);
    }
    void expectAllGivenBack() {
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount(), 0);
        EXPECT_EQ(std::dynamic_pointer_cast<zyr_qk_db_DatabaseManagerImpl>(db_->manager())->registeredConnectionCount(),
                  0);
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
    std::atomic<int64_t> nextServerId_{1000};
    std::atomic<int64_t> nextLocalId_{100};
};

}  // namespace objectlayer::testpkg_fixture
