// A table descriptor from plain lists of columns and indexes, for engine tests at any layer. Any column
// spec with name/type/size/nullable and any index spec with keys/flags/hashSize/name will do.
#pragma once

#include <memory>
#include <string>

#include "engine/core/tables/CVTableDescriptor.h"

template <typename Columns, typename Indexes>
std::unique_ptr<CVTableDescriptor> kitTableDescriptor(const std::string& name, const Columns& columns,
                                                      const Indexes& indexes) {
    auto t = std::make_unique<CVTableDescriptor>();
    t->name = name;
    uint16_t id = 1;
    for (const auto& c : columns) {
        CVColumnDescriptor d;
        d.id = id++;
        d.name = c.name;
        d.type = static_cast<uint8_t>(c.type | (c.nullable ? kCVColNullable : 0));
        d.size = c.size;
        t->columns.push_back(d);
    }
    uint16_t number = 0;
    for (const auto& x : indexes) {
        CVIndexDescriptor d;
        d.number = number++;
        d.keys = x.keys;
        d.flags = x.flags;
        d.hashSize = x.hashSize;
        d.name = x.name;
        t->indexes.push_back(d);
    }
    return t;
}
