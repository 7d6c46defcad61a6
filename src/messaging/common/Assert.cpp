#include "messaging/common/Assert.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "messaging/common/InstalledFunction.h"

namespace {

InstalledFunction<AssertionHandler>& assertionHandler() {
    static InstalledFunction<AssertionHandler> installed;
    return installed;
}
InstalledFunction<DebugLogSink>& debugSink() {
    static InstalledFunction<DebugLogSink> installed;
    return installed;
}
InstalledFunction<MessagingLogSink>& messagingLog() {
    static InstalledFunction<MessagingLogSink> installed;
    return installed;
}

std::atomic<bool> g_assertionState{false};
std::atomic<uint64_t> g_failures{0};

constexpr size_t kDebugIndent = 12;      // blanks in front of every debug line
constexpr size_t kDebugTextLimit = 500;  // bytes of formatted text including its terminator

}  // namespace

bool qdipAssert(bool condition, const char* expression, const char* function, const char* file, int line) {
    if (condition)
        return true;
    g_failures.fetch_add(1, std::memory_order_relaxed);
    AssertionFailure failure{expression ? expression : "", function ? function : "", file ? file : "", line};
    if (auto handler = assertionHandler().get()) {
        (*handler)(failure);
    } else {
        std::string text = "Assertion failed: ";
        text.append(failure.expression).append(" in ").append(failure.function).append(" (");
        text.append(failure.file).append(":").append(std::to_string(line)).append(")");
        MLogCString(text.c_str());
    }
    return false;
}

void SetQdAssertionState(bool state) {
    g_assertionState.store(state);
}
bool GetQdAssertionState() {
    return g_assertionState.load();
}
void setAssertionHandler(AssertionHandler handler) {
    assertionHandler().set(std::move(handler));
}
uint64_t assertionFailureCount() {
    return g_failures.load();
}

void TMSetDebugLogSink(DebugLogSink sink) {
    debugSink().set(std::move(sink));
}

void TMDebugLog(UI32 level, const char* line) {
    if (auto sink = debugSink().get())
        (*sink)(level, line ? line : "");
}

void ClientLogPrintf(UI32 mask, const char* format, ...) {
    if (mask == 0 || format == nullptr)
        return;
    char buffer[kDebugIndent + kDebugTextLimit] = {};
    std::memset(buffer, ' ', kDebugIndent);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + kDebugIndent, kDebugTextLimit, format, args);
    va_end(args);
    TMDebugLog(kClientLogSinkLevel, buffer);
}

void MLogSetSink(MessagingLogSink sink) {
    messagingLog().set(std::move(sink));
}

void MLogCString(const char* text) {
    if (text == nullptr)
        return;
    if (auto sink = messagingLog().get())
        (*sink)(text);
}
