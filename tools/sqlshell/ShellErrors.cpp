/*
 * Turns an error block into one sentence for a person. shellErrorSentence first deals with two
 * special cases, a failed communication and an arithmetic overflow; other codes are looked up in
 * kSentences. The text found there is a template whose %N marks are filled from the block through
 * parameterOf, and parameters the template does not mention are appended after a colon, so on that
 * path a non-empty parameter always reaches the reader. No state is kept between calls: the table
 * is constant and the rest works on locals and the block passed in.
 */
#include "ShellErrors.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One row of the table, chosen by its exact code. A row without a bare sentence keeps its text
// whatever the block holds, and a parameter the block lacks then reads as an empty string. With a
// bare sentence, code -141 without parameters gives "no such table" rather than "no table named
// ''".
struct Sentence {
    int32_t code;
    // A mark is a percent sign and one digit from 1 to 9: %12 would be read as %1 followed by the
    // character 2.
    const char* text;
    // Null when there is no shorter form. It replaces text as a whole and goes through the same
    // filling of marks.
    const char* bare = nullptr;  // when the block lacks a parameter that text names
};

// %N is parameter N of the error block.
constexpr std::array kSentences = {
    Sentence{-75, "the database cannot start"},
    Sentence{-78, "out of memory"},
    Sentence{-82, "the database file cannot be opened"},
    Sentence{-87, "no database is running"},
    Sentence{-95, "the connection or start parameters do not parse"},
    Sentence{-96, "the database is already running"},
    Sentence{-102, "no connection slot is free"},
    Sentence{-103, "the user id or password is wrong"},
    Sentence{-108, "no connection named '%1'", "no connection of that name"},
    Sentence{-110, "an object named '%1' already exists"},
    Sentence{-111, "an index named '%1' already exists"},
    Sentence{-112, "a column added to a table cannot be its primary key"},
    Sentence{-113, "no primary key or unique constraint of '%1' matches the foreign key"},
    Sentence{-118, "table '%1' needs a primary key"},
    Sentence{-121, "the operation is not permitted"},
    Sentence{-126, "a table can have only one primary key"},
    Sentence{-127, "column '%1' is indexed and cannot be changed or dropped"},
    Sentence{-130, "no prepared statement of that number"},
    Sentence{-131, "syntax error near '%1'", "syntax error: incomplete statement"},
    Sentence{-134, "not supported: %1"},
    Sentence{-140, "no user named '%1'", "no user of that name"},
    Sentence{-141, "no table named '%1'", "no such table"},
    Sentence{-143, "no column named '%1'", "no such column"},
    Sentence{-144, "column name '%1' is ambiguous"},
    Sentence{-145, "no foreign key named '%1'", "no foreign key of that name"},
    Sentence{-146, "a note did not fit its full queue"},
    Sentence{-148, "no function named '%1'", "unknown function"},
    Sentence{-149, "'%1' must appear in GROUP BY or inside an aggregate",
             "a selected column must appear in GROUP BY or inside an aggregate"},
    Sentence{-150, "an aggregate function is not allowed here"},
    Sentence{-151, "a sub-query used as a value must select one item"},
    Sentence{-152, "this ORDER BY item is not allowed (a number past the select list, or an item not selected)"},
    Sentence{-153, "the branches of the UNION select different numbers of items"},
    Sentence{-154, "wrong number of arguments for function '%1'"},
    Sentence{-155, "no host variable of that name"},
    Sentence{-156,
             "a condition stands where a value is needed, or a value where a condition is needed (or a "
             "type's size is out of range)"},
    Sentence{-157, "cannot convert '%1' to %2", "a value cannot be converted to the type it is used as"},
    Sentence{-158, "value '%1' is out of range", "a value is out of range"},
    Sentence{-163, "fewer names than needed"},
    Sentence{-170, "no statement to run"},
    Sentence{-172, "a result set of the statement is still open"},
    Sentence{-180, "no cursor of that name or number"},
    Sentence{-181, "a NULL value was fetched without an indicator"},
    Sentence{-183, "no index named '%1'"},
    Sentence{-186, "a sub-query used as a value gave more than one row"},
    Sentence{-187, "the cursor was not opened for changes, or its query is not keyed"},
    Sentence{-193, "table '%1' already has a row with key %2"},
    Sentence{-194, "no row matches foreign key '%1' of table '%2'"},
    Sentence{-195, "column '%1' of table '%2' cannot be NULL"},
    Sentence{-196, "unique index '%1' of table '%2' already holds this key"},
    Sentence{-197, "the cursor is not on a row"},
    Sentence{-198, "rows still refer to this row of '%1' (foreign key '%2' of table '%3')"},
    Sentence{-199, "the query names no table to delete from"},
    Sentence{-200, "no option named '%1'"},
    Sentence{-201, "bad value for option '%1'"},
    Sentence{-207, "the values are not as many as the columns"},
    Sentence{-208, "the row changed since it was read"},
    Sentence{-210, "the row is being changed by another connection"},
    Sentence{-214, "table '%1' is in use"},
    Sentence{-250, "name too long: '%1'"},
    Sentence{-251, "a foreign key named '%1' already exists", "a foreign key of that name already exists"},
    Sentence{-280, "no publication named '%1'"},
    Sentence{-281, "table '%1' is in a publication", "the table is in a publication"},
    Sentence{-299, "interrupted"},
    Sentence{-301, "internal error"},
    Sentence{-305, "storage failure (%1); the database is marked damaged",
             "storage failure; the database is marked damaged"},
    Sentence{-602, "the file cannot be read"},
    Sentence{-604, "the database file is full (%1); the change that needed the room was undone",
             "the database file is full; the change that needed the room was undone"},
    Sentence{-624, "a value of a type the call does not take"},
    Sentence{-628, "division by zero"},
    Sentence{-644, "the page size is not one the engine supports"},
    Sentence{-645, "cannot create the database file (%1)", "cannot create the database file"},
    Sentence{-650, "an index key is longer than its maximum"},
    Sentence{-678, "more than one index fits"},
    Sentence{-685, "a limit of the engine was reached"},
    Sentence{-689, "no parameter number %1"},
    Sentence{-735, "an argument is not valid"},
    Sentence{-739, "the programming interface was not initialised"},
    Sentence{-749, "not available in this state"},
    Sentence{-760, "the file is encrypted"},
    Sentence{-771, "event '%1' was never declared", "the event was never declared"},
    Sentence{-794, "the server rejected the synchronisation"},
    Sentence{-812, "more names than values or columns"},
    Sentence{-813, "the query is not updatable"},
    Sentence{-816, "the database file is locked by another process"},
    Sentence{-817, "no table of that handle"},
    Sentence{-822, "a table is listed twice"},
    Sentence{-830, "two columns of the select list are named '%1'"},
    Sentence{-831, "alias '%1' is used before its definition", "an alias is used before its definition"},
    Sentence{-839, "a row key cannot be built"},
    Sentence{-840, "the encryption key is missing or wrong"},
    Sentence{-851, "a page could not be decrypted (wrong key?)"},
    Sentence{-853, "the statement is not in a state that allows this"},
    Sentence{-857, "the synchronisation server reported an error: %1", "the synchronisation server reported an error"},
    Sentence{-861, "an aggregate mixes outer references with other columns"},
    Sentence{-863, "only one DISTINCT aggregate is allowed in a query block"},
    Sentence{-895, "a stream provider failed"},
    Sentence{-908, "the statement was dropped"},
    Sentence{-929, "no constraint named '%1'", "no constraint of that name"},
    Sentence{-934, "the file was written by a newer engine"},
    Sentence{-937, "the primary key cannot be dropped or changed"},
    Sentence{-952, "the schema cannot change now: the upload's state is unknown or a partial download is kept"},
    Sentence{-953, "other statements of the connection prevent this"},
    Sentence{-954, "database file '%1' not found"},
    Sentence{-955, "a connection named '%1' already exists", "a connection of that name already exists"},
    Sentence{-956, "the synchronisation information is not valid"},
    Sentence{-960, "a compressed stream does not inflate"},
    Sentence{-973, "a publication's table list is too long"},
    Sentence{-984, "the cipher of a deploy file cannot be set up"},
    Sentence{-1002, "unknown connection or start parameter '%1'", "unknown connection or start parameter"},
    Sentence{-1004, "'%1' is not a database file"},
    Sentence{-1005, "the file's format version is not supported"},
    Sentence{-1006, "the file's header is damaged"},
    Sentence{-1053, "a parameter value is not valid"},
    Sentence{-1092, "synchronisation is not available in this program"},
    Sentence{-1100, "the value cannot be read or written in pieces"},
    Sentence{-1101, "no index starts with the column"},
    Sentence{-1102, "a synchronisation message failed its check"},
    Sentence{-1103, "no partial download to resume"},
    Sentence{-1104, "no room for another user"},
    Sentence{-1106, "exactly one publication is needed"},
    Sentence{-1107, "a long value has too many references"},
    Sentence{-1109, "the encryption key cannot change now"},
    Sentence{-1110, "the system transaction slot is busy"},
    Sentence{-1111, "no synchronisation information is set"},
    Sentence{-1117, "a record is larger than a page can hold"},
    Sentence{-1118, "the remote id cannot change now"},
    Sentence{-1132, "a row is larger than its maximum"},
    Sentence{-1138, "the mirror file does not belong to the database"},
    Sentence{-1185, "a table failed its check"},
    Sentence{-1186, "an index failed its check"},
    Sentence{-1198, "a user named '%1' already exists", "a user of that name already exists"},
    Sentence{-1217, "no synchronisation profile named '%1'"},
    Sentence{-1223, "a synchronisation profile named '%1' already exists"},
    Sentence{-1224, "a profile's option text does not parse"},
    Sentence{-1230, "no cursor or temporary table slot is left"},
    Sentence{-1263, "no event queue named '%1'", "no event queue of that name"},
    Sentence{-1264, "invalid queue or event name"},
    Sentence{-1265, "a queue or event named '%1' already exists", "a queue or event of that name already exists"},
    Sentence{-1266, "the read timed out or was cancelled"},
    Sentence{-1267, "the note has no such parameter"},
    Sentence{-1272, "the synchronisation connection must be closed first"},
    Sentence{-1313, "a token is too long"},
    Sentence{-1315, "a script statement is not ended by \"go\""},
    Sentence{-1328, "a publication holds a table that does not synchronise"},
    Sentence{-1382, "a spatial value in a download does not parse"},
    Sentence{-1409, "unknown spatial reference system"},
    Sentence{-1444, "spatial values of different reference systems"},
    Sentence{-1453, "a spatial column cannot be part of a key"},
    Sentence{-1497, "the server refused the user's authentication"},
    Sentence{-1498, "no database property named '%1'", "unknown database property"},
    Sentence{-1506, "no collation named '%1'", "unknown collation"},
    Sentence{-1625, "the file is not a deploy file"},
};

}  // namespace

