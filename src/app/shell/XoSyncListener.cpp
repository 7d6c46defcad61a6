/*
 * Turns a synchronisation status report into one log line: the numeric state becomes a name
 * through a fixed table, and the name goes to the logger.
 */
#include "app/shell/XoSyncListener.h"

#include <array>

#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/util/MBOLogger.h"

namespace app {

std::u16string XoSyncListener::nombreEstado(int32_t state) {
    static constexpr std::array<const char16_t*, 14> kNames = {
        u"SYNC_STATE_NONE",
        u"SYNC_STATE_STARTING",
        u"SYNC_STATE_CONNECTING",
        u"SYNC_STATE_SENDING_HEADER",
        u"SYNC_STATE_SENDING_TABLE",
        u"SYNC_STATE_SENDING_DATA",
        u"SYNC_STATE_FINISHING_UPLOAD",
        u"SYNC_STATE_RECEIVING_UPLOAD_ACK",
        u"SYNC_STATE_RECEIVING_TABLE",
        u"SYNC_STATE_RECEIVING_DATA",
        u"SYNC_STATE_COMMITTING_DOWNLOAD",
        u"SYNC_STATE_SENDING_DOWNLOAD_ACK",
        u"SYNC_STATE_DISCONNECTING",
        u"SYNC_STATE_DONE",
    };
    // The range is checked before the cast because a negative state would turn into a huge index.
    // State 13 gives SYNC_STATE_DONE; -1 and 14 both give DEFAULT.
    if (state < 0 || state >= static_cast<int32_t>(kNames.size()))
        return u"DEFAULT";
    return kNames[static_cast<std::size_t>(state)];
}

void XoSyncListener::onGetSyncStatusChange(const std::shared_ptr<objectlayer::ZYRSyncStatusInfo>& info) {
    if (!info)
        return;
    MBO_LOG(5, u"%@", nombreEstado(info->state()));
}

}  // namespace app
