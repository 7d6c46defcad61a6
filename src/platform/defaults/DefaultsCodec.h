// The JSON forms of defaults values (internal to the defaults library, exposed for its tests and fuzz target).
//
// Tagged form (the user domain's file): every value is {"t": kind, "v": value} with the kinds "string", "bool",
// "int32", "int64", "float", "double", "data" (Base64), "date" (seconds since the reference date), "null",
// "array" (a list of tagged values) and "dict" (a list of [key, tagged value] pairs, in order). Texts are JSON
// strings, or lists of UTF-16 code units when they hold an unpaired surrogate. Non-finite numbers are the
// strings "nan", "inf" and "-inf".
//
// Plain form (the settings bundle file, written by people): strings, numbers (integers as int64, others as
// double), booleans, arrays and objects; null is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"

namespace platform::defaults_codec {

using Json = nlohmann::ordered_json;

// The user domain's file: {"format": 1, "values": {key: tagged value, ...}}. Keys must be valid UTF-16 and values
// storable (UserDefaults checks both when they are set).
std::string encodeDocument(const DictionaryBox& values);
// Reads a file's text into `out` (entries are added). Returns the empty text when all was read; otherwise what
// was wrong first, with every readable value still added.
std::string decodeDocument(std::string_view text, DictionaryBox& out);

// The tagged form, or std::nullopt when the object (or something inside it) is not a storable box.
std::optional<Json> encode(const Object* value);
// The object for a tagged value; nullptr with `error` set when the value is malformed.
ObjectPtr decode(const Json& value, std::string& error);
// The object for a plain value; nullptr for null and for nothing readable.
ObjectPtr decodePlain(const Json& value);

// A deep copy of arrays and dictionaries (other boxes are immutable and shared).
ObjectPtr copyValue(const ObjectPtr& value);

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Standard alphabet with padding; white space is not accepted. std::nullopt on malformed input.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace platform::defaults_codec
