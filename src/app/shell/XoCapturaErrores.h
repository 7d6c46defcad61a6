// XoCapturaErrores: turns an error message into a log record of the CMKT package and sends it to the server at
// once (a synchronisation of the group "system" on the caller's thread), and collects a few symbols of the
// current call stack. Nothing in the application calls it yet; a screen or a synchronisation may.
//
// Threads: any but the main thread (the synchronisation blocks).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

class XoCapturaErrores {
  public:
    // What the record carries besides the message.
    static constexpr char16_t kOperation[] = u"KolvaEt_APP_IOS";
    static constexpr char16_t kComponent[] = u"KolvaEt";
    static constexpr char16_t kEisCode[] = u"0";
    static constexpr int32_t kCode = 500;
    // A message containing this text is not recorded (a lookup of something absent is no error to report).
    static constexpr char16_t kIgnored[] = u"Does Not Exist";

    // The symbols of the caller's frames 4 to 8 (the innermost frame being 0), fewer on a shallower stack.
    static std::vector<std::u16string> backtrace();
    // Records the message (level ERROR) and sends it with the package's log records. No message, or one that
    // contains kIgnored, does nothing. A failure is logged ("Excepcion %@"), never raised.
    static void guardarStackTrace(const std::optional<std::u16string>& mensaje);
};

}  // namespace app
