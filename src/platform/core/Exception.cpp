/*
 * Keeps an exception's name, reason and user information together with a ready UTF-8 text, so that
 * what() only hands out a pointer. The constructor and the setters of name and reason rebuild that
 * text as their last step. The throw helpers supply the standard names, and
 * describeCurrentException() turns whatever is being handled into a name and reason pair.
 */
#include "platform/core/Exception.h"

#include "platform/text/Utf.h"

namespace platform {

Exception::Exception(std::u16string name, std::optional<std::u16string> reason, std::shared_ptr<DictionaryBox> userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {
    refreshWhat();
}

Exception::~Exception() = default;

std::u16string Exception::description() const {
    if (!reason_ || reason_->empty())
        return name_;
    return name_ + u": " + *reason_;
}

const char* Exception::what() const noexcept {
    return what_.c_str();
}

void Exception::setName(std::u16string name) {
    name_ = std::move(name);
    refreshWhat();
}

void Exception::setReason(std::optional<std::u16string> reason) {
    reason_ = std::move(reason);
    refreshWhat();
}

void Exception::refreshWhat() {
    // Repeats the rule of description() without calling it, so an override in a derived class does
    // not change what().
    what_ = u8(reason_ && !reason_->empty() ? name_ + u": " + *reason_ : name_);
}

void throwNullArgument(std::u16string reason) {
    throw Exception(std::u16string(exception_names::kNullArgument), std::move(reason));
}

void throwRange(std::u16string reason) {
    throw Exception(std::u16string(exception_names::kRange), std::move(reason));
}

void throwInvalidArgument(std::u16string reason) {
    throw Exception(std::u16string(exception_names::kInvalidArgument), std::move(reason));
}

std::pair<std::u16string, std::u16string> describeCurrentException() {
    try {
        // Rethrows the exception being handled so that the handlers can sort it by type; with none
        // active this ends in std::terminate. Exception must be caught before its base
        // std::exception, or its own name would be lost.
        throw;
    } catch (const Exception& error) {
        return {error.name(), error.reason().value_or(u"")};
    } catch (const std::exception& error) {
        return {u"std::exception", u16(error.what())};
    } catch (...) {
        return {u"unknown", u""};
    }
}

}  // namespace platform
