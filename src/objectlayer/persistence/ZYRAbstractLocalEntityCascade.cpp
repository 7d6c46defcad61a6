// The local entity's cascading relationships: the walk that saves or deletes the children with their parent, the
// children lookups, the loading of associations and the JSON form with the cascading children.
//
// Children of a to-many relationship are found through the child entity's foreign-key attribute (the
// relationship's inverse attribute's fkAttribute) matched with this object's key. Replicated children (their
// entity has a "pending" attribute) may be filtered: pending rows only, without those whose submission is
// disabled, without those already submitted (replay counter equal to the replay pending counter).
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using persistence_shared::kPending;

const ZYRRelationshipMetaData* asRelationship(const ZYRAttributeMetaDataRBS* attribute) {
    return dynamic_cast<const ZYRRelationshipMetaData*>(attribute);
}

// A boolean or number attribute of a replicated object, read as a number; 0 when the class has none or it is null.
int64_t numberOf(ZYRAbstractLocalEntity& object, std::u16string_view name) {
    const auto& metadata = object.classMetaData();
    const auto attribute = metadata ? metadata->tryGetAttribute(name) : nullptr;
    if (!attribute)
        return 0;
    const auto value = object.getAttributeValue(*attribute);
    if (!value || platform::NullBox::isNull(value))
        return 0;
    return ZYRNumberUtil::getLong_n(value);
}

bool isReplicated(const ZYRAbstractLocalEntity& object) {
    const auto& metadata = object.classMetaData();
    return metadata && metadata->tryGetAttribute(kPending);
}

std::shared_ptr<ZYRDatabaseMetaDataRBS> packageMetaData(const ZYRAbstractLocalEntity& object) {
    const auto delegate = object.getClassDelegate();
    const auto database = delegate ? delegate->database() : nullptr;
    return database ? database->metaData() : nullptr;
}

std::shared_ptr<ZYRLocalEntityDelegate> entityDelegateOf(const ZYREntityMetaDataRBS& entity) {
    return std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(entity.delegate());
}

}  // namespace

void ZYRAbstractLocalEntity::cascadeSave() {
    cascade(kCascadeSave, nullptr, 0);
}

void ZYRAbstractLocalEntity::cascadeDelete() {
    cascade(kCascadeDelete, nullptr, 0);
}

bool ZYRAbstractLocalEntity::cascade(int32_t code, const platform::ObjectPtr& data, int64_t replayCounter) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classMetaData());
    const auto& relations = entity ? entity->relationList() : nullptr;
    if (!relations || relations->size() == 0)
        return false;
    bool found = false;
    for (int32_t i = 0; i < relations->size(); ++i) {
        const auto relationship = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
        if (!relationship || !relationship->isAssociation() || !relationship->isCascade())
            continue;
        if (!relationship->isList()) {
            const auto child = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(getAttributeValue(*relationship));
            if (child) {
                applyToChild(relationship.get(), true, code, data, *child, replayCounter);
                found = true;
            }
            continue;
        }
        std::shared_ptr<ZYRObjectList> children;
        switch (code) {
            case kCascadeDelete:
                children = std::dynamic_pointer_cast<ZYRObjectList>(getAttributeValue(*relationship));
                break;
            case kCascadeSave:
                // Only what is in memory: an unloaded relationship has nothing to save.
                children = std::dynamic_pointer_cast<ZYRObjectList>(getAttributeObject(relationship->ident(), false));
                break;
            case kCascadeSubmit:
            case kCascadeUpdateStatus:
            case kCascadeUpdateReplayCounter:
                children = getChildren(*relationship, false, true);
                break;
            case kCascadeCancel:
            case kCascadeReplayFailed:
                children = getChildrenWithFilter(*relationship, true, true, false);
                break;
            case kCascadeDeleteOriginalState:
                children = getChildrenFromOS(*relationship);
                break;
            default:
                throw ZYRPersistenceException(kErrUnbindable, std::nullopt);
        }
        if (!children || children->size() == 0)
            continue;
        found = true;
        const bool linksParent = code == kCascadeDelete || code == kCascadeSave || code == kCascadeSubmit;
        for (int32_t j = 0; j < children->size(); ++j) {
            const auto child = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(children->item(j));
            if (!child)
                continue;
            applyToChild(relationship.get(), linksParent, code, data, *child, replayCounter);
        }
    }
    return found;
}

