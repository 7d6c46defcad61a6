/*
 * Implements the connection side of the engine's API: starting and stopping the engine, opening
 * connections, running SQL, walking tables and describing the catalogue. CVDatabaseManager::Init
 * must succeed before a connection can be opened. Calls report through the context's sqlcode,
 * where a negative value is an error, and clean-up calls work on that same context, so failure
 * paths save the error in a CVError, clean up, then put it back. Statements and result sets are
 * linked to their connection once complete, and closing the connection closes them first.
 */
#include "engine/api/CVApi.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/api/CVApiImpl.h"
#include "engine/api/CVConnectionInternal.h"
#include "engine/api/CVStmt.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/events/CVEventHooks.h"
#include "engine/core/schema/CVColumnDefaultText.h"
#include "engine/core/schema/CVSchemaHooks.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

// The described flags are the descriptor's own.
static_assert(kCVApiIndexUnique == kCVIndexUnique && kCVApiIndexUniqueKey == kCVIndexUniqueKey &&
              kCVApiIndexForeignKey == kCVIndexForeignKey && kCVApiIndexFkCheckOnCommit == kCVIndexFkCheckOnCommit &&
              kCVApiIndexFkNullable == kCVIndexFkNullable);
static_assert(kCVApiTableNoSync == kCVTableNoSync && kCVApiTableAllSync == kCVTableAllSync &&
              kCVApiTableDownloadOnly == kCVTableDownloadOnly);

namespace {

// A function-local static, so it is set up on first use and does not depend on the order in which
// other files' globals are built.
bool& initialised() {
    static bool flag = false;
    return flag;
}
// This context keeps the engine up between Init and Fini, independently of the contexts that
// connections use.
CVContext& managerContext() {
    static CVContext ctx{};
    return ctx;
}

}  // namespace

// ---- connection

void ConnectionImpl::Close(CVError* error) {
    // The loop takes the list's head each time, so it relies on CloseChild removing the child from
    // the list; the children go while the context is still connected.
    while (children != nullptr)
        children->CloseChild();
    cvStmtDisconnect(context);
    // Copied after the disconnect, so the caller sees its outcome, and before the shutdown and
    // delete that end the context's use here.
    if (error != nullptr)
        error->CopyFromContext(context);
    // A shared context belongs to the caller and stays registered; only the connection's own one
    // is shut down.
    if (context == &ownContext)
        cvShutdownEngine(&ownContext);
    delete this;
}

