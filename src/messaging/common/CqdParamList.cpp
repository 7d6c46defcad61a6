/*
 * Keeps an ordered list of owned parameters and turns it into bytes and back. Small stream
 * adapters give every byte source and destination the same interface, so one CqdStreamWrapper path
 * serves a caller's buffer, a growing vector and a binary value. Both ReadFromByteArray overloads
 * empty the list, put a read limit on the wrapper and hand over to ReadFromStream, which appends
 * parameters or updates existing ones by name depending on the response type. The designated
 * parameters are plain pointers into the owned list, so whatever deletes a parameter must also
 * reset them.
 */
#include "messaging/common/CqdParamList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "messaging/common/LastError.h"
#include "messaging/common/Stream.h"

namespace qd {

namespace {

using wire::QdPassType;

constexpr UI8 pass(QdPassType t) {
    return static_cast<UI8>(t);
}

// A read-only stream over a caller's bytes.
class ByteSource : public ECStream {
  public:
    ByteSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    ETINT32 Read(void* buffer, ETINT32 n) override {
        if (buffer == nullptr || n <= 0)
            return 0;
        // at_ never exceeds size_, so the subtraction cannot wrap. With 10 bytes and at_ at 8, a
        // request for 4 copies 2 and returns 2; the next request returns 0.
        size_t count = std::min(static_cast<size_t>(n), size_ - at_);
        if (count > 0)
            std::memcpy(buffer, bytes_ + at_, count);
        at_ += count;
        return static_cast<ETINT32>(count);
    }
    ETINT32 Write(const void*, ETINT32) override { return 0; }
    ETINT32 GetLength() override { return static_cast<ETINT32>(size_); }

  private:
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

// An in-memory sink that never spills (the caller wants the bytes).
class ByteSink : public ECStream {
  public:
    ETINT32 Read(void*, ETINT32) override { return 0; }
    ETINT32 Write(const void* buffer, ETINT32 n) override {
        if (buffer == nullptr || n <= 0)
            return 0;
        // Tested before the insert, so a refused write leaves the collected bytes as they were
        // instead of adding part of the buffer.
        if (bytes_.size() + static_cast<size_t>(n) > wire::kMaxListBytes)
            return 0;  // a short write: the wrapper reports it
        const auto* begin = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), begin, begin + n);
        return n;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// Reads a binary value's content through its own Read (memory, stream or spill file alike).
class BinarySource : public ECStream {
  public:
    explicit BinarySource(CqdBinary& binary) : binary_(binary) {}
    ETINT32 Read(void* buffer, ETINT32 n) override {
        if (buffer == nullptr || n <= 0)
            return 0;
        // size goes in as the buffer's capacity and is returned as the number of bytes read. The
        // read position lives in the binary and not in this adapter, so the user of the adapter
        // has to rewind the binary first.
        UI32 size = static_cast<UI32>(n);
        return binary_.Read(buffer, &size) == ERR_Success ? static_cast<ETINT32>(size) : ERR_Failure;
    }
    ETINT32 Write(const void*, ETINT32) override { return 0; }

