// Text, byte and hexadecimal functions. Positions and lengths count characters of the database character set
// unless the function is a byte function; every result is cut at the call's declared length.
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVNumbers.h"
#include "engine/core/CVPattern.h"
#include "engine/core/values/CVUuid.h"
#include "engine/sql/functions/CVFnSupport.h"

namespace cvfn {
namespace {

// Copies up to n characters from the source cursor; stops when the result is full.
void copyChars(Out& out, CVTextCursor& source, int64_t n) {
    CVChar ch;
    for (int64_t i = 0; i < n && source.GetChar(&ch); ++i)
        if (!out.Char(ch))
            return;
}
void copyRest(Out& out, CVTextCursor& source) {
    copyChars(out, source, INT64_MAX);
}

// Cursor advanced past its leading whitespace.
size_t leadingSpaceBytes(const CVFnArgs& a) {
    CVTextCursor c = In(a, 0);
    c.SkipSpaces();
    return c.offset;
}
// Byte length up to and including the last character that is not whitespace.
size_t trailingEnd(const CVFnArgs& a, size_t from) {
    CVTextCursor c = In(a, 0);
    c.SkipBytes(from);
    size_t end = from;
    CVChar ch;
    while (c.GetChar(&ch))
        if (!ch.IsSpace())
            end = c.offset;
    return end;
}

int bytesResult(CVValue* r, const uint8_t* p, size_t n) {
    Out out(r);
    out.Bytes(p, n);
    return out.Done();
}

// Text bytes cut at the last whole character that fits.
int textResult(CVValue* r, const uint8_t* p, size_t n) {
    Out out(r);
    out.Text(reinterpret_cast<const char*>(p), n);
    return out.Done();
}

int mapCase(CVValue* r, const CVFnArgs& a, bool upper) {
    Out out(r);
    CVTextCursor c = In(a, 0);
    CVChar ch;
    while (c.GetChar(&ch)) {
        if (upper)
            ch.ToUpper();
        else
            ch.ToLower();
        if (!out.Char(ch))
            break;
    }
    return out.Done();
}

int locate(CVValue* r, CVTextCursor t, CVTextCursor s, int64_t start) {
    size_t skip = 0, margin = 0;
    if (start >= 1)
        skip = static_cast<size_t>(start - 1);
    else if (start < 0)
        margin = static_cast<size_t>(-start);
    return PutInt(r, static_cast<int64_t>(cvTextLocate(&t, &s, skip, margin)));
}

// Byte range [begin, begin + count) of a byte substring over length bytes.
void byteRange(int64_t length, int64_t start, int64_t count, bool varcharRules, int64_t* begin, int64_t* take) {
    *begin = 0;
    *take = 0;
    if (count == 0)
        return;
    if (varcharRules && start == 0)
        start = count < 0 ? -1 : 1;
    int64_t b = start >= 1 ? start - 1 : (start == 0 ? 0 : length + start);
    int64_t n = count;
    if (count < 0) {
        n = -count;
        b = b - n + 1;  // the -count bytes ending at start
    }
    if (b < 0) {
        n += b;
        b = 0;
    }
    if (n <= 0 || b >= length)
        return;
    if (n > length - b)
        n = length - b;
    *begin = b;
    *take = n;
}

int byteSubstr(CVValue* r, const CVFnArgs& a, bool varcharRules) {
    int64_t length = static_cast<int64_t>(Bytes(a, 0));
    int64_t start = a.count > 1 ? Int(a[1]) : 1;
    int64_t count = a.count > 2 ? Int(a[2]) : length;
    int64_t begin, take;
    byteRange(length, start, count, varcharRules, &begin, &take);
    return bytesResult(r, Data(a, 0) + begin, static_cast<size_t>(take));
}

int hex(CVValue* r, uint64_t value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    char text[16];
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 15];
    Out out(r);
    out.Bytes(text, static_cast<size_t>(digits));
    return out.Done();
}

}  // namespace

int Ascii(CVValue* r, const CVFnArgs& a) {
    CVTextCursor c = In(a, 0);
    CVChar ch;
    if (!c.GetChar(&ch) || c.offset != 1)
        return kCVFnNoResult;
    return PutInt(r, c.base[0]);
}

int Char(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[0]);
    if (n < 0 || n > 255)
        return kCVFnNoResult;
    CVChar ch;
    ch.SetCodePoint(static_cast<uint32_t>(n));
    Out out(r);
    out.Char(ch);
    return out.Done();
}

