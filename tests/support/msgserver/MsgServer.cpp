#include "support/msgserver/MsgServer.h"

#include <utility>

namespace testsupport {
namespace {

// TM packet types the server answers.
constexpr int kTypeKeyRequest = 1;
constexpr int kTypeKeyResponse = 2;
constexpr int kTypeRequest = 3;
constexpr int kStatusServerError = 500;

HttpReply binaryReply(const Bytes& wire) {
    HttpReply reply;
    reply.body.assign(wire.begin(), wire.end());
    reply.add("Content-Type", "application/octet-stream");
    return reply;
}

}  // namespace

const TmServerKey& MsgServer::defaultKey() {
    static TmServerKey key(1024);
    return key;
}

MsgServer::MsgServer(Handler handler, const TmServerKey* key)
    : handler_(std::move(handler)),
      key_(key != nullptr ? key : &defaultKey()),
      http_([this](const HttpRequest& r) { return answer(r); }) {}

MsgServer::~MsgServer() = default;

std::vector<RmiRequest> MsgServer::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> MsgServer::failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

HttpReply MsgServer::answer(const HttpRequest& request) {
    const Bytes wire(request.body.begin(), request.body.end());
    std::string why;
    auto message = tmDecodeRequest(wire, key_, {}, &why);
    HttpReply refused;
    refused.status = kStatusServerError;
    refused.reason = "Refused";
    if (!message) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back("tm: " + why);
        return refused;
    }
    if (message->type == kTypeKeyRequest) {
        TmResponse r;
        r.type = kTypeKeyResponse;
        r.headerKey = key_->publicDer();
        r.bodyKey = key_->publicDer();
        r.source = "tm://";
        r.target = "tm://";
        return binaryReply(tmEncodeResponse(r));
    }
    auto call = rmiDecodeRequest(message->payload, &why);
    if (!call) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back("rmi: " + why);
        return refused;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(*call);
    }
    TmResponse r;
    r.type = kTypeRequest;
    r.encrypted = message->encrypted;
    r.responseKey = message->bodyKey;
    r.payload = rmiEncodeResponse(handler_(*call));
    return binaryReply(tmEncodeResponse(r));
}

}  // namespace testsupport
