#pragma once
// The error record shared by every layer of one stream stack, and the allocator table the stack is built with.
//
// The first error set wins: once a code is set, later Set* calls leave code, system code and parameters alone until
// Clear(). Used by one thread at a time (the synchronising thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Memory functions of a stream stack plus the synchronisation's wait callback. The wait callback is called about
// once per second while a layer waits for the network; returning 0 cancels the wait (stream error 218).
struct CVStreamAllocator {
    void* (*alloc)(size_t) = nullptr;
    void* (*realloc)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
    int (*wait)(void* argument) = nullptr;
    void* waitArgument = nullptr;
};

// Fills the table with the process allocator's malloc, realloc and free and clears the wait callback.
void cvDefaultAllocatorInit(CVStreamAllocator* table);

// Stream error codes used across the layers.
enum : uint16_t {
    kCVStreamErrNotNumber = 2,
    kCVStreamErrNotBool = 4,
    kCVStreamErrNoMemory = 6,
    kCVStreamErrRead = 8,
    kCVStreamErrWrite = 9,
    kCVStreamErrNotTrusted = 24,
    kCVStreamErrTlsSettings = 34,
    kCVStreamErrIdentityImport = 35,
    kCVStreamErrFileRead = 41,
    kCVStreamErrCertificateData = 48,
    kCVStreamErrTrustEvaluation = 53,
    kCVStreamErrHttpVersion = 54,
    kCVStreamErrHostNotFound = 57,
    kCVStreamErrRefused = 63,
    kCVStreamErrPortRange = 74,
    kCVStreamErrHttpStatus = 86,
    kCVStreamErrCookie = 88,
    kCVStreamErrReadTimeout = 201,
    kCVStreamErrWriteTimeout = 202,
    kCVStreamErrServerAuthNoUser = 209,
    kCVStreamErrProxyAuthNoUser = 210,
    kCVStreamErrServerAuthFailed = 211,
    kCVStreamErrProxyAuthFailed = 212,
    kCVStreamErrPasswordNoUser = 213,
    kCVStreamErrUserNoPassword = 214,
    kCVStreamErrDigestAlgorithm = 215,
    kCVStreamErrHttpHeader = 216,
    kCVStreamErrDigestInfo = 217,
    kCVStreamErrCancelled = 218,
    kCVStreamErrControlChar = 219,
    kCVStreamErrInternal = 220,
    kCVStreamErrProviderFunction = 225,
    kCVStreamErrUnknownType = 226,
    kCVStreamErrNotAvailable = 227,
    kCVStreamErrServerRefused = 228,
    kCVStreamErrProtocol = 231,
    kCVStreamErrCompression = 232,
    kCVStreamErrRange = 233,
    kCVStreamErrProviderVersion = 248,
    kCVStreamErrE2eeKey = 263,
    kCVStreamErrE2eeKeyFile = 264,
    kCVStreamErrProviderInit = 266,
    kCVStreamErrIdentityPassword = 287,
    kCVStreamErrPlatform = 313,
};

class CVStreamError {
  public:
    static constexpr size_t kMaxParameters = 4;

    // Remembers the allocator table and clears the record.
    void Init(const CVStreamAllocator* allocator);
    // Clears both codes and every parameter.
    void Clear();

    // Each Set* returns true when it set the error, false when an earlier error stays.
    bool Set(uint16_t code, uint32_t systemCode = 0);
    bool SetWithNumber(uint16_t code, int64_t number, uint32_t systemCode = 0);
    bool SetWithText(uint16_t code, std::string_view text, uint32_t systemCode = 0);
    bool SetWithList(uint16_t code, int64_t a, int64_t b, int64_t c, int64_t d);

    bool IsSet() const { return code_ != 0; }
    uint16_t Code() const { return code_; }
    uint32_t SystemCode() const { return systemCode_; }
    const std::vector<std::string>& Parameters() const { return parameters_; }

    // Writes the parameters joined by "," into buffer, at most size - 1 characters and a NUL (nothing when size is
    // 0). Returns the length the whole text needs without the NUL.
    size_t FormatParameters(char* buffer, size_t size) const;

  private:
    const CVStreamAllocator* allocator_ = nullptr;
    uint16_t code_ = 0;
    uint32_t systemCode_ = 0;
    std::vector<std::string> parameters_;
};