// Characters of a varchar or a long varchar (read whole, as the other text bodies read it); the binary
// overloads count bytes (ByteCount).
int CharLength(CVValue* r, const CVFnArgs& a) {
    CVTextCursor c = In(a, 0);
    return PutInt(r, static_cast<int64_t>(c.CharCount()));
}

int ByteCount(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, static_cast<int64_t>(a[0].ByteLength()));
}

int Charindex(CVValue* r, const CVFnArgs& a) {
    return locate(r, In(a, 1), In(a, 0), 0);
}

int Locate(CVValue* r, const CVFnArgs& a) {
    return locate(r, In(a, 0), In(a, 1), a.count > 2 && !a.IsNull(2) ? Int(a[2]) : 0);
}

int Insertstr(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[0]);
    CVTextCursor s = In(a, 1), t = In(a, 2);
    Out out(r);
    copyChars(out, s, n < 0 ? 0 : n);
    copyRest(out, t);
    copyRest(out, s);
    return out.Done();
}

int Lower(CVValue* r, const CVFnArgs& a) {
    return mapCase(r, a, false);
}
int Upper(CVValue* r, const CVFnArgs& a) {
    return mapCase(r, a, true);
}

int Left(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[1]);
    CVTextCursor s = In(a, 0);
    Out out(r);
    if (n >= 1)
        copyChars(out, s, n);
    return out.Done();
}

int Right(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[1]);
    CVTextCursor s = In(a, 0);
    Out out(r);
    if (n >= 1) {
        int64_t total = static_cast<int64_t>(s.CharCount());
        if (total > n)
            s.SkipChars(static_cast<size_t>(total - n));
        copyRest(out, s);
    }
    return out.Done();
}

int Ltrim(CVValue* r, const CVFnArgs& a) {
    size_t from = leadingSpaceBytes(a);
    return textResult(r, Data(a, 0) + from, Bytes(a, 0) - from);
}
int Rtrim(CVValue* r, const CVFnArgs& a) {
    return textResult(r, Data(a, 0), trailingEnd(a, 0));
}
int Trim(CVValue* r, const CVFnArgs& a) {
    size_t from = leadingSpaceBytes(a);
    return textResult(r, Data(a, 0) + from, trailingEnd(a, from) - from);
}

int Repeat(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[1]);
    Out out(r);
    const char* s = reinterpret_cast<const char*>(Data(a, 0));
    size_t length = Bytes(a, 0);
    // Stops once the declared length is reached, whatever n asks for.
    for (int64_t i = 0; i < n && length != 0 && out.Room() >= length; ++i)
        out.Bytes(s, length);
    if (n >= 1 && length != 0 && out.Room() != 0 && out.Room() < length)
        out.Text(s, length);
    return out.Done();
}

// One pass from left to right: at each character the search is tried (collation compare, as locate does);
// a match is replaced and skipped whole, so occurrences never overlap. Ends once the result is full.
int Replace(CVValue* r, const CVFnArgs& a) {
    CVTextCursor s = In(a, 0), search = In(a, 1);
    Out out(r);
    if (search.CharCount() == 0) {
        copyRest(out, s);
        return out.Done();
    }
    CVChar first;
    search.GetChar(&first);
    CVChar ch;
    while (out.Room() != 0 && s.GetChar(&ch)) {
        if (ch.Compare(first) == 0) {
            CVTextCursor t = s, f = search;
            CVChar x, y;
            bool match = true;
            while (match && f.GetChar(&y))
                match = t.GetChar(&x) && x.Compare(y) == 0;
            if (match) {
                CVTextCursor with = In(a, 2);
                copyRest(out, with);
                s = t;
                continue;
            }
        }
        if (!out.Char(ch))
            break;
    }
    return out.Done();
}

int Space(CVValue* r, const CVFnArgs& a) {
    int64_t n = Int(a[0]);
    Out out(r);
    size_t k = n < 1 ? 0 : (static_cast<uint64_t>(n) < out.Room() ? static_cast<size_t>(n) : out.Room());
    std::memset(out.c.position, ' ', k);
    out.c.position += k;
    out.c.offset += k;
    return out.Done();
}

