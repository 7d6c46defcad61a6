// The per-thread last error of the messaging layer and the table of default detail texts.
//
// Every thread has at most one CqdError, created on its first GetLastErr or SetLastErr and destroyed by
// FreeLastErr or when the thread ends. A thread only ever reaches its own object, so nothing here locks; never
// hand the object to another thread. SetLastErr overwrites code, native code, detail and message, but the source
// keeps the first place recorded since the last Clear, so the innermost failure's place survives as the failure is
// passed upwards.
#pragma once

#include <optional>
#include <string>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

// Bits of the parts present in a display text.
inline constexpr UI32 QD_ERR_FMT_HAS_ERR = 1;
inline constexpr UI32 QD_ERR_FMT_HAS_MESSAGE = 2;
inline constexpr UI32 QD_ERR_FMT_HAS_DETAIL = 4;
inline constexpr UI32 QD_ERR_FMT_HAS_NATIVE = 16;
inline constexpr UI32 QD_ERR_FMT_HAS_SOURCE = 32;

class CqdError {
  public:
    CqdError();
    CqdError(const CqdError&) = delete;
    CqdError& operator=(const CqdError&) = delete;

    // Both codes 0, the three texts empty. ERR_Success.
    ETINT32 Clear();

    void SetErrorCode(long code) { errorCode_ = static_cast<I32>(code); }
    void SetNativeErrorCode(long code) { nativeErrorCode_ = static_cast<I32>(code); }
    // Replace the text by a copy; a null value leaves the text null. Return the new text.
    const TCHAR* SetMessage(const char* text);
    const TCHAR* SetDetail(const char* text);
    // Records "<file> <line>." unless a source is already recorded (or the name is empty). A name with a
    // backslash keeps only what follows the first one.
    void SetSource(const TCHAR* file, I32 line);

    I32 ErrorCode() const { return errorCode_; }
    I32 NativeErrorCode() const { return nativeErrorCode_; }
    // The object's own texts (null only after a Set* with null); valid until the next change.
    const TCHAR* Message() const { return text(message_); }
    const TCHAR* Detail() const { return text(detail_); }
    const TCHAR* Source() const { return text(source_); }

    // The display text: labelled code, message, detail, native code and source, each present part once, separated
    // by blanks; with `multiLine` every label after the first starts a new line. nullopt when the code is 0.
    std::optional<std::string> MakeDisplayString(bool multiLine) const;
    // The single-line display text into `out`; `out` unchanged when the code is 0. The flag has no effect.
    void GetDisplayString(qd::CqdString& out, bool flag = false) const;

  private:
    static const TCHAR* text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

    std::optional<std::string> message_{std::string()};
    std::optional<std::string> source_{std::string()};
    std::optional<std::string> detail_{std::string()};
    I32 errorCode_ = ERR_Success;
    I32 nativeErrorCode_ = 0;
};
using CqdErr = CqdError;

// The calling thread's error object, created on first use; never null.
CqdErr* GetLastErr();
// Destroys the calling thread's error object, if any; the next GetLastErr makes a fresh one.
void FreeLastErr();
// Records a failure in the calling thread's object: code and native code; the detail, or the code's default text
// when null; the message, or the empty text when null; the source when the line is not -1 (see SetSource).
void SetLastErr(I32 code, const TCHAR* sourceFile, I32 line, const TCHAR* detail, I32 nativeCode, bool flag,
                const TCHAR* message);
// The default detail text of a code (never null); the empty text, after an assertion, for a code not in the table.
const TCHAR* GetDefaultDetail(I32 code);

// The base name of a compile-time path, for SetLastErr's source argument.
constexpr const char* qdBaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}
// SetLastErr with the calling place as the source.
#define QD_SET_LAST_ERR(code, detail, native, message) \
    SetLastErr((code), qdBaseName(__FILE__), __LINE__, (detail), (native), true, (message))