bool ZYRAbstractLocalEntity::hasPendingCascadeChildren() {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classMetaData());
    const auto& relations = entity ? entity->relationList() : nullptr;
    for (int32_t i = 0; relations && i < relations->size(); ++i) {
        const auto relationship = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
        if (!relationship || !relationship->isAssociation() || !relationship->isCascade())
            continue;
        if (!relationship->isList()) {
            const auto child = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(getAttributeValue(*relationship));
            if (child && isReplicated(*child) && numberOf(*child, kPending) != 0)
                return true;
            continue;
        }
        // The same children as the cancel's walk.
        const auto children = getChildrenWithFilter(*relationship, true, true, false);
        if (children && children->size() != 0)
            return true;
    }
    return false;
}

void ZYRAbstractLocalEntity::cascadeOpToChild(int32_t code, const platform::ObjectPtr& data,
                                              ZYRAbstractLocalEntity& child, int64_t replayCounter) {
    (void)data;
    (void)replayCounter;
    if (code == kCascadeDelete) {
        if (!child.isDeleted())
            child.delete_();
        return;
    }
    if (code == kCascadeSave) {
        child.save();
        return;
    }
    throw ZYRPersistenceException(kErrUnbindable, std::nullopt);
}

void ZYRAbstractLocalEntity::setParent(const ZYRAttributeMetaDataRBS* relationship, ZYRAbstractLocalEntity& child) {
    (void)linkParent(relationship, child);
}

int32_t ZYRAbstractLocalEntity::linkParent(const ZYRAttributeMetaDataRBS* relationship, ZYRAbstractLocalEntity& child) {
    const auto* relation = asRelationship(relationship);
    if (!relation || !relation->inverseAttribute())
        return kNoLink;
    const auto& childMetaData = child.classMetaData();
    const auto inverse = childMetaData ? childMetaData->tryGetAttribute(*relation->inverseAttribute()) : nullptr;
    const auto* inverseRelation = asRelationship(inverse.get());
    if (!inverseRelation || !inverseRelation->fkAttribute())
        return kNoLink;
    if (child.getAttributeObject(inverse->ident(), false))
        return kNoLink;
    const bool wasDirty = isDirty();
    setIsDirty(true);
    child.setAttributeObject(inverse->ident(), shared_from_this());
    setIsDirty(wasDirty);
    return inverse->ident();
}

void ZYRAbstractLocalEntity::unlinkParent(int32_t inverseId, ZYRAbstractLocalEntity& child) {
    if (inverseId == kNoLink)
        return;
    const bool wasDirty = child.isDirty();
    child.ZYRAbstractStructure::setAttributeObject(inverseId, nullptr);
    child.setIsDirty(wasDirty);
}

void ZYRAbstractLocalEntity::applyToChild(const ZYRAttributeMetaDataRBS* relationship, bool linksParent, int32_t code,
                                          const platform::ObjectPtr& data, ZYRAbstractLocalEntity& child,
                                          int64_t replayCounter) {
    // The link is the walk's: a child left holding its parent while the parent holds the child would keep both
    // alive for ever, so a link made here is taken away again once the child is done, even when it failed.
    struct Unlink {
        ZYRAbstractLocalEntity& child;
        int32_t id;
        ~Unlink() { unlinkParent(id, child); }
    } unlink{child, linksParent ? linkParent(relationship, child) : kNoLink};
    cascadeOpToChild(code, data, child, replayCounter);
}

std::shared_ptr<ZYRObjectList> ZYRAbstractLocalEntity::getChildren(const ZYRAttributeMetaDataRBS& relationship,
                                                                   bool pendingOnly, bool leaveOutDisabled) {
    return getChildrenWithFilter(relationship, pendingOnly, leaveOutDisabled, true);
}

