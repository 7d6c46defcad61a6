// A fresh database store with a row store over it, and a small builder for table descriptors. Work runs as
// engine-internal work (no transaction slot), under which every row is visible.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/kit/KitDescriptor.h"
#include "engine/storage/StorageFixture.h"

// A braced spec may leave out the trailing fields: the column then has size 0 and is not nullable.
struct ColumnSpec {
    const char* name;
    uint8_t type;
    uint16_t size = 0;
    bool nullable = false;
};

struct IndexSpec {
    std::vector<uint16_t> keys;  // column number | kCVKeyDescending
    uint16_t flags = 0;
    uint8_t hashSize = 8;
    const char* name = "ix";
};

// Call openStore before makeTable, since that is where rows_ gets its store. Pointers returned by
// makeTable last until TearDown, because tables_ owns the descriptors.
class TablesTest : public StorageTest {
  protected:
    void openStore(uint16_t pageSize = 4096, std::optional<uint64_t> cacheMaxSize = std::nullopt) {
        CVStoreParams p = params("rows.db", true);
        p.pageSize = pageSize;
        p.cacheMaxSize = cacheMaxSize;
        store_ = create(p);
        // A failed assertion leaves only this function, so the calling test carries on with rows_
        // unattached.
        ASSERT_TRUE(store_);
        rows_.Attach(store_.get(), &db_);
    }

    // Descriptors and the row cache go before the store closes. The null check covers a test that
    // opened no store or failed to.
    void TearDown() override {
        tables_.clear();
        rows_.rowCache.reset();
        if (store_) {
            cvStoreClose(std::move(store_), false);
        }
        StorageTest::TearDown();
    }

    // A finished descriptor registered with the row store (asserts that the layout is accepted).
    CVTableDescriptor* makeTable(const std::string& name, std::initializer_list<ColumnSpec> columns,
                                 std::initializer_list<IndexSpec> indexes = {}, bool expectOk = true) {
        auto t = kitTableDescriptor(name, columns, indexes);
        cvRowDirInitHeader(t->DirHeader());
        const bool ok = cvTableFinishDescriptor(t.get());
        EXPECT_EQ(expectOk, ok) << errorText();
        if (!ok) {
            // A rejected descriptor is kept so the returned pointer stays valid, but it is not
            // registered with rows_.
            tables_.push_back(std::move(t));
            return tables_.back().get();
        }
        // The raw pointer stays correct after the move below, which transfers ownership without
        // relocating the descriptor.
        rows_.AddTable(t.get());
        tables_.push_back(std::move(t));
        return tables_.back().get();
    }

    // Copies exactly sizeof(T) bytes, so T must match the column's width: a plain literal 5 writes
    // an int, usually four bytes.
    template <typename T>
    static void put(CVRowBuffer& row, uint16_t column, T value) {
        std::memcpy(row.ColumnData(column), &value, sizeof value);
        row.SetNull(column, false);
    }
    // Does not look at the null flag.
    template <typename T>
    static T get(const CVRowBuffer& row, uint16_t column) {
        T v;
        std::memcpy(&v, row.ColumnData(column), sizeof v);
        return v;
    }
    // Stores a 16-bit length and then the bytes, so "abc" takes five. The text must fit the
    // column.
    static void putText(CVRowBuffer& row, uint16_t column, const std::string& text) {
        cvPut16(row.ColumnData(column), static_cast<uint16_t>(text.size()));
        std::memcpy(row.ColumnData(column) + 2, text.data(), text.size());
        row.SetNull(column, false);
    }
    static std::string getText(const CVRowBuffer& row, uint16_t column) {
        const uint8_t* p = row.ColumnData(column);
        return std::string(reinterpret_cast<const char*>(p + 2), cvGet16(p));
    }

    std::vector<uint8_t> encode(const CVRowBuffer& row) {
        // The null call only measures; the second call fills the buffer and must report the same
        // size.
        std::vector<uint8_t> image(row.Encode(nullptr));
        EXPECT_EQ(image.size(), row.Encode(image.data()));
        return image;
    }

    std::unique_ptr<CVStore> store_;
    CVRowStore rows_;
    std::vector<std::unique_ptr<CVTableDescriptor>> tables_;
};
