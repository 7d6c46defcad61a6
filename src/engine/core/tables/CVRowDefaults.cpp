// Column defaults before an insert.
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVAutoincrement.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVUuid.h"
#include "engine/core/values/CVValue.h"

bool CVRowBuffer::ApplyColumnDefault(uint16_t column, int mode) {
    const CVColumnDescriptor& col = table_->columns[column];
    CVValue target;
    target.Set(0xFFFF, ColumnData(column), col.DataType(), col.size);
    auto missing = [&]() {
        if (col.Nullable()) {
            SetNull(column, true);
            return true;
        }
        if (mode == 1) {
            target.SetZero();
            SetNull(column, false);
            return cvCurrentSqlCode() >= 0;
        }
        cvSetErrorText2(kCVErrNullNotAllowed, col.name.c_str(), table_->name.c_str());
        return false;
    };
    switch (col.defaultKind) {
        case kCVDefaultNone:
            return missing();
        case kCVDefaultAutoincrement: {
            uint64_t value = 0;
            if (cvAutoincNext(&value, table_, 1) != 0) {
                return missing();
            }
            target.SetUnsignedBigint(value);
            break;
        }
        case kCVDefaultGlobalAutoincrement: {
            uint64_t value = 0;
            if (!cvGlobalAutoincNextValue(table_, &value)) {
                return missing();
            }
            target.SetUnsignedBigint(value);
            break;
        }
        case kCVDefaultCurrentDate: {
            CVValue today(kCVDate, 0);
            CVTimestamp ts;
            ts.minutes = cvCurrentDate();
            std::memcpy(today.data, &ts, sizeof ts);
            CVValue::ConvertTo(&target, today);
            break;
        }
        case kCVDefaultCurrentTime:
        case kCVDefaultCurrentTimestamp: {
            CVTimestamp ts;
            cvCurrentTimestamp(&ts);
            CVValue now(kCVTimestampType, 0);
            now.SetTimestamp(&ts);
            if (col.defaultKind == kCVDefaultCurrentTime) {
                CVValue time(kCVTime, 0);
                CVValue::ConvertTo(&time, now);
                CVValue::ConvertTo(&target, time);
            } else {
                CVValue::ConvertTo(&target, now);
            }
            break;
        }
        case kCVDefaultCurrentUtcTimestamp: {
            CVDateParts parts;
            cvCurrentParts(&parts);
            CVTimestamp ts;
            cvCurrentTimestamp(&ts);
            ts.offset = static_cast<int16_t>(cvLocalOffsetSeconds(parts) / 60);
            CVValue now(kCVTimestampTz, 0);
            now.SetTimestampTz(&ts);
            CVValue::ConvertTo(&target, now);
            break;
        }
        case kCVDefaultNewId: {
            uint8_t counted[18] = {};
            if (!cvUuidGenerate(counted)) {
                return missing();
            }
            CVValue id(kCVUniqueIdentifier, 16);
            id.SetUuid(counted);
            CVValue::ConvertTo(&target, id);
            break;
        }
        default:
            if (col.defaultKind < kCVDefaultConstant) {
                cvSetError(kCVErrInternal);
                return false;
            }
            target.SetText(col.defaultText.data(), col.defaultText.size());
            break;
    }
    if (cvCurrentSqlCode() < 0) {
        return false;
    }
    SetNull(column, false);
    return true;
}

void CVRowBuffer::ApplyAutoIncrement(uint16_t column, uint32_t* counter) {
    const uint8_t kind = table_->columns[column].defaultKind;
    if (kind != kCVDefaultAutoincrement && kind != kCVDefaultGlobalAutoincrement) {
        return;
    }
    uint64_t value = 0;
    if (ColumnAsUint64(column, &value)) {
        if (kind == kCVDefaultAutoincrement) {
            cvAutoincNoteValue(value, table_);
        } else {
            cvGlobalAutoincNoteValue(value, table_);
        }
    }
    if (counter && *counter) {
        --*counter;
    }
}

bool CVRowBuffer::CompleteForInsert(uint8_t* missing, int mode) {
    for (uint16_t c = 0; c < table_->ColumnCount(); ++c) {
        if (missing[c]) {
            if (!ApplyColumnDefault(c, mode)) {
                return false;
            }
            missing[c] = 0;
        } else {
            ApplyAutoIncrement(c, nullptr);
        }
    }
    return true;
}
