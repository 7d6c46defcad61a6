// The evaluator's entry into the function bodies and the start-up installation.
#include "engine/core/CVCurrent.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/functions/CVFnSupport.h"
#include "engine/sql/functions/CVPublicationFilter.h"
#include "engine/sql/functions/CVSpatial.h"

// The evaluator's interface is built beside this library; until it is there only the point codec installs.
#if __has_include("engine/sql/CVEvaluate.h")
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatement.h"
#define KOLVAET_HAVE_EVALUATOR 1
#endif

namespace {
constexpr uint16_t kMaxBodyArguments = 8;  // no body takes more than four
}  // namespace

#ifdef KOLVAET_HAVE_EVALUATOR
bool cvBuiltinScalarEntry(CVStatement* statement, CVOperator* call, uint16_t functionId, const CVFunctionArgs& args,
                          uint8_t* result) {
    CVValue values[kMaxBodyArguments];
    uint16_t count = args.count < kMaxBodyArguments ? args.count : kMaxBodyArguments;
    for (uint16_t i = 0; i < count; ++i)
        values[i].Set(statement->tempTableId, args.values[i], args.types[i], args.lengths[i]);
    CVValue out;
    out.Set(statement->tempTableId, result, call->type, call->length);
    uint8_t before = cvCurrent().errorCount;
    int answer = cvCallBuiltin(functionId, &out, CVFnArgs{values, args.nulls, count});
    if (cvCurrent().errorCount != before)
        cvSetRuntimeErrorPosition(statement, call->position);
    return answer == kCVFnResult;
}

#endif

void cvInstallBuiltinFunctions() {
#ifdef KOLVAET_HAVE_EVALUATOR
    cvSetScalarFunctions(cvBuiltinScalarEntry);
#endif
    cvSetPointCodec(cvBuiltinPointCodec());
    cvSetRowFilterFactory(CVPublicationFilter::Create);
}
