// qd::CqdParamList: the ordered parameters of one request or response, owned by the list, with the designated
// return, object-name, method-name and request-id parameters. One thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/ECArray.h"

namespace qd {

class CqdConnection;

// Response types that ReadFromStream treats apart.
inline constexpr I32 kResponseAppendAll = 108;
inline constexpr I32 kResponseServerQueue = 134;
inline constexpr I32 kResponseStoredResults = 135;

class CqdParamList {
  public:
    explicit CqdParamList(I16 precision = 4) : precision_(precision) {}
    CqdParamList(const CqdParamList&) = delete;
    CqdParamList& operator=(const CqdParamList&) = delete;

    // Deletes every parameter and forgets the designated ones.
    void Clear();
    // A new empty parameter at the end (never null here).
    CqdParam* AddNew();
    // Clears the last error; null past the end.
    CqdParam* GetParamByIndex(UI32 index);
    void RemoveAt(I32 index);
    // All parameters, or only those of pass type 0, 2 or 5.
    UI32 GetParamCount(bool outputOnly = false) const;
    // By name; when absent and `reportMissing`, error 1304 with the detail "Param Name: " and the name.
    CqdParam* GetParam(const TCHAR* name, bool reportMissing = true);

    CqdParam* getReturnParam() const { return returnParam_; }
    CqdParam* getObjectNameParam() const { return objectNameParam_; }
    CqdParam* getMethodNameParam() const { return methodNameParam_; }
    CqdParam* getRequestIDParam() const { return requestIdParam_; }
    void setRequestIDParam(CqdParam* param) { requestIdParam_ = param; }
    void setAssociatedConnection(CqdConnection* connection) { connection_ = connection; }
    CqdConnection* associatedConnection() const { return connection_; }
    I16 precision() const { return precision_; }

    // Reads `count` parameters of a response of type `responseType` (see the member comment in the source).
    // 0, or the error code (in the last error); parameters read before an error stay in the list.
    [[nodiscard]] I32 ReadFromStream(void* wrapper, UI32 count, I32 responseType);
    // The whole list, parameter after parameter, as bytes. 0 or an error code.
    [[nodiscard]] I32 WriteToByteArray(ECArray<unsigned char>& out);
    // The same bytes into a binary value: out's content becomes a new memory stream, which moves to a spill file
    // once it reaches kMemoryFileSpillSize bytes, so a large list never has to fit in memory. `flag` is the
    // queues' call form (1 for stored results); the bytes do not depend on it. 0, or the error code (in the last
    // error), and out is then left empty.
    [[nodiscard]] I32 WriteToByteArray(CqdBinary& out, I32 flag);
    // Rebuilds the list from such bytes; reading never goes past `length`.
    [[nodiscard]] I32 ReadFromByteArray(const void* bytes, I32 length, UI32 count, I32 responseType);
    // Rebuilds the list from a binary value written by WriteToByteArray, read from its start (from its spill file
    // when it has one, without loading it whole); reading never goes past the value's size.
    [[nodiscard]] I32 ReadFromByteArray(CqdBinary& in, UI32 count, I32 responseType);

  private:
    void designate(CqdParam* param, I32 responseType);

    std::vector<std::unique_ptr<CqdParam>> params_;
    CqdParam* returnParam_ = nullptr;
    CqdParam* objectNameParam_ = nullptr;
    CqdParam* methodNameParam_ = nullptr;
    CqdParam* requestIdParam_ = nullptr;
    CqdConnection* connection_ = nullptr;
    I16 precision_ = 4;
};

}  // namespace qd
