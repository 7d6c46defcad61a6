// The schema objects: the database's user tables and publications, one table's columns, defaults, indexes
// and publications, one index's columns and kind. They keep no catalog data of their own: every answer is a
// query on the system tables run through the interface's own statements and result sets, with names bound
// as parameters, so what they say is what the catalog says now. An index's key columns are the exception:
// the join that names them (systable, sysindex, sysixcol, syscolumn) walks every key of every index and
// every column of every table for each question, so they are read from the same in-memory schema the system
// tables are produced from, in one request. Texts come back in the connection's text buffer.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/CVApiImpl.h"
#include "engine/api/CVConnectionInternal.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVCounted.h"

namespace {

// The catalog queries.
constexpr const char* kTableCount = "SELECT COUNT(*) FROM systable WHERE table_type = 'user'";
constexpr const char* kTableList =
    "SELECT table_name, sync_type, column_count, index_count FROM systable WHERE table_type = 'user' ORDER BY "
    "object_id";
constexpr const char* kPublicationCount =
    "SELECT COUNT(*) FROM syspublication WHERE publication_name <> 'qk_default_pub'";
constexpr const char* kPublicationList =
    "SELECT publication_id, publication_name, download_timestamp, last_sync FROM syspublication WHERE "
    "publication_name <> 'qk_default_pub' ORDER BY publication_id";
constexpr const char* kColumnList =
    "SELECT column_name, domain, domain_info, nulls, \"default\" FROM systable, syscolumn WHERE syscolumn.table_id = "
    "systable.object_id  AND systable.table_name = ? ORDER BY syscolumn.object_id";
constexpr const char* kIndexList =
    "SELECT index_name, type, sysindex.ixcol_count FROM systable, sysindex WHERE sysindex.table_id = "
    "systable.object_id  AND systable.table_name = ? ORDER BY sysindex.object_id";
constexpr const char* kKeyIndexList =
    "SELECT index_name, type, sysindex.ixcol_count FROM systable, sysindex WHERE sysindex.table_id = "
    "systable.object_id  AND sysindex.type <> 'foreign'  AND systable.table_name = ? ORDER BY sysindex.object_id";
constexpr const char* kForeignKeyList =
    "SELECT i1.index_name, i1.ixcol_count, t2.table_name,   i2.index_name as primary_index,  i1.nullable, "
    "i1.check_on_commit FROM systable as t1, sysindex as i1, systable as t2, sysindex as i2 WHERE t1.table_name = ?  "
    "AND i1.table_id = t1.object_id  AND i1.type = 'foreign'  AND i1.primary_table_id = t2.object_id  AND "
    "i1.primary_table_id = i2.table_id  AND i1.primary_index_id = i2.object_id ORDER BY i1.object_id ";
constexpr const char* kPublicationArticles =
    "SELECT systable.table_name, sysarticle.where_expr FROM sysarticle, systable, syspublication WHERE "
    "sysarticle.table_id = systable.object_id  AND sysarticle.publication_id = syspublication.publication_id  AND "
    "syspublication.publication_name = ? ";
constexpr const char* kSyncType = "SELECT sync_type FROM systable WHERE table_name = ?";
constexpr const char* kIndexCount = "SELECT index_count FROM systable WHERE table_name = ?";
constexpr const char* kIndexKind =
    "SELECT index_name, IF type = 'foreign' THEN 1 ELSE 0 ENDIF FROM sysindex, systable WHERE sysindex.table_id = "
    "systable.object_id  AND systable.table_name = ?  AND sysindex.index_name = ? ";

constexpr size_t kCVNameBufferSize = 129;  // a catalog name and its NUL

// Columns of the queries above (1-based).
constexpr uint16_t kListName = 1;        // table list, index lists, key index list: the object's name
constexpr uint16_t kPublicationName = 2;  // publication list
constexpr uint16_t kColumnNulls = 4;     // column list
constexpr uint16_t kColumnDefault = 5;   // column list
constexpr uint16_t kIndexType = 2;       // index lists
constexpr uint16_t kKeyColumnCount = 3;  // key index list
constexpr uint16_t kForeignColumnCount = 2;  // foreign key list
constexpr uint16_t kForeignTable = 3;
constexpr uint16_t kForeignIndex = 4;

// One query's statement and result set, closed when it goes out of scope unless kept.
class Query {
  public:
    Query() = default;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() { Close(); }

