// ZYRApplicationAuxiliaryServices: the application object's services beside registration and connection, as one
// component that the application object owns and forwards to: call-trace records of its long operations, the
// registry of callable components that server messages name, the device-log upload request with its error
// mapping, and the library's version and build information.
//
// Threads: the component registry is guarded by its own mutex (the messaging threads read it, the application
// writes it); the rest runs on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Object;
}

namespace objectlayer {

class ZYRCFSCTraceRequest;
class ZYRE2ETraceService;

// A component that receives the server messages addressed to its name.
class ZYRCallableComponent {
  public:
    virtual ~ZYRCallableComponent() = default;
    virtual std::u16string name() const = 0;
    // The message envelope; true when the component accepted the message.
    virtual bool call(const std::shared_ptr<platform::Object>& envelope) = 0;
};

inline constexpr int32_t kAppErrNotRegistered = 14875;
inline constexpr int32_t kAppErrLogsNotEnabled = 3106;
inline constexpr int32_t kAppErrTooManyLogRequests = 3107;
inline constexpr int32_t kAppErrLogRequestFailed = 3108;
inline constexpr int32_t kAppErrNullStream = 14882;
inline constexpr int32_t kAppErrCustomizationDownload = 14883;

class ZYRApplicationAuxiliaryServices {
  public:
    static constexpr const char16_t* kProductVersion = u"2.3.5.369";
    static constexpr const char16_t* kSourceTime = u"03-June-2015.8:00:00";

    // `isRegistered` is the application object's registration test; `sendLogs` queues the messaging client's
    // log upload (raising MessagingClientException).
    ZYRApplicationAuxiliaryServices(std::function<bool()> isRegistered, std::function<void()> sendLogs);

    // A trace record of the application object's operation: a call record at trace level 1, a detail record
    // with "[timeout=N]" at level 2, none otherwise.
    static std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& operation,
                                                                        int32_t timeoutSeconds);
    // Ends the record (now, the context) and logs it; nothing without a record.
    static void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                   const std::optional<std::u16string>& context);

    // The process's end-to-end trace service (the same object on every call).
    static std::shared_ptr<ZYRE2ETraceService> getE2ETraceService();

    // Stores the component under its name (replacing one of the same name); nullptr is ignored.
    void registerCallableComponent(std::shared_ptr<ZYRCallableComponent> component);
    std::shared_ptr<ZYRCallableComponent> getCallableComponent(const std::u16string& name) const;

    // 14875 when not registered; otherwise queues the upload and maps its failures: 14802 stays 14802, 14903
    // becomes 3106, 14904 becomes 3107, anything else 3108 (ZYRApplicationRuntimeException, the failure as cause).
    void sendLogsToServer();

    static std::u16string productVersion() { return kProductVersion; }
    // The build information lines, as printBuildInfo() writes them to the system log.
    static std::u16string buildInfo();
    static void printBuildInfo();

  private:
    std::function<bool()> isRegistered_;
    std::function<void()> sendLogs_;
    mutable std::mutex componentsMutex_;
    std::map<std::u16string, std::shared_ptr<ZYRCallableComponent>> callableComponents_;  // under componentsMutex_
};

}  // namespace objectlayer