bool ZYRAbstractLocalEntity::childMatch(const ZYRAttributeMetaDataRBS& relationship, ChildMatch& match) {
    const auto* relation = asRelationship(&relationship);
    if (!relation || !relation->inverseAttribute() || !relation->inverseEntity())
        return false;
    const auto package = packageMetaData(*this);
    match.entity = package ? package->getEntity(*relation->inverseEntity()) : nullptr;
    if (!match.entity)
        return false;
    const auto inverse = match.entity->tryGetAttribute(*relation->inverseAttribute());
    const auto* inverseRelation = asRelationship(inverse.get());
    if (!inverseRelation || !inverseRelation->fkAttribute())
        return false;
    match.names = ZYRStringList::getInstance();
    match.values = ZYRObjectList::getInstance();
    const auto& keys = entityMetaData()->keyList();
    for (int32_t i = 0; keys && i < keys->size(); ++i) {
        match.names->add(*inverseRelation->fkAttribute());
        match.values->add(getAttributeValue(*std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i))));
    }
    match.delegate = entityDelegateOf(*match.entity);
    if (!match.delegate) {
        // A child the package knows at catalogue level only (no class makes its objects yet) has no objects on
        // the device, so nothing of it is pending or loaded: the relationship has nothing to cascade to.
        const ZYRClassReference* klass = match.entity->klass();
        if (!klass || !klass->newInstance)
            return false;
        throw ZYRPersistenceException(0, u"no entity delegate for " + match.entity->name().value_or(u""));
    }
    return true;
}

std::shared_ptr<ZYRObjectList> ZYRAbstractLocalEntity::getChildrenFromOS(const ZYRAttributeMetaDataRBS& relationship) {
    ChildMatch match;
    if (!childMatch(relationship, match))
        return nullptr;
    return match.delegate->findEntities(match.names, match.values, ZYRLocalEntityDelegate::kStateOriginal);
}

std::shared_ptr<ZYRQuery> ZYRAbstractLocalEntity::combineChildrenQuery(const std::shared_ptr<ZYRQuery>& query,
                                                                       const std::shared_ptr<ZYRStringList>& names) {
    const auto& keys = entityMetaData()->keyList();
    std::shared_ptr<ZYRTestCriteria> joined;
    for (int32_t i = 0; names && i < names->size(); ++i) {
        if (!keys || i >= keys->size())
            throw ZYRPersistenceException(kErrUnbindable, std::u16string(u"more child key names than parent keys"));
        const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i));
        std::shared_ptr<ZYRTestCriteria> test =
            ZYRAttributeTest::equal(names->item(i).value_or(u""), platform::box(getAttributeValueToString(*key).value_or(u"")));
        joined = joined ? std::shared_ptr<ZYRTestCriteria>(joined->and_(test)) : test;
    }
    if (!joined)
        return query;
    const auto existing = query->testCriteria();
    query->setTestCriteria(existing ? std::shared_ptr<ZYRTestCriteria>(existing->and_(joined)) : joined);
    return query;
}

std::shared_ptr<ZYRObjectList> ZYRAbstractLocalEntity::getChildrenWithFilter(
    const ZYRAttributeMetaDataRBS& relationship, bool pendingOnly, bool leaveOutDisabled, bool leaveOutSubmitted) {
    ChildMatch match;
    if (!childMatch(relationship, match))
        return ZYRObjectList::getInstance();
    const bool childHasPending = match.entity->tryGetAttribute(kPending) != nullptr;
    if (pendingOnly && childHasPending) {
        match.names->add(std::u16string(kPending));
        match.values->add(platform::NumberBox::fromBool(true));
    }
    const auto found = match.delegate->findEntities(match.names, match.values);
    auto children = ZYRObjectList::getInstance();
    for (int32_t i = 0; found && i < found->size(); ++i) {
        const auto child = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(found->item(i));
        if (!child)
            continue;
        const bool replicated = isReplicated(*child);
        if (leaveOutDisabled && childHasPending && replicated && numberOf(*child, u"disableSubmit") != 0)
            continue;
        if (leaveOutSubmitted && pendingOnly && leaveOutDisabled && replicated &&
            numberOf(*child, u"replayCounter") == numberOf(*child, u"replayPending"))
            continue;
        children->add(child);
    }
    return children;
}

