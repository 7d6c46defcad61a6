// The calling thread's identity as the engine wrapper names it: the address of a per-thread object (the "%p" of
// the trace lines) and the pool's thread key "ZYR_TH_%p" formed from it.
#pragma once

#include <string>

namespace objectlayer::db_thread {

// The address of the calling thread's own object; stable for the thread's life.
const void* currentThreadObject();
// "ZYR_TH_0x..." for the calling thread.
std::u16string currentThreadKey();

}  // namespace objectlayer::db_thread
