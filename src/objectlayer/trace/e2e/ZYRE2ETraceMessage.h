// ZYRE2ETraceMessage: the record of one traced HTTP exchange that a synchronisation fills and hands to the
// end-to-end trace service (addMessage), which copies it into the message's request record of the trace document.
//
//     auto message = service->createNewTraceMessage();
//     message->setRequest(u"POST http://host:8000/ml HTTP/1.1");
//     message->addRequestHeader(u"QOR-PASSPORT", message->getPassport().value_or(u""));
//     ... exchange: setFirstByteSent(), setSentBytes() ...
//     message->setReturnCode(200);
//     message->setResponseHeaders(u"HTTP/1.1 200 OK");
//     service->addMessage(*message);
//
// Threads: a message is built by one thread (its synchronisation) and then handed over; it has no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/trace/e2e/ZYRE2ETraceRequest.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRE2ETraceMessage : public platform::Object {
  public:
    using Headers = std::vector<std::pair<std::u16string, std::u16string>>;

    static std::shared_ptr<ZYRE2ETraceMessage> createInstance() { return std::make_shared<ZYRE2ETraceMessage>(); }

    // Sets the header in the request or response header map; a name given twice keeps its place and the later
    // value.
    void addRequestHeader(const std::u16string& name, const std::u16string& value);
    void addResponseHeader(const std::u16string& name, const std::u16string& value);
    // Set the header base text (the synchronisation puts the response's status line there).
    void setRequestHeaders(std::optional<std::u16string> text) { requestHeaderBase_ = std::move(text); }
    void setResponseHeaders(std::optional<std::u16string> text) { responseHeaderBase_ = std::move(text); }
    // The base text, then "name: value" per map entry, joined by CR LF. The result becomes the new base and the map
    // is emptied, so reading it again gives the same text.
    std::u16string requestHeaders();
    std::u16string responseHeaders();

    // The passport header value of the request record, or nullopt without one.
    std::optional<std::u16string> getPassport() const;
    void setE2ETraceRequest(std::shared_ptr<ZYRE2ETraceRequest> request) { traceRequest_ = std::move(request); }
    const std::shared_ptr<ZYRE2ETraceRequest>& getE2ETraceRequest() const { return traceRequest_; }

    int32_t returnCode() const { return returnCode_; }
    void setReturnCode(int32_t code) { returnCode_ = code; }
    std::optional<platform::Date> firstByteRcvd() const { return firstByteRcvd_; }
    void setFirstByteRcvd(std::optional<platform::Date> date) { firstByteRcvd_ = date; }
    std::optional<platform::Date> firstByteSent() const { return firstByteSent_; }
    void setFirstByteSent(std::optional<platform::Date> date) { firstByteSent_ = date; }
    std::optional<platform::Date> lastByteRcvd() const { return lastByteRcvd_; }
    void setLastByteRcvd(std::optional<platform::Date> date) { lastByteRcvd_ = date; }
    std::optional<platform::Date> lastByteSent() const { return lastByteSent_; }
    void setLastByteSent(std::optional<platform::Date> date) { lastByteSent_ = date; }
    uint32_t recvBytes() const { return recvBytes_; }
    void setRecvBytes(uint32_t bytes) { recvBytes_ = bytes; }
    uint32_t sentBytes() const { return sentBytes_; }
    void setSentBytes(uint32_t bytes) { sentBytes_ = bytes; }
    // Milliseconds; 0 means not measured.
    uint32_t duration() const { return duration_; }
    void setDuration(uint32_t milliseconds) { duration_ = milliseconds; }
    const std::optional<std::u16string>& name() const { return name_; }
    void setName(std::optional<std::u16string> name) { name_ = std::move(name); }
    const std::optional<std::u16string>& request() const { return request_; }
    void setRequest(std::optional<std::u16string> line) { request_ = std::move(line); }
    const std::optional<std::u16string>& response() const { return response_; }
    void setResponse(std::optional<std::u16string> text) { response_ = std::move(text); }

  private:
    static std::u16string compose(std::optional<std::u16string>& base, Headers& headers);

    int32_t returnCode_ = 200;
    std::optional<platform::Date> firstByteRcvd_;
    std::optional<platform::Date> firstByteSent_;
    std::optional<platform::Date> lastByteRcvd_;
    std::optional<platform::Date> lastByteSent_;
    uint32_t recvBytes_ = 0;
    uint32_t sentBytes_ = 0;
    uint32_t duration_ = 0;
    std::optional<std::u16string> name_;
    std::optional<std::u16string> request_;
    std::optional<std::u16string> response_;
    std::optional<std::u16string> requestHeaderBase_;
    std::optional<std::u16string> responseHeaderBase_;
    std::shared_ptr<ZYRE2ETraceRequest> traceRequest_;
    Headers requestHeaderMap_;
    Headers responseHeaderMap_;
};

// Converts the service's end-to-end trace levels (0 none, 1 low, 2 medium, 3 high) to passport trace levels
// (1 low, 2 medium, 3 high, 4 none).
class ZYRE2ETraceLevelHelper {
  public:
    // 0 gives 4, 1-3 stay; anything else gives 4.
    static int32_t mappedPassportTraceLevel(int32_t level);
    static bool isValid(int32_t level) { return level >= 0 && level <= 3; }
    // 0-3 stay; anything else gives 0.
    static int32_t fromIntValue(int32_t level) { return isValid(level) ? level : 0; }
};

}  // namespace objectlayer
