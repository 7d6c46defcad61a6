// A package database object for the generated KOLVA classes, on a database file in the test's temporary home: its
// metadata lists the generated entities, and building its delegate binds the package and makes every class
// delegate, as the package database class does. Server keys count from 1001, local keys from 101; the
// synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <memory>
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

namespace kolva::testing {

using namespace objectlayer;

class KolvaTestDB final : public ZYRAbstractDBRBS {
  public:
    explicit KolvaTestDB(std::u16string name) : ZYRAbstractDBRBS(std::move(name)) {
        metadata_ = std::make_shared<ZYRDatabaseMetaDataRBS>();
        metadata_->setDatabaseName(this->name());
        metadata_->setPackageName(std::u16string(kVersionedPrefix));
        metadata_->setEntityList(entityMetaData());
        auto entityMap = ZYREntityMap::getInstance();
        entityMap->setEntities(metadata_->entityList());
        metadata_->setEntityMap(entityMap);
        metadata_->setPublications(ZYRStringList::getInstance());
        metadata_->setPublicationsMap(std::make_shared<platform::DictionaryBox>());
        const auto profile = connectionProfile();
        profile->setPageSize(4096);
        const auto sync = profile->syncProfile();
        sync->add(u"domainName", std::u16string(u"KOLVADOMAIN"));
        sync->add(u"qzHost", std::u16string(u"sync.invalid"));
        sync->remove(u"upa");
        sync->applyPropertiesFromApplication();
    }

    std::u16string className() const override { return std::u16string(kDatabaseClassName); }
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metaData() override { return metadata_; }
    std::shared_ptr<ZYRDatabaseDelegate> delegate() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!delegate_) {
            const auto self = std::dynamic_pointer_cast<ZYRAbstractDBRBS>(shared_from_this());
            delegate_ = ZYRDatabaseDelegate::initWithDatabase(self);
            registerClasses(delegate_, self);
        }
        return delegate_;
    }
    int32_t getProtocolVersion() override { return kProtocolVersion; }
    std::u16string getSyncUsername() override { return delegate()->getSyncUsername().value_or(u""); }
    std::u16string getDomainName() override { return delegate()->getDomainName(); }
    std::u16string defaultDomainName() override { return u"KOLVADOMAIN"; }
    int32_t getSchemaVersion() override { return ZYRDatabaseDelegate::kSchemaVersion; }
    std::u16string packageVersionedPrefix() override { return std::u16string(kVersionedPrefix); }
    std::u16string syncParamsVersion() override { return u"KOLVADOMAIN_kolva.1_0"; }
    bool checkAllReplayPending() override { return false; }
    void createDatabase() override { delegate()->createDatabase(); }

  private:
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata_;
    std::shared_ptr<ZYRDatabaseDelegate> delegate_;  // guarded by mutex_
    std::mutex mutex_;
};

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

class KolvaFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getSynchronizationProfile()->setUser(u"alice");
        db_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
        db_->createDatabase();
    }

    void exec(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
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

    objectlayer::testing::TempHome home_;
    std::shared_ptr<KolvaTestDB> db_ = std::make_shared<KolvaTestDB>(std::u16string(kDatabaseName));
    int64_t nextServerId_ = 1000;
    int64_t nextLocalId_ = 100;
};

}  // namespace kolva::testing
