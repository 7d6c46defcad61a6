/*
 * Maps a manager type name to one of the two instance functions of zyr_qk_db_DatabaseManagerImpl,
 * which differ in their read-write lock, and writes the build constants to the system log.
 */
#include "objectlayer/db/ZYRDatabaseManagerFactory.h"

#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/trace/ZYRSystemLog.h"

namespace objectlayer {

std::shared_ptr<ZYRDatabaseManagerRBS> ZYRDatabaseManagerFactory::dbManagerOfType(
    const std::optional<std::u16string>& type) {
    // An absent name is answered like an unknown one, so callers must test the result before using
    // it.
    if (!type)
        return nullptr;
    if (*type == kConcurrentType)
        return zyr_qk_db_DatabaseManagerImpl::getInstance();
    if (*type == kMultipleLockType)
        return zyr_qk_db_DatabaseManagerImpl::getInstanceWithMultipleReadWriteLock();
    return nullptr;
}

void ZYRDatabaseManagerFactory::printBuildInfo() {
    ZYRSystemLog::log(u"Library Build info:\n");
    ZYRSystemLog::log(u"\tbuildidentifier=%@", kBuildIdentifier);
    ZYRSystemLog::log(u"\tsourcetime=%@", kSourceTime);
    ZYRSystemLog::log(u"\tsourcebranch=%@", kSourceBranch);
    ZYRSystemLog::log(u"\tproductVersion=%@", kProductVersion);
}

}  // namespace objectlayer
