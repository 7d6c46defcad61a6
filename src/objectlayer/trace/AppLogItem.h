// AppLogItem: one entry of the application log store (immutable).
// Threads: immutable once made; may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace objectlayer {

class AppLogItem : public platform::Object {
  public:
    // From the entry number, type, code, message (zero-terminated UTF-8; nullptr gives the empty text) and the time
    // in seconds since 1970.
    static std::shared_ptr<AppLogItem> initAppLogItemWithContent(int32_t logId, int32_t logType, int32_t logCode,
                                                                 const char* logMsg, double secondsSince1970);

    AppLogItem(int32_t logId, int32_t logType, int32_t logCode, std::u16string logMsg, platform::Date logTime);

    int32_t logId() const { return logId_; }
    int32_t logType() const { return logType_; }
    int32_t logCode() const { return logCode_; }
    const std::u16string& logMsg() const { return logMsg_; }
    platform::Date logTime() const { return logTime_; }

    // A new dictionary with exactly "statusCode" (the code, Int32 box), "message" (string box) and "date" (whole
    // seconds since 1970, cut toward zero, as an Int64 box, so dates after 2038 keep their value).
    std::shared_ptr<platform::DictionaryBox> toDictionary() const;

  private:
    int32_t logId_;
    int32_t logType_;
    int32_t logCode_;
    std::u16string logMsg_;
    platform::Date logTime_;
};

}  // namespace objectlayer
