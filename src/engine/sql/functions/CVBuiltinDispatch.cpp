// The id table of the function bodies and the evaluator's entry into them.
#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/sql/functions/CVFnSupport.h"
#include "engine/sql/functions/CVSpatial.h"

namespace {

// Maps numeric function ids to function bodies and runs them. Control enters through
// cvCallBuiltin, which looks the id up with cvBuiltinBody, and that reads the one constant Table
// behind table(). The table does not change after construction, so lookups need no particular
// order of calls. An id with no body, inside or beyond the range, comes back as null, and
// cvCallBuiltin turns it into a posted error. This bound is one past the highest id, 149, and has
// to grow with a new one.
constexpr unsigned kFunctionIds = 150;

struct Table {
    // The empty braces make each slot null before the constructor fills in the bodies. Ids it
    // skips, such as 6 or 11 to 13, stay null, and cvCallBuiltin relies on that to recognise an id
    // without a body.
    CVBuiltinBody bodies[kFunctionIds] = {};

    // The using-directive is confined to this constructor, so short names such as Date, Left or
    // Second do not spread to the rest of the file.
    constexpr Table() {
        using namespace cvfn;
        // Ids 0 to 4 share one body, which is not told the id it runs under: it sees just the
        // result holder and the arguments.
        for (unsigned id = 0; id <= 4; ++id)
            bodies[id] = Abs;
        bodies[5] = Acos;
        bodies[7] = Ascii;
        bodies[8] = Asin;
        bodies[9] = Atan;
        bodies[10] = Atan2;
        bodies[14] = ByteSubstrBinary;
        bodies[15] = ByteSubstrVarchar;
        bodies[16] = Ceiling;
        bodies[17] = Char;
        // Ids 18 and 20 share a body, as do 19 and 21, so a change to either body shows under two
        // ids.
        bodies[18] = CharLength;
        bodies[19] = ByteCount;
        bodies[20] = CharLength;
        bodies[21] = ByteCount;
        bodies[22] = Charindex;
        bodies[24] = Convert;
        bodies[25] = Cos;
        bodies[26] = Cot;
        bodies[28] = CountUploadRows;
        bodies[29] = Date;
        bodies[30] = Dateadd;
        bodies[31] = Datediff;
        bodies[32] = Dateformat;
        bodies[33] = Datename;
        bodies[34] = Datepart;
        bodies[35] = Datetime;
        bodies[36] = Day;
        bodies[37] = Dayname;
        bodies[38] = DaysOf;
        bodies[39] = DaysAdd;
        bodies[40] = DaysBetween;
        bodies[41] = DbProperty;
        bodies[42] = Degrees;
        bodies[43] = Difference;
        bodies[44] = Dow;
        bodies[45] = Exp;
        bodies[46] = Explanation;
        bodies[47] = Floor;
        bodies[48] = Now;
        bodies[50] = Hextoint;
        bodies[51] = Hour;
        bodies[52] = HoursOf;
        bodies[53] = HoursAdd;
        bodies[54] = HoursBetween;
        bodies[56] = Insertstr;
        bodies[57] = Inttohex32;
        bodies[58] = Inttohex64;
        bodies[59] = Isdate;
        bodies[60] = Lower;
        bodies[61] = Left;
        bodies[64] = Locate;
        bodies[65] = Log;
        bodies[66] = Log10;
        bodies[67] = Ltrim;
        bodies[70] = Minute;
        bodies[71] = MinutesOf;
        bodies[72] = MinutesAdd;
        bodies[73] = MinutesBetween;
        bodies[74] = ServerNotification;
        bodies[75] = ModInteger;
        bodies[76] = ModInteger;
        bodies[77] = ModNumeric;
        bodies[78] = Month;
        bodies[79] = Monthname;
        bodies[80] = MonthsOf;
        bodies[81] = MonthsAdd;
        bodies[82] = MonthsBetween;
        bodies[83] = Newid;
        bodies[84] = NowUtc;
        bodies[86] = Patindex;
        bodies[88] = Power;
        bodies[89] = Quarter;
        bodies[90] = Radians;
        bodies[91] = Repeat;
        bodies[92] = Replace;
        bodies[93] = Right;
        bodies[94] = RoundDouble;
        bodies[95] = RoundNumeric;
        bodies[96] = Rtrim;
        bodies[97] = Second;
        bodies[98] = SecondsOf;
        bodies[99] = SecondsAdd;
        bodies[100] = SecondsBetween;
        bodies[101] = SignDouble;
        bodies[102] = SignInteger;
        bodies[103] = SignNumeric;
        bodies[104] = Similar;
        bodies[105] = Sin;
        bodies[106] = Soundex;
        bodies[107] = Space;
        bodies[108] = Sqrt;
        bodies[109] = StAsbinary;
        bodies[110] = StAsexttext;
        bodies[111] = StAstext;
        bodies[112] = StDistance;
        bodies[113] = StEquals;
        bodies[114] = StIntersectsrect;
        bodies[115] = StPoint;
        bodies[116] = StPointfromexttext;
        bodies[117] = StPointfromtext;
        bodies[118] = StPointfromwkb;
        bodies[119] = StSrid;
        bodies[120] = StX;
        bodies[121] = StY;
        bodies[122] = Str;
        bodies[124] = Strtouuid;
        bodies[125] = Stuff;
        bodies[126] = Substr;
        bodies[128] = SwitchoffsetText;
        bodies[129] = SwitchoffsetMinutes;
        bodies[130] = SyncProfileOptionValue;
        bodies[131] = SyncProfileParm;
        bodies[132] = Tan;
        bodies[133] = TodatetimeoffsetText;
        bodies[134] = TodatetimeoffsetMinutes;
        bodies[135] = Today;
        bodies[136] = Trim;
        bodies[137] = TruncateDouble;
        bodies[138] = TruncateNumeric;
        bodies[139] = Upper;
        bodies[140] = Qkevent;
        bodies[141] = Qkfunc;
        bodies[142] = Uuidtostr;
        bodies[143] = WeeksOf;
        bodies[144] = WeeksAdd;
        bodies[145] = WeeksBetween;
        bodies[146] = Year;
        bodies[147] = YearsAdd;
        bodies[148] = YearsBetween;
        bodies[149] = Ymd;
    }
};

const Table& table() {
    // One instance serves the whole process; callers get a reference, so the 150 pointers are not
    // copied per lookup.
    static const Table t;
    return t;
}

}  // namespace

CVBuiltinBody cvBuiltinBody(unsigned functionId) {
    // The id is unsigned, so this single comparison also rejects a negative number converted to
    // it. 149 is the last id that reads the array; 150 gives null.
    return functionId < kFunctionIds ? table().bodies[functionId] : nullptr;
}

// The body's answer is passed on as it stands, without a look at posted errors. A caller that must
// tell an error from a plain NULL compares the error count around the call, as
// cvBuiltinScalarEntry does. NULL arguments are not filtered here either.
int cvCallBuiltin(unsigned functionId, CVValue* result, const CVFnArgs& args) {
    CVBuiltinBody body = cvBuiltinBody(functionId);
    // The result holder stays unwritten on this path, so the caller has to go by the return value.
    if (body == nullptr) {
        cvSetError(kCVErrNotAvailable);
        return kCVFnNoResult;
    }
    return body(result, args);
}
