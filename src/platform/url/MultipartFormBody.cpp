/*
 * Collects form parts as finished text in one string. addField() and addFile() let openPart()
 * write the delimiter and headers, then append the content unchanged with a closing CR LF; body()
 * adds the final delimiter to a copy.
 */
#include "platform/url/MultipartFormBody.h"

namespace platform {

namespace {

// The quoted-string form of a disposition parameter, made safe for a header line.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

MultipartFormBody::MultipartFormBody(std::string boundary) : boundary_(std::move(boundary)) {}

std::string MultipartFormBody::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

// Leaves parts_ exactly where the content begins, so the caller must append the content and its CR
// LF next. A null fileName means a plain field; an empty one still writes filename="".
void MultipartFormBody::openPart(std::string_view name, const std::string_view* fileName,
                                 std::string_view contentType) {
    parts_ += "--";
    parts_ += boundary_;
    parts_ += "\r\nContent-Disposition: form-data; name=";
    parts_ += quoted(name);
    if (fileName) {
        parts_ += "; filename=";
        parts_ += quoted(*fileName);
    }
    parts_ += "\r\n";
    if (!contentType.empty()) {
        parts_ += "Content-Type: ";
        parts_ += contentType;
        parts_ += "\r\n";
    }
    // This empty line ends the part's headers and is needed even without a Content-Type.
    parts_ += "\r\n";
}

void MultipartFormBody::addField(std::string_view name, std::string_view value) {
    openPart(name, nullptr, {});
    parts_ += value;
    parts_ += "\r\n";
}

void MultipartFormBody::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                                std::string_view content) {
    openPart(name, &fileName, contentType);
    parts_ += content;
    parts_ += "\r\n";
}

// Without any parts this is the closing delimiter alone.
std::string MultipartFormBody::body() const {
    return parts_ + "--" + boundary_ + "--\r\n";
}

}  // namespace platform
