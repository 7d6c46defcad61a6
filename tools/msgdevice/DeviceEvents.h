// What msgdevice tells of its device's life, one line per event on standard output: the registration, the
// settings the server pushes (their property ids only: a setting may be a secret), the messages pushed to a package
// channel, the server's requests (answered with a plain success) and its requests for the logs.
//
// Threads: the events come from the messaging threads and the main queue; every line is written whole.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/client/CqdcaObject.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace msgdevice {

// Writes one line to standard output at once (the reader may be a pipe that waits for it).
void say(const std::string& line);

// The settings exchange: a change set of the server is announced as its time stamp (the client time stamp), then
// its properties one by one, then the "exchange complete" announcement, which the line of the settings received
// waits for. What the device writes itself (its connection settings, its model, its version) is announced the same
// way, outside a change set, and is not what it received.
class SettingsEvents final : public objectlayer::ConfigurationChangeListenerDelegate {
  public:
    void onConfigurationChange(int32_t propertyId, const platform::ObjectPtr& value) override;

  private:
    std::mutex mutex_;
    bool inChangeSet_ = false;       // guarded by mutex_
    std::vector<int32_t> received_;  // guarded by mutex_
};

// The registration's failure, kept for the sentence the program ends with.
class ApplicationEvents final : public objectlayer::ZYRApplicationCallback {
  public:
    void onRegistrationStatusChanged(int32_t status, int32_t code,
                                     const std::optional<std::u16string>& message) override;
    // The reason of the last failed registration ("" when none failed), and its code (0 when none failed).
    std::string failure() const;
    int32_t failureCode() const;

  private:
    mutable std::mutex mutex_;
    std::string failure_;      // guarded by mutex_
    int32_t failureCode_ = 0;  // guarded by mutex_
};

// The listener of one package channel.
class ChannelEvents final : public objectlayer::ZYRMessageListener {
  public:
    explicit ChannelEvents(std::string package) : package_(std::move(package)) {}
    void onMessage(const std::shared_ptr<objectlayer::ZYRJsonMessage>& message) override;

  private:
    const std::string package_;
};

// The device object that the server's requests name: every method answers with success, its outputs as sent.
inline constexpr const char* kDeviceObjectName = "MsgDevice";

class DeviceObject final : public qd::CqdcaObject {
  public:
    DeviceObject() : CqdcaObject(kDeviceObjectName) {}
    void Run(const TCHAR* method, qd::CqdParamList& params) override;
};

// Has the object layer's answer to the server's request for the logs tell of it: the request, and the files that
// go up (the upload itself is the object layer's own).
void tellOfLogRequests();

}  // namespace msgdevice
