/*
 * Holds one operation's record and finds its parameters by name. The text, parameter list and
 * return type share one mutex, which each accessor takes for a single copy or move, so two setters
 * in a row are two separate steps to a concurrent reader. Lookups go through parameters() rather
 * than the field and then work without the lock.
 */
#include "objectlayer/query/metadata/ZYROperationMetaData.h"

#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"

namespace objectlayer {

ZYROperationMetaData::ZYROperationMetaData()
    : parameters_(ZYRObjectList::getInstance()), returnType_(ZYRDataType::forName(u"void")) {}

ZYROperationMetaData::~ZYROperationMetaData() = default;

ZYROperationMetaData::Ptr ZYROperationMetaData::getInstance() {
    return std::make_shared<ZYROperationMetaData>();
}

// The return type is stored as given, so nullptr here replaces the "void" type set by the
// constructor.
ZYROperationMetaData::Ptr ZYROperationMetaData::createOperationMetaData(int32_t id, std::u16string name,
                                                                        ZYRDataType::Ptr returnType, bool isStatic) {
    auto record = getInstance();
    record->setId(id);
    record->setName(std::move(name));
    record->setReturnType(std::move(returnType));
    record->setIsStatic(isStatic);
    return record;
}

ZYROperationMetaData::Ptr ZYROperationMetaData::finishInit() {
    return std::static_pointer_cast<ZYROperationMetaData>(shared_from_this());
}

std::u16string ZYROperationMetaData::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void ZYROperationMetaData::setName(std::u16string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::optional<std::u16string> ZYROperationMetaData::displayName() const {
    std::lock_guard lock(mutex_);
    return displayName_;
}

void ZYROperationMetaData::setDisplayName(std::optional<std::u16string> displayName) {
    std::lock_guard lock(mutex_);
    displayName_ = std::move(displayName);
}

std::shared_ptr<ZYRObjectList> ZYROperationMetaData::parameters() const {
    std::lock_guard lock(mutex_);
    return parameters_;
}

void ZYROperationMetaData::setParameters(std::shared_ptr<ZYRObjectList> parameters) {
    // Swapping nullptr for an empty list here is what lets tryGetParameter() use the list without
    // a null check.
    if (!parameters)
        parameters = ZYRObjectList::getInstance();
    std::lock_guard lock(mutex_);
    parameters_ = std::move(parameters);
}

ZYRDataType::Ptr ZYROperationMetaData::returnType() const {
    std::lock_guard lock(mutex_);
    return returnType_;
}

void ZYROperationMetaData::setReturnType(ZYRDataType::Ptr returnType) {
    std::lock_guard lock(mutex_);
    returnType_ = std::move(returnType);
}

ZYRParameterMetaData::Ptr ZYROperationMetaData::tryGetParameter(const std::optional<std::u16string>& name) const {
    if (!name)
        return nullptr;
    // The local pointer keeps this list alive if setParameters() swaps in another during the loop.
    // Do not lock mutex_ around this call: parameters() locks it itself, and std::mutex is not
    // recursive.
    const auto list = parameters();
    for (int32_t i = 0; i < list->size(); ++i) {
        auto parameter = std::dynamic_pointer_cast<ZYRParameterMetaData>(list->item(i));
        // Null items and items of another kind fail the cast and are skipped. An empty name,
        // unlike an absent one, does match a parameter whose name is empty.
        if (parameter && parameter->name() == *name)
            return parameter;
    }
    return nullptr;
}

ZYRParameterMetaData::Ptr ZYROperationMetaData::getParameter(const std::optional<std::u16string>& name) const {
    // An absent name and an unmatched one both arrive here as nullptr and end in the same
    // exception.
    auto parameter = tryGetParameter(name);
    if (!parameter)
        throw ZYRNoSuchParameterException::noSuchParameterExceptionWithErrorCode(
            ZYRNoSuchParameterException::kErrorCode);
    return parameter;
}

}  // namespace objectlayer
