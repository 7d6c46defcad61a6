#include "messaging/pim/store/SqlHelpers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "messaging/common/Assert.h"

ETINT32 SqlBindInt(sqlite3_stmt* statement, int index, int32_t value) {
    int rc = sqlite3_bind_int(statement, index, value);
    if (rc == SQLITE_OK)
        return 0;
    ClientLogPrintf(kClientLogStoreMask, "sqlite3_bind_int bind unexpected db error %d, iColumnIndex = %d, iValue = %d",
                    rc, index, value);
    return -1;
}

ETINT32 SqlBindLong(sqlite3_stmt* statement, int index, int32_t value) {
    int rc = sqlite3_bind_int64(statement, index, value);
    if (rc == SQLITE_OK)
        return 0;
    ClientLogPrintf(kClientLogStoreMask, "sqlite3_bind_int bind unexpected db error %d, iColumnIndex = %d, iValue = %d",
                    rc, index, value);
    return -1;
}

ETINT32 SqlBindTextEx(sqlite3_stmt* statement, int index, const char* text, bool noTruncate) {
    int rc = SQLITE_OK;
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (text == nullptr || length <= kMaxBoundTextBytes || noTruncate) {
        rc = sqlite3_bind_text(statement, index, text, -1, SQLITE_STATIC);
    } else {
        const size_t suffixLength = std::strlen(kTruncationSuffix);
        const size_t kept = kMaxBoundTextBytes - suffixLength - 1;
        // calloc: the buffer is handed to SQLite to copy and freed at once.
        char* buffer = static_cast<char*>(std::calloc(kMaxBoundTextBytes, 1));
        if (buffer == nullptr)
            return -500;
        std::memcpy(buffer, text, kept);
        std::memcpy(buffer + kept, kTruncationSuffix, suffixLength);
        MLogCString(("Truncating string to " + std::to_string(kept) + " characters").c_str());
        rc = sqlite3_bind_text(statement, index, buffer, -1, SQLITE_TRANSIENT);
        std::free(buffer);
    }
    if (rc == SQLITE_OK)
        return 0;
    ClientLogPrintf(kClientLogStoreMask, "sqlite3_bind_text bind unexpected db error %d, iColumnIndex = %d, pcValue = %s",
                    rc, index, text != nullptr ? text : "(null)");
    return -1;
}

ETINT32 SqlBindText(sqlite3_stmt* statement, int index, const char* text) {
    return SqlBindTextEx(statement, index, text, true);
}

ETINT32 SqlBindTextTruncating(sqlite3_stmt* statement, int index, const char* text) {
    return SqlBindTextEx(statement, index, text, false);
}

ETINT32 SqlBindBlob(sqlite3_stmt* statement, int index, const void* data, int32_t length) {
    int rc = sqlite3_bind_blob(statement, index, data, length, SQLITE_STATIC);
    if (rc == SQLITE_OK)
        return 0;
    ClientLogPrintf(kClientLogStoreMask,
                    "sqlite3_bind_blob bind unexpected db error %d, iColumnIndex = %d, pvData = %p, iLength = %d", rc,
                    index, data, length);
    return -1;
}

char* CopyColumnText(sqlite3_stmt* statement, int column, int32_t maxChars) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    size_t length = text != nullptr ? static_cast<size_t>(sqlite3_column_bytes(statement, column)) : 0;
    if (maxChars > 0 && length > 0) {
        // Count characters as UTF-8 sequences so that no sequence is split.
        size_t cut = 0;
        int32_t chars = 0;
        while (cut < length && chars < maxChars) {
            ++cut;
            while (cut < length && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                ++cut;
            ++chars;
        }
        length = cut;
    }
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void* CopyColumnBlob(sqlite3_stmt* statement, int column, int32_t* length) {
    const void* data = sqlite3_column_blob(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    if (length != nullptr)
        *length = bytes;
    if (data == nullptr || bytes < 1)
        return nullptr;
    void* copy = std::malloc(static_cast<size_t>(bytes));
    if (copy == nullptr) {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    std::memcpy(copy, data, static_cast<size_t>(bytes));
    return copy;
}

void FreeStringArray(char** array, int count) {
    if (array == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        std::free(array[i]);
    std::free(static_cast<void*>(array));
}