platform::ObjectPtr ZYRAbstractLocalEntity::getAttributeObject(int32_t id, bool load) {
    auto held = ZYRAbstractStructure::getAttributeObject(id, load);
    if (held || !load || isNew())
        return held;
    const auto attribute = attributeById(id);
    const auto* relation = asRelationship(attribute.get());
    if (!relation || !relation->isAssociation() || !packageMetaData(*this))
        return held;
    if (relation->isList()) {
        auto children = getChildrenWithFilter(*relation, false, false, false);
        ZYRAbstractStructure::setAttributeObject(id, children);
        return children;
    }
    // A to-one association: this object's foreign-key attribute names the other end's key.
    const auto valid = classMetaData()->tryGetAttribute(relation->name().value_or(u"") + u"Valid");
    if (!relation->fkAttribute() || !relation->inverseEntity() || (valid && getAttributeBoolean(valid->ident())))
        return held;
    const auto fk = classMetaData()->tryGetAttribute(*relation->fkAttribute());
    const auto otherEntity = packageMetaData(*this)->getEntity(*relation->inverseEntity());
    const auto delegate = otherEntity ? entityDelegateOf(*otherEntity) : nullptr;
    if (!fk || !delegate)
        return held;
    const auto key = getAttributeValue(*fk);
    std::shared_ptr<ZYRAbstractLocalEntity> other;
    if (key && !platform::NullBox::isNull(key))
        other = delegate->findEntityWithKey(key);
    ZYRAbstractStructure::setAttributeObject(id, other);
    if (valid)
        setAttributeBoolean(valid->ident(), true);
    return other;
}

void ZYRAbstractLocalEntity::writeJson(ZYRJsonObject& json, bool isOld) {
    ZYRAbstractStructure::writeJson(json, isOld);
    if (isOld)
        return;
    jsonChildren_.clear();
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classMetaData());
    const auto& relations = entity ? entity->relationList() : nullptr;
    for (int32_t i = 0; relations && i < relations->size(); ++i) {
        if (const auto relationship = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(relations->item(i)))
            writeJsonAssociation(json, *relationship);
    }
}

void ZYRAbstractLocalEntity::writeJsonAssociation(ZYRJsonObject& json, const ZYRAttributeMetaDataRBS& relationship) {
    const auto* relation = asRelationship(&relationship);
    if (!relation || !relation->isCascade() || !relation->inverseEntity())
        return;
    const auto delegate = getClassDelegate();
    const auto dbDelegate = delegate ? delegate->dbDelegate() : nullptr;
    const auto childDelegate = dbDelegate ? dbDelegate->getDelegate(*relation->inverseEntity()) : nullptr;
    if (!childDelegate)
        return;
    const std::u16string key = relation->shortName().value_or(u"");
    if (relation->isList()) {
        auto children = getChildren(relationship, true, true);
        json.setArray(key, childDelegate->toJsonArray(children));
        jsonChildren_.push_back(std::move(children));
        return;
    }
    auto child = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(getAttributeValue(relationship));
    // A replicated child goes in only with a change not yet submitted.
    if (child && isReplicated(*child) &&
        (numberOf(*child, kPending) == 0 || numberOf(*child, u"disableSubmit") != 0 ||
         numberOf(*child, u"replayCounter") == numberOf(*child, u"replayPending")))
        child = nullptr;
    json.setBoolean(platform::format(u"%@Valid", key), true);
    if (auto childJson = childDelegate->toJsonObject(child))
        json.setObject(key, childJson);
    else
        json.add(key, platform::NullBox::null());
}

}  // namespace objectlayer
