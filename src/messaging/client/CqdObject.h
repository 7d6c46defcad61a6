// qd::CqdObject: the remote call object. It holds a list of typed, named parameters, turns them with an object
// address and a method name into a request body that the transport pulls as it sends, waits for the answer on the
// messaging connection, and leaves the answer's parameters in the same list.
//
// Request body: the 18-byte header (kind 12, flags, header length, command, marker 0xFFFF, code page, parameter
// count, the two name lengths), the object and method names, the 16-byte object handle (flag bit 0), the one-shot
// stream cookie (flag bit 1), then every parameter in list order (for the server-queue poll without pass types
// 1, 3 and 4).
//
// Answer: the 7-byte response header (flags, response type, parameter count), the object handle when flagged, then
// the parameters; 101 fills the caller's output parameters by name, 108 carries the error fields.
//
// Outcomes go to the calling thread's last error; nothing is thrown. One thread at a time uses an object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/client/Connection.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/common/CqdParamList.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

// Error codes of remote calls.
inline constexpr I32 kRmiErrCancelled = 6600;
inline constexpr I32 kRmiErrTimedOut = 571;
inline constexpr I32 kRmiErrSessionFailed = 516;
inline constexpr I32 kRmiErrBadRegistration = 580;
inline constexpr I32 kRmiErrOldKey = 565;
inline constexpr I32 kRmiErrMethodTooLong = 1708;
inline constexpr I32 kRmiErrUnknownResponse = 1710;
inline constexpr I32 kRmiErrNoConnection = 1714;
inline constexpr I32 kRmiErrNoQdcaClient = 5637;
inline constexpr I32 kRmiErrBadStreamParam = 1609;

// Device-to-server streams of asynchronous calls: content of at least this many bytes is sent ahead in fragments
// of this size through "SaveD2sData" calls of the internal object; shorter content goes inline.
inline constexpr UI32 kD2sFragmentBytes = 0x20000;
inline constexpr const char* kSaveD2sDataMethod = "SaveD2sData";

// Response types of answers.
inline constexpr I32 kResponseResult = 101;
inline constexpr I32 kResponseError = 108;
inline constexpr I32 kResponseServerRequests = 134;

inline constexpr size_t kObjectHandleBytes = 16;
inline constexpr size_t kMaxMethodNameBytes = 255;
inline constexpr UI8 kRequestHeaderKind = 12;
inline constexpr UI16 kRequestHeaderMarker = 0xFFFF;
inline constexpr UI8 kRequestFlagHandle = 0x01;
inline constexpr UI8 kRequestFlagCookie = 0x02;
inline constexpr UI8 kResponseFlagHandle = 0x01;

class CqdObject {
  public:
    // Binds the object to `connection` (not owned); null gives 1714 and an unusable object.
    explicit CqdObject(CqdConnection* connection);
    // Makes and owns a connection to the given server (no label, empty password).
    CqdObject(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* activationCode,
              const TCHAR* userName);
    virtual ~CqdObject();
    CqdObject(const CqdObject&) = delete;
    CqdObject& operator=(const CqdObject&) = delete;

    void SetConnection(CqdConnection* connection) { connection_ = connection; }
    CqdConnection* GetConnection() const { return connection_; }
    I32 Connect();
    void Disconnect();

    // A new parameter of `name` (pass type 0 when `output`, else 1) holding the value `value` points to in the
    // form of `type`; a null value gives an empty parameter. Null when the list could not take one. A type that
    // cannot be stored leaves the parameter valueless with 1713 (1733 for a stream without its source).
    CqdParam* AddParam(const TCHAR* name, QD_DATATYPE type, bool output, const void* value);
    UI32 GetParamCount(bool outputOnly = false) const;
    CqdParam* GetParamByIndex(unsigned long index);
    CqdParam* GetParam(const char* name);
    CqdParam* GetReturnParam() const;
    CqdParamList* GetParamList() const { return params_.get(); }
    void ClearParams();

    // One call on `objectName`.`methodName`; null options are the defaults (command 101). The outcome is the
    // thread's last error; the answer's parameters are left in the list.
    void Execute(CqdRequestOptions* options, const TCHAR* objectName, const TCHAR* methodName);
    // Execute within the process-wide limit of concurrent calls ("MCL_EXEC_LIMIT"; waits without a time limit).
    void ExecuteLimited(CqdRequestOptions* options, const TCHAR* objectName, const TCHAR* methodName);
    // Command 135 only: sends each type-25 parameter's content ahead as "SaveD2sData" fragment calls (each queued
    // like the outer call) and replaces the parameter by the fragment reference "GUID^total"; content shorter
    // than one fragment becomes an inline binary. Outcome in the last error.
    void HandleD2sStreaming(CqdRequestOptions& options);
    // The request header, names, handle and cookie through `wrapper` (a CqdStreamWrapper). 0 or the stream error.
    [[nodiscard]] I32 StreamHeader(void* wrapper, void* params, CqdRequestOptions* options, const TCHAR* objectName,
                                   const TCHAR* methodName);
    static UI16 GetRequestCodePage() { return kCodePageUtf8; }

    // Reads the next portion of the answer waiting on the connection; `responseType` gets the answer's type.
    void ParseStreamedResponse(CqdRequestOptions* options, I32* responseType);
    bool HasMoreResponseParams() const;

    // The parameter-set hook: true when the list was loaded with another set to send in the same body.
    virtual bool LoadNextParamSet() { return false; }

    bool HasObjectHandle() const { return hasObjectHandle_; }
    const std::array<UI8, kObjectHandleBytes>& ObjectHandle() const { return objectHandle_; }
    void SetStreamCookie(UI32 cookie) { streamCookie_ = cookie; }
    void SetBatchedParamCount(UI32 count) { batchedParamCount_ = count; }
    UI32 BatchedParamCount() const { return batchedParamCount_; }

  protected:
    // Puts `list` in place of the object's parameter list and hands the old one out (never null either way).
    std::unique_ptr<CqdParamList> SwapParamList(std::unique_ptr<CqdParamList> list) {
        params_.swap(list);
        return list;
    }

  private:
    friend class CqdSendStream;
    void Initialize(CqdConnection* connection);
    void clearResponseState();
    UI8 responseParamCount() const { return responseHeader_[6]; }
    I32 responseType() const;
    void executeSync(CqdRequestOptions& options, const std::string& objectName, const std::string& methodName,
                     bool deletingRegistration);
    void copyErrorAnswer();
    void queueAsync(CqdRequestOptions& options, const std::string& objectName, const std::string& methodName);

    CqdConnection* connection_ = nullptr;
    std::unique_ptr<CqdConnection> ownedConnection_;
    std::unique_ptr<CqdParamList> params_;
    std::array<UI8, kResponseHeaderBytes> responseHeader_{};  // the 16-bit fields in host order
    UI32 paramsRead_ = 0;
    UI32 batchedParamCount_ = 0;
    UI32 streamCookie_ = 0;
    std::array<UI8, kObjectHandleBytes> objectHandle_{};
    bool hasObjectHandle_ = false;
    std::string transportPath_;
};

}  // namespace qd
