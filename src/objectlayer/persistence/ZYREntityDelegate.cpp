#include "objectlayer/persistence/ZYREntityDelegate.h"

#include <algorithm>
#include <thread>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRPersistenceFrames.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/persistence/ZYRTakenKeys.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/trace/TraceQuietly.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer {

using persistence_frames::describeCaught;
using persistence_frames::logCaught;
using persistence_frames::ReadFrame;
using persistence_frames::WriteFrame;

namespace {

using AttributePtr = std::shared_ptr<ZYRAttributeMetaDataRBS>;

using persistence_shared::kPending;
constexpr std::u16string_view kPullQuerySuffix = u"_pq";
// What the pending-object lists read at most.
constexpr int32_t kAllPending = 100000;

// An entity record's own members, without nested objects or lists.
std::shared_ptr<ZYRJsonObject> ownMembers(const ZYRJsonObject& record) {
    auto values = ZYRJsonObject::getInstance();
    for (const auto& [name, value] : record.members()) {
        if (std::dynamic_pointer_cast<ZYRJsonObject>(value) || std::dynamic_pointer_cast<ZYRJsonArray>(value))
            continue;
        values->add(name, value);
    }
    return values;
}

// Whether a completed replay's record carries the change this device holds under that replay id: the record's values
// of the entity's own attributes against the pending row's. A home copied whole from another device numbers its
// replays and keys as that device did, and the back end answers such a replay with what it kept for the other
// device's change; settling the pending row on that answer would drop a change the back end never received.
bool recordsThisChange(const ZYRJsonObject& values, ZYRAbstractEntityRBS& replayed, ZYRAbstractEntityRBS& stored) {
    static constexpr std::u16string_view kBookkeeping[] = {u"pending",       u"pendingChange", u"replayCounter",
                                                           u"replayPending", u"replayFailure", u"disableSubmit"};
    const auto& metadata = stored.classMetaData();
    if (!metadata || !metadata->attributes())
        return true;
    const auto& attributes = *metadata->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (!attribute || attribute->isAssociation() || attribute->isBigAttribute() || !attribute->shortName() ||
            !values.containsKey(*attribute->shortName()))
            continue;
        const std::u16string& name = *attribute->shortName();
        if (std::find(std::begin(kBookkeeping), std::end(kBookkeeping), name) != std::end(kBookkeeping))
            continue;
        if (const auto code = attribute->dataType() ? attribute->dataType()->code() : -1;
            code == ZYRDataType::OBJECT || code == ZYRDataType::LIST)
            continue;
        if (replayed.getAttributeValueToString(*attribute) != stored.getAttributeValueToString(*attribute))
            return false;
    }
    return true;
}

// The same for the new rows among the record's children, at any depth: a child the device created and submitted
// under a key the record also carries must be the record's row. A change of a point of sale that carries a new
// contact is answered for the point of sale, and settling it would drop the contact with it.
bool recordsTheNewChildren(ZYRLocalEntityDelegate& delegate, const ZYRJsonObject& record) {
    const auto entity = delegate.entityMetaData();
    const auto db = delegate.dbDelegate();
    const auto& relations = entity ? entity->relationList() : nullptr;
    for (int32_t i = 0; db && relations && i < relations->size(); ++i) {
        const auto* relation = dynamic_cast<const ZYRRelationshipMetaData*>(relations->item(i).get());
        if (!relation || !relation->isList() || !relation->isCascade() || !relation->inverseEntity() ||
            !relation->shortName())
            continue;
        const auto rows = std::dynamic_pointer_cast<ZYRJsonArray>(record.item(*relation->shortName()));
        const auto child = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(db->getDelegate(*relation->inverseEntity()));
        if (!rows || !child)
            continue;
        for (int32_t r = 0; r < rows->size(); ++r) {
            const auto row = std::dynamic_pointer_cast<ZYRJsonObject>(rows->item(r));
            if (!row)
                continue;
            const auto values = ownMembers(*row);
            const auto replayed = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(child->fromJsonObject(values));
            const auto stored =
                replayed ? std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(child->findEntityWithKey(replayed->i_pk()))
                         : nullptr;
            if (stored && stored->isCreated() && stored->replayPending() != 0 &&
                stored->replayPending() == stored->replayCounter() && !recordsThisChange(*values, *replayed, *stored))
                return false;
            if (!recordsTheNewChildren(*child, *row))
                return false;
        }
    }
    return true;
}

