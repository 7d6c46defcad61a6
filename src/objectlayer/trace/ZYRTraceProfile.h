// ZYRTraceProfile: what the SQL and message trace reads of a connection or synchronisation profile.
//
// ZYRConnectionProfile (objectlayer/db) implements it; the trace depends only on this interface, so that the
// profile may itself use the call trace. Keys read: "enableTrace", "withPayload" (boolean texts), "traceFile" (full
// path), "maxTraceFileSize" (bytes).
// Threads: as the implementation (profiles are written at start-up and read afterwards from any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace objectlayer {

class ZYRTraceProfile {
  public:
    virtual ~ZYRTraceProfile() = default;

    // Fills the trace settings once per profile; later calls do nothing. Never throws.
    virtual void initTrace() = 0;
    // The setting's text; throws ZYRPersistenceException (code 0) when it is missing.
    virtual std::u16string getString(std::u16string_view key) const = 0;
    // The default when the setting is absent; otherwise true only for "true" ignoring case.
    virtual bool getBooleanWithDefault(std::u16string_view key, bool defaultValue) const = 0;
    // The default when the setting is absent; otherwise its text read as a 32-bit integer.
    virtual int32_t getIntWithDefault(std::u16string_view key, int32_t defaultValue) const = 0;
    // The synchronisation profile whose settings govern the message forms, or nullptr.
    virtual std::shared_ptr<ZYRTraceProfile> syncTraceProfile() const = 0;
};

}  // namespace objectlayer
