// Type promotion: which SQL type widens to which without loss, the common type of two expressions and the
// length it needs, NUMERIC precision of a type and the display width of its text form.
//
// Pure functions over type codes, except where a statement is given: those read the current database's
// options (precision, scale, date formats) and leave through the statement's error exit (-134 long types,
// -157 no NUMERIC form) at the position given. Compile thread only, under the engine mutex.
#pragma once

#include <cstdint>

struct CVStatement;
class CVExprNode;

// True when source widens to target (a type widens to itself and to 0, the type of the NULL literal).
bool cvTypeWidensTo(unsigned target, unsigned source);
// a widens to x and b to y, or b to x and a to y.
bool cvTypesStraddle(unsigned a, unsigned b, unsigned x, unsigned y);
// The single type that can hold the values of both.
unsigned cvCommonType(unsigned a, unsigned b);
// The common type and, through outLength, its length (NUMERIC precision | scale << 8).
unsigned cvCommonTypeAndLength(CVStatement* statement, unsigned a, unsigned b, uint16_t lengthA, uint16_t lengthB,
                               uint16_t* outLength, uint16_t position);

// NUMERIC precision | scale << 8 cut to the database maximums (options "precision" and "scale").
uint16_t cvFitNumeric(uint16_t precisionScale);
// Precision and scale that hold values of both, fitted.
uint16_t cvNumericUnionPrecision(uint16_t a, uint16_t b);
// Precision | scale << 8 a NUMERIC needs to hold values of the type.
uint16_t cvNumericPrecisionOf(CVStatement* statement, unsigned type, uint16_t length, uint16_t position);
// Length of the text form of a value of the type.
uint16_t cvDisplayWidth(CVStatement* statement, unsigned type, uint16_t length, uint16_t position);
uint16_t cvDisplayWidthOf(CVStatement* statement, const CVExprNode* node);
void cvCopyTypeAndLength(const CVExprNode* from, CVExprNode* to);

// Length a node gets when it is given the type without an explicit one (NUMERIC: precision 30, scale 6).
uint16_t cvDefaultLength(unsigned type);

// The declared length of a long varchar or long binary: its values may be of any length.
constexpr uint16_t kCVLongDeclaredLength = 32767;

bool cvIsLongType(unsigned type);
bool cvIsIntegerType(unsigned type);
bool cvIsDateTimeType(unsigned type);
bool cvIsSizedType(unsigned type);
