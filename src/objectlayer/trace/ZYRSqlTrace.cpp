/*
 * Writes trace entries to the file named by a profile and, for most kinds of entry, to the system
 * log as well. The public log methods first ask whether the profile has tracing enabled, build a
 * tagged line and hand it to writeTrace(), which adds the time, redacts, rolls a full file over to
 * a backup and appends. Header and content traces use the sync profile obtained from the
 * connection profile; content also needs the payload switch. Writes to the file go one at a time
 * through a mutex shared by the process, and file errors are logged instead of being thrown to the
 * caller.
 */
#include "objectlayer/trace/ZYRSqlTrace.h"

#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/trace/TraceQuietly.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/core/Date.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Redaction.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr char kSourceFile[] = "codegen/afx/src/oc/framework/util/ZYRSqlTrace";

// The two mutexes are not nested: writeTrace() fetches the file system, which takes and releases
// hookMutex, before it locks fileMutex.
struct TraceState {
    std::mutex fileMutex;  // one line at a time for the process: size check, roll-over and append
    std::mutex hookMutex;
    platform::FileSystem* fileSystem = nullptr;  // guarded by hookMutex; nullptr: the real one
};

TraceState& state() {
    static TraceState s;
    return s;
}

// The reference is used after the lock is released, so a file system set for a test must outlive
// every trace write that may have fetched it.
platform::FileSystem& fileSystem() {
    std::lock_guard<std::mutex> lock(state().hookMutex);
    return state().fileSystem ? *state().fileSystem : platform::FileSystem::real();
}

void writeSystemLog(const std::u16string& line) {
    ZYRSystemLog::write(line);
}

// The frames of the calling thread's stack, innermost first, without this function's own frame.
std::vector<std::u16string> callStack() {
    // At most 64 frames are taken; a deeper stack loses its outermost ones.
    std::array<void*, 64> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    std::vector<std::u16string> out;
    if (count <= 1)
        return out;
    // backtrace_symbols() returns one malloc'ed block that holds the pointers and their strings,
    // so only the block is freed. It is null when the allocation fails.
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames.data(), count), &std::free);
    if (!symbols)
        return out;
    // Starts at 1 to leave out frame 0, this function: 5 captured frames give 4 texts.
    for (int i = 1; i < count; ++i)
        out.push_back(platform::u16(symbols.get()[i]));
    return out;
}

// A header's value as the trace shows it: texts through platform::redactValue() (a credential keeps its scheme
// only: "Basic ***"), any other value of a secret header as the mask.
platform::ObjectPtr redactedHeader(const std::u16string& name, const platform::ObjectPtr& value) {
    std::optional<std::u16string> text;
    if (auto json = std::dynamic_pointer_cast<ZYRJsonString>(value))
        text.emplace(json->value());
    else if (auto box = std::dynamic_pointer_cast<platform::StringBox>(value))
        text = box->value();
    if (text)
        return ZYRJsonValue::jsonStringWithValue(platform::redactValue(name, *text));
    // Numbers, objects and other values that are not text have no scheme to keep, so under a
    // secret name the whole value is replaced.
    if (platform::isSecretName(name))
        return ZYRJsonValue::jsonStringWithValue(std::u16string(platform::kRedactionMask));
    // This is the caller's own object, not a copy, so the trace must only read it.
    return value;
}

}  // namespace

// A null profile counts as disabled, so callers can pass the result of syncProfileOf() without a
// check. initTrace() runs before the setting is read, on every call.
bool ZYRSqlTrace::getEnabled(const Profile& profile) {
    if (!profile)
        return false;
    return traceQuietlyOr(false, [&] {
        profile->initTrace();
        return profile->getBooleanWithDefault(u"enableTrace", false);
    });
}

// Tells only whether payloads are wanted, not whether tracing is on; callers test getEnabled()
// too. Payloads stay out unless the profile asks for them.
bool ZYRSqlTrace::withPayload(const Profile& profile) {
    return traceQuietlyOr(false, [&] { return profile && profile->getBooleanWithDefault(u"withPayload", false); });
}

ZYRSqlTrace::Profile ZYRSqlTrace::syncProfileOf(const Profile& connectionProfile) {
    return traceQuietlyOr(Profile(),
                          [&] { return connectionProfile ? connectionProfile->syncTraceProfile() : nullptr; });
}

std::optional<std::u16string> ZYRSqlTrace::levelString(int32_t level) {
    return MBOLogger::levelString(level);
}

