// The function table: each name owns the consecutive overloads from its first index to the next name's.
#include "engine/sql/CVFunctionTable.h"

#include <cstring>

#include "engine/core/values/CVValueTypes.h"

namespace {

enum : uint8_t {
    // F0 writes the same 0 into both argument slots, so a 0 there means either an argument of any
    // type or no argument at all. Only the arity tells the two apart.
    A = 0,  // any type
    S = kCVSmallint,
    I = kCVInteger,
    N = kCVNumeric,
    F = kCVFloat,
    D = kCVDouble,
    DT = kCVDate,
    V = kCVVarchar,
    LV = kCVLongVarchar,
    B = kCVBinary,
    LB = kCVLongBinary,
    TS = kCVTimestampType,
    TM = kCVTime,
    G = kCVGeometry,
    BI = kCVBigint,
    UI = kCVUnsignedInt,
    US = kCVUnsignedSmallint,
    UB = kCVUnsignedBigint,
    BT = kCVBit,
    TZ = kCVTimestampTz,
    U = kCVUniqueIdentifier,
};

// {result, first, second, rule, id, arity}
#define F0(id, r, rule) \
    { r, 0, 0, rule, id, 0 }
// The single argument type is copied into the second slot too, so F1(7, V, S, 21) becomes {S, V,
// V, 21, 7, 1}. The second slot therefore says nothing about a second argument unless the arity is
// 2.
#define F1(id, a, r, rule) \
    { r, a, a, rule, id, 1 }
// The operands are written in call order with the result after them, and the macro moves the
// result to the front: F2(22, V, V, I, 31) becomes {I, V, V, 31, 22, 2}.
#define F2(id, a, b, r, rule) \
    { r, a, b, rule, id, 2 }

// Rows carry no name; they belong to a name purely by position, and the names in the comments are
// not checked. A row added, moved or removed here needs the matching count changed in kNames, or
// the ranges of the names after it shift. The id is neither the row number nor unique: lcase and
// lower share 60, and avg and sum share 11 and 12 under different rules (0 and 5), so id and rule
// have to be read together.
constexpr CVFunctionDescriptor kDescriptors[] = {
    /* abs */ F1(0, S, S, 35),
    F1(1, I, I, 35),
    F1(2, F, F, 35),
    F1(3, D, D, 35),
    F1(4, N, N, 35),
    /* acos */ F1(5, D, D, 21),
    /* argn */ F2(6, I, A, I, 9),
    /* ascii */ F1(7, V, S, 21),
    /* asin */ F1(8, D, D, 21),
    /* atan */ F1(9, D, D, 21),
    /* atan2 */ F2(10, D, D, D, 31),
    /* avg */ F1(11, D, D, 0),
    F1(12, N, N, 0),
    /* byte_length */ F1(13, A, I, 11),
    /* byte_substr */ F2(14, B, I, B, 6),
    F2(15, V, I, V, 6),
    /* ceiling */ F1(16, D, D, 21),
    /* char */ F1(17, S, V, 7),
    /* char_length */ F1(18, V, I, 21),
    F1(19, B, I, 21),
    F1(20, LV, I, 21),
    F1(21, LB, I, 21),
    F1(18, V, I, 21),
    /* charindex */ F2(22, V, V, I, 31),
    /* coalesce */ F2(23, A, A, S, 8),
    /* convert */ F1(24, A, A, 10),
    F2(24, A, A, A, 10),
    /* cos */ F1(25, D, D, 21),
    /* cot */ F1(26, D, D, 21),
    /* count */ F1(27, A, I, 1),
    /* count_upload_rows */ F2(28, V, I, I, 31),
    /* datalength */ F1(13, A, I, 11),
    /* date */ F1(29, DT, DT, 21),
    /* dateadd */ F2(30, S, I, TS, 12),
    F2(30, S, I, TZ, 12),
    /* datediff */ F2(31, S, TZ, I, 30),
    F2(31, S, TS, I, 30),
    /* dateformat */ F2(32, TZ, V, V, 32),
    F2(32, TS, V, V, 32),
    /* datename */ F2(33, S, TZ, V, 33),
    F2(33, S, TS, V, 33),
    /* datepart */ F2(34, S, TZ, I, 31),
    F2(34, S, TS, I, 31),
    /* datetime */ F1(35, TS, TS, 21),
    /* day */ F1(36, DT, S, 21),
    /* dayname */ F1(37, TS, V, 13),
    /* days */ F1(38, TS, I, 15),
    F2(39, TS, I, TS, 15),
    F2(40, TS, TS, I, 15),
    /* db_property */ F1(41, V, V, 36),
    /* degrees */ F1(42, D, D, 21),
    /* difference */ F2(43, V, V, S, 31),
    /* dow */ F1(44, DT, S, 21),
    /* exp */ F1(45, D, D, 21),
    /* explanation */ F1(46, V, V, 34),
    /* floor */ F1(47, D, D, 21),
    /* getdate */ F0(48, TS, 24),
    /* greater */ F2(49, A, A, A, 39),
    /* hextoint */ F1(50, V, I, 21),
    /* hour */ F1(51, TS, S, 21),
    /* hours */ F1(52, TS, I, 15),
    F2(53, TM, I, TM, 15),
    F2(53, TS, I, TS, 15),
    F2(54, TS, TS, I, 15),
    /* ifnull */ F2(55, A, A, S, 16),
    /* insertstr */ F2(56, I, V, V, 17),
    /* inttohex */ F1(57, I, V, 18),
    F1(58, UB, V, 18),
    F1(58, BI, V, 18),
    /* isdate */ F1(59, V, I, 21),
    /* isnull */ F2(23, A, A, S, 8),
    /* lcase */ F1(60, V, V, 35),
    /* left */ F2(61, V, I, V, 38),
    /* length */ F1(18, V, I, 21),
    F1(19, B, I, 21),
    F1(20, LV, I, 21),
    F1(21, LB, I, 21),
    F1(18, V, I, 21),
    /* lesser */ F2(62, A, A, A, 39),
    /* list */ F2(63, V, V, V, 2),
    F1(63, V, V, 2),
    /* locate */ F2(64, V, V, I, 19),
    /* log */ F1(65, D, D, 21),
    /* log10 */ F1(66, D, D, 21),
    /* lower */ F1(60, V, V, 35),
    /* ltrim */ F1(67, V, V, 35),
    /* max */ F1(68, A, A, 3),
    /* min */ F1(69, A, A, 4),
    /* minute */ F1(70, TS, S, 21),
    /* minutes */ F1(71, TS, I, 15),
    F2(72, TM, I, TM, 15),
    F2(72, TS, I, TS, 15),
    F2(73, TS, TS, I, 15),
    /* mod */ F2(75, S, S, S, 22),
    F2(76, I, I, I, 22),
    F2(77, N, N, N, 22),
    /* month */ F1(78, TS, S, 21),
    /* monthname */ F1(79, TS, V, 13),
    /* months */ F1(80, TS, I, 15),
    F2(81, TS, S, TS, 15),
    F2(82, TS, TS, I, 15),
    /* newid */ F0(83, U, 45),
    /* now */ F0(48, TS, 24),
    /* now_utc */ F0(84, TZ, 24),
    /* nullif */ F2(85, A, A, S, 20),
    /* patindex */ F2(86, V, V, I, 31),
    /* pi */ F0(87, D, 24),
    /* power */ F2(88, D, D, D, 31),
    /* qkevent */ F2(140, V, V, V, 29),
    /* qkfunc */ F2(141, V, V, V, 32),
    /* quarter */ F1(89, TS, I, 21),
    /* qz_get_server_notification */ F2(74, V, V, V, 46),
    /* radians */ F1(90, D, D, 21),
    /* remainder */ F2(75, S, S, S, 22),
    F2(76, I, I, I, 22),
    F2(77, N, N, N, 22),
    /* repeat */ F2(91, V, I, V, 32),
    /* replace */ F2(92, V, V, V, 27),
    /* replicate */ F2(91, V, I, V, 32),
    /* right */ F2(93, V, I, V, 38),
    /* round */ F2(94, D, I, D, 23),
    F2(95, N, I, N, 23),
    /* rtrim */ F1(96, V, V, 35),
    /* second */ F1(97, TS, S, 21),
    /* seconds */ F1(98, TS, BI, 15),
    F2(99, TM, I, TM, 15),
    F2(99, TS, I, TS, 15),
    F2(100, TS, TS, BI, 15),
    /* short_plan */ F1(46, V, V, 34),
    /* sign */ F1(101, D, S, 21),
    F1(102, I, S, 21),
    F1(103, N, S, 21),
    /* similar */ F2(104, V, V, S, 31),
    /* sin */ F1(105, D, D, 21),
    /* soundex */ F1(106, V, S, 21),
    /* space */ F1(107, I, V, 34),
    /* sqrt */ F1(108, D, D, 21),
    /* st_asbinary */ F1(109, G, B, 28),
    /* st_asexttext */ F1(110, G, V, 28),
    /* st_astext */ F1(111, G, V, 28),
    /* st_distance */ F2(112, G, G, D, 31),
    /* st_equals */ F2(113, G, G, BT, 31),
    /* st_intersectsrect */ F2(114, G, G, BT, 30),
    /* st_point */ F2(115, D, D, G, 26),
    /* st_pointfromexttext */ F1(116, V, G, 21),
    /* st_pointfromtext */ F2(117, V, I, G, 31),
    /* st_pointfromwkb */ F2(118, B, I, G, 31),
    /* st_srid */ F1(119, G, I, 21),
    /* st_x */ F1(120, G, D, 21),
    /* st_y */ F1(121, G, D, 21),
    /* str */ F2(122, D, I, V, 40),
    /* string */ F1(123, B, B, 25),
    F2(123, B, B, B, 25),
    F1(123, V, V, 25),
    F2(123, V, V, V, 25),
    /* strtouuid */ F1(124, V, U, 42),
    /* stuff */ F2(125, V, I, V, 37),
    /* substr */ F2(14, B, I, B, 41),
    F2(126, V, I, V, 41),
    /* substring */ F2(14, B, I, B, 41),
    F2(126, V, I, V, 41),
    /* sum */ F1(127, I, I, 5),
    F1(11, D, D, 5),
    F1(12, N, N, 5),
    /* switchoffset */ F2(128, TZ, V, TZ, 31),
    F2(129, TZ, S, TZ, 31),
    /* sync_profile_option_value */ F2(130, V, V, V, 32),
    /* sync_profile_parm */ F2(131, V, US, V, 32),
    /* tan */ F1(132, D, D, 21),
    /* todatetimeoffset */ F2(133, TS, V, TZ, 14),
    F2(134, TS, S, TZ, 14),
    /* today */ F0(135, DT, 24),
    /* trim */ F1(136, V, V, 35),
    /* truncate */ F2(137, D, I, D, 38),
    F2(138, N, I, N, 38),
    /* truncnum */ F2(137, D, I, D, 38),
    F2(138, N, I, N, 38),
    /* ucase */ F1(139, V, V, 35),
    /* upper */ F1(139, V, V, 35),
    /* uuidtostr */ F1(142, U, V, 43),
    /* weeks */ F1(143, TS, UI, 15),
    F2(144, TS, I, TS, 15),
    F2(145, TS, TS, I, 15),
    /* year */ F1(146, TS, S, 21),
    /* years */ F1(146, TS, S, 15),
    F2(147, TS, S, TS, 15),
    F2(148, TS, TS, S, 15),
    /* ymd */ F2(149, S, S, DT, 30),
};

#undef F0
#undef F1
#undef F2

// Names with their overload counts, in the order of the descriptors above.
struct NameCount {
    // Must be lower case, because compareName folds only the caller's text and compares this side
    // as it stands.
    const char* name;
    // How many consecutive rows of kDescriptors this name takes.
    uint8_t count;
};
// Must stay in ascending byte order, since cvFunctionLookup does a binary search over it. The
// underscore (95) sorts before the lower-case letters (97 and up), which is why char_length comes
// before charindex and the st_ names come before str. An alias gets its own entry and its own copy
// of the rows, as with substr and substring.
constexpr NameCount kNames[] = {
    {"abs", 5},
    {"acos", 1},
    {"argn", 1},
    {"ascii", 1},
    {"asin", 1},
    {"atan", 1},
    {"atan2", 1},
    {"avg", 2},
    {"byte_length", 1},
    {"byte_substr", 2},
    {"ceiling", 1},
    {"char", 1},
    {"char_length", 5},
    {"charindex", 1},
    {"coalesce", 1},
    {"convert", 2},
    {"cos", 1},
    {"cot", 1},
    {"count", 1},
    {"count_upload_rows", 1},
    {"datalength", 1},
    {"date", 1},
    {"dateadd", 2},
    {"datediff", 2},
    {"dateformat", 2},
    {"datename", 2},
    {"datepart", 2},
    {"datetime", 1},
    {"day", 1},
    {"dayname", 1},
    {"days", 3},
    {"db_property", 1},
    {"degrees", 1},
    {"difference", 1},
    {"dow", 1},
    {"exp", 1},
    {"explanation", 1},
    {"floor", 1},
    {"getdate", 1},
    {"greater", 1},
    {"hextoint", 1},
    {"hour", 1},
    {"hours", 4},
    {"ifnull", 1},
    {"insertstr", 1},
    {"inttohex", 3},
    {"isdate", 1},
    {"isnull", 1},
    {"lcase", 1},
    {"left", 1},
    {"length", 5},
    {"lesser", 1},
    {"list", 2},
    {"locate", 1},
    {"log", 1},
    {"log10", 1},
    {"lower", 1},
    {"ltrim", 1},
    {"max", 1},
    {"min", 1},
    {"minute", 1},
    {"minutes", 4},
    {"mod", 3},
    {"month", 1},
    {"monthname", 1},
    {"months", 3},
    {"newid", 1},
    {"now", 1},
    {"now_utc", 1},
    {"nullif", 1},
    {"patindex", 1},
    {"pi", 1},
    {"power", 1},
    {"qkevent", 1},
    {"qkfunc", 1},
    {"quarter", 1},
    {"qz_get_server_notification", 1},
    {"radians", 1},
    {"remainder", 3},
    {"repeat", 1},
    {"replace", 1},
    {"replicate", 1},
    {"right", 1},
    {"round", 2},
    {"rtrim", 1},
    {"second", 1},
    {"seconds", 4},
    {"short_plan", 1},
    {"sign", 3},
    {"similar", 1},
    {"sin", 1},
    {"soundex", 1},
    {"space", 1},
    {"sqrt", 1},
    {"st_asbinary", 1},
    {"st_asexttext", 1},
    {"st_astext", 1},
    {"st_distance", 1},
    {"st_equals", 1},
    {"st_intersectsrect", 1},
    {"st_point", 1},
    {"st_pointfromexttext", 1},
    {"st_pointfromtext", 1},
    {"st_pointfromwkb", 1},
    {"st_srid", 1},
    {"st_x", 1},
    {"st_y", 1},
    {"str", 1},
    {"string", 4},
    {"strtouuid", 1},
    {"stuff", 1},
    {"substr", 2},
    {"substring", 2},
    {"sum", 3},
    {"switchoffset", 2},
    {"sync_profile_option_value", 1},
    {"sync_profile_parm", 1},
    {"tan", 1},
    {"todatetimeoffset", 2},
    {"today", 1},
    {"trim", 1},
    {"truncate", 2},
    {"truncnum", 2},
    {"ucase", 1},
    {"upper", 1},
    {"uuidtostr", 1},
    {"weeks", 3},
    {"year", 1},
    {"years", 3},
    {"ymd", 1},
};

constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
constexpr size_t kDescriptorCount = sizeof kDescriptors / sizeof kDescriptors[0];

// Adds up the counts at compile time, for the check that follows.
constexpr size_t countSum() {
    size_t n = 0;
    for (const NameCount& entry : kNames)
        n += entry.count;
    return n;
}
// Compares totals only. Two counts that are wrong in opposite directions still add up to the same
// sum, so check each count against its own rows when editing.
static_assert(countSum() == kDescriptorCount, "every descriptor belongs to one name");
// Both numbers have to be updated by hand whenever a name or an overload is added or removed.
static_assert(kNameCount == 130 && kDescriptorCount == 188, "the function table has 130 names, 188 overloads");

// Running sums of the counts, which turn a name's position into its first row. The counts before
// avg (5 for abs, then six single ones) give 11, and its own 2 make byte_length start at 13.
struct Index {
    // One entry more than there are names, so that the last name also has a successor whose first
    // row marks its end.
    CVFunctionName names[kNameCount + 1];
    constexpr Index() : names{} {
        uint16_t first = 0;
        for (size_t i = 0; i < kNameCount; ++i) {
            names[i] = {kNames[i].name, first};
            // The addition is done in int, hence the cast back to 16 bits. The total of 188 fits
            // easily.
            first = static_cast<uint16_t>(first + kNames[i].count);
        }
        // Closing entry with first row 188, one past the last descriptor. The search never
        // compares against it, because its middle index stays below kNameCount.
        names[kNameCount] = {"", first};
    }
};
// Built by the compiler, so it is ready before any run-time initialisation and lookups need no
// setup call or locking.
constexpr Index kIndex;

// Folds ASCII letters only and ignores the locale; other bytes, including those above 127, come
// back unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte order after folding ASCII letters, the order the names are kept in.
int compareName(const char* name, const char* text, size_t length) {
    // The table name ends at its null, while the text ends at length and needs no terminator. The
    // loop stops at whichever end comes first.
    size_t i = 0;
    for (; i < length && name[i] != '\0'; ++i) {
        // Compared as unsigned, so that bytes above 127 sort after the ASCII letters even where
        // char is signed.
        auto a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(lower(text[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The text is used up. If the name goes on, it sorts after the text: "char_length" against the
    // text "char" gives 1. Empty text gives 1 against every name in the table, so its lookup ends
    // in -1.
    if (i == length)
        return name[i] == '\0' ? 0 : 1;
    // The name ended first and is a proper prefix of the text, so it sorts before it: "char"
    // against "charindex" gives -1.
    return -1;
}

}  // namespace

// Returns the position of the name in the sorted table, or -1 if it is not there. For "AVG" the
// search probes 65, 32, 16, 8, 4 and 6 and finds avg at 7. With 130 names it takes at most eight
// comparisons.
int cvFunctionLookup(const char* name, size_t length) {
    size_t low = 0, high = kNameCount;
    // The candidates are the half-open range from low up to but not including high, so an empty
    // range means no match.
    while (low < high) {
        size_t mid = (low + high) / 2;
        int c = compareName(kIndex.names[mid].name, name, length);
        if (c == 0)
            return static_cast<int>(mid);
        // The table name sorts before the text, so it and everything to its left are ruled out.
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

// The index is not range-checked: a -1 from cvFunctionLookup must be dealt with before calling
// this. The reference points into the constant table and stays valid for the whole run.
const CVFunctionName& cvFunctionNameAt(int index) {
    return kIndex.names[index];
}

// Yields a half-open range: the return value is the first overload and *end is one past the last.
// Index 7 (avg) gives rows 11 and 12, with *end at row 13. The index must be from 0 to 129, since
// the entry after it is read as well; for the last name, ymd, that is the closing entry.
const CVFunctionDescriptor* cvFunctionOverloads(int index, const CVFunctionDescriptor** end) {
    *end = kDescriptors + kIndex.names[index + 1].firstOverload;
    return kDescriptors + kIndex.names[index].firstOverload;
}
