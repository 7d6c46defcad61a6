#include "engine/kit/DbKit.h"

#include "engine/kit/KitDescriptor.h"

#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

CVDatabase* db() {
    return cvCurrentDatabase();
}

int64_t getInteger(const CVRowBuffer& row, uint16_t c, size_t size) {
    const uint8_t* p = row.ColumnData(c);
    switch (size) {
        case 1:
            return static_cast<int8_t>(p[0]);
        case 2: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 4: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: {
            int64_t v;
            std::memcpy(&v, p, 8);
            return v;
        }
    }
}

void putInteger(CVRowBuffer& row, uint16_t c, size_t size, int64_t value) {
    uint8_t* p = row.ColumnData(c);
    switch (size) {
        case 1:
            p[0] = static_cast<uint8_t>(value);
            break;
        case 2: {
            int16_t v = static_cast<int16_t>(value);
            std::memcpy(p, &v, 2);
            break;
        }
        case 4: {
            int32_t v = static_cast<int32_t>(value);
            std::memcpy(p, &v, 4);
            break;
        }
        default:
            std::memcpy(p, &value, 8);
            break;
    }
}

bool keyEquals(const KitValue& a, const KitValue& b) {
    return a == b;
}

}  // namespace

uint16_t kitCreateTable(const std::string& name, std::initializer_list<KitColumn> columns,
                        std::initializer_list<KitIndex> indexes, uint8_t flags) {
    auto t = kitTableDescriptor(name, columns, indexes);
    t->flags = flags;
    const uint16_t handle = cvDbAddUserTable(db(), std::move(t));
    cvEndStatement();
    return handle;
}

CVTableDescriptor* kitTable(const std::string& name) {
    return cvLookupTable(db(), cvFindTableByName(db(), name.data(), name.size(), nullptr));
}

void kitSetRow(CVRowBuffer& row, const KitRow& values) {
    const CVTableDescriptor* t = row.Table();
    for (uint16_t c = 0; c < t->ColumnCount() && c < values.size(); ++c) {
        const CVColumnDescriptor& col = t->columns[c];
        const KitValue& v = values[c];
        if (std::holds_alternative<std::monostate>(v)) {
            row.SetNull(c, true);
        } else if (const auto* i = std::get_if<int64_t>(&v)) {
            putInteger(row, c, cvTypeStorageSize(col.DataType(), col.size), *i);
            row.SetNull(c, false);
        } else {
            const std::string& s = std::get<std::string>(v);
            const size_t n = std::min<size_t>(s.size(), col.size);
            cvPut16(row.ColumnData(c), static_cast<uint16_t>(n));
            std::memcpy(row.ColumnData(c) + 2, s.data(), n);
            row.SetNull(c, false);
        }
    }
}

KitRow kitGetRow(const CVRowBuffer& row) {
    const CVTableDescriptor* t = row.Table();
    KitRow out;
    for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
        const CVColumnDescriptor& col = t->columns[c];
        if (row.IsNull(c)) {
            out.emplace_back(std::monostate{});
        } else if (col.DataType() == kCVVarchar || col.DataType() == kCVBinary) {
            const uint8_t* p = row.ColumnData(c);
            out.emplace_back(std::string(reinterpret_cast<const char*>(p + 2), cvGet16(p)));
        } else {
            out.emplace_back(getInteger(row, c, cvTypeStorageSize(col.DataType(), col.size)));
        }
    }
    return out;
}

bool kitInsert(const std::string& table, const KitRow& values) {
    CVTableDescriptor* t = kitTable(table);
    if (!t) {
        cvSetErrorText(kCVErrUnknownTable, table.c_str());
        return false;
    }
    CVRowBuffer row(t);
    if (!row.Block()) {
        return false;
    }
    row.SetAllNull(true);
    kitSetRow(row, values);
    CVTableScan scan;
    scan.Open(t, 0, 1, &row, t->IndexCount() ? kCVScanIndex : kCVScanDirectory);
    const bool ok = scan.InsertRow();
    scan.Close();
    cvEndStatement();
    return ok && cvCurrentSqlCode() >= 0;
}

