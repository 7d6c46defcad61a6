// The caller's engine context (laid out as an SQL communication area) and the portable error block.
//
// The engine has no message texts: an outcome is a signed SQL code (0 success, positive warning, 100 no row,
// negative error) plus up to 70 bytes of NUL-separated parameter strings. Parameter 1 starts at byte 0, each
// further one after the NUL of the previous one; the parameter length counts up to and including the NUL of
// the last parameter written. Text that does not fit is cut; the area always ends in a NUL.
//
// Everything in this header works on memory the caller owns and needs no lock. Posting an error into the
// current request is in CVErrorPost.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t kCVParmAreaSize = 70;
constexpr int32_t kCVContextLength = 136;
constexpr uint8_t kCVNoConnectionSlot = 254;

struct CVContext;

// The error block handed across the engine interface (also what the programming interface returns).
struct CVError {
    int32_t sqlcode = 0;
    int16_t parmLength = 0;
    char parms[kCVParmAreaSize] = {};
    int32_t errorPosition = 0;

    // Fills the block from a format: code set, error position 0, one parameter per letter: "S" (const char*,
    // int length; -1 means NUL-terminated), "s" (const char*), "d" (int), "u" (unsigned); a null text gives
    // "<NULL>"; other letters add nothing. Parameters that do not fit are cut silently.
    void Build(int32_t code, const char* format, va_list args);
    void Format(int32_t code, const char* format, ...);
    // Copy sqlcode, parameter length, the 70 parameter bytes and the error position (result word 2).
    void CopyFromContext(const CVContext* ctx);
    void CopyToContext(CVContext* ctx) const;
};

// The caller's context. Every connection embeds one; it is registered with the engine before use.
struct CVContext {
    char eyeCatcher[8];  // "SQLCA   "
    int32_t length;      // 136
    int32_t sqlcode;
    int16_t parmLength;
    char parms[kCVParmAreaSize];
    uint8_t reserved[8];
    int32_t resultWords[6];  // word 2: error position; word 5 low byte: connection slot (254 none)
    uint8_t warningFlags[8];
    uint8_t state[6];

    // Clears the whole area, writes the eye-catcher and the length, sets the error position to -1.
    void Init();
    // sqlcode 0, parameter length 0, error position -1; the parameter bytes are left as they are.
    // Callable without the engine mutex.
    void ClearError();

    int32_t ErrorPosition() const { return resultWords[2]; }
    void SetErrorPosition(int32_t position) { resultWords[2] = position; }
    uint8_t ConnectionSlot() const { return static_cast<uint8_t>(resultWords[5] & 0xFF); }
    void SetConnectionSlot(uint8_t slot) { resultWords[5] = (resultWords[5] & ~0xFF) | slot; }
};

static_assert(sizeof(CVContext) == kCVContextLength, "CVContext must keep the SQL communication area layout");

// Number of parameters of the block and their start offsets (offsets may be null, else room for
// kCVParmAreaSize entries).
size_t cvErrorParameterOffsets(const CVError* block, uint16_t* offsets);
size_t cvErrorGetParameterCount(const CVError* block);
// Copies parameter n (1-based) into buffer, cut to fit and NUL-terminated. Returns the size the whole
// parameter needs (length + 1), or 0 (buffer untouched) when n is 0 or beyond the count.
size_t cvErrorGetParameter(const CVError* block, size_t n, char* buffer, size_t size);
// Text form: "<code> (<name>)" then " %<i>:<parameter>" per parameter, cut to the buffer and NUL-terminated.
// Returns the size the whole text needs (length + 1); buffer may be null when size is 0.
size_t cvErrorGetString(const CVError* block, char* buffer, size_t size);
// The parameters of the context's error joined by ",", stopping at the first parameter that does not fit
// whole or when fewer than 2 bytes remain. Returns the length written.
size_t cvErrorParametersText(const CVContext* ctx, char* buffer, size_t size);
// Name of a code in the text form: "OK", "WARNING", a few named errors, otherwise "ERROR".
const char* cvErrorCodeName(int32_t code);

// SQL codes shared across the engine.
enum CVSqlCode : int32_t {
    kCVSqlOk = 0,
    kCVSqlNoRow = 100,
    kCVWarnParmIgnored = 139,
    kCVWarnPageFromMirror = 143,
    kCVWarnMirrorChecksumLevel = 144,
    kCVErrOutOfMemory = -78,
    kCVErrCannotOpen = -82,
    kCVErrNoDatabase = -87,
    kCVErrParmSyntax = -95,
    kCVErrDatabaseRunning = -96,
    kCVErrTooManyConnections = -102,
    kCVErrBadLogin = -103,
    kCVErrConnectionNotFound = -108,
    kCVErrNotPermitted = -121,
    kCVErrNoSuchUser = -140,
    kCVErrNotConvertible = -157,
    kCVErrOutOfRange = -158,
    kCVErrRowLocked = -210,
    kCVErrIdentifierTooLong = -250,
    kCVErrInterrupted = -299,
    kCVErrInternal = -301,
    kCVErrStorage = -305,
    kCVErrFileRead = -602,
    kCVErrFileTooLarge = -604,
    kCVErrBadPageSize = -644,
    kCVErrCannotCreate = -645,
    kCVErrResourceLimit = -685,
    kCVErrInvalidArgument = -735,
    kCVErrNotAvailable = -749,
    kCVErrNotPlain = -760,
    kCVErrFileLocked = -816,
    kCVErrRowKey = -839,
    kCVErrBadKey = -840,
    kCVErrDecryptFailed = -851,
    kCVErrProvider = -895,
    kCVErrNewerFormat = -934,
    kCVErrDatabaseNotFound = -954,
    kCVErrConnectionNameInUse = -955,
    kCVErrSyncInfoInvalid = -956,
    kCVErrUnknownParm = -1002,
    kCVErrNotDatabaseFile = -1004,
    kCVErrFormatVersion = -1005,
    kCVErrHeaderDamaged = -1006,
    kCVErrBadParmValue = -1053,
    kCVErrNoRoomForUser = -1104,
    kCVErrKeyCannotChange = -1109,
    kCVErrTransactionSlotBusy = -1110,
    kCVErrRecordTooLarge = -1117,
    kCVErrMirrorMismatch = -1138,
    kCVErrCheckTable = -1185,
    kCVErrCheckIndex = -1186,
    kCVErrUserExists = -1198,
    kCVErrCloseSyncConnection = -1272,
    kCVErrCommunication = -1305,
    kCVErrUnknownCollation = -1506,
};
