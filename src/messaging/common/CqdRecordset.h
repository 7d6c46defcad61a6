// qd::CqdRecordset: a small table carried as a request parameter (data type 11). Fields are defined while the
// table is inactive; CreateTempTable and Open make it usable; AddNew starts a record, the setters fill it and
// Update appends it. Reading walks the records with MoveFirst / MoveNext / IsEOF. One thread at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "messaging/common/CqdString.h"
#include "messaging/common/ParamCodec.h"
#include "messaging/common/ParamWireFormat.h"

namespace qd {

using QDFieldType = wire::QdFieldType;

class CqdRecordset {
  public:
    struct Field {
        std::string name;
        QDFieldType type = QDFieldType::Int32;
        I32 size = 0;
    };
    using Value = std::optional<WireScalar>;  // nullopt is a null field; bytes are held as a std::string

    CqdRecordset() = default;

    // Only while inactive: 0, or 3950 (state), 3949 (no name), 3502 (field type).
    I32 AddField(const TCHAR* name, QDFieldType type, I32 size);
    // 0, or 3951 without fields.
    I32 CreateTempTable();
    I32 Open();
    bool IsOpen() const { return open_; }

    // Starts a new record (all fields null) that Update appends.
    I32 AddNew();
    I32 SetLong(const TCHAR* field, I32 value);
    I32 SetUShort(const TCHAR* field, UI16 value);
    I32 SetString(const TCHAR* field, const TCHAR* value);
    I32 SetBinary(const TCHAR* field, const void* bytes, I32 size, I32 offset = 0, bool last = true);
    I32 Update();

    I32 MoveFirst();
    I32 MoveNext();
    bool IsEOF() const { return current_ >= rows_.size(); }
    // 0 for a null field (or no current record).
    I32 GetLong(const TCHAR* field) const;
    // The empty text for a null field.
    I32 GetString(const TCHAR* field, CqdString& out) const;

    const std::vector<Field>& fields() const { return fields_; }
    size_t recordCount() const { return rows_.size(); }
    const std::vector<Value>& record(size_t index) const { return rows_[index]; }

    bool operator==(const CqdRecordset& other) const;

    // The wire form of data type 11.
    [[nodiscard]] I32 WriteTo(CqdStreamWrapper& out) const;
    [[nodiscard]] static I32 ReadFrom(CqdStreamWrapper& in, CqdRecordset& table);

  private:
    int fieldIndex(const TCHAR* name) const;
    I32 setValue(const TCHAR* field, QDFieldType expected, WireScalar value);

    std::vector<Field> fields_;
    std::vector<std::vector<Value>> rows_;
    std::optional<std::vector<Value>> pending_;  // the record AddNew started
    size_t current_ = 0;
    bool created_ = false;
    bool open_ = false;
};

}  // namespace qd
