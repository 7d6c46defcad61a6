/*
 * Gives generated entity, structure and query classes their shared behaviour, driven by a
 * ZYRGeneratedClass description instead of code per class. The free functions print objects, set
 * keys, check text widths and resolve parents and children lazily, keeping results in attributes
 * and ParentLink entries that clearRelationships resets. A replicated entity sends its changes
 * through inTransaction, which pairs the base operation with writing or clearing a JSON operation
 * record and puts the object's state back on failure. The parameter getters read that record
 * later. The last part fills pull query, synchronisation and subscription parameters from
 * personalisation values, and tracks whether a user set them.
 */
#include "objectlayer/persistence/ZYRGeneratedEntity.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace generated {

// Builds a dump from the class metadata, so a new attribute shows up without a change here.
// Associations are left out, which means printing does not load related objects. Without metadata
// the text holds only the header and the three state flags.
std::u16string toString(ZYRAbstractStructure& object, std::u16string_view entityName) {
    std::u16string text = platform::format(u"\t%@ = \n", std::u16string(entityName));
    const auto& metadata = object.classMetaData();
    const auto& attributes = metadata ? metadata->attributes() : nullptr;
    for (int32_t i = 0; attributes && i < attributes->size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
        if (!attribute || attribute->isAssociation())
            continue;
        std::u16string value;
        const auto& type = attribute->dataType();
        // Only a boolean that cannot be null takes this path; a nullable one goes through the
        // general text conversion, where null prints as "(null)" and not as 0.
        if (type && type->code() == ZYRDataType::BOOLEAN && !type->nullable())
            value = object.getAttributeBoolean(attribute->ident()) ? u"1" : u"0";
        else
            value = object.getAttributeValueToString(*attribute).value_or(u"(null)");
        text += platform::format(u"\t    %@ = %@,\n", attribute->name().value_or(u""), value);
    }
    text += platform::format(u"\t    isNew = %d,\n        isDirty = %d,\n        isDeleted = %d,\n\t\n",
                             object.isNew() ? 1 : 0, object.isDirty() ? 1 : 0, object.isDeleted() ? 1 : 0);
    return text;
}

// Setting the key an object already has changes nothing, so a loaded object stays loaded. With key
// 5, setting 5 returns at once, while setting 7 makes the object new and leaves its dirty flag as
// it was.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int64_t value) {
    if (object.getAttributeLong(id) == value)
        return;
    // New first, so that a replicated entity takes no original-state copy for the key.
    object.setIsNew(true);
    // Remembered before the store and put back after it: a key by itself does not count as a
    // change to save.
    const bool dirty = object.isDirty();
    object.setAttributeLong(id, value);
    object.setIsDirty(dirty);
}

// The same rule as for a 64-bit key, for keys kept in an int attribute: new is marked before the
// store, and the dirty flag survives it.
void setIntKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, int32_t value) {
    if (object.getAttributeInt(id) == value)
        return;
    object.setIsNew(true);
    const bool dirty = object.isDirty();
    object.setAttributeInt(id, value);
    object.setIsDirty(dirty);
}

// The comparison is with a nullable text, so a key that is still null differs from every string,
// the empty one included, and setting it marks the object new.
void setKeyMarkingNew(ZYRAbstractStructure& object, int32_t id, const std::u16string& value) {
    if (object.getAttributeNullableString(id) == value)
        return;
    object.setIsNew(true);
    const bool dirty = object.isDirty();
    object.setAttributeString(id, value);
    object.setIsDirty(dirty);
}

