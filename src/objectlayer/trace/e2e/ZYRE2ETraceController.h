// ZYRE2ETraceController: the process's end-to-end trace document controller. It creates the current transaction,
// its steps and their requests, finds requests again, writes the transaction's XML and can upload it as a
// multipart HTTP form ("BusinessTransaction.xml" to "/E2EClientTraceUploadW/UploadForm.jsp" of a base URL).
//
//     auto& controller = ZYRE2ETraceController::sharedController();
//     controller.createTransaction();
//     controller.createStep();
//     auto request = controller.createRequest();   // numbered 1, 2 ... within the step
//     ...
//     std::u16string xml = controller.getXML();
//
// The first use sets the settings' trace level to 2 and creates a first transaction.
//
// Threads: every operation may be called from any thread. One mutex serialises the creation of transactions, steps
// and requests (so two synchronisations that start at once get distinct, consecutive request numbers) and guards
// the current objects; it is never held while a request is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/trace/e2e/ZYRE2ETraceStep.h"
#include "platform/dispatch/Mutex.h"
#include "platform/url/UrlLoading.h"

namespace objectlayer {

struct ZYRE2EStepAndRequest {
    std::shared_ptr<ZYRE2ETraceStep> stepObj;  // nullptr when nothing matched
    std::shared_ptr<ZYRE2ETraceRequest> reqObj;
};

class ZYRE2ETraceController {
  public:
    static constexpr const char* kUploadPath = "/E2EClientTraceUploadW/UploadForm.jsp";
    static constexpr const char* kUploadBoundary = "+QORClientPlugIn+---------------------------7d437a2c0496";
    // How much of a server's answer to an upload goes to the system log; the rest is left out.
    static constexpr std::size_t kMaxLoggedResponseBytes = 1024;

    static ZYRE2ETraceController& sharedController();

    // A new transaction (see ZYRE2ETraceTransaction), which becomes the current one.
    std::shared_ptr<ZYRE2ETraceTransaction> createTransaction();
    std::shared_ptr<ZYRE2ETraceTransaction> createTransactionWithName(const std::optional<std::u16string>& name,
                                                                      const std::optional<std::u16string>& clientHost);
    // Sets the settings' passport trace level for new requests.
    void setTraceLevel(int32_t level);
    // Increments the step count, resets the request count and appends a new step to the current transaction.
    std::shared_ptr<ZYRE2ETraceStep> createStep();
    // Increments the request count and appends a new request to the current transaction's last step (a transaction
    // without steps keeps it nowhere).
    std::shared_ptr<ZYRE2ETraceRequest> createRequest();

    std::shared_ptr<ZYRE2ETraceTransaction> mTransaction() const;
    std::shared_ptr<ZYRE2ETraceStep> currentStep() const;
    std::shared_ptr<ZYRE2ETraceRequest> currentRequest() const;

    bool updateRequestElementWithValue(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                       const platform::ObjectPtr& value, const std::u16string& key);
    bool updateRequestElementsInRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                        const platform::DictionaryBox& map);

    // The first step and request whose passport header equals the text.
    ZYRE2EStepAndRequest getStepAndRequestByPassportHeader(const std::u16string& passport) const;
    // The first whose record value under the key is a text equal to the given one, ignoring case.
    ZYRE2EStepAndRequest getStepAndRequestForKey(const std::u16string& key, const std::u16string& text) const;
    ZYRE2EStepAndRequest getStepAndRequestForSearchValue(const std::u16string& text) const;
    // Sets the request's "SearchKey"; false, with no change, without a text.
    bool setSearchKeyForRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                const std::optional<std::u16string>& text);

    bool endRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request);
    bool endStep(const std::shared_ptr<ZYRE2ETraceStep>& step);
    bool endTransaction();

    // The current transaction's XML.
    std::u16string getXML() const;
    // The multipart body of the upload form holding the XML, UTF-8.
    static std::string uploadFormBody(const std::u16string& xml);
    // Posts the current transaction's XML as a form to the upload path of the base URL and waits for the answer:
    // the HTTP status code, or 0 when no answer came (also for a base URL that cannot be resolved). TLS is verified
    // (`caFile` adds trusted authorities). Blocks the calling thread. A non-empty answer body is written to the system
    // log as loggedResponseBody() gives it.
    uint32_t sendXML(const std::string& baseUrl, const std::string& caFile = {});
    // The body as the system log shows it: the first kMaxLoggedResponseBytes bytes (cut before a split UTF-8
    // sequence), followed, when the body is longer, by " ... (N bytes)" with its full length.
    static std::u16string loggedResponseBody(std::string_view body);

  private:
    ZYRE2ETraceController();
    ZYRE2EStepAndRequest find(const std::function<bool(const ZYRE2ETraceRequest&)>& matches) const;

    mutable platform::Mutex mutex_;
    std::shared_ptr<ZYRE2ETraceTransaction> transaction_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<ZYRE2ETraceStep> currentStep_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<ZYRE2ETraceRequest> currentRequest_ KOLVAET_GUARDED_BY(mutex_);
};

}  // namespace objectlayer
