/*
 * Maps a column's default kind to its catalog text; only the global autoincrement and constant
 * kinds add data, taken from the table's partition size and the column's stored text.
 */
#include "engine/core/schema/CVColumnDefaultText.h"

#include "engine/core/tables/CVTableDescriptor.h"

std::optional<std::string> cvColumnDefaultText(const CVTableDescriptor& t, const CVColumnDescriptor& c) {
    switch (c.defaultKind) {
        case kCVDefaultAutoincrement:
            return std::string("autoincrement");
        case kCVDefaultGlobalAutoincrement:
            return "global autoincrement " + std::to_string(t.gaPartition);
        case kCVDefaultCurrentDate:
            return std::string("current date");
        case kCVDefaultCurrentTime:
            return std::string("current time");
        case kCVDefaultCurrentTimestamp:
            return std::string("current timestamp");
        case kCVDefaultNewId:
            return std::string("newid");
        case kCVDefaultCurrentUtcTimestamp:
            return std::string("current UTC timestamp");
        case kCVDefaultConstant:
            // The cut comes before the quotes are added, so a 200-byte constant gives 126 bytes
            // plus two quotes, 128 in all.
            return "'" + c.defaultText.substr(0, 126) + "'";
        default:
            return std::nullopt;  // none, and DEFAULT NULL
    }
}
