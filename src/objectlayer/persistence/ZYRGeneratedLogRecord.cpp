#include "objectlayer/persistence/ZYRGeneratedLogRecord.h"

#include <algorithm>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace objectlayer {
namespace generated {

namespace {

constexpr std::u16string_view kRequestId = u"requestId";

bool isDecimal(const std::u16string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether request id a comes before b, newest first: numbers by value (leading zeros aside), then the other
// texts by text, absent ids last.
bool newerRequest(const std::optional<std::u16string>& a, const std::optional<std::u16string>& b) {
    if (!a || !b)
        return a.has_value() && !b.has_value();
    const bool numberA = isDecimal(*a);
    const bool numberB = isDecimal(*b);
    if (numberA != numberB)
        return numberA;
    if (!numberA)
        return *a > *b;
    auto digits = [](const std::u16string& text) {
        const auto first = text.find_first_not_of(u'0');
        return first == std::u16string::npos ? std::u16string() : text.substr(first);
    };
    const std::u16string da = digits(*a);
    const std::u16string db = digits(*b);
    if (da.size() != db.size())
        return da.size() > db.size();
    return da > db;
}

std::optional<std::u16string> requestIdOf(const platform::ObjectPtr& item) {
    const auto record = std::dynamic_pointer_cast<ZYRAbstractStructure>(item);
    if (!record || !record->classMetaData())
        return std::nullopt;
    const auto attribute = record->classMetaData()->getAttribute(kRequestId);
    return attribute ? record->getAttributeValueToString(*attribute) : std::nullopt;
}

ObjectListPtr sorted(ObjectListPtr records) {
    if (!records)
        return ZYRObjectList::getInstance();
    sortByRequestIdDescending(*records);
    return records;
}

}  // namespace

void sortByRequestIdDescending(ZYRObjectList& records) {
    struct Entry {
        std::optional<std::u16string> requestId;
        platform::ObjectPtr record;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(records.size()));
    for (int32_t i = 0; i < records.size(); ++i)
        entries.push_back({requestIdOf(records.item(i)), records.item(i)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return newerRequest(a.requestId, b.requestId); });
    for (std::size_t i = 0; i < entries.size(); ++i)
        records.setItemAt(entries[i].record, static_cast<int32_t>(i));
}

ObjectListPtr findByEntity(const ZYRGeneratedClass& logRecordClass, const std::u16string& entity,
                           const std::u16string& key) {
    return sorted(findWithQuery(logRecordClass, ZYRAbstractEntityRBS::getLogRecordQuery(entity, key)));
}

ObjectListPtr getLogRecords(const ZYRGeneratedClass& info, ZYRAbstractLocalEntity& object) {
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(
        info.package().database()->delegate()->getDelegate(kLogRecordEntity));
    if (!delegate)
        throw ZYRPersistenceException(kErrNoLogRecords, platform::format(u"the package %@ has no log-record class",
                                                                         std::u16string(info.package().name())));
    const auto query = ZYRAbstractEntityRBS::getLogRecordQuery(std::u16string(info.entityName), object.keyToString());
    return sorted(delegate->findWithQuery(query));
}

}  // namespace generated
}  // namespace objectlayer
