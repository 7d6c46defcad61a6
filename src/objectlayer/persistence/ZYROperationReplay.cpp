/*
 * Holds the one throw that the base versions of mbsReplay, saveErrorInfo and replay share, so they
 * fail alike.
 */
#include "objectlayer/persistence/ZYROperationReplay.h"

#include <string>

#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

void ZYROperationReplay::notOnDevice() {
    throw ZYRPersistenceException(kErrNotOnDevice, std::u16string(),
                                  ZYRBaseException::Arguments{platform::box(std::u16string(u"void"))});
}

}  // namespace objectlayer
