// The exceptions of end-to-end tracing.
//
//   ZYRE2ETraceException                 the base
//     ZYRE2ETraceIllegalStateException   40001 started twice, 40002 stopped without a start, 40003 a message added
//                                        without its request record
//     ZYRE2ETraceUploadException         40004 no document, 40005 the answer was not "200 OK", 21012 the upload
//                                        handler failed (the cause is its exception)
//
// Each has the four <prefix>WithErrorCode factories and four name-based factories with error code 0: getInstance()
// (message ""), withMessage(text) ("" when absent), withCause(exception) (no message) and
// getInstance(text, exception).
#pragma once

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

#define ZYR_E2E_NAMED_FACTORIES(Class)                                                          \
    static Class getInstance() {                                                                \
        return Class(0, std::u16string());                                                      \
    }                                                                                           \
    static Class withMessage(std::optional<std::u16string> message) {                           \
        return Class(0, message ? std::move(message) : std::u16string());                       \
    }                                                                                           \
    static Class withCause(std::exception_ptr cause) {                                          \
        return Class(0, std::nullopt, std::nullopt, cause);                                     \
    }                                                                                           \
    static Class getInstance(std::optional<std::u16string> message, std::exception_ptr cause) { \
        return Class(0, std::move(message), std::nullopt, std::move(cause));                    \
    }

class ZYRE2ETraceException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRE2ETraceException, ZYRBaseException, e2ETraceException, std::nullopt)
    ZYR_E2E_NAMED_FACTORIES(ZYRE2ETraceException)
};

class ZYRE2ETraceIllegalStateException : public ZYRE2ETraceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRE2ETraceIllegalStateException, ZYRE2ETraceException, e2ETraceIllegalStateException,
                                std::nullopt)
    ZYR_E2E_NAMED_FACTORIES(ZYRE2ETraceIllegalStateException)
};

class ZYRE2ETraceUploadException : public ZYRE2ETraceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRE2ETraceUploadException, ZYRE2ETraceException, e2ETraceUploadException, std::nullopt)
    ZYR_E2E_NAMED_FACTORIES(ZYRE2ETraceUploadException)
};

#undef ZYR_E2E_NAMED_FACTORIES

}  // namespace objectlayer
