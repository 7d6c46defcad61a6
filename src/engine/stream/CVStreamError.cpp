/*
 * Keeps the first failure of a stream stack with its parameters held as text. The setters that
 * carry parameters go through Set, which decides whether the record is still free, and add their
 * text after it has accepted the code. Clear frees the record for the next failure.
 */
#include "engine/stream/CVStreamError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void cvDefaultAllocatorInit(CVStreamAllocator* table) {
    *table = CVStreamAllocator{};
    table->alloc = std::malloc;
    table->realloc = std::realloc;
    table->free = std::free;
}

void CVStreamError::Init(const CVStreamAllocator* allocator) {
    allocator_ = allocator;
    Clear();
}

void CVStreamError::Clear() {
    code_ = 0;
    systemCode_ = 0;
    parameters_.clear();
}

bool CVStreamError::Set(uint16_t code, uint32_t systemCode) {
    // Code 0 means "no error", so it can't be recorded; a refused call also keeps the earlier
    // parameters.
    if (code_ != 0 || code == 0)
        return false;
    code_ = code;
    systemCode_ = systemCode;
    parameters_.clear();
    return true;
}

bool CVStreamError::SetWithNumber(uint16_t code, int64_t number, uint32_t systemCode) {
    if (!Set(code, systemCode))
        return false;
    parameters_.push_back(std::to_string(number));
    return true;
}

bool CVStreamError::SetWithText(uint16_t code, std::string_view text, uint32_t systemCode) {
    if (!Set(code, systemCode))
        return false;
    parameters_.emplace_back(text);
    return true;
}

bool CVStreamError::SetWithList(uint16_t code, int64_t a, int64_t b, int64_t c, int64_t d) {
    if (!Set(code))
        return false;
    for (int64_t n : {a, b, c, d})
        parameters_.push_back(std::to_string(n));
    return true;
}

size_t CVStreamError::FormatParameters(char* buffer, size_t size) const {
    std::string text;
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (i > 0)
            text += ',';
        text += parameters_[i];
    }
    // Cutting leaves room for the NUL: "1,10,1,9" with size 5 gives "1,10" and returns 8, so a
    // caller can detect the cut.
    if (buffer != nullptr && size > 0) {
        size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}