// Reads widths from the SQL type of each attribute and throws at the first text that does not fit.
// It changes nothing in the object, so a caller can run it before any write.
void refuseTextsWiderThanTheirColumns(ZYRAbstractLocalEntity& object) {
    const auto& metadata = object.classMetaData();
    const auto& attributes = metadata ? metadata->attributes() : nullptr;
    for (int32_t i = 0; attributes && i < attributes->size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
        if (!attribute || attribute->isAssociation())
            continue;
        const std::u16string sqlType = attribute->sqlType().value_or(u"");
        static constexpr std::u16string_view kVarchar = u"varchar(";
        // Only a lower-case type of the form varchar(...) with something between the brackets goes
        // on: "varchar(" has 8 characters, so "varchar()" with 9 is skipped and "varchar(5)" with
        // 10 is measured.
        if (sqlType.size() <= kVarchar.size() + 1 || sqlType.compare(0, kVarchar.size(), kVarchar) != 0 ||
            sqlType.back() != u')')
            continue;
        std::size_t width = 0;
        bool plainWidth = true;
        // Stops before the closing bracket. For "varchar(40)" the width goes 0, 4, 40; for
        // "varchar(max)" the first letter ends the loop, and the half-built width is not used.
        for (std::size_t at = kVarchar.size(); plainWidth && at + 1 < sqlType.size(); ++at) {
            plainWidth = sqlType[at] >= u'0' && sqlType[at] <= u'9';
            width = width * 10 + std::size_t(sqlType[at] - u'0');
        }
        if (!plainWidth)
            continue;  // nothing to measure against
        // A null text takes no bytes, so there is nothing to compare.
        const auto value = object.getAttributeNullableString(attribute->ident());
        if (!value)
            continue;
        // The column's width counts stored bytes, not characters.
        const auto stored = platform::utf16ToUtf8(*value);
        // When the text has no UTF-8 form, the count assumes the worst case of 3 bytes for each
        // UTF-16 unit, so 10 units count as 30. Otherwise the real size decides: "café" is 4
        // characters but 5 bytes, and does not fit a varchar(4).
        const std::size_t bytes = stored ? stored->size() : value->size() * 3;
        if (bytes > width) {
            throw ZYRPersistenceException(
                kErrTextTooWide,
                platform::format(u"%@.%@: the text needs %d bytes; its column \"%@\" holds %d",
                                 metadata->name().value_or(u""), attribute->name().value_or(u""),
                                 static_cast<int32_t>(bytes), attribute->column().value_or(u""),
                                 static_cast<int32_t>(width)));
        }
    }
}

// Lets a caller set a key on a new object and then load the row with that key. Both paths name the
// base class explicitly, so an override of refresh that calls this function is not entered again.
void refreshTheRowTheKeyNames(ZYRAbstractLocalEntity& object) {
    if (!object.isNew()) {
        object.ZYRAbstractLocalEntity::refresh();
        return;
    }
    // The base leaves a new object alone; this one names its row by the key the caller set.
    object.setIsNew(false);
    // The new flag is put back only on failure. After a successful load the object stands for an
    // existing row, and a later save must not try to create it.
    try {
        object.ZYRAbstractLocalEntity::refresh();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        object.setIsNew(true);
        throw;
    }
}

// A missing key and a key that is not text both give no value, so this suits only classes keyed by
// a string.
std::optional<std::u16string> primaryKeyText(ZYRAbstractLocalEntity& object) {
    const auto key = std::dynamic_pointer_cast<platform::StringBox>(object.i_pk());
    return key ? std::optional<std::u16string>(key->value()) : std::nullopt;
}

// Gives 0 when there is no key or it is not a number. Callers cannot tell that from a real key of
// 0, and children and setParent use the result as it comes.
int64_t primaryKey(ZYRAbstractLocalEntity& object) {
    const auto key = std::dynamic_pointer_cast<platform::NumberBox>(object.i_pk());
    return key ? key->int64Value() : 0;
}

}  // namespace generated

// Relationships.

