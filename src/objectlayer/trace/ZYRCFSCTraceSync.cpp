#include "objectlayer/trace/ZYRCFSCTraceSync.h"

#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/core/Format.h"

namespace objectlayer {

void ZYRCFSCTraceSync::copyAll(const ZYRCFSCTraceSync& other) {
    mboMap_ = other.mboMap_;
    insertRowsRecvd_ = other.insertRowsRecvd_;
    insertRowsSent_ = other.insertRowsSent_;
    updateRowsRecvd_ = other.updateRowsRecvd_;
    updateRowsSent_ = other.updateRowsSent_;
    deleteRowsRecvd_ = other.deleteRowsRecvd_;
    deleteRowsSent_ = other.deleteRowsSent_;
}

std::u16string ZYRCFSCTraceSync::description() const {
    std::u16string out = u"\n{";
    const int32_t tables = mboMap_ ? static_cast<int32_t>(mboMap_->size()) : 0;
    if (tables > 0 && ZYRCFSCTrace::getTraceLevel() == 2) {
        bool first = true;
        for (const auto& [table, entity] : mboMap_->entries()) {
            (void)table;
            out += platform::format(first ? u"MBOS = %@" : u",%@", platform::describe(entity));
            first = false;
        }
        out += u"\n";
    }
    out += platform::format(
        u"tables=%d, SentInserts=%ld, SentUpdates=%ld, SentDeletes=%ld, RcvdInserts=%ld, RcvdUpdates=%ld, "
        u"RcvdDeletes=%ld",
        tables, insertRowsSent_, updateRowsSent_, deleteRowsSent_, insertRowsRecvd_, updateRowsRecvd_,
        deleteRowsRecvd_);
    out += u"}\n";
    return out;
}

}  // namespace objectlayer