    // Runs sql as a prepared statement with each name bound as a string.
    bool Prepared(ConnectionImpl* c, const char* sql, std::initializer_list<const char*> names) {
        Close();
        statement_ = c->PrepareStatement(sql);
        if (statement_ == nullptr)
            return false;
        uint16_t n = 1;
        for (const char* name : names)
            if (!statement_->SetParameterString(n++, name, -1))
                return false;
        rs_ = statement_->ExecuteQuery();
        return rs_ != nullptr;
    }
    // Runs sql as a catalog query with the names in its input area.
    bool Catalog(ConnectionImpl* c, const char* sql, std::initializer_list<const char*> names) {
        Close();
        std::vector<const char*> texts(names);
        rs_ = cvConnectionOpenQuery(c, sql, texts.data(), static_cast<int>(texts.size()));
        return rs_ != nullptr;
    }
    CVResultSet* Rows() const { return rs_; }
    bool Open() const { return rs_ != nullptr; }
    void Close() {
        CVContext* ctx = rs_ != nullptr ? rs_->GetConnection()->GetEngineConnection()
                                        : statement_ != nullptr ? statement_->GetConnection()->GetEngineConnection()
                                                                : nullptr;
        if (ctx == nullptr)
            return;
        CVError kept;  // closing must not lose an error that ended the query
        kept.CopyFromContext(ctx);
        if (rs_ != nullptr)
            rs_->Close();
        if (statement_ != nullptr)
            statement_->Close();
        rs_ = nullptr;
        statement_ = nullptr;
        if (kept.sqlcode < 0)
            kept.CopyToContext(ctx);
        else
            ctx->ClearError();  // a finished walk's "no row" is no news for the caller
    }
    // Leaves both open as children of the connection, which closes them when it closes.
    void Abandon() {
        rs_ = nullptr;
        statement_ = nullptr;
    }

