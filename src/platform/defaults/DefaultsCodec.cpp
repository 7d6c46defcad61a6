/*
 * Turns boxed values into JSON and back, either singly or as a whole document of named values.
 * Encoding runs through the recursive encodeAt and tagged decoding through decodeAt; the two must
 * agree on kind names and payload shapes, or stored values stop reading back. They give up on a
 * whole value when one part of it fails, while decodePlainAt leaves out the unreadable part and
 * goes on. No state is kept between calls: depth and error text travel as arguments.
 */
#include "platform/defaults/DefaultsCodec.h"

#include <cmath>
#include <limits>

#include "platform/crypto/Base64.h"
#include "platform/text/Utf.h"

namespace platform::defaults_codec {
namespace {

constexpr int kFormat = 1;
// Containers nested deeper than this are refused: the file is ours, but a damaged one must not overflow the stack.
constexpr int kMaxDepth = 64;

// UTF-8 cannot express an unpaired surrogate, so a failed conversion falls back to the raw code
// units: the letter a followed by 0xD800 becomes [97, 55296]. decodeText tells the two shapes
// apart by their JSON type.
Json encodeText(std::u16string_view text) {
    if (auto utf8 = utf16ToUtf8(text)) {
        return *utf8;
    }
    Json units = Json::array();
    for (char16_t c : text) {
        units.push_back(static_cast<unsigned>(c));
    }
    return units;
}

// One bad unit refuses the whole text: -1, 1.5 and 65536 all give std::nullopt. An empty list is
// valid and gives the empty text.
std::optional<std::u16string> decodeText(const Json& j) {
    if (j.is_string()) {
        return utf8ToUtf16(j.get_ref<const std::string&>());
    }
    if (!j.is_array()) {
        return std::nullopt;
    }
    std::u16string text;
    for (const auto& unit : j) {
        if (!unit.is_number_unsigned() || unit.get<std::uint64_t>() > 0xFFFF) {
            return std::nullopt;
        }
        text.push_back(static_cast<char16_t>(unit.get<std::uint64_t>()));
    }
    return text;
}

// JSON has no literal for these values, and the library would write them as null, which
// decodeDouble refuses.
Json encodeDouble(double d) {
    if (std::isnan(d)) {
        return "nan";
    }
    if (std::isinf(d)) {
        return d > 0 ? "inf" : "-inf";
    }
    return d;
}

// Any JSON number is taken, so a whole number such as 5 reads as 5.0. Of the strings, only the
// exact spellings encodeDouble writes are accepted.
std::optional<double> decodeDouble(const Json& j) {
    if (j.is_number()) {
        return j.get<double>();
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (s == "inf") {
            return std::numeric_limits<double>::infinity();
        }
        if (s == "-inf") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    return std::nullopt;
}

Json tagged(const char* kind, Json value) {
    return Json{{"t", kind}, {"v", std::move(value)}};
}

// The outermost value has depth 0, so depth 64 still passes and 65 is refused. A null pointer
// inside a container counts as not storable, unlike a NullBox, and like every other failure it
// makes the whole result std::nullopt.
std::optional<Json> encodeAt(const Object* value, int depth) {
    if (value == nullptr || depth > kMaxDepth) {
        return std::nullopt;
    }
    if (auto s = dynamic_cast<const StringBox*>(value)) {
        return tagged("string", encodeText(s->value()));
    }
    if (auto n = dynamic_cast<const NumberBox*>(value)) {
        switch (n->kind()) {
            case NumberBox::Kind::Bool:
                return tagged("bool", n->boolValue());
            case NumberBox::Kind::Int32:
                return tagged("int32", n->int32Value());
            case NumberBox::Kind::Int64:
                return tagged("int64", n->int64Value());
            case NumberBox::Kind::Float:
                // The float is written as its double value; decodeAt narrows it again when it sees
                // the "float" kind.
                return tagged("float", encodeDouble(n->doubleValue()));
            case NumberBox::Kind::Double:
                return tagged("double", encodeDouble(n->doubleValue()));
        }
        return std::nullopt;
    }
    if (auto d = dynamic_cast<const DataBox*>(value)) {
        return tagged("data", base64Encode(d->bytes()));
    }
    if (auto d = dynamic_cast<const DateBox*>(value)) {
        return tagged("date", encodeDouble(d->date().timeIntervalSinceReferenceDate()));
    }
    if (NullBox::isNull(value)) {
        return tagged("null", nullptr);
    }
    if (auto a = dynamic_cast<const ArrayBox*>(value)) {
        Json items = Json::array();
        for (const auto& item : a->items()) {
            auto encoded = encodeAt(item.get(), depth + 1);
            if (!encoded) {
                return std::nullopt;
            }
            items.push_back(std::move(*encoded));
        }
        return tagged("array", std::move(items));
    }
    if (auto d = dynamic_cast<const DictionaryBox*>(value)) {
        // Pairs are used instead of a JSON object because a key may itself need the list form of
        // encodeText, which cannot be an object's key. The key a with the value true becomes ["a",
        // {"t": "bool", "v": true}].
        Json entries = Json::array();
        for (const auto& [key, item] : d->entries()) {
            auto encoded = encodeAt(item.get(), depth + 1);
            if (!encoded) {
                return std::nullopt;
            }
            entries.push_back(Json::array({encodeText(key), std::move(*encoded)}));
        }
        return tagged("dict", std::move(entries));
    }
    return std::nullopt;
}

// Keeps the first message: a text already in error is not replaced. Returning nullptr lets
// decodeAt report and leave in one statement.
ObjectPtr fail(std::string& error, std::string message) {
    if (error.empty()) {
        error = std::move(message);
    }
    return nullptr;
}

// Each branch tests the kind together with the JSON type it needs, so a known kind with the wrong
// payload falls through to the last line. A failing element fails the container around it, and its
// message is passed up unchanged.
ObjectPtr decodeAt(const Json& j, std::string& error, int depth) {
    if (depth > kMaxDepth) {
        return fail(error, "values nested too deeply");
    }
    // The contains checks must come before the lookups, since operator[] on a const object has
    // undefined behaviour for a missing key.
    if (!j.is_object() || !j.contains("t") || !j["t"].is_string() || !j.contains("v")) {
        return fail(error, "value without its kind");
    }
    const std::string& kind = j["t"].get_ref<const std::string&>();
    const Json& v = j["v"];
    if (kind == "string") {
        if (auto text = decodeText(v)) {
            return box(std::move(*text));
        }
        return fail(error, "malformed text");
    }
    if (kind == "bool" && v.is_boolean()) {
        return box(v.get<bool>());
    }
    if (kind == "int32" && v.is_number_integer()) {
        // The parser holds non-negative integers as unsigned and negative ones as signed, so each
        // is compared in its own type. 3000000000 is above INT32_MAX, is not narrowed, and ends in
        // the error at the bottom.
        const bool inRange = v.is_number_unsigned()
                                 ? v.get<std::uint64_t>() <= INT32_MAX
                                 : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
        if (inRange) {
            return NumberBox::fromInt32(static_cast<std::int32_t>(v.get<std::int64_t>()));
        }
    }
    // 9223372036854775807 is the largest value accepted; one more would turn negative when read as
    // int64.
    if (kind == "int64" && v.is_number_integer() &&
        (!v.is_number_unsigned() || v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))) {
        return NumberBox::fromInt64(v.get<std::int64_t>());
    }
    if (kind == "float" || kind == "double" || kind == "date") {
        auto d = decodeDouble(v);
        if (!d) {
            return fail(error, "malformed number for " + kind);
        }
        if (kind == "float") {
            return NumberBox::fromFloat(static_cast<float>(*d));
        }
        if (kind == "double") {
            return NumberBox::fromDouble(*d);
        }
        return box(Date(*d));
    }
    if (kind == "data" && v.is_string()) {
        if (auto bytes = base64Decode(v.get_ref<const std::string&>())) {
            return box(std::move(*bytes));
        }
        return fail(error, "malformed Base64 data");
    }
    // The payload is not looked at, although "v" has to be present to get this far.
    if (kind == "null") {
        return NullBox::null();
    }
    if (kind == "array" && v.is_array()) {
        auto array = std::make_shared<ArrayBox>();
        for (const auto& item : v) {
            auto decoded = decodeAt(item, error, depth + 1);
            if (!decoded) {
                return nullptr;
            }
            array->push_back(std::move(decoded));
        }
        return array;
    }
    if (kind == "dict" && v.is_array()) {
        auto dict = std::make_shared<DictionaryBox>();
        for (const auto& entry : v) {
            if (!entry.is_array() || entry.size() != 2) {
                return fail(error, "malformed dictionary entry");
            }
            auto key = decodeText(entry[0]);
            if (!key) {
                return fail(error, "malformed dictionary key");
            }
            auto decoded = decodeAt(entry[1], error, depth + 1);
            if (!decoded) {
                return nullptr;
            }
            dict->set(std::move(*key), std::move(decoded));
        }
        return dict;
    }
    // Reached by unknown kinds and also by mismatches such as {"t": "bool", "v": 1}.
    return fail(error, "unknown or malformed value of kind \"" + kind + "\"");
}

// The box type follows from the JSON type alone. nullptr means "leave this out", so [1, null, 2]
// gives an array of two items, and a container beyond the depth limit disappears from its parent
// in the same way.
ObjectPtr decodePlainAt(const Json& j, int depth) {
    if (depth > kMaxDepth) {
        return nullptr;
    }
    switch (j.type()) {
        case Json::value_t::string:
            if (auto text = utf8ToUtf16(j.get_ref<const std::string&>())) {
                return box(std::move(*text));
            }
            return nullptr;
        case Json::value_t::boolean:
            return box(j.get<bool>());
        case Json::value_t::number_integer:
            return NumberBox::fromInt64(j.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            if (j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
                return NumberBox::fromInt64(j.get<std::int64_t>());
            }
            // Integers above INT64_MAX do not fit the int64 box, so they become doubles and may
            // lose their low digits.
            return NumberBox::fromDouble(j.get<double>());
        case Json::value_t::number_float:
            return NumberBox::fromDouble(j.get<double>());
        case Json::value_t::array: {
            auto array = std::make_shared<ArrayBox>();
            for (const auto& item : j) {
                if (auto decoded = decodePlainAt(item, depth + 1)) {
                    array->push_back(std::move(decoded));
                }
            }
            return array;
        }
        case Json::value_t::object: {
            auto dict = std::make_shared<DictionaryBox>();
            for (const auto& [key, item] : j.items()) {
                auto k = utf8ToUtf16(key);
                auto decoded = decodePlainAt(item, depth + 1);
                if (k && decoded) {
                    dict->set(std::move(*k), std::move(decoded));
                }
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

}  // namespace

std::optional<Json> encode(const Object* value) {
    return encodeAt(value, 0);
}

ObjectPtr decode(const Json& value, std::string& error) {
    return decodeAt(value, error, 0);
}

ObjectPtr decodePlain(const Json& value) {
    return decodePlainAt(value, 0);
}

// Entries whose key or value cannot be encoded are left out without a report, so callers must
// check them beforehand, as UserDefaults::setObject does.
std::string encodeDocument(const DictionaryBox& values) {
    Json encoded = Json::object();
    for (const auto& [key, value] : values.entries()) {
        auto k = utf16ToUtf8(key);
        auto v = encode(value.get());
        if (k && v) {
            encoded[*k] = std::move(*v);
        }
    }
    Json root{{"format", kFormat}, {"values", std::move(encoded)}};
    return root.dump(1, '\t');
}

std::string decodeDocument(std::string_view text, DictionaryBox& out) {
    // With exceptions turned off, a syntax error gives a discarded value to test for. Up to the
    // loop below, out is untouched.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return "not valid JSON";
    }
    if (!root.is_object() || !root.contains("values") || !root.at("values").is_object()) {
        return "no \"values\" object";
    }
    std::string error;
    for (const auto& [key, value] : root.at("values").items()) {
        auto k = utf8ToUtf16(key);
        // A fresh text for each value is needed because fail() does not replace a message that is
        // already there.
        std::string valueError;
        auto decoded = decode(value, valueError);
        if (k && decoded) {
            out.set(std::move(*k), std::move(decoded));
        } else if (error.empty()) {
            error = "value of \"" + key + "\": " + (k ? valueError : "key is not UTF-8");
        }
    }
    return error;
}

// Copies containers at every level and returns any other box, or a null pointer, as the same
// pointer. The recursion has no depth limit of its own; callers that store foreign values run
// encode first, which refuses those nested too deeply.
ObjectPtr copyValue(const ObjectPtr& value) {
    if (auto a = std::dynamic_pointer_cast<ArrayBox>(value)) {
        auto copy = std::make_shared<ArrayBox>();
        for (const auto& item : a->items()) {
            copy->push_back(copyValue(item));
        }
        return copy;
    }
    if (auto d = std::dynamic_pointer_cast<DictionaryBox>(value)) {
        auto copy = std::make_shared<DictionaryBox>();
        for (const auto& [key, item] : d->entries()) {
            copy->set(key, copyValue(item));
        }
        return copy;
    }
    return value;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    return crypto::base64Encode(bytes);
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    // Canonical form only: padding ends the text and the bits it drops are zero.
    crypto::Base64Decoded decoded =
        crypto::base64Decode(text, {.skipped = {}, .paddingEndsText = true, .canonical = true});
    if (!decoded.ok) {
        return std::nullopt;
    }
    return std::move(decoded.bytes);
}

}  // namespace platform::defaults_codec