// Prepares the SQL with an empty descriptor area, which yields the parameter count in
// counted.used, then wraps the statement number in an object. Returns null with the error left in
// the context; on success the connection keeps the object in its list of children.
CVPreparedStatement* ConnectionImpl::PrepareStatement(const char* sql) {
    if (sql == nullptr) {
        SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    CVDescriptorArea counted;  // no items: the prepare only counts the parameters
    cvStmtPrepare(context, &number, sql, kCVStmtCompilePrepared, &counted, kCVDescribeInputs);
    if (context->sqlcode < 0) {
        // A non-zero number means the engine holds a statement although the call failed, so it has
        // to be dropped here: no object exists yet that could do so.
        if (number != 0) {  // compiled, but not described: the first error stays the caller's
            CVError kept;
            kept.CopyFromContext(context);
            cvStmtDrop(context, &number);
            kept.CopyToContext(context);
        }
        return nullptr;
    }
    auto* st = new (std::nothrow) PreparedStatementImpl(this, number, counted.used);
    if (st == nullptr) {
        cvStmtDrop(context, &number);
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    // The constructor reports through the context, since it cannot return a result. Close() now
    // releases the statement, and the error is kept across it.
    if (context->sqlcode < 0) {  // describing the parameters or the select list failed
        CVError kept;
        kept.CopyFromContext(context);
        st->Close();
        kept.CopyToContext(context);
        return nullptr;
    }
    // Removes any warning left by the prepare, so a returned statement comes with a clean code.
    // Linking comes last, so the list holds no half-built statement.
    context->ClearError();
    Link(st);
    return st;
}

// Opens a cursor straight on a table, without a prepared statement behind it, hence the null
// second argument to ResultSetImpl. The index name is handed to the engine unchecked by this
// method, null included.
CVResultSet* ConnectionImpl::OpenTable(const char* table, const char* index) {
    if (table == nullptr) {
        SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    cvStmtOpenTable(context, table, index, &number);
    if (context->sqlcode < 0)
        return nullptr;
    auto* rs = new (std::nothrow) ResultSetImpl(this, nullptr, number);
    if (rs == nullptr) {
        // Closed before SetError, so that the out-of-memory code is the one the caller reads.
        cvStmtClose(context, number);
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    bool keyed = false;
    // Asks the engine whether the cursor is keyed; the result set needs this together with the
    // table name.
    cvStmtIsTableCursor(context, number, &keyed);
    rs->MarkTable(table, keyed);
    context->ClearError();
    Link(rs);
    return rs;
}

bool ConnectionImpl::ExecuteStatement(const char* sql) {
    if (sql == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    cvStmtExecuteImmediate(context, sql, nullptr, nullptr);
    return StatementDone();
}

// Runs a query and copies column 1 of its first row into buffer. The variable arguments must be C
// strings, one for each parameter, and a null ends the binding early. The buffer must be as wide
// as valueType demands, for example 8 bytes for kCVValueInt64; size is heeded only for binary and
// text. False means an error, no row or a null value, so the context's sqlcode is needed to tell
// an error from the others.
bool ConnectionImpl::QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) {
    CVPreparedStatement* st = PrepareStatement(sql);
    if (st == nullptr)
        return false;
    uint16_t count = st->GetParameterCount();
    for (uint16_t i = 1; i <= count; ++i) {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            break;
        if (!st->SetParameterString(i, text, -1)) {
            CVError kept;
            kept.CopyFromContext(context);
            st->Close();
            kept.CopyToContext(context);
            return false;
        }
    }
    CVResultSet* rs = st->ExecuteQuery();
    if (rs == nullptr) {
        CVError kept;
        kept.CopyFromContext(context);
        st->Close();
        kept.CopyToContext(context);
        return false;
    }
    bool result = false;
    if (rs->Next()) {
        switch (valueType) {
            case kCVValueInt32:
            // The value is narrowed to the exact width and copied bytewise, so the buffer needs no
            // alignment and bytes beyond the width stay untouched.
            case kCVValueUInt32: {
                auto v = static_cast<uint32_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 4);
                break;
            }
            case kCVValueInt16:
            case kCVValueUInt16: {
                auto v = static_cast<uint16_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 2);
                break;
            }
            case kCVValueInt64:
            case kCVValueUInt64: {
                int64_t v = rs->GetIntegerOfType(1, valueType);
                std::memcpy(buffer, &v, 8);
                break;
            }
            case kCVValueTinyint:
            case kCVValueBit: {
                auto v = static_cast<uint8_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 1);
                break;
            }
            case kCVValueDouble: {
                double v = rs->GetDouble(1);
                std::memcpy(buffer, &v, 8);
                break;
            }
            case kCVValueFloat: {
                float v = rs->GetFloat(1);
                std::memcpy(buffer, &v, 4);
                break;
            }
            case kCVValueBinary:
                rs->GetBinary(1, static_cast<uint8_t*>(buffer), size);
                break;
            case kCVValueDateTime:
                rs->GetDateTime(1, static_cast<CVDateParts*>(buffer));
                break;
            case kCVValueText:
            case kCVValueText2:
                rs->GetString(1, static_cast<char*>(buffer), size);
                break;
            // An unknown type writes nothing to the buffer.
            default:
                SetError(kCVErrInvalidArgument);
                break;
        }
        // IsNull works on the same context, so the code left by the read is saved around it;
        // otherwise a warning from a truncated text, say, could be lost.
        if (context->sqlcode >= 0) {
            CVError kept;
            kept.CopyFromContext(context);
            result = !rs->IsNull(1);
            kept.CopyToContext(context);
        }
    }
    // Both closes may change the context, so the outcome of the read is carried over them. The
    // result set goes before the statement it came from.
    CVError kept;
    kept.CopyFromContext(context);
    rs->Close();
    st->Close();
    kept.CopyToContext(context);
    return result;
}

// Builds a SET OPTION statement and executes it. The value becomes a quoted SQL literal with each
// apostrophe doubled: it's turns into 'it''s'. An empty value gives '', while a null one leaves
// nothing after the equals sign.
bool ConnectionImpl::SetDatabaseOption(const char* name, const char* value) {
    if (name == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    std::string sql = std::string("SET OPTION ") + name + " = ";
    if (value != nullptr) {
        sql += '\'';
        for (const char* p = value; *p != '\0'; ++p) {
            sql += *p;
            if (*p == '\'')
                sql += '\'';
        }
        sql += '\'';
    }
    return ExecuteStatement(sql.c_str());
}

namespace {

// Runs once per process, so a later Fini and Init pair does not install the hooks a second time.
void installOptionalParts() {
    static std::once_flag once;
    std::call_once(once, [] {
        cvInstallBuiltinFunctions();
        cvInstallEventHooks();
        cvInstallSchemaHooks();
    });
}

// Shared path for connecting and creating. Failures before a context exists are written straight
// into error; later ones are copied from the context. Each failure returns null with nothing left
// allocated or registered, and error may be null throughout.
CVConnection* open(const char* connectionString, const char* creation, bool create, CVError* error, CVContext* shared) {
    if (error != nullptr)
        *error = CVError{};
    if (!initialised()) {
        if (error != nullptr)
            error->sqlcode = kCVErrNotInitialised;
        return nullptr;
    }
    auto* c = new (std::nothrow) ConnectionImpl;
    if (c == nullptr) {
        if (error != nullptr)
            error->sqlcode = kCVErrOutOfMemory;
        return nullptr;
    }
    bool registered = false;
    // A shared context is used only for connecting. Creating a database takes the connection's own
    // context, which must first be registered with the engine.
    if (shared != nullptr && !create)
        c->context = shared;
    else
        registered = cvSqlContextInit(&c->ownContext) != 0;
    bool ok = (shared != nullptr && !create) || registered;
    if (ok)
        ok = create ? cvStmtCreateDatabase(c->context, connectionString != nullptr ? connectionString : "", creation)
                    : cvStmtConnect(c->context, connectionString != nullptr ? connectionString : "");
    if (!ok) {
        if (error != nullptr)
            error->CopyFromContext(c->context);
        // Undoes only a registration made here; a shared context stays as the caller set it up.
        // The error is copied beforehand because the context may live inside the object about to
        // be deleted.
        if (registered)
            cvShutdownEngine(&c->ownContext);
        delete c;
        return nullptr;
    }
    return c;
}

}  // namespace

// Opens a catalogue query with text parameters and returns a result set that stands alone, with no
// prepared statement object for the caller to close. textParameters must hold at least
// parameterCount entries, though single entries may be null.
CVResultSet* cvConnectionOpenQuery(CVConnection* connection, const char* sql, const char* const* textParameters,
                                   int parameterCount) {
    auto* c = static_cast<ConnectionImpl*>(connection);
    CVContext* ctx = c->context;
    if (sql == nullptr) {
        c->SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    cvStmtPrepare(ctx, &number, sql, kCVStmtCompileCatalog);
    if (ctx->sqlcode < 0)
        return nullptr;
    // From here on the statement number exists, so each failure must drop it without losing the
    // error that caused it.
    auto fail = [&] {
        CVError kept;
        kept.CopyFromContext(ctx);
        cvStmtDrop(ctx, &number);
        kept.CopyToContext(ctx);
        return nullptr;
    };
    // The names go in as NUL-terminated texts of an input area; a null name is a null value.
    const int16_t count = static_cast<int16_t>(std::clamp(parameterCount, 0, 32767));
    // The count is clamped to what int16_t can hold: -3 becomes 0 and 40000 becomes 32767.
    CVDescriptorArea inputs(count);
    inputs.used = count;
    // Sized in full before the loop, because the items store addresses of its elements and growth
    // would move them.
    std::vector<int16_t> indicators(static_cast<size_t>(count), 0);
    for (int16_t i = 0; i < count; ++i) {
        // The stored length includes the closing NUL, so "abc" gives 4. A null name gets an empty
        // text as a valid address, and its indicator of -1 marks it as null.
        const char* text = textParameters[i] != nullptr ? textParameters[i] : "";
        indicators[static_cast<size_t>(i)] = textParameters[i] != nullptr ? 0 : -1;
        inputs.items[static_cast<size_t>(i)] =
            CVHostItem{kCVHostText, static_cast<int16_t>(std::min<size_t>(std::strlen(text) + 1, 32767)),
                       const_cast<char*>(text), &indicators[static_cast<size_t>(i)]};
    }
    cvStmtOpen(ctx, number, &inputs);
    // Any non-zero code ends the query here, warnings included, whereas the prepare above stops
    // only at negative ones.
    if (ctx->sqlcode != 0)
        return fail();
    auto* rs = new (std::nothrow) ResultSetImpl(c, nullptr, number);
    if (rs == nullptr) {
        c->SetError(kCVErrOutOfMemory);
        return fail();
    }
    // No statement object was passed to the constructor, so the result set itself is made
    // responsible for the statement number.
    rs->OwnStatement();
    ctx->ClearError();
    c->Link(rs);
    return rs;
}

// Fills tables with copies of the names, columns and indexes of the user tables, read inside
// cvOnConnection so that the current database is this connection's. The list is emptied first;
// without a current database it stays empty, and the result depends on sqlcode alone.
bool cvConnectionDescribeTables(CVConnection* connection, std::vector<CVTableDescription>* tables) {
    tables->clear();
    CVContext* ctx = static_cast<ConnectionImpl*>(connection)->context;
    cvOnConnection(ctx, [&] {
        CVDatabase* db = cvCurrentDatabase();
        if (db == nullptr)
            return;
        for (const auto& t : db->userTables) {
            CVTableDescription d;
            d.name = t->name;
            d.flags = t->flags;
            for (const CVColumnDescriptor& col : t->columns) {
                CVTableDescription::Column c;
                c.name = col.name;
                c.type = cvTypeName(col.DataType());
                // Only these two types carry their length in the type text: a size of 40 appends
                // (40). For the rest the size is found in the size field alone.
                if (col.DataType() == kCVVarchar || col.DataType() == kCVBinary)
                    c.type += "(" + std::to_string(col.size) + ")";
                c.nullable = col.Nullable();
                c.dataType = col.DataType();
                c.size = col.size;
                // A column without a default text gets an empty string.
                c.defaultText = cvColumnDefaultText(*t, col).value_or("");
                d.columns.push_back(std::move(c));
            }
            for (const CVIndexDescriptor& ix : t->indexes) {
                CVTableDescription::Index i;
                i.name = ix.name;
                // This follows the unique-key flag, not kCVIndexUnique; the raw flags are passed
                // on for callers that need the difference.
                i.unique = (ix.flags & kCVIndexUniqueKey) != 0;
                // The first index of a table counts as its primary one: d.indexes is still empty
                // at that moment, so three indexes give true, false, false.
                i.primary = d.indexes.empty();
                i.flags = ix.flags;
                // Both foreign names stay empty if the referenced table is not found; if only the
                // index position is out of range, the table name is still given.
                if ((ix.flags & kCVIndexForeignKey) != 0)
                    if (CVTableDescriptor* ref = cvLookupTable(db, ix.refTable); ref != nullptr) {
                        i.foreignTable = ref->name;
                        if (ix.refIndex < ref->indexes.size())
                            i.foreignIndex = ref->indexes[ix.refIndex].name;
                    }
                for (size_t k = 0; k < ix.keys.size(); ++k) {
                    uint16_t column = ix.KeyColumn(k);
                    // Keys that point past the table's columns are skipped. Name and direction are
                    // added together, so columns and descending keep the same length and match by
                    // position.
                    if (column < t->columns.size()) {
                        i.columns.push_back(t->columns[column].name);
                        i.descending.push_back((ix.keys[k] & kCVKeyDescending) != 0);
                    }
                }
                d.indexes.push_back(std::move(i));
            }
            tables->push_back(std::move(d));
        }
    });
    return ctx->sqlcode >= 0;
}

// Maps an engine type to the API's value type. The mask keeps the low five bits, so 0x85 is looked
// up as 5 and flag bits above do not matter. Several types share a code: the four date and time
// types give 12, and numeric gives 13 like the texts. Unknown types give 0.
int cvApiValueType(uint8_t engineType) {
    switch (engineType & 0x1F) {
        case kCVSmallint:
            return 3;
        case kCVInteger:
            return 1;
        case kCVNumeric:
            return 13;
        case kCVFloat:
            return 10;
        case kCVDouble:
            return 9;
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
        case kCVTimestampTz:
            return 12;
        case kCVVarchar:
        case kCVLongVarchar:
        case kCVGeometry:
        case kCVUniqueIdentifier:
            return 13;
        case kCVBinary:
        case kCVLongBinary:
            return 11;
        case kCVTinyint:
            return 7;
        case kCVBigint:
            return 5;
        case kCVUnsignedInt:
            return 2;
        case kCVUnsignedSmallint:
            return 4;
        case kCVUnsignedBigint:
            return 6;
        case kCVBit:
            return 8;
        default:
            return 0;
    }
}

// Unlike cvApiValueType, this gives each listed type a code of its own, so date and time types
// stay distinct. The integer types and bit have equal codes in both functions, but float, for one,
// is 10 there and 13 here, so the two must not be mixed.
int cvApiSqlTypeCode(uint8_t engineType) {
    switch (engineType & 0x1F) {
        case kCVSmallint:
            return 3;
        case kCVInteger:
            return 1;
        case kCVNumeric:
            return 14;
        case kCVFloat:
            return 13;
        case kCVDouble:
            return 12;
        case kCVDate:
            return 10;
        case kCVVarchar:
            return 16;
        case kCVLongVarchar:
            return 17;
        case kCVBinary:
            return 15;
        case kCVLongBinary:
            return 18;
        case kCVTimestampType:
            return 9;
        case kCVTime:
            return 11;
        case kCVGeometry:
            return 20;
        case kCVTinyint:
            return 7;
        case kCVBigint:
            return 5;
        case kCVUnsignedInt:
            return 2;
        case kCVUnsignedSmallint:
            return 4;
        case kCVUnsignedBigint:
            return 6;
        case kCVBit:
            return 8;
        case kCVTimestampTz:
            return 21;
        case kCVUniqueIdentifier:
            return 19;
        default:
            return 0;
    }
}

// Returns 1 only to the call that really started the engine; 0 means either that it was already
// running or that the start failed.
int CVDatabaseManager::Init() {
    if (initialised())
        return 0;
    installOptionalParts();
    CVContext& ctx = managerContext();
    ctx.Init();
    if (cvSqlContextInit(&ctx) == 0)
        return 0;
    // Set only after the context is registered, so a failed start leaves the flag false and Init
    // can be tried again.
    initialised() = true;
    return 1;
}

// Does no shutdown when the engine is not started, so a repeated call has no effect. Afterwards
// new connections are refused until Init succeeds again.
void CVDatabaseManager::Fini() {
    if (initialised())
        cvShutdownEngine(&managerContext());
    initialised() = false;
}

// With a shared context the connection works on the caller's context, which must outlive it; with
// null it registers its own.
CVConnection* CVDatabaseManager::OpenConnection(const char* connectionString, CVError* error, CVContext* shared) {
    return open(connectionString, nullptr, false, error, shared);
}

CVConnection* CVDatabaseManager::CreateDatabase(const char* connectionString, const char* creationParameters,
                                                CVError* error) {
    return open(connectionString, creationParameters, true, error, nullptr);
}

// Uses the same five-bit mask as the type mappings; the long text and long binary types are the
// two that count as long.
bool cvApiIsLongType(uint8_t engineType) {
    unsigned t = engineType & 0x1F;
    return t == kCVLongVarchar || t == kCVLongBinary;
}
