// A KOLVA package database synchronising against an in-process demo back end over loopback HTTP, as the demo user:
// the fixture of the back end's tests that go through the package's own synchronisation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace demobackend::testing {

using demobackend::pointAtBackend;

// SQL that changes rows, run on a package database in a transaction of its own.
inline void execOn(objectlayer::ZYRAbstractDBRBS& db, const std::u16string& sql) {
    const auto connection = db.getConnectionWrapper();
    const auto transaction = connection->beginTransaction();
    const auto statement = connection->prepareStatement(sql);
    statement->executeDelete(false);
    statement->close();
    transaction->commit();
    connection->releaseToPool();
}
// The first column of every row of the query on a package database, as text ("(null)" for NULL).
inline std::vector<std::u16string> columnOf(objectlayer::ZYRAbstractDBRBS& db, const std::u16string& sql) {
    const auto connection = db.getConnectionWrapper();
    const auto statement = connection->prepareStatement(sql);
    const auto result = statement->executeQuery();
    std::vector<std::u16string> out;
    while (result->next())
        out.push_back(result->getString(1, u"c").value_or(u"(null)"));
    result->close();
    statement->close();
    connection->releaseToPool();
    return out;
}

// The replays' results a package database applied.
class ReplayResults final : public objectlayer::ZYRDefaultCallbackHandler {
  public:
    void onReplaySuccess(const platform::ObjectPtr&) override { ++successes; }
    void onReplayFailure(const platform::ObjectPtr&) override { ++failures; }
    int successes = 0;
    int failures = 0;
};

class DemoBackedKolva : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        auto options = demoTestOptions(std::filesystem::path(home_.path()) / "backend");
        options.e2ee = false;  // the database synchronises without the application's pushed key
        backend_ = std::make_unique<DemoBackend>(options);
        pointAtBackend(*db_->getSynchronizationProfile(), *backend_);
    }
    void TearDown() override {
        backend_.reset();
        kolva::testing::KolvaFixture::TearDown();
    }
    // The groups synchronised, with no refusal by the server.
    void synchronise(const std::u16string& groups) {
        db_->synchronize(groups);
        ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    }
    std::unique_ptr<DemoBackend> backend_;
};

}  // namespace demobackend::testing