namespace generated {

namespace {

// Stores that derive from another object (a fetched list, a parent's key, a copied attribute, the resolved flag)
// are no change of this object: with the object marked dirty the base takes no original-state copy for them, and
// the flag is put back afterwards.
template <typename F>
void quietly(ZYRAbstractStructure& object, F store) {
    const bool dirty = object.isDirty();
    object.setIsDirty(true);
    try {
        store();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        object.setIsDirty(dirty);
        throw;
    }
    object.setIsDirty(dirty);
}

// The object must already be owned by a shared pointer; one on the stack has no owner to share.
std::shared_ptr<ZYRAbstractLocalEntity> selfPointer(ZYRAbstractLocalEntity& self) {
    return std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(self.shared_from_this());
}

}  // namespace

// The pointer leads into info.children, so it is valid only as long as the class description. An
// id that names no child list gives null, which callers have to test.
const ZYRGeneratedChildren* childrenEnd(const ZYRGeneratedClass& info, int32_t id) {
    for (const ZYRGeneratedChildren& end : info.children) {
        if (end.attributeId == id)
            return &end;
    }
    return nullptr;
}

// Searches by role id, not by the foreign key's attribute id; ZYRGeneratedParent carries both, and
// they are not interchangeable here.
const ZYRGeneratedParent* parentEnd(const ZYRGeneratedClass& info, int32_t id) {
    for (const ZYRGeneratedParent& end : info.parents) {
        if (end.roleId == id)
            return &end;
    }
    return nullptr;
}

// The first call runs the finder and keeps the full list in the attribute; later calls reuse it
// until setChildren replaces it or clearRelationships sets it to null. The filters work on the way
// out, so the kept list still holds every child that was loaded.
std::shared_ptr<ZYRObjectList> children(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                                        bool pendingOnly, bool noDisableSubmit) {
    auto list = std::dynamic_pointer_cast<ZYRObjectList>(self.ZYRAbstractStructure::getAttributeObject(end.attributeId, false));
    if (!list) {
        const ZYRGeneratedClass& child = end.child();
        // The chosen finder query takes one argument, the parent's own key.
        const platform::ObjectPtr key[] = {platform::box(primaryKey(self))};
        list = findList(child, child.queries[end.childFinder], key, 0, kGeneratedTakeAll);
        // An empty list is kept in place of a null result, since a null attribute would make the
        // next call query the database again.
        if (!list)
            list = ZYRObjectList::getInstance();
        setChildren(self, end.attributeId, list);
        // Linking happens only on this first load, so that a child asked for its parent gets this
        // same object without a lookup. Children that are not ZYRGeneratedLinked are passed over.
        if (end.backReferenceOnLoad) {
            const auto parent = selfPointer(self);
            for (int32_t i = 0; i < list->size(); ++i) {
                if (auto* linked = dynamic_cast<ZYRGeneratedLinked*>(list->item(i).get()))
                    linked->setParentLink(end.childRoleId, parent, true);
            }
        }
    }
    return filterChildren(list, pendingOnly, noDisableSubmit);
}

// Keeps the list without making the object dirty. A null list means "not loaded", and the next
// call of children then queries again.
void setChildren(ZYRAbstractLocalEntity& self, int32_t id, const std::shared_ptr<ZYRObjectList>& list) {
    quietly(self, [&] { self.ZYRAbstractStructure::setAttributeObject(id, list); });
}

// Without a filter the caller gets the very list that was passed in, so adding to it changes what
// the parent keeps. With a filter the result is a new list, and a null input gives an empty one.
std::shared_ptr<ZYRObjectList> filterChildren(const std::shared_ptr<ZYRObjectList>& list, bool pendingOnly,
                                              bool noDisableSubmit) {
    if (!pendingOnly && !noDisableSubmit)
        return list;
    auto out = ZYRObjectList::getInstance();
    for (int32_t i = 0; list && i < list->size(); ++i) {
        const auto child = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(list->item(i));
        // An item that is not a replicated entity cannot be pending, so pendingOnly drops it,
        // while noDisableSubmit alone lets it through.
        if (pendingOnly && (!child || !child->isPending()))
            continue;
        if (noDisableSubmit && child && child->disableSubmit())
            continue;
        out->add(list->item(i));
    }
    return out;
}

// Queries the database each time, joining the caller's conditions with the foreign key to this
// parent. The list kept by children is neither read nor replaced.
std::shared_ptr<ZYRObjectList> childrenFilterBy(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                                                const std::shared_ptr<ZYRQuery>& query, int32_t skip, int32_t take) {
    auto names = ZYRStringList::getInstance();
    names->add(std::u16string(end.fkAttribute));
    const auto combined = self.combineChildrenQuery(query, names);
    // The caller's skip and take are applied: a child page is what the caller asked for.
    combined->setSkip(skip);
    combined->setTake(take);
    return findWithQuery(end.child(), combined);
}

// Counts with the same foreign key condition as childrenFilterBy and does not load the children.
// Changes made only to the kept list in memory do not show in the number.
int32_t childrenSize(ZYRAbstractLocalEntity& self, const ZYRGeneratedChildren& end,
                     const std::shared_ptr<ZYRQuery>& query) {
    auto names = ZYRStringList::getInstance();
    names->add(std::u16string(end.fkAttribute));
    return getSize(end.child(), self.combineChildrenQuery(query, names));
}

// The link holds the parent weakly, and three states follow. A live parent is returned at once.
// Flag set and held false means there is none. Anything else leads to a lookup, including a parent
// that was found before but has since been released: lock fails, held is still true, and it is
// fetched again.
std::shared_ptr<ZYRAbstractLocalEntity> parentOf(ZYRAbstractLocalEntity& self, const ZYRGeneratedParent& end,
                                                 ParentLink& link) {
    if (auto kept = link.parent.lock())
        return kept;
    // Resolved to no parent: nothing to look up until the foreign key or the flag changes.
    if (self.getAttributeBoolean(end.validId) && !link.held)
        return nullptr;
    // A null foreign key skips the lookup but is still recorded below as resolved, so the next
    // call returns null early.
    const auto key = self.getAttributeNullableLong(end.fkId);
    std::shared_ptr<ZYRAbstractLocalEntity> parent;
    if (key && !platform::NullBox::isNull(key))
        parent = find(end.parent(), key);
    // This does not keep the parent alive; the returned pointer does, and the caller must hold it
    // as long as it needs the object.
    link.parent = parent;
    link.held = parent != nullptr;
    quietly(self, [&] { self.setAttributeBoolean(end.validId, true); });
    return parent;
}

// Sets foreign key, copied attributes, link and resolved flag together, so that parentOf
// afterwards answers from the link. The fromParent argument tells whether the call comes from the
// parent's own accessor.
void setParent(ZYRAbstractLocalEntity& self, const ZYRGeneratedParent& end, ParentLink& link,
               const std::shared_ptr<ZYRAbstractLocalEntity>& parent, bool fromParent) {
    const auto kept = link.parent.lock();
    // Only replacing or removing a parent that is still alive marks this object dirty here. A
    // first attach, or passing the same parent again, leaves the flag alone.
    if (kept && kept != parent)
        self.setIsDirty(true);
    if (parent) {
        // A screen attaching a child changes the parent's composite; the parent's own accessor does not.
        if (!fromParent)
            parent->setDirty();
        // The key is copied at this moment. If the parent's key changes later, the foreign key
        // here does not follow until setParent is called again.
        const platform::ObjectPtr key = platform::box(primaryKey(*parent));
        quietly(self, [&] {
            self.setAttributeNullableLong(end.fkId, key);
            // A copy is made only when both classes know their attribute; a pair with one side
            // missing is skipped without an error.
            for (const ZYRCopiedAttribute& copy : end.copies) {
                const auto from = parent->attributeById(copy.parentAttributeId);
                const auto to = self.attributeById(copy.attributeId);
                if (from && to)
                    self.setAttributeValue(parent->getAttributeValue(*from), *to);
            }
        });
    } else {
        // Detaching empties the foreign key only. Attributes copied from the former parent keep
        // their values.
        quietly(self, [&] { self.setAttributeNullableLong(end.fkId, nullptr); });
    }
    link.parent = parent;
    link.held = parent != nullptr;
    quietly(self, [&] { self.setAttributeBoolean(end.validId, true); });
}

// Forgets what was resolved but leaves the foreign keys, so the next use of a parent or child list
// reads the database again.
void clearRelationships(ZYRAbstractLocalEntity& self, const ZYRGeneratedClass& info, ParentLinks& links) {
    for (const ZYRGeneratedChildren& end : info.children)
        setChildren(self, end.attributeId, nullptr);
    for (const ZYRGeneratedParent& end : info.parents) {
        for (ParentLink& link : links) {
            if (link.roleId == end.roleId) {
                link.parent.reset();
                link.held = false;
            }
        }
        // Without this reset parentOf would take the emptied link for "resolved to no parent" and
        // return null although the foreign key is set.
        quietly(self, [&] { self.setAttributeBoolean(end.validId, false); });
    }
}

}  // namespace generated

