// The server's side of the remote call format: decodes a request (header, names, handle, cookie, parameters) and
// encodes an answer (7-byte header, optional handle, parameters). Written from the parameter wire-format header
// alone; it never calls the client's encoder or decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One parameter as the server sees it: scalar values as integers or text, binaries and stream chains as bytes.
struct RmiParam {
    uint8_t dataType = 12;
    uint8_t passType = 1;
    std::string name;
    int64_t integer = 0;         // integer and boolean types
    std::string text;            // types 0 and 26
    std::vector<uint8_t> bytes;  // types 6 (inline) and 25 (the chain joined)
    std::vector<size_t> chunks;  // type 25: the size of each chunk
    std::optional<uint32_t> cookie;  // type 6 in cookie form: the data stay with the server
    uint32_t cookieSize = 0;
};

struct RmiRequest {
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t headerLength = 0;
    uint16_t command = 0;
    uint16_t marker = 0;
    uint16_t codePage = 0;
    uint8_t paramCount = 0;
    std::string objectName;
    std::string methodName;
    std::optional<std::vector<uint8_t>> handle;
    std::optional<uint32_t> cookie;
    std::vector<RmiParam> params;
};

// Decodes a request body; nullopt and a reason on any mismatch (the parameters must fill the body exactly).
std::optional<RmiRequest> rmiDecodeRequest(const std::vector<uint8_t>& body, std::string* why);

struct RmiResponse {
    uint16_t type = 101;
    std::optional<std::vector<uint8_t>> handle;  // 16 bytes
    std::vector<RmiParam> params;
};
std::vector<uint8_t> rmiEncodeResponse(const RmiResponse& response);

// Shorthands for answer parameters.
RmiParam rmiInt32(const std::string& name, int32_t value, uint8_t passType = 0);
RmiParam rmiText(const std::string& name, const std::string& value, uint8_t passType = 0);
RmiParam rmiBinary(const std::string& name, std::vector<uint8_t> bytes, uint8_t passType = 0);
// A binary in cookie form: the device fetches its `size` bytes later by cookie.
RmiParam rmiCookieBinary(const std::string& name, uint32_t cookie, uint32_t size, uint8_t passType = 0);
// The error answer (type 108) with its five fields.
RmiResponse rmiErrorAnswer(int32_t code, int32_t native, const std::string& message, const std::string& detail,
                           const std::string& source);

}  // namespace testsupport
