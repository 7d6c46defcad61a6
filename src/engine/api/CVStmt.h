// The internal statement layer: numbered prepared statements in an engine-wide list, host items that carry
// values between the caller's memory and the engine, and the entries the interface classes call. Every entry
// takes the caller's context, runs as one engine request (mutex held, the context's error cleared on entry)
// and leaves its outcome in the context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CVError.h"

struct CVStatement;
class CVExprNode;

// Host types of a host item (the representation at its data pointer). The low bit is ignored.
constexpr int16_t kCVHostNone = 0;         // no value is moved: only the indicator is set (-1 null, else 0)
constexpr int16_t kCVHostDate = 384;       // CVDateParts, like the two that follow and 392
constexpr int16_t kCVHostTime = 388;
constexpr int16_t kCVHostTimestamp = 390;
constexpr int16_t kCVHostDateParts = 392;  // what the interface classes use, with length 16
constexpr int16_t kCVHostCountedText = 448;  // u16 length then the text; length = buffer size
constexpr int16_t kCVHostLongText = 456;     // CVLongHostHeader then the text
constexpr int16_t kCVHostFixedText = 452;  // exactly `length` bytes, blank-padded when read
constexpr int16_t kCVHostText = 460;       // NUL-terminated; length = buffer size
constexpr int16_t kCVHostDouble = 480;
constexpr int16_t kCVHostFloat = 482;
constexpr int16_t kCVHostNumeric = 484;  // packed decimal; length: the declared size (cvNumericSize)
constexpr int16_t kCVHostInt = 496;
constexpr int16_t kCVHostSmallint = 500;
constexpr int16_t kCVHostBinary = 524;      // u16 length then the bytes; length = buffer size
constexpr int16_t kCVHostLongBinary = 528;  // CVLongHostHeader then the bytes
constexpr int16_t kCVHostTinyint = 604;
constexpr int16_t kCVHostBigint = 608;
constexpr int16_t kCVHostUnsignedInt = 612;
constexpr int16_t kCVHostUnsignedSmallint = 616;
constexpr int16_t kCVHostUnsignedBigint = 620;
constexpr int16_t kCVHostBit = 624;
constexpr int16_t kCVHostKeepValue = 704;  // writing: leave the value as it is
constexpr int16_t kCVHostDefault = 706;    // writing a table cursor's column: give it its default

// The head of a 456 or 528 value; the text or bytes follow it. Read and written with memcpy, so the caller's
// buffer needs no alignment.
struct CVLongHostHeader {
    uint32_t capacity = 0;    // bytes of room after the header
    uint32_t stored = 0;      // bytes held
    uint32_t fullLength = 0;  // after a read into an item with an indicator that filled the room: the whole length
};

constexpr int16_t kCVItemNameMax = 30;  // bytes of an item's name

// One item of a descriptor area, also used alone as a host item.
struct CVHostItem {
    int16_t type = 0;    // after a describe: engine data type code; as a host item: the host type
    int16_t length = 0;  // after a describe: declared length; as a host item: buffer size or value length
    void* data = nullptr;
    int16_t* indicator = nullptr;  // 0 present, negative null; after a read, positive = full length when cut
    int16_t nameLength = 0;
    char name[kCVItemNameMax] = {};  // not NUL-terminated
};

// A descriptor area: describes a statement's select list or input variables, and carries the input and
// output items of execute, open and fetch. The tag is checked on the first seven bytes.
inline constexpr char kCVDescriptorTag[9] = "SQLDA   ";
struct CVDescriptorArea {
    char tag[8] = {'S', 'Q', 'L', 'D', 'A', ' ', ' ', ' '};
    int32_t byteSize = 0;  // the header fields and every allocated item
    int16_t allocated = 0;
    int16_t used = 0;
    std::vector<CVHostItem> items;