// Replicated entities.

void ZYRGeneratedEntityRBS::create() {
    // The class description chooses among refusing, the bare base operation, and the base
    // operation with record handling. The Unsupported case has no break: unrecognized must leave
    // by throwing, or control would run on into the Base case.
    switch (info_->plainCreate) {
        case ZYRPlainOperation::Unsupported:
            unrecognized(u"create");
        case ZYRPlainOperation::Base:
            ZYRAbstractEntityRBS::create();
            return;
        case ZYRPlainOperation::Supported:
            break;
    }
    // Both steps share one transaction, so a failure while clearing the record also undoes the
    // create.
    inTransaction([this] {
        ZYRAbstractEntityRBS::create();
        clearRecord();
    });
}

// Follows the same three-way choice as create. The empty string passed to the base stands for an
// update without an operation name.
void ZYRGeneratedEntityRBS::update() {
    switch (info_->plainUpdate) {
        case ZYRPlainOperation::Unsupported:
            unrecognized(u"update");
        case ZYRPlainOperation::Base:
            ZYRAbstractEntityRBS::update(std::u16string());
            return;
        case ZYRPlainOperation::Supported:
            break;
    }
    // The base refuses (3212) a row that holds the record of a named operation.
    inTransaction([this] {
        ZYRAbstractEntityRBS::update(std::u16string());
        clearRecord();
    });
}

// After the three-way choice, the order of tests matters: an already deleted row is ignored first,
// then an unsubmitted create is withdrawn, and only a row that passes both is really deleted.
void ZYRGeneratedEntityRBS::delete_() {
    switch (info_->plainDelete) {
        case ZYRPlainOperation::Unsupported:
            unrecognized(u"delete");
        case ZYRPlainOperation::Base:
            ZYRAbstractEntityRBS::delete_();
            return;
        case ZYRPlainOperation::Supported:
            break;
    }
    // A replicated delete leaves the inherited flag alone and marks the pending row 'D': both mean deleted, and a
    // second delete must not queue a second delete for the server to replay.
    if (isDeletedOrPendingDelete())
        return;
    // A create that was not submitted is cancelled instead of being followed by a delete, so no
    // delete is queued for it.
    if (isUnsubmittedCreate()) {
        cancelPending();
        return;
    }
    inTransaction([this] {
        ZYRAbstractEntityRBS::delete_();
        clearRecord();
    });
}

