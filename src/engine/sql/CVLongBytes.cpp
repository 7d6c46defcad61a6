/*
 * Appends a value's full content to a byte vector, copying counted bytes directly and reading a
 * long value through its stream in one request.
 */
#include "engine/sql/CVLongBytes.h"

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/sql/CVTypePromotion.h"

bool cvAppendWholeBytes(const CVValue& value, std::vector<uint8_t>* bytes) {
    if (!cvIsLongType(value.Type())) {
        const uint8_t* counted = cvCountedBytes(value.data);
        bytes->insert(bytes->end(), counted, counted + cvCountedLength(value.data));
        return true;
    }
    size_t start = bytes->size();
    size_t total = value.ByteLength();
    if (cvValueErrorPending())
        return false;
    if (total == 0)
        return true;
    bytes->resize(start + total);
    CVLongPosition position;
    size_t got = 0;
    bool more = false;
    value.ReadBytePart(bytes->data() + start, total, &got, &more, &position);
    if (cvValueErrorPending())
        return false;
    // Only got bytes arrived, so the vector is cut back to them; otherwise zero bytes from the
    // resize would remain as if they were content.
    bytes->resize(start + got);
    return true;
}