std::vector<KitRow> kitScan(const std::string& table, uint16_t index, uint8_t kind) {
    std::vector<KitRow> rows;
    CVTableDescriptor* t = kitTable(table);
    if (!t) {
        return rows;
    }
    CVRowBuffer row(t);
    CVTableScan scan;
    scan.Open(t, index, 1, &row, kind);
    while (scan.Fetch(1)) {
        rows.push_back(kitGetRow(row));
    }
    scan.Close();
    return rows;
}

namespace {

int changeWhere(const std::string& table, const KitValue& key, const KitRow* values) {
    CVTableDescriptor* t = kitTable(table);
    if (!t) {
        return 0;
    }
    CVRowBuffer row(t);
    CVTableScan scan;
    scan.Open(t, 0, 1, &row, kCVScanDirectory);
    int n = 0;
    while (scan.Fetch(1)) {
        if (!keyEquals(kitGetRow(row)[0], key)) {
            continue;
        }
        if (values) {
            kitSetRow(row, *values);
            n += scan.UpdateRow();
        } else {
            n += scan.DeleteRow();
        }
    }
    scan.Close();
    cvEndStatement();
    return cvCurrentSqlCode() < 0 ? 0 : n;
}

}  // namespace

int kitUpdateWhere(const std::string& table, const KitValue& key, const KitRow& values) {
    return changeWhere(table, key, &values);
}

int kitDeleteWhere(const std::string& table, const KitValue& key) {
    return changeWhere(table, key, nullptr);
}

struct KitFatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void DbKitTest::SetUp() {
    cvSetFatalHandler([](const char* text) { throw KitFatal(text); });
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = root / ("db-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(getpid()) +
                   "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ctx_ = newContext();
}

void DbKitTest::TearDown() {
    for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
        cvShutdownEngine(it->get());
    }
    contexts_.clear();
    cvSetFatalHandler(nullptr);
    std::filesystem::remove_all(dir_);
}

CVContext* DbKitTest::newContext() {
    contexts_.push_back(std::make_unique<CVContext>());
    CVContext* c = contexts_.back().get();
    EXPECT_TRUE(cvRegisterContext(c));
    return c;
}

uint8_t DbKitTest::createDb(CVContext* ctx, const std::string& name, const std::string& extra, const char* creation) {
    bool created = false;
    cvCreateDatabase(ctx, dbf(name, extra).c_str(), creation, &created);
    EXPECT_TRUE(created) << errorText(ctx);
    return ctx->ConnectionSlot();
}

uint8_t DbKitTest::connect(CVContext* ctx, const std::string& name, const std::string& extra) {
    return cvConnect(ctx, dbf(name, extra).c_str(), nullptr, nullptr, nullptr);
}

int32_t DbKitTest::setDbOption(const char* name, const char* value) {
    return on(ctx_, [&] {
        int option = 0;
        if (cvFindSettableOption(cvCurrentDatabase(), name, std::strlen(name), &option)) {
            cvDbSetOption(cvCurrentDatabase(), option, value, 0xFFFF);
        }
    });
}

std::string DbKitTest::dbProperty(const char* name) {
    char text[160] = "unchanged";
    on(ctx_, [&] {
        int number = 0;
        if (cvFindDbPropertyName(cvCurrentDatabase(), name, std::strlen(name), &number)) {
            cvDbPropertyValue(cvCurrentDatabase(), number, text, sizeof text);
        }
    });
    return text;
}

std::string DbKitTest::errorText(const CVContext* ctx) {
    CVError block;
    block.CopyFromContext(ctx);
    char text[256];
    cvErrorGetString(&block, text, sizeof text);
    return text;
}

int DbKitTest::fileState(const std::string& name) const {
    // The header the store would take: either copy may be the newest.
    std::ifstream in(path(name), std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes(file.begin(), file.end());
    const auto readPage = [&bytes](uint32_t physical, uint32_t pageSize, uint8_t* buffer) {
        const uint64_t offset = cvPhysicalOffset(physical, pageSize);
        if (offset + pageSize > bytes.size()) {
            return false;
        }
        std::memcpy(buffer, bytes.data() + offset, pageSize);
        return true;
    };
    uint8_t header[kCVHeaderSize];
    bool repair = false;
    if (cvHeaderAreaSelect(bytes.data(), std::min<size_t>(bytes.size(), 2 * kCVHeaderSectorSize), bytes.size(),
                           readPage, header, &repair) != 0) {
        return -1;
    }
    return header[kCVHdrState];
}
