// ZYR_CMKTLoggerImpl: the logger of the package CMKT. Its records are new, unsaved ZYR_CMKTLogRecordImpl rows
// with the next message id of the package's key range, that id in decimal as request id, the current time, code
// 9999 and the component "CMKTDB"; the base sets level and message and saves them (ZYRPackageLogger, which also
// drops a record made before the package's first synchronisation).
//
// Threads: as ZYRAbstractLogger; the records go to the package database bound to the generated classes.
#pragma once

#include <memory>
#include <string_view>

#include "objectlayer/persistence/ZYRPackageLogger.h"

namespace cmkt {

class ZYR_CMKTLoggerImpl final : public objectlayer::ZYRPackageLogger {
  public:
    // The component of the logger's own records: the name of the package database's metadata.
    static constexpr std::u16string_view kComponent = u"CMKTDB";

  protected:
    std::shared_ptr<objectlayer::ZYRLogRecord> createRealLogRecord() override;
};

}  // namespace cmkt
