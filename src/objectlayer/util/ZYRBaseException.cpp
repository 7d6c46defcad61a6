/*
 * Carries an error code, a reason, optional arguments and a cause, and works out the message text
 * only when asked. message() and messageWithLocale() meet in computeMessage(), which asks the
 * registered message service for the code's text, falls back to the reason and then fills in the
 * arguments. Nothing is cached, so the text can change between calls when the registered service
 * does. The factory functions only forward to the constructors.
 */
#include "objectlayer/util/ZYRBaseException.h"

#include <memory>

#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/util/ZYRExceptionMessageService.h"
#include "objectlayer/util/ZYRLocaleAdapter.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

ZYRBaseException::ZYRBaseException(int32_t errorCode, std::optional<std::u16string> message,
                                   std::optional<Arguments> arguments, std::exception_ptr cause)
    : ZYRBaseException(u"ZYRBaseException", errorCode, std::move(message), std::move(arguments), std::move(cause)) {}

// The reason is empty rather than absent, so message() yields an empty text, not nullopt, when no
// service supplies one.
ZYRBaseException::ZYRBaseException() : ZYRBaseException(0, std::u16string()) {}

// The other constructors end here. The name goes to the platform exception and is what
// description() prints before the colon.
ZYRBaseException::ZYRBaseException(std::u16string name, int32_t errorCode, std::optional<std::u16string> message,
                                   std::optional<Arguments> arguments, std::exception_ptr cause)
    : platform::Exception(std::move(name), std::move(message)),
      errorCode_(errorCode),
      arguments_(std::move(arguments)),
      cause_(std::move(cause)) {}

ZYRBaseException ZYRBaseException::baseExceptionWithErrorCode(int32_t errorCode) {
    return ZYRBaseException(errorCode, std::u16string());
}

ZYRBaseException ZYRBaseException::baseExceptionWithErrorCode(int32_t errorCode,
                                                              std::optional<std::u16string> message) {
    return ZYRBaseException(errorCode, std::move(message));
}

ZYRBaseException ZYRBaseException::baseExceptionWithErrorCode(int32_t errorCode, std::optional<std::u16string> message,
                                                              std::optional<Arguments> arguments) {
    return ZYRBaseException(errorCode, std::move(message), std::move(arguments));
}

ZYRBaseException ZYRBaseException::baseExceptionWithErrorCode(int32_t errorCode, std::optional<std::u16string> message,
                                                              std::optional<Arguments> arguments,
                                                              std::exception_ptr cause) {
    return ZYRBaseException(errorCode, std::move(message), std::move(arguments), std::move(cause));
}

std::optional<std::u16string> ZYRBaseException::message() const {
    return computeMessage(std::nullopt);
}

std::optional<std::u16string> ZYRBaseException::messageWithLocale(const std::optional<std::u16string>& localeId) const {
    // Without a locale the stored reason is returned as it stands: unlike message(), this path
    // neither asks the service nor fills in arguments.
    if (!localeId || localeId->empty())
        return reason();
    return computeMessage(localeId);
}

std::optional<std::u16string> ZYRBaseException::computeMessage(const std::optional<std::u16string>& localeId) const {
    auto service = ZYRServiceRegistry::sharedInstance().getService<ZYRExceptionMessageService>();
    // With no service registered the reason is returned before the argument step, so any "%@" in
    // it stays visible.
    if (!service)
        return reason();
    // An absent locale selects the overload without one, which leaves the choice of language to
    // the service.
    std::optional<std::u16string> text =
        localeId ? service->messageWithErrorCode(errorCode_, *localeId) : service->messageWithErrorCode(errorCode_);
    // A code unknown to the service falls back to the reason, which then acts as the template for
    // the arguments.
    if (!text)
        text = reason();
    // Without arguments the text skips substitution altogether, so "%%" stays two characters; a
    // present but empty argument list still reduces it to one.
    if (arguments_ && text)
        return getFormatStringWithArguments(text, *arguments_, localeId);
    return text;
}

std::u16string ZYRBaseException::description() const {
    // Uses message() rather than the stored reason, so the service's text and the filled-in
    // arguments appear here too.
    return platform::format(u"%@: %@", name(), message());
}

bool ZYRBaseException::availableLocaleIdentifiers(std::u16string_view localeId) {
    return detail::isAvailableLocaleIdentifier(localeId);
}

std::optional<std::u16string> ZYRBaseException::getFormatStringWithArguments(
    const std::optional<std::u16string>& format, const Arguments& arguments,
    const std::optional<std::u16string>& localeId) {
    if (!format)
        return std::nullopt;
    std::string locale;  // empty: no locale
    if (localeId) {
        // An identifier that is not available is replaced by the current locale, while an absent
        // one leaves the string empty.
        locale = availableLocaleIdentifiers(*localeId) ? platform::u8(*localeId) : detail::currentLocaleIdentifier();
    }
    // The text may come from a message table: only "%@" takes an argument, and each argument is rendered through
    // the program's own "%@" format, never by using the text itself as a format.
    std::u16string out;
    out.reserve(format->size());
    std::size_t next = 0;
    const std::u16string& f = *format;
    // With the single argument "3", the text "%@ of %@, 100%%" becomes "3 of (missing), 100%".
    // Surplus arguments are ignored, and other directives such as "%d" are copied unchanged.
    for (std::size_t i = 0; i < f.size(); ++i) {
        // The bounds test covers a "%" at the very end, which has no partner and is copied as an
        // ordinary character.
        if (f[i] == u'%' && i + 1 < f.size() && f[i + 1] == u'@') {
            if (next < arguments.size()) {
                out += platform::formatLocalized(locale.c_str(), u"%@", arguments[next]);
            } else {
                out += u"(missing)";
            }
            ++next;
            ++i;
        } else if (f[i] == u'%' && i + 1 < f.size() && f[i + 1] == u'%') {
            out += u'%';
            // Consuming both characters makes pairs read from left to right: "%%@" gives the
            // literal text "%@" and uses up no argument.
            ++i;
        } else {
            out += f[i];
        }
    }
    return out;
}

std::optional<std::u16string> ZYRBaseException::reasonOf(const std::exception_ptr& exception) {
    if (!exception)
        return std::nullopt;
    // Rethrowing is the standard way to look inside an exception_ptr. The platform type is tried
    // first so that its own reason is preferred to what().
    try {
        std::rethrow_exception(exception);
    } catch (const platform::Exception& e) {
        // This is the reason, not message(), so a nested ZYRBaseException causes no service lookup
        // here.
        return e.reason();
    } catch (const std::exception& e) {
        return platform::u16(e.what());
    } catch (...) {
        // A failure of a type that carries no text has no reason to give.
        return std::nullopt;
    }
}

}  // namespace objectlayer
