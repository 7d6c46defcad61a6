// The package's change log query: the database delegate asks the change log class's entity delegate, which is why
// this part of the delegate lives with the entity layer.
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

std::shared_ptr<ZYRObjectList> ZYRDatabaseDelegate::getChangeLogs(const std::shared_ptr<ZYRQuery>& query) const {
    const auto finder = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getDelegate(u"ChangeLogImpl"));
    if (!finder)
        throw ZYRPersistenceException(0, std::u16string(u"the package has no change log class"));
    return finder->findWithQuery(query);
}

}  // namespace objectlayer