  private:
    CVPreparedStatement* statement_ = nullptr;
    CVResultSet* rs_ = nullptr;
};

// Column n of the current row as a text; nothing for a null or on error.
std::optional<std::string> readString(CVResultSet* rs, uint16_t n) {
    if (rs->IsNull(n))
        return std::nullopt;
    uint32_t length = rs->GetStringLength(n);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (!rs->GetString(n, text.data(), static_cast<uint32_t>(text.size())))
        return std::nullopt;
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Moves to row n (1-based) from before the first row; false when there is none.
bool moveTo(CVResultSet* rs, uint16_t n) {
    return n != 0 && rs->BeforeFirst() && rs->Relative(n);
}

bool sameName(ConnectionImpl* c, const std::string& a, const char* b) {
    return cvStmtCompareNames(c->context, a.c_str(), b, -1, -1) == 0;
}

// Kinds of default by the text the catalog shows, in the order they are tested.
int defaultKindOf(const std::string& text) {
    static const char* const prefixes[] = {"autoincrement",
                                           "global autoincrement ",
                                           "current timestamp",
                                           "current utc timestamp",
                                           "current time",
                                           "current date",
                                           "newid"};
    if (text.empty())
        return 0;
    for (int i = 0; i < 7; ++i)
        if (strncasecmp(text.c_str(), prefixes[i], std::strlen(prefixes[i])) == 0)
            return i + 1;
    return 8;
}

// One key column of an index: its name and whether the key runs down it.
struct CVSchemaKeyColumn {
    std::string name;
    bool descending = false;
};

bool sameCatalogText(const std::string& a, const char* b) {
    return cvCompareBytesDb(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b), a.size(),
                            std::strlen(b)) == 0;
}

// The key columns of index `index` of user table `table`, in key order: the rows of sysixcol joined with their
// syscolumn rows, read from the schema in one request (the catalog compares the names by the database's rule, as
// here). A table or index that does not exist has none. False with the connection's error when the request
// fails.
bool indexKeyColumns(ConnectionImpl* c, const std::string& table, const std::string& index,
                     std::vector<CVSchemaKeyColumn>* out) {
    out->clear();
    cvOnConnection(c->context, [&] {
        CVDatabase* db = cvCurrentDatabase();
        if (db == nullptr)
            return;
        for (const auto& t : db->userTables) {
            if (!sameCatalogText(t->name, table.c_str()))
                continue;
            for (const CVIndexDescriptor& x : t->indexes) {
                if (!sameCatalogText(x.name, index.c_str()))
                    continue;
                for (size_t k = 0; k < x.KeyCount(); ++k) {
                    const uint16_t column = x.KeyColumn(k);
                    if (column < t->columns.size())  // a key without its column has no syscolumn row to join
                        out->push_back({t->columns[column].name, x.KeyDescending(k)});
                }
            }
        }
    });
    return c->Ok();
}

class IndexSchemaImpl final : public CVIndexSchema, public CVConnectionChild {
  public:
    IndexSchemaImpl(ConnectionImpl* c, bool foreign, std::string table, std::string index)
        : connection_(c), foreign_(foreign), table_(std::move(table)), index_(std::move(index)) {}
    void CloseChild() override { Release(); }
    void Close() override {
        row_.Close();
        Release();
    }
    void Release() override {
        row_.Abandon();
        connection_->Unlink(this);
        delete this;
    }
    CVConnection* GetConnection() override { return connection_; }
    const char* GetName() override { return connection_->Text(index_); }
    const char* GetTableName() override { return connection_->Text(table_); }
    uint16_t GetColumnCount() override {
        CVResultSet* rs = indexRow();
        return rs != nullptr ? static_cast<uint16_t>(rs->GetInt(foreign_ ? kForeignColumnCount : kKeyColumnCount)) : 0;
    }
    const char* GetColumnName(uint16_t n) override {
        const CVSchemaKeyColumn* key = keyColumn(n);
        return key != nullptr ? connection_->Text(key->name) : nullptr;
    }
    uint16_t GetIndexColumnPosition(const char* column) override {
        connection_->context->ClearError();
        if (column == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return 0;
        }
        if (!indexKeyColumns(connection_, table_, index_, &keys_))
            return 0;
        for (size_t i = 0; i < keys_.size(); ++i)
            if (sameName(connection_, keys_[i].name, column))
                return static_cast<uint16_t>(i + 1);
        if (connection_->Ok())
            connection_->PostErrorText(kCVErrColumnNotFound, column);
        return 0;
    }
    bool IsColumnDescending(uint16_t n) override {
        const CVSchemaKeyColumn* key = keyColumn(n);
        return !foreign_ && key != nullptr && key->descending;
    }
    uint32_t GetIndexFlags() override {
        connection_->context->ClearError();
        if (strcasecmp(index_.c_str(), "primary") == 0)
            return 7;
        CVResultSet* rs = indexRow();
        if (rs == nullptr)
            return 0;
        if (foreign_) {
            uint32_t flags = 16 + 2;
            if (rs->GetIntByName("nullable") != 0)
                flags += 32;
            if (rs->GetIntByName("check_on_commit") != 0)
                flags += 64;
            return connection_->Ok() ? flags : 0;
        }
        std::optional<std::string> type = readString(rs, kIndexType);
        if (type && strcasecmp(type->c_str(), "key") == 0)
            return 2;
        if (type && strcasecmp(type->c_str(), "unique") == 0)
            return 4;
        return 0;
    }
    const char* GetForeignPrimaryIndexName() override { return foreignText(kForeignIndex); }
    const char* GetForeignTableName() override { return foreignText(kForeignTable); }

