#include "objectlayer/db/ZYRDbThread.h"

#include "platform/core/Format.h"

namespace objectlayer::db_thread {

namespace {
// One byte per thread; only its address is used.
thread_local char threadObject = 0;
}  // namespace

const void* currentThreadObject() {
    return &threadObject;
}

std::u16string currentThreadKey() {
    return platform::format(u"ZYR_TH_%p", currentThreadObject());
}

}  // namespace objectlayer::db_thread