// Does not look at plainCreate, so it also works in a class that refuses the plain create. The
// dirty flag is set before the transaction saves the state, so the object is still dirty after a
// rollback and can be tried again.
void ZYRGeneratedEntityRBS::defaultCreate() {
    setIsDirty(true);
    inTransaction([this] {
        ZYRAbstractEntityRBS::create();
        clearRecord();
    });
}

// The update counterpart: it passes over plainUpdate and runs the base update even on an object
// without changes, because the flag is forced first.
void ZYRGeneratedEntityRBS::defaultUpdate() {
    setIsDirty(true);
    inTransaction([this] {
        ZYRAbstractEntityRBS::update(std::u16string());
        clearRecord();
    });
}

void ZYRGeneratedEntityRBS::defaultDelete() {
    // A new object has no row yet, so its flags are changed in memory and no transaction starts.
    if (isNew()) {
        setIsNew(false);
        setIsDeleted(true);
        return;
    }
    if (isDeletedOrPendingDelete())
        return;
    if (isUnsubmittedCreate()) {
        cancelPending();
        return;
    }
    setIsDirty(true);
    inTransaction([this] {
        ZYRAbstractEntityRBS::delete_();
        clearRecord();
    });
}

// Classes without records can only tell the kind of change from the pending mark, for example 'U'
// gives "update". Others read the name from the record. No pending change gives an empty text.
std::u16string ZYRGeneratedEntityRBS::getLastOperation() {
    if (!info_->recordFree)
        return lastOperationFromRecord();
    switch (pendingChange()) {
        case u'C':
            return u"create";
        case u'D':
            return u"delete";
        case u'U':
            return u"update";
        default:
            return u"";
    }
}

void ZYRGeneratedEntityRBS::namedOperation(std::u16string_view name, const std::shared_ptr<ZYRJsonObject>& parameters,
                                           int32_t op) {
    // Set before the transaction saves the object's state, so a rollback leaves the object dirty.
    setIsDirty(true);
    invokeOperationWithParametersWithOp(name, parameters ? parameters : ZYRJsonObject::getInstance(), op);
}

// Runs the base operation for the kind and then stores name and parameters in the row's record.
// Both happen in one transaction, so there is no changed row without its record and no record
// without its change.
void ZYRGeneratedEntityRBS::invokeOperationWithParametersWithOp(std::u16string_view name,
                                                                const std::shared_ptr<ZYRJsonObject>& parameters,
                                                                int32_t op) {
    // A kind that names no change would leave a record of an operation that never ran, and the server would
    // replay it: refused before the transaction, so that nothing is written.
    if (op != kOpCreate && op != kOpUpdate && op != kOpDelete)
        platform::throwInvalidArgument(platform::format(u"-[%@ invokeOperation:withParameters:withOp:]: %d is not an "
                                                        u"operation kind (0 create, 1 update, 2 delete)",
                                                        className(), op));
    inTransaction([&] {
        switch (op) {
            case kOpCreate:
                ZYRAbstractEntityRBS::create();
                break;
            case kOpUpdate:
                // Only the update hands the name to the base; create and delete carry it in the
                // record alone.
                ZYRAbstractEntityRBS::update(std::u16string(name));
                break;
            default:
                ZYRAbstractEntityRBS::delete_();
                break;
        }
        // The JSON writer escapes what the parameters hold (quotes, backslashes, control characters), so the
        // read-back getters give it back unchanged.
        auto record = ZYRJsonObject::getInstance();
        // For an operation "approve" without parameters the record holds cvp_name "approve" and an
        // empty cvp_params object. operationParameter reads these same two members, so their names
        // must change in both places.
        record->setString(u"cvp_name", std::u16string(name));
        record->setObject(u"cvp_params", parameters ? parameters : ZYRJsonObject::getInstance());
        // Comes after the base operation because the record belongs to the row. If there is no
        // handle this throws, and the operation is rolled back with it.
        writeOperationRecord(record->toString());
    });
}

