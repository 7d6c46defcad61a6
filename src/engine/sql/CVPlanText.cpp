// Plan text: the printer walks an operator's format and prints its inputs recursively.
#include "engine/sql/CVPlanText.h"

#include <cstdio>
#include <cstring>

#include "engine/core/db/CVDatabase.h"
#include "engine/sql/CVRowSource.h"

namespace {

// Indexed directly by operator kind, so the order of the entries must follow the kind values, and
// a new kind needs its entry at its own number. The directives are this printer's own, not those
// of printf: %d prints the next input, %v the branches of a union, %l the table and %f the row
// count.
constexpr const char* kFormats[] = {
    "%d",
    "keyset%f[%d]",
    "scan%f(%l)",
    "dummy%f",
    "index-scan%f(%l)",
    "like-scan%f(%l)",
    "filter%f[%d]",
    "join%f[%d,%d]",
    "lojoin%f[%d,%d]",
    "rowlimit%f[%d]",
    "temp%f[%d]",
    "union-all%f[%v]",
    "group-single%f[%d]",
    "group-by%f[%d]",
    "count%f(*)",
    "distinct%f[%d]",
    "sub-query%f[%d]",
};

// Where the text goes: `left` counts down for every character, past zero too, so that the full length is
// known at the end; nothing is written once only the NUL still fits.
struct Out {
    char* next;
    uint16_t size;
    uint16_t left;
    uint32_t written = 0;

    void Put(char c) {
        // The +1 reserves the byte for the NUL. With size 4, characters are stored while written
        // is 0, 1 and 2; the fourth fails 3 + 1 < 4. With size 0 nothing is stored.
        if (next != nullptr && written + 1 < size) {
            *next++ = c;
            ++written;
        }
        // Counts down outside the test, so characters that were not stored still add to the
        // length.
        left = static_cast<uint16_t>(left - 1);
    }
    void Put(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i)
            Put(text[i]);
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
};

// Prefers the name in the resolved table descriptor; without one it prints the name held by the
// operator with its explicit length, or a single "?" when there is no text.
void writeTable(Out* out, const CVTableSourceBase* source) {
    const CVTableDescriptor* table = source->ResolvedTable();
    if (table != nullptr)
        out->Put(table->name.c_str());
    else
        out->Put(source->tableName.text != nullptr ? source->tableName.text : "?",
                 source->tableName.text != nullptr ? source->tableName.length : 1);
    const uint8_t k = cvRowSourceKind(source->kind);
    // A plain scan names its index only when scanOrder is 0. The bounds test in the next condition
    // keeps an index number outside the table's list from being used as a subscript.
    const bool byIndex = k == kCVRsIndexScan || k == kCVRsLikeScan || (k == kCVRsScan && source->scanOrder == 0);
    if (byIndex && table != nullptr && source->indexNumber < table->IndexCount()) {
        out->Put(',');
        out->Put(table->indexes[source->indexNumber].name.c_str());
    }
}

// Walks the format once and calls itself for each input. A join that returned 5 rows, over scans
// of a and b without index names, gives "join:5[scan(a),scan(b)]". A null operator or a kind
// without a format prints as "?", so a partly built tree can still be printed.
void writeOperator(Out* out, CVRowSource* source) {
    if (source == nullptr) {
        out->Put('?');
        return;
    }
    const uint8_t k = cvRowSourceKind(source->kind);
    const char* format = cvPlanFormat(k);
    if (format == nullptr) {
        out->Put('?');
        return;
    }
    // The inputs in print order.
    CVRowSource* inputs[2] = {};
    int inputCount = 0;
    // The kind decides which class the pointer is cast to, so a kind may be listed only under the
    // class that really holds its inputs. Kinds that are not listed have no inputs, and a %d in
    // their format prints nothing.
    switch (k) {
        case kCVRsSelect:
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsSubquery:
            inputs[inputCount++] = static_cast<CVSingleInputSource*>(source)->input;
            break;
        case kCVRsTemp:
            inputs[inputCount++] = static_cast<CVTempTableSource*>(source)->input;
            break;
        case kCVRsJoin:
        case kCVRsOuterJoin:
            inputs[inputCount++] = static_cast<CVJoinSource*>(source)->left;
            inputs[inputCount++] = static_cast<CVJoinSource*>(source)->right;
            break;
        default:
            break;
    }
    int nextInput = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out->Put(*p);
            continue;
        }
        const char directive = *++p;
        // A format ending in a lone % stops here; otherwise the loop's ++p would step past the
        // NUL.
        if (directive == '\0')
            break;
        switch (directive) {
            case 'd':
                if (nextInput < inputCount) {
                    // A join's inner input read through a keyed copy (CVKeyedJoin.h).
                    const bool keyed = nextInput == 1 && (k == kCVRsJoin || k == kCVRsOuterJoin) &&
                                       static_cast<CVJoinSource*>(source)->keyed != nullptr;
                    if (keyed)
                        out->Put("keyed[");
                    writeOperator(out, inputs[nextInput++]);
                    if (keyed)
                        out->Put(']');
                }
                break;
            case 'v':
                // The kind is tested before the cast, because only a union has the branches array.
                if (k == kCVRsUnionAll) {
                    auto* u = static_cast<CVUnionAllSource*>(source);
                    for (uint16_t i = 0; i < u->branchCount; ++i) {
                        if (i > 0)
                            out->Put(',');
                        writeOperator(out, u->branches[i]);
                    }
                }
                break;
            case 'l':
                if (k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan)
                    writeTable(out, static_cast<CVTableSourceBase*>(source));
                if (k == kCVRsScan && static_cast<CVTableSourceBase*>(source)->orBranches != nullptr) {
                    // The rows of an OR's branches, each an index range: "scan(t by a | b)".
                    auto* leaf = static_cast<CVTableSourceBase*>(source);
                    out->Put(" by ");
                    for (uint16_t i = 0; i < leaf->orBranchCount; ++i) {
                        if (i > 0)
                            out->Put(" | ");
                        // Each branch is printed as a whole operator with its own format, so an
                        // index-scan branch appears as "index-scan(t,a)".
                        writeOperator(out, leaf->orBranches[i]);
                    }
                }
                break;
            case 'f':
                // A count of 0 prints nothing, so a plan that has returned no rows shows only its
                // structure.
                if (source->rowsReturned != 0) {
                    char number[16];
                    // The colon, at most ten digits of a 32-bit number and the NUL take 12 bytes,
                    // so the 16-byte buffer cannot truncate and n is the true length.
                    int n = std::snprintf(number, sizeof number, ":%u", static_cast<unsigned>(source->rowsReturned));
                    out->Put(number, static_cast<size_t>(n));
                }
                break;
            default:
                out->Put('?');
                break;
        }
    }
}