int Stuff(CVValue* r, const CVFnArgs& a) {
    if (a.IsNull(0) || a.IsNull(1) || a.IsNull(2))
        return kCVFnNoResult;
    int64_t start = Int(a[1]), count = Int(a[2]);
    if (start < 1 || count < 0 || start - 1 > static_cast<int64_t>(Bytes(a, 0)))
        return kCVFnNoResult;
    CVTextCursor s = In(a, 0);
    Out out(r);
    copyChars(out, s, start - 1);
    if (!a.IsNull(3)) {
        CVTextCursor t = In(a, 3);
        copyRest(out, t);
    }
    s.SkipChars(static_cast<size_t>(count));
    copyRest(out, s);
    return out.Done();
}

int Substr(CVValue* r, const CVFnArgs& a) {
    int64_t start = Int(a[1]);
    int64_t count = a.count > 2 && !a.IsNull(2) ? Int(a[2]) : 65535;
    if (start < 1) {
        count = start + count - 1 > 0 ? start + count - 1 : 0;
        start = 1;
    }
    Out out(r);
    if (count < 0) {
        cvSetErrorInt(kCVErrOutOfRange, static_cast<int>(count));
        return out.Done();
    }
    CVTextCursor s = In(a, 0);
    s.SkipChars(static_cast<size_t>(start - 1));
    copyChars(out, s, count);
    return out.Done();
}

int ByteSubstrBinary(CVValue* r, const CVFnArgs& a) {
    return byteSubstr(r, a, false);
}
int ByteSubstrVarchar(CVValue* r, const CVFnArgs& a) {
    return byteSubstr(r, a, true);
}

int Hextoint(CVValue* r, const CVFnArgs& a) {
    CVTextCursor c = In(a[0]);
    int64_t value = 0;
    if (Bytes(a[0]) == 0 || c.ParseInteger(&value, 16) != 1) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    return PutInt(r, static_cast<int32_t>(static_cast<uint32_t>(value)));
}

int Inttohex32(CVValue* r, const CVFnArgs& a) {
    return hex(r, static_cast<uint32_t>(Int(a[0])), 8);
}
int Inttohex64(CVValue* r, const CVFnArgs& a) {
    uint64_t v = a[0].Type() == kCVUnsignedBigint ? a[0].GetUnsignedBigint() : static_cast<uint64_t>(Int(a[0]));
    return hex(r, v, 16);
}

int Newid(CVValue* r, const CVFnArgs&) {
    return cvUuidGenerate(r->data) ? kCVFnResult : kCVFnNoResult;
}
int Strtouuid(CVValue* r, const CVFnArgs& a) {
    return cvUuidFromText(16, r->data, a[0].data) == 0 ? kCVFnResult : kCVFnNoResult;
}
int Uuidtostr(CVValue* r, const CVFnArgs& a) {
    return cvUuidToText(r->size, r->data, a[0].data) == 0 ? kCVFnResult : kCVFnNoResult;
}

// The synchronisation client's routine with "stream=" and the second argument, the first, and the third.
int ServerNotification(CVValue* r, const CVFnArgs& a) {
    CVServerNotificationFn routine = cvEngineGlobals().serverNotification;
    if (routine == nullptr) {
        cvSetError(kCVErrSyncNotEnabled);
        return kCVFnNoResult;
    }
    size_t lengths[3] = {Bytes(a[0]), Bytes(a[1]), a.IsNull(2) ? 0 : Bytes(a[2])};
    size_t need = 7 + lengths[1] + 1 + lengths[0] + 1 + lengths[2] + 1;
    auto* block = static_cast<char*>(cvAllocChecked(need, 0));
    if (block == nullptr)
        return kCVFnNoResult;
    char* parameter = block;
    std::memcpy(parameter, "stream=", 7);
    std::memcpy(parameter + 7, cvCountedBytes(a[1].data), lengths[1]);
    parameter[7 + lengths[1]] = '\0';
    char* first = parameter + 7 + lengths[1] + 1;
    std::memcpy(first, cvCountedBytes(a[0].data), lengths[0]);
    first[lengths[0]] = '\0';
    char* third = nullptr;
    if (!a.IsNull(2)) {
        third = first + lengths[0] + 1;
        std::memcpy(third, cvCountedBytes(a[2].data), lengths[2]);
        third[lengths[2]] = '\0';
    }
    uint32_t length = r->size;
    int produced = routine(parameter, first, third, reinterpret_cast<char*>(r->data + 2), &length);
    cvFree(block, 0);
    if (produced == 0)
        return kCVFnNoResult;
    cvCountedSetLength(r->data, static_cast<uint16_t>(length < r->size ? length : r->size));
    return kCVFnResult;
}

}  // namespace cvfn
