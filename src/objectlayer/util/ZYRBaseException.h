// ZYRBaseException: the root of every exception that the object layer, the packages and the application throw.
//
// An exception carries an error code (0: none given), a message (stored as the platform reason; may be absent), an
// optional list of message arguments and an optional cause (any exception, kept as a std::exception_ptr).
// name() is always the class name ("ZYRPersistenceException" ...).
//
// message() is computed on every call: without a registered ZYRExceptionMessageService it is the reason, unchanged
// (arguments are not applied); with one, the service's text for the error code (or the reason when it has none),
// with its "%@" placeholders filled from the arguments when arguments are present.
//
// Factories return the exception by value, ready to throw:
//     throw ZYRPersistenceException::persistenceExceptionWithErrorCode(3000, u"no row");
// A factory always makes its own class: ZYRNullPointerException::baseExceptionWithErrorCode(1) is a ZYRBaseException.
//
// Threads: an exception holds no lock; it may be read from any thread once thrown.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBaseException : public platform::Exception {
  public:
    using Arguments = std::vector<platform::ObjectPtr>;

    // The designated constructor (initWithErrorCode:message:arguments:cause:): reason = message, no user info.
    ZYRBaseException(int32_t errorCode, std::optional<std::u16string> message,
                     std::optional<Arguments> arguments = std::nullopt, std::exception_ptr cause = nullptr);
    // init: error code 0, the empty reason, no arguments, no cause.
    ZYRBaseException();

    // The error-code-only factory gives the empty message.
    static ZYRBaseException baseExceptionWithErrorCode(int32_t errorCode);
    static ZYRBaseException baseExceptionWithErrorCode(int32_t errorCode, std::optional<std::u16string> message);
    static ZYRBaseException baseExceptionWithErrorCode(int32_t errorCode, std::optional<std::u16string> message,
                                                       std::optional<Arguments> arguments);
    static ZYRBaseException baseExceptionWithErrorCode(int32_t errorCode, std::optional<std::u16string> message,
                                                       std::optional<Arguments> arguments, std::exception_ptr cause);

    int32_t errorCode() const { return errorCode_; }
    void setErrorCode(int32_t errorCode) { errorCode_ = errorCode; }
    const std::optional<Arguments>& arguments() const { return arguments_; }
    void setArguments(std::optional<Arguments> arguments) { arguments_ = std::move(arguments); }
    // nullptr when there is no cause.
    const std::exception_ptr& cause() const { return cause_; }
    void setCause(std::exception_ptr cause) { cause_ = std::move(cause); }
    // Stores a text in the message field; message() never reads it (kept for callers that set it).
    void setMessage(std::optional<std::u16string> message) { messageField_ = std::move(message); }

    // The message in no particular locale (see the header comment). Never throws for a missing service.
    std::optional<std::u16string> message() const;
    // With a present, non-empty identifier: the message in that locale (the service receives the identifier
    // unchanged; formatting falls back to the current locale when the identifier is not available). Otherwise the
    // reason, unformatted, without asking the service.
    std::optional<std::u16string> messageWithLocale(const std::optional<std::u16string>& localeId) const;
    // "name: message"; an absent message is written "(null)".
    std::u16string description() const override;

    // Whether the platform's list of available locale identifiers ("es_ES", "en" ...) holds the identifier.
    static bool availableLocaleIdentifiers(std::u16string_view localeId);
    // Fills each "%@" of the format with the next argument's description ("(null)" for nullptr, "(missing)" when
    // the arguments run out); "%%" gives "%"; any other "%" stays as it is. With a locale identifier that is not
    // available the current locale is used. An absent format gives nullopt.
    static std::optional<std::u16string> getFormatStringWithArguments(const std::optional<std::u16string>& format,
                                                                      const Arguments& arguments,
                                                                      const std::optional<std::u16string>& localeId);

    // The reason of an exception held in an exception_ptr: reason() of a platform::Exception, what() of another
    // std::exception as UTF-8; nullopt for nullptr or anything else.
    static std::optional<std::u16string> reasonOf(const std::exception_ptr& exception);

  protected:
    // For subclasses: the name is the subclass's own class name.
    ZYRBaseException(std::u16string name, int32_t errorCode, std::optional<std::u16string> message,
                     std::optional<Arguments> arguments, std::exception_ptr cause);

  private:
    std::optional<std::u16string> computeMessage(const std::optional<std::u16string>& localeId) const;

    int32_t errorCode_ = 0;
    std::optional<Arguments> arguments_;
    std::exception_ptr cause_;
    std::optional<std::u16string> messageField_;
};

// Declares the constructors and the four error-code factories of an exception class derived from a ZYRBaseException
// class. `prefix` is the factory prefix (persistenceException gives persistenceExceptionWithErrorCode);
// `codeOnlyMessage` is the message of the one-argument factory (std::nullopt or std::u16string()).
#define ZYR_EXCEPTION_CLASS_MEMBERS(Class, Base, prefix, codeOnlyMessage)                                            \
  public:                                                                                                            \
    Class(int32_t errorCode, std::optional<std::u16string> message,                                                  \
          std::optional<::objectlayer::ZYRBaseException::Arguments> arguments = std::nullopt,                        \
          std::exception_ptr cause = nullptr)                                                                        \
        : Base(std::u16string(u"" #Class), errorCode, std::move(message), std::move(arguments), std::move(cause)) {} \
    Class() : Class(0, std::u16string()) {}                                                                          \
    static Class prefix##WithErrorCode(int32_t errorCode) {                                                          \
        return Class(errorCode, codeOnlyMessage);                                                                    \
    }                                                                                                                \
    static Class prefix##WithErrorCode(int32_t errorCode, std::optional<std::u16string> message) {                   \
        return Class(errorCode, std::move(message));                                                                 \
    }                                                                                                                \
    static Class prefix##WithErrorCode(int32_t errorCode, std::optional<std::u16string> message,                     \
                                       std::optional<::objectlayer::ZYRBaseException::Arguments> arguments) {        \
        return Class(errorCode, std::move(message), std::move(arguments));                                           \
    }                                                                                                                \
    static Class prefix##WithErrorCode(int32_t errorCode, std::optional<std::u16string> message,                     \
                                       std::optional<::objectlayer::ZYRBaseException::Arguments> arguments,          \
                                       std::exception_ptr cause) {                                                   \
        return Class(errorCode, std::move(message), std::move(arguments), std::move(cause));                         \
    }                                                                                                                \
                                                                                                                     \
  protected:                                                                                                         \
    Class(std::u16string name, int32_t errorCode, std::optional<std::u16string> message,                             \
          std::optional<::objectlayer::ZYRBaseException::Arguments> arguments, std::exception_ptr cause)             \
        : Base(std::move(name), errorCode, std::move(message), std::move(arguments), std::move(cause)) {}            \
                                                                                                                     \
  public:

}  // namespace objectlayer
