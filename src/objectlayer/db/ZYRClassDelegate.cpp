// The class-level part of the class delegate: set-up, registration with the package's database delegate, and what
// the package database's registry asks of it. Its operations on objects live with the structures, in
// objectlayer/persistence.
#include "objectlayer/db/ZYRClassDelegate.h"

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"

namespace objectlayer {

ZYRClassDelegate::~ZYRClassDelegate() = default;

std::shared_ptr<ZYRClassDelegate> ZYRClassDelegate::delegateWithName(
    std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    auto delegate = std::make_shared<ZYRClassDelegate>();
    delegate->initWithName(std::move(name), clazz, std::move(metaData), dbDelegate, database);
    return delegate;
}

void ZYRClassDelegate::initWithName(std::u16string name, const ZYRClassReference* clazz,
                                    std::shared_ptr<ZYRClassMetaDataRBS> metaData,
                                    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                                    const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    const auto self = std::static_pointer_cast<ZYRClassDelegate>(shared_from_this());
    metaData_ = std::move(metaData);
    if (metaData_)
        metaData_->setDelegate(self);
    dbDelegate_ = dbDelegate;
    if (dbDelegate && metaData_)
        dbDelegate->addDelegate(self, metaData_->name().value_or(u""));
    database_ = database;
    clazz_ = clazz;
    name_ = std::move(name);
}

void ZYRClassDelegate::setdbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) {
    if (dbDelegate == dbDelegate_.lock())
        return;
    dbDelegate_ = dbDelegate;
    if (dbDelegate && metaData_)
        dbDelegate->addDelegate(std::static_pointer_cast<ZYRClassDelegate>(shared_from_this()),
                                metaData_->name().value_or(u""));
}

bool ZYRClassDelegate::isEntityDelegate() const {
    return metaData_ && metaData_->isEntity();
}

}  // namespace objectlayer
