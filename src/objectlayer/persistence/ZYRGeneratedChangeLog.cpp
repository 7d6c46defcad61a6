#include "objectlayer/persistence/ZYRGeneratedChangeLog.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "platform/core/Format.h"

namespace objectlayer {
namespace generated {

std::shared_ptr<ZYRAbstractLocalEntity> findByKey(const ZYRGeneratedClass& info,
                                                  const std::shared_ptr<ZYRAbstractStructure>& key) {
    return findWithKeys(info, ZYRLocalEntityDelegate::fromKey(key), key->toString());
}

std::shared_ptr<ZYRAbstractLocalEntity> loadByKey(const ZYRGeneratedClass& info,
                                                  const std::shared_ptr<ZYRAbstractStructure>& key) {
    return load(info, key);
}

void deleteChangeLogs(const ZYRGeneratedClass& info) {
    const auto database = info.package().database();
    const auto table = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metaData(info))->table().value_or(u"");
    // The lock before the connection and released after it: the outer hold covers the guard's, which is the
    // same thread's re-entry.
    const auto lock = database->dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    package_guards::WriteTransaction write(lock, database->getConnectionWrapper());
    {
        package_guards::Closer<ZYRStatementWrapper> statement(write.connection().prepareStatement(
            platform::format(u"truncate table %@", ZYRDatabaseDelegate::quotedStringFor(table))));
        statement->execute();
    }
    write.commit();
}

}  // namespace generated
}  // namespace objectlayer
