// The package schema: tables, original-state tables, indexes, the client property table, the local storage table
// and the publications, built from the metadata of the registered entity delegates; and database creation.
#include <algorithm>
#include <array>
#include <set>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRLocalStorage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// Typical lengths, so that building a statement rarely reallocates.
constexpr std::size_t kTableStatementCapacity = 512;
using db_shared::kIndexStatementCapacity;

// Each clause starts with a comma because createTable appends it straight after the primary key
// clause, inside the parentheses of the table statement.
constexpr std::u16string_view kSynchronizeOff = u", SYNCHRONIZE OFF";
constexpr std::u16string_view kSynchronizeOn = u", SYNCHRONIZE ON";
constexpr std::u16string_view kSynchronizeDownload = u", SYNCHRONIZE DOWNLOAD";

bool endsWith(std::u16string_view text, std::u16string_view tail) {
    // The size test has to come first: for a text shorter than the tail the unsigned subtraction
    // would wrap round and substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only ASCII letters, digits and the underscore pass. The quotation mark is not among them, which
// is why quotedStringFor can wrap a name without escaping anything.
bool isIdentifierChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Gives null for an item of another type, so callers test the result before they use it.
template <typename T>
std::shared_ptr<T> itemAs(const ZYRObjectList& list, int32_t index) {
    return std::dynamic_pointer_cast<T>(list.item(index));
}

bool hasPendingAttribute(const ZYREntityMetaDataRBS& entity) {
    return entity.tryGetAttribute(u"pending") != nullptr;
}

// Whether every column of the index is a stored column of the entity.
bool hasColumnsOf(const ZYREntityMetaDataRBS& entity, const ZYRIndexMetaData& index) {
    const auto& columns = index.attributes();
    const auto& attributes = entity.attributes();
    // An index without columns passes, since there is nothing to look for.
    for (int32_t c = 0; columns && c < columns->size(); ++c) {
        const auto column = itemAs<ZYRAttributeMetaDataRBS>(*columns, c);
        bool found = false;
        // An item that is no attribute leaves `column` null; the loop is then skipped, `found`
        // stays false and the index is refused. Matching goes by column name, not by attribute
        // object.
        for (int32_t a = 0; column && attributes && !found && a < attributes->size(); ++a) {
            const auto attribute = itemAs<ZYRAttributeMetaDataRBS>(*attributes, a);
            found = attribute && attribute->isPersistent() && attribute->column() == column->column();
        }
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

// Turns customer into "customer", quotation marks included, and throws for an empty name or one
// with any other character. Callers rely on this when they pass an empty string for a missing
// name: the statement fails here instead of being built with a gap.
std::u16string ZYRDatabaseDelegate::quotedStringFor(std::u16string_view name) {
    const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), isIdentifierChar);
    if (!valid) {
        throw ZYRPersistenceException(kErrInvalidIdentifier,
                                      platform::format(u"invalid name in a schema statement: '%@'", name));
    }
    std::u16string quoted;
    quoted.reserve(name.size() + 2);
    quoted += u'"';
    quoted += name;
    quoted += u'"';
    return quoted;
}

// Expects the name already quoted, as the prefix and the tails contain the quotation marks. The
// order of the tests counts: "co_x_operationreplay" gets OFF from its prefix before its tail is
// looked at. An original-state table such as "crm_customer_os" matches no tail and gets DOWNLOAD.
std::u16string ZYRDatabaseDelegate::sychronizeType(std::u16string_view quotedTable) {
    if (quotedTable.starts_with(u"\"co_"))
        return std::u16string(kSynchronizeOff);
    if (quotedTable == u"\"personalization_key_values\"" || quotedTable == u"\"zyr_sis_subscription\"")
        return std::u16string(kSynchronizeOn);
    static constexpr std::array<std::u16string_view, 4> kUploadedTails = {u"_keygenerator\"", u"_operationreplay\"",
                                                                          u"_changelogimpl\"", u"_pull_pq\""};
    for (const auto tail : kUploadedTails) {
        if (endsWith(quotedTable, tail))
            return std::u16string(kSynchronizeOn);
    }
    return std::u16string(kSynchronizeDownload);
}

// The first three names must match exactly, while the four parts may stand anywhere in the name:
// PersonalizationParameters is a system entity because it contains Personalization.
// createPublication uses the answer to leave out the "_os" table.
bool ZYRDatabaseDelegate::isSystemEntity(std::u16string_view entityName) {
    if (entityName == u"PackageProperties" || entityName == u"SISSubscription" ||
        entityName == u"OfflineAuthentication")
        return true;
    static constexpr std::array<std::u16string_view, 4> kParts = {u"KeyGenerator", u"Personalization",
                                                                  u"SynchronizationParameters", u"LogRecordImpl"};
    for (const auto part : kParts) {
        if (entityName.find(part) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// Appends the table statement and then one statement for each index, in that order because an
// index needs its table. For a table crm_customer with a bigint key id, a varchar(20) name and no
// pending attribute, the first is: create table "crm_customer" ("id" bigint null,"name"
// varchar(20) null, primary key ("id") , SYNCHRONIZE DOWNLOAD).
void ZYRDatabaseDelegate::createTable(std::vector<std::u16string>& statements, const ZYREntityMetaDataRBS& entity,
                                      const std::u16string& quotedTable, bool /*isOriginalState*/,
                                      bool onlyIndexesOnColumns) {
    std::u16string sql;
    sql.reserve(kTableStatementCapacity);
    sql += u"create table ";
    sql += quotedTable;
    sql += u" (";
    bool first = true;
    if (const auto& attributes = entity.attributes()) {
        for (int32_t i = 0; i < attributes->size(); ++i) {
            const auto attribute = itemAs<ZYRAttributeMetaDataRBS>(*attributes, i);
            if (!attribute || !attribute->isPersistent())
                continue;
            if (!first)
                sql += u",";
            first = false;
            // A persistent attribute must have a column name, since the value is read here without
            // a test.
            sql += quotedStringFor(*attribute->column());
            sql += u" ";
            sql += attribute->sqlType().value_or(u"");
            sql += u" null";
            if (const auto& defaultText = attribute->sqlDefault(); defaultText && !defaultText->empty()) {
                sql += u" ";
                // Only a space goes before the default, so the metadata has to hold the complete
                // clause, keyword included.
                sql += *defaultText;
            }
        }
    }
    sql += u", primary key (";
    first = true;
    if (const auto& keys = entity.keyList()) {
        for (int32_t i = 0; i < keys->size(); ++i) {
            const auto key = itemAs<ZYRAttributeMetaDataRBS>(*keys, i);
            if (!key)
                continue;
            if (!first)
                sql += u", ";
            first = false;
            // A key without a column name becomes an empty string, for which quotedStringFor
            // throws, so no table is declared with part of its key missing.
            sql += quotedStringFor(key->column().value_or(u""));
        }
    }
    // A row and its pending copy share the business key and differ in the pending column.
    if (const auto pending = entity.tryGetAttribute(u"pending")) {
        // The separator is written without looking at `first`, so an entity with a pending
        // attribute needs at least one key column before it.
        sql += u", ";
        sql += quotedStringFor(pending->column().value_or(u""));
    }
    sql += u") ";
    sql += sychronizeType(quotedTable);
    sql += u")";
    statements.push_back(std::move(sql));

    if (const auto& indexes = entity.indexList()) {
        for (int32_t i = 0; i < indexes->size(); ++i) {
            const auto index = itemAs<ZYRIndexMetaData>(*indexes, i);
            // With `onlyIndexesOnColumns`, an index naming a column that the entity does not store
            // is left out, as its statement would refer to a column missing from the table just
            // declared.
            if (!index || (onlyIndexesOnColumns && !hasColumnsOf(entity, *index)))
                continue;
            // The table's quoted name without its closing quotation mark, "_" and the index name, quoted.
            const std::u16string indexName = quotedStringFor(index->name().value_or(u""));
            std::u16string statement;
            statement.reserve(kIndexStatementCapacity);
            statement += u"create index ";
            // For "crm_customer" and an index byName the pieces join to "crm_customer_byName". The
            // original-state table gives "crm_customer_os_byName", so the two tables of an entity
            // do not compete for one index name.
            statement += std::u16string_view(quotedTable).substr(0, quotedTable.size() - 1);
            statement += u"_";
            statement += std::u16string_view(indexName).substr(1);
            statement += u" on ";
            statement += quotedTable;
            statement += u" (";
            const auto& columns = index->attributes();
            for (int32_t c = 0; columns && c < columns->size(); ++c) {
                const auto attribute = itemAs<ZYRAttributeMetaDataRBS>(*columns, c);
                // The position alone can decide the comma because no column is skipped: an item
                // that is no attribute yields an empty name, and quotedStringFor throws.
                if (c > 0)
                    statement += u",";
                statement += quotedStringFor(attribute ? attribute->column().value_or(u"") : u"");
            }
            statement += u")";
            statements.push_back(std::move(statement));
        }
    }
}

// Appends one statement, or nothing when the name or the list is missing. With a pending Customer
// and a plain Order the result is: create publication "sales" ( table "crm_customer", table
// "crm_customer_os", table "crm_order" ).
void ZYRDatabaseDelegate::createPublication(std::vector<std::u16string>& statements,
                                            const std::optional<std::u16string>& name,
                                            const std::shared_ptr<ZYRObjectList>& entities) {
    if (!name || !entities)
        return;
    std::u16string sql;
    sql.reserve(kTableStatementCapacity);
    sql += u"create publication ";
    sql += quotedStringFor(*name);
    sql += u" (";
    bool first = true;
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = itemAs<ZYREntityMetaDataRBS>(*entities, i);
        if (!entity || !entity->table())
            continue;
        // Needed because entities without a table are skipped, so the index of the loop does not
        // tell which table comes first.
        if (!first)
            sql += u",";
        first = false;
        sql += u" table ";
        sql += quotedStringFor(*entity->table());
        // sqlCreateStatements makes the "_os" table by a different test, allowPending(). An entity
        // that passes here has to pass that one too, or the publication would name a table that no
        // statement creates.
        if (hasPendingAttribute(*entity) && !isSystemEntity(entity->name().value_or(u""))) {
            sql += u", table ";
            sql += quotedStringFor(*entity->table() + u"_os");
        }
    }
    sql += u" )";
    statements.push_back(std::move(sql));
}

// Builds the whole script in the order in which it has to run: tables with their indexes first,
// then the publications that refer to them. Entities with a registered delegate go before those
// known only from the metadata.
std::vector<std::u16string> ZYRDatabaseDelegate::sqlCreateStatements() const {
    std::vector<std::u16string> statements;
    std::optional<std::u16string> replayTable;
    std::set<std::u16string> tables;
    const auto addTables = [&](const ZYREntityMetaDataRBS& entity, bool withoutClass) {
        const std::u16string& table = *entity.table();
        // The insertion runs in both passes, so the second knows the tables of the first. Only an
        // entity without a class is held back by a repeated name; one with a delegate gets its
        // statements regardless.
        if (!tables.insert(table).second && withoutClass)
            return;
        // Remembered for the publication at the end; if several tables have this ending, the last
        // one met is used.
        if (endsWith(table, u"_operationreplay"))
            replayTable = table;
        if (entity.allowPending())
            createTable(statements, entity, quotedStringFor(table + u"_os"), true, withoutClass);
        createTable(statements, entity, quotedStringFor(table), false, withoutClass);
    };
    for (const auto& classDelegate : classDelegates_) {
        if (!classDelegate->isEntityDelegate())
            continue;
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classDelegate->metaData());
        if (entity && entity->table())
            addTables(*entity, false);
    }
    const auto metadata = database()->metaData();
    const auto& entities = metadata ? metadata->entityList() : nullptr;
    for (int32_t i = 0; entities && i < entities->size(); ++i) {
        const auto entity = itemAs<ZYREntityMetaDataRBS>(*entities, i);
        // Their indexes wait for the columns that the entity's class brings.
        if (entity && entity->table() && !getDelegate(entity->name().value_or(u"")))
            addTables(*entity, true);
    }
    // These two tables belong to no entity, so they are added whatever the metadata holds.
    statements.emplace_back(
        u"create table \"client_props\" (\"key\" varchar(255) not null , \"value\" varchar(255) not null , primary "
        u"key(\"key\"), SYNCHRONIZE OFF)");
    statements.push_back(ZYRLocalStorage::getCreateTableSql());
    if (metadata) {
        if (const auto& publications = metadata->publications()) {
            for (int32_t i = 0; i < publications->size(); ++i) {
                const auto name = publications->item(i);
                // A null name is passed on with a null list, and createPublication then adds
                // nothing.
                createPublication(statements, name, name ? metadata->getEntitiesByPublication(*name) : nullptr);
            }
        }
    }
    // Every generated package has an operation-replay table; without one there is nothing to publish.
    if (replayTable) {
        statements.push_back(
            platform::format(u"create publication \"operationReplay\" ( table %@ )", quotedStringFor(*replayTable)));
    }
    return statements;
}

// Creates the package's database unless it exists. The delegate must be owned by a shared_ptr,
// because shared_from_this() throws otherwise.
void ZYRDatabaseDelegate::createDatabase() {
    const auto packageDatabase = database();
    const auto lock = packageDatabase->dblock();
    // The existence test and the creation share one write lock, so of two threads arriving
    // together the second finds the database made and returns. `hold` is declared last and
    // therefore releases the lock before `lock` and `packageDatabase` go.
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    if (databaseExists())
        return;
    // The statements are built before the manager is called, so an invalid name throws while
    // nothing has been created yet.
    packageDatabase->manager()->createDatabase(packageDatabase->connectionProfile(), sqlCreateStatements());
    // Set only after the creation has succeeded; when the database was already there, the early
    // return leaves the local storage as it is.
    setLocalStorage(ZYRLocalStorage::getInstance(std::dynamic_pointer_cast<ZYRDatabaseDelegate>(shared_from_this())));
}

bool ZYRDatabaseDelegate::databaseExists() const {
    return database()->databaseExists();
}

void ZYRDatabaseDelegate::deleteDatabase() const {
    database()->deleteDatabase();
}

}  // namespace objectlayer
