#include "support/msgserver/RmiWireCodec.h"

#include <cstring>

#include "messaging/common/ParamWireFormat.h"

namespace testsupport {
namespace {

using qd::wire::QdDataType;

constexpr size_t kRequestFixedBytes = 18;
constexpr size_t kHandleBytes = 16;

class Reader {
  public:
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}
    bool need(size_t n) const { return data_.size() - pos_ >= n; }
    bool u8(uint8_t& v) {
        if (!need(1))
            return false;
        v = data_[pos_++];
        return true;
    }
    bool be(size_t width, uint64_t& v) {
        if (!need(width))
            return false;
        v = 0;
        for (size_t i = 0; i < width; ++i)
            v = (v << 8) | data_[pos_++];
        return true;
    }
    bool raw(size_t n, std::string& out) {
        if (!need(n))
            return false;
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return true;
    }
    bool raw(size_t n, std::vector<uint8_t>& out) {
        if (!need(n))
            return false;
        out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == data_.size(); }

  private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

int64_t signExtend(uint64_t v, size_t width) {
    const unsigned bits = static_cast<unsigned>(width * 8);
    if (bits == 64)
        return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t{1} << (bits - 1);
    return static_cast<int64_t>((v ^ sign)) - static_cast<int64_t>(sign);
}

// Width and signedness of the fixed-size integer types; 0 for the others.
size_t integerWidth(uint8_t type, bool& isSigned) {
    isSigned = true;
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::Int8: return 1;
        case QdDataType::Bool: isSigned = false; return 1;
        case QdDataType::UInt8: isSigned = false; return 1;
        case QdDataType::Short: return 2;
        case QdDataType::UShort: isSigned = false; return 2;
        case QdDataType::Int32Type3:
        case QdDataType::Long: return 4;
        case QdDataType::UInt32Type9: isSigned = false; return 4;
        case QdDataType::Int64Type4:
        case QdDataType::Int64Type19: return 8;
        default: return 0;
    }
}

constexpr uint8_t kFieldBytes = 3;
constexpr uint8_t kFieldText = 2;
constexpr uint8_t kFieldInt32 = 4;
constexpr uint8_t kFieldUInt16 = 7;

bool decodedFieldType(uint8_t type) {
    return type == kFieldText || type == kFieldInt32 || type == kFieldBytes || type == kFieldUInt16;
}

// The value of a non-null cell in its field type's form.
bool readCellValue(Reader& in, uint8_t type, RmiCell& cell) {
    uint64_t v = 0;
    switch (type) {
        case kFieldText: return in.be(4, v) && v <= qd::wire::kMaxStringBytes && in.raw(v, cell.text);
        case kFieldBytes: return in.be(4, v) && v <= qd::wire::kMaxBinaryBytes && in.raw(v, cell.text);
        case kFieldUInt16:
            if (!in.be(2, v))
                return false;
            cell.integer = static_cast<int64_t>(v);
            return true;
        default:
            if (!in.be(4, v))
                return false;
            cell.integer = signExtend(v, 4);
            return true;
    }
}

bool readRecordset(Reader& in, RmiParam& p, std::string* why) {
    uint64_t count = 0;
    if (!in.be(2, count) || count > qd::wire::kMaxRecordsetFields) {
        *why = "bad field count of " + p.name;
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        RmiField field;
        uint8_t length = 0;
        uint64_t size = 0;
        if (!in.u8(length) || !in.raw(length, field.name) || !in.u8(field.type) || !in.be(4, size) ||
            !decodedFieldType(field.type)) {
            *why = "bad field of " + p.name;
            return false;
        }
        field.size = static_cast<int32_t>(signExtend(size, 4));
        p.fields.push_back(std::move(field));
    }
    uint64_t records = 0;
    if (!in.be(4, records) || records > qd::wire::kMaxRecordsetRecords) {
        *why = "bad record count of " + p.name;
        return false;
    }
    for (uint64_t r = 0; r < records; ++r) {
        std::vector<RmiCell> record;
        for (const RmiField& field : p.fields) {
            RmiCell cell;
            uint8_t null = 0;
            if (!in.u8(null) || null > 1) {
                *why = "bad null flag in " + p.name;
                return false;
            }
            cell.null = null == 1;
            if (!cell.null && !readCellValue(in, field.type, cell)) {
                *why = "short value in " + p.name;
                return false;
            }
            record.push_back(std::move(cell));
        }
        p.records.push_back(std::move(record));
    }
    return true;
}

bool readParam(Reader& in, RmiParam& p, std::string* why) {
    uint8_t nameLength = 0;
    if (!in.u8(p.dataType) || !in.u8(p.passType) || !in.u8(nameLength) || !in.raw(nameLength, p.name)) {
        *why = "short parameter head";
        return false;
    }
    bool isSigned = true;
    if (const size_t width = integerWidth(p.dataType, isSigned)) {
        uint64_t v = 0;
        if (!in.be(width, v)) {
            *why = "short integer of " + p.name;
            return false;
        }
        p.integer = isSigned ? signExtend(v, width) : static_cast<int64_t>(v);
        return true;
    }
    uint64_t length = 0;
    switch (static_cast<QdDataType>(p.dataType)) {
        case QdDataType::Empty: return true;
        case QdDataType::String:
        case QdDataType::FragmentRef:
            if (!in.be(4, length) || length > qd::wire::kMaxStringBytes || !in.raw(length, p.text)) {
                *why = "bad text of " + p.name;
                return false;
            }
            return true;
        case QdDataType::Binary: {
            uint8_t form = 0;
            if (!in.u8(form) || form != static_cast<uint8_t>(qd::wire::BinaryForm::Inline) || !in.be(4, length) ||
                length > qd::wire::kMaxBinaryBytes || !in.raw(length, p.bytes)) {
                *why = "bad binary of " + p.name;
                return false;
            }
            return true;
        }
        case QdDataType::D2sStream:
            for (;;) {
                if (!in.be(4, length) || length > qd::wire::kMaxStreamChunkBytes) {
                    *why = "bad chunk of " + p.name;
                    return false;
                }
                if (length == 0)
                    return true;
                if (p.bytes.size() + length > qd::wire::kMaxBinaryBytes || !in.raw(length, p.bytes)) {
                    *why = "short chunk of " + p.name;
                    return false;
                }
                p.chunks.push_back(length);
            }
        case QdDataType::Recordset: return readRecordset(in, p, why);
        case QdDataType::DateTime: {
            std::string seven;
            if (!in.raw(qd::wire::kDateTimeBytes, seven)) {
                *why = "short date of " + p.name;
                return false;
            }
            p.bytes.assign(seven.begin(), seven.end());
            return true;
        }
        default:
            *why = "data type not decoded here: " + std::to_string(p.dataType);
            return false;
    }
}

void putBe(std::vector<uint8_t>& out, uint64_t v, size_t width) {
    for (size_t i = width; i-- > 0;)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void writeParam(std::vector<uint8_t>& out, const RmiParam& p) {
    out.push_back(p.dataType);
    out.push_back(p.passType);
    out.push_back(static_cast<uint8_t>(p.name.size()));
    out.insert(out.end(), p.name.begin(), p.name.end());
    bool isSigned = true;
    if (const size_t width = integerWidth(p.dataType, isSigned)) {
        putBe(out, static_cast<uint64_t>(p.integer), width);
        return;
    }
    switch (static_cast<QdDataType>(p.dataType)) {
        case QdDataType::String:
        case QdDataType::FragmentRef:
            putBe(out, p.text.size(), 4);
            out.insert(out.end(), p.text.begin(), p.text.end());
            return;
        case QdDataType::Binary:
            if (p.cookie) {
                out.push_back(static_cast<uint8_t>(qd::wire::BinaryForm::Cookie));
                putBe(out, *p.cookie, 4);
                putBe(out, p.cookieSize, 4);
                return;
            }
            out.push_back(static_cast<uint8_t>(qd::wire::BinaryForm::Inline));
            putBe(out, p.bytes.size(), 4);
            out.insert(out.end(), p.bytes.begin(), p.bytes.end());
            return;
        case QdDataType::DateTime:
            out.insert(out.end(), p.bytes.begin(), p.bytes.end());
            return;
        case QdDataType::Recordset:
            putBe(out, p.fields.size(), 2);
            for (const RmiField& field : p.fields) {
                out.push_back(static_cast<uint8_t>(field.name.size()));
                out.insert(out.end(), field.name.begin(), field.name.end());
                out.push_back(field.type);
                putBe(out, static_cast<uint32_t>(field.size), 4);
            }
            putBe(out, p.records.size(), 4);
            for (const auto& record : p.records)
                for (size_t i = 0; i < p.fields.size(); ++i) {
                    const RmiCell& cell = record.at(i);
                    out.push_back(cell.null ? 1 : 0);
                    if (cell.null)
                        continue;
                    if (p.fields[i].type == 2) {
                        putBe(out, cell.text.size(), 4);
                        out.insert(out.end(), cell.text.begin(), cell.text.end());
                    } else {
                        putBe(out, static_cast<uint64_t>(cell.integer), 4);
                    }
                }
            return;
        default:
            return;  // empty
    }
}

}  // namespace

std::optional<RmiRequest> rmiDecodeRequest(const std::vector<uint8_t>& body, std::string* why) {
    std::string ignored;
    if (why == nullptr)
        why = &ignored;
    Reader in(body);
    RmiRequest r;
    uint64_t v = 0;
    uint8_t reserved = 0;
    uint8_t objectLength = 0;
    uint8_t methodLength = 0;
    if (!in.u8(r.kind) || !in.u8(reserved) || !in.u8(r.flags) || !in.be(2, v))
        return *why = "short header", std::nullopt;
    r.headerLength = static_cast<uint16_t>(v);
    if (!in.be(2, v))
        return *why = "short header", std::nullopt;
    r.command = static_cast<uint16_t>(v);
    if (!in.be(4, v) || !in.be(2, v))
        return *why = "short header", std::nullopt;
    r.marker = static_cast<uint16_t>(v);
    if (!in.be(2, v))
        return *why = "short header", std::nullopt;
    r.codePage = static_cast<uint16_t>(v);
    if (!in.u8(r.paramCount) || !in.u8(objectLength) || !in.u8(methodLength) ||
        !in.raw(objectLength, r.objectName) || !in.raw(methodLength, r.methodName))
        return *why = "short names", std::nullopt;
    size_t expectedLength = kRequestFixedBytes + objectLength + methodLength;
    if (r.flags & 1u) {
        std::vector<uint8_t> handle;
        if (!in.raw(kHandleBytes, handle))
            return *why = "short handle", std::nullopt;
        r.handle = handle;
        expectedLength += kHandleBytes;
    }
    if (r.flags & 2u) {
        if (!in.be(4, v))
            return *why = "short cookie", std::nullopt;
        r.cookie = static_cast<uint32_t>(v);
        expectedLength += 4;
    }
    if (r.headerLength != expectedLength)
        return *why = "header length " + std::to_string(r.headerLength), std::nullopt;
    while (!in.atEnd()) {
        RmiParam p;
        if (!readParam(in, p, why))
            return std::nullopt;
        r.params.push_back(std::move(p));
    }
    return r;
}

std::vector<uint8_t> rmiEncodeResponse(const RmiResponse& response) {
    std::vector<uint8_t> out;
    out.push_back(0);  // header byte, not read by the client
    out.push_back(response.handle ? 1 : 0);
    putBe(out, 0, 2);
    putBe(out, response.type, 2);
    out.push_back(static_cast<uint8_t>(response.params.size()));
    if (response.handle)
        out.insert(out.end(), response.handle->begin(), response.handle->end());
    for (const RmiParam& p : response.params)
        writeParam(out, p);
    return out;
}

RmiParam rmiInt32(const std::string& name, int32_t value, uint8_t passType) {
    RmiParam p;
    p.dataType = static_cast<uint8_t>(QdDataType::Int32Type3);
    p.passType = passType;
    p.name = name;
    p.integer = value;
    return p;
}

RmiParam rmiText(const std::string& name, const std::string& value, uint8_t passType) {
    RmiParam p;
    p.dataType = static_cast<uint8_t>(QdDataType::String);
    p.passType = passType;
    p.name = name;
    p.text = value;
    return p;
}

RmiParam rmiBinary(const std::string& name, std::vector<uint8_t> bytes, uint8_t passType) {
    RmiParam p;
    p.dataType = static_cast<uint8_t>(QdDataType::Binary);
    p.passType = passType;
    p.name = name;
    p.bytes = std::move(bytes);
    return p;
}

RmiParam rmiCookieBinary(const std::string& name, uint32_t cookie, uint32_t size, uint8_t passType) {
    RmiParam p = rmiBinary(name, {}, passType);
    p.cookie = cookie;
    p.cookieSize = size;
    return p;
}

RmiResponse rmiErrorAnswer(int32_t code, int32_t native, const std::string& message, const std::string& detail,
                           const std::string& source) {
    RmiResponse r;
    r.type = 108;
    r.params = {rmiInt32("EC", code), rmiInt32("NEC", native), rmiText("MSG", message), rmiText("DET", detail),
                rmiText("SRC", source)};
    return r;
}

RmiParam rmiDateTime(const std::string& name, int year, int month, int day, int hour, int minute, int second,
                     uint8_t passType) {
    RmiParam p;
    p.dataType = static_cast<uint8_t>(QdDataType::DateTime);
    p.passType = passType;
    p.name = name;
    const int fromBase = year - 1900;
    p.bytes = {static_cast<uint8_t>(fromBase >> 8), static_cast<uint8_t>(fromBase), static_cast<uint8_t>(month - 1),
               static_cast<uint8_t>(day), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
               static_cast<uint8_t>(second)};
    return p;
}

RmiParam rmiRecordset(const std::string& name, std::vector<RmiField> fields,
                      std::vector<std::vector<RmiCell>> records, uint8_t passType) {
    RmiParam p;
    p.dataType = static_cast<uint8_t>(QdDataType::Recordset);
    p.passType = passType;
    p.name = name;
    p.fields = std::move(fields);
    p.records = std::move(records);
    return p;
}

}  // namespace testsupport
