#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

ZYRPersistenceException ZYRPersistenceException::persistenceExceptionWithMessage(
    std::optional<std::u16string> message) {
    return ZYRPersistenceException(0, std::move(message));
}

ZYRPersistenceException ZYRPersistenceException::withMessage(std::optional<std::u16string> message) {
    return persistenceExceptionWithMessage(std::move(message));
}

ZYRPersistenceException ZYRPersistenceException::persistenceExceptionWithCause(std::exception_ptr cause) {
    auto message = reasonOf(cause);
    return ZYRPersistenceException(0, std::move(message), std::nullopt, std::move(cause));
}

ZYRPersistenceException ZYRPersistenceException::withCause(std::exception_ptr cause) {
    return persistenceExceptionWithCause(std::move(cause));
}

ZYRPersistenceException ZYRPersistenceException::persistenceExceptionWithCause(std::exception_ptr cause,
                                                                               std::optional<std::u16string> message) {
    return ZYRPersistenceException(0, std::move(message), std::nullopt, std::move(cause));
}

ZYRPersistenceException ZYRPersistenceException::withCauseAndMessage(std::exception_ptr cause,
                                                                     std::optional<std::u16string> message) {
    return persistenceExceptionWithCause(std::move(cause), std::move(message));
}

ZYRPersistenceException ZYRPersistenceException::forUnexpectedNull(std::u16string_view name) {
    std::u16string message = u"unexpected null value for '";
    message += name;
    message += u"'";
    return ZYRPersistenceException(0, std::move(message));
}

namespace {

// A cause's chain is short (a wrapper or two); the bound keeps a cycle made by hand from looping.
constexpr int kCauseDepth = 16;

int32_t engineCodeAt(const std::exception& e, int depth);

int32_t engineCodeAt(const std::exception_ptr& e, int depth) {
    if (!e || depth >= kCauseDepth)
        return 0;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& thrown) {
        return engineCodeAt(thrown, depth);  // within the handler: a copy made by the rethrow lives until its end
    } catch (...) {
        return 0;
    }
}

int32_t engineCodeAt(const std::exception& e, int depth) {
    if (const auto* persistence = dynamic_cast<const ZYRPersistenceException*>(&e);
        persistence != nullptr && persistence->engineCode() != 0)
        return persistence->engineCode();
    const auto* base = dynamic_cast<const ZYRBaseException*>(&e);
    return base != nullptr ? engineCodeAt(base->cause(), depth + 1) : 0;
}

}  // namespace

int32_t engineCodeOf(const std::exception& e) {
    return engineCodeAt(e, 0);
}

int32_t engineCodeOf(const std::exception_ptr& e) {
    return engineCodeAt(e, 0);
}

}  // namespace objectlayer
