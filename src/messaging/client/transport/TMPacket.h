// TM messages: the byte format of every request and response of the TL session, the request builder with its
// streaming writer, the response reader and parser with its streaming payload reader, and the TL debug lines.
//
// Message, in order: header (version 3; total length of header and body, this field included; type byte: bit 7
// encrypted, bits 6-5 compression, bits 4-0 type; cookie; key), body (length; body key; sequence number; error
// code; user name; authentication kind and data; source and target address), payload (chunks, each a length and
// that many bytes, a length of 0 ends it). Numbers are TMUInt.h's. Encryption covers body and payload as one
// stream; the header is never encrypted.
//
// Everything read here is outside input: every length is bounded before anything is allocated for it, and a
// malformed message is a failure code, never a crash or an unbounded wait.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TMReadFunction.h"

struct TLSession;

inline constexpr UI8 kTMVersion = 3;
// Bounds of a response.
inline constexpr UI32 kTMMinTotalLength = 5;
inline constexpr UI32 kTMMaxTotalLength = 16384;  // exclusive
inline constexpr UI32 kTMMaxBodyLength = 16384;
inline constexpr UI32 kTMMaxCookie = 128;
inline constexpr UI32 kTMMaxHeaderKey = 4096;
inline constexpr UI32 kTMMaxBodyKey = 256;
inline constexpr UI32 kTMMaxUserName = 4096;
inline constexpr UI32 kTMMaxAuthData = 4096;
inline constexpr UI32 kTMMaxAddress = 6144;
// The largest payload chunk a response may announce; requests send at most kTMRequestChunk.
inline constexpr UI32 kTMMaxChunk = 16384;
inline constexpr UI32 kTMRequestChunk = 127;
inline constexpr size_t kTMLookAhead = 6;  // bytes read before parsing starts
inline constexpr size_t kTMSessionKeyLength = 20;

// Type byte.
inline constexpr UI8 kTMEncryptedBit = 0x80;
inline constexpr UI8 kTMTypeMask = 0x1F;
// Authentication kind byte.
inline constexpr UI8 kTMAuthEncryptedBit = 0x80;
inline constexpr UI8 kTMAuthFlagBit = 0x40;
inline constexpr UI8 kTMAuthKindMask = 0x3F;
inline constexpr UI8 kTMAuthKindServerFlag = 3;  // kind whose data's bit 0 is the server flag

// Message types.
inline constexpr UI8 kTMTypePublicKeyRequest = 1;
inline constexpr UI8 kTMTypePublicKeyResponse = 2;
inline constexpr UI8 kTMTypeRequest = 3;
inline constexpr UI8 kTMTypeSuccess8 = 8;
inline constexpr UI8 kTMTypeNoContinuation = 9;
inline constexpr UI8 kTMTypeErrorPacket = 18;
// The error-packet code by which the server asks the device to wipe its messaging data.
inline constexpr UI32 kTMErrorWipe = 43;
inline constexpr UI8 kTMTypeRequestKind1 = 30;
inline constexpr UI8 kTMTypeSuccess31 = 31;

// Parse codes (logged only).
inline constexpr I32 kTMParseCookie = 6;
inline constexpr I32 kTMParseGeneral = 7;
inline constexpr I32 kTMParseTotalLength = 16;
inline constexpr I32 kTMParseShortRead = 17;
inline constexpr I32 kTMParseNoMemory = 21;
inline constexpr I32 kTMParseHeaderKey = 22;
inline constexpr I32 kTMParseVersion = 23;
inline constexpr I32 kTMParseBodyLength = 24;
inline constexpr I32 kTMParseBody = 25;

struct TMPacket {
    UI8 version = kTMVersion;
    bool encrypted = false;
    UI8 type = 0;
    UI32 compression = 0;  // type-byte bits 6-5
    CryptBytes cookie;
    CryptBytes publicKey;   // request: the server's key for the header key
    CryptBytes headerKey;   // request: the request key; response: the header key as received
    CryptBytes bodyKey;
    UI32 sequenceNumber = 0;
    UI32 errorCode = 0;
    std::string userName;
    bool authEncrypted = false;
    bool authFlag = false;
    UI8 authKind = 0;
    CryptBytes authData;
    std::string sourceAddress;
    std::string targetAddress;
    UI32 totalLength = 0;
    CryptProvider* provider = nullptr;

    ~TMPacket();
};

[[nodiscard]] std::unique_ptr<TMPacket> CreateTMPacket(UI8 version, CryptProvider* provider);

// "ce", "palm", ... "iphone" (7) ... "android" (10); "" for any other index.
const char* TMDeviceTypeName(I32 index);
// Level 9 -> 0x60, 6 -> 0x40, 3 -> 0x20, else 0.
UI32 TMCompressionFlags(UI32 level);
// Types 1, 2, 3, 8, 9, 30, 31 give 0; any other its own value.
I32 GetTLStatusFromTMResp(UI8 type);

// Builds header and body of `packet` and returns the source that produces the whole request, the payload (read
// from `payload`, deflated when the packet asks for compression) included. 0, -1, -2 or -9.
[[nodiscard]] I32 BuildTMRequest(CryptContext context, TMPacket* packet, TMReadFunctionPtr payload,
                                 TMReadFunctionPtr* out);

// Rewrites a caller's address "scheme://path?query" as "tm://scheme/path?query" with the query in key order; with
// a session, the device query keys are added first (those the query lacks). 0, or -1 for a malformed address.
[[nodiscard]] I32 TMRewriteAddress(const std::string& address, const TLSession* session, std::string* out);
// A response address "tm://a/b?q" becomes "a://b?q"; any other address (also "tm://" without a path) stays.
std::string TMRestoreAddress(const std::string& address);

[[nodiscard]] I32 SendTMPublicKeyRequest(TLSession* session);
[[nodiscard]] I32 SendTMRequest(const char* path, TLSession* session, I32 reserved, I32 kind, const char* source,
                                const char* target, TMReadFunctionPtr payload);

// The parsing steps over any byte source (the channel, a test's bytes or a fuzz input).
struct TMParseContext {
    CryptContext context = nullptr;
    TMReadFunctionPtr reader;
    UI32 headerBytes = 0;  // bytes of the header consumed so far
    I32 parseCode = 0;
};
// Reads version and total length. 0, or -9 (parseCode tells why).
[[nodiscard]] I32 CreateTMParseContext(CryptContext context, TMReadFunctionPtr reader, TMPacket* packet,
                                       std::unique_ptr<TMParseContext>* out);
// Type byte, cookie and header key. 0 or -9.
[[nodiscard]] I32 ParseTMPublicHeader(TMParseContext* parse, TMPacket* packet);
// Body (decrypted with `key` when the message is encrypted) and the payload reader (inflating when compressed).
// The parse context is consumed either way. 0 or -9.
[[nodiscard]] I32 ParseTMPacket(std::unique_ptr<TMParseContext> parse, TMPacket* packet, const CryptBytes& key,
                                TMReadFunctionPtr* payloadReader);
void AbandonTMParseContext(std::unique_ptr<TMParseContext> parse);

// Reads and parses the session's response up to its payload (the rules of the session apply: continuation, the
// kept addresses, error packets). 0, -9, or -11 when the channel timed out before the look-ahead arrived.
[[nodiscard]] I32 ReadTMHeader(TLSession* session, std::unique_ptr<TMPacket>* packet, TMReadFunctionPtr* reader);

// The level the transport writes its debug lines at.
inline constexpr UI32 kTMDebugLevel = 4;

// Debug lines: twelve blanks and the text (at most 499 characters) to the sink at level 4.
void TMDebugPrintf(UI32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
