// The whole bytes of a text or binary value, read for the operators and functions that must see all of a
// long varchar or long binary rather than the leading part a varchar could hold.
#pragma once

#include <cstdint>
#include <vector>

struct CVValue;

// Appends the value's bytes to bytes: a long value's whole content read through its stream, a varchar's or
// binary's counted bytes. Returns false, with the error posted, when a long value cannot be read.
[[nodiscard]] bool cvAppendWholeBytes(const CVValue& value, std::vector<uint8_t>* bytes);