  private:
    // The kept catalog row of this index (the foreign key list for a foreign key, else the key index list);
    // null with an error when it has none.
    CVResultSet* indexRow() {
        connection_->context->ClearError();
        if (!row_.Open()) {
            if (!row_.Catalog(connection_, foreign_ ? kForeignKeyList : kKeyIndexList, {table_.c_str()}))
                return nullptr;
            bool found = false;
            while (!found && row_.Rows()->Next()) {
                std::optional<std::string> name = readString(row_.Rows(), kListName);
                found = name && sameName(connection_, *name, index_.c_str());
            }
            if (!found) {
                if (connection_->Ok())
                    connection_->PostErrorText(kCVErrUnknownIndex, index_.c_str());
                row_.Close();
                return nullptr;
            }
        }
        connection_->context->ClearError();
        return row_.Rows();
    }
    // Key column n (1-based) as the schema has it now; null with -143 and n when there is none.
    const CVSchemaKeyColumn* keyColumn(uint16_t n) {
        connection_->context->ClearError();
        if (!indexKeyColumns(connection_, table_, index_, &keys_))
            return nullptr;
        if (n != 0 && n <= keys_.size())
            return &keys_[n - 1];
        if (connection_->Ok())
            connection_->PostErrorNumber(kCVErrColumnNotFound, n);
        return nullptr;
    }
    const char* foreignText(uint16_t column) {
        connection_->context->ClearError();
        if (!foreign_) {
            connection_->PostErrorText(kCVErrNotForeignKey, index_.c_str());
            return nullptr;
        }
        CVResultSet* rs = indexRow();
        if (rs == nullptr)
            return nullptr;
        std::optional<std::string> text = readString(rs, column);
        return text ? connection_->Text(*text) : nullptr;
    }

