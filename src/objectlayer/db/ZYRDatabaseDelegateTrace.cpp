// The call-trace records around the delegate's operations.
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRCFSCTraceSync.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

const char16_t* flag(bool on) {
    return on ? u"T" : u"F";
}

}  // namespace

// Starts the record of one call, or answers nullptr when the trace level is neither plain nor
// detail. finishTraceRequest accepts that nullptr, so a caller can pair the two without testing
// the level. The end time and the row count stay open here; completeTraceRequest sets them.
std::shared_ptr<ZYRCFSCTraceRequest> ZYRDatabaseDelegate::allocInitialTraceRequest(
    const std::u16string& functionName, const std::optional<std::u16string>& syncGroup,
    const std::optional<std::u16string>& listenerClass, const platform::ObjectPtr& userContext,
    const platform::ObjectPtr& json, bool uploadOnly, bool async) const {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    if (level != kTracePlain && level != kTraceDetail)
        return nullptr;
    std::u16string detail;
    // The brackets appear only when at least one part is present, and the first two parts bring
    // their own trailing blank: a listener class L alone gives "[listenerClass=L ]", and with a
    // json J it gives "[listenerClass=L json=J]".
    if (listenerClass || userContext || json) {
        detail += u"[";
        if (listenerClass)
            detail += platform::format(u"listenerClass=%@ ", *listenerClass);
        if (userContext)
            detail += platform::format(u"userContext=%@ ", userContext);
        if (json)
            detail += platform::format(u"json=%@", json);
        detail += u"]";
    }
    // For other function names the two switches leave no mark in the record.
    if (functionName == u"beginSynchronizeForGroups")
        detail += platform::format(u"uploadOnly=%@,async=%@", flag(uploadOnly), flag(async));
    const auto metadata = database()->metaData();
    std::optional<std::u16string> objectName;
    if (metadata)
        objectName = metadata->databaseName();
    std::optional<std::u16string> text;
    if (!detail.empty())
        text = detail;
    const auto now = platform::Date::now();
    if (level == kTraceDetail) {
        return ZYRCFSCTraceDetailRequest::initWithParams(objectName, functionName, std::nullopt, syncGroup, now,
                                                         std::nullopt, 0, std::nullopt, false, false, false, false,
                                                         false, std::nullopt, text);
    }
    return ZYRCFSCTraceRequest::initWithParams(objectName, functionName, std::nullopt, syncGroup, now, std::nullopt, 0,
                                               text);
}

// The result decides the count; the caller's count is used only when there is no result. A
// ZYRCFSCTraceSync adds up both directions, so 3 inserts received and 2 updates sent give 5.
// Another kind of object counts as 1.
void ZYRDatabaseDelegate::completeTraceRequest(ZYRCFSCTraceRequest& record, const platform::ObjectPtr& result,
                                               int64_t count) {
    record.setEndTime(platform::Date::now());
    if (!result) {
        record.setCount(count);
        return;
    }
    if (const auto sync = std::dynamic_pointer_cast<ZYRCFSCTraceSync>(result)) {
        record.setCount(sync->insertRowsRecvd() + sync->insertRowsSent() + sync->updateRowsRecvd() +
                        sync->updateRowsSent() + sync->deleteRowsRecvd() + sync->deleteRowsSent());
    } else {
        record.setCount(1);
    }
    const std::u16string description = result->description();
    // A context set earlier stays in front: "A" with the description "B" becomes "A; B".
    record.setContext(record.context() ? platform::format(u"%@; %@", *record.context(), description) : description);
}

void ZYRDatabaseDelegate::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                             const platform::ObjectPtr& result, int64_t count) {
    // No record was begun for this call. The level is not asked again, so a record once begun is
    // still completed and handed to the log.
    if (!record)
        return;
    completeTraceRequest(*record, result, count);
    ZYRCFSCTrace::log(record);
}

}  // namespace objectlayer
