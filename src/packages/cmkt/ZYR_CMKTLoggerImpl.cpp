/*
 * Makes the package logger's records, taking the next message id through the delegate of the
 * package's database and marking each record with kComponent.
 */
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "packages/common/PackageLogRecords.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/SystemLogs.h"

namespace cmkt {

std::shared_ptr<objectlayer::ZYRLogRecord> ZYR_CMKTLoggerImpl::createRealLogRecord() {
    return packages::makePackageLogRecord<ZYR_CMKTLogRecordImpl>(nextMessageId(*package().database()->delegate()),
                                                                 kComponent);
}

}  // namespace cmkt
