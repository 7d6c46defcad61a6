// Call-trace records: ZYRCFSCTraceRequest (one traced call) and ZYRCFSCTraceDetailRequest (one traced call with its
// SQL text, parameters and the entity's state flags), and the text each turns into.
//
// A record is filled by the thread that makes it, finished with setEndTime() and setCount(), and handed whole to
// ZYRCFSCTrace::log(); it is not changed afterwards. description() is the entry written to the messaging client's
// log, for example
//
//     OAPI: \nTHREAD:{0x7f..}\tINVOCATION TIME:1.500000 ms\tMBO:PDV\tFUNC:findAll\tROWS:3 \t\n====...====\n
//
// Times are printed in UTC ("yyyy-MM-dd HH:mm:ss.SSS"). Every field may be absent; nothing is required. The text is
// redacted (platform::redact()): secrets in messages and statements are masked, and so are the parameter values
// bound to secret columns (all of them when they cannot be matched with the statement's placeholders).
// Threads: a record is not synchronised; description() may be called from any thread once the record is handed
// over (the shared formatter is thread-safe).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRCFSCTraceRequest : public platform::Object {
  public:
    using Text = std::optional<std::u16string>;
    using OptionalDate = std::optional<platform::Date>;

    // All fields absent, count 0 (threadName stays absent too).
    ZYRCFSCTraceRequest() = default;
    static std::shared_ptr<ZYRCFSCTraceRequest> getInstance() { return std::make_shared<ZYRCFSCTraceRequest>(); }
    // initWithParams: the eight fields, then threadName = the calling thread's identity.
    static std::shared_ptr<ZYRCFSCTraceRequest> initWithParams(Text mboName, Text functionName, Text key,
                                                               Text syncGroup, OptionalDate beginTime,
                                                               OptionalDate endTime, int64_t count, Text context);

    // "{0x...}": the address of the calling thread's identity object, the same for every call on one thread.
    static std::u16string currentThreadName();

    const Text& threadName() const { return threadName_; }
    void setThreadName(Text value) { threadName_ = std::move(value); }
    const Text& syncGroup() const { return syncGroup_; }
    void setSyncGroup(Text value) { syncGroup_ = std::move(value); }
    const OptionalDate& beginTime() const { return beginTime_; }
    void setBeginTime(OptionalDate value) { beginTime_ = value; }
    const OptionalDate& endTime() const { return endTime_; }
    void setEndTime(OptionalDate value) { endTime_ = value; }
    int64_t count() const { return count_; }
    void setCount(int64_t value) { count_ = value; }
    const Text& mboName() const { return mboName_; }
    void setMboName(Text value) { mboName_ = std::move(value); }
    const Text& functionName() const { return functionName_; }
    void setFunctionName(Text value) { functionName_ = std::move(value); }
    const Text& key() const { return key_; }
    void setKey(Text value) { key_ = std::move(value); }
    const Text& context() const { return context_; }
    void setContext(Text value) { context_ = std::move(value); }

    // The trace text of the record.
    std::u16string description() const override;

  protected:
    // The eight fields of initWithParams, then threadName = the calling thread's identity.
    void setParams(Text mboName, Text functionName, Text key, Text syncGroup, OptionalDate beginTime,
                   OptionalDate endTime, int64_t count, Text context);
    // The parts that the detail record changes: what follows the key, and what follows the group.
    virtual void appendKey(std::u16string& out) const;
    virtual bool appendAfterSyncGroup(std::u16string& out) const;

  private:
    Text threadName_;
    Text syncGroup_;
    OptionalDate beginTime_;
    OptionalDate endTime_;
    int64_t count_ = 0;
    Text mboName_;
    Text functionName_;
    Text key_;
    Text context_;
};

class ZYRCFSCTraceDetailRequest : public ZYRCFSCTraceRequest {
  public:
    ZYRCFSCTraceDetailRequest() = default;
    static std::shared_ptr<ZYRCFSCTraceDetailRequest> getInstance() {
        return std::make_shared<ZYRCFSCTraceDetailRequest>();
    }
    // initWithParams: the base's eight fields and threadName, then the flags in the order new, pending, created,
    // deleted, updated, then the SQL text and the parameter text.
    static std::shared_ptr<ZYRCFSCTraceDetailRequest> initWithParams(Text mboName, Text functionName, Text key,
                                                                     Text syncGroup, OptionalDate beginTime,
                                                                     OptionalDate endTime, int64_t count, Text context,
                                                                     bool isNew, bool isPending, bool isCreated,
                                                                     bool isDeleted, bool isUpdated, Text sqlquery,
                                                                     Text parameters);

    bool isNew() const { return isNew_; }
    void setIsNew(bool value) { isNew_ = value; }
    bool isPending() const { return isPending_; }
    void setIsPending(bool value) { isPending_ = value; }
    bool isCreated() const { return isCreated_; }
    void setIsCreated(bool value) { isCreated_ = value; }
    bool isUpdated() const { return isUpdated_; }
    void setIsUpdated(bool value) { isUpdated_ = value; }
    bool isDeleted() const { return isDeleted_; }
    void setIsDeleted(bool value) { isDeleted_ = value; }
    const Text& sqlquery() const { return sqlquery_; }
    void setSqlquery(Text value) { sqlquery_ = std::move(value); }
    const Text& parameters() const { return parameters_; }
    void setParameters(Text value) { parameters_ = std::move(value); }

  protected:
    void appendKey(std::u16string& out) const override;
    bool appendAfterSyncGroup(std::u16string& out) const override;

  private:
    bool isNew_ = false;
    bool isPending_ = false;
    bool isCreated_ = false;
    bool isUpdated_ = false;
    bool isDeleted_ = false;
    Text sqlquery_;
    Text parameters_;
};

}  // namespace objectlayer