namespace {

// Reads parameter n, counted from 1. The zeroed buffer makes a parameter past the block's count
// come back as an empty string, which callers treat as absent, so they need no count check of
// their own.
std::string parameterOf(const CVError& error, size_t n) {
    char parameter[kCVParmAreaSize + 1] = {};
    if (cvErrorGetParameterCount(&error) >= n)
        cvErrorGetParameter(&error, n, parameter, sizeof parameter);
    return parameter;
}

// Whether the text is the name of one of the engine's types ("?" names the unused codes).
bool isTypeName(const std::string& text) {
    // Without this test a parameter "?" would match the first unused code and a plain value would
    // be reported as a type.
    if (text == "?")
        return false;
    // The mask itself is included as the largest code. Names are compared exactly, case included.
    for (unsigned type = 0; type <= kCVTypeMask; ++type)
        if (text == cvTypeName(type))
            return true;
    return false;
}

// A failed communication carries the stream's error number, the system's error number and a detail: the
// system's number is said in words (a refused connection, an unreachable host).
std::string communicationSentence(const CVError& error) {
    // Kept apart from the other two parameters because it is shown last, in square brackets, and
    // never put into words.
    const std::string stream = parameterOf(error, 1);
    std::string cause, detail;
    // Parameters 2 and 3 are told apart by content, not by position: the first that is wholly a
    // positive number gives the cause, what remains is the detail. "111" and "timeout 5" take the
    // cause from 111 and keep "timeout 5" as detail, and so do the same two swapped.
    for (size_t n = 2; n <= 3; ++n) {
        const std::string p = parameterOf(error, n);
        int number = 0;
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), number);
        // The end check refuses a number that is only a prefix: "12abc" parses as 12 but stops at
        // the a, so it counts as detail. A number too large for int fails through ec and is detail
        // as well, and so is a second number once a cause is set.
        if (cause.empty() && !p.empty() && ec == std::errc() && end == p.data() + p.size() && number > 0) {
            // Copied into a string at once, since a later strerror call may overwrite the text it
            // returns.
            cause = std::strerror(number);
            // The cause follows a colon in mid-sentence, so its first letter is lowered. The cast
            // to unsigned char is needed because tolower is undefined for a negative char, which a
            // non-ASCII message can contain.
            if (!cause.empty())
                cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
        } else if (!p.empty()) {
            detail += (detail.empty() ? "" : " ") + p;
        }
    }
    // With stream number 7, cause "connection refused" and detail "host" the result is
    // "synchronisation failed to communicate: connection refused (host) [stream error 7]".
    std::string out = "synchronisation failed to communicate";
    if (!cause.empty())
        out += ": " + cause;
    // Round brackets are used only behind a cause; a detail that stands alone takes the colon
    // itself.
    if (!detail.empty())
        out += (cause.empty() ? ": " : " (") + detail + (cause.empty() ? "" : ")");
    if (!stream.empty() && stream != "0")
        out += " [stream error " + stream + "]";
    return out;
}

}  // namespace

