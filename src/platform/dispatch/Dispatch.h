// The dispatch library's public header: the main queue and perform-on-main-thread, per-thread run loops and
// timers, serial queues, the counting semaphore and the annotated mutex with its condition variable.
#pragma once

#include "platform/dispatch/Interval.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Mutex.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/SerialQueue.h"
