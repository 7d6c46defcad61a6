#include "objectlayer/persistence/ZYRTakenKeys.h"

#include <charconv>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRGeneratedLogRecord.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer::taken_keys {

namespace {

// Cascading children deeper than this are not looked for (the package's deepest composite has three levels).
constexpr int kDeepestNewChild = 16;

std::shared_ptr<ZYRAttributeMetaDataRBS> keyAttributeAt(const ZYRObjectList& list, int32_t i) {
    return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(list.item(i));
}

// The key attribute of an entity keyed by one surrogate key that the server's ranges number, else nullptr.
std::shared_ptr<ZYRAttributeMetaDataRBS> rangeKeyOf(const ZYREntityMetaDataRBS& entity) {
    const auto& keys = entity.keyList();
    if (!keys || keys->size() != 1)
        return nullptr;
    auto key = keyAttributeAt(*keys, 0);
    if (!key || key->generatedScheme() != static_cast<int32_t>(ZYRAbstractLocalEntity::KeyScheme::ServerId))
        return nullptr;
    return key;
}

std::optional<int64_t> requestNumber(const std::optional<std::u16string>& text) {
    if (!text)
        return std::nullopt;
    const std::string digits = platform::u8(*text);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Runs a statement with the numbers as its parameters; a query's first column of its first row is the answer.
int64_t runStatement(ZYRConnectionWrapper& connection, const std::u16string& sql, std::initializer_list<int64_t> values,
                     bool query = false) {
    const auto statement = connection.prepareStatement(sql);
    const ZYRStatementCloser close{statement};
    int32_t n = 0;
    for (const int64_t value : values)
        statement->setLong(++n, u"key", value);
    if (!query) {
        // Inside the caller's transaction; a statement that meets no row (a row without children) is no failure.
        statement->execute();
        return 0;
    }
    const auto rows = statement->executeQuery();
    int64_t answer = 0;
    if (rows->next())
        answer = rows->getLong(1, u"count");
    rows->close();
    return answer;
}

void runKeyUpdate(ZYRConnectionWrapper& connection, const std::u16string& sql, int64_t to, int64_t from) {
    runStatement(connection, sql, {to, from});
}

// Calls `found` with each new row among the object and its pending cascading children (at any depth), until it
// returns true; true then.
bool findNewRows(const std::shared_ptr<ZYRAbstractEntityRBS>& object, int depth,
                 const std::function<bool(const std::shared_ptr<ZYRAbstractEntityRBS>&)>& found) {
    if (object->isCreated() && found(object))
        return true;
    const auto entity = object->entityMetaData();
    const auto& relations = entity ? entity->relationList() : nullptr;
    for (int32_t i = 0; depth < kDeepestNewChild && relations && i < relations->size(); ++i) {
        const auto relationship = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
        if (!relationship || !relationship->isAssociation() || !relationship->isCascade() || !relationship->isList())
            continue;
        const auto children = object->getChildrenWithFilter(*relationship, true, false, false);
        for (int32_t j = 0; children && j < children->size(); ++j)
            if (auto child = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(children->item(j)))
                if (findNewRows(child, depth + 1, found))
                    return true;
    }
    return false;
}

}  // namespace

bool saysKeyTaken(ZYRAbstractStructure& record) {
    const auto metadata = record.classMetaData();
    const auto code = metadata ? metadata->tryGetAttribute(u"code") : nullptr;
    const auto value = code ? record.getAttributeValue(*code) : nullptr;
    return value && !platform::NullBox::isNull(value) && ZYRNumberUtil::getLong_n(value) == kKeyTakenCode;
}

bool holdsNewRow(const std::shared_ptr<ZYRAbstractEntityRBS>& root) {
    return findNewRows(root, 0, [](const std::shared_ptr<ZYRAbstractEntityRBS>&) { return true; });
}

std::vector<int64_t> takenKeyRecords(ZYRDatabaseDelegate& db, ZYRAbstractEntityRBS& object, int64_t requestId) {
    std::vector<int64_t> ids;
    const auto entity = object.entityMetaData();
    const auto logs = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(db.getDelegate(generated::kLogRecordEntity));
    if (!entity || !entity->name() || !logs)
        return ids;
    const auto records =
        logs->findWithQuery(ZYRAbstractEntityRBS::getLogRecordQuery(*entity->name(), object.keyToString()));
    for (int32_t i = 0; records && i < records->size(); ++i) {
        const auto record = std::dynamic_pointer_cast<ZYRAbstractStructure>(records->item(i));
        const auto metadata = record ? record->classMetaData() : nullptr;
        const auto request = metadata ? metadata->tryGetAttribute(u"requestId") : nullptr;
        const auto message = metadata ? metadata->tryGetAttribute(u"messageId") : nullptr;
        if (!request || !message)
            continue;
        const auto id = record->getAttributeValue(*message);
        if (saysKeyTaken(*record) && requestNumber(record->getAttributeValueToString(*request)) == requestId && id &&
            !platform::NullBox::isNull(id))
            ids.push_back(ZYRNumberUtil::getLong_n(id));
    }
    return ids;
}

void dropRecords(ZYRDatabaseDelegate& db, ZYRConnectionWrapper& connection, const std::vector<int64_t>& messageIds) {
    const auto logs = db.entityNamed(generated::kLogRecordEntity);
    const auto& keys = logs ? logs->keyList() : nullptr;
    const auto key = keys && keys->size() == 1 ? keyAttributeAt(*keys, 0) : nullptr;
    if (!key || !logs->table())
        return;
    for (const int64_t id : messageIds)
        runStatement(
            connection,
            platform::format(u"delete from %@ where %@ = ?", ZYRDatabaseDelegate::quotedStringFor(*logs->table()),
                             ZYRDatabaseDelegate::quotedStringFor(key->column().value_or(u""))),
            {id});
}

int32_t rekeyNewRows(ZYRDatabaseDelegate& db, ZYRConnectionWrapper& connection,
                     const std::shared_ptr<ZYRAbstractEntityRBS>& root) {
    std::vector<std::shared_ptr<ZYRAbstractEntityRBS>> rows;
    findNewRows(root, 0, [&rows](const std::shared_ptr<ZYRAbstractEntityRBS>& row) {
        if (const auto entity = row->entityMetaData(); entity && rangeKeyOf(*entity))
            rows.push_back(row);
        return false;
    });
    if (rows.empty())
        return 0;
    ZYRKeyGenerator::forgetDrawnBlocks();
    const auto package = db.database() ? db.database()->metaData() : nullptr;
    for (const auto& row : rows) {
        const auto entity = row->entityMetaData();
        const auto key = rangeKeyOf(*entity);
        // Only the device's own rows: the server's row that holds the key may be here too, beside the pending one.
        const auto pending = entity->tryGetAttribute(persistence_shared::kPending);
        if (!pending || !pending->column())
            continue;
        const int64_t from = ZYRNumberUtil::getLong_n(row->getAttributeValue(*key));
        const int64_t to = db.generateId();
        const auto quoted = [](const std::optional<std::u16string>& name) {
            return ZYRDatabaseDelegate::quotedStringFor(name.value_or(u""));
        };
        runKeyUpdate(connection,
                     platform::format(u"update %@ set %@ = ? where %@ = ? and %@ = 1", quoted(entity->table()),
                                      quoted(key->column()), quoted(key->column()), quoted(pending->column())),
                     to, from);
        // The row's original-state copy goes with it: left under the old key it would hide the server's row of
        // that key from every finder, and the row under its new key, without one, would show beside its own
        // download row once the back end has taken it.
        const std::u16string shadow = quoted(entity->table().value_or(u"") + u"_os");
        runKeyUpdate(connection,
                     platform::format(u"update %@ set %@ = ? where %@ = ?", shadow, quoted(key->column()),
                                      quoted(key->column())),
                     to, from);
        // The rows that refer to it (its children, new like it) follow it.
        const auto& relations = entity->relationList();
        for (int32_t i = 0; package && relations && i < relations->size(); ++i) {
            const auto relationship = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relations->item(i));
            if (!relationship || !relationship->isList() || !relationship->inverseEntity() ||
                !relationship->inverseAttribute())
                continue;
            const auto child = package->getEntity(*relationship->inverseEntity());
            const auto inverse = child ? std::dynamic_pointer_cast<ZYRRelationshipMetaData>(
                                             child->tryGetAttribute(*relationship->inverseAttribute()))
                                       : nullptr;
            const auto foreign =
                inverse && inverse->fkAttribute() ? child->tryGetAttribute(*inverse->fkAttribute()) : nullptr;
            const auto childPending = child ? child->tryGetAttribute(persistence_shared::kPending) : nullptr;
            if (!foreign || !foreign->column() || !child->table() || !childPending || !childPending->column())
                continue;
            runKeyUpdate(
                connection,
                platform::format(u"update %@ set %@ = ? where %@ = ? and %@ = 1", quoted(child->table()),
                                 quoted(foreign->column()), quoted(foreign->column()), quoted(childPending->column())),
                to, from);
        }
        const bool dirty = row->isDirty();
        row->setAttributeValue(platform::NumberBox::fromInt64(to), *key);
        row->setIsDirty(dirty);
    }
    return static_cast<int32_t>(rows.size());
}

}  // namespace objectlayer::taken_keys
