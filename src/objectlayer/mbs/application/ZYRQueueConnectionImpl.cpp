#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRMBOReplayStream.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/mbs/application/ZYROCHandler.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace objectlayer {

namespace {

struct Channels {
    std::mutex mutex;
    std::vector<std::shared_ptr<ZYRQueueConnectionImpl>> list;  // guarded by mutex
    const platform::Clock* clock = nullptr;                     // guarded by mutex
};

Channels& channels() {
    static Channels c;
    return c;
}

std::u16string cidFilePath(const std::u16string& package) {
    return platform::u16((platform::ApplicationHome::documents() / (platform::u8(package) + "_cid.txt")).string());
}

bool leavesTheFolder(const std::u16string& name) {
    return name.empty() || name.find(u'/') != std::u16string::npos || name.find(u'\\') != std::u16string::npos ||
           name.find(u"..") != std::u16string::npos || name.find(u'\0') != std::u16string::npos;
}

bool isMethod(const std::optional<std::u16string>& method, std::u16string_view name) {
    return method && *method == name;
}

// The text of a content stream that is not a replay stream (read whole).
std::u16string drain(ZYRJsonInputStream& stream) {
    std::u16string text;
    char16_t block[4096];
    for (int32_t n; (n = stream.readBlock(block, 4096)) > 0;) {
        text.append(block, static_cast<size_t>(n));
        if (block[n - 1] == 0) {
            text.pop_back();
            break;
        }
    }
    return text;
}

}  // namespace

ZYRQueueConnectionImpl::ZYRQueueConnectionImpl(std::shared_ptr<ZYRConnectionProfile> profile, std::u16string package)
    : connectionProfile_(std::move(profile)), package_(std::move(package)), cidfilename_(cidFilePath(package_)) {
    readCID();
}

std::shared_ptr<ZYRQueueConnectionImpl> ZYRQueueConnectionImpl::getInstance() {
    return getInstance(nullptr, u"default");
}

std::shared_ptr<ZYRQueueConnectionImpl> ZYRQueueConnectionImpl::getInstance(
    std::shared_ptr<ZYRConnectionProfile> profile) {
    return getInstance(std::move(profile), u"default");
}

std::shared_ptr<ZYRQueueConnectionImpl> ZYRQueueConnectionImpl::getInstance(
    std::shared_ptr<ZYRConnectionProfile> profile, const std::u16string& package) {
    if (leavesTheFolder(package))
        platform::throwInvalidArgument(platform::format(u"not a package name for a queue connection: %@", package));
    if (auto existing = findInstanceForPackage(package))
        return existing;
    // Made outside the lock: reading the client id file reads the clock, which the lock guards.
    auto channel = std::make_shared<ZYRQueueConnectionImpl>(std::move(profile), package);
    Channels& c = channels();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& other : c.list)
        if (platform::equalsIgnoringCase(other->package(), package))
            return other;  // made meanwhile by another thread
    c.list.push_back(channel);
    return channel;
}

std::vector<std::shared_ptr<ZYRQueueConnectionImpl>> ZYRQueueConnectionImpl::findAll() {
    Channels& c = channels();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.list;
}

std::shared_ptr<ZYRQueueConnectionImpl> ZYRQueueConnectionImpl::findInstanceForPackage(const std::u16string& name) {
    Channels& c = channels();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& channel : c.list)
        if (platform::equalsIgnoringCase(channel->package(), name))
            return channel;
    return nullptr;
}

std::optional<std::u16string> ZYRQueueConnectionImpl::getApplicationName() {
    return platform::u16(program_invocation_short_name);
}

void ZYRQueueConnectionImpl::setClock(const platform::Clock* clock) {
    Channels& c = channels();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.clock = clock;
}

void ZYRQueueConnectionImpl::forgetAllForTesting() {
    std::vector<std::shared_ptr<ZYRQueueConnectionImpl>> dropped;
    Channels& c = channels();
    std::lock_guard<std::mutex> lock(c.mutex);
    dropped.swap(c.list);
}

uint32_t ZYRQueueConnectionImpl::newCid() {
    const platform::Clock* clock = nullptr;
    {
        Channels& c = channels();
        std::lock_guard<std::mutex> lock(c.mutex);
        clock = c.clock;
    }
    const platform::Date now = (clock != nullptr ? *clock : platform::Clock::system()).now();
    const double unixSeconds = now.timeIntervalSince1970();
    return static_cast<uint32_t>(static_cast<int64_t>(unixSeconds) - kCidEpochUnixSeconds);
}

void ZYRQueueConnectionImpl::setListener(std::shared_ptr<ZYRMessageListener> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

std::shared_ptr<ZYRMessageListener> ZYRQueueConnectionImpl::listener() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_.lock();
}

uint32_t ZYRQueueConnectionImpl::cidcachedvalue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cid_;
}

uint32_t ZYRQueueConnectionImpl::previouscidcachedvalue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return previousCid_;
}

void ZYRQueueConnectionImpl::readCID() {
    std::lock_guard<std::mutex> file(fileMutex_);
    const std::string path = platform::u8(cidfilename_);
    std::error_code ec;
    // A file that exists may be held by someone else for a moment; a missing one is not waited for.
    const bool exists = std::filesystem::exists(path, ec);
    for (int attempt = 0; exists && attempt < kCidReadAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(path);
        if (!in)
            continue;
        long long current = 0;
        long long previous = 0;
        if (in >> current >> previous) {
            std::lock_guard<std::mutex> lock(mutex_);
            cid_ = static_cast<uint32_t>(current);
            previousCid_ = static_cast<uint32_t>(previous);
            return;
        }
        break;  // not two numbers: made anew below
    }
    const uint32_t fresh = newCid();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cid_ = previousCid_ = fresh;
    }
    std::ofstream out(path, std::ios::trunc);
    out << static_cast<int32_t>(fresh) << '\n' << static_cast<int32_t>(fresh);
}

