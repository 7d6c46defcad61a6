// LIKE: compiling and matching any pattern against any text must be safe, a statement's matcher must agree with
// the general matcher, and over the alphabet {a, b, %, _} the matcher must agree with a plain backtracking
// reference.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/CVPattern.h"

namespace {

// Dynamic programming over (pattern position, text position): reachable[j] after pattern element i.
bool referenceLike(const std::string& p, const std::string& t) {
    std::vector<char> reachable(t.size() + 1, 0);
    reachable[0] = 1;
    for (char c : p) {
        std::vector<char> next(t.size() + 1, 0);
        for (size_t j = 0; j <= t.size(); ++j) {
            if (!reachable[j])
                continue;
            if (c == '%') {
                for (size_t k = j; k <= t.size(); ++k)
                    next[k] = 1;
            } else if (j < t.size() && (c == '_' || c == t[j])) {
                next[j + 1] = 1;
            }
        }
        reachable.swap(next);
    }
    return reachable[t.size()] != 0;
}

bool match(const std::string& pattern, const std::string& text, uint8_t escapeByte, bool* compiled) {
    CVTextCursor p;
    p.Set(pattern.data(), pattern.size());
    CVChar escape;
    escape.SetByte(escapeByte);
    uint8_t program[kCVPatternCapacity];
    size_t length = 0;
    *compiled = cvPatternCompile(&p, escape, program, sizeof program, false, &length) == 1;
    if (!*compiled) {
        return false;
    }
    CVTextCursor t;
    t.Set(text.data(), text.size());
    return cvPatternMatch(&t, program, length) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Byte 0: where the pattern ends; the rest is pattern then text.
    size_t split = 1 + data[0] % size;
    std::string pattern(reinterpret_cast<const char*>(data) + 1, split - 1);
    std::string text(reinterpret_cast<const char*>(data) + split, size - split);
    bool compiled = false;
    match(pattern, text, data[size - 1] & 0x80 ? data[size - 1] : 0, &compiled);

    // A statement's matcher must answer as the general matcher on the same pattern and text.
    std::vector<uint8_t> counted(2 + pattern.size());
    const auto length = static_cast<uint16_t>(pattern.size());
    std::memcpy(counted.data(), &length, sizeof length);
    std::memcpy(counted.data() + sizeof length, pattern.data(), pattern.size());
    CVLikeMatcher matcher;
    if (pattern.size() <= UINT16_MAX && CVLikeMatcher::Fits(counted.data()) && matcher.Compile(counted.data())) {
        const bool general = match(pattern, text, 0, &compiled) && compiled;
        if (matcher.Matches(reinterpret_cast<const uint8_t*>(text.data()), text.size(), cvTextEnv()) != general) {
            __builtin_trap();
        }
    }

    // Mapped onto a small alphabet (no sets, no escape), the result must equal the reference.
    static const char kPattern[] = "ab%_";
    std::string p, t;
    for (char c : pattern)
        p += kPattern[static_cast<uint8_t>(c) % 4];
    for (char c : text)
        t += "ab"[static_cast<uint8_t>(c) % 2];
    bool ok = match(p, t, 0, &compiled);
    if (compiled && ok != referenceLike(p, t)) {
        __builtin_trap();
    }
    return 0;
}
