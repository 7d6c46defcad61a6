// The system functions that read the current database: its properties, engine information, the event
// queues, the stored synchronisation profiles and the count of rows to upload. Each body runs inside the
// statement's request (engine mutex held) and leaves the work to the database libraries.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/functions/CVFnSupport.h"

namespace cvfn {
namespace {

// A counted argument as a NUL-terminated text; an argument that was not passed is empty.
std::string Arg(const CVFnArgs& a, uint16_t i) {
    if (i >= a.count || a.IsNull(i))
        return std::string();
    return std::string(reinterpret_cast<const char*>(cvCountedBytes(a[i].data)), Bytes(a[i]));
}

int PutText(CVValue* r, const std::string& text) {
    Out out(r);
    out.Text(text.data(), text.size());
    return out.Done();
}

// The libraries below hold their texts in std::string; a failed allocation is the engine's out-of-memory
// error and never leaves the body as an exception.
template <typename F>
int Guarded(F body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return kCVFnNoResult;
    }
}

}  // namespace

// db_property(name): an unknown name, or a property without a value (qz_remote_id never stored), is NULL
// without an error: the property lookup's -1498 is taken back.
int DbProperty(CVValue* r, const CVFnArgs& a) {
    CVDatabase* db = cvCurrentDatabase();
    if (db == nullptr)
        return kCVFnNoResult;
    return Guarded([&] {
        std::string name = Arg(a, 0);
        int number = 0;
        CVCurrent& current = cvCurrent();
        uint8_t errorsBefore = current.errorCount;
        if (!cvFindDbPropertyName(db, name.data(), name.size(), &number)) {
            cvErrorFlushPending();
            current.errorCount = errorsBefore;
            return kCVFnNoResult;
        }
        std::string value(static_cast<size_t>(r->size) + 1, '\0');
        if (!cvDbPropertyValue(db, number, value.data(), value.size()))
            return kCVFnNoResult;
        value.resize(std::strlen(value.c_str()));
        return PutText(r, value);
    });
}

// qkfunc(request, argument): the text the engine-information function leaves ("?" when it failed).
int Qkfunc(CVValue* r, const CVFnArgs& a) {
    return Guarded([&] {
        std::string request = Arg(a, 0), argument = Arg(a, 1);
        std::string text(static_cast<size_t>(r->size) + 1, '\0');
        qkfunc(request.c_str(), argument.c_str(), text.data(), text.size());
        text.resize(std::strlen(text.c_str()));
        return PutText(r, text);
    });
}

// explanation(statement), short_plan(statement): the plan of the statement text as compiled on the current
// connection. An empty text, or one that does not compile, gives an empty result and leaves no error.
int Explanation(CVValue* r, const CVFnArgs& a) {
    return Guarded([&] {
        std::string sql = Arg(a, 0);
        std::string plan;
        CVCurrent& current = cvCurrent();
        uint8_t errorsBefore = current.errorCount;
        if (!sql.empty()) {
            CVStatement statement;
            if (cvStatementCompile(&statement, current.context, sql.c_str(), kCVCompileNormal)) {
                uint16_t need = cvPlanToText(statement.rootPlan, nullptr, 0);
                plan.resize(need);
                cvPlanToText(statement.rootPlan, plan.data(), need);
                plan.resize(need != 0 ? need - 1 : 0);
                cvStatementDrop(&statement);
            }
        }
        if (current.errorCount != errorsBefore) {
            cvErrorFlushPending();
            current.errorCount = errorsBefore;
            plan.clear();
        }
        return PutText(r, plan);
    });
}

// qkevent(command, argument 1, argument 2): a missing argument counts as empty.
int Qkevent(CVValue* r, const CVFnArgs& a) {
    return Guarded([&] {
        std::string command = Arg(a, 0), first = Arg(a, 1), second = Arg(a, 2);
        std::string text;
        qkevent(command.c_str(), command.size(), first.c_str(), first.size(), second.c_str(), second.size(), &text);
        return PutText(r, text);
    });
}

namespace {

// An option of a stored profile (passwords shown as "***"); an unknown profile posts -1217, an unknown
// option or an empty value is NULL.
int ProfileOption(CVValue* r, const std::string& profile, const std::string& option, uint32_t index, bool byIndex) {
    CVDatabase* db = cvCurrentDatabase();
    if (db == nullptr)
        return kCVFnNoResult;
    CVSyncProfileStore store(db);
    std::optional<std::string> value = store.OptionValue(profile, option, index, byIndex);
    if (!value || value->empty())
        return kCVFnNoResult;
    return PutText(r, *value);
}

}  // namespace

int SyncProfileOptionValue(CVValue* r, const CVFnArgs& a) {
    return Guarded([&] { return ProfileOption(r, Arg(a, 0), Arg(a, 1), 0, false); });
}

// sync_profile_parm(profile, n): n 0 is the whole text, 1.. the parameters in turn. Without arguments it is
// the SQLCODE primary, which the compiler builds as this call: the code the connection holds, as text.
int SyncProfileParm(CVValue* r, const CVFnArgs& a) {
    if (a.count == 0) {
        const CVContext* context = cvCurrent().context;
        return PutText(r, std::to_string(context != nullptr ? context->sqlcode : 0));
    }
    int64_t n = a.count > 1 ? Int(a[1]) : 0;
    if (n < 0)
        return kCVFnNoResult;
    return Guarded([&] {
        return ProfileOption(r, Arg(a, 0), std::string(), static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFF)), true);
    });
}

// count_upload_rows(publications, threshold): a threshold of 0 (or below) counts every row.
int CountUploadRows(CVValue* r, const CVFnArgs& a) {
    size_t length = Bytes(a[0]);
    auto* list = static_cast<char*>(cvAllocChecked(length + 1, 0));
    if (list == nullptr)
        return PutInt(r, 0);
    std::memcpy(list, cvCountedBytes(a[0].data), length);
    list[length] = '\0';
    int64_t threshold = a.count > 1 ? Int(a[1]) : 0;
    uint32_t limit = threshold > 0 ? static_cast<uint32_t>(std::min<int64_t>(threshold, 0xFFFFFFFF)) : 0;
    uint32_t count = cvCountUploadRowsInStatement(list, limit);
    cvFree(list, 0);
    return PutInt(r, count);
}

}  // namespace cvfn
