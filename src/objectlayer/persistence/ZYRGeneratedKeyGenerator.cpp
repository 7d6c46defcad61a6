#include "objectlayer/persistence/ZYRGeneratedKeyGenerator.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedLocalKeyGenerator.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer::generated {

namespace {

// The key of the local generator's counter row.
constexpr char16_t kLocalCounterRemoteId[] = u"*";
constexpr int64_t kLocalCounterBatchId = 1;
// The end of a package's server generator table's name.
constexpr std::u16string_view kServerTableSuffix = u"keygenerator";

}  // namespace

std::u16string registrationName(const ZYRGeneratedClass& info) {
    const std::u16string_view name = info.className;
    const std::u16string_view entity = info.entityName;
    if (name.size() >= entity.size() && name.substr(name.size() - entity.size()) == entity)
        return std::u16string(name.substr(0, name.size() - entity.size()));
    return std::u16string(name);
}

std::shared_ptr<ZYRDatabaseDelegate> packageDelegate(const ZYRGeneratedClass& info) {
    return info.package().database()->delegate();
}

void initKeyGenerator(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRKeyGenerator>& generator) {
    const std::u16string table(info.descriptor->table);
    generator->initWithParameters(packageDelegate(info), table, kKeyGeneratorBatchSize);
    // How far the device drew each range is kept in the package's local generator table ("kolva_1_0_keygenerator":
    // "co_kolva_1_0_localkeygenerator"), which synchronisation never touches.
    if (table.size() > kServerTableSuffix.size() &&
        std::u16string_view(table).substr(table.size() - kServerTableSuffix.size()) == kServerTableSuffix)
        generator->setFloorTable(u"co_" + table.substr(0, table.size() - kServerTableSuffix.size()) +
                                 u"localkeygenerator");
    ZYRKeyGenerator::setObjectInstance(registrationName(info), generator);
}

std::shared_ptr<ZYRKeyGenerator> currentKeyGenerator(const ZYRGeneratedClass& info) {
    auto found = ZYRKeyGenerator::getObjectInstance(registrationName(info));
    return found && found->dbDelegate() == packageDelegate(info) ? found : nullptr;
}

int64_t nextServerId(const ZYRGeneratedClass& info) {
    return packageDelegate(info)->generateId();
}

int64_t nextLocalId(const ZYRGeneratedClass& info) {
    return packageDelegate(info)->generateLocalId();
}

void bindLocalKeyGenerator(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRLocalKeyGenerator>& generator) {
    generator->initWithParameters(packageDelegate(info), std::u16string(info.descriptor->table),
                                  kKeyGeneratorBatchSize);
    // The initial values, for a generator bound before.
    generator->setRemoteId(std::nullopt);
    generator->setFirstId(0);
    generator->setLastId(0);
    generator->setNextId(0);
    generator->setBatchId(0);
    generator->setInMemNextId(0);
    generator->setIsNew(true);
    generator->setIsDeleted(false);
    generator->setIsDirty(false);
    ZYRLocalKeyGenerator::setObjectInstance(registrationName(info), generator);
    if (const auto stored =
            generator->find(ZYRKeyGeneratorPK(std::u16string(kLocalCounterRemoteId), kLocalCounterBatchId)))
        generator->copyAll(*stored);
}

std::u16string newGuid() {
    return ZYRStringUtil::guid32();
}

}  // namespace objectlayer::generated