    ConnectionImpl* connection_;
    bool foreign_ = false;
    std::string table_;
    std::string index_;
    Query row_;
    std::vector<CVSchemaKeyColumn> keys_;  // read again for each question
};

class TableSchemaImpl final : public CVTableSchema, public CVConnectionChild {
  public:
    TableSchemaImpl(ConnectionImpl* c, std::string name, uint16_t cursor)
        : connection_(c), name_(std::move(name)), cursor_(cursor), schema_(c, cursor) {}
    void CloseChild() override { Release(); }
    void Close() override {
        columns_.Close();
        indexes_.Close();
        Release();
    }
    void Release() override {
        columns_.Abandon();
        indexes_.Abandon();
        closeCursor(connection_, cursor_);
        connection_->Unlink(this);
        delete this;
    }
    // The table cursor opened to describe the columns, closed without touching the caller's error.
    static void closeCursor(ConnectionImpl* c, uint16_t cursor) {
        CVError kept;
        kept.CopyFromContext(c->context);
        cvStmtClose(c->context, cursor);
        kept.CopyToContext(c->context);
    }
    CVConnection* GetConnection() override { return connection_; }
    uint16_t GetColumnCount() override { return schema_.GetColumnCount(); }
    uint16_t GetColumnIndex(const char* name) override { return schema_.GetColumnIndex(name); }
    using CVTableSchema::GetColumnName;
    const char* GetColumnName(uint16_t column, int kind) override { return schema_.GetColumnName(column, kind); }
    int GetColumnType(uint16_t column) override { return schema_.GetColumnType(column); }
    int GetColumnSqlTypeCode(uint16_t column) override { return schema_.GetColumnSqlTypeCode(column); }
    uint32_t GetColumnSize(uint16_t column) override { return schema_.GetColumnSize(column); }
    uint32_t GetColumnPrecision(uint16_t column) override { return schema_.GetColumnPrecision(column); }
    uint32_t GetColumnScale(uint16_t column) override { return schema_.GetColumnScale(column); }
    bool HasAlias(uint16_t column) override { return schema_.HasAlias(column); }
    const char* GetName() override { return connection_->Text(name_); }
    const char* GetColumnDefault(uint16_t column) override {
        std::optional<std::string> text = columnFact(column, kColumnDefault);
        return text ? connection_->Text(*text) : nullptr;
    }
    int GetColumnDefaultKind(uint16_t column) override {
        std::optional<std::string> text = columnFact(column, kColumnDefault);
        return text ? defaultKindOf(*text) : 0;
    }
    bool IsColumnNullable(uint16_t column) override {
        std::optional<std::string> nulls = columnFact(column, kColumnNulls);
        return nulls && strcasecmp(nulls->c_str(), "y") == 0;
    }
    const char* FindIndexForColumn(uint16_t column) override {
        const char* columnName = schema_.GetColumnName(column, 0);
        if (columnName == nullptr)
            return nullptr;
        const std::string wanted = columnName;
        CVResultSet* list = indexList();
        if (list == nullptr)
            return nullptr;
        std::optional<std::string> found;
        // A one-column index on the column wins at once; else the last longer index that starts with it.
        while (list->Next()) {
            std::optional<std::string> index = readString(list, kListName);
            if (!index)
                break;
            std::vector<CVSchemaKeyColumn> keys;
            if (!indexKeyColumns(connection_, name_, *index, &keys))
                return nullptr;
            if (keys.empty() || !sameName(connection_, keys.front().name, wanted.c_str()))
                continue;
            if (keys.size() == 1)
                return connection_->Text(*index);
            found = index;
        }
        if (!connection_->Ok())
            return nullptr;
        if (!found) {
            connection_->PostErrorNumber(kCVErrNoIndexForColumn, column);
            return nullptr;
        }
        connection_->context->ClearError();
        return connection_->Text(*found);
    }
    bool GetGlobalAutoincrementBlockSize(uint16_t column, uint64_t* size) override {
        connection_->context->ClearError();
        if (size == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return false;
        }
        std::optional<std::string> text = columnFact(column, kColumnDefault);
        static const char kPrefix[] = "global autoincrement ";
        if (!text || text->compare(0, sizeof kPrefix - 1, kPrefix) != 0)
            return false;
        *size = std::strtoull(text->c_str() + sizeof kPrefix - 1, nullptr, 10);
        return true;
    }
    int GetTableSyncType() override {
        Query q;
        if (!q.Prepared(connection_, kSyncType, {name_.c_str()}) || !q.Rows()->Next())
            return 0;
        std::optional<std::string> type = readString(q.Rows(), 1);
        static const char* const kTypes[] = {"no_sync", "all_sync", "download_only"};
        for (int i = 0; type && i < 3; ++i)
            if (strcasecmp(type->c_str(), kTypes[i]) == 0)
                return i + 1;
        return 0;
    }
    bool IndexHasColumn(uint16_t column, const char* index) override {
        connection_->context->ClearError();
        if (index == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return false;
        }
        const char* columnName = schema_.GetColumnName(column, 0);
        if (columnName == nullptr)
            return false;
        const std::string wanted = columnName;
        std::vector<CVSchemaKeyColumn> keys;
        if (!indexKeyColumns(connection_, name_, index, &keys))
            return false;
        for (const CVSchemaKeyColumn& key : keys)
            if (sameName(connection_, key.name, wanted.c_str()))
                return true;
        if (keys.empty() && connection_->Ok())
            connection_->PostErrorText(kCVErrUnknownIndex, index);
        return false;
    }
    uint16_t GetIndexCount() override {
        Query q;
        if (!q.Prepared(connection_, kIndexCount, {name_.c_str()}) || !q.Rows()->Next())
            return 0;
        return static_cast<uint16_t>(q.Rows()->GetInt(1));
    }
    CVIndexSchema* NextIndex(uint16_t* iterator) override {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        CVResultSet* list = indexList();
        if (list == nullptr || !moveTo(list, *iterator))
            return nullptr;
        std::optional<std::string> index = readString(list, kListName);
        if (!index)
            return nullptr;
        *iterator = static_cast<uint16_t>(*iterator + 1);
        return GetIndexSchema(index->c_str());
    }
    CVIndexSchema* GetIndexSchema(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        Query kind;
        if (!kind.Prepared(connection_, kIndexKind, {name_.c_str(), name}))
            return nullptr;
        if (!kind.Rows()->Next()) {
            if (connection_->Ok())
                connection_->PostErrorText(kCVErrUnknownIndex, name);
            return nullptr;
        }
        const bool foreign = kind.Rows()->GetInt(2) == 1;
        std::optional<std::string> index = readString(kind.Rows(), 1);
        kind.Close();
        auto* schema = new (std::nothrow) IndexSchemaImpl(connection_, foreign, name_, index ? *index : name);
        if (schema == nullptr) {
            connection_->SetError(kCVErrOutOfMemory);
            return nullptr;
        }
        connection_->context->ClearError();
        connection_->Link(schema);
        return schema;
    }
    CVIndexSchema* GetPrimaryKey() override { return GetIndexSchema("primary"); }
    bool BelongsToPublication(const char* publication) override {
        bool member = false;
        article(publication, &member);
        return member;
    }
    const char* GetPublicationWhereExpr(const char* publication) override {
        bool member = false;
        std::optional<std::string> where = article(publication, &member);
        if (!member)
            return nullptr;
        return connection_->Text(where ? *where : std::string());
    }