    explicit CVDescriptorArea(int16_t count = 0)
        : byteSize(static_cast<int32_t>(sizeof tag + sizeof byteSize + sizeof allocated + sizeof used +
                                        static_cast<size_t>(count > 0 ? count : 0) * sizeof(CVHostItem))),
          allocated(count > 0 ? count : 0),
          items(static_cast<size_t>(count > 0 ? count : 0)) {}
};

// Describe flags.
constexpr int kCVDescribeSelect = 1;  // the select list
constexpr int kCVDescribeInputs = 2;  // the input variables, each named "?"

// Kinds of cvStmtGetInfo.
enum class CVStmtInfo : int {
    RowCount = 1,   // input and output 612: the rows, counting stops at the input's threshold (0 = all)
    State = 2,      // output 500: 1 on a row, 2 before the first, 3 after the last, 4 closed
    IsQuery = 3,    // output 624: 1 when the statement yields a result set
    PlanText = 4,   // output 460: the plan text; the item's length becomes the text's length
    ParameterNumber = 5,  // input 460, output 500: the 1-based number of the named host variable
};

// Name kinds of cvStmtColumnName (table cursor / statement).
enum class CVNameKind : int {
    Correlated = 0,  // column / correlation name, ".", column name
    Display = 1,     // column / display name
    BaseTable = 2,   // table / base table, empty when none
    BaseColumn = 3,  // column / base column
    BaseQualified = 4,  // table "." column / base table "." base column
    Aliased = 5,     // host type 624: 0 / 1 when the query named the item itself
    OwnerQualified = 6,  // table "." column / owner-qualified table "." column
};

// Compile options of cvStmtPrepare.
constexpr int kCVStmtCompilePrepared = 2;    // the interface's prepared statements: compiler mode 0
constexpr int kCVStmtCompileCatalog = 4096;  // catalog queries (also 0): compiler mode 2

// One entry of the engine-wide statement list (CVEngineGlobals::statementList). The list owns its entries: a
// prepared statement is linked in whole, and unlinking one hands it back as a std::unique_ptr. Each entry owns
// its compiled statement.
struct CVStatementListEntry {
    std::unique_ptr<CVStatement> statement;
    uint8_t connectionSlot = kCVNoConnectionSlot;
    uint16_t number = 0;
    uint8_t updateMode = 0;
    CVStatementListEntry* next = nullptr;
};

// List maintenance (mutex held), also what the core calls when it closes a connection slot.
CVStatementListEntry* cvStatementListFind(CVStatement* statement);
// Unlinks the entry and hands it back to the caller (null when it is not in the list).
[[nodiscard]] std::unique_ptr<CVStatementListEntry> cvStatementListRemove(CVStatementListEntry* entry);
// Drops every statement of the slot; with keepOpen a statement whose cursor is open stays.
void cvDropConnectionStatements(uint8_t slot, bool keepOpen);
// The next free statement number: last + 1, wrapping from 32767 to 1, skipping numbers in use; 0 when all
// 32767 are taken (mutex held).
uint16_t cvStmtNextStatementNumber();
// The last number issued, for tests that need to move close to the wrap.
void cvStmtSetLastStatementNumber(uint16_t number);

bool cvStmtConnect(CVContext* ctx, const char* connectionString);
bool cvStmtCreateDatabase(CVContext* ctx, const char* connectionString, const char* creationParameters);
void cvStmtDisconnect(CVContext* ctx);
void cvStmtCommit(CVContext* ctx);
void cvStmtRollback(CVContext* ctx);
// Whether the connection's transaction holds changes that a commit would store; ctx's error is left as it was.
bool cvStmtTransactionHasChanges(CVContext* ctx);

// Compiles text into a new numbered statement; the number through `number` (untouched on failure). With an
// area, describes into it as cvStmtDescribe does with describeFlags.
void cvStmtPrepare(CVContext* ctx, uint16_t* number, const char* text, int compileOption,
                   CVDescriptorArea* area = nullptr, int describeFlags = 0);
