/*
 * Holds one typed request parameter and converts it to and from its wire form. Setters drop the
 * old value, then set the type code together with the one store that belongs to it; getters test
 * that code before they touch a store. WriteAll repeats WriteToStream, which writes the head once
 * and then lets writeValue send the content, in several calls when it comes from a stream. The
 * caller's STREAM_STATE carries the progress between calls. ReadFromStream decodes into a
 * temporary parameter and takes it over only when all of it was read.
 */
#include "messaging/common/CqdParam.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "messaging/common/BinaryFileStreamReader.h"
#include "messaging/common/CqdParamList.h"
#include "messaging/common/LastError.h"

namespace qd {

using wire::QdDataType;

namespace {

constexpr uint8_t type(QdDataType t) {
    return static_cast<uint8_t>(t);
}

// Records the error and gives the same code back, so a caller can report and return in one
// statement.
I32 fail(I32 code, const char* detail = nullptr) {
    QD_SET_LAST_ERR(code, detail, 0, nullptr);
    return code;
}

constexpr I32 kStreamPieceBytes = 131072;  // what one WriteToStream call moves of a stream-backed binary
constexpr I32 kChainSkipBytes = 65536;     // scratch for stepping over a chunk chain in a file

// Steps over a type-25 chunk chain in a file (payloads read and dropped, so memory stays bounded) and makes the
// reader of its segment: from the offset of the first count to just past the end mark.
I32 readFileChain(CqdStreamWrapper& in, ECFile& file, std::unique_ptr<CQdBinaryFileStreamReader>& reader) {
    // This is the offset of the first count, because the reader seeks here and reads the counts
    // itself.
    const ETINT32 start = file.GetPosition();
    if (start < 0)
        return fail(kErrStreamTruncated);
    std::vector<uint8_t> scratch(kChainSkipBytes);
    uint64_t length = 0;
    for (;;) {
        UI32 count = 0;
        if (I32 r = in.ReadU32(&count); r != ERR_Success)
            return r;
        // The length covers the counts and the end mark too: chunks of 100 and 50 bytes give 4 +
        // 100 + 4 + 50 + 4 = 162.
        length += 4;
        if (count == 0)
            break;
        // Tested before the payload is read, so a damaged count fails at once. The 4 taken off the
        // limit leave room for the next count or the end mark, which keeps the final length within
        // an I32.
        if (count > in.remaining() || length + count > static_cast<uint64_t>(INT32_MAX) - 4)
            return fail(count > in.remaining() ? kErrStreamTruncated : kErrParamTooLarge);
        // The same scratch buffer serves every piece: a chunk of 100000 bytes is read as 65536 and
        // 34464.
        for (UI32 left = count; left > 0;) {
            const I32 n = static_cast<I32>(std::min<UI32>(left, kChainSkipBytes));
            if (I32 r = in.ReadRaw(scratch.data(), n); r != ERR_Success)
                return r;
            left -= static_cast<UI32>(n);
        }
        length += count;
    }
    // The reader gets only the path and opens the file on its first Read, so the file must stay in
    // place, with this segment unchanged, until the parameter has been sent again.
    reader = std::make_unique<CQdBinaryFileStreamReader>(file.GetFileName(), start, static_cast<I32>(length));
    return ERR_Success;
}

}  // namespace

// Empties every store but leaves the name, the pass type and dataType_ alone, so each caller must
// set the type code right after. A table that is not owned is only forgotten; an owned one is
// deleted.
void CqdParam::clearValue() {
    scalar_ = int64_t{0};
    bytes_.clear();
    cookie_.reset();
    cookieSize_ = 0;
    stream_.reset();
    source_.reset();
    recordset_ = nullptr;
    ownedRecordset_.reset();
    array_.clear();
    streamLeft_ = 0;
}

void CqdParam::SetEmpty() {
    clearValue();
    dataType_ = type(QdDataType::Empty);
}

// The value arrives as the parameter's own copy, so it is complete before clearValue drops the old
// content.
I32 CqdParam::setScalar(QD_DATATYPE t, WireScalar value) {
    clearValue();
    dataType_ = t;
    scalar_ = std::move(value);
    return ERR_Success;
}

I32 CqdParam::SetString(const TCHAR* text) {
    // A null text makes the parameter Empty, while "" stays a String of length 0. They differ on
    // the wire, although GetString returns an empty text for both.
    if (text == nullptr) {
        SetEmpty();
        return ERR_Success;
    }
    return setScalar(type(QdDataType::String), std::string(text));
}
I32 CqdParam::SetBool(bool value) {
    return setScalar(type(QdDataType::Bool), int64_t{value ? 1 : 0});
}
// The integer setters all widen to int64_t, so only the type code tells them apart. GetLong
// therefore refuses a value stored by SetShort, while GetInt64 accepts both.
I32 CqdParam::SetType3Value(I32 value) {
    return setScalar(type(QdDataType::Int32Type3), int64_t{value});
}
I32 CqdParam::SetType4Value(I64 value) {
    return setScalar(type(QdDataType::Int64Type4), int64_t{value});
}
I32 CqdParam::SetLong(I32 value) {
    return setScalar(type(QdDataType::Long), int64_t{value});
}
I32 CqdParam::SetShort(I16 value) {
    return setScalar(type(QdDataType::Short), int64_t{value});
}
I32 CqdParam::SetType9Value(UI32 value) {
    // Widening keeps the value positive: 4294967295 is stored as that number, not as -1.
    return setScalar(type(QdDataType::UInt32Type9), int64_t{value});
}
I32 CqdParam::SetUShort(UI16 value) {
    return setScalar(type(QdDataType::UShort), int64_t{value});
}
I32 CqdParam::SetType19Value(I64 value) {
    return setScalar(type(QdDataType::Int64Type19), int64_t{value});
}
I32 CqdParam::SetDouble(double value) {
    return setScalar(type(QdDataType::Double), value);
}
I32 CqdParam::SetDateTime(const CqdDateTime& value) {
    return setScalar(type(QdDataType::DateTime), value);
}

I32 CqdParam::SetBinary(const void* bytes, UI32 size) {
    // Size 0 is allowed with a null pointer and gives an empty Binary, which is not the same as
    // Empty. The test comes before clearValue, so a refused call keeps the previous value.
    if (size > 0 && bytes == nullptr)
        return fail(kErrNullStream);
    clearValue();
    dataType_ = type(QdDataType::Binary);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    bytes_.assign(begin, begin + size);
    return ERR_Success;
}

I32 CqdParam::SetBinaryStream(std::unique_ptr<ECStream> stream) {
    if (!stream)
        return fail(kErrNullStream);
    clearValue();
    dataType_ = type(QdDataType::Binary);
    stream_ = std::move(stream);
    return ERR_Success;
}

I32 CqdParam::SetRecordset(CqdRecordset* table, bool owned) {
    if (table == nullptr)
        return fail(kErrParamWrongType);
    clearValue();
    dataType_ = type(QdDataType::Recordset);
    // All reading and writing goes through recordset_; ownedRecordset_ only decides whether the
    // table is deleted with the value. A table that is not owned must outlive its use here.
    recordset_ = table;
    if (owned)
        ownedRecordset_.reset(table);
    return ERR_Success;
}

I32 CqdParam::SetD2sStream(std::unique_ptr<CqdD2sStreamSource> source) {
    if (!source)
        return fail(kErrNullStream);
    clearValue();
    dataType_ = type(QdDataType::D2sStream);
    source_ = std::move(source);
    return ERR_Success;
}

// Replaces the stream source of a type-25 parameter by a text reference; setScalar destroys the
// source. A second call is refused, because the type is then FragmentRef.
I32 CqdParam::SetFragmentGuid(const TCHAR* guid) {
    if (dataType_ != type(QdDataType::D2sStream) || guid == nullptr)
        return wrongType();
    return setScalar(type(QdDataType::FragmentRef), std::string(guid));
}

std::unique_ptr<CqdD2sStreamSource> CqdParam::DetachD2sStream() {
    if (dataType_ != type(QdDataType::D2sStream))
        return nullptr;
    // The type stays D2sStream after the source has left, so writing the parameter afterwards
    // fails with kErrNullStream.
    return std::move(source_);
}

I32 CqdParam::SetArray(QD_DATATYPE elementType, std::vector<WireScalar> values) {
    if (!wire::isArrayElementType(elementType))
        return fail(kErrUnknownDataType);
    if (values.size() > wire::kMaxArrayElements)
        return fail(kErrParamTooLarge);
    clearValue();
    // The array code is the element type shifted by kArrayTypeFirst; writeValue and ReadFromStream
    // subtract it again to find the element type.
    dataType_ = static_cast<QD_DATATYPE>(wire::kArrayTypeFirst + elementType);
    array_ = std::move(values);
    return ERR_Success;
}

I32 CqdParam::wrongType() const {
    std::string detail = "Param Name: " + name_;
    return fail(kErrParamWrongType, detail.c_str());
}

I32 CqdParam::GetLong() const {
    // The getters that return the value itself give 0 or false for a wrong type. Only the last
    // error, set by wrongType, tells this from a stored 0.
    if (dataType_ != type(QdDataType::Long)) {
        wrongType();
        return 0;
    }
    return static_cast<I32>(std::get<int64_t>(scalar_));
}

bool CqdParam::GetBool() const {
    // An Empty parameter reads as false without an error.
    if (dataType_ == type(QdDataType::Empty))
        return false;
    if (dataType_ != type(QdDataType::Bool)) {
        wrongType();
        return false;
    }
    return std::get<int64_t>(scalar_) != 0;
}

I64 CqdParam::GetInt64() const {
    const int64_t* v = std::get_if<int64_t>(&scalar_);
    // Both tests are needed: clearValue leaves an integer 0 in scalar_ behind a binary or a table,
    // so the variant alone would pass for a number. A Double or a String fails the second test,
    // since scalar_ then holds another alternative.
    if (!isScalarType(dataType_) || v == nullptr) {
        wrongType();
        return 0;
    }
    return *v;
}

double CqdParam::GetDouble() const {
    if (dataType_ != type(QdDataType::Double)) {
        wrongType();
        return 0;
    }
    return std::get<double>(scalar_);
}

I32 CqdParam::GetString(CqdString& out) const {
    if (dataType_ == type(QdDataType::Empty)) {
        out = CqdString("");
        return ERR_Success;
    }
    const std::string* text = std::get_if<std::string>(&scalar_);
    // A fragment reference is kept as text too, so it can be read here like a String.
    if ((dataType_ != type(QdDataType::String) && dataType_ != type(QdDataType::FragmentRef)) || text == nullptr)
        return wrongType();
    out = CqdString(*text);
    return ERR_Success;
}

I32 CqdParam::GetDateTime(CqdDateTime& out) const {
    if (dataType_ != type(QdDataType::DateTime))
        return wrongType();
    out = std::get<CqdDateTime>(scalar_);
    return ERR_Success;
}

I32 CqdParam::GetBinary(CqdBinary& out) const {
    if (dataType_ == type(QdDataType::Empty)) {
        out.SetData(nullptr, 0);
        return ERR_Success;
    }
    // A stream-backed binary is refused: the parameter is its only owner, and this const method
    // cannot hand it over.
    if (dataType_ != type(QdDataType::Binary) || stream_)
        return wrongType();
    if (cookie_) {
        out.SetCookie(*cookie_, cookieSize_);
        // Only the cookie and its size are passed on. The receiver fetches the data later over the
        // connection of the list this parameter belongs to; without a list, Materialize fails with
        // kErrInvalidParamList.
        out.SetCookieConnection(list_ != nullptr ? list_->associatedConnection() : nullptr);
    } else
        out.SetData(bytes_.data(), static_cast<UI32>(bytes_.size()));
    return ERR_Success;
}

I32 CqdParam::GetRecordset(CqdRecordset& out) const {
    if (dataType_ != type(QdDataType::Recordset) || recordset_ == nullptr)
        return wrongType();
    out = *recordset_;
    return ERR_Success;
}

I32 CqdParam::ReadBinaryData(std::vector<uint8_t>& out) const {
    // Cleared first, so out is empty after a refusal as well. Unlike GetBinary, this refuses a
    // cookie, because it delivers bytes and does not fetch them.
    out.clear();
    if (dataType_ == type(QdDataType::Empty))
        return ERR_Success;
    if (dataType_ != type(QdDataType::Binary) || stream_ || cookie_)
        return wrongType();
    out = bytes_;
    return ERR_Success;
}

I32 CqdParam::writeHead(CqdStreamWrapper& out) const {
    // The name's length travels in one byte. Testing it first means that nothing of a refused
    // parameter reaches the stream.
    if (name_.size() > 255)
        return fail(kErrParamTooLarge, "Param name longer than 255 bytes.");
    I32 rc = out.WriteU8(dataType_);
    if (rc == ERR_Success)
        rc = out.WriteU8(passType_);
    if (rc == ERR_Success)
        rc = out.WriteU8(static_cast<UI8>(name_.size()));
    if (rc == ERR_Success)
        rc = out.WriteChars(name_.data(), static_cast<I32>(name_.size()));
    return rc;
}

// Writes one step of the value and moves *state on. Scalars, arrays, tables, cookies and in-memory
// binaries finish in a single call; stream-backed binaries and type-25 sources leave
// kStreamStateContent and need further calls.
I32 CqdParam::writeValue(CqdStreamWrapper& out, STREAM_STATE* state) {
    if (wire::isArrayType(dataType_)) {
        uint8_t element = static_cast<uint8_t>(dataType_ - wire::kArrayTypeFirst);
        if (I32 rc = out.WriteU32(static_cast<UI32>(array_.size())); rc != ERR_Success)
            return rc;
        for (const WireScalar& value : array_)
            if (I32 rc = writeScalar(out, element, value); rc != ERR_Success)
                return rc;
        *state = kStreamStateDone;
        return ERR_Success;
    }
    if (isScalarType(dataType_)) {
        I32 rc = writeScalar(out, dataType_, scalar_);
        if (rc == ERR_Success)
            *state = kStreamStateDone;
        return rc;
    }
    switch (static_cast<QdDataType>(dataType_)) {
        case QdDataType::Empty:
            *state = kStreamStateDone;
            return ERR_Success;
        case QdDataType::Recordset: {
            if (recordset_ == nullptr)
                return fail(kErrParamWrongType);
            I32 rc = recordset_->WriteTo(out);
            if (rc == ERR_Success)
                *state = kStreamStateDone;
            return rc;
        }
        case QdDataType::Binary: {
            if (cookie_) {
                // The form byte tells the reader whether a cookie and a size follow, or a length
                // and the bytes.
                I32 rc = out.WriteU8(static_cast<UI8>(wire::BinaryForm::Cookie));
                if (rc == ERR_Success)
                    rc = out.WriteU32(*cookie_);
                if (rc == ERR_Success)
                    rc = out.WriteU32(cookieSize_);
                if (rc == ERR_Success)
                    *state = kStreamStateDone;
                return rc;
            }
            if (!stream_) {
                if (bytes_.size() > wire::kMaxBinaryBytes)
                    return fail(kErrParamTooLarge);
                I32 rc = out.WriteU8(static_cast<UI8>(wire::BinaryForm::Inline));
                if (rc == ERR_Success)
                    rc = out.WriteU32(static_cast<UI32>(bytes_.size()));
                if (rc == ERR_Success)
                    rc = out.WriteRaw(bytes_.data(), static_cast<I32>(bytes_.size()));
                if (rc == ERR_Success)
                    *state = kStreamStateDone;
                return rc;
            }
            // A stream-backed binary: its length first, then one piece per call.
            if (*state == kStreamStateStart) {
                ETINT32 length = stream_->GetLength();
                if (length < 0 || static_cast<UI32>(length) > wire::kMaxBinaryBytes)
                    return fail(kErrBadStreamParam);
                // The announced length counts from byte 0, so the content must start there even if
                // the stream was read before. A stream that refuses the seek is opened again
                // instead.
                if (stream_->Seek(0) != 0)
                    (void)stream_->Open(nullptr, nullptr);
                I32 rc = out.WriteU8(static_cast<UI8>(wire::BinaryForm::Inline));
                if (rc == ERR_Success)
                    rc = out.WriteU32(static_cast<UI32>(length));
                if (rc != ERR_Success)
                    return rc;
                // For 300000 bytes this call writes only the head, form and length; with full
                // reads, later calls send 131072, 131072 and 37856. Length 0 is done at once,
                // since a further call would read nothing and report an incomplete stream.
                streamLeft_ = static_cast<UI32>(length);
                *state = streamLeft_ == 0 ? kStreamStateDone : kStreamStateContent;
                return ERR_Success;
            }
            // The piece is never larger than what is still owed, so a stream that has grown since
            // cannot exceed the length already sent.
            std::vector<uint8_t> piece(std::min<UI32>(streamLeft_, kStreamPieceBytes));
            ETINT32 r = stream_->Read(piece.data(), static_cast<ETINT32>(piece.size()));
            if (r <= 0)
                return fail(kErrIncompleteStream);  // the stream ended before its announced length
            if (I32 rc = out.WriteRaw(piece.data(), r); rc != ERR_Success)
                return rc;
            streamLeft_ -= static_cast<UI32>(r);
            if (streamLeft_ == 0)
                *state = kStreamStateDone;
            return ERR_Success;
        }
        case QdDataType::D2sStream: {
            if (!source_)
                return fail(kErrNullStream);
            // Leaving the start state keeps WriteToStream from writing the head again before the
            // next chunk.
            if (*state == kStreamStateStart)
                *state = kStreamStateContent;
            std::vector<uint8_t> chunk(wire::kD2sChunkBytes);
            I32 r = source_->Read(chunk.data(), static_cast<I32>(chunk.size()));
            // A failing source is not the end of the binary: ending the chain would send a cut value as whole.
            if (r < 0) {
                const I32 code = GetLastErr()->ErrorCode();
                return code != ERR_Success ? code : fail(kErrIncompleteStream);
            }
            if (r == 0) {
                // The zero count is the end mark of the chain, so a source with no data at all
                // sends just this count.
                I32 rc = out.WriteU32(0);
                if (rc == ERR_Success)
                    *state = kStreamStateDone;
                return rc;
            }
            // Limits the count to the buffer's size, whatever the source claims to have delivered.
            r = std::min<I32>(r, static_cast<I32>(chunk.size()));
            // Each chunk carries its own count, because the source does not tell its total length
            // beforehand.
            I32 rc = out.WriteU32(static_cast<UI32>(r));
            if (rc == ERR_Success)
                rc = out.WriteRaw(chunk.data(), r);
            return rc;
        }
        default:
            return fail(kErrUnknownDataType);
    }
}

// The caller starts with kStreamStateStart and passes the same state until it is kStreamStateDone;
// a call after that writes nothing. wrapper must point to a CqdStreamWrapper, as the cast cannot
// check it.
I32 CqdParam::WriteToStream(void* wrapper, STREAM_STATE* state) {
    if (wrapper == nullptr || state == nullptr)
        return fail(kErrNullStream);
    auto& out = *static_cast<CqdStreamWrapper*>(wrapper);
    if (*state == kStreamStateDone)
        return ERR_Success;
    if (*state == kStreamStateStart)
        if (I32 rc = writeHead(out); rc != ERR_Success)
            return rc;
    return writeValue(out, state);
}

I32 CqdParam::WriteAll(CqdStreamWrapper& out) {
    // The state lives only in this call, so the parameter is always written from its head, and the
    // first error ends the loop.
    STREAM_STATE state = kStreamStateStart;
    while (state != kStreamStateDone)
        if (I32 rc = WriteToStream(&out, &state); rc != ERR_Success)
            return rc;
    return ERR_Success;
}

I32 CqdParam::ReadFromStream(CqdStreamWrapper& in) {
    UI8 dataType = 0, passType = 0, nameLength = 0;
    char name[256] = {};
    I32 rc = in.ReadU8(&dataType);
    if (rc == ERR_Success)
        rc = in.ReadU8(&passType);
    if (rc != ERR_Success)
        return rc;
    // Codes between the last scalar type and the array range are refused here. An array code with
    // an unsuitable element type passes this test and is caught below.
    if ((dataType > wire::kLastScalarType && !wire::isArrayType(dataType)) || passType > wire::kLastPassType)
        return fail(kErrBadStreamParam);
    if (I32 r = in.ReadU8(&nameLength); r != ERR_Success)
        return r;
    // The length is a single byte, so at most 255 characters go into the 256-byte buffer.
    if (I32 r = in.ReadRaw(name, nameLength); r != ERR_Success)
        return r;

    // Everything is decoded into this temporary, so any error on the way leaves the parameter as
    // it was, although the stream has moved on.
    CqdParam value;
    value.name_.assign(name, nameLength);
    value.passType_ = passType;
    value.dataType_ = dataType;
    if (wire::isArrayType(dataType)) {
        uint8_t element = static_cast<uint8_t>(dataType - wire::kArrayTypeFirst);
        if (!wire::isArrayElementType(element))
            return fail(kErrUnknownDataType);
        UI32 count = 0;
        if (I32 r = in.ReadU32(&count); r != ERR_Success)
            return r;
        if (count > wire::kMaxArrayElements)
            return fail(kErrParamTooLarge);
        // A count of 1000 with 10 bytes left fails here, before a single element is decoded.
        if (count > in.remaining())  // every element takes at least one byte
            return fail(kErrStreamTruncated);
        for (UI32 i = 0; i < count; ++i) {
            WireScalar element_value;
            if (I32 r = readScalar(in, element, element_value); r != ERR_Success)
                return r;
            value.array_.push_back(std::move(element_value));
        }
    } else if (isScalarType(dataType)) {
        if (I32 r = readScalar(in, dataType, value.scalar_); r != ERR_Success)
            return r;
    } else {
        switch (static_cast<QdDataType>(dataType)) {
            case QdDataType::Empty:
                break;
            case QdDataType::Recordset: {
                auto table = std::make_unique<CqdRecordset>();
                if (I32 r = CqdRecordset::ReadFrom(in, *table); r != ERR_Success)
                    return r;
                // A table read from the stream is owned by the parameter; recordset_ points to the
                // same object, as after SetRecordset with owned set.
                value.ownedRecordset_ = std::move(table);
                value.recordset_ = value.ownedRecordset_.get();
                break;
            }
            case QdDataType::Binary: {
                UI8 form = 0;
                if (I32 r = in.ReadU8(&form); r != ERR_Success)
                    return r;
                if (form == static_cast<UI8>(wire::BinaryForm::Inline)) {
                    UI32 length = 0;
                    if (I32 r = in.ReadU32(&length); r != ERR_Success)
                        return r;
                    if (I32 r = in.ReadBytes(length, wire::kMaxBinaryBytes, value.bytes_); r != ERR_Success)
                        return r;
                } else if (form == static_cast<UI8>(wire::BinaryForm::Cookie)) {
                    UI32 cookie = 0, size = 0;
                    if (I32 r = in.ReadU32(&cookie); r != ERR_Success)
                        return r;
                    if (I32 r = in.ReadU32(&size); r != ERR_Success)
                        return r;
                    // Only the handle and the announced size are kept; the data stay with the
                    // server until a binary filled by GetBinary fetches them.
                    value.cookie_ = cookie;
                    value.cookieSize_ = size;
                } else {
                    return fail(kErrBadStreamParam);
                }
                break;
            }
            case QdDataType::D2sStream: {
                // From a file the chain stays where it is: a reader re-reads it when the parameter is sent again.
                if (auto* file = dynamic_cast<ECFile*>(in.stream()); file && !file->GetFileName().empty()) {
                    std::unique_ptr<CQdBinaryFileStreamReader> reader;
                    if (I32 r = readFileChain(in, *file, reader); r != ERR_Success)
                        return r;
                    value.source_ = std::move(reader);
                    break;
                }
                // Otherwise the chain is gathered into an inline binary, bounded as one.
                uint64_t total = 0;
                for (;;) {
                    UI32 count = 0;
                    if (I32 r = in.ReadU32(&count); r != ERR_Success)
                        return r;
                    if (count == 0)
                        break;
                    // Both limits are tested before the chunk is read. total has 64 bits, so
                    // adding a 32-bit count cannot wrap around the test.
                    if (count > wire::kMaxStreamChunkBytes || total + count > wire::kMaxBinaryBytes)
                        return fail(kErrParamTooLarge);
                    if (I32 r = in.ReadBytes(count, wire::kMaxStreamChunkBytes, value.bytes_); r != ERR_Success)
                        return r;
                    total += count;
                }
                // The gathered value is an ordinary binary from here on: GetBinary can deliver it,
                // and it is written in the inline form instead of as a chain.
                value.dataType_ = type(QdDataType::Binary);
                break;
            }
            default:
                return fail(kErrUnknownDataType);
        }
    }
    TakeValueFrom(value);
    return ERR_Success;
}

// Moves name, types and content over but leaves list_ alone, so this parameter stays with its own
// list and GetBinary keeps using that list's connection.
void CqdParam::TakeValueFrom(CqdParam& other) {
    name_ = std::move(other.name_);
    dataType_ = other.dataType_;
    passType_ = other.passType_;
    scalar_ = std::move(other.scalar_);
    bytes_ = std::move(other.bytes_);
    cookie_ = other.cookie_;
    cookieSize_ = other.cookieSize_;
    stream_ = std::move(other.stream_);
    source_ = std::move(other.source_);
    ownedRecordset_ = std::move(other.ownedRecordset_);
    // Moving the owner does not move the table, so the copied pointer stays valid for owned and
    // borrowed tables alike.
    recordset_ = other.recordset_;
    array_ = std::move(other.array_);
    // Progress of a write is not taken over; the value has to be written from the start state,
    // which sets this count anew.
    streamLeft_ = 0;
    // Otherwise the other parameter would still point to a table that is now deleted with this
    // one.
    other.recordset_ = nullptr;
}

}  // namespace qd
