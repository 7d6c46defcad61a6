#include "DeviceEvents.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/CqdParamList.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/frontend/ZYRDeviceLogRequests.h"
#include "platform/text/Utf.h"

namespace msgdevice {
namespace {

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(outputMutex());
    const std::string text = line + "\n";
    // Written in one call and unbuffered, so that a line is never split between two writers nor held back.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;  // standard output went away: nothing more to tell
        done += static_cast<size_t>(n);
    }
}

void ApplicationEvents::onRegistrationStatusChanged(int32_t status, int32_t code,
                                                    const std::optional<std::u16string>& message) {
    if (status != objectlayer::kRegistrationFailed)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = message && !message->empty() ? platform::u8(*message) : "error " + std::to_string(code);
    failureCode_ = code;
}

std::string ApplicationEvents::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

int32_t ApplicationEvents::failureCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failureCode_;
}

void SettingsEvents::onConfigurationChange(int32_t propertyId, const platform::ObjectPtr& /*value*/) {
    std::vector<int32_t> received;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (propertyId == PROP_CLIENT_TIMESTAMP) {
            inChangeSet_ = true;
            return;
        }
        if (!inChangeSet_)
            return;
        if (propertyId != PROP_SETTINGS_EXCHANGE_COMPLETE) {
            if (std::find(received_.begin(), received_.end(), propertyId) == received_.end())
                received_.push_back(propertyId);
            return;
        }
        inChangeSet_ = false;
        received.swap(received_);
    }
    // An exchange that changed nothing (the same settings again, at each connection) is no news. Only the ids and
    // names are told: a setting's value may be a secret.
    if (received.empty())
        return;
    std::string line = "settings received:";
    for (const int32_t id : received)
        line += " " + std::to_string(id) + " (" + platform::u8(objectlayer::configurationPropertyName(id)) + ")";
    say(line);
}

void ChannelEvents::onMessage(const std::shared_ptr<objectlayer::ZYRJsonMessage>& message) {
    // The object layer also hands every channel its local news (connection states, configuration changes, with
    // their values); only what the server pushed names its package.
    const auto& headers = message ? message->headers() : nullptr;
    if (!headers || !headers->containsKey(u"pkg"))
        return;
    const auto method = headers->getNullableString(u"method");
    std::string line = "message on channel " + package_ + ": method " + (method ? platform::u8(*method) : "-");
    if (const auto content = message->content())
        line += ", content " + platform::u8(content->description());
    say(line);
}

void DeviceObject::Run(const TCHAR* method, qd::CqdParamList& params) {
    // Only the names: a request's values may be credentials, which a terminal log must not show.
    std::string inputs;
    std::string outputs;
    for (UI32 i = 0; i < params.GetParamCount(); ++i) {
        const qd::CqdParam* param = params.GetParamByIndex(i);
        if (param == nullptr || param->getName().empty())
            continue;
        std::string& list =
            param->getPassType() == static_cast<qd::QD_PASSTYPE>(qd::wire::QdPassType::Out) ? outputs : inputs;
        list += (list.empty() ? "" : " ") + param->getName();
    }
    say(std::string("server request ") + kDeviceObjectName + "." + (method != nullptr ? method : "") +
        " (inputs: " + (inputs.empty() ? "none" : inputs) + "; outputs: " + (outputs.empty() ? "none" : outputs) +
        ") answered with success");
}

void tellOfLogRequests() {
    objectlayer::ZYRDeviceLogRequests::setChannelSource([] {
        auto channels = objectlayer::deviceLogChannels();
        std::string names;
        for (const auto& file : objectlayer::ZYRDeviceLogRequests::deviceLogFiles(channels)) {
            // The upload skips the missing and empty files.
            std::error_code ec;
            const std::filesystem::path path(platform::u8(file.path));
            if (std::filesystem::file_size(path, ec) > 0 && !ec)
                names += " " + path.filename().string();
        }
        say("log upload asked for by the server, sending:" + (names.empty() ? std::string(" no file") : names));
        return channels;
    });
}

}  // namespace msgdevice