// The order of the steps matters: special cases return first, then the text is settled (full, bare
// or general), then its marks are filled, and last come the parameters it does not name. That last
// step relies on named describing the text finally used.
std::string shellErrorSentence(const CVError& error, const std::string& wholeFirst) {
    // The error area keeps only the beginning of a long first parameter; the caller may know all of it.
    auto parameter = [&](size_t n) { return n == 1 && !wholeFirst.empty() ? wholeFirst : parameterOf(error, n); };
    // Comes before the table because these parameters have roles that %N marks cannot express,
    // such as a number to be put into words. wholeFirst plays no part on this path.
    if (error.sqlcode == kCVErrCommunication)
        return communicationSentence(error);
    // An arithmetic overflow names the type its result did not fit, a value past its column names the value.
    if (error.sqlcode == kCVErrOutOfRange && cvErrorGetParameterCount(&error) == 1 && isTypeName(parameterOf(error, 1)))
        return "the result does not fit type '" + parameterOf(error, 1) + "' (arithmetic overflow)";
    // Stays null for a code without a row. The general sentence names no parameter, so whatever
    // the block holds follows it, as in "the engine reported an error: t1, 5".
    const Sentence* found = nullptr;
    // The scan does not stop at a match, so of two rows with the same code the later would win.
    // The rows need no particular order.
    for (const Sentence& s : kSentences)
        if (s.code == error.sqlcode)
            found = &s;
    const char* text = found != nullptr ? found->text : "the engine reported an error";
    // The highest parameter the sentence names must be in the block, else the bare sentence stands.
    auto namedIn = [](const char* sentence) {
        // Bit n stands for %n; bit 0 stays unset because marks begin at %1. Reading p[1] at the
        // last character meets the terminating NUL, which is no digit.
        std::bitset<10> named;
        for (const char* p = sentence; *p != '\0'; ++p)
            if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
                named.set(static_cast<size_t>(p[1] - '0'));
        return named;
    };
    std::bitset<10> named = namedIn(text);
    // Zero when the sentence names nothing; the count can then not be below it and the text stays.
    size_t highest = 0;
    for (size_t n = 1; n < named.size(); ++n)
        if (named.test(n))
            highest = n;
    // This is the block's own count. wholeFirst replaces the text of parameter 1 but does not
    // raise the count, so a block without parameters still gets the bare sentence.
    const size_t count = cvErrorGetParameterCount(&error);
    if (found != nullptr && found->bare != nullptr && count < highest) {
        text = found->bare;
        // Worked out again for the bare sentence, else parameters named only by the longer text
        // would be taken as shown and lost. Code -157 names %1 and %2; with the single parameter
        // abc the bare sentence is used and the result ends in "the type it is used as: abc".
        named = namedIn(text);
    }
    std::string out;
    // Parameter text goes straight to the output and is not scanned again, so a %1 inside a table
    // name stays as it is.
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            out += parameter(static_cast<size_t>(p[1] - '0'));
            // Moves onto the digit, which the loop's own step then passes.
            ++p;
        } else {
            out += *p;
        }
    }
    // A text ending in a mark leaves a blank behind when that parameter is empty, as "not
    // supported: %1" does.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // Parameters the sentence does not name still tell the reader which limit, function or file it was.
    std::string rest;
    // Code -685 with the parameters a, an empty one and c gives "a limit of the engine was
    // reached: a, c".
    for (size_t n = 1; n <= count; ++n) {
        // The size test must come first because bitset::test throws for a position out of range.
        // Parameters from 10 on have no bit and are appended.
        if (n < named.size() && named.test(n))
            continue;
        const std::string p = parameter(n);
        if (!p.empty())
            rest += (rest.empty() ? "" : ", ") + p;
    }
    if (!rest.empty())
        out += ": " + rest;
    return out;
}
