#include "objectlayer/db/ZYRConnectionProfile.h"

#include <limits>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Name and reason of the exception being handled, for the trace set-up's failure lines.
std::pair<std::u16string, std::u16string> describeCurrentException() {
    try {
        throw;
    } catch (const platform::Exception& error) {
        return {error.name(), error.reason().value_or(u"")};
    } catch (const std::exception& error) {
        return {u"std::exception", platform::u16(error.what())};
    } catch (...) {
        return {u"unknown", u""};
    }
}

int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

void ZYRConnectionProfile::add(std::u16string_view key, const std::optional<std::u16string>& value) {
    if (!value)
        platform::throwInvalidArgument(platform::format(u"no value for connection profile property %@", key));
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.insert_or_assign(std::u16string(key), *value);
}

void ZYRConnectionProfile::remove(std::u16string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = settings_.find(key); it != settings_.end())
        settings_.erase(it);
}

void ZYRConnectionProfile::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.clear();
}

bool ZYRConnectionProfile::containsKey(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_.find(key) != settings_.end();
}

std::optional<std::u16string> ZYRConnectionProfile::item(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(key);
    if (it == settings_.end())
        return std::nullopt;
    return it->second;
}

ZYRConnectionProfile::Map ZYRConnectionProfile::internalMap() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

std::u16string ZYRConnectionProfile::getString(std::u16string_view key) const {
    auto value = item(key);
    if (!value) {
        throw ZYRPersistenceException(0, platform::format(u"Missing required connection profile property: %@", key));
    }
    return std::move(*value);
}

std::u16string ZYRConnectionProfile::getStringWithDefault(std::u16string_view key,
                                                          std::u16string_view defaultValue) const {
    auto value = item(key);
    return value ? std::move(*value) : std::u16string(defaultValue);
}

bool ZYRConnectionProfile::getBooleanWithDefault(std::u16string_view key, bool defaultValue) const {
    auto value = item(key);
    return value ? ZYRBooleanUtil::getBoolean_s(value) : defaultValue;
}

int32_t ZYRConnectionProfile::getIntWithDefault(std::u16string_view key, int32_t defaultValue) const {
    auto value = item(key);
    return value ? ZYRNumberUtil::getInt_s(value) : defaultValue;
}

void ZYRConnectionProfile::setBoolean(std::u16string_view key, bool value) {
    add(key, std::u16string(value ? u"true" : u"false"));
}

void ZYRConnectionProfile::setInt(std::u16string_view key, int32_t value) {
    add(key, platform::format(u"%d", value));
}

std::shared_ptr<ZYRConnectionProfile> ZYRConnectionProfile::syncProfile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return syncProfile_;
}

void ZYRConnectionProfile::setSyncProfile(std::shared_ptr<ZYRConnectionProfile> profile) {
    std::lock_guard<std::mutex> lock(mutex_);
    syncProfile_.swap(profile);
}

void ZYRConnectionProfile::initTrace() {
    if (initTraceCalled_.load())
        return;
    std::lock_guard<std::mutex> initLock(initTraceMutex_);
    if (initTraceCalled_.load())
        return;

    const std::shared_ptr<MessagingClientLib> client = MessagingClientLib::getInstance();
    std::u16string directory;
    std::u16string fileName;
    try {
        int32_t level = kDefaultTraceLevel;
        int64_t size = kDefaultTraceFileSize;
        if (client && MessagingClientLib::isApplicationRegistered()) {
            level = ZYRNumberUtil::getInt_n(client->getConfigProperty(MessagingClientLib::kServerTraceLevelProperty));
            size = 0;
        }
        switch (level) {
            case 2:
                ZYRCFSCTrace::setTraceLevel(1);
                break;
            case 4:
                ZYRCFSCTrace::setTraceLevel(2);
                break;
            case 3:
                setBoolean(u"enableTrace", true);
                setBoolean(u"withPayload", false);
                break;
            case 5:
                setBoolean(u"enableTrace", true);
                setBoolean(u"withPayload", true);
                break;
            default:
                setBoolean(u"enableTrace", false);
                setBoolean(u"withPayload", false);
                break;
        }
        if (size == 0 && client) {
            size = static_cast<int64_t>(
                       ZYRNumberUtil::getInt_n(client->getConfigProperty(MessagingClientLib::kTraceFileSizeProperty))) *
                   1024;
        }
        setInt(u"maxTraceFileSize", clampToInt32(size));

        directory = platform::format(u"%@/", platform::u16(platform::ApplicationHome::caches().string()));
        fileName = platform::format(u"%@_log.txt", getString(u"packageName"));
        add(u"traceFile", platform::format(u"%@%@", directory, fileName));
    } catch (...) {
        const auto [name, reason] = describeCurrentException();
        const std::u16string text = platform::format(u"fail to getConfigProperty %@: %@ ", name, reason);
        MBO_LOG(2, u"%@", text);
        ZYRCFSCTrace::logError(text);
        return;
    }

    if (client) {
        try {
            client->addTraceFileForUpload(directory, fileName);
            client->addTraceFileForUpload(directory, platform::format(u"%@.bak", fileName));
        } catch (...) {
            const std::u16string text = u"fail to call addTraceFileForUpload for adding trace file";
            MBO_LOG(2, u"%@", text);
            ZYRCFSCTrace::logError(text);
        }
    }
    initTraceCalled_.store(true);
}

void ZYRConnectionProfile::enableTrace(bool on) {
    enableTrace(on, false);
}

void ZYRConnectionProfile::enableTrace(bool on, bool withPayload) {
    initTrace();
    setBoolean(u"enableTrace", on);
    setBoolean(u"withPayload", withPayload);
}

}  // namespace objectlayer
