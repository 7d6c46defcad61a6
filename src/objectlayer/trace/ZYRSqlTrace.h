// ZYRSqlTrace: the SQL and message trace of a package database.
//
// Each entry goes to the system log (ZYRSystemLog) and is appended as one line to the profile's trace file,
//     [HH:mm:ss.SSS][SQL TRACE][DEBUG] message
// (the time of day in GMT). When a write finds the file at or above "maxTraceFileSize" bytes, the file becomes the
// backup "<traceFile>.bak" (replacing the previous one) and the line starts a new file; with no file there is
// nothing to roll over and the line starts the file. Files are created owner-only (0600).
//
// Whether anything is written is the profile's "enableTrace" (the message forms: the synchronisation profile's);
// statement values and message contents also need "withPayload". Every operation runs the profile's initTrace()
// first. The trace holds no secrets: every line passes platform::redact() (keys, passwords, credentials, cookies and
// the values bound to secret columns become "***") before it is written, and the "upa" and "ppm" headers are left
// out.
//
// Formats are the program's own texts (platform::format directives); outside text goes in as a "%@" argument.
// Nothing here throws to its caller, except traceErrorAndRethrow(), which always rethrows what it was given;
// write failures are reported through MBOLogger and the line is lost.
// Threads: any thread; the size check, roll-over and append of one line run as a unit, one line at a time for the
// process.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/trace/TraceQuietly.h"
#include "objectlayer/trace/ZYRTraceProfile.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"

namespace platform {
class DictionaryBox;
class FileSystem;
}  // namespace platform

namespace objectlayer {

class ZYRJsonObject;

class ZYRSqlTrace {
  public:
    using Profile = std::shared_ptr<ZYRTraceProfile>;

    static constexpr std::u16string_view kSqlTag = u"SQL TRACE";
    static constexpr std::u16string_view kMbsTag = u"MBS TRACE";

    // False for nullptr; otherwise runs initTrace() and answers "enableTrace" (default false).
    static bool getEnabled(const Profile& profile);

    // When enabled: console and file entry at level 5 (DEBUG) under "SQL TRACE".
    template <typename... Args>
    static void log(const Profile& profile, std::u16string_view format, const Args&... args) {
        if (getEnabled(profile))
            writeEntry(profile, 5, kSqlTag, platform::format(format, args...), true);
    }
    // As log(), only when "withPayload" is on as well.
    template <typename... Args>
    static void logWithDetail(const Profile& profile, std::u16string_view format, const Args&... args) {
        if (getEnabled(profile) && withPayload(profile))
            writeEntry(profile, 5, kSqlTag, platform::format(format, args...), true);
    }
    // When enabled: an entry at level 2 (ERROR) under "SQL TRACE"; with `withThrow` the calling thread's call stack
    // follows, one "\n"-prefixed frame each. The message is text, not a format.
    static void error(const Profile& profile, bool withThrow, const std::optional<std::u16string>& message);
    // Formats the message and calls error() with the call stack.
    template <typename... Args>
    static void throwableError(const Profile& profile, std::u16string_view format, const Args&... args) {
        if (getEnabled(profile))
            error(profile, true, platform::format(format, args...));
    }
    // Writes the formatted message as an error with the call stack, then rethrows `exception` (nullptr rethrows
    // nothing and throws std::bad_exception). For catch blocks: pass std::current_exception().
    template <typename... Args>
    [[noreturn]] static void traceErrorAndRethrow(const Profile& profile, std::exception_ptr exception,
                                                  std::u16string_view format, const Args&... args) {
        // The original exception is what the caller must see.
        traceQuietly([&] {
            if (getEnabled(profile))
                error(profile, true, platform::format(format, args...));
        });
        rethrow(exception);
    }

    // When the synchronisation profile is enabled: file entry "[MBS TRACE] message"; nothing to the system log.
    template <typename... Args>
    static void mbsLog(const Profile& connectionProfile, std::u16string_view format, const Args&... args) {
        const Profile sync = syncProfileOf(connectionProfile);
        if (getEnabled(sync))
            writeMbsLine(sync, platform::format(format, args...));
    }
    // When the synchronisation profile is enabled (with or without payload): the title, then the headers as JSON
    // without "upa" and "ppm" and with secret values masked, at level 5 under "[MBS TRACE HEADER]".
    static void mbsLogJsonHeader(const Profile& connectionProfile, const std::shared_ptr<ZYRJsonObject>& headers,
                                 const std::optional<std::u16string>& title);
    static void mbsLogJsonHeader(const Profile& connectionProfile,
                                 const std::shared_ptr<platform::DictionaryBox>& headers,
                                 const std::optional<std::u16string>& title);
    // When enabled with payload: the title, then the value's JSON text, at level 5 under "[MBS TRACE DATA]".
    static void mbsLogJsonContent(const Profile& connectionProfile, const platform::ObjectPtr& value,
                                  const std::optional<std::u16string>& title);
    // As mbsLogJsonContent() with a text in place of a JSON value.
    static void mbsLogJsonStreamedContent(const Profile& connectionProfile, const std::optional<std::u16string>& text,
                                          const std::optional<std::u16string>& title);

    // Forms "[tag][LEVEL] message", writes it to the system log and returns it.
    static std::u16string logToConsole(int32_t level, const std::u16string& message, std::u16string_view tag);
    // Appends one line "[HH:mm:ss.SSS]text\n", the text redacted, to the profile's trace file, rolling it over first when it has
    // reached the limit (see the header comment). Failures go to MBOLogger; nothing is thrown.
    static void writeTrace(const Profile& profile, const std::u16string& text);
    // "FATAL", "ERROR", "WARN", "INFO", "DEBUG" for 1..5; nullopt otherwise.
    static std::optional<std::u16string> levelString(int32_t level);

    // Tests: the file system the trace file is written through (nullptr restores the real one). System-log lines
    // go through ZYRSystemLog, which has its own test sink.
    static void setFileSystemForTesting(platform::FileSystem* fileSystem);

  private:
    static bool withPayload(const Profile& profile);
    static Profile syncProfileOf(const Profile& connectionProfile);
    // Masks the message, writes it to the console (when `console`) and to the file.
    static void writeEntry(const Profile& profile, int32_t level, std::u16string_view tag,
                           const std::u16string& message, bool console);
    static void writeMbsLine(const Profile& profile, const std::u16string& message);
    static void writeHeaderCopy(const Profile& connectionProfile, const std::shared_ptr<ZYRJsonObject>& copy,
                                const std::optional<std::u16string>& title);
    [[noreturn]] static void rethrow(const std::exception_ptr& exception);
};

// The persistence classes' name for traceErrorAndRethrow().
template <typename... Args>
[[noreturn]] void ZYRSqlTraceErrorAndThrow(const ZYRSqlTrace::Profile& profile, std::exception_ptr exception,
                                           std::u16string_view format, const Args&... args) {
    ZYRSqlTrace::traceErrorAndRethrow(profile, std::move(exception), format, args...);
}

}  // namespace objectlayer
