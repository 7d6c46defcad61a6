// The property store: small persistent settings of a database as rows of sysqkdata keyed by a property
// name and a category ("sys", "opt", "boot"). A value lives in "setting" (numbers as decimal text, texts,
// short byte strings) or in "long_setting" (a long value, usually a catalog record).
//
// Engine mutex held; every write ends the statement so that it commits with the change that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/db/CVDatabase.h"

enum CVPropertyCategory : int { kCVCategorySys = 0, kCVCategoryOpt = 1, kCVCategoryBoot = 2 };

// The 50 property names by number; null beyond them.
const char* cvPropertyName(int number);
const char* cvPropertyCategoryText(int category);

constexpr int kCVPropOptions = 1;
constexpr int kCVPropSyncPrevSeqId = 3;
constexpr int kCVPropSyncCurrSeqId = 4;
constexpr int kCVPropQzVersion = 5;
constexpr int kCVPropSyncState = 6;
constexpr int kCVPropRestartState = 7;
constexpr int kCVPropSyncCertificates = 8;
constexpr int kCVPropSyncIdentity = 9;
constexpr int kCVPropSyncIdentityPassword = 10;
constexpr int kCVPropGlobalDatabaseId = 13;
constexpr int kCVPropRemoteId = 14;
// The field of the "SyncState" record that keeps the database's upload-unknown flag; the database reads it back
// at open (the synchronisation state code writes the record).
constexpr uint32_t kCVSyncResultUploadUnknownTag = 30;

bool cvPropertySetInt(int number, int category, uint32_t value);
bool cvPropertyGetInt64(int number, int category, uint64_t* value);
bool cvPropertySetInt64(int number, int category, uint64_t value);
// Copies the text (cut to size - 1, NUL-terminated); false when absent.
bool cvPropertyGetText(int number, int category, char* buffer, size_t size);
// No text deletes the property.
bool cvPropertySetText(int number, int category, const char* text, size_t length);
// Copies at most size bytes; *length gets the bytes copied. False when absent.
bool cvPropertyGetBytes(int number, int category, uint8_t* buffer, size_t size, size_t* length);
bool cvPropertySetBytes(int number, int category, const uint8_t* bytes, size_t length);
// The whole value; false when absent.
bool cvPropertyGetBytesAlloc(int number, int category, std::vector<uint8_t>* out);
// Long values: the bytes of "long_setting" (false when absent) / store bytes as a long value.
bool cvPropertyGetLong(int number, int category, std::vector<uint8_t>* out);
bool cvPropertySetLong(int number, int category, const std::vector<uint8_t>& bytes);
