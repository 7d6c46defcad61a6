// The dispatch library's public header: the main queue and perform-on-main-thread, per-thread run loops and
// timers, serial queues, the counting semaphore, events, thread-specific data and the annotated (and recursive)
// mutexes with their condition variable.
#pragma once

#include "platform/dispatch/Event.h"
#include "platform/dispatch/Interval.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Mutex.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/ThreadSpecific.h"
