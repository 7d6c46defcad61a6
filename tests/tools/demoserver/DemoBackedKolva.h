// A KOLVA package database synchronising against an in-process demo back end over loopback HTTP, as the demo user:
// the fixture of the back end's tests that go through the package's own synchronisation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "packages/kolva/KolvaTestPackage.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace demobackend::testing {

using demobackend::pointAtBackend;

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