void ZYRQueueConnectionImpl::writeCID(uint32_t current, uint32_t previous) {
    std::lock_guard<std::mutex> file(fileMutex_);
    std::ofstream out(platform::u8(cidfilename_), std::ios::trunc);
    if (out)
        out << static_cast<int32_t>(current) << '\n' << static_cast<int32_t>(previous);
}

void ZYRQueueConnectionImpl::changeCIDWithFlag(bool flag) {
    renewCid(false, flag);
}

void ZYRQueueConnectionImpl::renewCid(bool keepAsPrevious, bool flag) {
    uint32_t current = 0;
    uint32_t previous = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keepAsPrevious)
            previousCid_ = cid_;
        else
            cidHasChanged_ = flag;
        cid_ = newCid();
        current = cid_;
        previous = previousCid_;
    }
    writeCID(current, previous);
}

std::u16string ZYRQueueConnectionImpl::getUPA() const {
    const std::u16string user = connectionProfile_ ? connectionProfile_->getString(u"user") : u"";
    const std::u16string password = connectionProfile_ ? connectionProfile_->getString(u"password") : u"";
    const std::string text = platform::u8(user + u":" + password);
    return ZYRBase64Encoding::encode(std::vector<uint8_t>(text.begin(), text.end()));
}

void ZYRQueueConnectionImpl::send(const std::shared_ptr<ZYRJsonMessage>& message) {
    if (!message)
        return;
    std::lock_guard<std::recursive_mutex> guard(ZYROCHandler::lock());
    auto headers = message->headers();
    if (!headers) {
        headers = ZYRJsonObject::getInstance();
        message->setHeaders(headers);
    }
    const auto method = headers->containsKey(u"method") ? headers->getNullableString(u"method") : std::nullopt;
    if (isMethod(method, u"subscribe")) {
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending = cidHasChanged_;
            cidHasChanged_ = false;
        }
        if (!pending)
            changeCID();
        headers->setNullableString(u"app", getApplicationName());
    } else if (isMethod(method, u"subscribe_with_syncparams")) {
        headers->setString(u"method", u"subscribe");
        headers->setNullableString(u"app", getApplicationName());
    }
    headers->setLong(u"cid", cidcachedvalue());

    auto logCopy = ZYRJsonObject::getInstance();
    for (const auto& [name, value] : headers->members()) {
        const std::u16string_view key = name.view();
        if (key == u"ppm" || key == u"upa")
            continue;
        if (key == u"cid")
            logCopy->setLong(std::u16string(key), headers->getLong(key));
        else if (key == u"nosub")
            logCopy->setBoolean(std::u16string(key), headers->getBoolean(key));
        else
            logCopy->setNullableString(std::u16string(key), headers->getNullableString(key));
    }
    ZYROCHandler::logToQdca(u"Outgoing message header from ZYR", logCopy->toString());

    const std::string headerText = platform::u8(headers->toString());
    std::shared_ptr<ZYRMBOReplayStream> replay =
        std::dynamic_pointer_cast<ZYRMBOReplayStream>(message->contentStream());
    std::string body;
    if (message->contentStream() && !replay)
        body = platform::u8(drain(*message->contentStream()));
    else if (message->content())
        body = platform::u8(ZYRJsonWriter::write(message->content()));
    if (replay)
        (void)ZYROCHandler::callForServer(headerText, std::nullopt, replay, static_cast<uint32_t>(body.size()));
    else if (body.size() > 1)
        (void)ZYROCHandler::callForServer(headerText, body, nullptr, static_cast<uint32_t>(body.size()));
    else
        (void)ZYROCHandler::callForServer(headerText, std::string("{}"), nullptr, 2);

    // The message just sent carries the old id: answers to it pass as addressed to the previous one.
    if (isMethod(method, u"unsubscribe"))
        renewCid(true, false);
}

void ZYRQueueConnectionImpl::dispatchReceivedMessage(const std::shared_ptr<ZYRJsonMessage>& message,
                                                     bool notification) {
    const auto target = listener();
    if (!target || !message)
        return;
    if (notification) {
        target->onMessage(message);
        return;
    }
    const auto& headers = message->headers();
    if (!headers || !headers->containsKey(u"cid"))
        return;
    const auto cid = static_cast<uint32_t>(headers->getInt(u"cid"));
    if (cid == cidcachedvalue()) {
        target->onMessage(message);
        return;
    }
    const auto method = headers->containsKey(u"method") ? headers->getNullableString(u"method") : std::nullopt;
    if ((isMethod(method, u"unsubscribeFailed") || isMethod(method, u"unsubscribeResult") ||
         isMethod(method, u"unsubscribe")) &&
        cid == previouscidcachedvalue())
        target->onMessage(message);
}

void ZYRQueueConnectionImpl::dispatchLocalMessage(const std::shared_ptr<ZYRJsonMessage>& message) {
    if (const auto target = listener(); target && message)
        target->onMessage(message);
}

}  // namespace objectlayer
