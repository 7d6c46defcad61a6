// Internal to the query library: the error codes, names and helpers that the statement builder's files
// (ZYRStatementBuilderRBS, -Conditions and -Search) share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer::statement_builder {

// Error codes.
inline constexpr int32_t kUndefinedAlias = 21045;
inline constexpr int32_t kUnsupported = 21999;

// The attribute that tests whether an entity has log records.
inline constexpr std::u16string_view kHasLogRecords = u"hasLogRecords";

// The text as the one argument of an exception.
inline ZYRBaseException::Arguments argument(const std::u16string& text) {
    return ZYRBaseException::Arguments{platform::box(text)};
}

[[noreturn]] inline void throwUndefinedAlias(const std::u16string& alias) {
    throw ZYRPersistenceException(kUndefinedAlias, u"undefined alias: " + alias, argument(alias));
}

// Whether the select item is the named aggregate (case ignored).
inline bool isAggregateNamed(const ZYRSelectItem& item, std::u16string_view name) {
    return item.aggregate() && query_text::equalsIgnoringCase(*item.aggregate(), name);
}

}  // namespace objectlayer::statement_builder