using persistence_shared::attributeAt;

std::u16string quoted(const ZYRAttributeMetaDataRBS& attribute) {
    return ZYRDatabaseDelegate::quotedStringFor(attribute.column().value_or(u""));
}

bool isIdentifierChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Raises the caught failure again when it is the object layer's, else `code` with its reason and it as cause.
[[noreturn]] void rethrowForeignAs(int32_t code) {
    try {
        throw;
    } catch (const ZYRBaseException&) {
        throw;
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        const auto reason = platform::describeCurrentException().second;
        throw ZYRPersistenceException(code, reason, std::nullopt, std::current_exception());
    }
}

// The same after tracing the failure.
[[noreturn]] void rethrowAs(const char16_t* operation, int32_t code) {
    logCaught(operation);
    rethrowForeignAs(code);
}

using persistence_shared::requireDatabase;

}  // namespace

ZYREntityDelegate::ZYREntityDelegate() : callbackHandler_(ZYRDefaultCallbackHandler::getInstance()) {}

ZYREntityDelegate::~ZYREntityDelegate() = default;

std::shared_ptr<ZYREntityDelegate> ZYREntityDelegate::delegateWithName(
    std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    auto delegate = std::make_shared<ZYREntityDelegate>();
    delegate->initWithName(std::move(name), clazz, std::move(metaData), dbDelegate, database);
    return delegate;
}

std::shared_ptr<ZYRCallbackHandler> ZYREntityDelegate::callbackHandler() const {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    return callbackHandler_;
}

void ZYREntityDelegate::setCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    callbackHandler_ = std::move(handler);
}

void ZYREntityDelegate::copyFlags(ZYRAbstractEntityRBS& target, const ZYRAbstractEntityRBS& source) {
    target.setPending(source.pending());
    target.setPendingChange(source.pendingChange());
    target.setReplayCounter(source.replayCounter());
    target.setReplayPending(source.replayPending());
    target.setReplayFailure(source.replayFailure());
    ZYRClassDelegate::copyFlags(target, source);
}

// Finders.

std::u16string ZYREntityDelegate::getPendingFilter(const std::u16string& alias) {
    const auto entity = entityMetaData();
    const auto pending = entity->tryGetAttribute(kPending);
    if (!pending)
        return u"";
    std::u16string sql = u"(" + alias + u"." + quoted(*pending) + u" = 1 or not exists (select * from " +
                         entity->table().value_or(u"") + u"_os " + alias + u"_os where ";
    const auto& keys = entity->keyList();
    for (int32_t i = 0; keys && i < keys->size(); ++i) {
        const auto key = attributeAt(*keys, i);
        // Several key columns must all match: the terms are joined with "and".
        if (i > 0)
            sql += u" and ";
        sql += alias + u"." + quoted(*key) + u" = " + alias + u"_os." + quoted(*key);
    }
    return sql + u"))";
}

