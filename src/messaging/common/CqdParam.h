// qd::CqdParam: one named request parameter with a data type, a pass type and a value; its wire form is fixed in
// ParamWireFormat.h. Setters set the data type with the value; typed getters on another data type record error
// 1302 with the detail "Param Name: " and the name. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdDateTime.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/CqdString.h"
#include "messaging/common/ParamCodec.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/common/StreamWrapper.h"

namespace qd {

class CqdParamList;
class CqdConnection;

using QD_DATATYPE = uint8_t;  // wire::QdDataType, or 0x80 + element type for arrays
using QD_PASSTYPE = uint8_t;  // wire::QdPassType

// Progress of WriteToStream over calls: 0 not started, 1 streaming a binary's content, 3 complete.
using STREAM_STATE = I32;
inline constexpr STREAM_STATE kStreamStateStart = 0;
inline constexpr STREAM_STATE kStreamStateContent = 1;
inline constexpr STREAM_STATE kStreamStateDone = 3;

class CqdParam {
  public:
    CqdParam() = default;
    CqdParam(const CqdParam&) = delete;
    CqdParam& operator=(const CqdParam&) = delete;

    void setName(const char* name) { name_ = name ? name : ""; }
    const std::string& getName() const { return name_; }
    void setDataType(QD_DATATYPE type) { dataType_ = type; }
    void setPassType(QD_PASSTYPE type) { passType_ = type; }
    QD_DATATYPE getDataType() const { return dataType_; }
    QD_PASSTYPE getPassType() const { return passType_; }
    void setOwnerList(CqdParamList* list) { list_ = list; }

    // Setters: the value and its data type. A null text makes the parameter empty (type 12).
    I32 SetString(const TCHAR* text);
    I32 SetBool(bool value);
    I32 SetType3Value(I32 value);
    I32 SetType4Value(I64 value);
    I32 SetLong(I32 value);
    I32 SetShort(I16 value);
    I32 SetType9Value(UI32 value);
    I32 SetUShort(UI16 value);
    I32 SetType19Value(I64 value);
    I32 SetDouble(double value);
    I32 SetDateTime(const CqdDateTime& value);
    // A copy of the bytes; any stream is dropped.
    I32 SetBinary(const void* bytes, UI32 size);
    // Takes the stream; its content is sent in pieces.
    I32 SetBinaryStream(std::unique_ptr<ECStream> stream);
    // Not owned unless `owned`.
    I32 SetRecordset(CqdRecordset* table, bool owned);
    // The source of a type-25 parameter.
    I32 SetD2sStream(std::unique_ptr<CqdD2sStreamSource> source);
    // Turns a type-25 parameter into a fragment reference (type 26) carrying the text.
    I32 SetFragmentGuid(const TCHAR* guid);
    std::unique_ptr<CqdD2sStreamSource> DetachD2sStream();
    // An array of scalar values of type `elementType` (ParamWireFormat.h); 1306 for another element type.
    I32 SetArray(QD_DATATYPE elementType, std::vector<WireScalar> values);
    void SetEmpty();

    // Typed reads.
    I32 GetLong() const;
    bool GetBool() const;
    I64 GetInt64() const;
    double GetDouble() const;
    I32 GetString(CqdString& out) const;
    I32 GetDateTime(CqdDateTime& out) const;
    // A copy of the binary's bytes (a cookie binary: the cookie, not materialised).
    I32 GetBinary(CqdBinary& out) const;
    I32 GetRecordset(CqdRecordset& out) const;
    const std::vector<WireScalar>& GetArray() const { return array_; }
    // The size and bytes of a binary or empty parameter (empty is a binary of size 0).
    I32 ReadBinaryData(std::vector<uint8_t>& out) const;
    bool IsStreamValue() const { return stream_ != nullptr || source_ != nullptr; }

    // Writes the parameter to `wrapper` (a CqdStreamWrapper*). A stream-backed value goes in pieces, one per call:
    // call again while *state is not kStreamStateDone. 0, or an error code (in the last error).
    [[nodiscard]] I32 WriteToStream(void* wrapper, STREAM_STATE* state);
    // The whole parameter at once (all pieces).
    [[nodiscard]] I32 WriteAll(CqdStreamWrapper& out);
    // Reads one parameter (types, name, value) from `in` into this one, replacing everything.
    [[nodiscard]] I32 ReadFromStream(CqdStreamWrapper& in);
    // Moves name, types and value of `other` into this parameter.
    void TakeValueFrom(CqdParam& other);

  private:
    I32 setScalar(QD_DATATYPE type, WireScalar value);
    I32 wrongType() const;
    void clearValue();
    I32 writeHead(CqdStreamWrapper& out) const;
    I32 writeValue(CqdStreamWrapper& out, STREAM_STATE* state);

    std::string name_;
    QD_DATATYPE dataType_ = static_cast<QD_DATATYPE>(wire::QdDataType::Empty);
    QD_PASSTYPE passType_ = static_cast<QD_PASSTYPE>(wire::QdPassType::In);
    WireScalar scalar_{int64_t{0}};
    std::vector<uint8_t> bytes_;  // inline binary
    std::optional<UI32> cookie_;  // binary held by the server
    UI32 cookieSize_ = 0;
    std::unique_ptr<ECStream> stream_;            // stream-backed binary
    std::unique_ptr<CqdD2sStreamSource> source_;  // type 25
    CqdRecordset* recordset_ = nullptr;
    std::unique_ptr<CqdRecordset> ownedRecordset_;
    std::vector<WireScalar> array_;
    CqdParamList* list_ = nullptr;
    UI32 streamLeft_ = 0;  // bytes of a stream-backed binary still to write
};

}  // namespace qd
