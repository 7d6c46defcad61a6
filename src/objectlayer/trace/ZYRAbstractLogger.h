// ZYRAbstractLogger: the base of each data package's generated logger.
//
// It records a message when its level is at least logLevel (0 when made, so every level is recorded): the
// concrete logger's createRealLogRecord() makes a new record of its package (identifier, code, component), the base
// sets level, message (its secrets masked by platform::redact(), since records reach the server) and the current
// time and saves it. Exceptions of the save reach the caller unchanged.
//
// Threads: no lock of its own; logLevel is one atomic word, the records are saved under the package database's
// own locking, so a logger may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/trace/ZYRLogger.h"

namespace objectlayer {

class ZYRAbstractLogger : public ZYRLogger {
  public:
    ZYRAbstractLogger() = default;

    int32_t logLevel() const override { return logLevel_.load(std::memory_order_relaxed); }
    int32_t getLogLevel() const override { return logLevel(); }
    void setLogLevel(int32_t level) override { logLevel_.store(level, std::memory_order_relaxed); }

    // Whether a message of the level is recorded: level >= logLevel.
    bool isLogable(int32_t level) const;

    std::shared_ptr<ZYRLogRecord> createLogRecord(int32_t level, const std::optional<std::u16string>& message) override;
    void fatal(const std::optional<std::u16string>& message) override;
    void error(const std::optional<std::u16string>& message) override;
    void warn(const std::optional<std::u16string>& message) override;
    void info(const std::optional<std::u16string>& message) override;
    void debug(const std::optional<std::u16string>& message) override;
    void trace(const std::optional<std::u16string>& message) override;

  protected:
    // A new, unsaved record of the package with its identifier, request id, code and component filled in.
    virtual std::shared_ptr<ZYRLogRecord> createRealLogRecord() = 0;

  private:
    void logIfLogable(int32_t level, const std::optional<std::u16string>& message);

    std::atomic<int32_t> logLevel_{0};
};

}  // namespace objectlayer
