// Application settings as the server pushes them (configuration properties 8 to 12 and the security files'
// texts) applied to a package database's synchronisation profile: host, port, protocol, stream parameters, URL
// suffix, domain, trusted certificates and the end-to-end key. The input is split at NUL bytes into the pushed
// values in that order (a missing piece is absent); the first byte's bits turn end-to-end encryption on and mark
// some of the profile's values as the application's own. Any values must give a profile that reads and builds
// its synchronisation text, never a crash; values the application set stay, a port is a number or absent, the
// protocol one of the two, a URL suffix carries its "url_suffix=".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/sync/ZYRSyncStreamParameters.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace {

using namespace objectlayer;

class PushedSettings final : public ZYRApplicationSettings {
  public:
    std::optional<std::u16string> getStringFromSettings(std::u16string_view name) const override {
        const auto it = values.find(std::u16string(name));
        return it == values.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    bool getBooleanProperty(int32_t id) const override { return id == kE2eeEnabledProperty && e2ee; }
    std::optional<std::u16string> getStringProperty(int32_t id) const override {
        return id == kE2eeTypeProperty ? e2eeType : std::nullopt;
    }
    std::optional<std::u16string> domainName() const override { return domain; }

    std::map<std::u16string, std::u16string> values;
    bool e2ee = false;
    std::optional<std::u16string> e2eeType;
    std::optional<std::u16string> domain;
};

class Application final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return u"APPDOMAIN"; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return settings; }
    std::shared_ptr<PushedSettings> settings = std::make_shared<PushedSettings>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    static const std::shared_ptr<Application> application = [] {
        auto a = std::make_shared<Application>();
        ZYRApplication::install(a);
        return a;
    }();
    const uint8_t flags = data[0];
    std::vector<std::optional<std::u16string>> pieces;
    {
        const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
        size_t at = 0;
        while (at <= rest.size() && pieces.size() < 9) {
            const size_t end = std::min(rest.find('\0', at), rest.size());
            pieces.emplace_back(platform::u16(rest.substr(at, end - at)));
            at = end + 1;
        }
    }
    pieces.resize(9);
    static const char16_t* const kNames[] = {u"SyncServerHost",         u"SyncServerPort",
                                             u"SyncServerProtocol",     u"SyncServerStreamParams",
                                             u"SyncServerUrlSuffix",    u"SyncTrustedCertificates",
                                             u"SyncE2EEEncryptionKey"};
    PushedSettings& pushed = *application->settings;
    pushed.values.clear();
    for (size_t i = 0; i < 7; ++i)
        if (pieces[i])
            pushed.values[kNames[i]] = *pieces[i];
    pushed.e2ee = (flags & 1) != 0;
    pushed.e2eeType = pieces[7];
    pushed.domain = pieces[8];

    auto profile = ZYRConnectionProfile::getInstance();
    if (flags & 2)
        profile->setServerName(u"mine.host");
    if (flags & 4)
        profile->setPortNumber(2481);
    if (flags & 8)
        profile->setDomainName(u"MINE");
    profile->applyPropertiesFromApplication();

    if ((flags & 2) && profile->getStringWithDefault(u"qzHost", u"") != u"mine.host")
        std::abort();
    if ((flags & 4) && profile->getPortNumber() != 2481)
        std::abort();
    if ((flags & 8) && profile->getDomainName() != u"MINE")
        std::abort();
    if (const auto port = profile->item(u"qzPort"); port && profile->getPortNumber() == 0)
        std::abort();
    if (const auto type = profile->item(u"qzStreamType"); type && *type != u"http" && *type != u"https")
        std::abort();
    if (const auto suffix = profile->item(u"qzUrlSuffix");
        suffix && !(suffix->size() >= 11 && platform::equalsIgnoringCase(suffix->substr(0, 11), u"url_suffix=")))
        std::abort();
    (void)profile->getNetworkStreamParams();
    (void)profile->description();
    objectlayer::sync_stream::StreamParameterInputs inputs;
    inputs.serverName = profile->getStringWithDefault(u"qzHost", u"");
    inputs.port = profile->getPortNumber();
    const auto built = objectlayer::sync_stream::buildStreamParameters(*profile, inputs);
    (void)objectlayer::sync_stream::maskedStreamParameters(built.text);
    return 0;
}
