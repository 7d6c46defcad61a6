/*
 * Renders the parameters as one line of text, masking a set password as "***"; stream parameters,
 * authentication parameters and the two partial-download flags are left out.
 */
#include "objectlayer/db/ZYRConnectionSyncParams.h"

#include "platform/core/Format.h"

namespace objectlayer {

std::u16string ZYRConnectionSyncParams::description() const {
    return platform::format(
        u"ZYRConnectionSyncParams {isHttps = %s; version = %@; userName = %@; password = %s; "
        u"publications = %@; uploadOnly = %s; tableOrder = %@}",
        isHttps_ ? "true" : "false", version_, userName_, password_ ? "***" : "(null)", publications_,
        uploadOnly_ ? "true" : "false", tableOrder_);
}

}  // namespace objectlayer
