#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"

namespace objectlayer {

namespace {

void setHeader(ZYRE2ETraceMessage::Headers& headers, const std::u16string& name, const std::u16string& value) {
    for (auto& entry : headers) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

}  // namespace

void ZYRE2ETraceMessage::addRequestHeader(const std::u16string& name, const std::u16string& value) {
    setHeader(requestHeaderMap_, name, value);
}

void ZYRE2ETraceMessage::addResponseHeader(const std::u16string& name, const std::u16string& value) {
    setHeader(responseHeaderMap_, name, value);
}

std::u16string ZYRE2ETraceMessage::compose(std::optional<std::u16string>& base, Headers& headers) {
    std::u16string text = base.value_or(u"");
    for (const auto& [name, value] : headers) {
        if (!text.empty())
            text += u"\r\n";
        text += name + u": " + value;
    }
    // Folded into the base once, so that a second read does not append the lines again.
    headers.clear();
    base = text;
    return text;
}

std::u16string ZYRE2ETraceMessage::requestHeaders() {
    return compose(requestHeaderBase_, requestHeaderMap_);
}

std::u16string ZYRE2ETraceMessage::responseHeaders() {
    return compose(responseHeaderBase_, responseHeaderMap_);
}

std::optional<std::u16string> ZYRE2ETraceMessage::getPassport() const {
    if (!traceRequest_)
        return std::nullopt;
    return traceRequest_->PassportHttpHeader();
}

int32_t ZYRE2ETraceLevelHelper::mappedPassportTraceLevel(int32_t level) {
    switch (level) {
        case 1:
        case 2:
        case 3:
            return level;
        default:
            return 4;
    }
}

}  // namespace objectlayer
