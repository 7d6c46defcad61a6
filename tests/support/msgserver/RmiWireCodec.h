// The server's side of the remote call format: decodes a request (header, names, handle, cookie, parameters) and
// encodes an answer (7-byte header, optional handle, parameters). Written from the parameter wire-format header
// alone; it never calls the client's encoder or decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One value of a recordset field: text (type 2) and byte (type 3) fields fill `text`, 32-bit integer (type 4) and
// unsigned 16-bit (type 7) fields `integer`.
struct RmiCell {
    bool null = false;
    int64_t integer = 0;
    std::string text;
};
struct RmiField {
    std::string name;
    uint8_t type = 4;  // QdFieldType: 2 (text) and 4 (32-bit integer) both ways; 3 (bytes) and 7 (u16) decoded only
    int32_t size = 0;
};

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
    // Type 14: the seven bytes in `bytes`. Type 11: the fields and the records.
    std::vector<RmiField> fields;
    std::vector<std::vector<RmiCell>> records;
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
    // Filled by the server from the packet that carried the call (the codec leaves them empty): the device id of
    // the session ("devid" of a fresh request, kept for its continuation), the user name, and whether the request
    // continued a session.
    std::string deviceId;
    std::string userName;
    bool continued = false;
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
// A date-time (type 14) from the full year, the month from 1 and the rest.
RmiParam rmiDateTime(const std::string& name, int year, int month, int day, int hour, int minute, int second,
                     uint8_t passType = 1);
// A recordset (type 11).
RmiParam rmiRecordset(const std::string& name, std::vector<RmiField> fields,
                      std::vector<std::vector<RmiCell>> records, uint8_t passType = 1);
// The error answer (type 108) with its five fields.
RmiResponse rmiErrorAnswer(int32_t code, int32_t native, const std::string& message, const std::string& detail,
                           const std::string& source);

}  // namespace testsupport
