#include "objectlayer/persistence/ZYRJsonRecordWriter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRJsonBigValues.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kEntity = u"entity";
constexpr std::u16string_view kPendingChange = u"pendingChange";
constexpr std::u16string_view kOperationAttribute = u"cvpOperation";
constexpr std::u16string_view kOperationLobs = u"cvpOperationLobs";

// Closes a handle opened for reading: close() on the way out of a completed write (its failure is raised), a
// quiet close when the write itself failed (the first failure is the one reported).
class ReadGuard {
  public:
    explicit ReadGuard(ZYRBigStream& handle) : handle_(handle) { handle_.openForRead(); }
    ~ReadGuard() {
        if (open_) {
            try {
                handle_.close();
            } catch (...) {
                // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
            }
        }
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    void close() {
        open_ = false;
        handle_.close();
    }

  private:
    ZYRBigStream& handle_;
    bool open_ = true;
};

bool attributeNamed(const ZYRBigData& handle, std::u16string_view name) {
    return handle.attributeName() && *handle.attributeName() == name;
}

void appendUnicodeEscape(std::u16string& out, char16_t unit) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

// The escape of keys and of the record's own pieces: 32 to 127 stay as they are (but for the quote and the
// backslash), the five control characters with short escapes get them, every other code unit is \uXXXX.
void appendEscaped(std::u16string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        switch (c) {
            case u'\b':
                out += u"\\b";
                continue;
            case u'\f':
                out += u"\\f";
                continue;
            case u'\n':
                out += u"\\n";
                continue;
            case u'\r':
                out += u"\\r";
                continue;
            case u'\t':
                out += u"\\t";
                continue;
            case u'\\':
                out += u"\\\\";
                continue;
            case u'"':
                out += u"\\\"";
                continue;
            default:
                break;
        }
        if (c >= 32 && c <= 127)
            out += c;
        else
            appendUnicodeEscape(out, c);
    }
}

}  // namespace

ZYRJsonRecordWriter::ZYRJsonRecordWriter(std::shared_ptr<ZYRDatabaseDelegate> dbDelegate)
    : dbDelegate_(std::move(dbDelegate)) {}

void ZYRJsonRecordWriter::writeRecord(ZYRTextSink& sink, const std::shared_ptr<ZYRJsonObject>& entity, bool old) {
    auto record = ZYRJsonObject::getInstance();
    record->add(std::u16string(kEntity), entity);
    writeWithEscape(sink, u"{");
    writeQuoted(sink, kEntity);
    writeWithEscape(sink, u":");
    write(sink, record, old);
    writeWithEscape(sink, u"}");
}

void ZYRJsonRecordWriter::write(ZYRTextSink& sink, const platform::ObjectPtr& value, bool old) {
    if (auto* binary = dynamic_cast<ZYRBigBinary*>(value.get())) {
        writeBinary(sink, *binary, old);
        return;
    }
    if (auto* text = dynamic_cast<ZYRBigString*>(value.get())) {
        writeString(sink, *text, old);
        return;
    }
    if (const auto* object = dynamic_cast<const ZYRJsonObject*>(value.get())) {
        writeObject(sink, *object, old);
        return;
    }
    sink.write(ZYRJsonWriter::write(value));
}

