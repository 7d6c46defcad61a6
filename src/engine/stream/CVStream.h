#pragma once
// One layer of a synchronisation stream stack. Every layer talks to the one below it (none for the socket at the
// bottom) and shares the stack's CVStreamError and allocator table. Nothing throws: operations return -1 or false
// and leave the reason in the shared error record, and every layer does nothing once that record is set.
//
// Life of a stack: Open (each layer reads its parameters, then opens the one below), Connect, Write/Read/EndRequest
// any number of times, Disconnect, Close, destruction (a layer owns and destroys the one below it).
//
// Threads: a stack is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/stream/CVStreamError.h"
#include "engine/stream/CVStreamParams.h"

// Option numbers of SetOption and GetOption.
enum : int {
    kCVOptTlsOff = 3,  // value non-zero: TLS on, zero: off (3 and 4 act alike)
    kCVOptTlsOn = 4,
    kCVOptProviderEnv = 5,
    kCVOptProviderStream = 6,
    kCVOptProviderConnection = 7,
    kCVOptProviderError = 8,
    kCVOptTimeout = 9,        // network time-out in seconds
    kCVOptRelayCookies = 11,  // extra: a relay-cookie text for the HTTP layer
};
enum : int {
    kCVGetOwnKeepAlive = 0,  // 1 when a layer sends its own keep-alives
    kCVGetLastActivity = 1,  // seconds (steady clock) of the last network activity
    kCVGetRelayCookies = 2,  // GetTextOption: the HTTP layer's relay-cookie text
};

class CVStream {
  public:
    CVStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator, void* owner);
    virtual ~CVStream();
    CVStream(const CVStream&) = delete;
    CVStream& operator=(const CVStream&) = delete;

    // Reads this layer's parameters, then opens the lower layer with the same list. False on any parameter error.
    virtual bool Open(CVStreamParams& params);
    // Closes the lower layer and frees this layer's buffers.
    virtual void Close();
    // Connects the lower layer, then does this layer's own start-up.
    virtual bool Connect();
    // Ends this layer's connection state, then disconnects the lower layer.
    virtual bool Disconnect();
    // Bytes accepted (at least one), or -1.
    virtual ptrdiff_t Write(const void* data, size_t n);
    // Bytes read, 0 at the end of the data, or -1.
    virtual ptrdiff_t Read(void* buffer, size_t n);
    // The caller finished a message; flag 1 asks to deliver it and make the answer readable.
    virtual bool EndRequest(int flag);
    // Handled where a layer knows the option, else passed down. False when the error record is set.
    virtual bool SetOption(int layer, int option, int64_t value, const void* extra);
    // Answered where known, else passed down; 0 when nobody knows the option.
    virtual int64_t GetOption(int layer, int option);
    // Text-valued options (kCVGetRelayCookies); nullopt when nobody knows the option.
    virtual std::optional<std::string> GetTextOption(int layer, int option);
    // Sends the layer's own keep-alive; 0 when it has none, -1 on failure.
    virtual int KeepAlive();

    // Write until n bytes are written: n, or -1.
    ptrdiff_t WriteFully(const void* data, size_t n);
    // Read until n bytes are read or the data ends: the bytes read, or -1.
    ptrdiff_t ReadFully(void* buffer, size_t n);

    CVStream* Lower() const { return lower_.get(); }
    CVStreamError* Error() const { return error_; }
    const CVStreamAllocator* Allocator() const { return allocator_; }
    bool BadParameters() const { return badParameters_; }

  protected:
    // A missing parameter leaves out unchanged and is not an error. A malformed value sets stream error 2 (number)
    // or 4 (boolean) with the text and marks the parameters bad; the result is then false.
    bool GetIntParameter(CVStreamParams& params, const char* name, int64_t& out);
    bool GetBoolParameter(CVStreamParams& params, const char* name, bool& out);
    bool GetTextParameter(CVStreamParams& params, const char* name, std::string& out);
    // Each layer's open names its log parameter; the hook does nothing, so the parameter is not read.
    void LogHook(const char* logParameterName, const char* typeName) const;

    bool Failed() const { return error_->IsSet(); }

    // Reads the 7-byte head of a negotiation answer from the lower layer: length, record id, a byte, type.
    // On success *type is the answer's type and *rest the bytes that follow the head; otherwise the stream
    // error is set (read error 7 for a short head, protocol error for a foreign record) and false returned.
    bool ReadAnswerHead(uint16_t recordId, uint16_t* type, size_t* rest);
    // Reads and drops n bytes of the lower layer; a short read sets read error with the chunk size.
    bool SkipLowerBytes(size_t n);

    std::unique_ptr<CVStream> lower_;
    CVStreamError* error_;
    const CVStreamAllocator* allocator_;
    void* owner_;
    bool badParameters_ = false;
};

// Marks a layer as inside its own read or write; a second entry sets stream error 220 with 1003.
class CVReentryGuard {
  public:
    CVReentryGuard(bool& flag, CVStreamError* error) : flag_(flag) {
        if (flag_) {
            error->SetWithNumber(kCVStreamErrInternal, 1003);
            entered_ = false;
        } else {
            flag_ = true;
            entered_ = true;
        }
    }
    ~CVReentryGuard() {
        if (entered_)
            flag_ = false;
    }
    bool entered() const { return entered_; }

  private:
    bool& flag_;
    bool entered_;
};

// Little-endian helpers for the framed records of the synchronisation protocol.
inline void cvPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void cvPutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t cvGetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t cvGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
