// The text of a compiled statement's plan: one line per top-level operator tree, from the print formats of
// the operator kinds ("scan%f(%l)", "join%f[%d,%d]" ...). The text goes into a caller's buffer of limited
// size; the result is always the full length the text needs, NUL included, so a caller can size a buffer by
// asking twice. Table names come from the current database (engine mutex held).
#pragma once

#include <cstdint>

class CVRowSource;

// The print format of an operator kind (0-16), or null.
const char* cvPlanFormat(uint8_t kind);

// Writes the plan of the root operator and of each sub-query block chained from it (nextSubquery), separated
// by "\n  "; "<empty>" without a root or with a root that has no input. buffer may be null (then only the
// length is computed); at most size bytes are written, NUL included. Returns the length the whole text needs
// including the NUL.
uint16_t cvPlanToText(CVRowSource* root, char* buffer, uint16_t size);
