// Typed access to the property rows of sysqkdata.
#include "engine/core/db/CVProperty.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"

namespace {

const char* const kNames[50] = {"CaseSensitive",
                                "Options",
                                "SyncInfo",
                                "SyncPrevSeqID",
                                "SyncCurrSeqID",
                                "QZVersion",
                                "SyncState",
                                "RestartState",
                                "SyncCertificates",
                                "SyncIdentity",
                                "SyncIdentityPassword",
                                "LastScriptDownloadTimestamp",
                                "LastScriptRunOrder",
                                "global_database_id",
                                "qz_remote_id",
                                "commit_flush_timeout",
                                "commit_flush_count",
                                "isolation_level",
                                "cache_allocation",
                                "date_format",
                                "date_order",
                                "nearest_century",
                                "precision",
                                "scale",
                                "time_format",
                                "timestamp_format",
                                "timestamp_increment",
                                "timestamp_with_time_zone_format",
                                "Name",
                                "File",
                                "Encryption",
                                "CharSet",
                                "Collation",
                                "PageSize",
                                "CaseSensitive",
                                "ConnCount",
                                "MaxHashSize",
                                "ChecksumLevel",
                                "CheckpointCount",
                                "DatabaseFileVersion",
                                "sysstore",
                                "sysqkdata",
                                "syssql",
                                "systable",
                                "syscolumn",
                                "sysindex",
                                "sysixcol",
                                "syspublication",
                                "sysarticle",
                                "syssyncresult"};

const char* const kCategories[3] = {"sys", "opt", "boot"};

bool read(int number, int category, std::string* setting, std::vector<uint8_t>* longBytes, bool* isLong) {
    CVDatabase* db = cvCurrentDatabase();
    const char* name = cvPropertyName(number);
    const char* type = cvPropertyCategoryText(category);
    if (!db || !name || !type) {
        return false;
    }
    return cvCatalogReadSetting(db, type, name, setting, longBytes, isLong);
}

bool writeSetting(int number, int category, const std::string* setting) {
    CVDatabase* db = cvCurrentDatabase();
    const char* name = cvPropertyName(number);
    const char* type = cvPropertyCategoryText(category);
    if (!db || !name || !type) {
        return false;
    }
    return cvCatalogWriteSetting(db, type, name, setting);
}

}  // namespace

const char* cvPropertyName(int number) {
    return number >= 0 && number < 50 ? kNames[number] : nullptr;
}
const char* cvPropertyCategoryText(int category) {
    return category >= 0 && category < 3 ? kCategories[category] : nullptr;
}

bool cvPropertySetInt(int number, int category, uint32_t value) {
    return cvPropertySetInt64(number, category, value);
}

bool cvPropertySetInt64(int number, int category, uint64_t value) {
    const std::string text = std::to_string(value);
    return writeSetting(number, category, &text);
}

bool cvPropertyGetInt64(int number, int category, uint64_t* value) {
    std::string setting;
    std::vector<uint8_t> bytes;
    bool isLong = false;
    if (!read(number, category, &setting, &bytes, &isLong)) {
        return false;
    }
    if (isLong) {
        setting.assign(bytes.begin(), bytes.end());
    }
    *value = std::strtoull(setting.c_str(), nullptr, 10);
    return true;
}

bool cvPropertyGetText(int number, int category, char* buffer, size_t size) {
    std::string setting;
    std::vector<uint8_t> bytes;
    bool isLong = false;
    if (size == 0 || !read(number, category, &setting, &bytes, &isLong)) {
        return false;
    }
    if (isLong) {
        setting.assign(bytes.begin(), bytes.end());
    }
    const size_t n = std::min(setting.size(), size - 1);
    std::memcpy(buffer, setting.data(), n);
    buffer[n] = 0;
    return true;
}

bool cvPropertySetText(int number, int category, const char* text, size_t length) {
    if (!text) {
        return writeSetting(number, category, nullptr);
    }
    const std::string value(text, length);
    return writeSetting(number, category, &value);
}

bool cvPropertyGetBytes(int number, int category, uint8_t* buffer, size_t size, size_t* length) {
    std::vector<uint8_t> all;
    if (!cvPropertyGetBytesAlloc(number, category, &all)) {
        return false;
    }
    const size_t n = std::min(all.size(), size);
    std::memcpy(buffer, all.data(), n);
    if (length) {
        *length = n;
    }
    return true;
}

bool cvPropertySetBytes(int number, int category, const uint8_t* bytes, size_t length) {
    if (!bytes) {
        return writeSetting(number, category, nullptr);
    }
    if (length > 128) {
        return cvPropertySetLong(number, category, std::vector<uint8_t>(bytes, bytes + length));
    }
    const std::string value(reinterpret_cast<const char*>(bytes), length);
    return writeSetting(number, category, &value);
}

bool cvPropertyGetBytesAlloc(int number, int category, std::vector<uint8_t>* out) {
    std::string setting;
    bool isLong = false;
    out->clear();
    if (!read(number, category, &setting, out, &isLong)) {
        return false;
    }
    if (!isLong) {
        out->assign(setting.begin(), setting.end());
    }
    return true;
}

bool cvPropertyGetLong(int number, int category, std::vector<uint8_t>* out) {
    std::string setting;
    bool isLong = false;
    return read(number, category, &setting, out, &isLong) && isLong;
}

bool cvPropertySetLong(int number, int category, const std::vector<uint8_t>& bytes) {
    CVDatabase* db = cvCurrentDatabase();
    const char* name = cvPropertyName(number);
    const char* type = cvPropertyCategoryText(category);
    if (!db || !name || !type) {
        return false;
    }
    return cvCatalogWriteRow(db, type, name, bytes);
}
