/*
 * Writes numbers and strings into the fixed parameter area of an error block, moves that outcome
 * to and from the caller's context, and turns it back into text. Build is the writing side; the
 * readers all rely on one walk over the area that trusts only terminated strings within the
 * recorded length. Nothing here allocates or keeps state, so each call depends only on the block
 * or context and the buffer passed in.
 */
#include "engine/core/CVError.h"

#include <cstring>

#include "engine/core/CVTextBuilder.h"

namespace {

// Walks the NUL-separated parameters of an area; returns their count and fills offsets when given.
size_t parameterOffsets(const char* parms, int16_t parmLength, uint16_t* offsets) {
    // The length may come from a caller's context, so a negative one counts as empty and one above
    // 70 is cut to the area. The count thus stays at 70 or less, which is why callers' offset
    // arrays have 70 entries.
    size_t length = parmLength < 0 ? 0 : static_cast<size_t>(parmLength);
    if (length > kCVParmAreaSize) {
        length = kCVParmAreaSize;
    }
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        // A parameter counts only once its NUL is seen; an unterminated tail is dropped. With
        // "ab\0c\0" and length 5 the offsets are 0 and 3 and the count is 2.
        if (parms[i] == '\0') {
            if (offsets) {
                offsets[count] = static_cast<uint16_t>(start);
            }
            ++count;
            start = i + 1;
        }
    }
    return count;
}

}  // namespace

void CVContext::Init() {
    std::memset(this, 0, sizeof *this);
    std::memcpy(eyeCatcher, "SQLCA   ", 8);
    length = kCVContextLength;
    // Zeroing alone would leave error position 0, so -1 is set afterwards.
    resultWords[2] = -1;
}

void CVError::Build(int32_t code, const char* format, va_list args) {
    sqlcode = code;
    parmLength = 0;
    errorPosition = 0;
    // The copies to and from a context take all 70 bytes, so text of an earlier error must not
    // remain behind the new parameters.
    std::memset(parms, 0, sizeof parms);
    CVTextBuilder builder;
    builder.Init(parms, sizeof parms);
    bool first = true;
    for (const char* letter = format ? format : ""; *letter; ++letter) {
        if (!first) {
            builder.Append("", 1);  // the NUL that ends the previous parameter
        }
        first = false;
        switch (*letter) {
            case 'S': {
                const char* text = va_arg(args, const char*);
                // The length is fetched even for a null text, otherwise the next letter would read
                // it as its own argument.
                int n = va_arg(args, int);
                if (!text) {
                    builder.AppendText("<NULL>");
                } else if (n < 0) {
                    builder.AppendText(text);
                } else {
                    builder.Append(text, static_cast<size_t>(n));
                }
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                builder.AppendText(text ? text : "<NULL>");
                break;
            }
            case 'd':
                builder.AppendInt(va_arg(args, int));
                break;
            case 'u':
                builder.AppendUint(va_arg(args, unsigned));
                break;
            default:
                // No argument is consumed, yet the letter still yields an empty parameter, since
                // separator and length are handled outside the switch.
                break;
        }
        // Adds one for the closing NUL: "sd" with "ab" and 7 stores "ab\07\0" and ends at 5.
        parmLength = static_cast<int16_t>(builder.Written() + 1);
    }
}

void CVError::Format(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Build(code, format, args);
    va_end(args);
}

void CVError::CopyFromContext(const CVContext* ctx) {
    sqlcode = ctx->sqlcode;
    parmLength = ctx->parmLength;
    std::memcpy(parms, ctx->parms, sizeof parms);
    errorPosition = ctx->resultWords[2];
}

void CVError::CopyToContext(CVContext* ctx) const {
    ctx->sqlcode = sqlcode;
    ctx->parmLength = parmLength;
    std::memcpy(ctx->parms, parms, sizeof parms);
    ctx->resultWords[2] = errorPosition;
}

size_t cvErrorParameterOffsets(const CVError* block, uint16_t* offsets) {
    return parameterOffsets(block->parms, block->parmLength, offsets);
}

size_t cvErrorGetParameterCount(const CVError* block) {
    return parameterOffsets(block->parms, block->parmLength, nullptr);
}

size_t cvErrorGetParameter(const CVError* block, size_t n, char* buffer, size_t size) {
    uint16_t offsets[kCVParmAreaSize];
    size_t count = parameterOffsets(block->parms, block->parmLength, offsets);
    if (n == 0 || n > count) {
        return 0;
    }
    const char* parameter = block->parms + offsets[n - 1];
    CVTextBuilder builder;
    builder.Init(buffer, size);
    builder.AppendText(parameter);
    return builder.total + 1;
}

const char* cvErrorCodeName(int32_t code) {
    if (code == 0)
        return "OK";
    if (code > 0)
        return "WARNING";
    switch (code) {
        case kCVErrCommunication:
            return "TESSARO_COMMUNICATIONS_ERROR";
        case kCVErrSyncInfoInvalid:
            return "SYNC_INFO_INVALID";
        case kCVErrDatabaseNotFound:
            return "CORVALDEN_DATABASE_NOT_FOUND";
        default:
            return "ERROR";
    }
}

// For code -141 with the parameter "emp" the text is "-141 (ERROR) %1:emp", and 20 is returned.
size_t cvErrorGetString(const CVError* block, char* buffer, size_t size) {
    CVTextBuilder builder;
    builder.Init(buffer, size);
    builder.AppendInt(block->sqlcode);
    builder.AppendText(" (");
    builder.AppendText(cvErrorCodeName(block->sqlcode));
    builder.AppendText(")");
    uint16_t offsets[kCVParmAreaSize];
    size_t count = parameterOffsets(block->parms, block->parmLength, offsets);
    for (size_t i = 0; i < count; ++i) {
        builder.AppendText(" %");
        builder.AppendUint(i + 1);
        builder.AppendText(":");
        builder.AppendText(block->parms + offsets[i]);
    }
    return builder.total + 1;
}

size_t cvErrorParametersText(const CVContext* ctx, char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    buffer[0] = '\0';
    uint16_t offsets[kCVParmAreaSize];
    size_t count = parameterOffsets(ctx->parms, ctx->parmLength, offsets);
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (size - used < 2) {
            break;
        }
        const char* parameter = ctx->parms + offsets[i];
        size_t length = std::strlen(parameter);
        size_t needed = length + (i == 0 ? 0 : 1);
        // Tested before the comma is written, so a parameter that does not fit leaves no trailing
        // comma. With size 6 and "ab", "cd", "e", the second needs 2 + 3 + 1 = 6 and fits; the
        // third finds one byte left, giving "ab,cd" and 5.
        if (used + needed + 1 > size) {
            break;
        }
        if (i != 0) {
            buffer[used++] = ',';
        }
        std::memcpy(buffer + used, parameter, length);
        used += length;
        buffer[used] = '\0';
    }
    return used;
}
