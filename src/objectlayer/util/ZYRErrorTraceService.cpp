#include "objectlayer/util/ZYRErrorTraceService.h"

#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/util/MBOLogger.h"

namespace objectlayer {

void ZYRErrorTraceService::report(const std::u16string& text) {
    try {
        if (auto service = ZYRServiceRegistry::sharedInstance().getService<ZYRErrorTraceService>()) {
            service->logError(text);
            return;
        }
        MBO_LOG(2, u"%@", text);
    } catch (...) {
        // An error report must never become an error of its own.
    }
}

}  // namespace objectlayer
