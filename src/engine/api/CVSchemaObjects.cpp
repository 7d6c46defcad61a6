// The schema objects: the database's user tables and publications, one table's columns, defaults, indexes
// and publications, one index's columns and kind. Each object describes the catalog as it stood when the
// object was made (or, for column defaults, when asked); texts come back in the connection's text buffer.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/api/CVApiImpl.h"
#include "engine/api/CVConnectionInternal.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVTableDescriptor.h"

namespace {

bool sameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

class IndexSchemaImpl final : public CVIndexSchema, public CVConnectionChild {
  public:
    IndexSchemaImpl(ConnectionImpl* c, std::string table, CVTableDescription::Index index)
        : connection_(c), table_(std::move(table)), index_(std::move(index)) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    CVConnection* GetConnection() override { return connection_; }
    const char* GetName() override { return connection_->Text(index_.name); }
    const char* GetTableName() override { return connection_->Text(table_); }
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(index_.columns.size()); }
    const char* GetColumnName(uint16_t n) override {
        connection_->context->ClearError();
        if (!check(n))
            return nullptr;
        return connection_->Text(index_.columns[n - 1]);
    }
    uint16_t GetIndexColumnPosition(const char* column) override {
        connection_->context->ClearError();
        if (column == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return 0;
        }
        for (size_t i = 0; i < index_.columns.size(); ++i)
            if (sameName(index_.columns[i], column))
                return static_cast<uint16_t>(i + 1);
        connection_->PostErrorText(kCVErrColumnNumber, column);
        return 0;
    }
    bool IsColumnDescending(uint16_t n) override {
        connection_->context->ClearError();
        return check(n) && !foreign() && index_.descending[n - 1];
    }
    uint32_t GetIndexFlags() override {
        connection_->context->ClearError();
        if (sameName(index_.name, "primary"))
            return 7;
        if (foreign()) {
            uint32_t flags = 16 + 2;
            if ((index_.flags & kCVIndexFkNullable) != 0)
                flags += 32;
            if ((index_.flags & kCVIndexFkCheckOnCommit) != 0)
                flags += 64;
            return flags;
        }
        if ((index_.flags & kCVIndexUniqueKey) != 0)
            return 2;
        if ((index_.flags & kCVIndexUnique) != 0)
            return 4;
        return 0;
    }
    const char* GetForeignPrimaryIndexName() override { return foreignName(index_.foreignIndex); }
    const char* GetForeignTableName() override { return foreignName(index_.foreignTable); }
    void Release() override { Close(); }

  private:
    bool foreign() const { return (index_.flags & kCVIndexForeignKey) != 0; }
    const char* foreignName(const std::string& name) {
        connection_->context->ClearError();
        if (!foreign()) {
            connection_->PostErrorText(kCVErrNotForeignKey, index_.name.c_str());
            return nullptr;
        }
        return connection_->Text(name);
    }
    bool check(uint16_t n) {
        if (n >= 1 && n <= index_.columns.size())
            return true;
        connection_->PostErrorNumber(kCVErrColumnNumber, n);
        return false;
    }
    ConnectionImpl* connection_;
    std::string table_;
    CVTableDescription::Index index_;
};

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

