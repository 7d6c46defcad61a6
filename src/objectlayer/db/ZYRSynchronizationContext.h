// What a synchronisation reports to the application: ZYRSynchronizationContext (the moment being reported, with
// the caller's context and the error of a failed run), ZYRSyncStatusInfo (one progress step with its counters) and
// the two synchronisation exceptions.
//
// Threads: a context is used by one synchronisation at a time and is not guarded. A progress record is made on the
// synchronising thread and may be handed to any thread; its numbers are atomics, its texts are not guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRSynchronizationContext : public platform::Object {
  public:
    // The moments of a synchronisation (0 is the value of a new context).
    enum Status : int32_t {
        SYNC_CONTEXT_STARTING = 1,
        SYNC_CONTEXT_RESUMING = 3,
        SYNC_CONTEXT_FINISHED = 4,
        SYNC_CONTEXT_FAILED = 5,
        SYNC_CONTEXT_UPLOAD_DONE = 6,
        SYNC_CONTEXT_REPLAY_COMPLETED = 7,
        SYNC_CONTEXT_SERVER_REQUESTED = 8,
        SYNC_CONTEXT_CANCELLED = 9,
        SYNC_CONTEXT_RESUME_PENDING = 10,
    };

    static std::shared_ptr<ZYRSynchronizationContext> getInstance() {
        return std::make_shared<ZYRSynchronizationContext>();
    }

    int32_t status() const { return status_; }
    void setStatus(int32_t status) { status_ = status; }
    const platform::ObjectPtr& userContext() const { return userContext_; }
    void setUserContext(platform::ObjectPtr context) { userContext_ = std::move(context); }
    // The error of a failed run, or nullptr; the pointer stays valid after the context changes.
    std::exception_ptr exception() const { return exception_; }
    void setException(std::exception_ptr exception) { exception_ = std::move(exception); }
    int32_t errorCode() const { return errorCode_; }
    void setErrorCode(int32_t code) { errorCode_ = code; }
    const std::optional<std::u16string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::u16string> message) { errorMessage_ = std::move(message); }

    // "[status=<n>;context=<context>" then ";errorCode=<n>" when not 0, ";errorMessage=<text>" when set, "]".
    std::u16string description() const override;

  private:
    int32_t status_ = 0;
    platform::ObjectPtr userContext_;
    std::exception_ptr exception_;
    int32_t errorCode_ = 0;
    std::optional<std::u16string> errorMessage_;
};

class ZYRSyncStatusInfo : public platform::Object {
  public:
    // Progress states; 14 carries error_code and error_string.
    enum State : int32_t {
        SYNC_STATE_NONE = 0,
        SYNC_STATE_STARTING = 1,
        SYNC_STATE_CONNECTING = 2,
        SYNC_STATE_SENDING_HEADER = 3,
        SYNC_STATE_SENDING_TABLE = 4,
        SYNC_STATE_SENDING_DATA = 5,
        SYNC_STATE_FINISHING_UPLOAD = 6,
        SYNC_STATE_RECEIVING_UPLOAD_ACK = 7,
        SYNC_STATE_RECEIVING_TABLE = 8,
        SYNC_STATE_RECEIVING_DATA = 9,
        SYNC_STATE_COMMITTING_DOWNLOAD = 10,
        SYNC_STATE_SENDING_DOWNLOAD_ACK = 11,
        SYNC_STATE_DISCONNECTING = 12,
        SYNC_STATE_DONE = 13,
        SYNC_STATE_ERROR = 14,
        SYNC_STATE_ROLLING_BACK_DOWNLOAD = 15,
        SYNC_STATE_UNKNOWN = 16,
        SYNC_STATE_STOP_REQUESTED = 999,  // written by a listener to stop the synchronisation
    };

