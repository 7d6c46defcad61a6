// XoSyncListener: a synchronisation status listener that only logs, at DEBUG, the name of each state it is told
// of. It keeps no state. Nothing in the application installs it yet; a synchronisation may.
//
// Threads: called on the synchronising thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/db/ZYRCallbackHandler.h"

namespace app {

class XoSyncListener : public objectlayer::ZYRSyncStatusListener {
  public:
    void onGetSyncStatusChange(const std::shared_ptr<objectlayer::ZYRSyncStatusInfo>& info) override;

    // "SYNC_STATE_NONE" ... "SYNC_STATE_DONE" for the states 0 to 13, "DEFAULT" for any other value.
    static std::u16string nombreEstado(int32_t state);
};

}  // namespace app
