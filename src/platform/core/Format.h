// format(): the platform's printf-style directives over UTF-16 text, type-safe.
//
//   std::u16string s = platform::format(u"%@ has %d items (%.2f%%)", name, count, ratio);
//
// The format is always the program's own text: text from outside (files, servers, users) is never used as a
// format; pass it as an argument to "%@" instead. (Even a hostile format cannot read or write memory beyond the
// arguments, since every directive is checked against the argument it takes; it can only garble the output.)
//
// Directives: %[n$][flags][width][.precision][length]conversion
//   flags '-', '0', '+', ' ', '#'; width and precision as numbers or '*' (taken from the next argument, an
//   integer; a negative '*' width means '-' flag); "n$" picks argument n (1-based) for this directive.
//   Length modifiers hh, h, l, ll, q, j, z, t, L are read; hh and h cut the value to 8 or 16 bits as C does, the
//   others change nothing: an integer argument always prints at its own width (int64 5000000000 with "%d" prints
//   5000000000).
//   %d %i       signed decimal                 %u %x %X %o  unsigned, at the argument's own width (int32 -1 with
//                                                          "%x" prints ffffffff, int64 -1 prints 16 f's)
//   %f %F %e %E %g %G %a %A  floating point, exactly as C's snprintf on the binary value in the C locale
//                                             ("%20.10f" of 123456789.123 gives "123456789.1229999959");
//                                             a NaN prints as "nan", never "-nan"
//   %@          an object's description(); "(null)" for a null pointer; a u16string prints as itself; plain
//               integers in decimal, plain floating values with "%.16g"; other kinds as for %s
//   %s %S       text: const char* / std::string / char8_t text (UTF-8, malformed bytes shown as U+FFFD) or UTF-16
//               text; "(null)" for a null pointer
//   %c %C       one character: char, char16_t, char32_t or an integer code (code points above U+FFFF give a pair)
//   %p          "0x" and lower-case hex of the pointer ("0x0" for null)
//   %%          a percent sign
// Precision on %s/%@ limits the output to that many UTF-16 code units, never splitting a surrogate pair (the
// pair is dropped instead). Widths pad by code units. Width and
// precision are capped at 4096.
//
// Defined results where C has none:
//   a missing argument prints "(missing)"; an argument that a directive cannot take (text for %d, an object for
//   %f) prints "(invalid)"; integers given to %f are converted to double, floating values given to %d/%x are
//   truncated toward zero with saturation at the 64-bit bounds (NaN gives 0); %n writes nothing and prints nothing; an
//   unknown conversion character is copied to the output as it stands, with its '%'; a lone '%' at the end prints '%'.
//   Arguments left over are ignored.
//
// Thread safety: pure functions; an Object argument's description() is called on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace platform {

// One argument of format(), built implicitly from the caller's value. It refers to the value (texts and objects
// are not copied), so it lives only for the call.
class FormatArg {
  public:
    enum class Kind { Signed, Unsigned, Floating, Object, Text16, Text8, Char, Pointer, Null, Date };

