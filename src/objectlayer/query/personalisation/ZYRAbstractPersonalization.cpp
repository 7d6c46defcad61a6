#include "objectlayer/query/personalisation/ZYRAbstractPersonalization.h"

#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"

namespace objectlayer {

ZYRAbstractPersonalization::ZYRAbstractPersonalization() = default;
ZYRAbstractPersonalization::~ZYRAbstractPersonalization() = default;

std::shared_ptr<ZYRCFSCTraceRequest> ZYRAbstractPersonalization::allocInitialTraceRequest(
    const std::u16string& functionName) {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    const auto now = platform::Date::now();
    if (level == kTraceDetail)
        return ZYRCFSCTraceDetailRequest::initWithParams(className(), functionName, rowKey(), std::nullopt, now,
                                                         std::nullopt, 0, std::nullopt, isNew(), false, false,
                                                         isDeleted(), false, std::nullopt, std::nullopt);
    if (level == kTracePlain)
        return ZYRCFSCTraceRequest::initWithParams(className(), functionName, rowKey(), std::nullopt, now,
                                                   std::nullopt, 0, std::nullopt);
    return nullptr;
}

void ZYRAbstractPersonalization::finishRowTrace(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                                const std::u16string& status) {
    if (!record)
        return;
    record->setKey(rowKey());  // a created client row may only now have its key
    record->setEndTime(platform::Date::now());
    record->setContext(status);
    record->setCount(status == u"success" ? 1 : 0);
    ZYRCFSCTrace::log(record);
}

std::u16string ZYRKeyPackageName::description() const {
    return platform::format(u"{key_name=%@, package_name=%@, user_name=%@, domain_name=%@}",
                            keyName_.value_or(u"(null)"), packageName_.value_or(u"(null)"),
                            userName_.value_or(u"(null)"), domainName_.value_or(u"(null)"));
}

}  // namespace objectlayer
