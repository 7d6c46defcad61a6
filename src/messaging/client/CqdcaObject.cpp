#include "messaging/client/CqdcaObject.h"

namespace qd {

void CqdcaInternalObject::Run(const TCHAR*, CqdParamList&) {
    // "QDInternal_ACR" and every other method: nothing to do, the parameters go back unchanged.
}

}  // namespace qd