  private:
    // Column `fact` of the column list's row for the column; nothing with -143 and the number when the
    // column does not exist, or with the query's error.
    std::optional<std::string> columnFact(uint16_t column, uint16_t fact) {
        connection_->context->ClearError();
        if (!columns_.Open() && !columns_.Prepared(connection_, kColumnList, {name_.c_str()}))
            return std::nullopt;
        if (!moveTo(columns_.Rows(), column)) {
            if (connection_->Ok())
                connection_->PostErrorNumber(kCVErrColumnNotFound, column);
            return std::nullopt;
        }
        std::optional<std::string> text = readString(columns_.Rows(), fact);
        if (!connection_->Ok())
            return std::nullopt;
        return text ? text : std::string();
    }
    // The kept index list, before its first row.
    CVResultSet* indexList() {
        if (!indexes_.Open() && !indexes_.Prepared(connection_, kIndexList, {name_.c_str()}))
            return nullptr;
        if (!indexes_.Rows()->BeforeFirst())
            return nullptr;
        return indexes_.Rows();
    }
    // This table's article of the publication: *member tells whether it is one, the result is its row
    // predicate. -280 with the name when the publication has no articles; -735 for a null name.
    std::optional<std::string> article(const char* publication, bool* member) {
        connection_->context->ClearError();
        if (publication == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return std::nullopt;
        }
        Query articles;
        if (!articles.Catalog(connection_, kPublicationArticles, {publication}))
            return std::nullopt;
        bool any = false;
        while (articles.Rows()->Next()) {
            any = true;
            std::optional<std::string> table = readString(articles.Rows(), 1);
            if (table && sameName(connection_, *table, name_.c_str())) {
                *member = true;
                std::optional<std::string> where = readString(articles.Rows(), 2);
                connection_->context->ClearError();
                return where;
            }
        }
        if (!any && connection_->Ok())
            connection_->PostErrorText(kCVErrUnknownPublication, publication);
        return std::nullopt;
    }

    ConnectionImpl* connection_;
    std::string name_;
    uint16_t cursor_ = 0;
    SchemaImpl schema_;
    Query columns_;
    Query indexes_;
};

class DatabaseSchemaImpl final : public CVDatabaseSchema, public CVConnectionChild {
  public:
    explicit DatabaseSchemaImpl(ConnectionImpl* c) : connection_(c) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    CVConnection* GetConnection() override { return connection_; }
    uint16_t GetTableCount() override { return static_cast<uint16_t>(count(kTableCount)); }
    CVTableSchema* NextTable(uint16_t* iterator) override {
        std::optional<std::string> name = listEntry(kTableList, kListName, iterator);
        return name ? cvApiMakeTableSchema(connection_, name->c_str()) : nullptr;
    }
    CVTableSchema* GetTableSchema(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        return cvApiMakeTableSchema(connection_, name);
    }
    uint8_t GetPublicationCount() override { return static_cast<uint8_t>(count(kPublicationCount)); }
    const char* NextPublicationName(uint16_t* iterator) override {
        std::optional<std::string> name = listEntry(kPublicationList, kPublicationName, iterator);
        return name ? connection_->Text(*name) : nullptr;
    }
    void Release() override { Close(); }

