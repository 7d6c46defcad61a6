// The conversion error reporters shared by every value operation. Each posts into the current request
// (engine mutex held) and returns; parameter type names come from the type-name table ("?" above 29).
// The storage error reporter is the core's cvReportStorageError (engine/core/CVErrorPost.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/CVError.h"
#include "engine/core/values/CVValueTypes.h"

struct CVValue;

// True when the current request already holds an error (sqlcode below 0).
[[nodiscard]] bool cvValueErrorPending();

// -157: source type name, target type name.
void cvReportCannotConvert(unsigned target, unsigned sourceType);
// -157: the value's text (first 50 bytes) and the target name; the two type names when the target is
// varchar or the value is binary.
void cvReportValueNotConvertible(unsigned target, const CVValue& value);
// -157 as cvReportValueNotConvertible for a reference of sourceType over the counted string.
void cvReportTextNotConvertible(unsigned target, unsigned sourceType, const uint8_t* counted);
// -157: the bytes as text (first 50), the target type name.
void cvReportBytesNotConvertible(unsigned target, const char* bytes, size_t length);
// -157: the source type name, "varchar".
void cvReportNotConvertibleToText(unsigned sourceType);
// -157: the text, "varchar".
void cvReportTextNotVarchar(const char* text, size_t length);
// -158: the value's text (first 50 bytes).
void cvReportValueOverflow(const CVValue& value);
// -158: the NUMERIC's text at the database's precision and scale options, at most 50 bytes.
void cvReportNumericOverflow(const CVNumeric& value);
// -158: the text of the value of that type at data; with no data the type name.
void cvReportTypedOverflow(unsigned type, const void* data);
void cvReportDivisionByZero();
// -735 without parameters.
void cvReportInvalidArgument();
void cvReportOutOfMemory();
// -143: the column as an integer.
void cvReportColumnNotFound(int column);