// Runs the steps and commits. On failure it rolls back, restores the saved flags and replay
// counters, and passes the failure on. Attribute values that the steps changed are not among the
// saved state.
void ZYRGeneratedEntityRBS::inTransaction(const std::function<void()>& steps) {
    // What the base operation changes in the object; put back when the transaction is rolled back, so that the
    // object does not claim a row that is not there.
    struct Saved {
        bool isNew, isDirty, isDeleted, pending;
        char16_t pendingChange;
        int64_t replayCounter, replayPending, replayFailure;
    } const saved{isNew(),         isDirty(),       isDeleted(),     pending(),
                  pendingChange(), replayCounter(), replayPending(), replayFailure()};
    // Begun outside the try block: if this fails, no step has run, and there is nothing to roll
    // back or restore.
    const auto transaction = info_->package().database()->beginTransaction();
    try {
        steps();
        // Inside the try block, so a failing commit is handled like a failing step.
        transaction->commit();
    } catch (...) {
        // The failure that ended the operation is the one the caller gets; a failing rollback is only traced.
        try {
            transaction->rollback();
        } catch (const platform::Exception& error) {
            ZYRCFSCTrace::logError(platform::format(u"%@: rollback failed: %@:%@", className(), error.name(),
                                                    error.reason().value_or(u"")));
        } catch (...) {
            // The failure that ended the operation is the one the caller gets; this rollback's is only traced.
            ZYRCFSCTrace::logError(platform::format(u"%@: rollback failed", className()));
        }
        setPending(saved.pending);
        setPendingChange(saved.pendingChange);
        setReplayCounter(saved.replayCounter);
        setReplayPending(saved.replayPending);
        setReplayFailure(saved.replayFailure);
        setIsNew(saved.isNew);
        setIsDeleted(saved.isDeleted);
        // Restored last, so that none of the setters above can leave the dirty flag different from
        // its saved value.
        setIsDirty(saved.isDirty);
        // The inner handlers have ended by now, so the bare throw passes on the failure of the
        // steps or the commit, not that of the rollback.
        throw;
    }
}

// Throws instead of skipping the write: inside inTransaction that undoes an operation whose name
// and parameters could not be kept.
void ZYRGeneratedEntityRBS::writeOperationRecord(const std::u16string& text) {
    const auto handle = cvpOperation();
    if (!handle) {
        throw ZYRPersistenceException(kErrNotSaved,
                                      platform::format(u"%@: no row for the operation record", className()));
    }
    handle->setValue(text);
}

// Calls the base directly with loading switched on, because the override in this class hides the
// record from calls that do not load. Null means there is no record to work with, and callers must
// test for it.
std::shared_ptr<ZYRBigString> ZYRGeneratedEntityRBS::cvpOperation() {
    if (info_->recordId == 0)
        return nullptr;  // a class without an operation record (the log records)
    return std::dynamic_pointer_cast<ZYRBigString>(
        ZYRAbstractEntityRBS::getAttributeLargeObject(info_->recordId, true));
}

// Works like cvpOperation for the second record column; an id of 0 again means that the class has
// none.
std::shared_ptr<ZYRBigString> ZYRGeneratedEntityRBS::cvpOperationLobs() {
    if (info_->recordLobsId == 0)
        return nullptr;
    return std::dynamic_pointer_cast<ZYRBigString>(
        ZYRAbstractEntityRBS::getAttributeLargeObject(info_->recordLobsId, true));
}

void ZYRGeneratedEntityRBS::clearRecord() {
    // A row whose create is still unsubmitted keeps its record. Otherwise a plain update after a
    // named create would drop the create's name and parameters before they were sent.
    if (isUnsubmittedCreate())
        return;
    const auto handle = cvpOperation();
    // An empty record is left untouched, which saves a write to the row.
    if (handle && !handle->isNull())
        dropOperationRecord();
}

// Unlike clearRecord this does not ask whether a create is unsubmitted, so the caller has to
// decide that the record may go.
void ZYRGeneratedEntityRBS::dropOperationRecord() {
    if (const auto handle = cvpOperation())
        handle->setValue(std::nullopt);
}

// Gives null alike for no record, an unreadable one, another operation's record and a missing
// parameter. Callers cannot tell these cases apart.
platform::ObjectPtr ZYRGeneratedEntityRBS::operationParameter(std::u16string_view operation,
                                                              std::u16string_view parameter) {
    try {
        const auto handle = cvpOperation();
        if (!handle || handle->isNull())
            return nullptr;
        const auto text = handle->value();
        const auto record = text ? std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*text)) : nullptr;
        // The record holds one operation. If it says "approve" and the caller asks about "reject",
        // the answer is null even when a parameter of that name exists.
        if (!record || record->getNullableString(u"cvp_name") != operation)
            return nullptr;
        const auto parameters = record->getObject(u"cvp_params");
        return parameters ? parameters->item(parameter) : nullptr;
    } catch (const platform::Exception&) {
        // An unreadable record gives no parameter (a shortage of memory or a fault of the program still
        // surfaces).
        return nullptr;
    }
}

