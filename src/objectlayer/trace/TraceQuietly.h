// Tracing never fails the traced operation: a trace that cannot be written, a trace profile that cannot be read
// or a message that cannot be formatted leaves the operation as it would have gone without tracing. Every
// tracing path runs its work through one of these instead of a catch-all of its own.
#pragma once

#include <utility>

namespace objectlayer {

// Runs the tracing work; whatever it throws (std::bad_alloc included: tracing is never worth an operation) is
// dropped here.
template <typename Work>
void traceQuietly(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (...) {
        // Tracing never fails the traced operation (see above).
    }
}

// The same for a tracing question (is the trace on, which profile): `otherwise` when the work throws.
template <typename T, typename Work>
T traceQuietlyOr(T otherwise, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        // Tracing never fails the traced operation (see above).
        return otherwise;
    }
}

}  // namespace objectlayer
