/*
 * Saves an error message as a CMKT log record, then submits and synchronises through one database,
 * which a helper picks with preference for the one already bound. A separate function turns a
 * slice of the call stack into strings. The recording path does not call it, so a record holds the
 * message and fixed fields but no stack symbols.
 */
#include "app/shell/XoCapturaErrores.h"

#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include "app/shell/AppContext.h"
#include "objectlayer/trace/ZYRLogLevel.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

// The package database that the CMKT classes are bound to (a test's own), else the process's instance.
std::shared_ptr<cmkt::ZYR_CMKTCMKTDB> cmktDatabase() {
    // An exception, a null database and one of another type all end at the instance below.
    try {
        if (auto bound = std::dynamic_pointer_cast<cmkt::ZYR_CMKTCMKTDB>(cmkt::package().database()))
            return bound;
    } catch (const std::exception&) {
        // Nothing bound yet: the instance binds itself.
    }
    return cmkt::ZYR_CMKTCMKTDB::instance();
}

}  // namespace

std::vector<std::u16string> XoCapturaErrores::backtrace() {
    constexpr int kMaxFrames = 128;
    constexpr int kFirst = 4;
    constexpr int kLast = 8;
    void* frames[kMaxFrames];
    const int depth = ::backtrace(frames, kMaxFrames);
    std::vector<std::u16string> out;
    char** symbols = ::backtrace_symbols(frames, depth);
    if (symbols == nullptr)
        return out;
    // With a depth of 6 only frames 4 and 5 are returned; with 4 or less the result is empty.
    for (int i = kFirst; i <= kLast && i < depth; ++i)
        out.push_back(platform::u16(symbols[i] ? symbols[i] : ""));
    // One block holds the array and its strings, so a single free suffices, after the texts are
    // copied.
    std::free(symbols);  // NOLINT(cppcoreguidelines-no-malloc): backtrace_symbols' buffer
    return out;
}

void XoCapturaErrores::guardarStackTrace(const std::optional<std::u16string>& mensaje) {
    // The match is case-sensitive and anywhere in the text; an empty message is still recorded.
    if (!mensaje || mensaje->find(kIgnored) != std::u16string::npos)
        return;
    try {
        // Fetched before the record is created, so an unbound package reaches instance() first.
        const auto database = cmktDatabase();
        const auto record = cmkt::ZYR_CMKTLogRecordImpl::getInstance();
        record->setLevel(objectlayer::ZYRLogLevel::ERROR());
        record->setTimestamp(AppContext::current().clockOrSystem().now());
        record->setOperation(std::u16string(kOperation));
        record->setComponent(std::u16string(kComponent));
        record->setEisCode(std::u16string(kEisCode));
        record->setCode(kCode);
        record->setMessage(mensaje);
        record->save();
        database->submitLogRecords();
        database->synchronize(std::u16string(u"system"));
    } catch (const std::exception& e) {
        MBO_LOG(2, u"Excepcion %@", platform::u16(e.what()));
    }
}

}  // namespace app
