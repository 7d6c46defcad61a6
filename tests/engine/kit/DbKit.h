// A small kit for engine tests: tables made from column and index lists, rows from plain values, scans
// that return every visible row, and a fixture with a temporary folder and registered contexts.
//
// The row and table helpers work on the current database of the request (call them inside
// cvOnConnection); they post errors like the engine and return what they could do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"

struct KitColumn {
    const char* name;
    uint8_t type;  // kCVInteger, kCVBigint, kCVVarchar, kCVLongVarchar, kCVLongBinary
    uint16_t size = 0;
    bool nullable = false;
};

struct KitIndex {
    std::vector<uint16_t> keys;  // column numbers (| kCVKeyDescending)
    uint16_t flags = kCVIndexUniqueKey;
    uint8_t hashSize = 8;
    const char* name = "pk";
};

using KitValue = std::variant<std::monostate, int64_t, std::string>;
using KitRow = std::vector<KitValue>;

// Creates the table in the current database; its handle, or 65535 with the error posted.
uint16_t kitCreateTable(const std::string& name, std::initializer_list<KitColumn> columns,
                        std::initializer_list<KitIndex> indexes, uint8_t flags = 0);
CVTableDescriptor* kitTable(const std::string& name);
void kitSetRow(CVRowBuffer& row, const KitRow& values);
KitRow kitGetRow(const CVRowBuffer& row);
// Inserts one row through a scan and ends the statement.
bool kitInsert(const std::string& table, const KitRow& values);
// Every visible row in the order of index `index` (or of the row directory with kind 1).
std::vector<KitRow> kitScan(const std::string& table, uint16_t index = 0, uint8_t kind = kCVScanIndex);
// Updates (or deletes) the rows whose first column equals key; returns how many, ends the statement.
int kitUpdateWhere(const std::string& table, const KitValue& key, const KitRow& values);
int kitDeleteWhere(const std::string& table, const KitValue& key);

// A temporary folder and a registered context; more contexts on request. Engine fatal errors throw.
class DbKitTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string dbf(const std::string& name, const std::string& extra = "") const {
        return "DBF=" + path(name) + (extra.empty() ? "" : ";" + extra);
    }
    // A new registered context (owned by the fixture).
    CVContext* newContext();
    // Creates name.db and returns the connection slot (asserts success).
    uint8_t createDb(CVContext* ctx, const std::string& name, const std::string& extra = "",
                     const char* creation = nullptr);
    uint8_t connect(CVContext* ctx, const std::string& name, const std::string& extra = "");
    // Runs f as one request on ctx's connection; returns ctx's sqlcode.
    template <typename F>
    int32_t on(CVContext* ctx, F f) {
        return cvOnConnection(ctx, f);
    }
    static std::string errorText(const CVContext* ctx);
    // Sets a settable database option by name on ctx_'s database; ctx_'s sqlcode (an unknown name posts its error).
    int32_t setDbOption(const char* name, const char* value);
    // A database property's text by name, or "unchanged" for a name that is no property.
    std::string dbProperty(const char* name);
    // Reads the state byte of a file header on disk.
    int fileState(const std::string& name) const;

    CVContext* ctx_ = nullptr;
    std::vector<std::unique_ptr<CVContext>> contexts_;
    std::filesystem::path dir_;
};
