// The descriptors of a compiled statement: the names of its select items and the describe of its host
// variables and select items into a descriptor area.
#include "engine/api/CVStmtInternal.h"

#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"

namespace cvstmt {

namespace {

bool tagMatches(const CVDescriptorArea* area) {
    return std::memcmp(area->tag, kCVDescriptorTag, 7) == 0;
}

void setItemName(CVHostItem* item, const std::string& name) {
    const size_t n = std::min<size_t>(name.size(), kCVItemNameMax);
    std::memcpy(item->name, name.data(), n);
    item->nameLength = static_cast<int16_t>(n);
}

}  // namespace

// The names of select item n: its alias, else the column name behind a plain column reference, else
// "[expr]"; with the table behind a column reference.
void selectItemNames(CVStatement* st, uint16_t n, CVColumnNames* names) {
    names->display = "[expr]";
    names->aliased = false;
    CVSelectSource* block = nullptr;
    if (st->rootPlan != nullptr) {
        uint8_t k = cvRowSourceKind(st->rootPlan->kind);
        if (k == kCVRsSelect || k == kCVRsSubquery)
            block = static_cast<CVSelectSource*>(st->rootPlan);
    }
    CVListItem* item = block != nullptr ? block->items : nullptr;
    for (uint16_t i = 1; item != nullptr && i < n; ++i)
        item = item->Next();
    for (CVListItem* a = block != nullptr ? block->aliases : nullptr;
         a != nullptr && item != nullptr && !names->aliased; a = a->Next()) {
        auto* alias = static_cast<CVNameNode*>(a->first);
        if (alias != nullptr && alias->word == item) {
            names->display.assign(alias->text, alias->textLength);
            names->aliased = true;
        }
    }
    CVExprNode* node = cvStatementSelectItem(st, n);
    CVExprNode* base = node != nullptr ? node->Underlying() : nullptr;
    // Through the temporary table of an ORDER BY, GROUP BY or DISTINCT, and the group's kept values, to the
    // expression the item was written as.
    for (int hop = 0; base != nullptr && hop < 16; ++hop) {
        if (base->kind == kCVNodeValueRef || base->kind == kCVNodeAlias) {
            CVExprNode* next = base->kind == kCVNodeValueRef ? base->Target() : base->Underlying();
            if (next == nullptr || next == base)
                break;
            base = next->Underlying();
            continue;
        }
        if (base->kind != kCVNodeColumnRef)
            break;
        auto* ref = static_cast<CVColumnRef*>(base);
        if (ref->source == nullptr || cvRowSourceKind(ref->source->kind) != kCVRsTemp)
            break;
        CVListItem* value = static_cast<CVTempTableSource*>(ref->source)->columnValues;
        for (uint16_t i = 0; value != nullptr && i < ref->column; ++i)
            value = value->Next();
        if (value == nullptr || value->first == nullptr)
            break;
        base = value->first->Underlying();
    }
    if (base != nullptr && base->kind == kCVNodeColumnRef) {
        auto* ref = static_cast<CVColumnRef*>(base);
        uint8_t k = ref->source != nullptr ? cvRowSourceKind(ref->source->kind) : 0;
        if (k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan) {
            auto* source = static_cast<CVTableSourceBase*>(ref->source);
            if (source->table != nullptr && ref->column < source->table->ColumnCount()) {
                names->baseTable = source->table->name;
                names->baseColumn = source->table->columns[ref->column].name;
                if (source->correlationName.text != nullptr && source->correlationName.length != 0)
                    names->correlation.assign(source->correlationName.text, source->correlationName.length);
                else
                    names->correlation = names->baseTable;
                if (!names->aliased)
                    names->display = names->baseColumn;
            }
        }
    }
}

// The display name of select item n, at most 30 bytes.
void selectItemName(CVStatement* st, uint16_t n, char* name) {
    CVColumnNames names;
    selectItemNames(st, n, &names);
    size_t length = std::min<size_t>(names.display.size(), 30);
    std::memcpy(name, names.display.data(), length);
    name[length] = '\0';
}

// Describes a compiled statement into area (cvStmtDescribe's statement half).
void describeStatement(CVStatement* st, CVDescriptorArea* area, int flags) {
    if (!tagMatches(area))
        return cvSetError(kCVErrBadHostVariable);
    const size_t room = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(area->allocated, 0)), area->items.size());
    if ((flags & kCVDescribeInputs) != 0) {
        size_t count = 0;
        for (CVHostVariable* v = st->hostVariables; v != nullptr; v = v->nextHostVariable, ++count) {
            if (count >= room)
                continue;
            CVHostItem& item = area->items[count];
            CVExprNode* typed = v->bound != nullptr ? static_cast<CVExprNode*>(v->bound) : v;
            item.type = typed->type;
            item.length = static_cast<int16_t>(typed->length);
            setItemName(&item, "?");
        }
        area->used = static_cast<int16_t>(count);
    }
    if ((flags & kCVDescribeSelect) != 0) {
        const uint16_t count = st->kind == kCVStmtQuery ? cvStatementSelectItemCount(st) : 0;
        for (uint16_t c = 1; c <= count && c <= room; ++c) {
            CVHostItem& item = area->items[c - 1];
            CVExprNode* node = cvStatementSelectItem(st, c);
            item.type = node != nullptr ? node->type : 0;
            item.length = node != nullptr ? static_cast<int16_t>(node->length) : 0;
            CVColumnNames names;
            selectItemNames(st, c, &names);
            setItemName(&item, names.display);
        }
        area->used = static_cast<int16_t>(count);
    }
}

}  // namespace cvstmt
