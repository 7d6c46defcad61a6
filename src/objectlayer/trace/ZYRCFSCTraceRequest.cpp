#include "objectlayer/trace/ZYRCFSCTraceRequest.h"

#include "platform/core/Format.h"
#include "platform/core/NoDestructor.h"
#include "platform/text/Redaction.h"
#include "platform/text/TextOps.h"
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

bool isPaging(std::u16string_view part) {
    return part.starts_with(u"skip=") || part.starts_with(u"take=");
}

// The parameter text of a statement ("v1;v2;...;skip=N;take=M", each value followed by ";") with the values bound
// to secret placeholders of the statement masked. When the values cannot be matched one by one with the
// placeholders (a value holding ";", no statement to match them with), every value is masked.
std::u16string redactParameters(const std::optional<std::u16string>& sql, const std::u16string& parameters) {
    if (parameters.empty())
        return parameters;
    std::vector<std::u16string> parts = platform::split(parameters, u";");
    const bool endsWithSeparator = parts.back().empty();
    if (endsWithSeparator)
        parts.pop_back();
    std::size_t values = parts.size();
    while (values > 0 && isPaging(parts[values - 1]))
        --values;
    const std::vector<bool> secret = sql ? platform::secretPlaceholders(*sql) : std::vector<bool>();
    const bool matched = sql && values == secret.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i < values && (!matched || secret[i]))
            parts[i] = std::u16string(platform::kRedactionMask);
        else
            parts[i] = platform::redact(parts[i]);
    }
    std::u16string out = platform::join(parts, u";");
    if (endsWithSeparator)
        out += u';';
    return out;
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
    // The text goes to a log that is uploaded: no secret of a message, key, statement or value may reach it.
    out = platform::redact(out);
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
        out += platform::format(u"PARAMETER:%@\t", redactParameters(sqlquery_, *parameters_));
        appended = true;
    }
    return appended;
}

}  // namespace objectlayer
