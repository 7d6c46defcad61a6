#include "messaging/common/CqdRecordset.h"

#include <cstring>

#include "messaging/common/LastError.h"

namespace qd {

namespace {

constexpr I32 kErrNoFields = 3951;
constexpr I32 kErrFieldName = 3949;
constexpr uint64_t kMaxRecordsetCells = 1u << 22;  // records x fields of one table read from a stream

I32 failWith(I32 code, const char* detail = nullptr) {
    QD_SET_LAST_ERR(code, detail, 0, nullptr);
    return code;
}

bool validFieldType(uint8_t type) {
    return type >= 1 && type <= 9;
}

// The parameter data type whose form a field type's value takes (Bytes is handled apart).
uint8_t scalarTypeOf(QDFieldType type) {
    using D = wire::QdDataType;
    switch (type) {
        case QDFieldType::Bool:
            return static_cast<uint8_t>(D::Bool);
        case QDFieldType::Text:
            return static_cast<uint8_t>(D::String);
        case QDFieldType::Int32:
            return static_cast<uint8_t>(D::Int32Type3);
        case QDFieldType::Int16:
            return static_cast<uint8_t>(D::Short);
        case QDFieldType::Double:
            return static_cast<uint8_t>(D::Double);
        case QDFieldType::UInt16:
            return static_cast<uint8_t>(D::UShort);
        case QDFieldType::Int64:
            return static_cast<uint8_t>(D::Int64Type4);
        case QDFieldType::DateTime:
            return static_cast<uint8_t>(D::DateTime);
        default:
            return static_cast<uint8_t>(D::String);
    }
}

}  // namespace

int CqdRecordset::fieldIndex(const TCHAR* name) const {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

I32 CqdRecordset::AddField(const TCHAR* name, QDFieldType type, I32 size) {
    if (created_ || open_)
        return failWith(kErrRecordsetState);
    if (name == nullptr || *name == '\0' || std::strlen(name) > 255)
        return failWith(kErrFieldName);
    if (!validFieldType(static_cast<uint8_t>(type)) || fields_.size() >= wire::kMaxRecordsetFields)
        return failWith(kErrFieldType);
    fields_.push_back(Field{name, type, size});
    return ERR_Success;
}

I32 CqdRecordset::CreateTempTable() {
    if (fields_.empty())
        return failWith(kErrNoFields);
    created_ = true;
    return ERR_Success;
}

I32 CqdRecordset::Open() {
    if (!created_)
        return failWith(kErrTableNotOpen);
    open_ = true;
    current_ = 0;
    return ERR_Success;
}

I32 CqdRecordset::AddNew() {
    if (!open_)
        return failWith(kErrTableNotOpen);
    pending_.emplace(fields_.size());
    return ERR_Success;
}

I32 CqdRecordset::setValue(const TCHAR* field, QDFieldType expected, WireScalar value) {
    if (!pending_)
        return failWith(kErrRecordsetState);
    int index = fieldIndex(field);
    if (index < 0)
        return failWith(kErrFieldNotFound, field);
    QDFieldType type = fields_[static_cast<size_t>(index)].type;
    bool integerField = type == QDFieldType::Int32 || type == QDFieldType::Int16 || type == QDFieldType::UInt16 ||
                        type == QDFieldType::Int64 || type == QDFieldType::Bool;
    bool integerValue = expected == QDFieldType::Int32 || expected == QDFieldType::UInt16;
    if (type != expected && !(integerField && integerValue))
        return failWith(kErrFieldType);
    (*pending_)[static_cast<size_t>(index)] = std::move(value);
    return ERR_Success;
}

I32 CqdRecordset::SetLong(const TCHAR* field, I32 value) {
    return setValue(field, QDFieldType::Int32, int64_t{value});
}
I32 CqdRecordset::SetUShort(const TCHAR* field, UI16 value) {
    return setValue(field, QDFieldType::UInt16, int64_t{value});
}
I32 CqdRecordset::SetString(const TCHAR* field, const TCHAR* value) {
    return setValue(field, QDFieldType::Text, std::string(value ? value : ""));
}
I32 CqdRecordset::SetBinary(const TCHAR* field, const void* bytes, I32 size, I32, bool) {
    if (size < 0 || (size > 0 && bytes == nullptr))
        return failWith(kErrFieldType);
    const char* begin = static_cast<const char*>(bytes);
    return setValue(field, QDFieldType::Bytes, std::string(begin, begin + size));
}

I32 CqdRecordset::Update() {
    if (!pending_)
        return failWith(kErrRecordsetState);
    rows_.push_back(std::move(*pending_));
    pending_.reset();
    return ERR_Success;
}

I32 CqdRecordset::MoveFirst() {
    current_ = 0;
    return rows_.empty() ? failWith(kErrRecordPosition) : ERR_Success;
}

I32 CqdRecordset::MoveNext() {
    if (current_ >= rows_.size())
        return failWith(kErrRecordPosition);
    ++current_;
    return ERR_Success;
}

I32 CqdRecordset::GetLong(const TCHAR* field) const {
    int index = fieldIndex(field);
    if (index < 0 || IsEOF())
        return 0;
    const Value& value = rows_[current_][static_cast<size_t>(index)];
    const int64_t* v = value ? std::get_if<int64_t>(&*value) : nullptr;
    return v ? static_cast<I32>(*v) : 0;
}

I32 CqdRecordset::GetString(const TCHAR* field, CqdString& out) const {
    int index = fieldIndex(field);
    if (index < 0)
        return failWith(kErrFieldNotFound, field);
    if (IsEOF())
        return failWith(kErrRecordPosition);
    const Value& value = rows_[current_][static_cast<size_t>(index)];
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    out = CqdString(text ? *text : std::string());
    return ERR_Success;
}

bool CqdRecordset::operator==(const CqdRecordset& other) const {
    if (fields_.size() != other.fields_.size() || rows_ != other.rows_)
        return false;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name != other.fields_[i].name || fields_[i].type != other.fields_[i].type ||
            fields_[i].size != other.fields_[i].size)
            return false;
    return true;
}

I32 CqdRecordset::WriteTo(CqdStreamWrapper& out) const {
    if (I32 rc = out.WriteU16(static_cast<UI16>(fields_.size())); rc != ERR_Success)
        return rc;
    for (const Field& field : fields_) {
        I32 rc = out.WriteU8(static_cast<UI8>(field.name.size()));
        if (rc == ERR_Success)
            rc = out.WriteRaw(field.name.data(), static_cast<I32>(field.name.size()));
        if (rc == ERR_Success)
            rc = out.WriteU8(static_cast<UI8>(field.type));
        if (rc == ERR_Success)
            rc = out.WriteU32(static_cast<UI32>(field.size));
        if (rc != ERR_Success)
            return rc;
    }
    if (I32 rc = out.WriteU32(static_cast<UI32>(rows_.size())); rc != ERR_Success)
        return rc;
    for (const auto& row : rows_) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            const Value& value = row[i];
            if (I32 rc = out.WriteU8(value ? 0 : 1); rc != ERR_Success)
                return rc;
            if (!value)
                continue;
            I32 rc = ERR_Success;
            if (fields_[i].type == QDFieldType::Bytes) {
                const std::string* bytes = std::get_if<std::string>(&*value);
                rc = bytes ? writeLengthPrefixed(out, *bytes) : failWith(kErrFieldType);
            } else {
                rc = writeScalar(out, scalarTypeOf(fields_[i].type), *value);
            }
            if (rc != ERR_Success)
                return rc;
        }
    }
    return ERR_Success;
}