// The lookup handles its own failures; the catch here is for the conversion, when the stored
// member is not a text.
std::optional<std::u16string> ZYRGeneratedEntityRBS::operationParameterText(std::u16string_view operation,
                                                                            std::u16string_view parameter) {
    try {
        return ZYRJsonValue::getNullableString(operationParameter(operation, parameter));
    } catch (const platform::Exception&) {
        // A member of another kind gives no text.
        return std::nullopt;
    }
}

// Returns a boxed number, so that a missing parameter stays distinct from a stored 0.
platform::ObjectPtr ZYRGeneratedEntityRBS::operationParameterInt(std::u16string_view operation,
                                                                 std::u16string_view parameter) {
    try {
        return ZYRJsonValue::getNullableInt(operationParameter(operation, parameter));
    } catch (const platform::Exception&) {
        // A member of another kind gives no number.
        return nullptr;
    }
}

// Each call builds new structures from the stored array, so changing them does not change the
// record. Null means no usable array, while an empty array is still handed on for conversion.
generated::ObjectListPtr ZYRGeneratedEntityRBS::operationParameterList(std::u16string_view operation,
                                                                       std::u16string_view parameter,
                                                                       const ZYRGeneratedClass& structure) {
    const auto array = std::dynamic_pointer_cast<ZYRJsonArray>(operationParameter(operation, parameter));
    if (!array)
        return nullptr;
    try {
        return generated::fromJSONList(structure, array);
    } catch (const platform::Exception&) {
        // Elements that make no structures give no list, as an unreadable record does.
        return nullptr;
    }
}

// Keeps the operation record out of the JSON form of the entity; for those ids the value looks
// null.
platform::ObjectPtr ZYRGeneratedEntityRBS::getAttributeJson(int32_t id) {
    if (isRecordId(id))
        return nullptr;
    return ZYRAbstractEntityRBS::getAttributeJson(id);
}

// The counterpart for input: whatever JSON arrives for a record id is dropped and the attribute is
// set to null, so a record cannot be brought in from outside this way.
void ZYRGeneratedEntityRBS::setAttributeJson(int32_t id, platform::ObjectPtr json) {
    if (isRecordId(id)) {
        ZYRAbstractEntityRBS::setAttributeLargeObject(id, nullptr);
        return;
    }
    ZYRAbstractEntityRBS::setAttributeJson(id, std::move(json));
}

// A record is handed out only to a caller that asks for loading. Generic code that reads without
// loading sees null, as if the column were empty.
platform::ObjectPtr ZYRGeneratedEntityRBS::getAttributeLargeObject(int32_t id, bool loadFromDB) {
    if (isRecordId(id) && !loadFromDB)
        return nullptr;
    return ZYRAbstractEntityRBS::getAttributeLargeObject(id, loadFromDB);
}

// A handle offered for a record id is replaced by null. Record text is written through the handle
// from cvpOperation instead.
void ZYRGeneratedEntityRBS::setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) {
    ZYRAbstractEntityRBS::setAttributeLargeObject(id, isRecordId(id) ? nullptr : std::move(handle));
}

// Pull queries.

namespace {

// Personalisation values need not be text: a string gives its content, any other object its
// description, and null stays null instead of becoming an empty text.
std::optional<std::u16string> textOf(const platform::ObjectPtr& value) {
    if (const auto text = std::dynamic_pointer_cast<platform::StringBox>(value))
        return text->value();
    return value ? std::optional<std::u16string>(value->description()) : std::nullopt;
}

}  // namespace

// The plain string accessors have no way to express null, so they refuse an attribute that may be
// null. Unknown ids and attributes of other types pass and are left to the base.
void ZYRGeneratedLocalEntity::refuseNullableText(int32_t id, std::u16string_view member) const {
    const auto attribute = attributeById(id);
    if (attribute && attribute->dataType() && attribute->dataType()->code() == ZYRDataType::STRING &&
        attribute->dataType()->nullable())
        unrecognized(member);
}

// The check runs first, so a nullable text is refused even when it holds a value at the moment.
std::u16string ZYRGeneratedLocalEntity::getAttributeString(int32_t id) {
    refuseNullableText(id, u"getAttributeString:");
    return ZYRGeneratedRow<ZYRAbstractLocalEntity>::getAttributeString(id);
}

void ZYRGeneratedLocalEntity::setAttributeString(int32_t id, const std::u16string& value) {
    refuseNullableText(id, u"setAttributeString::");
    ZYRGeneratedRow<ZYRAbstractLocalEntity>::setAttributeString(id, value);
}

void ZYRGeneratedPullQuery::initGenerated(const ZYRGeneratedClass& info) {
    bindInfo(info);
    // Without a personalisation value the parameter keeps whatever it had after bindInfo.
    if (const auto value = generated::personalizationValue(info, info.defaultKey))
        setAttributeNullableString(info.parameterId, textOf(value));
}