void cvStmtDrop(CVContext* ctx, uint16_t* number);
// Binds the input area's used items (in order, to host variables 1, 2, ...) and executes.
void cvStmtExecute(CVContext* ctx, uint16_t* number, const CVDescriptorArea* inputs = nullptr);
// Runs text once: a query's first row goes into the output area's used items, anything else executes.
void cvStmtExecuteImmediate(CVContext* ctx, const char* text, const CVDescriptorArea* inputs,
                            CVDescriptorArea* outputs);
void cvStmtOpen(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs = nullptr);
void cvStmtClose(CVContext* ctx, uint16_t number);
// kind 1 absolute, 2 relative, 3 before the first row, 4 after the last row; warning 100 when no row. With a
// row and an output area, column i goes into item i.
void cvStmtFetch(CVContext* ctx, uint16_t number, int kind, int32_t offset, CVDescriptorArea* outputs = nullptr);
void cvStmtGetData(CVContext* ctx, uint16_t number, uint16_t column, CVHostItem* item);
// What a result set learns of its query's open cursor at its first read: the statement and the select-list
// node of each column, valid while the statement has the same cursor opening. A read of the current row then
// goes to its column's node without finding the statement's list item again.
//
// From a row's second read on (its first when the copy of the row before answered a read), a read also copies
// the values of a run of columns from the one it reads, those of columns read in place from a table's row: a
// null, a NUMERIC that one exact step makes a double (with its integer when it has no places), a double, an
// integer, a short text (where the row holds it), a date or time as its stored value (made its text only where it
// is read as text). While
// no thread has entered the engine since, the copy is the row the engine holds: a null test, a double, an integer
// in the host type's range or a text of a copied column is answered from it without a request.
struct CVStmtRowColumns {
    CVStatement* statement = nullptr;
    uint32_t opening = 0;
    std::vector<CVExprNode*> nodes;

    // kPresent: not NULL, its value not copied (a copy of the null tests alone answers no other read).
    enum Form : uint8_t { kNotCopied, kNull, kNumber, kInteger, kText, kDateTime, kOtherValue, kPresent };
    struct Cell {
        double number = 0;      // kNumber; kInteger: the integer's double where it is exact
        int64_t integer = 0;    // kInteger; kNumber: where integral
        bool integral = false;  // kNumber: integer holds its value; kInteger: number holds it
        const char* text = nullptr;  // kText: its bytes in the row the engine holds (valid with the copy)
        uint32_t length = 0;
        uint32_t row = 0;  // the copy it belongs to: not copied unless rows
        Form form = kNotCopied;
        uint8_t dateType = 0;    // kDateTime: the column's type (date, time or timestamp)
        uint8_t stamp[12] = {};  // kDateTime: the stored value
    };
    // The text a column's last date or time read as text was given (rows of a screen share their days): for that
    // value and type, in the formats of formatsSeen. Beside the cells, which a row's reads walk.
    struct DateText {
        uint32_t seen = 0;  // formatsSeen when it was made; 0 none
        uint8_t type = 0;
        uint8_t length = 0;
        uint8_t stamp[12] = {};
        char text[40] = {};
    };
    std::vector<DateText> dateTexts;  // one a column, made at the first date read as text
    std::vector<Cell> cells;  // one a column, from the learning on
    // The date, time and timestamp formats of the database when the copy was made (what a date read as text from
    // it is written in), and a count of the times they were seen to change.
    std::string dateFormat, timeFormat, timestampFormat;
    uint32_t formatsSeen = 0;
    uint32_t rows = 0;    // copies begun
    uint64_t copied = 0;  // the engine's entry count the copy is valid at (0: none)
    uint64_t seen = 0;    // the entry count of the row's first read
    uint32_t served = 0;  // reads the copy answered: one at least, and the next row is copied at its first read
    // A few columns, each a table row's column read in place: a move after a null test by a request copies the
    // row's null tests (kNull or kPresent), which cost less than the request of the next row's test.
    bool narrowInPlace = false;
    bool nullTestRead = false;  // the last read by a request was a null test
    bool nullsOnly = false;     // the copy holds the null tests alone
};
// cvStmtGetData for a query cursor's current row, through (and learning into) *columns; any other case takes
// cvStmtGetData's own path with its answers.
void cvStmtGetRowData(CVContext* ctx, uint16_t number, CVStmtRowColumns* columns, uint16_t column,
                      CVHostItem* item);