    ZYRSyncStatusInfo() = default;
    ZYRSyncStatusInfo(int32_t state, std::optional<std::u16string> currentMBO, int64_t receivedBytes, int64_t sentBytes,
                      int32_t receivedDeletes, int32_t receivedInserts, int32_t receivedUpdates, int32_t sentDeletes,
                      int32_t sentInserts, int32_t sentUpdates);

    int32_t state() const { return state_.load(); }
    void setState(int32_t state) { state_.store(state); }
    const std::optional<std::u16string>& currentMBO() const { return currentMBO_; }
    void setCurrentMBO(std::optional<std::u16string> name) { currentMBO_ = std::move(name); }
    int64_t receivedBytes() const { return receivedBytes_.load(); }
    void setReceivedBytes(int64_t n) { receivedBytes_.store(n); }
    int64_t sentBytes() const { return sentBytes_.load(); }
    void setSentBytes(int64_t n) { sentBytes_.store(n); }
    int32_t receivedDeletes() const { return receivedDeletes_.load(); }
    void setReceivedDeletes(int32_t n) { receivedDeletes_.store(n); }
    int32_t receivedInserts() const { return receivedInserts_.load(); }
    void setReceivedInserts(int32_t n) { receivedInserts_.store(n); }
    int32_t receivedUpdates() const { return receivedUpdates_.load(); }
    void setReceivedUpdates(int32_t n) { receivedUpdates_.store(n); }
    int32_t sentDeletes() const { return sentDeletes_.load(); }
    void setSentDeletes(int32_t n) { sentDeletes_.store(n); }
    int32_t sentInserts() const { return sentInserts_.load(); }
    void setSentInserts(int32_t n) { sentInserts_.store(n); }
    int32_t sentUpdates() const { return sentUpdates_.load(); }
    void setSentUpdates(int32_t n) { sentUpdates_.store(n); }
    int32_t error_code() const { return errorCode_.load(); }
    void setError_code(int32_t code) { errorCode_.store(code); }
    const std::optional<std::u16string>& error_string() const { return errorString_; }
    void setError_string(std::optional<std::u16string> text) { errorString_ = std::move(text); }

  private:
    std::atomic<int32_t> state_{0};
    std::optional<std::u16string> currentMBO_;
    std::atomic<int64_t> receivedBytes_{0};
    std::atomic<int64_t> sentBytes_{0};
    std::atomic<int32_t> receivedDeletes_{0};
    std::atomic<int32_t> receivedInserts_{0};
    std::atomic<int32_t> receivedUpdates_{0};
    std::atomic<int32_t> sentDeletes_{0};
    std::atomic<int32_t> sentInserts_{0};
    std::atomic<int32_t> sentUpdates_{0};
    std::atomic<int32_t> errorCode_{0};
    std::optional<std::u16string> errorString_;
};

// An error of the synchronisation exchange.
class ZYRSynchronizeException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRSynchronizeException, ZYRPersistenceException, synchronizeException, std::nullopt)

    static ZYRSynchronizeException getInstance() { return ZYRSynchronizeException(); }
    static ZYRSynchronizeException newInstance() { return getInstance(); }
    // Code 0; message = the cause's reason.
    static ZYRSynchronizeException withCause(std::exception_ptr cause);
    static ZYRSynchronizeException withCauseAndMessage(std::exception_ptr cause, std::optional<std::u16string> message);
    static ZYRSynchronizeException withMessage(std::optional<std::u16string> message) {
        return ZYRSynchronizeException(0, std::move(message));
    }
    // "unexpected null value for '<name>'".
    static ZYRSynchronizeException forUnexpectedNull(std::u16string_view name);
};

// An operation needs data that exists only after a synchronisation.
class ZYRSynchronizeRequiredException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRSynchronizeRequiredException, ZYRPersistenceException, synchronizeRequiredException,
                                std::nullopt)

    static ZYRSynchronizeRequiredException getInstance() { return ZYRSynchronizeRequiredException(); }
    static ZYRSynchronizeRequiredException newInstance() { return getInstance(); }
};

}  // namespace objectlayer
