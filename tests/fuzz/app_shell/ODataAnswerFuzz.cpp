// The back end's OData answers, as the gateway (or anything between it and the device) sends them: the bottle
// parametrisation and the action priority. The input's first byte picks the service, the rest is the body of a
// 200 answer. Whatever the body, what the answer stored survives a write and a reopen of the defaults, and the
// priority's GUID is kept only as hexadecimal digits (the menu pane puts it into a URL).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "support/httpserver/TempDir.h"

namespace fs = std::filesystem;

namespace {

fs::path defaultsFile() {
    static const testsupport::TempDir dir("odata-fuzz");
    return dir.path() / "defaults.json";
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool isHexDigits(const std::u16string& text) {
    for (char16_t c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    namespace keys = app::online_keys;
    const bool priority = (data[0] & 1) != 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::error_code ec;
    fs::remove(defaultsFile(), ec);

    platform::MainQueue::setMainThread();
    static const bool quiet = [] {
        objectlayer::MBOLogger::setSinkForTesting([](const std::u16string&) {});  // the answers' log lines
        return true;
    }();
    (void)quiet;
    platform::NotificationCenter center;
    auto defaults = std::make_unique<platform::UserDefaults>(defaultsFile());
    app::AppContext context;
    context.defaults = defaults.get();
    context.notifications = &center;
    {
        app::ScopedAppContext scoped(context);
        if (priority) {
            auto op = app::GetPrioridadesAccionOp::create();
            op->handleAnswer(200, body);
        } else {
            app::GetParametrizacionBotellaOp::handleAnswer(200, body);
        }
        platform::MainQueue::runUntilIdle();
    }
    if (const auto guid = defaults->stringForKey(keys::kPriorityGuid))
        check(isHexDigits(*guid));
    check(!defaults->synchronize());
    const auto stored = defaults->dictionaryRepresentation();
    defaults = std::make_unique<platform::UserDefaults>(defaultsFile());
    check(defaults->loadError().empty());
    check(defaults->dictionaryRepresentation()->isEqual(*stored));
    return 0;
}