  private:
    CqdBinary& binary_;
};

}  // namespace

void CqdParamList::Clear() {
    params_.clear();
    returnParam_ = objectNameParam_ = methodNameParam_ = requestIdParam_ = nullptr;
}

CqdParam* CqdParamList::AddNew() {
    // Each parameter is a separate heap object, so the returned pointer and the designated
    // pointers stay valid when the vector grows.
    params_.push_back(std::make_unique<CqdParam>());
    params_.back()->setOwnerList(this);
    return params_.back().get();
}

CqdParam* CqdParamList::GetParamByIndex(UI32 index) {
    GetLastErr()->Clear();
    return index < params_.size() ? params_[index].get() : nullptr;
}

void CqdParamList::RemoveAt(I32 index) {
    if (index < 0 || static_cast<size_t>(index) >= params_.size())
        return;
    CqdParam* gone = params_[static_cast<size_t>(index)].get();
    // The loop runs over the addresses of the four members so that it can reset them. One
    // parameter may be designated in several roles, hence no early exit, and this must come before
    // the erase, which deletes the object.
    for (CqdParam** designated : {&returnParam_, &objectNameParam_, &methodNameParam_, &requestIdParam_})
        if (*designated == gone)
            *designated = nullptr;
    params_.erase(params_.begin() + index);
}

UI32 CqdParamList::GetParamCount(bool outputOnly) const {
    if (!outputOnly)
        return static_cast<UI32>(params_.size());
    return static_cast<UI32>(std::count_if(params_.begin(), params_.end(), [](const auto& p) {
        UI8 t = p->getPassType();
        return t == pass(QdPassType::Out) || t == pass(QdPassType::Return) || t == pass(QdPassType::RequestId);
    }));
}

CqdParam* CqdParamList::GetParam(const TCHAR* name, bool reportMissing) {
    // A linear search in list order: with duplicate names the first one wins. A null name matches
    // nothing and is reported with an empty name in the detail.
    if (name != nullptr)
        for (const auto& param : params_)
            if (param->getName() == name)
                return param.get();
    if (reportMissing) {
        std::string detail = std::string("Param Name: ") + (name ? name : "");
        QD_SET_LAST_ERR(kErrParamNotFound, detail.c_str(), 0, nullptr);
    }
    return nullptr;
}

void CqdParamList::designate(CqdParam* param, I32 responseType) {
    // Reads the pass type from the parameter, so call it only after the value has been taken over.
    // When two parameters share a pass type, the later one replaces the earlier as the designated
    // one.
    UI8 t = param->getPassType();
    if (t == pass(QdPassType::Return))
        returnParam_ = param;
    if (responseType == kResponseServerQueue) {
        if (t == pass(QdPassType::ObjectName))
            objectNameParam_ = param;
        else if (t == pass(QdPassType::MethodName))
            methodNameParam_ = param;
        else if (t == pass(QdPassType::RequestId))
            requestIdParam_ = param;
    }
}

// Response types 108 and 135 append every parameter (pass type 2 becomes the return parameter); 134 appends every
// parameter, designates pass types 3, 4 and 5, and stops after a pass-type-5 parameter; any other type appends
// only a pass-type-2 parameter (the return) and gives every other one's value to the existing parameter of its
// name (none: 1304, reading stops).
I32 CqdParamList::ReadFromStream(void* wrapper, UI32 count, I32 responseType) {
    if (wrapper == nullptr) {
        QD_SET_LAST_ERR(kErrInvalidParamList, nullptr, 0, nullptr);
        return kErrInvalidParamList;
    }
    auto& in = *static_cast<CqdStreamWrapper*>(wrapper);
    // One list reads at most kMaxListBytes, also from a stream of unknown length; the caller's own limit, when
    // tighter, stays.
    struct ListBudget {
        CqdStreamWrapper& in;
        bool imposed = false;
        // Runs on every way out of the function, including the error returns, so a limit set here
        // does not stay on the caller's wrapper. A limit that the caller had set is left alone.
        ~ListBudget() {
            if (imposed)
                in.SetReadLimit(std::numeric_limits<uint64_t>::max());
        }
    } budget{in};
    // The maximum value stands for "no limit set".
    if (in.remaining() == std::numeric_limits<uint64_t>::max()) {
        in.SetReadLimit(wire::kMaxListBytes);
        budget.imposed = true;
    }
    for (UI32 i = 0; i < count; ++i) {
        // Read into a local first, so a parameter that fails halfway never enters the list or
        // damages an existing one.
        CqdParam read;
        if (I32 rc = read.ReadFromStream(in); rc != ERR_Success)
            return rc;
        bool appendAll = responseType == kResponseAppendAll || responseType == kResponseStoredResults ||
                         responseType == kResponseServerQueue;
        if (appendAll || read.getPassType() == pass(QdPassType::Return)) {
            CqdParam* param = AddNew();
            param->TakeValueFrom(read);
            designate(param, responseType);
            // With count 5 and pass type 5 on the third parameter, three are appended, the other
            // two stay unread in the stream and the result is still success.
            if (responseType == kResponseServerQueue && param->getPassType() == pass(QdPassType::RequestId))
                break;
            continue;
        }
        CqdParam* existing = GetParam(read.getName().c_str(), true);
        if (existing == nullptr)
            return kErrParamNotFound;
        // The existing object keeps its address and its place in the list; only its contents are
        // replaced.
        existing->TakeValueFrom(read);
    }
    return ERR_Success;
}

I32 CqdParamList::WriteToByteArray(ECArray<unsigned char>& out) {
    ByteSink sink;
    CqdStreamWrapper wrapper(&sink);
    for (const auto& param : params_)
        if (I32 rc = param->WriteAll(wrapper); rc != ERR_Success)
            return rc;
    // Reached only when every parameter has been written, so an error before this point leaves the
    // previous content of out untouched.
    std::vector<uint8_t>& bytes = sink.bytes();
    (void)out.RemoveAll();
    if (I32 rc = out.InsertAt(0, bytes.data(), static_cast<ETINT32>(bytes.size())); rc != ERR_Success) {
        QD_SET_LAST_ERR(kErrMemory, nullptr, 0, nullptr);
        return kErrMemory;
    }
    return ERR_Success;
}

I32 CqdParamList::WriteToByteArray(CqdBinary& out, I32) {
    ECMemoryFile* stream = out.CreateMemoryStream();
    CqdStreamWrapper wrapper(stream);
    I32 rc = ERR_Success;
    for (const auto& param : params_) {
        if ((rc = param->WriteAll(wrapper)) != ERR_Success)
            break;
        // Bytes that ReadFromByteArray would refuse are not worth storing.
        if (ETINT32 length = stream->GetLength(); length < 0 || static_cast<uint64_t>(length) > wire::kMaxListBytes) {
            rc = length < 0 ? kErrStreamWrite : kErrParamTooLarge;
            QD_SET_LAST_ERR(rc, nullptr, 0, nullptr);
            break;
        }
    }
    if (rc != ERR_Success) {
        out.SetData(nullptr, 0);  // drops the partial stream and its spill file
        return rc;
    }
    return ERR_Success;
}

I32 CqdParamList::ReadFromByteArray(CqdBinary& in, UI32 count, I32 responseType) {
    // Refused before Clear, so the list keeps its parameters in this case.
    if (!in.IsMaterialized()) {
        QD_SET_LAST_ERR(kErrInvalidParamList, "the value is still held by the server", 0, nullptr);
        return kErrInvalidParamList;
    }
    Clear();
    in.Rewind();
    BinarySource source(in);
    CqdStreamWrapper wrapper(&source);
    // With this limit in place, ReadFromStream does not impose its own.
    wrapper.SetReadLimit(in.GetSize());
    return ReadFromStream(&wrapper, count, responseType);
}

I32 CqdParamList::ReadFromByteArray(const void* bytes, I32 length, UI32 count, I32 responseType) {
    // A null pointer is accepted with length 0; together with count 0 that gives an empty list and
    // success.
    if (length < 0 || (length > 0 && bytes == nullptr)) {
        QD_SET_LAST_ERR(kErrInvalidParamList, nullptr, 0, nullptr);
        return kErrInvalidParamList;
    }
    Clear();
    ByteSource source(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length));
    CqdStreamWrapper wrapper(&source);
    wrapper.SetReadLimit(static_cast<uint64_t>(length));
    return ReadFromStream(&wrapper, count, responseType);
}

}  // namespace qd
