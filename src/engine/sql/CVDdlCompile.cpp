// The compile step of the data-definition statements: the parsed descriptors checked against the catalog
// and turned into the descriptors of the database core (CVDdlWork).
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVDdl.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPublicationFilterText.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVStatementApi.h"

// Resolves a parsed schema, publication, sync profile or LOAD TABLE statement against the catalog
// and records the outcome in a CVDdlWork. cvDdlCheck picks the database and, by statement kind,
// the one compile function to run; that function turns names into handles, column numbers and
// index numbers and builds new descriptors apart from the live ones. The fail helpers do not
// return, so the code after a check relies on it having passed. A statement with nothing left to
// do is marked by setting work->kind to kCVStmtNothing, which the code that follows has to test.
// cvCompileDdl uses the same check but keeps only the resulting kind.
const char kCVDefaultPublicationName[] = "qk_default_pub";

namespace {

std::string str(const CVName& n) {
    // The length decides where the name ends, not a NUL. A null text is replaced by "" because
    // std::string may not be built from a null pointer; such a name has to come with length 0.
    return std::string(n.text != nullptr ? n.text : "", n.length);
}

// Lengths are compared first because strncasecmp alone would accept a prefix: "ord" equals
// "orders" over 3 bytes. Case is ignored, so "Orders" and "ORDERS" are the same table, column,
// index or publication throughout this code.
bool sameName(const std::string& a, const char* b, size_t length) {
    return a.size() == length && strncasecmp(a.data(), b, length) == 0;
}

bool sameName(const std::string& a, const CVName& b) {
    return sameName(a, b.text, b.length);
}

// Does not return. Callers use a looked-up number straight after the check without an else branch,
// so a version that returned would let -1 be used as an index.
[[noreturn]] void fail(CVStatement* st, int32_t code, const CVName& name) {
    cvCompileFail(st, code, name.position, name.text, name.length);
}

// For errors that name two objects, such as a constraint and its table. The report call only
// records the error; the throw is what ends the compile and keeps the noreturn promise.
[[noreturn]] void fail2(CVStatement* st, int32_t code, uint32_t position, const std::string& a, const std::string& b) {
    cvCompileReport(st, code, position, a.data(), a.size(), b.data(), b.size());
    throw CVCompileAbort{};
}

CVDatabase* databaseOf(CVStatement* st) {
    // A database bound to the statement takes precedence over the current one. With neither there
    // is no catalog to look names up in, so the compile ends here and the caller never sees a null
    // pointer.
    CVDatabase* db = st->database != nullptr ? st->database : cvCurrentDatabase();
    if (db == nullptr)
        cvCompileFail(st, kCVErrUnknownTable, st->operands.table.position, st->operands.table.text,
                      st->operands.table.length);
    return db;
}

// The handle of a user table is its position in db->userTables, so the range check also tells user
// tables from the rest: with 5 user tables, handles 0 to 4 pass. It has to come before
// userTables[handle] is read.
bool isUserTable(CVDatabase* db, uint16_t handle) {
    return handle < db->userTables.size();
}

// Text of a counted string (2-byte length, then the bytes) kept by the parser.
std::string countedText(const uint8_t* counted) {
    if (counted == nullptr)
        return {};
    uint16_t n;
    // Copied with memcpy because the counted string may start at an odd address. The length is in
    // host byte order and does not include its own 2 bytes.
    std::memcpy(&n, counted, 2);
    return std::string(reinterpret_cast<const char*>(counted) + 2, n);
}

// Text of a VARCHAR constant node (2-byte length, then the bytes).
std::string constantText(const CVConstant* c) {
    // An absent node and a NULL value both give an empty string, so later code cannot tell them
    // apart.
    if (c == nullptr || c->value == nullptr)
        return {};
    return countedText(c->value);
}

bool integerLike(unsigned type) {
    switch (type) {
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVTinyint:
        case kCVUnsignedSmallint:
        case kCVUnsignedInt:
        case kCVUnsignedBigint:
        case kCVNumeric:
            return true;
        default:
            return false;
    }
}

bool isLong(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

// A column definition of CREATE TABLE, ADD or ALTER as the core's column descriptor; defaults checked
// against the type. partition receives the global-autoincrement partition size when there is one.
CVColumnDescriptor columnFrom(CVStatement* st, const CVColumnDef& def, uint64_t* partition) {
    CVColumnDescriptor c;
    c.name = str(def.name);
    c.type = def.type;  // data type | nullable
    c.size = def.length;
    const unsigned type = def.type & kCVColTypeMask;
    switch (def.defaultKind) {
        case kCVDefaultAutoincrement:
        // Both autoincrement kinds need a numeric counter column; NUMERIC counts as one. The rest
        // of this branch concerns only the global kind, which also has a partition size.
        case kCVDefaultGlobalAutoincrement:
            if (!integerLike(type))
                fail(st, kCVErrSyntax, def.name);
            c.defaultKind = def.defaultKind;
            if (def.defaultKind == kCVDefaultGlobalAutoincrement) {
                // The partition size is the one written in the statement or a default by type:
                // 2^32 = 4294967296 for the two 64-bit types, 2^16 = 65536 for the others. Text
                // that is not a number gives 0 from strtoull and is refused below together with a
                // written 0.
                const std::string given = countedText(def.defaultText);
                uint64_t p = 0;
                if (!given.empty())
                    p = std::strtoull(given.c_str(), nullptr, 10);
                else
                    p = (type == kCVBigint || type == kCVUnsignedBigint) ? (uint64_t{1} << 32) : (uint64_t{1} << 16);
                if (p == 0)
                    fail(st, kCVErrSyntax, def.name);
                // The size is stored in normalized decimal form, so a default that was left out
                // reads the same as one written in full: an INTEGER column gets "65536" either
                // way.
                c.defaultText = std::to_string(p);
                if (partition != nullptr)
                    *partition = p;
            }
            break;
        case kCVDefaultNewid:
            // A generated identifier must fit: the native type, BINARY of exactly 16 bytes, or
            // VARCHAR of at least 36 characters for the text form with its hyphens. VARCHAR(35) is
            // refused.
            if (!(type == kCVUniqueIdentifier || (type == kCVBinary && def.length == 16) ||
                  (type == kCVVarchar && def.length >= 36)))
                fail(st, kCVErrSyntax, def.name);
            c.defaultKind = kCVDefaultNewId;
            break;
        // DEFAULT NULL and no default clause come out the same here. ALTER has to tell them apart,
        // since one removes a default and the other leaves it, so cvCompileAlterColumn looks at
        // the parsed kind before calling this.
        case kCVDefaultNull:
        case kCVDefaultNone:
            c.defaultKind = kCVDefaultNone;
            break;
        case kCVDefaultLiteral:
            c.defaultKind = kCVDefaultConstant;
            c.defaultText = countedText(def.defaultText);
            break;
        default:
            // The parser's kind is stored unchanged, so its values for these defaults must be the
            // ones the column descriptor uses.
            c.defaultKind = def.defaultKind;  // CURRENT DATE, TIME, TIMESTAMP, UTC TIMESTAMP
            break;
    }
    return c;
}

// Returns the position in t.columns, or -1 when there is no such column. The result is an int so
// that -1 stays distinct; test the sign before casting to uint16_t, where -1 would become 65535.
int findColumn(const CVTableDescriptor& t, const CVName& name) {
    for (uint16_t i = 0; i < t.ColumnCount(); ++i) {
        if (sameName(t.columns[i].name, name))
            return i;
    }
    return -1;
}

// Looks at the table's own indexes and at those compiled earlier in the same statement. During
// CREATE TABLE the new table has no indexes of its own yet, so the pending list is what catches
// two constraints with one name.
bool nameTaken(const CVTableDescriptor& t, const std::vector<CVIndexDescriptor>& pending, const std::string& name) {
    for (const auto& x : t.indexes) {
        if (sameName(x.name, name.data(), name.size()))
            return true;
    }
    for (const auto& x : pending) {
        if (sameName(x.name, name.data(), name.size()))
            return true;
    }
    return false;
}

// Indexes the column is a key column of: whether index 0 uses it, whether another one does, and whether
// some index other than 0 has it as its only key column.
struct Membership {
    bool primary = false;
    bool other = false;
    bool soleKeyOfIndex = false;
};
// With index 0 on (a, b) and index 1 on (b), column b gets all three flags, while a gets only
// primary. A single-column index 0 does not set soleKeyOfIndex.
Membership membershipOf(const CVTableDescriptor& t, uint16_t column) {
    Membership m;
    for (uint16_t k = 0; k < t.IndexCount(); ++k) {
        const CVIndexDescriptor& x = t.indexes[k];
        for (size_t i = 0; i < x.keys.size(); ++i) {
            if (x.KeyColumn(i) != column)
                continue;
            if (k == 0) {
                m.primary = true;
            } else {
                m.other = true;
                if (x.keys.size() == 1)
                    m.soleKeyOfIndex = true;
            }
        }
    }
    return m;
}

bool inAnyIndex(const CVTableDescriptor& t, uint16_t column) {
    Membership m = membershipOf(t, column);
    return m.primary || m.other;
}

const CVTableDescriptor& targetOf(CVDdlWork* work) {
    return *work->target;
}

void checkArticleText(CVStatement* st, const CVArticle* article, std::string* text) {
    // No condition was written, so the article has an empty text; compileArticleCondition accepts
    // that without compiling anything.
    if (article->whereLength == 0) {
        text->clear();
        return;
    }
    const char* begin = st->text + article->whereOffset;
    size_t length = article->whereLength;
    // Only leading blanks are dropped, and begin moves with them, so the error position computed
    // next points at the first real character of the condition.
    while (length > 0 && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) {
        ++begin;
        --length;
    }
    const auto position = static_cast<uint32_t>(begin - st->text);
    // The limit itself is already too long: the longest accepted text has kCVMaxArticleText - 1
    // bytes, counted after the leading blanks are gone.
    if (length >= kCVMaxArticleText)
        cvCompileFail(st, kCVErrArticleTooLong, position);
    // Receives the place where the check stopped. The error position moves there and up to 16
    // bytes from there are quoted: a 40-byte text refused at offset 30 quotes its last 10 bytes.
    size_t offset = 0;
    // The text is pasted into the row filter as it stands: it must be a closed piece of SQL.
    if (!cvArticleWhereTextValid(begin, length, &offset))
        cvCompileFail(st, kCVErrSyntax, position + static_cast<uint32_t>(offset), begin + offset,
                      length - offset < 16 ? length - offset : 16);
    text->assign(begin, length);
}

// The condition is compiled against its table as the row filter will run it; its error (an unknown
// column, a type clash) is reported at the condition.
void compileArticleCondition(CVStatement* st, const CVTableDescriptor& table, const std::string& text,
                             uint32_t position) {
    if (text.empty())
        return;
    // The filter writer takes parallel arrays of texts and lengths; here it gets one condition, so
    // an error in the resulting SQL can be laid at this article.
    const char* texts[1] = {text.c_str()};
    const size_t lengths[1] = {text.size()};
    // The buffer is sized by the matching size function and then cut to the length really written,
    // since that size is only the room to provide. A returned length of 0 means that no text could
    // be produced.
    std::string sql(cvPublicationFilterTextSize(table.name.size(), lengths, 1), '\0');
    size_t n =
        cvPublicationFilterWriteText(sql.data(), sql.size(), table.name.data(), table.name.size(), texts, lengths, 1);
    if (n == 0)
        cvCompileFail(st, kCVErrSyntax, position, table.name.data(), table.name.size());
    sql.resize(n);
    CVContext* ctx = cvCurrent().context;
    if (ctx == nullptr)
        return;
    // A separate statement, so compiling the filter leaves st and its operands alone. It serves
    // only as a test and is dropped at once when the compile succeeds.
    CVStatement probe;
    if (cvStatementCompileDefault(&probe, ctx, sql.c_str())) {
        cvStatementDrop(&probe);
        return;
    }
    // The probe posted its error into the request: take it back and report it as this statement's own.
    CVError error;
    error.CopyFromContext(ctx);
    cvErrorFlushPending();
    char parameter[kCVParmAreaSize + 1] = {};
    size_t has = cvErrorGetParameter(&error, 1, parameter, sizeof parameter);
    // Only a negative sqlcode is passed on as an error; anything else becomes a syntax error, so a
    // failed probe cannot end up reported with a warning or success code. The position is the
    // caller's, because positions inside the generated filter mean nothing in the user's
    // statement.
    cvCompileFail(st, error.sqlcode < 0 ? error.sqlcode : kCVErrSyntax, position, has != 0 ? parameter : nullptr,
                  has != 0 ? std::strlen(parameter) : 0);
}

// Returns the position in db->publications, which is also what work->publication and
// work->publications hold, or -1 when the name is unknown.
int findPublication(CVDatabase* db, const CVName& name) {
    for (size_t i = 0; i < db->publications.size(); ++i) {
        if (sameName(db->publications[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

bool isDefaultPublication(const CVName& name) {
    return sameName(kCVDefaultPublicationName, name);
}

// The existing, alterable publication named by the statement (-280, -121).
int alterablePublication(CVStatement* st, CVDdlWork* work) {
    const CVName& name = st->operands.publication;
    // Tested before the lookup, so the reserved name gets the "not permitted" error whether or not
    // such a publication is in the list.
    if (isDefaultPublication(name))
        fail(st, kCVErrNotPermitted, name);
    int p = findPublication(work->db, name);
    if (p < 0)
        fail(st, kCVErrUnknownPublication, name);
    return p;
}

// Articles are matched by the table's object id, not by name or handle. *at is written only when
// the result is true.
bool articleOf(const CVPublication& p, uint16_t objectId, size_t* at) {
    for (size_t i = 0; i < p.articles.size(); ++i) {
        if (p.articles[i].first == objectId) {
            *at = i;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Lookups -------------------------------------------------------------------------------------------

uint8_t cvSyncKindFromName(const std::string& name) {
    // The length test comes first so that the pointer never moves before the start of a short
    // name. Case is ignored, and no separator is required: "Orders_NoSync" and "ordersnosync" both
    // end with "nosync".
    auto endsWith = [&name](const char* suffix) {
        size_t n = std::strlen(suffix);
        return name.size() >= n && strncasecmp(name.data() + name.size() - n, suffix, n) == 0;
    };
    if (endsWith("download_only"))
        return kCVTableDownloadOnly;
    if (endsWith("allsync"))
        return kCVTableAllSync;
    if (endsWith("nosync"))
        return kCVTableNoSync;
    // 0xFF means that the name implies no kind. It is kept apart from 0, which stands for a
    // normally synchronized table.
    return 0xFF;
}

// With mustExist false an unknown name gives kCVNoTable and the caller decides what that means: IF
// EXISTS, a free name, or an error. A found handle can belong to a system table, so check
// isUserTable before indexing userTables.
uint16_t cvResolveTableName(CVStatement* st, const CVName& name, bool mustExist) {
    CVDatabase* db = databaseOf(st);
    uint8_t scanKind = 0;
    uint16_t handle = cvFindTableByName(db, name.text, name.length, &scanKind);
    if (handle == kCVNoTable && mustExist)
        fail(st, kCVErrUnknownTable, name);
    return handle;
}

// Common start of the ALTER statements, TRUNCATE and the index and key additions. work->target
// points at the live descriptor, which userTables owns, so code that needs a changed version works
// on a copy.
void cvLoadAlterTarget(CVStatement* st, CVDdlWork* work) {
    const CVName& name = st->operands.table;
    uint16_t handle = cvResolveTableName(st, name, true);
    if (!isUserTable(work->db, handle))
        fail(st, kCVErrNotPermitted, name);  // system tables cannot be changed
    work->table = handle;
    work->target = work->db->userTables[handle].get();
}

int cvFindConstraint(const CVTableDescriptor* t, const char* name, size_t length, uint16_t* flags) {
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        const CVIndexDescriptor& x = t->indexes[k];
        // Index 0 is the primary key and counts as a constraint whatever its flags say; the others
        // need the unique-key or foreign-key flag. A plain or merely unique index is therefore not
        // found here even when its name matches.
        bool constraint = k == 0 || (x.flags & (kCVIndexUniqueKey | kCVIndexForeignKey)) != 0;
        if (constraint && sameName(x.name, name, length)) {
            if (flags != nullptr)
                *flags = x.flags;
            return k;
        }
    }
    return -1;
}

// Gives the index its name: the one written in the statement if it is free, otherwise one derived
// from the table name. Index names need to be unique only within their table, which is why
// cvCompileDropIndex has to deal with the same name on several tables.
void cvNameIndex(CVStatement* st, CVDdlWork* work, CVIndexDescriptor* index, const CVTableDescriptor& table,
                 const CVName& given, bool ifNotExists) {
    if (given.length != 0) {
        std::string name = str(given);
        if (nameTaken(table, work->indexes, name)) {
            // A foreign key's clash has its own error, which names the table as well. It is tested
            // ahead of ifNotExists, so that option never hides it.
            if (index->flags & kCVIndexForeignKey)
                fail2(st, kCVErrForeignKeyNameInUse, given.position, name, table.name);
            if (ifNotExists) {
                // The index stays unnamed on this path. A caller that passes ifNotExists must test
                // work->kind before it uses the index.
                work->kind = kCVStmtNothing;
                return;
            }
            fail(st, kCVErrIndexNameInUse, given);
        }
        index->name = name;
        return;
    }
    std::string name = table.name;
    // The bare table name is tried first, then three-digit suffixes: for table "orders" the first
    // unnamed index is "orders", the next "orders000", then "orders001". After 999 the suffix
    // wraps to 000, so the loop gives up there rather than run forever.
    for (unsigned counter = 0; nameTaken(table, work->indexes, name); ++counter) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%03u", counter % 1000);
        name = table.name + suffix;
        if (counter >= 1000)
            cvCompileFail(st, kCVErrIndexNameInUse, st->operands.table.position, table.name.data(), table.name.size());
    }
    index->name = name;
}

// ---- Keys ----------------------------------------------------------------------------------------------

CVIndexDescriptor cvCompileKeys(CVStatement* st, CVDdlWork* work, CVTableDescriptor* table, const CVKeyDescriptor* key,
                                bool createTable, bool addUnique) {
    // Turns a parsed key into an index descriptor; name and number are left to the caller.
    // createTable lets it change the table's columns, addUnique makes it insist on NOT NULL
    // columns. With both false, neither nullability nor the geometry rule is applied.
    CVIndexDescriptor x;
    switch (key->flags & 0x0F) {
        case kCVKeyPrimary:
            // kCVIndexUniqueKey marks a constraint and kCVIndexUnique a unique index; the primary
            // key has both. cvFindConstraint, cvCompileDropIndex and the parent key search below
            // test the first flag, so a unique index without it is not a constraint and cannot be
            // referenced by a foreign key.
            x.flags = kCVIndexUnique | kCVIndexUniqueKey;
            break;
        case kCVKeyUniqueConstraint:
            x.flags = kCVIndexUniqueKey;
            break;
        case kCVKeyForeign:
            x.flags = static_cast<uint16_t>(kCVIndexForeignKey |
                                            (key->flags & kCVKeyCheckOnCommit ? kCVIndexFkCheckOnCommit : 0) |
                                            (key->flags & kCVKeyNullable ? kCVIndexFkNullable : 0));
            break;
        case kCVKeyUniqueIndex:
            x.flags = kCVIndexUnique;
            break;
        default:
            x.flags = 0;
            break;
    }
    x.hashSize = key->hashSize;
    const bool constraint = (key->flags & 0x0F) == kCVKeyPrimary || (key->flags & 0x0F) == kCVKeyUniqueConstraint;
    for (const CVKeyColumn* k = key->columns; k != nullptr; k = k->next) {
        int c = findColumn(*table, k->name);
        if (c < 0)
            fail(st, kCVErrColumnNotFound, k->name);
        CVColumnDescriptor& column = table->columns[c];
        // Applies to key columns of every kind, foreign keys and plain indexes included, unlike
        // the checks below, which concern only primary and unique constraints.
        if (isLong(column.DataType()))
            cvCompileFail(st, kCVErrLongKey, k->name.position, "LONG", 4);
        if (constraint && (createTable || addUnique)) {
            if (column.DataType() == kCVGeometry)
                fail(st, kCVErrGeometryKey, k->name);
            // A new table has no rows, so its key columns are simply made NOT NULL, even if they
            // were declared nullable. An existing table may hold NULLs already, so there the
            // nullable column is an error.
            if (createTable)
                column.type = static_cast<uint8_t>(column.type & ~kCVColNullable);
            else if (column.Nullable())
                fail(st, kCVErrNullNotAllowed, k->name);
        }
        // The column number and the descending bit share one 16-bit entry. Code that needs the
        // column must go through KeyColumn rather than use the raw entry, which differs for a
        // descending column.
        x.keys.push_back(static_cast<uint16_t>(c | (k->order & kCVKeyDescending)));
    }
    if ((key->flags & 0x0F) == kCVKeyForeign) {
        // The referenced table: the one being created when it names itself.
        const CVTableDescriptor* parent = nullptr;
        x.refTable = kCVNoTable;
        // A table being created is not in the catalog yet, so a reference to itself has to be
        // recognized before the catalog lookup, which would fail. refTable keeps kCVNoTable in
        // that case.
        if (work->newTable && table == work->newTable.get() && sameName(table->name, key->referencedTable)) {
            parent = table;
        } else {
            uint16_t handle = cvResolveTableName(st, key->referencedTable, true);
            if (!isUserTable(work->db, handle))
                fail(st, kCVErrUnknownTable, key->referencedTable);
            parent = work->db->userTables[handle].get();
            x.refTable = parent == table ? kCVNoTable : handle;
        }
        // The parent's key: its primary key or first unique constraint over the referenced columns in order,
        // of the same types and lengths as the key's columns.
        std::vector<int> referenced;
        // An unknown referenced column is entered as -1. That equals no key column, so the search
        // below finds nothing and the statement ends with kCVErrNoMatchingKey.
        for (const CVKeyColumn* r = key->referencedColumns; r != nullptr; r = r->next)
            referenced.push_back(findColumn(*parent, r->name));
        // During CREATE TABLE the finished keys are still in work->indexes, because they move to
        // the table only at the end. A self-reference can therefore match only keys compiled
        // before it, and cvCompileCreateTable does the foreign keys last for that reason.
        const std::vector<CVIndexDescriptor>& candidates =
            parent == table && work->newTable ? work->indexes : parent->indexes;
        int match = -1;
        for (size_t k = 0; k < candidates.size() && match < 0; ++k) {
            const CVIndexDescriptor& p = candidates[k];
            bool uniqueKey = k == 0 || (p.flags & kCVIndexUniqueKey) != 0;
            // The three counts must agree before the columns are compared, since the loop below
            // indexes all three lists with the same i.
            if (!uniqueKey || p.keys.size() != referenced.size() || p.keys.size() != x.keys.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < p.keys.size() && same; ++i) {
                const CVColumnDescriptor& pc = parent->columns[p.KeyColumn(i)];
                const CVColumnDescriptor& kc = table->columns[x.KeyColumn(i)];
                // Order matters: a reference to (a, b) matches a key on (a, b) but not one on (b,
                // a). Nullability is not compared, but type and declared size must be equal, so
                // VARCHAR(20) cannot reference VARCHAR(30).
                same = referenced[i] == p.KeyColumn(i) && pc.DataType() == kc.DataType() && pc.size == kc.size;
            }
            if (same)
                match = static_cast<int>(k);
        }
        if (match < 0)
            fail(st, kCVErrNoMatchingKey, key->referencedTable);
        x.refIndex = static_cast<uint16_t>(match);
    }
    return x;
}

// ---- CREATE TABLE and CREATE INDEX ---------------------------------------------------------------------

void cvCompileColumns(CVStatement* st, CVDdlWork* work) {
    // Needs work->newTable to be set. Columns are appended one at a time so that findColumn sees
    // the earlier definitions and catches a name used twice.
    CVTableDescriptor* t = work->newTable.get();
    for (const CVColumnDef* def = st->operands.columns; def != nullptr; def = def->next) {
        if (findColumn(*t, def->name) >= 0)
            fail(st, kCVErrNameInUse, def->name);
        uint64_t partition = 0;
        CVColumnDescriptor c = columnFrom(st, *def, &partition);
        // The partition size is kept once per table. A column without a global autoincrement
        // leaves the local at 0 and so does not overwrite the size set by another column.
        if (partition != 0)
            t->gaPartition = partition;
        // Taken before the push, so numbering starts at 0 and equals the position in t->columns,
        // which is how key entries refer to columns.
        c.number = t->ColumnCount();
        t->columns.push_back(std::move(c));
    }
}

void cvCompileCreateTable(CVStatement* st, CVDdlWork* work) {
    const CVName& name = st->operands.table;
    // The name may not belong to any existing table, system tables included, since the lookup
    // covers them too. IF NOT EXISTS does not compare definitions: the same name is enough to make
    // the statement do nothing.
    if (cvResolveTableName(st, name, false) != kCVNoTable) {
        if (st->flags & kCVStmtFlagIfNotExists) {
            work->kind = kCVStmtNothing;
            return;
        }
        fail(st, kCVErrNameInUse, name);
    }
    work->newTable = std::make_unique<CVTableDescriptor>();
    CVTableDescriptor* t = work->newTable.get();
    t->name = str(name);
    uint8_t kind = cvSyncKindFromName(t->name);
    // An explicit synchronization clause overrides what the name implies: a table called
    // "log_nosync" with a clause gets the kind from the clause.
    if (st->flags & kCVStmtFlagSyncClause)
        kind = st->syncKind;
    t->flags = kind == 0xFF ? 0 : kind;
    cvCompileColumns(st, work);
    if (st->operands.primaryKey == nullptr)
        fail(st, kCVErrNoPrimaryKey, name);
    // Columns must be compiled before this runs, because keys are resolved by column name and may
    // turn those columns NOT NULL.
    auto addKey = [&](const CVKeyDescriptor* key) {
        CVIndexDescriptor x = cvCompileKeys(st, work, t, key, true, false);
        cvNameIndex(st, work, &x, *t, key->name, false);
        // The number is the position in the list. cvCompileKeys stores such a position as refIndex
        // for a self-reference, so the list may not be reordered afterwards.
        x.number = static_cast<uint16_t>(work->indexes.size());
        work->indexes.push_back(std::move(x));
    };
    // The primary key must come first: index 0 is taken as the primary key in cvFindConstraint,
    // membershipOf and the parent key search. Unique constraints follow, so that they are there
    // when the foreign keys look for a parent key.
    addKey(st->operands.primaryKey);
    for (const CVKeyDescriptor* k = st->operands.uniqueConstraints; k != nullptr; k = k->next)
        addKey(k);
    for (const CVKeyDescriptor* k = st->operands.foreignKeys; k != nullptr; k = k->next)
        addKey(k);
    t->indexes = std::move(work->indexes);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly. The indexes now
    // belong to the new table and are not left as separate additions.
    work->indexes.clear();
}

void cvCompileCreateIndex(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVKeyDescriptor* key = st->operands.index;
    CVTableDescriptor copy = targetOf(work);  // key checks may not touch the live descriptor
    CVIndexDescriptor x = cvCompileKeys(st, work, &copy, key, false, false);
    cvNameIndex(st, work, &x, copy, key->name, (st->flags & kCVStmtFlagIfNotExists) != 0);
    // Under IF NOT EXISTS a name clash leaves x without a name, so it must not reach
    // work->indexes.
    if (work->kind == kCVStmtNothing)
        return;
    work->indexes.push_back(std::move(x));
}

void cvCompileForeignKey(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    CVTableDescriptor copy = targetOf(work);
    const CVKeyDescriptor* key = st->operands.foreignKeys;
    CVIndexDescriptor x = cvCompileKeys(st, work, &copy, key, false, false);
    cvNameIndex(st, work, &x, copy, key->name, false);
    work->indexes.push_back(std::move(x));
}

void cvCompileUniqueKey(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    CVTableDescriptor copy = targetOf(work);
    const CVKeyDescriptor* key = st->operands.uniqueConstraints;
    // With addUnique set, a nullable or geometry column is refused here; cvCompileCreateIndex
    // passes false and lets both into a unique index.
    CVIndexDescriptor x = cvCompileKeys(st, work, &copy, key, false, true);
    cvNameIndex(st, work, &x, copy, key->name, false);
    work->indexes.push_back(std::move(x));
}

// ---- DROP TABLE and DROP INDEX -------------------------------------------------------------------------

void cvCompileDropTable(CVStatement* st, CVDdlWork* work) {
    // Resolved by hand rather than through cvLoadAlterTarget, because IF EXISTS must turn an
    // unknown name into a statement that does nothing.
    const CVName& name = st->operands.table;
    uint16_t handle = cvResolveTableName(st, name, false);
    if (handle == kCVNoTable) {
        if (st->flags & kCVStmtFlagIfExists) {
            work->kind = kCVStmtNothing;
            return;
        }
        fail(st, kCVErrUnknownTable, name);
    }
    if (!isUserTable(work->db, handle))
        fail(st, kCVErrNotPermitted, name);
    CVTableDescriptor* t = work->db->userTables[handle].get();
    // The mask has one bit per publication, in two 32-bit words. Bit 0 is left out, so a mask of 1
    // allows the drop while 2 (publication 1) or 3 refuses it.
    if ((t->publicationMask[0] & ~uint32_t{1}) != 0 || t->publicationMask[1] != 0)
        fail(st, kCVErrTablePublished, name);
    work->table = handle;
    work->target = t;
}

void cvCompileDropIndex(CVStatement* st, CVDdlWork* work) {
    const CVName& index = st->operands.objectName;
    const bool ifExists = (st->flags & kCVStmtFlagIfExists) != 0;
    int found = 0;
    // With a table name only that table is searched. Without one, the whole list of user tables
    // is, and the name must turn out to be unique there.
    if (st->operands.table.length != 0) {
        uint16_t handle = cvResolveTableName(st, st->operands.table, false);
        if (isUserTable(work->db, handle)) {
            const CVTableDescriptor& t = *work->db->userTables[handle];
            for (uint16_t k = 0; k < t.IndexCount(); ++k) {
                if (sameName(t.indexes[k].name, index)) {
                    work->table = handle;
                    work->indexNumber = k;
                    found = 1;
                }
            }
        }
    } else {
        for (uint16_t h = 0; h < work->db->userTables.size(); ++h) {
            const CVTableDescriptor& t = *work->db->userTables[h];
            for (uint16_t k = 0; k < t.IndexCount(); ++k) {
                if (sameName(t.indexes[k].name, index)) {
                    // Only the first match is recorded, but counting goes on so that a second one
                    // can be reported as ambiguous instead of dropping whichever index came first.
                    if (found == 0) {
                        work->table = h;
                        work->indexNumber = k;
                    }
                    ++found;
                }
            }
        }
        if (found > 1)
            fail(st, kCVErrAmbiguousIndex, index);
    }
    if (found == 0) {
        if (ifExists) {
            work->kind = kCVStmtNothing;
            return;
        }
        fail(st, kCVErrUnknownIndex, index);
    }
    // Reached only with exactly one index found, so table and indexNumber are both set.
    work->target = work->db->userTables[work->table].get();
    const CVIndexDescriptor& x = work->target->indexes[work->indexNumber];
    // Indexes that back a constraint cannot go this way. cvCompileDropConstraint takes the unique
    // and foreign keys, while index 0 is refused in both places.
    if (work->indexNumber == 0 || (x.flags & (kCVIndexUniqueKey | kCVIndexForeignKey)) != 0)
        fail(st, kCVErrPrimaryKeyChange, index);
}

// ---- ALTER TABLE ---------------------------------------------------------------------------------------

void cvCompileAddColumn(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVColumnDef* def = st->operands.columns;
    if (findColumn(targetOf(work), def->name) >= 0)
        fail(st, kCVErrNameInUse, def->name);
    // The new column goes only into the work object; the live descriptor keeps its old column
    // list.
    work->column = columnFrom(st, *def, nullptr);
    // ADD c ... UNIQUE: the unique constraint follows the column.
    if (st->operands.uniqueConstraints != nullptr) {
        if (isLong(def->type & kCVColTypeMask))
            cvCompileFail(st, kCVErrLongKey, def->name.position, "LONG", 4);
        // The key refers to the column by name, and the live table does not have it yet. A copy
        // with the column appended lets cvCompileKeys find it and produce the number it will have.
        CVTableDescriptor copy = targetOf(work);
        copy.columns.push_back(work->column);
        // The count is read after the push, hence the minus one: a table with 3 columns now counts
        // 4, and the new column is number 3.
        copy.columns.back().number = copy.ColumnCount() - 1;
        CVIndexDescriptor x = cvCompileKeys(st, work, &copy, st->operands.uniqueConstraints, false, true);
        cvNameIndex(st, work, &x, copy, st->operands.uniqueConstraints->name, false);
        work->indexes.push_back(std::move(x));
    }
}

void cvCompileAlterColumn(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    // Builds the complete new descriptor of the column from the old one plus the parts the
    // statement gives: type, nullability, default or UNIQUE. Parts not mentioned keep their old
    // value.
    const CVTableDescriptor& t = targetOf(work);
    const CVColumnDef* def = st->operands.columns;
    int c = findColumn(t, def->name);
    if (c < 0)
        fail(st, kCVErrColumnNotFound, def->name);
    const CVColumnDescriptor& old = t.columns[c];
    const Membership m = membershipOf(t, static_cast<uint16_t>(c));
    const bool keyed = m.primary || m.other;
    // A type code of 0 after masking means that the statement names no type; def->length is not
    // used in that case.
    const bool typeGiven = (def->type & kCVColTypeMask) != 0;
    const uint8_t nullChange = st->operands.nullabilityChange;  // 1 NULL, 2 NOT NULL
    const bool unique = st->operands.uniqueConstraints != nullptr;
    // A column used in an index key may not change type, size or nullability. Restating the
    // current definition is accepted: an indexed VARCHAR(20) may be declared VARCHAR(20) again but
    // not VARCHAR(30).
    if (keyed) {
        if (typeGiven && ((def->type & kCVColTypeMask) != old.DataType() || def->length != old.size))
            fail(st, kCVErrIndexedColumn, def->name);
        if ((nullChange == 1 && !old.Nullable()) || (nullChange == 2 && old.Nullable()))
            fail(st, kCVErrIndexedColumn, def->name);
        // UNIQUE passes on an indexed column only if an index other than 0 has it as its sole key.
        // No further index is built then; the test near the end skips it.
        if (unique && !(m.other && m.soleKeyOfIndex))
            fail(st, kCVErrIndexedColumn, def->name);
    }
    CVColumnDescriptor next = old;
    if (typeGiven) {
        // The nullable bit shares the byte with the type, so it is carried over from the old
        // column. A new type alone does not change nullability.
        next.type = static_cast<uint8_t>((old.type & kCVColNullable) | (def->type & kCVColTypeMask));
        next.size = def->length;
    }
    if (nullChange == 1)
        next.type |= kCVColNullable;
    else if (nullChange == 2)
        next.type = static_cast<uint8_t>(next.type & ~kCVColNullable);
    // DEFAULT NULL removes the default, while a kind of kCVDefaultNone means that no default was
    // given and leaves the old one in place.
    if (def->defaultKind == kCVDefaultNull) {
        next.defaultKind = kCVDefaultNone;
        next.defaultText.clear();
    } else if (def->defaultKind != kCVDefaultNone) {
        // The default is checked against the resulting type, not the parsed one, which is 0 when
        // only the default changes. The probe is a copy of the definition with the new type and
        // size filled in.
        CVColumnDef probe = *def;
        probe.type = static_cast<uint8_t>(next.type);
        probe.length = next.size;
        CVColumnDescriptor given = columnFrom(st, probe, nullptr);
        next.defaultKind = given.defaultKind;
        next.defaultText = given.defaultText;
    }
    work->column = next;
    work->columnNumber = static_cast<uint16_t>(c);
    if (unique) {
        if (isLong(next.DataType()))
            cvCompileFail(st, kCVErrNotSupported, def->name.position);
        // An indexed column that fails this test was refused above, so an index is added only for
        // a column that is not yet a key column of any.
        if (!(m.other && m.soleKeyOfIndex)) {
            CVTableDescriptor copy = t;
            // The key is compiled against the column as it will be after the change, so its new
            // type is what the key checks see.
            copy.columns[c] = next;
            CVIndexDescriptor x = cvCompileKeys(st, work, &copy, st->operands.uniqueConstraints, false, false);
            // Replaces the flags set by cvCompileKeys: ALTER ... UNIQUE makes a unique index, not
            // a unique constraint, so cvFindConstraint will not find it and DROP INDEX can remove
            // it.
            x.flags = kCVIndexUnique;
            cvNameIndex(st, work, &x, copy, st->operands.uniqueConstraints->name, false);
            work->indexes.push_back(std::move(x));
        }
    }
}

void cvCompileDropColumn(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVName& name = st->operands.objectName;
    int c = findColumn(targetOf(work), name);
    if (c < 0)
        fail(st, kCVErrColumnNotFound, name);
    // A key column cannot be dropped, whichever index it is in; the index has to go first.
    if (inAnyIndex(targetOf(work), static_cast<uint16_t>(c)))
        fail(st, kCVErrIndexedColumn, name);
    work->columnNumber = static_cast<uint16_t>(c);
}

void cvCompileDropConstraint(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVName& name = st->operands.objectName;
    int k = cvFindConstraint(work->target, name.text, name.length, nullptr);
    if (k < 0)
        fail(st, kCVErrUnknownConstraint, name);
    // Found but refused: the primary key is index 0 and stays for the life of the table.
    if (k == 0)
        fail(st, kCVErrPrimaryKeyChange, name);
    work->indexNumber = static_cast<uint16_t>(k);
}

// Expects work->target and work->syncKind to be set. It compares the wanted kind with the stored
// one and, only if they differ, checks that the table may change; restating the current kind
// passes whatever the table's state.
void cvCompileSyncKindChange(CVStatement* st, CVDdlWork* work, uint32_t position) {
    CVTableDescriptor* t = work->target;
    const uint8_t old = t->flags & kCVTableStoredFlags;
    work->syncKindChanges = work->syncKind != old;
    if (!work->syncKindChanges)
        return;
    // Rows still waiting for upload block the change of kind.
    if (cvTableCountUploadRows(t) != 0)
        cvCompileFail(st, kCVErrNotAvailable, position);
    if (work->syncKind == kCVTableNoSync) {
        // A table that is not synchronized cannot belong to a publication. The scan starts at 1,
        // leaving out bit 0 as cvCompileDropTable does. Publication 35 is bit 3 of word 1: 35 / 32
        // = 1, 35 % 32 = 3.
        for (size_t i = 1; i < work->db->publications.size() && i < kCVMaxPublications; ++i) {
            bool member = (t->publicationMask[i / 32] >> (i % 32)) & 1u;
            if (member)
                fail2(st, kCVErrNoSyncTablePublished, position, t->name, work->db->publications[i].name);
        }
    }
}

void cvCompileRenameTable(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVName& name = st->operands.newName;
    uint16_t other = cvResolveTableName(st, name, false);
    // The table's own handle is allowed, so a rename that changes only the letter case goes
    // through.
    if (other != kCVNoTable && other != work->table)
        fail(st, kCVErrNameInUse, name);
    work->newName = str(name);
    const uint8_t old = work->target->flags & kCVTableStoredFlags;
    // The name suffix carries the synchronization kind, so a rename can change it. "t" to
    // "t_nosync" sets the no-sync kind, "t_nosync" to "u" goes back to 0, and "t" to "u" keeps the
    // current kind, even one set by a clause.
    uint8_t implied = cvSyncKindFromName(work->newName);
    if (implied != 0xFF)
        work->syncKind = implied;
    else if (cvSyncKindFromName(work->target->name) != 0xFF)
        work->syncKind = 0;  // the suffix went: back to normal
    else
        work->syncKind = old;
    cvCompileSyncKindChange(st, work, name.position);
}

void cvCompileRenameColumn(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVName& old = st->operands.objectName;
    const CVName& name = st->operands.newName;
    int c = findColumn(targetOf(work), old);
    if (c < 0)
        fail(st, kCVErrColumnNotFound, old);
    int clash = findColumn(targetOf(work), name);
    // Finding the same column again is no clash, so the letter case of a name can be changed.
    if (clash >= 0 && clash != c)
        fail(st, kCVErrNameInUse, name);
    work->columnNumber = static_cast<uint16_t>(c);
    work->newName = str(name);
}

void cvCompileRenameConstraint(CVStatement* st, CVDdlWork* work) {
    cvLoadAlterTarget(st, work);
    const CVName& old = st->operands.objectName;
    const CVName& name = st->operands.newName;
    int k = cvFindConstraint(work->target, old.text, old.length, nullptr);
    if (k < 0)
        fail(st, kCVErrUnknownConstraint, old);
    if (k == 0)
        fail(st, kCVErrPrimaryKeyChange, old);
    const CVTableDescriptor& t = targetOf(work);
    // Compared with the names of all the table's other indexes, not just constraints, because they
    // share one set of names, as in nameTaken.
    for (uint16_t i = 0; i < t.IndexCount(); ++i) {
        if (i != k && sameName(t.indexes[i].name, name))
            fail(st, kCVErrNameInUse, name);
    }
    work->indexNumber = static_cast<uint16_t>(k);
    work->newName = str(name);
}

// ---- Publications --------------------------------------------------------------------------------------

void cvCompileArticle(CVStatement* st, CVDdlWork* work, const CVArticle* article) {
    // Adds one table with its optional condition to work->articles. The condition is checked as
    // text first and only then compiled inside the generated filter, because it is pasted there
    // unchanged.
    uint16_t handle = cvResolveTableName(st, article->table, true);
    if (!isUserTable(work->db, handle))
        fail(st, kCVErrUnknownTable, article->table);
    const uint16_t objectId = work->db->userTables[handle]->objectId;
    // Compared by object id, so the same table written in a different letter case still counts as
    // listed twice.
    for (const auto& a : work->articles) {
        if (a.first == objectId)
            fail(st, kCVErrTableListedTwice, article->table);
    }
    std::string text;
    checkArticleText(st, article, &text);
    compileArticleCondition(st, *work->db->userTables[handle], text, article->table.position);
    work->articles.emplace_back(objectId, std::move(text));
}

void cvCompileCreatePublication(CVStatement* st, CVDdlWork* work) {
    const CVName& name = st->operands.publication;
    // As with tables, IF NOT EXISTS goes by the name alone; the articles are then not even
    // checked.
    if (findPublication(work->db, name) >= 0) {
        if (st->flags & kCVStmtFlagIfNotExists) {
            work->kind = kCVStmtNothing;
            return;
        }
        fail(st, kCVErrNameInUse, name);
    }
    work->newName = str(name);
    for (const CVArticle* a = st->operands.articles; a != nullptr; a = a->next)
        cvCompileArticle(st, work, a);
}

void cvCompileDropPublication(CVStatement* st, CVDdlWork* work) {
    for (const CVListItem* item = st->operands.names; item != nullptr; item = item->Next()) {
        const auto* id = static_cast<const CVIdentifier*>(item->first);
        // The list holds identifier nodes, while the lookups and errors take a CVName. It only
        // points at the node's text, so the node has to outlive it.
        CVName name{id->text, id->textLength, id->position};
        if (isDefaultPublication(name))
            fail(st, kCVErrNotPermitted, name);
        int p = findPublication(work->db, name);
        if (p < 0) {
            if (st->flags & kCVStmtFlagIfExists) {
                work->kind = kCVStmtNothing;
                return;
            }
            fail(st, kCVErrUnknownPublication, name);
        }
        work->publications.push_back(p);
    }
}

void cvCompileRenamePublication(CVStatement* st, CVDdlWork* work) {
    work->publication = alterablePublication(st, work);
    const CVName& name = st->operands.newName;
    int other = findPublication(work->db, name);
    // The publication may be found under its own new name, which allows a change of letter case
    // only.
    if (other >= 0 && other != work->publication)
        fail(st, kCVErrNameInUse, name);
    work->newName = str(name);
}

void cvCompileAlterPublication(CVStatement* st, CVDdlWork* work) {
    work->publication = alterablePublication(st, work);
    // A reference into the live list. It is used only to find out whether the table is already an
    // article.
    const CVPublication& p = work->db->publications[work->publication];
    const CVArticle* article = st->operands.articles;
    uint16_t handle = cvResolveTableName(st, article->table, true);
    if (!isUserTable(work->db, handle))
        fail(st, kCVErrUnknownTable, article->table);
    work->table = handle;
    work->target = work->db->userTables[handle].get();
    size_t at = 0;
    const bool member = articleOf(p, work->target->objectId, &at);
    if (work->kind == kCVStmtPublicationAdd) {
        if (member)
            fail(st, kCVErrTableListedTwice, article->table);
    } else if (!member) {
        fail(st, kCVErrNameInUse, article->table);
    }
    // Dropping an article needs no condition, so work->articles stays empty and the table is known
    // from work->table alone. ADD and ALTER carry the new text.
    if (work->kind != kCVStmtPublicationDrop) {
        std::string text;
        checkArticleText(st, article, &text);
        compileArticleCondition(st, *work->target, text, article->table.position);
        work->articles.emplace_back(work->target->objectId, std::move(text));
    }
}

// ---- Profiles, SYNCHRONIZE, LOAD TABLE -----------------------------------------------------------------

void cvCompileSyncProfile(CVStatement* st, CVDdlWork* work) {
    // Profile and options are copied for all the profile statements. SYNCHRONIZE then needs only
    // the engine's run hook and leaves before the store is opened, so whether the profile exists
    // is not checked here.
    const CVName& name = st->operands.profile;
    work->profile = str(name);
    work->options = constantText(st->operands.profileOptions);
    if (work->kind == kCVStmtSynchronize) {
        if (cvEngineGlobals().runSyncProfile == nullptr)
            cvCompileFail(st, kCVErrSyncNotEnabled, st->errorPosition);
        return;
    }
    CVSyncProfileStore store(work->db);
    const bool exists = store.Find(work->profile);
    switch (work->kind) {
        case kCVStmtCreateSyncProfile:
            if (exists)
                fail(st, kCVErrProfileExists, name);
            break;
        case kCVStmtCreateOrReplaceSyncProfile:
            // CREATE OR REPLACE becomes a plain create or a replace, depending on whether the
            // profile exists, so code that reads work->kind afterwards meets only those two.
            work->kind = exists ? kCVStmtAlterSyncProfileReplace : kCVStmtCreateSyncProfile;
            break;
        default:  // DROP, ALTER ... MERGE, ALTER ... REPLACE
            // These kinds need an existing profile. IF EXISTS turns a missing one into a statement
            // that does nothing.
            if (!exists) {
                if (st->flags & kCVStmtFlagIfExists) {
                    work->kind = kCVStmtNothing;
                    return;
                }
                fail(st, kCVErrProfileNotFound, name);
            }
            break;
    }
}

void cvCompileLoadTable(CVStatement* st, CVDdlWork* work) {
    const CVLoadTableDef& load = st->operands.load;
    CVName name{load.table->text, load.table->textLength, load.table->position};
    uint16_t handle = cvResolveTableName(st, name, true);
    if (!isUserTable(work->db, handle))
        fail(st, kCVErrUnknownTable, name);
    work->table = handle;
    work->target = work->db->userTables[handle].get();
    // The column list may not be empty; the error points at the table name, as there is no column
    // to point at.
    if (load.columns == nullptr)
        cvCompileFail(st, kCVErrTooFewNames, name.position);
    for (const CVListItem* item = load.columns; item != nullptr; item = item->Next()) {
        // A compiled statement's columns are already resolved against the table.
        if (item->first != nullptr && item->first->kind == kCVNodeColumnRef)
            continue;
        // Before resolution an entry must be a plain identifier. The kind is tested before the
        // cast below, which would otherwise read another node type as a CVIdentifier.
        if (item->first == nullptr || item->first->kind != kCVNodeIdentifier)
            cvCompileFail(st, kCVErrSyntax, name.position);
        const auto* id = static_cast<const CVIdentifier*>(item->first);
        CVName column{id->text, id->textLength, id->position};
        if (findColumn(*work->target, column) < 0)
            fail(st, kCVErrSyntax, column);
    }
}

// ---- Dispatch ------------------------------------------------------------------------------------------

bool cvDdlKindCompiledHere(uint8_t kind) {
    // Works on ranges of the statement kinds, so it depends on their numeric order: a kind
    // inserted inside a range is taken in without a change here. kCVStmtNothing is excluded by
    // name from the last range.
    return (kind >= kCVStmtCreateTable && kind <= kCVStmtDropPublication) ||
           (kind >= kCVStmtAddColumn && kind <= kCVStmtAlterColumn) ||
           (kind >= kCVStmtDropColumn && kind <= kCVStmtTruncate) ||
           (kind >= kCVStmtAlterDatabaseSchema && kind <= kCVStmtCreateOrReplaceSyncProfile && kind != kCVStmtNothing);
}

// Differs from the compiled set in two kinds: TRUNCATE is compiled here but not executed here, and
// kCVStmtNothing is the other way round, since compiling can turn a statement into it.
bool cvDdlKindExecutedHere(uint8_t kind) {
    return kind == kCVStmtNothing || (kind != kCVStmtTruncate && cvDdlKindCompiledHere(kind));
}

void cvDdlCheck(CVStatement* st, CVDdlWork* work) {
    // Remembers the kind as first parsed, with 0xFF meaning not yet recorded. cvCompileDdl may
    // overwrite st->kind, so a later check starts from here: a CREATE TABLE IF NOT EXISTS that had
    // nothing to do is tested against the catalog again as CREATE TABLE.
    if (st->operands.parsedKind == 0xFF)
        st->operands.parsedKind = st->kind;
    work->db = databaseOf(st);
    work->kind = st->operands.parsedKind;
    switch (work->kind) {
        case kCVStmtCreateTable:
            cvCompileCreateTable(st, work);
            return;
        case kCVStmtCreateIndex:
            cvCompileCreateIndex(st, work);
            return;
        case kCVStmtCreatePublication:
            cvCompileCreatePublication(st, work);
            return;
        case kCVStmtDropTable:
            cvCompileDropTable(st, work);
            return;
        case kCVStmtDropIndex:
            cvCompileDropIndex(st, work);
            return;
        case kCVStmtDropPublication:
            cvCompileDropPublication(st, work);
            return;
        case kCVStmtAddColumn:
            cvCompileAddColumn(st, work);
            return;
        case kCVStmtAddForeignKey:
            cvCompileForeignKey(st, work);
            return;
        case kCVStmtAddUnique:
            cvCompileUniqueKey(st, work);
            return;
        case kCVStmtAlterColumn:
            cvCompileAlterColumn(st, work);
            return;
        case kCVStmtDropColumn:
            cvCompileDropColumn(st, work);
            return;
        case kCVStmtDropConstraint:
            cvCompileDropConstraint(st, work);
            return;
        case kCVStmtRenameTable:
            cvCompileRenameTable(st, work);
            return;
        case kCVStmtRenameColumn:
            cvCompileRenameColumn(st, work);
            return;
        case kCVStmtRenameConstraint:
            cvCompileRenameConstraint(st, work);
            return;
        case kCVStmtRenamePublication:
            cvCompileRenamePublication(st, work);
            return;
        case kCVStmtPublicationAdd:
        case kCVStmtPublicationAlter:
        case kCVStmtPublicationDrop:
            cvCompileAlterPublication(st, work);
            return;
        case kCVStmtTruncate:
            // Only the table is resolved; the same check that guards ALTER keeps system tables
            // from being truncated.
            cvLoadAlterTarget(st, work);
            return;
        case kCVStmtAlterDatabaseSchema:
            return;  // the file is opened when the statement runs
        case kCVStmtLoadTable:
            cvCompileLoadTable(st, work);
            return;
        case kCVStmtCreateSyncProfile:
        case kCVStmtDropSyncProfile:
        case kCVStmtSynchronize:
        case kCVStmtAlterSyncProfileMerge:
        case kCVStmtAlterSyncProfileReplace:
        case kCVStmtCreateOrReplaceSyncProfile:
            cvCompileSyncProfile(st, work);
            return;
        case kCVStmtAlterSynchronize:
            cvLoadAlterTarget(st, work);
            // Set before the call, because cvCompileSyncKindChange compares work->syncKind with
            // the kind stored in the table.
            work->syncKind = st->syncKind;
            cvCompileSyncKindChange(st, work, st->operands.syncClausePosition);
            return;
        default:
            return;
    }
}

void cvCompileDdl(CVStatement* st) {
    // Local on purpose of the check alone: handles, descriptors and the new table go away at the
    // end of the call, and only errors and the kind remain.
    CVDdlWork work;
    cvDdlCheck(st, &work);
    // Nothing to do (IF [NOT] EXISTS) and the resolved CREATE OR REPLACE are the statement's kind from now on.
    if (work.kind == kCVStmtNothing || st->kind == kCVStmtCreateOrReplaceSyncProfile)
        st->kind = work.kind;
}
