// The column stream descriptor: lets the programming interface read or write one select-list column piece
// by piece (long values) by tying the select item to its base table row and column when the column can be
// changed. The caller owns the descriptor; it is valid while the statement's cursor stands on its row.
#pragma once

#include <cstdint>

struct CVStatement;
struct CVColumnDescriptor;
class CVExprNode;
class CVListItem;
class CVRowSource;

struct CVColumnStream {
    CVRowSource* source = nullptr;  // the base column's table leaf, or null
    uint32_t rowBufferOffset = 0;   // the leaf's row buffer in the cursor's storage
    uint32_t rowBufferTable = 0;    // the table number the row buffer holds rows of
    const CVColumnDescriptor* columnDesc = nullptr;
    CVExprNode* expression = nullptr;
    CVListItem* item = nullptr;
    uint16_t columnNo = 0;
    uint16_t tableId = 0xFFFF;  // 65535: the column cannot be changed
    uint16_t position = 0;      // 1-based select position, 0 for none
};

// Clears the descriptor; for a position > 0 takes that select item and, when it is a column of a base table
// that the query may change (update mode), fills source, row buffer, table, column number and descriptor.
// Otherwise the descriptor keeps tableId 65535 and -187 is posted for an item that cannot be changed.
void cvColumnStreamInit(CVColumnStream* stream, CVStatement* statement, uint16_t position);
