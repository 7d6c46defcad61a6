// The evaluator's entry into the function bodies and the start-up installation.
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/sql/CVLongBytes.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVTypePromotion.h"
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
const uint8_t kEmpty[1] = {0};
}  // namespace

#ifdef KOLVAET_HAVE_EVALUATOR
bool cvBuiltinScalarEntry(CVStatement* statement, CVOperator* call, uint16_t functionId, const CVFunctionArgs& args,
                          uint8_t* result) {
    CVValue values[kMaxBodyArguments];
    uint16_t count = args.count < kMaxBodyArguments ? args.count : kMaxBodyArguments;
    // A long argument (the call typing keeps one only for the text bodies) is read whole for the call.
    std::vector<uint8_t> whole[kMaxBodyArguments];
    CVFnText texts[kMaxBodyArguments];
    bool anyLong = false;
    uint8_t before = cvCurrent().errorCount;
    for (uint16_t i = 0; i < count; ++i) {
        values[i].Set(statement->tempTableId, args.values[i], args.types[i], args.lengths[i]);
        if (!cvIsLongType(values[i].Type()) || (args.nulls != nullptr && args.nulls[i]))
            continue;
        if (!cvAppendWholeBytes(values[i], &whole[i])) {
            cvSetRuntimeErrorPosition(statement, call->position);
            return false;
        }
        texts[i] = CVFnText{whole[i].empty() ? kEmpty : whole[i].data(), whole[i].size()};
        anyLong = true;
    }
    CVValue out;
    out.Set(statement->tempTableId, result, call->type, call->length);
    int answer = cvCallBuiltin(functionId, &out, CVFnArgs{values, args.nulls, count, anyLong ? texts : nullptr});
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
