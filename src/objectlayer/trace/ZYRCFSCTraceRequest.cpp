#include "objectlayer/trace/ZYRCFSCTraceRequest.h"

#include "platform/core/Format.h"
#include "platform/core/NoDestructor.h"
#include "platform/time/DateFormatter.h"

namespace objectlayer {

namespace {

// One formatter serves every record; the platform formatter may be used by many threads at once.
const platform::DateFormatter& timestampFormatter() {
    // Never destroyed: the trace writer's thread may still format while the process exits.
    static const platform::NoDestructor<platform::DateFormatter> formatter(
        *platform::DateFormatter::create(std::u16string_view(u"yyyy-MM-dd HH:mm:ss.SSS"), platform::TimeZone::gmt()));
    return formatter.get();
}

const char16_t* flag(bool value) {
    return value ? u"T" : u"F";
}

}  // namespace

std::u16string ZYRCFSCTraceRequest::currentThreadName() {
    // The address of a per-thread object stands for the platform thread object.
    thread_local const char identity = 0;
    return platform::format(u"{%p}", static_cast<const void*>(&identity));
}

std::shared_ptr<ZYRCFSCTraceRequest> ZYRCFSCTraceRequest::initWithParams(Text mboName, Text functionName, Text key,
                                                                         Text syncGroup, OptionalDate beginTime,
                                                                         OptionalDate endTime, int64_t count,
                                                                         Text context) {
    auto record = getInstance();
    record->setParams(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup), beginTime,
                      endTime, count, std::move(context));
    return record;
}

void ZYRCFSCTraceRequest::setParams(Text mboName, Text functionName, Text key, Text syncGroup, OptionalDate beginTime,
                                    OptionalDate endTime, int64_t count, Text context) {
    setMboName(std::move(mboName));
    setFunctionName(std::move(functionName));
    setKey(std::move(key));
    setSyncGroup(std::move(syncGroup));
    setBeginTime(beginTime);
    setEndTime(endTime);
    setCount(count);
    setContext(std::move(context));
    setThreadName(currentThreadName());
}

std::u16string ZYRCFSCTraceRequest::description() const {
    std::u16string out = u"OAPI: \n";
    if (threadName_)
        out += platform::format(u"THREAD:%@\t", *threadName_);
    if (beginTime_ && endTime_) {
        out += platform::format(u"INVOCATION TIME:%f ms\t", (*endTime_ - *beginTime_) * 1000.0);
    } else if (beginTime_ || endTime_) {
        out += platform::format(u"TIMESTAMP:%@\t", timestampFormatter().format(beginTime_ ? *beginTime_ : *endTime_));
    }

    bool bare = true;
    if (mboName_) {
        out += platform::format(u"MBO:%@\t", *mboName_);
        bare = false;
    }
    if (key_) {
        appendKey(out);
        bare = false;
    }
    if (functionName_) {
        out += platform::format(u"FUNC:%@\t", *functionName_);
        bare = false;
    }
    if (syncGroup_) {
        out += platform::format(u"SYNCGROUP:%@\t", *syncGroup_);
        bare = false;
    }
    if (appendAfterSyncGroup(out))
        bare = false;
    if (!bare || count_ > 0) {
        out += platform::format(u"ROWS:%ld \t", count_);
        bare = false;
    }
    if (context_)
        out += bare ? *context_ : platform::format(u"MESSAGE:%@", *context_);
    out += u"\n===============================\n";
    return out;
}

void ZYRCFSCTraceRequest::appendKey(std::u16string& out) const {
    out += platform::format(u"SURROGATE_KEY:%@\t", *key_);
}

bool ZYRCFSCTraceRequest::appendAfterSyncGroup(std::u16string& out) const {
    (void)out;
    return false;
}

std::shared_ptr<ZYRCFSCTraceDetailRequest> ZYRCFSCTraceDetailRequest::initWithParams(
    Text mboName, Text functionName, Text key, Text syncGroup, OptionalDate beginTime, OptionalDate endTime,
    int64_t count, Text context, bool isNew, bool isPending, bool isCreated, bool isDeleted, bool isUpdated,
    Text sqlquery, Text parameters) {
    auto record = getInstance();
    record->setParams(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup), beginTime,
                      endTime, count, std::move(context));
    record->setIsNew(isNew);
    record->setIsPending(isPending);
    record->setIsCreated(isCreated);
    record->setIsDeleted(isDeleted);
    record->setIsUpdated(isUpdated);
    record->setSqlquery(std::move(sqlquery));
    record->setParameters(std::move(parameters));
    return record;
}

void ZYRCFSCTraceDetailRequest::appendKey(std::u16string& out) const {
    out += platform::format(u"SURROGATE_KEY:%@", *key());
    out += platform::format(u"(isNew:%@,isPending:%@,isUpdated:%@,isCreated:%@,isDeleted:%@)\t", flag(isNew_),
                            flag(isPending_), flag(isUpdated_), flag(isCreated_), flag(isDeleted_));
}

bool ZYRCFSCTraceDetailRequest::appendAfterSyncGroup(std::u16string& out) const {
    bool appended = false;
    if (sqlquery_) {
        out += platform::format(u"QUERY:%@\t", *sqlquery_);
        appended = true;
    }
    if (parameters_) {
        out += platform::format(u"PARAMETER:%@\t", *parameters_);
        appended = true;
    }
    return appended;
}

}  // namespace objectlayer
