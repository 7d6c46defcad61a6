// Exception: the platform's named exception (name, optional reason, optional user information).
//
// Layers above derive their own exceptions from it (the object layer's base exception passes its class name as
// the name). Exceptions are copied when thrown; the user information dictionary is shared, not copied.
// An Exception may be read from any thread; its setters are for construction time only.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Object.h"

namespace platform {

// Names the platform itself raises.
namespace exception_names {
// A required argument was absent.
inline constexpr std::u16string_view kNullArgument = u"NullArgumentException";
// An index or range beyond the end of a text, array or data.
inline constexpr std::u16string_view kRange = u"RangeException";
// An argument of the wrong kind or value.
inline constexpr std::u16string_view kInvalidArgument = u"InvalidArgumentException";
// An internal consistency check failed.
inline constexpr std::u16string_view kInternalInconsistency = u"InternalInconsistencyException";
}  // namespace exception_names

class Exception : public std::exception {
  public:
    explicit Exception(std::u16string name, std::optional<std::u16string> reason = std::nullopt,
                       std::shared_ptr<DictionaryBox> userInfo = nullptr);
    ~Exception() override;

    const std::u16string& name() const { return name_; }
    const std::optional<std::u16string>& reason() const { return reason_; }
    // May be nullptr.
    const std::shared_ptr<DictionaryBox>& userInfo() const { return userInfo_; }

    // "name: reason", or just the name when the reason is absent or empty.
    virtual std::u16string description() const;
    // UTF-8 of description() as it stood at construction or at the last setter call; valid while *this lives.
    const char* what() const noexcept override;

  protected:
    void setName(std::u16string name);
    void setReason(std::optional<std::u16string> reason);
    void setUserInfo(std::shared_ptr<DictionaryBox> userInfo) { userInfo_ = std::move(userInfo); }

  private:
    void refreshWhat();

    std::u16string name_;
    std::optional<std::u16string> reason_;
    std::shared_ptr<DictionaryBox> userInfo_;
    std::string what_;
};

// Shorthands that throw Exception with the standard names.
[[noreturn]] void throwNullArgument(std::u16string reason = {});
[[noreturn]] void throwRange(std::u16string reason);
[[noreturn]] void throwInvalidArgument(std::u16string reason);

// Name and reason of the exception the current catch block handles: a platform exception's own, "std::exception"
// and what() for a standard one, "unknown" and an empty reason for anything else. Call only inside a catch block.
std::pair<std::u16string, std::u16string> describeCurrentException();

}  // namespace platform