// Returns the line it wrote, so that writeEntry() and error() can put the same text in the file.
std::u16string ZYRSqlTrace::logToConsole(int32_t level, const std::u16string& message, std::u16string_view tag) {
    const std::u16string line = platform::format(u"[%@][%@] %@", tag, levelString(level), message);
    writeSystemLog(line);
    return line;
}

// Does not test whether tracing is enabled; the caller must have done so. With a null profile and
// console set, the line still reaches the system log, while writeTrace() drops it.
void ZYRSqlTrace::writeEntry(const Profile& profile, int32_t level, std::u16string_view tag,
                             const std::u16string& message, bool console) {
    traceQuietly([&] {
        // Both sinks redact what they write: the system log itself, the file in writeTrace().
        const std::u16string entry = console ? logToConsole(level, message, tag)
                                             : platform::format(u"[%@][%@] %@", tag, levelString(level), message);
        writeTrace(profile, entry);
    });
}

// Goes to the file only, without a level, and like writeEntry() does not test whether tracing is
// enabled.
void ZYRSqlTrace::writeMbsLine(const Profile& profile, const std::u16string& message) {
    traceQuietly([&] { writeTrace(profile, platform::format(u"[%@] %@", kMbsTag, message)); });
}

void ZYRSqlTrace::error(const Profile& profile, bool withThrow, const std::optional<std::u16string>& message) {
    if (!getEnabled(profile))
        return;
    traceQuietly([&] {
        std::u16string entry = logToConsole(2, message.value_or(u"(null)"), kSqlTag);
        if (withThrow) {
            // Each frame is a line of its own in the system log, but the file gets message and
            // frames as one entry. A message with 3 frames makes 4 system log lines and one file
            // entry of 4 lines under a single time.
            for (const auto& frame : callStack()) {
                writeSystemLog(frame);
                entry += platform::format(u"\n%@", frame);
            }
        }
        writeTrace(profile, entry);
    });
}

// Does not return. A null pointer is tested first because std::rethrow_exception() requires a
// non-null one.
void ZYRSqlTrace::rethrow(const std::exception_ptr& exception) {
    if (exception)
        std::rethrow_exception(exception);
    throw std::bad_exception();
}

void ZYRSqlTrace::writeHeaderCopy(const Profile& connectionProfile, const std::shared_ptr<ZYRJsonObject>& copy,
                                  const std::optional<std::u16string>& title) {
    const Profile sync = syncProfileOf(connectionProfile);
    // The tag has its own brackets and the line format adds another pair, so a line begins "[[...
    // HEADER]]".
    const std::u16string tag = platform::format(u"[%@ HEADER]", kMbsTag);
    // Title and headers are two entries, each locking the file separately, so another thread's
    // line may come between them.
    writeEntry(sync, 5, tag, title.value_or(u"(null)"), true);
    writeEntry(sync, 5, tag, ZYRJsonWriter::write(copy), true);
}

void ZYRSqlTrace::mbsLogJsonHeader(const Profile& connectionProfile, const std::shared_ptr<ZYRJsonObject>& headers,
                                   const std::optional<std::u16string>& title) {
    if (!getEnabled(syncProfileOf(connectionProfile)))
        return;
    traceQuietly([&] {
        // Works on a new object because values are masked and members removed; the caller's
        // headers keep theirs. Null headers are traced as an empty object.
        auto copy = ZYRJsonObject::getInstance();
        if (headers) {
            for (const auto& [name, value] : headers->members())
                copy->add(name, redactedHeader(name, value));
        }
        copy->remove(u"upa");
        copy->remove(u"ppm");
        writeHeaderCopy(connectionProfile, copy, title);
    });
}

void ZYRSqlTrace::mbsLogJsonHeader(const Profile& connectionProfile,
                                   const std::shared_ptr<platform::DictionaryBox>& headers,
                                   const std::optional<std::u16string>& title) {
    if (!getEnabled(syncProfileOf(connectionProfile)))
        return;
    // Only converts the dictionary. The values are added unmasked and redacted in the overload
    // called below, which keeps that step in one place.
    traceQuietly([&] {
        auto object = ZYRJsonObject::getInstance();
        if (headers) {
            for (const auto& [name, value] : headers->entries())
                object->add(name, value);
        }
        mbsLogJsonHeader(connectionProfile, object, title);
    });
}