// Synchronisation parameters.

void ZYRGeneratedSynchronizationParameters::initGenerated(const ZYRGeneratedClass& info) {
    // Must come first: setParameter, called further down, reads the parameter id through this
    // pointer. Only the address is kept, so the description has to outlive the object.
    info_ = &info;
    generated::initObject(info, *this);
    // The description must name a pull query here, since the pointer is followed without a test.
    setPersistentQueryDelegate(std::dynamic_pointer_cast<ZYREntityDelegate>(generated::delegate(*info.pullQuery)));
    const auto value = generated::personalizationValue(info, info.defaultKey);
    if (value)
        setParameter(textOf(value));
    // Without a personalisation value the object starts clean.
    const bool dirty = isDirty();
    // setParameter has just marked the value as set by the user. A personalisation value is a
    // default, so the mark is taken back.
    setParameterUserDefined(false);
    if (!value)
        setIsDirty(dirty);
}

// The same value is ignored only once it counts as the user's own. With a default of "A", the
// first setParameter with "A" marks it as user-defined and dirty; a second one returns at once.
void ZYRGeneratedSynchronizationParameters::setParameter(const std::optional<std::u16string>& value) {
    if (value == parameter() && parameterUserDefined())
        return;
    setDirty();
    // Names the base class, because the override below would send this id straight back to
    // setParameter without end.
    ZYRAbstractSynchronizationParameters::setAttributeNullableString(info_->parameterId, value);
    setParameterUserDefined(true);
}

// Routes generic stores to the parameter through setParameter, so that they also set the
// user-defined mark. Before initGenerated has run, info_ is null and every id takes the base path.
void ZYRGeneratedSynchronizationParameters::setAttributeNullableString(int32_t id,
                                                                       const std::optional<std::u16string>& value) {
    if (info_ && id == info_->parameterId) {
        setParameter(value);
        return;
    }
    ZYRAbstractSynchronizationParameters::setAttributeNullableString(id, value);
}

// Gives an empty name when the object is not yet initialised or its class has no pull query.
std::u16string ZYRGeneratedSynchronizationParameters::pullQueryClassName() const {
    return info_ && info_->pullQuery ? std::u16string(info_->pullQuery->entityName) : std::u16string();
}

// Structures and subscriptions.

void ZYRGeneratedStructure::initGenerated(const ZYRGeneratedClass& info) {
    info_ = &info;
    generated::initObject(info, *this);
}

// Storing a text in a structure leaves its dirty flag as it was, for ordinary attributes and the
// subscription parameter alike.
void ZYRGeneratedStructure::setValueQuietly(int32_t id, const std::optional<std::u16string>& value) {
    const bool dirty = isDirty();
    ZYRAbstractStructure::setAttributeNullableString(id, value);
    setIsDirty(dirty);
}

// Until a value is set, each call makes a new pull query object and reads its parameter, so the
// answer follows the current default and is not stored here. Once set, or when there is no pull
// query, the structure's own attribute counts.
std::optional<std::u16string> ZYRGeneratedStructure::subscriptionParameter() {
    if (userDefined_ || !info_->pullQuery)
        return ZYRAbstractStructure::getAttributeNullableString(info_->parameterId);
    const auto pullQuery =
        std::dynamic_pointer_cast<ZYRAbstractStructure>(info_->pullQuery->descriptor->klass->instantiate());
    return pullQuery ? pullQuery->getAttributeNullableString(info_->pullQuery->parameterId) : std::nullopt;
}

void ZYRGeneratedStructure::setSubscriptionParameter(const std::optional<std::u16string>& value) {
    setValueQuietly(info_->parameterId, value);
    // Set for a null value too: choosing null on purpose then returns null and no longer falls
    // back to the pull query's default.
    userDefined_ = true;
}

// Lets generic readers see the same default as subscriptionParameter. That method reads through
// the base class, so the two do not call each other in a loop.
std::optional<std::u16string> ZYRGeneratedStructure::getAttributeNullableString(int32_t id) {
    if (info_ && info_->pullQuery && id == info_->parameterId)
        return subscriptionParameter();
    return ZYRAbstractStructure::getAttributeNullableString(id);
}

// A generic store to the parameter counts as the user's choice and ends the use of the default.
// Other ids are stored with no further effect.
void ZYRGeneratedStructure::setAttributeNullableString(int32_t id, const std::optional<std::u16string>& value) {
    if (info_ && info_->pullQuery && id == info_->parameterId) {
        setSubscriptionParameter(value);
        return;
    }
    setValueQuietly(id, value);
}

}  // namespace objectlayer
