// The messaging layer's assertion entry, its process-wide switch, and the two diagnostic outputs every part of the
// layer writes to: the client debug line (ClientLogPrintf, forwarded to a registered debug-log sink) and the
// application's messaging log line (MLogCString).
//
// A failed assertion never stops the caller: it is handed to the process's assertion handler and the caller goes
// on with the result its own contract states. The default handler writes the failure to the messaging log; the
// front end installs one that also asks the user (unless the switch is set). All functions may be called from any
// thread; sinks and handlers run on the calling thread, outside any lock of this file.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

#include "messaging/common/MessagingTypes.h"

// Returns `condition`. When it is false, reports the failure (expression text, function signature, source path,
// line) to the assertion handler first.
bool qdipAssert(bool condition, const char* expression, const char* function, const char* file, int line);

// The usual call site form: QDAssertFunc(ptr != nullptr).
#define QDAssertFunc(expr) qdipAssert(static_cast<bool>(expr), #expr, __PRETTY_FUNCTION__, __FILE__, __LINE__)

// Whether every check holds. A braced list evaluates all its elements, in order, so each failed assertion of an
// argument check (allHold({QDAssertFunc(a), QDAssertFunc(b)})) is reported, not only the first one.
inline bool allHold(std::initializer_list<bool> checks) {
    for (const bool check : checks) {
        if (!check)
            return false;
    }
    return true;
}

// The assertion switch: false at start; true means failed assertions are only logged, never shown.
void SetQdAssertionState(bool state);
bool GetQdAssertionState();

struct AssertionFailure {
    std::string_view expression;
    std::string_view function;
    std::string_view file;
    int line = 0;
};
using AssertionHandler = std::function<void(const AssertionFailure&)>;
// Installs the process's handler; an empty function goes back to the default (a messaging log line).
void setAssertionHandler(AssertionHandler handler);
// Failed assertions since start (diagnostics and tests).
uint64_t assertionFailureCount();

// The debug-log sink that TMDebugLog forwards to; an empty function removes it (lines are then dropped).
using DebugLogSink = std::function<void(UI32 level, const char* line)>;
void TMSetDebugLogSink(DebugLogSink sink);
void TMDebugLog(UI32 level, const char* line);

// Mask the message store, the keychain helpers and the critical sections pass.
inline constexpr UI32 kClientLogStoreMask = 32768;
// Level at which client debug lines reach the sink.
inline constexpr UI32 kClientLogSinkLevel = 2;
// printf-style debug line: with a non-zero mask, 12 blanks and the formatted text cut to 499 characters go to the
// debug-log sink at level 2; with mask 0 nothing happens.
void ClientLogPrintf(UI32 mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line of the application's messaging log; the front end installs the writer, and without one the line is
// dropped. A null text is ignored.
using MessagingLogSink = std::function<void(const char* line)>;
void MLogSetSink(MessagingLogSink sink);
void MLogCString(const char* text);
