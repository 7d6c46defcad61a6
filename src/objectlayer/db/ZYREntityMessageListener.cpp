/*
 * Routes a server message to the entity class's handler by the "method" header, and rewrites a
 * synchronisation exception according to the server's authentication value. The two parts share no
 * state. The listener reports nothing back: a message it cannot route is dropped without an error.
 */
#include "objectlayer/db/ZYREntityMessageListener.h"

#include <array>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonStreamParser.h"
#include "platform/core/Format.h"

namespace objectlayer {

void ZYREntityMessageListener::onMessage(const std::shared_ptr<ZYRJsonMessage>& message) {
    if (!entityClass_ || !message)
        return;
    const auto& headers = message->headers();
    const auto method = headers ? headers->getNullableString(u"method") : std::nullopt;
    if (!method)
        return;
    // An import is handled apart from the rest because its content may be a stream, which is given
    // to a parser without being wrapped in an array.
    if (*method == u"import") {
        if (const auto& stream = message->contentStream())
            entityClass_->streamImportHandler(ZYRJsonStreamParser::parserFromInputStream(stream));
        else
            entityClass_->importHandler(message->content());
        return;
    }
    // The four remaining handlers take an array, so the single content is wrapped before the
    // method is known to be one of them.
    auto content = ZYRJsonArray::getInstance();
    content->add(message->content());
    if (*method == u"replayResult")
        entityClass_->replayAccepted(headers, content);
    else if (*method == u"replayFailed")
        entityClass_->replayRejected(headers, content);
    else if (*method == u"searchResult")
        entityClass_->searchAccepted(headers, content);
    else if (*method == u"searchFailed")
        entityClass_->searchRejected(headers, content);
}

void ZYRAuthExceptionUtil::checkAuthValueAfterSync(int32_t authValue, const ZYRSynchronizeException* exception) {
    // The order of the texts is the mapping: the index is the value minus kFirstAuthValue, so 3005
    // picks index 5, "The application connection is locked". A new value needs both the range
    // constant and a text at the matching place.
    static constexpr std::array<std::u16string_view, kLastAuthValue - kFirstAuthValue + 1> kMessages = {
        u"Package is disabled on server.",
        u"The server upgrade is not finished.",
        u"The client's protocol version is bigger than the server's protocol version",
        u"The application doesn't match with the package",
        u"The application connection doesn't match with the application id",
        u"The application connection is locked",
        u"Authentication failed because the token validation failed",
        u"Authentication failed because the username does not match the specified token/certificate",
    };
    if (exception == nullptr || authValue < kFirstAuthValue || authValue > kLastAuthValue)
        return;
    const std::u16string text(kMessages[static_cast<std::size_t>(authValue - kFirstAuthValue)]);
    static constexpr std::u16string_view kLoginFail = u"loginFail";
    // Only the prefix of the old reason survives. With the value 3005, an old reason "loginFail:
    // x" becomes "loginFail,The application connection is locked"; an absent reason counts as
    // empty and gives the plain text.
    const std::u16string old = exception->reason().value_or(u"");
    // The same exception with the new message: code, arguments and cause stay.
    throw ZYRSynchronizeException(exception->errorCode(),
                                  old.starts_with(kLoginFail) ? platform::format(u"loginFail,%@", text) : text,
                                  exception->arguments(), exception->cause());
}

}  // namespace objectlayer
