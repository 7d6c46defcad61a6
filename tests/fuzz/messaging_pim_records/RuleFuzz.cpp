// Rule texts from outside: reading must never crash or overflow, a written rule must be stable (the text written
// after one read-back reads back to itself; the first read-back may still drop an interval of 0 or an end date
// outside the years a date can hold), and the pattern converters must take whatever the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/common/Assert.h"
#include "messaging/pim/records/Recurrence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setAssertionHandler([](const AssertionFailure&) {});
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the codec reads NUL-terminated texts

    CRRULE rule;
    (void)rule.Set(text.c_str());
    ECString out;
    if (rule.Get(out) == ERR_Success) {
        CRRULE again;
        (void)again.Set(out.GetString());
        ECString second;
        if (again.Get(second) != ERR_Success)
            std::abort();
        CRRULE third;
        (void)third.Set(second.GetString());
        ECString last;
        if (third.Get(last) != ERR_Success || !(last == second))
            std::abort();
    }

    ECDateTime start;
    (void)start.Set(2009, 3, 1, 0, 30, 0);
    ECString converted;
    (void)ConvertPatternLocalToGMT(start, ECString(text.c_str()), converted, 20);
    (void)ConvertPatternGMTToLocal(start, ECString(text.c_str()), converted, -1);
    return 0;
}
