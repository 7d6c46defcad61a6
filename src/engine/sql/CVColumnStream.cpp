// Column stream descriptors over the select list of a query.
#include "engine/sql/CVColumnStream.h"

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/CVUpdatableQuery.h"

namespace {

// Ties a select-list position to the base-table column behind it in two stages: the item is found
// in the root block's list, then its table leaf and column are filled in if the query may change
// it. A stage that fails leaves the later fields cleared.
CVListItem* selectList(CVStatement* statement) {
    CVRowSource* root = statement->rootPlan;
    if (root == nullptr)
        return nullptr;
    const uint8_t k = cvRowSourceKind(root->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return nullptr;
    auto* block = static_cast<CVSelectSource*>(root);
    return block->outputs != nullptr ? block->outputs : block->items;
}

// The table leaf of a base-table column the query may change, or null (with -187 posted).
CVTableSourceBase* updatableColumn(CVStatement* statement, CVListItem* item, uint16_t* column) {
    // This test comes first because the casts below are unchecked and rely on it having accepted
    // the item.
    if (!cvQueryColumnUpdatable(statement, item))
        return nullptr;
    auto* ref = static_cast<CVColumnRef*>(item->first->Underlying());
    *column = ref->column;
    return static_cast<CVTableSourceBase*>(ref->source);
}

}  // namespace

void cvColumnStreamInit(CVColumnStream* stream, CVStatement* statement, uint16_t position) {
    *stream = CVColumnStream{};
    if (position == 0 || statement == nullptr)
        return;
    CVListItem* item = selectList(statement);
    // Position 3 takes two steps; a position past the list's end leaves item null and the
    // descriptor cleared.
    for (uint16_t i = 1; item != nullptr && i < position; ++i)
        item = item->Next();
    if (item == nullptr)
        return;
    // Set before the updatability test, so an item that cannot be changed still carries its
    // expression and position.
    stream->item = item;
    stream->expression = item->first;
    stream->position = position;
    uint16_t column = 0;
    CVTableSourceBase* leaf = updatableColumn(statement, item, &column);
    if (leaf == nullptr)
        return;
    stream->source = leaf;
    stream->rowBufferOffset = leaf->rowBufferOffset;
    stream->rowBufferTable = leaf->tableNumber;
    stream->tableId = leaf->tableNumber;
    stream->columnNo = column;
    stream->columnDesc = &leaf->table->columns[column];
}