void ZYRJsonRecordWriter::writeObject(ZYRTextSink& sink, const ZYRJsonObject& json, bool old) {
    const ZYRJsonObject* target = &json;
    if (json.containsKey(kEntity))
        target = dynamic_cast<const ZYRJsonObject*>(json.item(kEntity).get());
    writeWithEscape(sink, u"{");
    if (!target) {
        writeWithEscape(sink, u"}");
        return;
    }
    bool first = true;
    const auto member = [&](std::u16string_view key) {
        if (!first)
            writeWithEscape(sink, u",");
        first = false;
        writeQuoted(sink, key);
        writeWithEscape(sink, u":");
    };
    const auto* change = dynamic_cast<const ZYRJsonString*>(target->item(kPendingChange).get());
    const bool isDelete = change && change->value() == u"D";

    using Member = ZYRJsonObject::Member;
    std::vector<const Member*> arrays;
    std::vector<const Member*> large;
    for (const Member& m : target->members()) {
        const platform::Object* value = m.second.get();
        if (dynamic_cast<const ZYRJsonArray*>(value)) {
            arrays.push_back(&m);
        } else if (dynamic_cast<const ZYRJsonBigString*>(value) || dynamic_cast<const ZYRJsonBigBinary*>(value)) {
            large.push_back(&m);
        } else {
            member(m.first);
            write(sink, m.second, old);
        }
    }
    for (const Member* m : arrays) {
        member(m->first);
        writeWithEscape(sink, u"[");
        const auto& elements = static_cast<const ZYRJsonArray&>(*m->second).array()->items();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                writeWithEscape(sink, u",");
            write(sink, elements[i], ZYRAbstractEntityRBS::checkIsCreateOperation(elements[i], dbDelegate_));
        }
        writeWithEscape(sink, u"]");
    }
    for (const Member* m : large) {
        if (const auto* text = dynamic_cast<const ZYRJsonBigString*>(m->second.get())) {
            // A delete carries its operation record and nothing else of its large values.
            if (isDelete && !(text->value() && attributeNamed(*text->value(), kOperationAttribute)))
                continue;
            member(m->first);
            write(sink, text->value(), old);
        } else if (!isDelete) {
            member(m->first);
            write(sink, static_cast<const ZYRJsonBigBinary&>(*m->second).value(), old);
        }
    }
    writeWithEscape(sink, u"}");
}

void ZYRJsonRecordWriter::writeBinary(ZYRTextSink& sink, ZYRBigBinary& handle, bool old) {
    if (handle.isNull(old)) {
        sink.write(u"null");
        return;
    }
    ReadGuard open(handle);
    int64_t remaining = handle.length();
    sink.write(u"\"");
    // Whole pieces only: Base64 of pieces that are multiples of 3 bytes joins into the Base64 of the whole, so a
    // short read is topped up before the piece is encoded.
    std::vector<uint8_t> piece;
    piece.reserve(std::min<int64_t>(std::max<int64_t>(remaining, 0), kPieceSize));
    while (remaining > 0) {
        const int64_t wanted = std::min<int64_t>(remaining, static_cast<int64_t>(kPieceSize - piece.size()));
        const auto bytes = handle.read(wanted);
        if (!bytes || bytes->empty())
            break;  // the value ended before its length
        piece.insert(piece.end(), bytes->begin(), bytes->end());
        remaining -= static_cast<int64_t>(bytes->size());
        if (piece.size() == kPieceSize) {
            sink.write(ZYRBase64Encoding::encode(piece));
            piece.clear();
        }
    }
    if (!piece.empty())
        sink.write(ZYRBase64Encoding::encode(piece));
    sink.write(u"\"");
    open.close();
}

void ZYRJsonRecordWriter::writeString(ZYRTextSink& sink, ZYRBigString& handle, bool old) {
    if (attributeNamed(handle, kOperationLobs) || handle.isNull(old)) {
        sink.write(u"null");
        return;
    }
    ReadGuard open(handle);
    int64_t remaining = handle.length();
    sink.write(u"\"");
    while (remaining > 0) {
        const auto text = handle.read(std::min<int64_t>(remaining, kPieceSize));
        if (!text || text->empty())
            break;  // the value ended before its length
        sink.write(ZYRStringUtil::toJsonEscapedString(*text));
        remaining -= static_cast<int64_t>(text->size());
    }
    open.close();
    sink.write(u"\"");
}

void ZYRJsonRecordWriter::writeQuoted(ZYRTextSink& sink, std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    out += u'"';
    appendEscaped(out, text);
    out += u'"';
    sink.write(out);
}

void ZYRJsonRecordWriter::writeWithEscape(ZYRTextSink& sink, std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    sink.write(out);
}

void ZYRJsonRecordWriter::writeUnicodeEscape(ZYRTextSink& sink, char16_t unit) {
    std::u16string out;
    appendUnicodeEscape(out, unit);
    sink.write(out);
}

}  // namespace objectlayer
