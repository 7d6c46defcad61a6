#include "packages/kolva/ZYR_KOLVALoggerImpl.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "packages/common/PackageLogRecords.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemLogs.h"

namespace kolva {

std::shared_ptr<objectlayer::ZYRLogRecord> ZYR_KOLVALoggerImpl::createRealLogRecord() {
    return packages::makePackageLogRecord<ZYR_KOLVALogRecordImpl>(nextMessageId(*package().database()->delegate()),
                                                                 kComponent);
}

}  // namespace kolva