class TableSchemaImpl final : public CVTableSchema, public CVConnectionChild {
  public:
    TableSchemaImpl(ConnectionImpl* c, CVTableDescription table) : connection_(c), table_(std::move(table)) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    CVConnection* GetConnection() override { return connection_; }
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(table_.columns.size()); }
    uint16_t GetColumnIndex(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return 0;
        }
        for (size_t i = 0; i < table_.columns.size(); ++i)
            if (sameName(table_.columns[i].name, name))
                return static_cast<uint16_t>(i + 1);
        connection_->PostErrorText(kCVErrColumnNumber, name);
        return 0;
    }
    using CVTableSchema::GetColumnName;
    const char* GetColumnName(uint16_t column, int kind) override {
        if (!check(column))
            return nullptr;
        const std::string& name = table_.columns[column - 1].name;
        switch (kind) {
            case 0:
            case 1:
            case 3:
                return connection_->Text(name);
            case 2:
                return connection_->Text(table_.name);
            case 4:
            case 5:
                return connection_->Text(table_.name + "." + name);
            default:
                return nullptr;
        }
    }
    int GetColumnType(uint16_t column) override {
        return check(column) ? cvApiValueType(table_.columns[column - 1].dataType) : 0;
    }
    int GetColumnSqlTypeCode(uint16_t column) override {
        return check(column) ? cvApiSqlTypeCode(table_.columns[column - 1].dataType) : 0;
    }
    uint32_t GetColumnSize(uint16_t column) override {
        if (!check(column))
            return 0;
        int code = cvApiSqlTypeCode(table_.columns[column - 1].dataType);
        if (code == 15 || code == 16 || code == 20)
            return table_.columns[column - 1].size;
        connection_->SetError(kCVErrUnsupportedType);
        return 0;
    }
    uint32_t GetColumnPrecision(uint16_t column) override { return numericPart(column, true); }
    uint32_t GetColumnScale(uint16_t column) override { return numericPart(column, false); }
    bool HasAlias(uint16_t column) override {
        check(column);
        return false;
    }
    const char* GetName() override { return connection_->Text(table_.name); }
    const char* GetColumnDefault(uint16_t column) override {
        std::string text;
        if (!columnDefault(column, &text))
            return nullptr;
        return connection_->Text(text);
    }
    int GetColumnDefaultKind(uint16_t column) override {
        std::string text;
        if (!columnDefault(column, &text))
            return 0;
        return defaultKindOf(text);
    }
    bool IsColumnNullable(uint16_t column) override { return check(column) && table_.columns[column - 1].nullable; }
    const char* FindIndexForColumn(uint16_t column) override {
        if (!check(column))
            return nullptr;
        const std::string& name = table_.columns[column - 1].name;
        // A one-column index on the column wins at once; else the last longer index that starts with it.
        const CVTableDescription::Index* found = nullptr;
        for (const auto& ix : table_.indexes) {
            if (ix.columns.empty() || !sameName(ix.columns[0], name.c_str()))
                continue;
            if (ix.columns.size() == 1)
                return connection_->Text(ix.name);
            found = &ix;
        }
        if (found == nullptr) {
            connection_->PostErrorNumber(kCVErrNoIndexForColumn, column);
            return nullptr;
        }
        return connection_->Text(found->name);
    }
    bool GetGlobalAutoincrementBlockSize(uint16_t column, uint64_t* size) override {
        connection_->context->ClearError();
        if (size == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return false;
        }
        std::string text;
        if (!columnDefault(column, &text))
            return false;
        static const char kPrefix[] = "global autoincrement ";
        if (text.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
            return false;
        *size = std::strtoull(text.c_str() + sizeof kPrefix - 1, nullptr, 10);
        return true;
    }
    int GetTableSyncType() override {
        connection_->context->ClearError();
        if ((table_.flags & kCVTableNoSync) != 0)
            return 1;
        if ((table_.flags & kCVTableAllSync) != 0)
            return 2;
        if ((table_.flags & kCVTableDownloadOnly) != 0)
            return 3;
        return 0;
    }
    bool IndexHasColumn(uint16_t column, const char* index) override {
        connection_->context->ClearError();
        if (index == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return false;
        }
        if (!check(column))
            return false;
        for (const auto& ix : table_.indexes) {
            if (!sameName(ix.name, index))
                continue;
            for (const auto& c : ix.columns)
                if (sameName(c, table_.columns[column - 1].name.c_str()))
                    return true;
            return false;
        }
        connection_->PostErrorText(kCVErrIndexName, index);
        return false;
    }
    uint16_t GetIndexCount() override {
        connection_->context->ClearError();
        return static_cast<uint16_t>(table_.indexes.size());
    }
    CVIndexSchema* NextIndex(uint16_t* iterator) override {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        uint16_t i = *iterator;
        if (i == 0 || i > table_.indexes.size())
            return nullptr;
        *iterator = static_cast<uint16_t>(i + 1);
        return make(table_.indexes[i - 1]);
    }
    CVIndexSchema* GetIndexSchema(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        for (const auto& ix : table_.indexes)
            if (sameName(ix.name, name))
                return make(ix);
        connection_->PostErrorText(kCVErrIndexName, name);
        return nullptr;
    }
    CVIndexSchema* GetPrimaryKey() override { return GetIndexSchema("primary"); }
    bool BelongsToPublication(const char* publication) override {
        const std::string* where = nullptr;
        std::vector<CVPublicationDescription> publications;
        if (!article(publication, &publications, &where))
            return false;
        return where != nullptr;
    }
    const char* GetPublicationWhereExpr(const char* publication) override {
        const std::string* where = nullptr;
        std::vector<CVPublicationDescription> publications;
        if (!article(publication, &publications, &where) || where == nullptr)
            return nullptr;
        return connection_->Text(*where);
    }
    void Release() override { Close(); }

  private:
    bool check(uint16_t column) {
        connection_->context->ClearError();
        if (column >= 1 && column <= table_.columns.size())
            return true;
        connection_->PostErrorNumber(kCVErrColumnNumber, column);
        return false;
    }
    uint32_t numericPart(uint16_t column, bool precision) {
        if (!check(column))
            return 0;
        const auto& c = table_.columns[column - 1];
        if ((c.dataType & 0x1F) != kCVNumeric) {
            connection_->SetError(kCVErrUnsupportedType);
            return 0;
        }
        return precision ? cvNumericSizePrecision(c.size) : cvNumericSizeScale(c.size);
    }
    // The column's default as the catalog shows it (syscolumn's "default"); false with -143.
    bool columnDefault(uint16_t column, std::string* text) {
        if (!check(column))
            return false;
        *text = table_.columns[column - 1].defaultText;
        return true;
    }
    // Finds the publication (-280 with the name when there is none) and this table's article in it (*where
    // stays null when the table is not an article).
    bool article(const char* publication, std::vector<CVPublicationDescription>* publications,
                 const std::string** where) {
        connection_->context->ClearError();
        if (publication == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return false;
        }
        if (!cvConnectionDescribePublications(connection_, publications))
            return false;
        for (const auto& p : *publications) {
            if (!sameName(p.name, publication))
                continue;
            for (const auto& a : p.articles)
                if (sameName(a.first, table_.name.c_str()))
                    *where = &a.second;
            return true;
        }
        connection_->PostErrorText(kCVErrPublication, publication);
        return false;
    }
    CVIndexSchema* make(const CVTableDescription::Index& ix) {
        auto* schema = new (std::nothrow) IndexSchemaImpl(connection_, table_.name, ix);
        if (schema == nullptr) {
            connection_->SetError(kCVErrOutOfMemory);
            return nullptr;
        }
        connection_->Link(schema);
        return schema;
    }
    ConnectionImpl* connection_;
    CVTableDescription table_;
};

