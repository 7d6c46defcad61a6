#include "packages/kolva/ZYR_KOLVALoggerImpl.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemLogs.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"

namespace kolva {

std::shared_ptr<objectlayer::ZYRLogRecord> ZYR_KOLVALoggerImpl::createRealLogRecord() {
    auto record = ZYR_KOLVALogRecordImpl::getInstance();
    const int64_t id = nextMessageId(*package().database()->delegate());
    record->setMessageId(id);
    record->setRequestId(platform::format(u"%lld", static_cast<long long>(id)));
    record->setTimestamp(platform::Date::now());
    record->setCode(kLoggerCode);
    record->setComponent(std::u16string(kComponent));
    return record;
}

}  // namespace kolva
