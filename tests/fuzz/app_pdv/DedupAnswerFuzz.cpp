// The de-duplication service's answer, as the back end (or anything between it and the device) sends it. The
// input's first byte picks how it came (0: no answer, with a transport error when the byte's next bit is set; 1: a
// 200 answer; any other: that status), the rest is the body. Whatever the body, the outcome has a message for the
// user, a failure deletes nothing, and a success deletes only keys that were sent, each once, each named by the
// answer; the keys it names and that were not sent are kept apart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/pdv/PVControllerMultiSelect.h"
#include "objectlayer/util/MBOLogger.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

template <typename T>
bool unique(std::vector<T> items) {
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) == items.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const bool quiet = [] {
        objectlayer::MBOLogger::setSinkForTesting([](const std::u16string&) {});  // the answer's log lines
        return true;
    }();
    (void)quiet;
    const std::vector<std::u16string> sent = {u"0000100003", u"0000100004", u"0000100005"};
    const uint8_t how = data[0];
    const bool responded = (how & 0x7f) != 0;
    const int status = (how & 0x7f) == 1 ? 200 : 200 + (how & 0x7f);
    const std::u16string transport = (how & 0x80) != 0 ? u"Conexión rechazada" : u"";
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

    const app::dedup::Outcome out = app::dedup::readAnswer(status, responded, body, transport, sent);
    check(!out.message.empty());
    if (!out.success) {
        check(out.toDelete.empty());
        check(out.refused.empty());
        return 0;
    }
    check(responded && status == 200);
    check(unique(out.toDelete) && unique(out.refused));
    for (const auto& key : out.toDelete)
        check(std::find(sent.begin(), sent.end(), key) != sent.end());
    for (const auto& key : out.refused)
        check(std::find(sent.begin(), sent.end(), key) == sent.end());
    return 0;
}