bool isBlock(const CVRowSource* source) {
    const uint8_t k = cvRowSourceKind(source->kind);
    return k == kCVRsSelect || k == kCVRsSubquery;
}

}  // namespace

const char* cvPlanFormat(uint8_t kind) {
    return kind < sizeof kFormats / sizeof kFormats[0] ? kFormats[kind] : nullptr;
}

uint16_t cvPlanToText(CVRowSource* root, char* buffer, uint16_t size) {
    // Without a buffer the size serves only as the starting point of the countdown.
    if (buffer == nullptr)
        size = 0xFFFF;
    Out out{buffer, size, size};
    // The order of the tests matters: isBlock reads the root, and the cast to a single-input
    // operator holds only once isBlock is true.
    if (root == nullptr || (isBlock(root) && static_cast<CVSingleInputSource*>(root)->input == nullptr)) {
        out.Put("<empty>");
    } else {
        writeOperator(&out, root);
        if (isBlock(root)) {
            // The chain is followed from the root only, not inside writeOperator, so a block
            // nested in the tree does not bring its own chain along.
            for (CVSelectSource* s = static_cast<CVSelectSource*>(root)->nextSubquery; s != nullptr;
                 s = s->nextSubquery) {
                out.Put("\n  ");
                writeOperator(&out, s);
            }
        }
    }
    if (buffer != nullptr && size > 0)
        *out.next = '\0';
    // The 16-bit wrap of left cancels out here. With size 10 and 12 characters, left ends at
    // 65534, and 10 - 65534 + 1 cut to 16 bits is 13: the 12 characters and the NUL.
    return static_cast<uint16_t>(size - out.left + 1);
}
