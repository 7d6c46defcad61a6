// The value layer's text readers: the free date parser under each date order, the parser by a format,
// NUMERIC text, and integer text through the conversions. The first byte chooses the reader and its
// settings; the rest is the text. Every reader must return or post an error, never crash or overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

// Drives one text reader per input against a single engine context, which is built on the first
// call and kept for all later ones. The first byte modulo 5 picks the reader, and the same byte
// divided by 5 picks its order, format, precision or target type. Each run enters the context
// before the reader and leaves it after; results go unchecked, so only a crash or a sanitizer
// report fails an input.
struct Engine {
    CVContext ctx{};
    // The engine is given this clock's address, so it must live as long as the context; the static
    // Engine ensures that.
    CVFixedTimeSource clock{1704463629120000, 3600};
    Engine() {
        ctx.Init();
        ctx.SetConnectionSlot(kCVNoConnectionSlot);
        if (cvEngineInitMutex(&ctx)) cvEngineMutexUnlock();
        cvSetTimeSource(&clock);
    }
};

const char* const kFormats[] = {"yyyy-mm-dd", "dd Mmm yyyy hh:nn:ss:sss", "mm/dd/yy hh:nn aa",
                                "yyyymmdd",   "hh:nn:ss.ssssss",          "Mmm dd, yyyy"};
const unsigned kIntegerTargets[] = {kCVSmallint, kCVInteger, kCVBigint,         kCVUnsignedInt,
                                    kCVTinyint,  kCVBit,     kCVUnsignedBigint, kCVUnsignedSmallint};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    if (size == 0) {
        return 0;
    }
    uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    // The cap matches the 400 given to the varchar sources below, so cvCountedSet never copies
    // more than they were sized for.
    if (length > 400) {
        length = 400;
    }
    cvEngineEnter(&engine.ctx);
    switch (selector % 5) {
        case 0: {
            CVDateParts parts;
            int zone;
            (void)cvDateTimeParseByOrder(text, length, &parts, 1 + (selector / 5) % 3, (selector / 15) % 101, &zone);
            break;
        }
        case 1: {
            CVDateParts parts;
            (void)cvDateTimeParse(text, length, &parts, kFormats[(selector / 5) % 6], 50);
            break;
        }
        case 2: {
            CVNumeric n;
            int precision = 1 + (selector / 5) % 40;
            // Scale stays within 0 to precision: byte 47 gives precision 10 and scale 9, byte 207
            // gives 2 and 2.
            int scale = (selector / 5) % (precision + 1);
            // n is used only after a result of 0; a failed parse may leave it unset.
            if (cvTextToNumeric(precision, scale, &n, text, length) == 0) {
                cvNumericRound(&n, precision, scale, 30);
                char out[64];
                cvNumericToText(n, out, sizeof out, scale);
            }
            break;
        }
        case 3: {
            CVValue source(kCVVarchar, 400);
            cvCountedSet(static_cast<uint16_t>(length), source.data, text);
            CVValue target(kIntegerTargets[(selector / 5) % 8], 0);
            CVValue::ConvertTo(&target, source);
            break;
        }
        default: {
            CVValue source(kCVVarchar, 400);
            cvCountedSet(static_cast<uint16_t>(length), source.data, text);
            unsigned targets[] = {kCVTimestampType, kCVDate, kCVTime, kCVTimestampTz, kCVNumeric, kCVDouble};
            unsigned target = targets[(selector / 5) % 6];
            // Only NUMERIC needs a length here, derived from precision 20 and scale 4.
            CVValue value(target, target == kCVNumeric ? cvNumericSize(20, 4) : 0);
            CVValue::ConvertTo(&value, source);
            CVValue back(kCVVarchar, 120);
            // Runs even when the first conversion failed, so value must be readable either way.
            CVValue::ConvertTo(&back, value);
            break;
        }
    }
    cvEngineLeave();
    return 0;
}
