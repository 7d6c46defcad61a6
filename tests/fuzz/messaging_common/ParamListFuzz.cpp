// Reads a parameter list from arbitrary bytes: byte 0 is the parameter count, byte 1 picks the response type, the
// rest is the list. Any input must end in a result code (never a crash or an allocation beyond the limits), and a
// list that was read must write itself again and read back to the same count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "messaging/common/CqdParamList.h"
#include "messaging/common/LastError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 24))
        return 0;
    static const int32_t kTypes[] = {108, 134, 135, 101};
    uint32_t count = data[0];
    int32_t responseType = kTypes[data[1] % 4];
    qd::CqdParamList list;
    int32_t rc = list.ReadFromByteArray(data + 2, static_cast<int32_t>(size - 2), count, responseType);
    if (rc != 0) {
        if (GetLastErr()->ErrorCode() != rc)
            std::abort();  // every failure is recorded
        return 0;
    }
    ECArray<unsigned char> again;
    if (list.WriteToByteArray(again) != 0)
        std::abort();
    qd::CqdParamList back;
    if (back.ReadFromByteArray(again.GetRawBufferPtr(), again.GetLength(), list.GetParamCount(), 108) != 0 ||
        back.GetParamCount() != list.GetParamCount())
        std::abort();
    FreeLastErr();
    return 0;
}
