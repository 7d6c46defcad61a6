#include "engine/core/sync/CVSyncProfileStore.h"

#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/sync/CVSyncInfo.h"

namespace {

const char kProfileType[] = "qksync";

std::vector<uint8_t> recordOf(const std::string& text) {
    CVCatalogRecord record;
    record.OpenWrite();
    record.ExchangeMarker(1);
    uint8_t zero = 0;
    record.ExchangeByte(23, &zero);
    record.SetScramble(true);
    std::string copy = text;
    record.ExchangeString(24, &copy);
    record.SetScramble(false);
    record.Finish();
    if (!copy.empty())
        cvWipe(copy.data(), copy.size());
    return record.Bytes();
}

void wipeBytes(std::vector<uint8_t>* bytes) {
    if (!bytes->empty())
        cvWipe(bytes->data(), bytes->size());
}

}  // namespace

std::string cvSyncProfileRecordText(const uint8_t* bytes, size_t length, bool* ok) {
    CVCatalogRecord record;
    record.OpenRead(std::vector<uint8_t>(bytes, bytes + length));
    std::string text;
    record.ExchangeString(24, &text);
    *ok = (record.Errors() & kCVRecordTransferFailed) == 0;
    return text;
}

bool CVSyncProfileStore::Find(const std::string& name) {
    std::vector<uint8_t> bytes;
    bool found = cvCatalogReadRow(db_, kProfileType, name, &bytes);
    wipeBytes(&bytes);
    return found;
}

bool CVSyncProfileStore::Write(const std::string& name, const std::string& text) {
    std::vector<uint8_t> bytes = recordOf(text);
    bool ok = cvCatalogWriteRow(db_, kProfileType, name, bytes);
    wipeBytes(&bytes);
    return ok && cvCurrentSqlCode() >= 0;
}

bool CVSyncProfileStore::Create(const std::string& name, const std::string& text) {
    if (!cvSyncProfileValidate(name.c_str(), text.data(), static_cast<long>(text.size()))) {
        return false;
    }
    if (Find(name)) {
        cvSetErrorText(kCVErrDuplicateKey, "sysqkdata");
        return false;
    }
    return Write(name, text);
}

bool CVSyncProfileStore::Update(const std::string& name, const std::string& text) {
    if (!Find(name)) {
        return true;
    }
    if (!cvSyncProfileValidate(name.c_str(), text.data(), static_cast<long>(text.size()))) {
        return false;
    }
    return Write(name, text);
}

bool CVSyncProfileStore::Drop(const std::string& name) {
    if (!Find(name)) {
        return true;
    }
    return cvCatalogRemoveEntry(db_, kProfileType, name);
}

std::optional<std::string> CVSyncProfileStore::ReadText(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!cvCatalogReadRow(db_, kProfileType, name, &bytes)) {
        cvSetErrorText(kCVErrProfileNotFound, name.c_str());
        return std::nullopt;
    }
    bool ok = false;
    std::string text = cvSyncProfileRecordText(bytes.data(), bytes.size(), &ok);
    wipeBytes(&bytes);
    return text;
}

std::optional<std::string> CVSyncProfileStore::MergedText(const std::optional<std::string>& name,
                                                          const std::string& overrides) {
    std::string text;
    if (name) {
        std::optional<std::string> stored = ReadText(*name);
        if (!stored)
            return std::nullopt;
        text = *stored;
    }
    if (!cvSyncProfileMergeParms(name ? name->c_str() : "", &text, overrides.data(),
                                 static_cast<long>(overrides.size()))) {
        return std::nullopt;
    }
    return text;
}

bool CVSyncProfileStore::Merge(const std::string& name, const std::string& overrides) {
    std::optional<std::string> merged = MergedText(name, overrides);
    return merged && Update(name, *merged);
}

std::optional<std::string> CVSyncProfileStore::OptionValue(const std::string& name, const std::string& option,
                                                           uint32_t index, bool byIndex) {
    std::optional<std::string> stored = ReadText(name);
    if (!stored)
        return std::nullopt;
    return cvSyncProfileOption(*stored, index, option, byIndex);
}

std::vector<std::string> CVSyncProfileStore::Names() {
    std::vector<std::string> names;
    CVRowBuffer row(db_->catalog.get());
    if (!row.Block())
        return names;
    CVTableScan scan;
    scan.Open(db_->catalog.get(), 0, 1, &row, kCVScanIndex);
    if (!scan.IsOpen())
        return names;
    auto text = [&](uint16_t column) {
        if (row.IsNull(column))
            return std::string();
        const uint8_t* p = row.ColumnData(column);
        return std::string(reinterpret_cast<const char*>(p + 2), cvGet16(p));
    };
    while (scan.Fetch(1, kCVCatType + 1)) {
        if (text(kCVCatType) == kProfileType)
            names.push_back(text(kCVCatName));
    }
    scan.Close();
    return names;
}

size_t CVSyncProfileStore::RemoveAll() {
    size_t removed = 0;
    for (const std::string& name : Names()) {
        if (!cvCatalogRemoveEntry(db_, kProfileType, name))
            break;
        ++removed;
    }
    return removed;
}
