// ZYRJsonMessage: the envelope of a server message: a JSON object of headers (method, package, client id ... named
// by the messaging front end) and a content, any JSON value, or instead of the content a stream from which a large
// content is read piece by piece (contentStream, read with ZYRJsonStreamParser).
//
// Its text form is {"headers":...,"content":...} (compact; an absent part is null); the content stream and the
// size are not part of it.
//
// Threads: built on one thread and handed whole to the thread that handles it; not synchronised.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonInputStream;
class ZYRJsonObject;

class ZYRJsonMessage final : public platform::Object {
  public:
    // Empty headers object, no content, no content stream, size 0.
    ZYRJsonMessage();
    static std::shared_ptr<ZYRJsonMessage> getInstance() { return std::make_shared<ZYRJsonMessage>(); }

    // The setters share what they are given.
    const std::shared_ptr<ZYRJsonObject>& headers() const { return headers_; }
    void setHeaders(std::shared_ptr<ZYRJsonObject> headers) { headers_ = std::move(headers); }
    const platform::ObjectPtr& content() const { return content_; }
    void setContent(platform::ObjectPtr content) { content_ = std::move(content); }
    const std::shared_ptr<ZYRJsonInputStream>& contentStream() const { return contentStream_; }
    void setContentStream(std::shared_ptr<ZYRJsonInputStream> stream) { contentStream_ = std::move(stream); }
    // The size of the message body as the dispatcher gives it.
    int32_t size() const { return size_; }
    void setSize(int32_t size) { size_ = size; }

    std::u16string toString() const;
    std::u16string description() const override { return toString(); }

    // A new envelope read from the text: headers = the member "headers" (nullptr when missing or null), content =
    // the member "content" (nullptr when missing or null), no stream, size 0. An absent text (logged by the reader)
    // or "null" gives an envelope with neither. Throws the reader's ZYRJsonException for bad text, and
    // "expected object, found " + the value's text when the text or its "headers" member is not an object.
    static std::shared_ptr<ZYRJsonMessage> parse(const std::optional<std::u16string>& text);
    static std::shared_ptr<ZYRJsonMessage> parse(std::u16string_view text);
    static std::shared_ptr<ZYRJsonMessage> parse(const std::u16string& text) {
        return parse(std::u16string_view(text));
    }
    static std::shared_ptr<ZYRJsonMessage> parse(const char16_t* text) { return parse(std::u16string_view(text)); }

  private:
    static std::shared_ptr<ZYRJsonMessage> fromValue(const platform::ObjectPtr& value);

    std::shared_ptr<ZYRJsonObject> headers_;
    platform::ObjectPtr content_;
    std::shared_ptr<ZYRJsonInputStream> contentStream_;
    int32_t size_ = 0;
};

}  // namespace objectlayer
