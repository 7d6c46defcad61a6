#include "messaging/common/LastError.h"

#include <algorithm>
#include <memory>

#include "messaging/common/Assert.h"
#include "messaging/common/DefaultDetails.h"
#include "platform/dispatch/ThreadSpecific.h"

namespace {

// One process-wide key; each thread's object is destroyed with its thread.
platform::ThreadSpecific<CqdError>& slot() {
    static platform::ThreadSpecific<CqdError> key;
    return key;
}

// The object of this thread, or a new one that could not be kept (the caller owns it then).
CqdError* threadError(std::unique_ptr<CqdError>& unkept) {
    if (CqdError* existing = slot().get())
        return existing;
    auto created = std::make_unique<CqdError>();
    CqdError* raw = created.get();
    if (!slot().set(std::move(created))) {
        // set() destroyed the object it could not store: hand the caller one of its own.
        qdipAssert(false, "iResult == 0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        unkept = std::make_unique<CqdError>();
        return unkept.get();
    }
    return raw;
}

}  // namespace

CqdError::CqdError() = default;

ETINT32 CqdError::Clear() {
    errorCode_ = ERR_Success;
    nativeErrorCode_ = 0;
    message_ = std::string();
    source_ = std::string();
    detail_ = std::string();
    return ERR_Success;
}

const TCHAR* CqdError::SetMessage(const char* value) {
    message_ = value ? std::optional<std::string>(value) : std::nullopt;
    return Message();
}

const TCHAR* CqdError::SetDetail(const char* value) {
    detail_ = value ? std::optional<std::string>(value) : std::nullopt;
    return Detail();
}

void CqdError::SetSource(const TCHAR* file, I32 line) {
    std::string name = file ? file : "";
    if (size_t slash = name.find('\\'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if ((source_ && !source_->empty()) || name.empty())
        return;
    source_ = name + " " + std::to_string(line) + ".";
}

std::optional<std::string> CqdError::MakeDisplayString(bool multiLine) const {
    if (errorCode_ == 0)
        return std::nullopt;
    auto present = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    std::string out = "Error: " + std::to_string(errorCode_);
    const char* lead = multiLine ? " \n" : " ";
    if (present(message_))
        out.append(lead).append("Message: ").append(*message_);
    if (present(detail_))
        out.append(lead).append("Detail: ").append(*detail_);
    if (nativeErrorCode_ != 0)
        out.append(lead).append("Native Error: ").append(std::to_string(nativeErrorCode_));
    if (present(source_))
        out.append(lead).append("Source: ").append(*source_);
    return out;
}

void CqdError::GetDisplayString(qd::CqdString& out, bool) const {
    if (auto text = MakeDisplayString(false))
        out = text->c_str();
}

CqdErr* GetLastErr() {
    if (CqdError* existing = slot().get())
        return existing;
    auto created = std::make_unique<CqdError>();
    CqdError* raw = created.get();
    if (slot().set(std::move(created)))
        return raw;
    // Not kept: leak-free fallback, one object per thread that fails, kept for the life of the thread.
    qdipAssert(false, "iResult == 0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    MLogCString("GetLastErr failed in saving TLS");
    thread_local CqdError fallback;
    return &fallback;
}

void FreeLastErr() {
    slot().reset();
}

void SetLastErr(I32 code, const TCHAR* sourceFile, I32 line, const TCHAR* detail, I32 nativeCode, bool,
                const TCHAR* message) {
    std::unique_ptr<CqdError> unkept;
    CqdError* error = threadError(unkept);
    if (unkept)
        return;  // nowhere to keep it: nothing is recorded
    error->SetErrorCode(code);
    error->SetNativeErrorCode(nativeCode);
    error->SetDetail(detail ? detail : GetDefaultDetail(code));
    error->SetMessage(message ? message : "");
    if (line != -1)
        error->SetSource(sourceFile, line);
}

const TCHAR* GetDefaultDetail(I32 code) {
    using messaging_detail::kDefaultDetailCount;
    using messaging_detail::kDefaultDetails;
    const auto* end = kDefaultDetails + kDefaultDetailCount;
    const auto* row = std::lower_bound(kDefaultDetails, end, code,
                                       [](const messaging_detail::DefaultDetailRow& r, I32 c) { return r.code < c; });
    if (row != end && row->code == code)
        return row->text;
    qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return "";
}
