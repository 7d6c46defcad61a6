// platform_time: time zones, the Gregorian calendar, ICU date formatters and the clocks.
#pragma once

#include "platform/core/Date.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"
#include "platform/time/MonotonicClock.h"
#include "platform/time/TimeZone.h"