I32 CqdRecordset::ReadFrom(CqdStreamWrapper& in, CqdRecordset& table) {
    CqdRecordset result;
    UI16 fieldCount = 0;
    if (I32 rc = in.ReadU16(&fieldCount); rc != ERR_Success)
        return rc;
    if (fieldCount > wire::kMaxRecordsetFields)
        return failWith(kErrParamTooLarge, "Recordset field count exceeds maximum.");
    for (UI16 f = 0; f < fieldCount; ++f) {
        UI8 nameLength = 0;
        char name[256] = {};
        UI8 type = 0;
        UI32 size = 0;
        I32 rc = in.ReadU8(&nameLength);
        if (rc == ERR_Success)
            rc = in.ReadRaw(name, nameLength);
        if (rc == ERR_Success)
            rc = in.ReadU8(&type);
        if (rc == ERR_Success)
            rc = in.ReadU32(&size);
        if (rc != ERR_Success)
            return rc;
        if (!validFieldType(type))
            return failWith(kErrFieldType);
        result.fields_.push_back(
            Field{std::string(name, nameLength), static_cast<QDFieldType>(type), static_cast<I32>(size)});
    }
    UI32 recordCount = 0;
    if (I32 rc = in.ReadU32(&recordCount); rc != ERR_Success)
        return rc;
    if (recordCount > wire::kMaxRecordsetRecords || uint64_t{recordCount} * fieldCount > kMaxRecordsetCells)
        return failWith(kErrParamTooLarge, "Recordset record count exceeds maximum.");
    if (fieldCount == 0 && recordCount > 0)
        return failWith(kErrStreamTruncated, "Recordset records without fields.");
    // Each record costs at least one byte per field: a count larger than what remains is refused up front.
    if (uint64_t{recordCount} * fieldCount > in.remaining())
        return failWith(kErrStreamTruncated);
    for (UI32 r = 0; r < recordCount; ++r) {
        std::vector<Value> row(fieldCount);
        for (UI16 f = 0; f < fieldCount; ++f) {
            UI8 isNull = 0;
            if (I32 rc = in.ReadU8(&isNull); rc != ERR_Success)
                return rc;
            if (isNull > 1)
                return failWith(kErrStreamTruncated, "Invalid null flag in a recordset.");
            if (isNull)
                continue;
            QDFieldType type = result.fields_[f].type;
            WireScalar value;
            I32 rc = ERR_Success;
            if (type == QDFieldType::Bytes) {
                std::string bytes;
                rc = readLengthPrefixed(in, wire::kMaxBinaryBytes, bytes);
                value = std::move(bytes);
            } else {
                rc = readScalar(in, scalarTypeOf(type), value);
            }
            if (rc != ERR_Success)
                return rc;
            row[f] = std::move(value);
        }
        result.rows_.push_back(std::move(row));
    }
    result.created_ = result.open_ = !result.fields_.empty();
    table = std::move(result);
    return ERR_Success;
}

}  // namespace qd
