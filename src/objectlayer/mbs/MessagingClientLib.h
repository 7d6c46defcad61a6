// MessagingClientLib: the application-facing object of the messaging client, one per process.
//
// The object layer reaches the messaging client only through this interface: the call trace writes its entries
// into the client's debug log, the connection profile reads the server's trace settings and registers its trace
// files for upload. The messaging front end implements the interface and installs its object with install() once
// the application has set the client up; until then getInstance() answers nullptr and callers carry on without a
// client. Tests install a recording fake.
//
// Threads: getInstance(), install() and the registration check may be called from any thread at any time; they
// share one mutex that is never held while the client or the check runs. Implementations must accept calls from
// any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace objectlayer {

class RequestListenerDelegate;

class MessagingClientLib {
  public:
    // Configuration properties read by the object layer.
    static constexpr int32_t kServerTraceLevelProperty = 1302;  // an integer: the trace level the server pushes
    static constexpr int32_t kTraceFileSizeProperty = 1303;     // an integer: trace file size limit in kilobytes

    virtual ~MessagingClientLib() = default;

    // The installed client, or nullptr while none is installed. Never throws.
    static std::shared_ptr<MessagingClientLib> getInstance();
    // Installs the process's client (nullptr uninstalls it) and returns the one installed before, or nullptr.
    static std::shared_ptr<MessagingClientLib> install(std::shared_ptr<MessagingClientLib> client);

    // Whether the application is registered with the server. The application object installs the check; until
    // then, and when the check throws, the answer is false.
    static bool isApplicationRegistered();
    // Installs the check (an empty function removes it).
    static void setRegistrationCheck(std::function<bool()> check);

    // The current value of a configuration property: a number box (boolean or integer) or a string box, by the
    // property's kind. Throws a ZYRBaseException-derived exception when the client cannot read it.
    virtual platform::ObjectPtr getConfigProperty(int32_t propertyId) = 0;
    // Adds a file to the files the client uploads when the server asks for the device's logs. Throws when either
    // argument is absent.
    virtual void addTraceFileForUpload(const std::optional<std::u16string>& folder,
                                       const std::optional<std::u16string>& fileName) = 0;
    // Hands one line to the client's debug log, which keeps it when its log is on and the level is not above the
    // log's configured level (1 is the most important). Reports nothing, throws nothing.
    virtual void log(const std::u16string& text, int32_t level) = 0;
    // Appends a listener of the HTTP communication manager's requests (repeats are kept; nothing removes one).
    virtual void addRequestListener(std::shared_ptr<RequestListenerDelegate> listener) = 0;
    // The application id the client was set up with.
    virtual std::optional<std::u16string> getAppID() = 0;
    // The device id: the platform device id, with "__" and the suffix when a suffix is set.
    virtual std::u16string getDeviceID() = 0;
    // Header or cookie name to its values, in the caller's order.
    using HttpValueLists = std::vector<std::pair<std::u16string, std::vector<std::u16string>>>;
    // The headers every later request of the messaging transport carries (replacing the ones given before; none
    // when absent) and cookies for its next request (merged into those still pending). Does nothing by default.
    virtual void setHttpHeaders(const std::optional<HttpValueLists>& /*headers*/,
                                const std::optional<HttpValueLists>& /*cookies*/) {}
    // The relay's cookies for the host and path, name to value, in the client's order; none by default.
    virtual std::vector<std::pair<std::u16string, std::u16string>> getCookiesByHost(const std::u16string& /*host*/,
                                                                                   const std::u16string& /*path*/) {
        return {};
    }
};

}  // namespace objectlayer
