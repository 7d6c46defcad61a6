// Token codes of the SQL lexer, the keyword list and the engine's name table.
//
// Keyword codes are 3 + the keyword's position in the sorted keyword list; the multi-word entries are only
// produced by the lexer's merging, never by looking up one word. Everything here is constant data: any
// thread may call these functions.
#pragma once

#include <cstddef>
#include <cstdint>

enum CVTok : uint8_t {
    kTokEnd = 0,
    kTokAdd = 3,
    kTokAll,
    kTokAlter,
    kTokAnd,
    kTokAny,
    kTokAs,
    kTokAsc,
    kTokAt,
    kTokAutoincrement,
    kTokBetween,
    kTokBigint,
    kTokBinary,
    kTokBit,
    kTokBoth,
    kTokBy,
    kTokCascade,
    kTokCase,
    kTokCast,
    kTokChar,
    kTokCharacter,
    kTokCheck,
    kTokCheckOnCommit,
    kTokCheckpoint,
    kTokCommit,
    kTokComputes,
    kTokConstraint,
    kTokConstraints,
    kTokConvert,
    kTokCreate,
    kTokCross,
    kTokCurrent,
    kTokCurrentDate,
    kTokCurrentTime,
    kTokCurrentTimestamp,
    kTokCurrentUtcTimestamp,
    kTokDatabase,
    kTokDate,
    kTokDatetime,
    kTokDatetimeoffset,
    kTokDec,
    kTokDecimal,
    kTokDefault,
    kTokDefaults,
    kTokDelete,
    kTokDelimited,
    kTokDesc,
    kTokDistinct,
    kTokDouble,
    kTokDownload,
    kTokDrop,
    kTokElse,
    kTokEncoding,
    kTokEndWord,  // "end" (kTokEnd is the end of the text)
    kTokEndif,
    kTokEscapes,
    kTokExists,
    kTokFalse,
    kTokFirst,
    kTokFloat,
    kTokFor,
    kTokForce,
    kTokForeign,
    kTokForeignKey,
    kTokFormat,
    kTokFrom,
    kTokGlobal,
    kTokGroup,
    kTokHaving,
    kTokIdentified,
    kTokIf,
    kTokIn,
    kTokIndex,
    kTokInner,
    kTokInsert,
    kTokInt,
    kTokInteger,
    kTokInto,
    kTokIs,
    kTokIsNotFalse,
    kTokIsNotNull,
    kTokIsNotTrue,
    kTokIsNotUnknown,
    kTokIsFalse,
    kTokIsNull,
    kTokIsTrue,
    kTokIsUnknown,
    kTokJoin,
    kTokKey,
    kTokLeft,
    kTokLike,
    kTokLoad,
    kTokLong,
    kTokNatural,
    kTokNot,
    kTokNotBetween,
    kTokNotIn,
    kTokNotLike,
    kTokNotNull,
    kTokNull,
    kTokNumeric,
    kTokOff,
    kTokOn,
    kTokOnly,
    kTokOption,
    kTokOr,
    kTokOrder,
    kTokOuter,
    kTokPrecision,
    kTokPrimary,
    kTokPrimaryKey,
    kTokPublication,
    kTokQuotes,
    kTokRead,
    kTokReal,
    kTokReferences,
    kTokRename,
    kTokRollback,
    kTokSelect,
    kTokSet,
    kTokSkip,
    kTokSmallint,
    kTokSqlcode,
    kTokSqlstate,
    kTokStGeometry,
    kTokStart,
    kTokStop,
    kTokStrip,
    kTokSynchronization,
    kTokSynchronize,
    kTokTable,
    kTokThen,
    kTokTime,
    kTokTimestamp,
    kTokTimestampWithTimeZone,
    kTokTinyint,
    kTokTo,
    kTokTop,
    kTokTrue,
    kTokTruncate,
    kTokUnion,
    kTokUnique,
    kTokUniqueidentifier,
    kTokUnknown,
    kTokUnsigned,
    kTokUpdate,
    kTokUser,
    kTokUtc,
    kTokValues,
    kTokVarbinary,
    kTokVarchar,
    kTokVarying,
    kTokWhen,
    kTokWhere,
    kTokWith,
    kTokWork,
    kTokZone,
    // Operators and punctuation.
    kTokNotLess = 159,  // "!<"
    kTokNotEqualBang,   // "!="
    kTokNotGreater,     // "!>"
    kTokPercent,        // "%"
    kTokAmp,            // "&"
    kTokLParen,         // "("
    kTokRParen,         // ")"
    kTokStar,           // "*"
    kTokPlus,           // "+"
    kTokComma,          // ","
    kTokMinus,          // "-"
    kTokDot,            // "."
    kTokSlash,          // "/"
    kTokColon,          // ":"
    kTokLess,           // "<"
    kTokLessEqual,      // "<="
    kTokNotEqual,       // "<>"
    kTokEqual,          // "="
    kTokGreater,        // ">"
    kTokGreaterEqual,   // ">="
    kTokParam,          // "?" or a named host variable
    kTokCaret,          // "^"
    kTokBar,            // "|"
    kTokConcat,         // "||"
    kTokTilde,          // "~"
    // Literals.
    kTokIntLit = 184,
    kTokIdent,
    kTokStringLit,
    kTokHexLit,
    kTokFloatLit,
    kTokDecLit,
    kTokInvalid,
};

static_assert(kTokOn == 104 && kTokZone == 158, "keyword codes follow the keyword list");
static_assert(kTokTilde == 183 && kTokInvalid == 190);

constexpr size_t kCVKeywordCount = 156;
constexpr size_t kCVFunctionCount = 130;
constexpr size_t kCVPlanFormatCount = 17;
constexpr size_t kCVNameTableSize = kCVPlanFormatCount + kCVFunctionCount + kCVKeywordCount;  // 303
constexpr uint8_t kCVFirstKeyword = 3;
constexpr uint8_t kCVLastKeyword = 158;

inline bool cvIsKeyword(unsigned token) {
    return token >= kCVFirstKeyword && token <= kCVLastKeyword;
}

// The name table: plan formats (0-16), built-in function names (17-146), keywords (147-302).
const char* const* cvNameTable();
// Spelling of a keyword token ("NULL" is upper case) or of an operator; "" for other codes.
const char* cvTokenSpelling(unsigned token);
// Plan-text format of a row-source kind 0..16.
const char* cvPlanFormat(unsigned kind);
// Name of the built-in function with that name number (0..129), or null.
const char* cvFunctionName(unsigned number);

// ASCII case-insensitive comparison of a counted text with a NUL-terminated word: 0 only when the lengths
// agree too; negative when the text is a proper prefix of the word.
int cvKeywordCompare(const char* text, size_t length, const char* word);
// Keyword code of one word (any case), or 0 when the word is no keyword.
uint8_t cvKeywordLookup(const char* text, size_t length);
// Finds a built-in function by name (ASCII case-insensitive, exact); true and its name number when found.
bool cvFunctionLookup(const char* name, size_t length, uint16_t* number);
