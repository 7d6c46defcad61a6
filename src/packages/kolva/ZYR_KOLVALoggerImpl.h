// ZYR_KOLVALoggerImpl: the logger of the package KOLVA. Its records are new, unsaved ZYR_KOLVALogRecordImpl rows
// with the next message id of the package's key range, that id in decimal as request id, the current time, code
// 9999 and the component "KOLVADB"; the base sets level and message and saves them (ZYRPackageLogger, which also
// drops a record made before the package's first synchronisation).
//
// Threads: as ZYRAbstractLogger; the records go to the package database bound to the generated classes.
#pragma once

#include <memory>
#include <string_view>

#include "objectlayer/persistence/ZYRPackageLogger.h"

namespace kolva {

class ZYR_KOLVALoggerImpl final : public objectlayer::ZYRPackageLogger {
  public:
    // The component of the logger's own records: the name of the package database's metadata.
    static constexpr std::u16string_view kComponent = u"KOLVADB";

  protected:
    std::shared_ptr<objectlayer::ZYRLogRecord> createRealLogRecord() override;
};

}  // namespace kolva