// cvStmtFetch of a query cursor for a result set that reads through *columns: when the row before answered reads
// from its copy, the row moved to is copied in the same request, so that its first read needs none.
void cvStmtFetchRow(CVContext* ctx, uint16_t number, int kind, int32_t offset, CVStmtRowColumns* columns);
// Answers a null test (kCVHostNone), a double, an integer or a text (kCVHostText) read of a column from the copy of
// the current row, without entering the engine: false when the copy cannot answer it (the caller then makes the
// request).
bool cvStmtRowDataFromCopy(CVContext* ctx, CVStmtRowColumns* columns, uint16_t column, CVHostItem* item);
// Table cursor: item into column `parameter` of the row buffer. Statement: in update mode into the base
// column behind select item `parameter`, else into host variable `parameter` (negative indicator: null).
void cvStmtPutData(CVContext* ctx, uint16_t number, uint16_t parameter, const CVHostItem* item);
// 1-based column of the name (without regard to case), or 0 with -143 and the name.
uint16_t cvStmtColumnNumber(CVContext* ctx, uint16_t number, const char* name);

// Describes a statement or table cursor into area. Table cursor: items used = column count, each allocated
// item gets its column's type and length. Statement (-170 unknown, -155 for a wrong tag): flag 2 the input
// variables (named "?"), flag 1 the select list (named by their column names, else "[expr]"; at most 30
// bytes). Items past the allocated count are counted but not written.
void cvStmtDescribe(CVContext* ctx, uint16_t number, CVDescriptorArea* area, int flags);
// Information of kind `kind` into output (see CVStmtInfo); -735 for a host type the kind does not take,
// -749 for a kind a table cursor does not have or an unknown kind.
void cvStmtGetInfo(CVContext* ctx, uint16_t number, CVStmtInfo kind, const CVHostItem* input, CVHostItem* output);
// The name of kind `kind` of column `column` (1-based) into item (460: length - 1 bytes and a NUL, the
// item's length then the name's length plus one; 624 for kind 5). -735 wrong host type, -143 column.
void cvStmtColumnName(CVContext* ctx, uint16_t number, uint16_t column, CVNameKind kind, CVHostItem* item);
// 0 when the names are equal under the current database's comparison rule; a length of -1: NUL-terminated.
int cvStmtCompareNames(CVContext* ctx, const char* first, const char* second, int32_t firstLength,
                       int32_t secondLength);

// Table cursors: a cursor on one table in the order of an index (null name: the primary key; empty name:
// row order without key operations), numbered like statements. The cursor starts before the first row.
void cvStmtOpenTable(CVContext* ctx, const char* table, const char* index, uint16_t* number);
bool cvStmtIsTableCursor(CVContext* ctx, uint16_t number, bool* keyed);
// Every column of the row buffer takes its default at the next insert (-749 for no table cursor).
void cvStmtResetRowBuffer(CVContext* ctx, uint16_t number);
// Inserts the row buffer: an input area's used items go into columns 1, 2, ... first (706: the default);
// every column still flagged takes its default, the others raise their autoincrement counters.
void cvStmtInsert(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs = nullptr);
// Changes through a cursor. Table cursor: its row buffer is written directly, so begin does nothing; update
// stores the input items into the row buffer and writes it to the current row; delete removes the current
// row (-197 without one). Statement (compiled for update; -170 unknown, -180 without an open cursor): begin
// enters update mode for the current row, in which cvStmtPutData stores into the base column behind a
// select item; update enters it when needed, stores the input items into select items 1, 2, ..., writes
// the changed rows back and leaves it; delete removes the base row behind the current row, or the row of
// the named table of a join. Errors as the query's positioned operations give them (-813, -187, -197, -199).
void cvStmtBeginUpdate(CVContext* ctx, uint16_t number);
void cvStmtUpdate(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs = nullptr);
void cvStmtDelete(CVContext* ctx, uint16_t number, const char* table = nullptr);
// Lookup and find take the key from the row buffer, an input area's used items stored into columns 1, 2, ...
// first; a row found goes into the output area's used items as a fetch gives it. Table cursors only (-749).
// Find kind 1: the first (direction +1) or last (-1) row whose first n key columns equal the row buffer's;
// kind 2: the next or previous such row. Warning 100 when none, the cursor then after the last (before the
// first) row.
void cvStmtFind(CVContext* ctx, uint16_t number, int kind, int direction, const CVDescriptorArea* inputs,
                CVDescriptorArea* outputs, uint16_t keyColumns);
