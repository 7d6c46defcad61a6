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

}  // namespace objectlayer
