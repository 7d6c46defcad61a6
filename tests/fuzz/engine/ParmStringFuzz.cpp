// Parameter strings: whatever parses must write back (ToText) to a text that parses to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/CVParmList.h"

// Parses the bytes into one list, writes that list as text, parses the text into a second list and
// compares the two, then runs the typed readers over the first. Input that does not parse is a
// normal end; a mismatch traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVParmList first;
    if (first.ParseCopy(reinterpret_cast<const char*>(data), size) != kCVParmOk) {
        return 0;
    }
    size_t needed = first.ToText(nullptr, 0, ';');
    std::string text(needed, '\0');
    if (first.ToText(text.data(), text.size(), ';') != needed) {
        __builtin_trap();
    }
    // The size from ToText counts the terminating NUL, which must not reach the second parse: a
    // size of 6 leaves 5 characters.
    text.resize(needed - 1);
    CVParmList second;
    if (second.ParseCopy(text.data(), text.size()) != kCVParmOk || second.count() != first.count()) {
        __builtin_trap();
    }
    // The counts are equal by now, so each index is valid in both lists; a changed order traps
    // too.
    for (size_t i = 0; i < first.count(); ++i) {
        const CVParm* a = first.entry(i);
        const CVParm* b = second.entry(i);
        if (std::strcmp(a->name, b->name) != 0 || std::strcmp(a->value, b->value) != 0 || a->quote != b->quote) {
            __builtin_trap();
        }
    }
    // Lookups and typed readers must cope with any value.
    uint32_t number = 0;
    bool flag = false;
    const char* head = nullptr;
    const char* inner = nullptr;
    for (size_t i = 0; i < first.count(); ++i) {
        CVParm* entry = first.entry(i);
        (void)entry->GetUnsigned(&number, true);
        (void)entry->GetBool(&flag);
        uint32_t high = 0;
        (void)entry->GetRange(&number, &high);
        (void)entry->GetGroup(&head, &inner);
    }
    return 0;
}