std::u16string ZYREntityDelegate::replaceOSIfNeeded(const std::u16string& sql, bool toOS) {
    if (!toOS)
        return sql;
    const std::u16string table = entityMetaData()->table().value_or(u"");
    if (table.empty())
        return sql;
    // Only the table name itself: a column or alias that merely contains it stays as it is.
    std::u16string out;
    out.reserve(sql.size() + 8);
    std::size_t from = 0;
    for (std::size_t at = sql.find(table); at != std::u16string::npos; at = sql.find(table, at + table.size())) {
        const bool startsWord = at == 0 || !isIdentifierChar(sql[at - 1]);
        const std::size_t end = at + table.size();
        const bool endsWord = end == sql.size() || !isIdentifierChar(sql[end]);
        if (!startsWord || !endsWord)
            continue;
        out.append(sql, from, end - from);
        out += u"_os";
        from = end;
    }
    out.append(sql, from, std::u16string::npos);
    return out;
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::findEntities(const std::shared_ptr<ZYRStringList>& names,
                                                                 const ObjectListPtr& values) {
    return findEntities(names, values, kStateCurrent);
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::findEntities(const std::shared_ptr<ZYRStringList>& names,
                                                                 const ObjectListPtr& values, int32_t entityState) {
    try {
        if (names && (!values || values->size() != names->size()))
            throw ZYRPersistenceException(kErrNamesAndValues, std::u16string(u"missing values in finder method"));
        const auto entity = entityMetaData();
        std::vector<AttributePtr> match;
        for (int32_t i = 0; names && i < names->size(); ++i)
            match.push_back(entity->getAttribute(names->item(i).value_or(u"")));
        const auto database = requireDatabase(*this);
        ReadFrame frame(*database);
        const auto attributes = findAllAttrList();
        std::u16string filter;
        if (entityState == kStateCurrent)
            filter = getPendingFilter(u"x");
        else if (entityState == kStateDownload)
            filter = u"(x." + quoted(*entity->getAttribute(kPending)) + u" = 0)";
        std::u16string sql = replaceOSIfNeeded(findAllQuery(), entityState == kStateOriginal);
        if (!match.empty()) {
            sql += u" where (x.";
            for (std::size_t i = 0; i < match.size(); ++i) {
                if (i > 0)
                    sql += u" and x.";
                sql += quoted(*match[i]) + u" =?";
            }
            sql += u")";
            if (!filter.empty())
                sql += u" and " + filter;
        } else if (!filter.empty()) {
            sql += u" where " + filter;
        }
        sql += u" order by ";
        const auto& keys = entity->keyList();
        for (int32_t i = 0; keys && i < keys->size(); ++i)
            sql += (i > 0 ? u",x." : u"x.") + quoted(*attributeAt(*keys, i));
        frame.setStatement(frame.connection().prepareStatement(sql));
        for (std::size_t i = 0; i < match.size(); ++i) {
            bindParameterInStmtWrapper(frame.statement(), static_cast<int32_t>(i + 1), *match[i]->dataType(),
                                       values->item(static_cast<int32_t>(i)));
        }
        return read_rs(frame.statement(), *attributes, entityState);
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        rethrowAs(u"findEntities", kErrForeign);
    }
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::read_rs(ZYRStatementWrapper& statement,
                                                            const ZYRObjectList& attributes, int32_t entityState) {
    try {
        std::function<void(ZYRAbstractLocalEntity&)> mark;
        if (entityState == kStateOriginal) {
            mark = [](ZYRAbstractLocalEntity& object) {
                if (auto* copy = dynamic_cast<ZYRAbstractEntityRBS*>(&object))
                    copy->setIsOriginalState(true);
            };
        }
        return readResultSet(statement, attributes, mark, u"read_rs");
    } catch (...) {
        // readResultSet has traced it.
        rethrowForeignAs(kErrForeign);
    }
}

std::shared_ptr<ZYRAbstractEntityRBS> ZYREntityDelegate::findOS(const platform::ObjectPtr& key) {
    const auto& keys = entityMetaData()->keyList();
    if (!keys || keys->size() != 1) {
        throw ZYRPersistenceException(
            kErrInternal,
            std::u16string(u"EntityDelegate.findEntityOs(java.lang.Object) only applicable for single-key Entity! "
                           u"<<INTERNAL ERROR>>"),
            ZYRBaseException::Arguments{std::make_shared<platform::StringBox>(u"[ZYREntityDelegate findOS:(id)key]")});
    }
    auto names = ZYRStringList::getInstance();
    names->add(attributeAt(*keys, 0)->name().value_or(u""));
    auto values = ZYRObjectList::getInstance();
    values->add(key);
    const auto found = findEntities(names, values, kStateOriginal);
    if (!found || found->size() == 0)
        return nullptr;
    if (found->size() > 1) {
        const std::u16string text = key ? key->description() : u"(null)";
        throw ZYRPersistenceException(
            kErrInternal, platform::format(u"Duplicate primary key in findOs: %@  <<INTERNAL ERROR>>", text),
            ZYRBaseException::Arguments{key});
    }
    return std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(found->item(0));
}

// Pending objects.

std::u16string ZYREntityDelegate::getPendingObjectsSQL() {
    return findAllQuery() + u" WHERE x.\"_pc\" <> 'N'";
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::getPendingObjects() {
    return getPendingObjects(0, kAllPending);
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::getPendingObjects(int32_t skip, int32_t take) {
    return findWithSQL(getPendingObjectsSQL(), skip, take);
}

ZYREntityDelegate::ObjectListPtr ZYREntityDelegate::getReplayPendingObjects() {
    return findWithSQL(findAllQuery() + u" WHERE x.\"_rp\" != 0 ", 0, kAllPending);
}

void ZYREntityDelegate::cancelPendingOperations() {
    const auto record = allocInitialTraceRequest(u"cancelPendingOperations");
    ObjectListPtr list = ZYRObjectList::getInstance();
    struct Finish {
        const std::shared_ptr<ZYRCFSCTraceRequest>& record;
        ObjectListPtr& list;
        ~Finish() {
            traceQuietly([&] { finishTraceRequest(record, u"success", list->size(), getSurrogateKeys(*list)); });
        }
    } finish{record, list};
    try {
        list = getPendingObjects();
        for (int32_t i = 0; i < list->size(); ++i) {
            if (const auto object = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(list->item(i)))
                object->cancelPending();
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        ZYRCFSCTrace::logError(
            platform::format(u"fail in ZYREntityDelegate--cancelPendingOperations: %@:%@", name, reason));
        throw;
    }
}

std::vector<std::shared_ptr<ZYRPendingObject>> ZYREntityDelegate::pendingObjects() {
    std::vector<std::shared_ptr<ZYRPendingObject>> objects;
    const auto list = getPendingObjects();
    for (int32_t i = 0; i < list->size(); ++i) {
        if (auto object = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(list->item(i)))
            objects.push_back(std::move(object));
    }
    return objects;
}

void ZYREntityDelegate::submitPendingOperations() {
    const auto record = allocInitialTraceRequest(u"submitPendingOperations");
    std::vector<std::shared_ptr<ZYRPendingObject>> deletions;
    struct Finish {
        const std::shared_ptr<ZYRCFSCTraceRequest>& record;
        const std::vector<std::shared_ptr<ZYRPendingObject>>& deletions;
        ~Finish() {
            traceQuietly([&] {
                auto list = ZYRObjectList::getInstance();
                for (const auto& object : deletions)
                    list->add(std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(object));
                finishTraceRequest(record, u"success", list->size(), getSurrogateKeys(*list));
            });
        }
    } finish{record, deletions};
    try {
        ZYRDatabaseDelegate::findAndCheckPendingObjects(deletions, pendingObjects());
        cascadeSubmitPendingOperations(deletions);
        // Collected parents first: reversed, the children's deletions go first.
        std::reverse(deletions.begin(), deletions.end());
        for (const auto& object : deletions)
            object->submitPending();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        ZYRCFSCTrace::logError(
            platform::format(u"fail in ZYREntityDelegate--submitPendingOperations: %@:%@", name, reason));
        throw;
    }
}

void ZYREntityDelegate::cascadeSubmitPendingOperations(std::vector<std::shared_ptr<ZYRPendingObject>>& deletions) {
    std::vector<const ZYREntityDelegate*> path{this};
    cascadeSubmit(deletions, path);
}

void ZYREntityDelegate::cascadeSubmit(std::vector<std::shared_ptr<ZYRPendingObject>>& deletions,
                                      std::vector<const ZYREntityDelegate*>& path) {
    const auto entity = entityMetaData();
    const auto& relations = entity->relationList();
    const auto db = dbDelegate();
    for (int32_t i = 0; db && relations && i < relations->size(); ++i) {
        const auto relation = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
        if (!relation || !relation->isCascade() || !relation->inverseEntity())
            continue;
        const auto child = std::dynamic_pointer_cast<ZYREntityDelegate>(db->getDelegate(*relation->inverseEntity()));
        if (!child || std::find(path.begin(), path.end(), child.get()) != path.end())
            continue;
        ZYRDatabaseDelegate::findAndCheckPendingObjects(deletions, child->pendingObjects());
        path.push_back(child.get());
        child->cascadeSubmit(deletions, path);
        path.pop_back();
    }
}

std::u16string ZYREntityDelegate::getSurrogateKeys(const ZYRObjectList& objects) {
    std::u16string text = u"SurrogateKeys: ";
    for (int32_t i = 0; i < objects.size(); ++i) {
        const auto object = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(objects.item(i));
        if (i > 0)
            text += u",";
        if (object)
            text += object->keyToString();
    }
    return text;
}

void ZYREntityDelegate::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                           const std::u16string& status, int32_t count, const std::u16string& detail) {
    if (!record)
        return;
    record->setEndTime(platform::Date::now());
    if (status == u"success")
        record->setCount(count);
    record->setContext(platform::format(u"%@: %@", status, detail));
    ZYRCFSCTrace::log(record);
}

// Replay results.

namespace {

// The record's entity object, its children included.
std::shared_ptr<ZYRJsonObject> entityRecordOf(const std::optional<std::u16string>& parameters) {
    const auto unexpected = [] {
        return ZYRPersistenceException(ZYREntityDelegate::kErrInternal,
                                       std::u16string(u"unexpected data in replay parameters <<INTERNAL ERROR>>"));
    };
    if (!parameters)
        throw unexpected();
    const auto root = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*parameters));
    if (!root || root->members().empty() || ZYRStringUtil::toLowerCase(root->members().front().first) != u"entity")
        throw unexpected();
    const auto entity = std::dynamic_pointer_cast<ZYRJsonObject>(root->members().front().second);
    if (!entity)
        throw unexpected();
    return entity;
}

}  // namespace

std::shared_ptr<ZYRJsonObject> ZYREntityDelegate::replayValues(const std::optional<std::u16string>& parameters) {
    // Only the entity's own members: a nested object (the original state under "old") or a list never reaches
    // the values, so it cannot stand in for the entity's key or replay id.
    return ownMembers(*entityRecordOf(parameters));
}

void ZYREntityDelegate::finishRbsReplayInternal(ZYRConnectionWrapper& connection, const ZYRReplayRow& row) {
    const auto values = replayValues(row.parameters);
    // A failed try in a transaction of its own left nothing behind, so it can run again; inside the caller's
    // transaction part of it may have been written, and only the caller can undo that.
    const bool ownTransaction = !connection.inTransaction();
    try {
        updatePendingForReplay(row, *values);
    } catch (const ZYRBaseException&) {
        const auto profile = dbDelegate() ? dbDelegate()->connectionProfile() : nullptr;
        if (!ownTransaction || !profile || !profile->getBoolean(u"allowConcurrentWrite"))
            throw;
        std::this_thread::sleep_for(ZYRAbstractEntityRBS::retryDelay());
        ZYRCFSCTrace::logError(std::u16string(u"Retry updatePendingForReplay."));
        updatePendingForReplay(row, *values);
    }
}

void ZYREntityDelegate::deleteReplayRow(ZYRConnectionWrapper& connection, const ZYRReplayRow& row) {
    const auto db = dbDelegate();
    const auto replay = db ? db->entityNamed(u"OperationReplay") : nullptr;
    const auto& keys = replay ? replay->keyList() : nullptr;
    if (!keys || keys->size() != 1)
        throw ZYRPersistenceException(kErrInternal, std::u16string(u"the package has no operation-replay entity"));
    const auto statement = connection.prepareStatement(
        platform::format(u"delete from %@ where %@ = ?", ZYRDatabaseDelegate::quotedStringFor(replay->table().value_or(u"")),
                         quoted(*attributeAt(*keys, 0))));
    const ZYRStatementCloser close{statement};
    statement->setLong(1, u"requestId", row.id);
    statement->executeDelete(false);
}

void ZYREntityDelegate::updatePendingForReplay(const ZYRReplayRow& row, const ZYRJsonObject& values) {
    bool success = !row.exception.has_value();
    const auto database = requireDatabase(*this);
    const auto lock = database->dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    try {
        auto json = std::make_shared<ZYRJsonObject>(values);
        const auto replayed = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(fromJsonObject(json));
        if (!replayed)
            throw ZYRPersistenceException(kErrInternal, platform::format(u"%@ is not a replicated entity", name()));
        WriteFrame frame(*database);
        const int64_t replayedId = replayed->replayCounter();
        const auto stored = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(findEntityWithKey(replayed->i_pk()));
        if (stored)
            stored->i_getDownloadState();
        const std::shared_ptr<ZYRAbstractEntityRBS> told = stored ? stored : replayed;
        // An answer that completed another home's change under this change's replay (a home copied from this one,
        // or the one this was copied from: another replay id drawn after the copy, or the same replay id with other
        // values of the row or of a new child) leaves the change pending as a failed change, which the rep hears
        // of; its new rows take keys of their own, as for a key the back end says is taken.
        bool anotherRowsAnswer = false;
        if (success && stored && stored->pending() && stored->replayPending() != 0) {
            const auto db = dbDelegate();
            if (stored->replayPending() != replayedId)
                anotherRowsAnswer = db && db->isAnotherHomesReplayId(replayedId);
            else if (stored->replayCounter() == replayedId)
                anotherRowsAnswer =
                    ((stored->isCreated() || stored->isUpdated()) && !recordsThisChange(values, *replayed, *stored)) ||
                    (row.parameters && !recordsTheNewChildren(*this, *entityRecordOf(row.parameters)));
        }
        if (anotherRowsAnswer) {
            ZYRCFSCTrace::logError(u"Replay " + platform::u16(std::to_string(row.id)) + u" of " +
                                   stored->keyToString() + u" completed another change: kept pending.");
            success = false;
            stored->setAnsweredForAnotherChange(true);
        }
        const auto tell = [&](const char16_t* operation, bool ok) {
            const auto record = allocInitialTraceRequest(operation);
            const auto own = callbackHandler();
            const auto packageHandler = database->callbackHandler();
            if (ok) {
                if (own)
                    own->onReplaySuccess(told);
                if (packageHandler)
                    packageHandler->onReplaySuccess(told);
            } else {
                if (own)
                    own->onReplayFailure(told);
                if (packageHandler)
                    packageHandler->onReplayFailure(told);
            }
            finishTraceRequest(record, u"success", 1, platform::format(u"surrogatekey=%@", told->keyToString()));
        };
        const auto yes = platform::NumberBox::fromBool(true);
        if (success) {
            tell(u"onReplaySuccess", true);
            bool cancelled = false;
            if (stored && stored->pending() && stored->replayPending() == replayedId) {
                if (stored->replayCounter() == stored->replayPending()) {
                    stored->cancelPending(true, replayedId);
                    cancelled = true;
                } else {
                    // A newer change waits: it stays pending and is submitted on its own.
                    stored->setReplayPending(0);
                    stored->setReplayFailure(0);
                    stored->updatePending(true);
                }
            }
            if (!cancelled)
                replayed->cascade(ZYRAbstractLocalEntity::kCascadeCancel, yes, replayedId);
        } else {
            if (stored && stored->pending()) {
                stored->setReplayFailure(stored->replayPending());
                stored->cascade(ZYRAbstractLocalEntity::kCascadeReplayFailed, yes, stored->replayPending());
                if (stored->replayPending() == stored->replayCounter()) {
                    // No newer change: the failed one gets a new id, so the next submission sends it again.
                    const auto db = dbDelegate();
                    const int64_t id = db ? db->generateReplayId() : 0;
                    stored->setReplayPending(0);
                    stored->setReplayCounter(id);
                    stored->setReplayFailure(id);
                }
                // Written in both cases: with a newer change waiting, the failure mark would otherwise be lost.
                stored->updatePending(true);
            }
            tell(u"onReplayFailure", false);
            // A new row under another row's key: the change's new rows take keys of the device's own range, which
            // this exchange gave back, and the change goes again under those with the next synchronisation.
            if (const auto db = dbDelegate(); db && stored && stored->pending()) {
                if (const auto taken = taken_keys::takenKeyRecords(*db, *stored, row.id);
                    !taken.empty() || anotherRowsAnswer) {
                    if (taken_keys::rekeyNewRows(*db, frame.connection(), stored) > 0)
                        stored->submitPending();
                    if (!taken.empty())
                        taken_keys::dropRecords(*db, frame.connection(), taken);
                }
            }
        }
        deleteReplayRow(frame.connection(), row);
        frame.commit();
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        rethrowAs(u"finishRbsReplayInternal", kErrInternal);
    }
}

// Pull queries.

bool ZYREntityDelegate::isPullQuery() const {
    const auto& metadata = metaData();
    const std::u16string name = metadata && metadata->name() ? *metadata->name() : std::u16string();
    return name.size() >= kPullQuerySuffix.size() &&
           std::u16string_view(name).substr(name.size() - kPullQuerySuffix.size()) == kPullQuerySuffix;
}

void ZYREntityDelegate::unsubscribe_all_pull() {
    if (!isPullQuery())
        throw ZYRPersistenceException(kErrInternal, std::nullopt);
    const auto rows = findEntities(nullptr, nullptr);
    for (int32_t i = 0; i < rows->size(); ++i) {
        if (const auto object = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(rows->item(i)))
            object->delete_();
    }
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYREntityDelegate::findPersistentQueryToSubscribe(
    const std::u16string& user, const ObjectListPtr& values) {
    if (!isPullQuery())
        throw ZYRPersistenceException(kErrNotPullQuery, std::u16string(u"this method can only be called for pull_pq"));
    const auto entity = entityMetaData();
    std::vector<AttributePtr> parameters;
    const auto& attributes = *entity->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        if (const auto attribute = attributeAt(attributes, i); attribute && attribute->isSynchronizationParameters())
            parameters.push_back(attribute);
    }
    auto valueAt = [&](std::size_t i) {
        return values && static_cast<int32_t>(i) < values->size() ? values->item(static_cast<int32_t>(i)) : nullptr;
    };
    auto names = ZYRStringList::getInstance();
    auto matches = ZYRObjectList::getInstance();
    names->add(std::u16string(u"username"));
    matches->add(platform::box(user));
    // A column compared with "=" never matches a missing value, so a subscription to no value would add a row on
    // every save: the parameters without a value are matched on the user's rows instead, missing against NULL.
    std::vector<std::size_t> unset;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (!valueAt(i)) {
            unset.push_back(i);
            continue;
        }
        names->add(parameters[i]->name().value_or(u""));
        matches->add(valueAt(i));
    }
    const auto found = findEntities(names, matches);
    std::shared_ptr<ZYRAbstractLocalEntity> query;
    for (int32_t row = 0; row < found->size() && !query; ++row) {
        auto candidate = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(found->item(row));
        const bool matching = candidate && std::all_of(unset.begin(), unset.end(), [&](std::size_t i) {
                                  return candidate->getAttributeValue(*parameters[i]) == nullptr;
                              });
        if (matching)
            query = std::move(candidate);
    }
    if (!query || query->isDeleted()) {
        query = getEntity();
        // The user is part of the row's key: a new row gets it, or it would never match again.
        if (const auto username = entity->tryGetAttribute(u"username"))
            query->setAttributeValue(platform::box(user), *username);
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (values && static_cast<int32_t>(i) < values->size())
            query->setAttributeValue(values->item(static_cast<int32_t>(i)), *parameters[i]);
    }
    return query;
}

void ZYREntityDelegate::subscribe_pull(const std::u16string& user, const ObjectListPtr& values) {
    const auto query = findPersistentQueryToSubscribe(user, values);
    if (query->isDirty() || query->isNew())
        query->save();
}

// Synchronisation parameters.

std::shared_ptr<ZYRSyncParamEntityDelegate> ZYRSyncParamEntityDelegate::delegateWithName(
    std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    auto delegate = std::make_shared<ZYRSyncParamEntityDelegate>();
    delegate->initWithName(std::move(name), clazz, std::move(metaData), dbDelegate, database);
    return delegate;
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRSyncParamEntityDelegate::getSynchronizationParameters() {
    if (!sp_) {
        const auto db = dbDelegate();
        const auto user = db ? db->getSyncUsername() : std::nullopt;
        sp_ = findEntityWithKey(platform::box(user.value_or(u"")));
    }
    if (!sp_ || sp_->isDeleted())
        sp_ = getEntity();
    return sp_;
}

}  // namespace objectlayer
