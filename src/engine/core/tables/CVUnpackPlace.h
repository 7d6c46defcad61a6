// Where a walk of a row image stopped, apart from the image's readers: the row buffer keeps one between two reads
// of a record, and its header is read by code that cannot take the readers' names (Qt's keywords among them).
#pragma once

#include <cstdint>

// Where a walk of a row image stopped: the next storage position, the image offset of its value and the index of
// its bit in the bit vector. Position 0 is the row's start.
struct CVUnpackPlace {
    uint16_t position = 0;
    uint32_t offset = 0;
    uint32_t bit = 0;
};
