// Helpers shared by the value files of this library; not for other users.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/values/CVValue.h"

// The text of a value as the error reporters quote it, at most size - 1 bytes, NUL-terminated, without
// posting anything (a value that cannot be rendered gives what the rendering produced). Returns the length.
size_t cvValueQuoteText(const CVValue& value, char* buffer, size_t size);

// Heap storage of owned values: cvAlloc by default; tests install a failing one to reach the fallback.
using CVValueHeapAllocFn = void* (*)(size_t size);
CVValueHeapAllocFn cvSetValueHeapAllocator(CVValueHeapAllocFn allocator);