  private:
    int32_t count(const char* sql) {
        Query q;
        if (!q.Prepared(connection_, sql, {}) || !q.Rows()->Next())
            return 0;
        return q.Rows()->GetInt(1);
    }
    // Column `column` of row *iterator (1-based) of a list; the iterator is advanced when there is one.
    std::optional<std::string> listEntry(const char* sql, uint16_t column, uint16_t* iterator) {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return std::nullopt;
        }
        Query list;
        if (!list.Catalog(connection_, sql, {}) || !moveTo(list.Rows(), *iterator))
            return std::nullopt;
        std::optional<std::string> text = readString(list.Rows(), column);
        if (text)
            *iterator = static_cast<uint16_t>(*iterator + 1);
        list.Close();
        connection_->context->ClearError();
        return text;
    }
    ConnectionImpl* connection_;
};

}  // namespace

CVTableSchema* cvApiMakeTableSchema(ConnectionImpl* connection, const char* table) {
    uint16_t cursor = 0;
    cvStmtOpenTable(connection->context, table, nullptr, &cursor);
    if (connection->context->sqlcode < 0)
        return nullptr;
    // The name as the catalog spells it, whatever case the caller used.
    char name[kCVNameBufferSize] = {};
    CVHostItem item{kCVHostText, static_cast<int16_t>(sizeof name), name, nullptr};
    cvStmtColumnName(connection->context, cursor, 1, CVNameKind::BaseTable, &item);
    if (connection->context->sqlcode < 0) {
        TableSchemaImpl::closeCursor(connection, cursor);
        return nullptr;
    }
    auto* schema = new (std::nothrow) TableSchemaImpl(connection, name, cursor);
    if (schema == nullptr) {
        TableSchemaImpl::closeCursor(connection, cursor);
        connection->SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    if (connection->context->sqlcode < 0) {  // describing the columns failed
        schema->Release();
        return nullptr;
    }
    connection->context->ClearError();
    connection->Link(schema);
    return schema;
}

CVDatabaseSchema* ConnectionImpl::GetDatabaseSchema() {
    context->ClearError();
    auto* schema = new (std::nothrow) DatabaseSchemaImpl(this);
    if (schema == nullptr) {
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    Link(schema);
    return schema;
}

// The SQL shell's listing of publications reads the core's descriptors directly.
bool cvConnectionDescribePublications(CVConnection* connection, std::vector<CVPublicationDescription>* publications) {
    publications->clear();
    CVContext* ctx = static_cast<ConnectionImpl*>(connection)->context;
    cvOnConnection(ctx, [&] {
        CVDatabase* db = cvCurrentDatabase();
        if (db == nullptr)
            return;
        std::vector<const CVPublication*> sorted;
        for (const CVPublication& p : db->publications)
            if (p.name != "qk_default_pub")
                sorted.push_back(&p);
        std::sort(sorted.begin(), sorted.end(),
                  [](const CVPublication* a, const CVPublication* b) { return a->id < b->id; });
        for (const CVPublication* p : sorted) {
            CVPublicationDescription d;
            d.name = p->name;
            for (const auto& [objectId, where] : p->articles)
                for (const auto& t : db->userTables)
                    if (t->objectId == objectId)
                        d.articles.emplace_back(t->name, where);
            publications->push_back(std::move(d));
        }
    });
    return ctx->sqlcode >= 0;
}
