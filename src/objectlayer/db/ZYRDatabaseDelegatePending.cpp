// Pending operations of a package: the entity order that the foreign keys give, and the submit and cancel loops.
#include <algorithm>
#include <climits>
#include <set>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPendingOperations.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {
namespace {

using EntityPtr = std::shared_ptr<ZYREntityMetaDataRBS>;
using EntityList = ZYRDatabaseDelegate::EntityList;

// Entities are compared by pointer, so two metadata objects with the same name count as different
// ones; -1 means that the entity is absent.
int32_t indexOf(const EntityList& list, const EntityPtr& entity) {
    const auto it = std::find(list.begin(), list.end(), entity);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

bool takesPart(const ZYREntityMetaDataRBS& entity) {
    return entity.tryGetAttribute(u"pending") != nullptr;
}

// The recursive insertion; `inProgress` breaks a loop of non-nullable keys where it closes.
int32_t insertImpl(EntityList& list, const EntityPtr& entity, bool requiredOnly, const ZYRDatabaseDelegate& delegate,
                   std::set<const ZYREntityMetaDataRBS*>& inProgress) {
    // An entity that is already placed keeps its place, and its parents are not walked again.
    if (const int32_t at = indexOf(list, entity); at >= 0)
        return at;
    inProgress.insert(entity.get());
    // The list runs child first, so the entity has to stand before its parents, and `lowest`
    // collects the smallest parent index. With Order referring to Customer and an empty list,
    // Customer is placed at 0, `lowest` becomes 0 and Order goes in at 0, which gives [Order,
    // Customer].
    int32_t lowest = INT32_MAX;
    bool sawParent = false;
    for (const auto& parent : ZYRDatabaseDelegate::getParentEntities(*entity, requiredOnly, delegate)) {
        // A parent still in progress further up the recursion has no index yet. Following it would
        // recurse without end, so this key takes no part in the ordering; a required key from an
        // entity to itself ends here too.
        if (inProgress.count(parent.get()) != 0 && indexOf(list, parent) < 0)
            continue;
        int32_t at = indexOf(list, parent);
        if (at < 0)
            at = insertImpl(list, parent, requiredOnly, delegate, inProgress);
        // Placing a later parent can make an index noted earlier stale, but an insertion only
        // pushes entries to the right, so `lowest` still lies at or before each parent counted so
        // far.
        if (at != -1 && at < lowest)
            lowest = at;
        sawParent = true;
    }
    inProgress.erase(entity.get());
    // Without a parent position there is nothing that the entity must precede, so it can go to the
    // end.
    if (!sawParent || lowest == INT32_MAX) {
        list.push_back(entity);
    } else {
        list.insert(list.begin() + lowest, entity);
    }
    return indexOf(list, entity);
}

}  // namespace

// Gives one entry for each relationship that has a foreign key and names an inverse entity found
// in the metadata, so two keys to the same entity list it twice. With `requiredOnly`,
// relationships over nullable keys are left out.
EntityList ZYRDatabaseDelegate::getParentEntities(const ZYREntityMetaDataRBS& entity, bool requiredOnly,
                                                  const ZYRDatabaseDelegate& delegate) {
    EntityList parents;
    const auto& relations = entity.relationList();
    if (!relations)
        return parents;
    const auto metadata = delegate.database()->metaData();
    for (int32_t i = 0; i < relations->size(); ++i) {
        const auto relation = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
        if (!relation || !relation->foreignKey() || !relation->inverseEntity())
            continue;
        if (requiredOnly && relation->foreignKey()->isNullable())
            continue;
        try {
            if (auto parent = metadata->getEntity(*relation->inverseEntity()))
                parents.push_back(std::move(parent));
        } catch (const platform::Exception&) {
            // A relationship to an entity outside the package orders nothing.
        }
    }
    return parents;
}

// Walks up the parents depth first, over nullable and required keys alike, and returns true at the
// first parent that is already in `met`, the starting entity included. The walk fills `met`, so
// the caller passes an empty list.
bool ZYRDatabaseDelegate::checkLoopAssociation(EntityList& met, const EntityPtr& entity,
                                               const ZYRDatabaseDelegate& delegate) {
    met.push_back(entity);
    for (const auto& parent : getParentEntities(*entity, false, delegate)) {
        if (indexOf(met, parent) >= 0)
            return true;
        if (checkLoopAssociation(met, parent, delegate))
            return true;
    }
    return false;
}

// Chooses the keys to order by before insertImpl does the placing: when checkLoopAssociation
// returns true only the non-nullable keys are followed, otherwise all of them. The returned index
// holds until the next insertion, which may shift it.
int32_t ZYRDatabaseDelegate::insertEntityParentFirst(EntityList& childFirst, const EntityPtr& entity,
                                                     const ZYRDatabaseDelegate& delegate) {
    if (const int32_t at = indexOf(childFirst, entity); at >= 0)
        return at;
    EntityList met;
    const bool loop = checkLoopAssociation(met, entity, delegate);
    std::set<const ZYREntityMetaDataRBS*> inProgress;
    return insertImpl(childFirst, entity, loop, delegate, inProgress);
}

EntityList ZYRDatabaseDelegate::getEntitiesChildFirst(const ZYRDatabaseDelegate& delegate) {
    EntityList list;
    const auto metadata = delegate.database()->metaData();
    const auto& all = metadata->entityList();
    auto inPackage = [&](const EntityPtr& entity) {
        if (!all)
            return false;
        for (int32_t i = 0; i < all->size(); ++i) {
            if (all->item(i) == entity)
                return true;
        }
        return false;
    };
    // Entities of publications are placed first, so where no key decides, the order of the
    // publications shapes the list. An entity in several publications is placed once, because
    // insertEntityParentFirst just returns the index of one it finds.
    if (const auto& publications = metadata->publications()) {
        for (int32_t p = 0; p < publications->size(); ++p) {
            const auto entities = metadata->getEntitiesByPublication(publications->item(p).value_or(u""));
            for (int32_t i = 0; entities && i < entities->size(); ++i) {
                auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
                if (entity && inPackage(entity))
                    insertEntityParentFirst(list, entity, delegate);
            }
        }
    }
    // Picks up the entities that no publication brought in and that were not placed as a parent of
    // another.
    for (int32_t i = 0; all && i < all->size(); ++i) {
        auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(all->item(i));
        if (entity && indexOf(list, entity) < 0)
            insertEntityParentFirst(list, entity, delegate);
    }
    return list;
}

EntityList ZYRDatabaseDelegate::getEntitiesParentFirst(const ZYRDatabaseDelegate& delegate) {
    auto list = getEntitiesChildFirst(delegate);
    std::reverse(list.begin(), list.end());
    return list;
}

void ZYRDatabaseDelegate::submitPendingList(const PendingList& objects) {
    for (const auto& object : objects)
        object->submitPending();
}

// Splits the objects by kind of change: 'C' and 'U' are submitted before the call returns,
// anything else is appended to `deferred` for the caller. Null objects and those whose two replay
// values are equal are passed over.
void ZYRDatabaseDelegate::findAndCheckPendingObjects(PendingList& deferred, const PendingList& objects) {
    PendingList now;
    for (const auto& object : objects) {
        if (!object || object->replayCounter() == object->replayPending())
            continue;
        const char16_t change = object->pendingChange();
        if (change == u'C' || change == u'U')
            now.push_back(object);
        else
            deferred.push_back(object);
    }
    submitPendingList(now);
}

void ZYRDatabaseDelegate::submitPendingOperations(const std::optional<std::u16string>& group) {
    PendingList deferred;
    // Parents come first, so creations and updates of a Customer are submitted before those of its
    // Orders.
    for (const auto& entity : getEntitiesParentFirst(*this)) {
        const auto name = entity->name().value_or(u"");
        if (!takesPart(*entity) || name == u"KeyGenerator" || name == u"PackageProperties")
            continue;
        if (group && entity->synchronizationGroup() != group)
            continue;
        // The cast gives null both for a missing delegate and for one that is no ZYRPendingSource;
        // either way the entity is passed over.
        auto* source = dynamic_cast<ZYRPendingSource*>(getDelegate(name).get());
        if (source != nullptr)
            findAndCheckPendingObjects(deferred, source->pendingObjects());
    }
    // `deferred` was filled parent first; read backwards it runs child first, so a deferred change
    // to an Order goes before one to its Customer. The objects of one entity are reversed as well.
    const PendingList submission(deferred.rbegin(), deferred.rend());
    const auto record = allocInitialTraceRequest(u"submitPendingOperations", group, std::nullopt, nullptr, nullptr,
                                                 false, false);
    try {
        submitPendingList(submission);
    } catch (const platform::Exception& e) {
        ZYRCFSCTrace::logError(platform::format(u"fail in ZYRDatabaseDelegate--submitPendingOperations: %@:%@",
                                                e.name(), e.reason().value_or(u"")));
        finishTraceRequest(record, nullptr, static_cast<int64_t>(submission.size()));
        // The trace request is finished before the exception goes on with its type unchanged, so
        // the caller still sees the failure.
        throw;
    }
    finishTraceRequest(record, nullptr, static_cast<int64_t>(submission.size()));
}

void ZYRDatabaseDelegate::cancelPendingOperations(const std::optional<std::u16string>& group) {
    const auto record = allocInitialTraceRequest(u"cancelPendingOperations", group, std::nullopt, nullptr, nullptr,
                                                 false, false);
    int64_t count = 0;
    const auto& all = database()->metaData()->entityList();
    for (int32_t i = 0; all && i < all->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(all->item(i));
        if (!entity || !takesPart(*entity))
            continue;
        const auto name = entity->name().value_or(u"");
        if (name == u"KeyGenerator" || name == u"LogRecordImpl")
            continue;
        // Counts entities rather than objects, and also one whose delegate turns out to be no
        // ZYRPendingSource.
        ++count;
        if (auto* source = dynamic_cast<ZYRPendingSource*>(getDelegate(name).get()))
            source->cancelPendingOperations();
    }
    finishTraceRequest(record, nullptr, count);
}

}  // namespace objectlayer