    template <typename T>
    FormatArg(const T& value) {  // NOLINT(google-explicit-constructor): implicit by design
        using D = std::remove_cv_t<std::decay_t<T>>;
        if constexpr (std::is_array_v<T>) {
            *this = FormatArg(static_cast<const std::remove_extent_t<T>*>(value));
        } else if constexpr (std::is_same_v<D, bool>) {
            setSigned(value ? 1 : 0, 32);
        } else if constexpr (std::is_same_v<D, char> || std::is_same_v<D, char16_t> || std::is_same_v<D, char32_t> ||
                             std::is_same_v<D, wchar_t>) {
            kind_ = Kind::Char;
            u_ = static_cast<uint32_t>(static_cast<std::make_unsigned_t<D>>(value));
        } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
            setSigned(static_cast<int64_t>(value), static_cast<int>(sizeof(D) * 8));
        } else if constexpr (std::is_integral_v<D>) {
            kind_ = Kind::Unsigned;
            u_ = static_cast<uint64_t>(value);
            bits_ = static_cast<int>(sizeof(D) * 8);
        } else if constexpr (std::is_enum_v<D>) {
            using U = std::underlying_type_t<D>;
            *this = FormatArg(static_cast<U>(value));
        } else if constexpr (std::is_floating_point_v<D>) {
            kind_ = Kind::Floating;
            d_ = static_cast<double>(value);
        } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
            kind_ = Kind::Null;
        } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            if (value == nullptr) {
                kind_ = Kind::Null;
            } else {
                kind_ = Kind::Text8;
                s8_ = std::string_view(value);
            }
        } else if constexpr (std::is_same_v<D, const char8_t*> || std::is_same_v<D, char8_t*>) {
            if (value == nullptr) {
                kind_ = Kind::Null;
            } else {
                kind_ = Kind::Text8;
                s8_ = std::string_view(reinterpret_cast<const char*>(value));
            }
        } else if constexpr (std::is_same_v<D, std::u8string> || std::is_same_v<D, std::u8string_view>) {
            kind_ = Kind::Text8;
            s8_ = std::string_view(reinterpret_cast<const char*>(value.data()), value.size());
        } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
            kind_ = Kind::Text8;
            s8_ = std::string_view(value);
        } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
            if (value == nullptr) {
                kind_ = Kind::Null;
            } else {
                kind_ = Kind::Text16;
                s16_ = std::u16string_view(value);
            }
        } else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view>) {
            kind_ = Kind::Text16;
            s16_ = std::u16string_view(value);
        } else if constexpr (std::is_same_v<D, std::optional<std::u16string>>) {
            if (value) {
                kind_ = Kind::Text16;
                s16_ = std::u16string_view(*value);
            } else {
                kind_ = Kind::Null;
            }
        } else if constexpr (std::is_same_v<D, Date>) {
            kind_ = Kind::Date;
            d_ = value.timeIntervalSinceReferenceDate();
        } else if constexpr (isSharedPtr<D>::value) {
            setObjectPointer(value.get());
        } else if constexpr (std::is_pointer_v<D>) {
            setObjectPointer(value);
        } else if constexpr (std::is_base_of_v<Object, D>) {
            setObject(&value);
        } else {
            static_assert(sizeof(D) == 0, "format(): unsupported argument type");
        }
    }

    Kind kind() const { return kind_; }
    int64_t signedValue() const { return i_; }
    uint64_t unsignedValue() const { return u_; }
    int bits() const { return bits_; }
    double doubleValue() const { return d_; }
    const Object* object() const { return object_; }
    std::u16string_view text16() const { return s16_; }
    std::string_view text8() const { return s8_; }
    const void* pointer() const { return pointer_; }

  private:
    template <typename P>
    struct isSharedPtr : std::false_type {};
    template <typename P>
    struct isSharedPtr<std::shared_ptr<P>> : std::true_type {};

    void setSigned(int64_t v, int bits) {
        kind_ = Kind::Signed;
        i_ = v;
        bits_ = bits;
    }
    void setObject(const Object* o) {
        kind_ = o ? Kind::Object : Kind::Null;
        object_ = o;
    }
    template <typename P>
    void setObjectPointer(P* p) {
        if constexpr (std::is_base_of_v<Object, std::remove_cv_t<P>>) {
            setObject(p);
        } else {
            kind_ = Kind::Pointer;
            pointer_ = static_cast<const void*>(p);
        }
    }

    Kind kind_ = Kind::Null;
    int bits_ = 64;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0.0;
    const Object* object_ = nullptr;
    const void* pointer_ = nullptr;
    std::u16string_view s16_;
    std::string_view s8_;
};

// Formats with the C locale ('.' as decimal point). Never throws for a bad format or argument (see above); may
// throw std::bad_alloc. The span form serves argument lists built at run time (e.g. an exception's arguments).
std::u16string formatArgs(std::u16string_view fmt, std::initializer_list<FormatArg> args);
std::u16string formatArgs(std::u16string_view fmt, std::span<const FormatArg> args);

template <typename... Args>
std::u16string format(std::u16string_view fmt, const Args&... args) {
    return formatArgs(fmt, {FormatArg(args)...});
}

// As format(), with the decimal separator of the ICU locale id (e.g. "es_ES" gives "1,50" for "%.2f" of 1.5) in
// the floating-point directives. An unknown or empty locale id uses the root locale ('.').
std::u16string formatArgsLocalized(const char* localeId, std::u16string_view fmt,
                                   std::initializer_list<FormatArg> args);
std::u16string formatArgsLocalized(const char* localeId, std::u16string_view fmt, std::span<const FormatArg> args);

template <typename... Args>
std::u16string formatLocalized(const char* localeId, std::u16string_view fmt, const Args&... args) {
    return formatArgsLocalized(localeId, fmt, {FormatArg(args)...});
}

}  // namespace platform
