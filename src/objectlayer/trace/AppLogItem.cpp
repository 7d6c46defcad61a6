/*
 * Turns raw log values into an immutable entry and exports it as a dictionary. The UTF-8 message
 * and the seconds are converted once, on creation, so later reads and exports work on the stored
 * text and date.
 */
#include "objectlayer/trace/AppLogItem.h"

#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/text/Utf.h"

namespace objectlayer {

std::shared_ptr<AppLogItem> AppLogItem::initAppLogItemWithContent(int32_t logId, int32_t logType, int32_t logCode,
                                                                  const char* logMsg, double secondsSince1970) {
    return std::make_shared<AppLogItem>(logId, logType, logCode, platform::u16(logMsg),
                                        platform::Date::fromTimeIntervalSince1970(secondsSince1970));
}

AppLogItem::AppLogItem(int32_t logId, int32_t logType, int32_t logCode, std::u16string logMsg, platform::Date logTime)
    : logId_(logId), logType_(logType), logCode_(logCode), logMsg_(std::move(logMsg)), logTime_(logTime) {}

// The entry number and type are not exported, so an entry cannot be rebuilt from the result. A
// time of 12.9 seconds gives the date 12.
std::shared_ptr<platform::DictionaryBox> AppLogItem::toDictionary() const {
    auto dictionary = std::make_shared<platform::DictionaryBox>();
    dictionary->set(u"statusCode", platform::NumberBox::fromInt32(logCode_));
    dictionary->set(u"message", std::make_shared<platform::StringBox>(logMsg_));
    // 64-bit seconds: a 32-bit count would stop at 2038-01-19.
    dictionary->set(u"date",
                    platform::NumberBox::fromInt64(ZYRNumberUtil::getLong_d(logTime_.timeIntervalSince1970())));
    return dictionary;
}

}  // namespace objectlayer
