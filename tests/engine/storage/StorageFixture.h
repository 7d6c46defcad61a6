// A request with a database failure state and a temporary folder, and helpers to make and reopen stores.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/storage/CVStore.h"

// How a test that runs plain and encrypted makes its store: a key (null: none) and the checksum level.
struct StoreVariant {
    const char* name;
    const char* key;
    uint8_t checksumLevel;
};
// Test names show the variant (GoogleTest would otherwise print the bytes, padding included).
inline void PrintTo(const StoreVariant& v, std::ostream* os) {
    *os << v.name;
}

class StorageTest : public EngineRequestTest {
  protected:
    void SetUp() override {
        EngineRequestTest::SetUp();
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = root / ("storage-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        useDatabase(&db_);
    }

    void TearDown() override {
        EngineRequestTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    CVStoreParams params(const std::string& name, bool create) {
        CVStoreParams p;
        p.path = path(name);
        p.create = create;
        p.database = &db_;
        p.flushToStorage = false;  // tests need no fsync, except the crash test
        return p;
    }

    // The store of a variant: 1 KiB pages (a few records fill several), the key's derivation made cheap.
    CVStoreParams variantParams(const std::string& name, bool create, const StoreVariant& variant) {
        CVStoreParams p = params(name, create);
        p.pageSize = 1024;
        p.key = variant.key;
        p.kdfIterations = 1;
        p.checksumLevel = variant.checksumLevel;
        return p;
    }

    // Creates, finishes and returns an open store (asserting success).
    std::unique_ptr<CVStore> create(CVStoreParams p) {
        p.create = true;
        uint8_t state = 0xFF;
        auto store = cvStoreOpen(p, &state);
        EXPECT_TRUE(store) << errorText();
        if (store) {
            EXPECT_TRUE(cvStoreFinishCreation(store.get())) << errorText();
        }
        return store;
    }

    std::unique_ptr<CVStore> open(CVStoreParams p, uint8_t* state = nullptr) {
        p.create = false;
        uint8_t ignored = 0;
        return cvStoreOpen(p, state ? state : &ignored);
    }

    // Starts a clean request (the error of the last one is dropped, the database failure cleared).
    void resetRequest() {
        cvEngineLeave();
        db_ = CVDbState{};
        cvEngineEnter(&ctx_);
        useDatabase(&db_);
    }

    std::vector<uint8_t> readFile(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void writeFile(const std::string& file, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    int32_t sqlcode() const { return ctx_.sqlcode; }

    CVDbState db_;
    std::filesystem::path dir_;
};