// The first row whose first n key columns are at or after (direction +1) or at or before (-1) the row
// buffer's; warning 100 when none.
void cvStmtLookup(CVContext* ctx, uint16_t number, int direction, const CVDescriptorArea* inputs,
                  CVDescriptorArea* outputs, uint16_t keyColumns);
// Every row of a table cursor's table, recorded for upload / not; nothing for a statement.
void cvStmtDeleteAllRows(CVContext* ctx, uint16_t number);
void cvStmtTruncateTable(CVContext* ctx, uint16_t number);
// Long values in pieces. A handle reads or writes one value: of a column of the cursor's current row (table
// cursor or statement cursor), or of host variable n of a prepared statement (writes only, when it has no
// open cursor). Modes: 0 bytes, 1 text, 2 text in 16-bit units. The read handle kCVNullLongValue stands for
// a null value: it reads nothing and owns nothing. Handles live until closed; a read handle must be closed
// before its cursor moves, a write handle is closed (which completes the value) before the row is written.
struct CVPiecewiseHandle;
inline CVPiecewiseHandle* const kCVNullLongValue = reinterpret_cast<CVPiecewiseHandle*>(1);
constexpr int kCVLongBytes = 0;
constexpr int kCVLongText = 1;
constexpr int kCVLongWideText = 2;
// Null on failure (-143, -197, -170, -180, -78), kCVNullLongValue for a null value.
CVPiecewiseHandle* cvStmtOpenLongRead(CVContext* ctx, uint16_t number, uint16_t column, int mode);
// Reads up to size units from offset (kept; 0xFFFFFFFF: from where the last read stopped); the count read.
// Without a buffer: the length left from the current position.
uint32_t cvStmtReadLong(CVContext* ctx, CVPiecewiseHandle* handle, void* buffer, uint32_t size, uint32_t offset);
void cvStmtCloseLongRead(CVContext* ctx, CVPiecewiseHandle* handle);
// Empties the column or variable and sets it not null: a table cursor's column of its row buffer; for a
// statement in update mode the base column behind select item n of the current row (written back by the
// update), otherwise host variable n. Only varchar, long varchar, binary, long binary and uniqueidentifier
// values can be written in pieces (-1100 with the name).
CVPiecewiseHandle* cvStmtOpenLongWrite(CVContext* ctx, uint16_t number, uint16_t column, int mode);
bool cvStmtAppendText(CVContext* ctx, CVPiecewiseHandle* handle, const char* text, uint32_t length);
bool cvStmtAppendWideText(CVContext* ctx, CVPiecewiseHandle* handle, const uint16_t* text, uint32_t length);
bool cvStmtAppendBytes(CVContext* ctx, CVPiecewiseHandle* handle, const uint8_t* bytes, uint32_t length);
// Completes the value and frees the handle.
void cvStmtCloseLongWrite(CVContext* ctx, CVPiecewiseHandle* handle);
