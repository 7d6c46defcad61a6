#include "engine/core/schema/CVServiceEntries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/tables/CVAutoincrement.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

// {storage type, SQL type} by internal type 0-29.
constexpr uint16_t kTypeCodes[30][2] = {
    {0, 0},   {3, 3},   {1, 1},   {13, 14}, {10, 13}, {9, 12}, {12, 10}, {0, 0}, {0, 0}, {13, 16},
    {13, 17}, {11, 15}, {11, 18}, {12, 9},  {12, 11}, {0, 0},  {13, 20}, {0, 0}, {0, 0}, {7, 7},
    {5, 5},   {2, 2},   {4, 4},   {6, 6},   {8, 8},   {0, 0},  {12, 21}, {0, 0}, {0, 0}, {13, 19},
};

constexpr size_t kKeyTextMax = 128;

}  // namespace

namespace {
unsigned typeRow(unsigned type) {
    return (type & kCVTypeMask) < 30 ? (type & kCVTypeMask) : 0;
}
}  // namespace

uint16_t cvTypeToStorageType(unsigned type) {
    return kTypeCodes[typeRow(type)][0];
}

uint16_t cvTypeToSqlType(unsigned type) {
    return kTypeCodes[typeRow(type)][1];
}

uint64_t cvGetLastAutoincrementValue(CVContext* ctx) {
    CVEngineRequest request(ctx);
    if (!cvCheckConnection()) {
        return 0;
    }
    CVDatabase* db = cvCurrentDatabase();
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    CVTableDescriptor* table = db && tx ? cvLookupTable(db, tx->lastIdentityTable) : nullptr;
    return table ? cvAutoincValue(table) : 0;
}

const char* cvDbOptionText(int n) {
    CVDatabase* db = cvCurrentDatabase();
    if (!db || n < 0 || n > 7)
        return "";
    return db->creationTexts[n].c_str();
}

int cvDbOptionInt(int n) {
    return std::atoi(cvDbOptionText(n));
}

void cvReportRowKeyError(CVTableDescriptor* table, const CVRowBuffer& row) {
    std::string keys;
    if (!table->indexes.empty()) {
        const CVIndexDescriptor& index = table->indexes[0];
        uint8_t errors = cvCurrent().errorCount;
        for (size_t i = 0; i < index.KeyCount() && keys.size() < kKeyTextMax; ++i) {
            uint16_t column = index.KeyColumn(i);
            std::string text = "NULL";
            if (!row.IsNull(column)) {
                const CVColumnDescriptor& c = table->columns[column];
                CVValue value;
                const CVTableDescriptor* tableRef = table;
                value.Set(kCVNoTempTable, row.ColumnData(column), c.DataType(), c.size, &tableRef);
                char buffer[kKeyTextMax + 1];
                size_t length = 0;
                value.ToText(buffer, sizeof buffer, &length, true);
                text.assign(buffer, std::min(length, kKeyTextMax));
            }
            if (i)
                keys += ",";
            keys += text;
        }
        // Errors while formatting are not the error being reported.
        if (cvCurrent().errorCount != errors)
            cvErrorFlushPending();
    }
    if (keys.size() > kKeyTextMax)
        keys.resize(kKeyTextMax);
    cvSetErrorText2(kCVErrRowKey, table->name.c_str(), keys.c_str());
}

size_t cvPropertyNameLength(int n) {
    const char* name = cvPropertyName(n);
    return name ? std::strlen(name) : 0;
}