CVTableSchema* makeTableSchema(ConnectionImpl* connection, CVTableDescription table) {
    auto* schema = new (std::nothrow) TableSchemaImpl(connection, std::move(table));
    if (schema == nullptr) {
        connection->SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    connection->Link(schema);
    return schema;
}

class DatabaseSchemaImpl final : public CVDatabaseSchema, public CVConnectionChild {
  public:
    explicit DatabaseSchemaImpl(ConnectionImpl* c) : connection_(c) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    CVConnection* GetConnection() override { return connection_; }
    uint16_t GetTableCount() override {
        std::vector<CVTableDescription> tables;
        cvConnectionDescribeTables(connection_, &tables);
        return static_cast<uint16_t>(tables.size());
    }
    CVTableSchema* NextTable(uint16_t* iterator) override {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        std::vector<CVTableDescription> tables;
        if (!cvConnectionDescribeTables(connection_, &tables))
            return nullptr;
        uint16_t i = *iterator;
        if (i == 0 || i > tables.size())
            return nullptr;
        *iterator = static_cast<uint16_t>(i + 1);
        return makeTableSchema(connection_, std::move(tables[i - 1]));
    }
    CVTableSchema* GetTableSchema(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        return cvApiMakeTableSchema(connection_, name);
    }
    uint8_t GetPublicationCount() override {
        std::vector<CVPublicationDescription> publications;
        cvConnectionDescribePublications(connection_, &publications);
        return static_cast<uint8_t>(publications.size());
    }
    const char* NextPublicationName(uint16_t* iterator) override {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        std::vector<CVPublicationDescription> publications;
        if (!cvConnectionDescribePublications(connection_, &publications))
            return nullptr;
        uint16_t i = *iterator;
        if (i == 0 || i > publications.size())
            return nullptr;
        *iterator = static_cast<uint16_t>(i + 1);
        return connection_->Text(publications[i - 1].name);
    }
    void Release() override { Close(); }

  private:
    ConnectionImpl* connection_;
};

}  // namespace

CVTableSchema* cvApiMakeTableSchema(ConnectionImpl* connection, const char* table) {
    std::vector<CVTableDescription> tables;
    if (!cvConnectionDescribeTables(connection, &tables))
        return nullptr;
    for (auto& t : tables)
        if (sameName(t.name, table))
            return makeTableSchema(connection, std::move(t));
    connection->PostErrorText(kCVErrUnknownTable, table);
    return nullptr;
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
