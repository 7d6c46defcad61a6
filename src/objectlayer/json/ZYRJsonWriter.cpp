#include "objectlayer/json/ZYRJsonWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonValue.h"

namespace objectlayer {

namespace {

// How many values ahead a container's writing asks for the value it will write.
constexpr std::size_t kAhead = 2;

// Asks for the first two cache lines of a value: its type, and a string's or a number's text, which lies past the
// object's header. Only a hint: nothing is read, whatever the address.
void prefetch(const platform::Object* value) {
    const auto address = reinterpret_cast<std::uintptr_t>(value);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
    __builtin_prefetch(reinterpret_cast<const void*>(address + 64));
}

// Code units a container's text has room for before it first grows.
constexpr std::size_t kFirstContainerCapacity = 256;

bool needsEscape(char16_t c) {
    // One unsigned comparison for the range U+0020..U+007E.
    return static_cast<char16_t>(c - 0x20) > 0x7e - 0x20 || c == u'"' || c == u'\\';
}

// Writes into the string's own storage through a cursor: one room check per token instead of one per code unit
// (std::u16string's += checks and may grow at every character). The string is sized ahead by at least what this
// sink has written so far (so its room doubles, and a short append to a long text fills only a little room), and
// cut to what was written when the sink is done.
class Sink {
  public:
    explicit Sink(std::u16string& out) : out_(out), base_(out.size()) {
        out_.resize(base_ + kFirstRoom);
        pos_ = out_.data() + base_;
        end_ = out_.data() + out_.size();
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() { out_.resize(static_cast<std::size_t>(pos_ - out_.data())); }

    // Room for n more code units.
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - pos_) < n)
            grow(n);
    }
    void put(char16_t c) { *pos_++ = c; }
    void put(const char16_t* text, std::size_t n) {
        // Most names and values are short: a loop copies them cheaper than a call to memcpy.
        if (n <= 16) {
            for (std::size_t i = 0; i < n; ++i)
                pos_[i] = text[i];
        } else {
            std::memcpy(pos_, text, n * sizeof(char16_t));
        }
        pos_ += n;
    }
    template <std::size_t N>
    void literal(const char16_t (&text)[N]) {
        room(N - 1);
        put(text, N - 1);
    }
    void text(std::u16string_view text) {
        room(text.size());
        put(text.data(), text.size());
    }

    void quoted(std::u16string_view text);
    void value(const platform::Object* value);

  private:
    static constexpr std::size_t kFirstRoom = 64;

    // Out of line, so that the room check stays a compare on the writing path.
    [[gnu::noinline]] void grow(std::size_t n) {
        const std::size_t used = static_cast<std::size_t>(pos_ - out_.data());
        out_.resize(used + std::max(n, used - base_ + kFirstRoom));
        pos_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::u16string& out_;
    std::size_t base_;
    char16_t* pos_ = nullptr;
    char16_t* end_ = nullptr;
};

void Sink::quoted(std::u16string_view text) {
    const std::size_t n = text.size();
    room(n + 2);
    put(u'"');
    std::size_t i = 0;
    // Before each run there is room for the rest of the text and the closing quote.
    while (i < n) {
        const std::size_t start = i;
        while (i < n && !needsEscape(text[i]))
            ++i;
        put(text.data() + start, i - start);
        if (i == n)
            break;
        const char16_t c = text[i++];
        // An escape takes up to six units where the character took one.
        room(n - i + 7);
        put(u'\\');
        switch (c) {
            case u'"':
                put(u'"');
                break;
            case u'\\':
                put(u'\\');
                break;
            case 8:
                put(u'b');
                break;
            case 12:
                put(u'f');
                break;
            case 10:
                put(u'n');
                break;
            case 13:
                put(u'r');
                break;
            case 9:
                put(u't');
                break;
            default: {
                static constexpr char16_t kHex[] = u"0123456789abcdef";
                put(u'u');
                put(kHex[(c >> 12) & 15]);
                put(kHex[(c >> 8) & 15]);
                put(kHex[(c >> 4) & 15]);
                put(kHex[c & 15]);
            }
        }
    }
    put(u'"');
}

void Sink::value(const platform::Object* value) {
    switch (ZYRJsonValue::kindOf(value)) {
        case ZYRJsonValue::Kind::Null:
            literal(u"null");
            return;
        case ZYRJsonValue::Kind::String:
            quoted(static_cast<const ZYRJsonString*>(value)->value());
            return;
        case ZYRJsonValue::Kind::Number:
            text(static_cast<const ZYRJsonNumber*>(value)->value());
            return;
        case ZYRJsonValue::Kind::Boolean:
            if (static_cast<const ZYRJsonBoolean*>(value)->value())
                literal(u"true");
            else
                literal(u"false");
            return;
        case ZYRJsonValue::Kind::Object: {
            room(1);
            put(u'{');
            const auto members = static_cast<const ZYRJsonObject*>(value)->members();
            for (std::size_t i = 0; i < members.size(); ++i) {
                // The values lie apart on the heap: asking early for the next one overlaps its load with this one's
                // writing.
                if (i + kAhead < members.size())
                    prefetch(members[i + kAhead].second.get());
                if (i > 0) {
                    room(1);
                    put(u',');
                }
                quoted(members[i].first);
                room(1);
                put(u':');
                this->value(members[i].second.get());
            }
            room(1);
            put(u'}');
            return;
        }
        case ZYRJsonValue::Kind::Array: {
            room(1);
            put(u'[');
            const std::vector<platform::ObjectPtr>& items = static_cast<const ZYRJsonArray*>(value)->array()->items();
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i + kAhead < items.size())
                    prefetch(items[i + kAhead].get());
                if (i > 0) {
                    room(1);
                    put(u',');
                }
                this->value(items[i].get());
            }
            room(1);
            put(u']');
            return;
        }
        case ZYRJsonValue::Kind::Other:
            text(value->description());
            return;
    }
}

}  // namespace

std::u16string ZYRJsonWriter::write(const platform::Object* value) {
    std::u16string out;
    // A container's text starts with room for a message header, so that a small one is written without growing
    // the buffer several times over; a large one doubles from there.
    const ZYRJsonValue::Kind kind = ZYRJsonValue::kindOf(value);
    if (kind == ZYRJsonValue::Kind::Object || kind == ZYRJsonValue::Kind::Array)
        out.reserve(kFirstContainerCapacity);
    appendTo(out, value);
    return out;
}

void ZYRJsonWriter::appendQuoted(std::u16string& out, std::u16string_view text) {
    Sink sink(out);
    sink.quoted(text);
}

void ZYRJsonWriter::appendTo(std::u16string& out, const platform::Object* value) {
    Sink sink(out);
    sink.value(value);
}

}  // namespace objectlayer
