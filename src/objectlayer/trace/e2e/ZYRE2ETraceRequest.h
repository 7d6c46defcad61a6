// ZYRE2ETraceRequest: one HTTP exchange of an end-to-end trace: its numbers within the transaction, its transport
// id, its passport and its record, a map from element name to value (a text, a date or the null marker) that
// becomes one element each in the request's Message element of the trace XML.
//
// A new request's record holds, in this order: "x-timestamp" (creation time), "duration", "returnCode", "sent",
// "rcvd" ("0" each), "firstByteSent", "lastByteSent", "firstByteReceived", "lastByteReceived" (null markers),
// "requestLine", "requestHeader", "responseHeader" ("n.a." each), "additionalInfo" and "responseFile" (null
// markers). Entries holding the null marker and "requestMethod" are not written as elements.
//
// Threads: the record and the attributes are guarded by the request's mutex, so the synchronisation that fills a
// request and a thread that writes the document may run at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/trace/e2e/QOR_ExtendedPassport.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSupport.h"
#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRE2ETraceRequest : public platform::Object {
  public:
    using Bytes = std::vector<uint8_t>;

    // A new request numbered with the settings' current step and request counts, with a new transport id and a
    // passport built from the settings' root context id (also as terminal id) and trace level. The argument is
    // ignored.
    static std::shared_ptr<ZYRE2ETraceRequest> createRequest(const platform::ObjectPtr& ignored = nullptr);
    ZYRE2ETraceRequest();

    // The request's Message element (rebuilds the attributes "dsrGuid" and "id" first); element texts are redacted
    // (platform::redactValueExcept()), so credentials, cookies and passwords never reach the uploaded document; the
    // request's "QOR-PASSPORT" header stays.
    std::u16string getXML();

    // Sets the record's entry; a null value is refused: "An Exception occured" goes to the system log and the
    // answer is false.
    bool updateRequestWithValue(const platform::ObjectPtr& value, const std::u16string& key);
    // Sets an entry per map entry; a map value is stored as its stringFromDictionary() text. Always true.
    bool updateRequestElementsWithDictionary(const platform::DictionaryBox& map);
    // "key: value" CR LF per entry that is not the null marker.
    static std::u16string stringFromDictionary(const platform::DictionaryBox& map);

    // Set "firstByteSent", "lastByteSent", "firstByteReceived" to now.
    void markSending();
    void markSent();
    void markReceiving();
    // Sets "lastByteReceived" to now and, when "firstByteSent" holds a date, "duration" to the milliseconds since.
    void markReceived();

    std::u16string PassportHttpHeader() const;
    // "<correlation id>-<step>-<request>".
    std::u16string CorrelationIdHttpHeader() const;
    bool endRequest() { return true; }

    // A copy of the record.
    std::shared_ptr<platform::DictionaryBox> mRequest() const;
    // The record's entry (nullptr when absent).
    platform::ObjectPtr recordValue(std::u16string_view key) const;
    ZYRE2EAttributes RequestAttributes() const;
    void setRequestAttributes(ZYRE2EAttributes attributes);
    uint32_t mReqNo() const;
    void setMReqNo(uint32_t number);
    uint32_t mStepNo() const;
    void setMStepNo(uint32_t number);
    const Bytes& mTransID() const { return transportId_; }
    std::optional<std::u16string> mReqHdrs() const;
    void setMReqHdrs(std::optional<std::u16string> headers);
    std::optional<std::u16string> mRspHdrs() const;
    void setMRspHdrs(std::optional<std::u16string> headers);
    const std::shared_ptr<QOR_ExtendedPassport>& mQORPassport() const { return passport_; }

  private:
    void setDateLocked(const std::u16string& key, platform::Date date) KOLVAET_REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    ZYRE2EAttributes attributes_ KOLVAET_GUARDED_BY(mutex_);
    platform::DictionaryBox record_ KOLVAET_GUARDED_BY(mutex_);
    uint32_t reqNo_ KOLVAET_GUARDED_BY(mutex_) = 0;
    uint32_t stepNo_ KOLVAET_GUARDED_BY(mutex_) = 0;
    Bytes transportId_;
    std::optional<std::u16string> reqHdrs_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<std::u16string> rspHdrs_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<QOR_ExtendedPassport> passport_;
};

}  // namespace objectlayer
