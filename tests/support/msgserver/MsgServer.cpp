#include "support/msgserver/MsgServer.h"

#include <utility>

namespace testsupport {
namespace {

// TM packet types the server answers.
constexpr int kTypeKeyRequest = 1;
constexpr int kTypeKeyResponse = 2;
constexpr int kTypeRequest = 3;
constexpr int kStatusServerError = 500;
constexpr const char* kVersionPath = "getversion";  // the query's path, whatever the transport puts before it
constexpr const char* kInternalObject = "QDInternalQD";
constexpr const char* kEcho = "Echo";

HttpReply binaryReply(const Bytes& wire) {
    HttpReply reply;
    reply.body.assign(wire.begin(), wire.end());
    reply.add("Content-Type", "application/octet-stream");
    return reply;
}

bool isVersionQuery(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    const std::string tail = kVersionPath;
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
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

void MsgServer::setVersionText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    versionText_ = text;
}

int MsgServer::versionQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return versionQueries_;
}

std::vector<std::string> MsgServer::callPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callPaths_;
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
    TmResponse r;
    r.type = kTypeRequest;
    r.encrypted = message->encrypted;
    r.responseKey = message->bodyKey;
    if (isVersionQuery(message->target)) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++versionQueries_;
        r.payload.assign(versionText_.begin(), versionText_.end());
        return binaryReply(tmEncodeResponse(r));
    }
    auto call = rmiDecodeRequest(message->payload, &why);
    if (!call) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back("rmi: " + why + " (target " + message->target + ")");
        return refused;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(*call);
        callPaths_.push_back(request.target);
    }
    const bool echo = call->objectName == kInternalObject && call->methodName == kEcho;
    r.payload = rmiEncodeResponse(echo ? RmiResponse{} : handler_(*call));
    return binaryReply(tmEncodeResponse(r));
}

}  // namespace testsupport