void ZYRSqlTrace::mbsLogJsonContent(const Profile& connectionProfile, const platform::ObjectPtr& value,
                                    const std::optional<std::u16string>& title) {
    const Profile sync = syncProfileOf(connectionProfile);
    if (!getEnabled(sync) || !withPayload(sync))
        return;
    traceQuietly([&] {
        const std::u16string tag = platform::format(u"[%@ DATA]", kMbsTag);
        writeEntry(sync, 5, tag, title.value_or(u"(null)"), true);
        // The value is turned into text only after both switches were found on, so a disabled
        // trace does not pay for it.
        writeEntry(sync, 5, tag, ZYRJsonWriter::write(value), true);
    });
}

// Takes text that is already serialized, so no JSON writer is involved; a missing text or title is
// written as "(null)".
void ZYRSqlTrace::mbsLogJsonStreamedContent(const Profile& connectionProfile, const std::optional<std::u16string>& text,
                                            const std::optional<std::u16string>& title) {
    const Profile sync = syncProfileOf(connectionProfile);
    if (!getEnabled(sync) || !withPayload(sync))
        return;
    const std::u16string tag = platform::format(u"[%@ DATA]", kMbsTag);
    writeEntry(sync, 5, tag, title.value_or(u"(null)"), true);
    writeEntry(sync, 5, tag, text.value_or(u"(null)"), true);
}

void ZYRSqlTrace::writeTrace(const Profile& profile, const std::u16string& text) {
    if (!profile)
        return;
    std::filesystem::path path;
    int32_t limit = 0;
    try {
        path = std::filesystem::path(platform::u8(profile->getString(u"traceFile")));
        // Without a setting the limit is 0, which any existing file reaches: each new line then
        // moves the previous file to the backup.
        limit = profile->getIntWithDefault(u"maxTraceFileSize", 0);
    } catch (const std::exception&) {
        MBOLogger::withLevel(2, kSourceFile, 84, u"write trace file failed. %@\n",
                             ZYRBaseException::reasonOf(std::current_exception()));
        return;
    }

    // The time is taken before the lock, so lines from different threads may stand slightly out of
    // time order.
    const std::string line =
        platform::u8(platform::format(u"[%@]%@\n", ZYRTimeUtil::toString(platform::Date::now()), platform::redact(text)));
    platform::FileSystem& fs = fileSystem();
    // Covers everything from the size check to the append. Otherwise two threads could both find
    // the file full, and the second would replace the new backup with the file just begun.
    std::lock_guard<std::mutex> lock(state().fileMutex);
    try {
        const bool exists = fs.exists(path);
        // A size that cannot be read counts as 0, so with a positive limit the line is appended.
        std::uintmax_t size = 0;
        if (exists && fs.size(path, size))
            size = 0;
        // Only an existing file rolls over: with none there is nothing to move, and the line starts the file.
        if (exists && static_cast<std::uintmax_t>(limit < 0 ? 0 : limit) <= size) {
            std::filesystem::path backup = path;
            // Appended to the full name: "trace.txt" becomes "trace.txt.bak". One backup is kept,
            // so the older one is removed before the rename; a failure of either step skips the
            // write, and this line is lost.
            backup += ".bak";
            if (fs.exists(backup) && fs.remove(backup))
                throw ZYRPersistenceException(555, u"fail to remove backup tracefile");
            if (fs.rename(path, backup))
                throw ZYRPersistenceException(555, u"fail to rename the tracefile");
        }
        // Asked again because the roll-over may just have moved the file away. A new file is
        // created with owner-only access together with its first line.
        if (!fs.exists(path)) {
            platform::AtomicWriteOptions options;
            options.ownerOnly = true;
            if (auto error = fs.writeAtomically(path, line, options))
                throw ZYRPersistenceException(555, platform::u16(error.message()));
        } else {
            if (auto error = fs.append(path, line))
                throw ZYRPersistenceException(555, platform::u16(error.message()));
            // A file found here may have been created with wider access, so the restriction is set
            // again after each append.
            fs.setOwnerOnly(path);
        }
    } catch (const std::exception&) {
        MBOLogger::withLevel(2, kSourceFile, 84, u"write trace file failed. %@\n",
                             ZYRBaseException::reasonOf(std::current_exception()));
    }
}

// The pointer is not owned; nullptr brings the real file system back.
void ZYRSqlTrace::setFileSystemForTesting(platform::FileSystem* fs) {
    std::lock_guard<std::mutex> lock(state().hookMutex);
    state().fileSystem = fs;
}

}  // namespace objectlayer
