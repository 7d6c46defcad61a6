#include "messaging/client/transport/HttpResponseParser.h"

#include <strings.h>

#include <algorithm>

namespace {

constexpr size_t kMaxChunkDigits = 15;  // hexadecimal digits of a chunk size: below 2^60, no overflow
constexpr uint64_t kMaxContentLength = 1ull << 53;

bool parseDecimal(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= kMaxContentLength;
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

bool HttpHasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 32 && c != '\t') || u == 127;
    });
}

std::string_view HttpTrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool HttpEqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool HttpResponseParser::fail(std::string reason) {
    state_ = State::failed;
    error_ = std::move(reason);
    return false;
}

std::optional<std::string> HttpResponseParser::header(std::string_view name) const {
    for (const auto& [n, v] : headers_)
        if (HttpEqualsNoCase(n, name))
            return v;
    return std::nullopt;
}

std::vector<std::string> HttpResponseParser::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers_)
        if (HttpEqualsNoCase(n, name))
            out.push_back(v);
    return out;
}

bool HttpResponseParser::startBody() {
    headComplete_ = true;
    if (headRequest_ || status_ == 204 || status_ == 304) {
        state_ = State::done;
        return true;
    }
    const auto lengths = headerValues("Content-Length");
    const auto coding = header("Transfer-Encoding");
    if (coding) {
        // Both framings at once is how answers are smuggled past a reader: refuse it.
        if (!lengths.empty())
            return fail("both Transfer-Encoding and Content-Length");
        if (!HttpEqualsNoCase(HttpTrimBlanks(*coding), "chunked"))
            return fail("unsupported transfer coding");
        state_ = State::chunkSize;
        return true;
    }
    if (!lengths.empty()) {
        uint64_t length = 0;
        if (!parseDecimal(HttpTrimBlanks(lengths[0]), length))
            return fail("bad Content-Length");
        for (const auto& other : lengths) {
            uint64_t again = 0;
            if (!parseDecimal(HttpTrimBlanks(other), again) || again != length)
                return fail("conflicting Content-Length");
        }
        remaining_ = length;
        state_ = length == 0 ? State::done : State::body;
        return true;
    }
    untilClose_ = true;
    state_ = State::body;
    return true;
}

bool HttpResponseParser::line(std::string_view text) {
    switch (state_) {
        case State::statusLine: {
            // "HTTP/1.x DDD reason"
            if (text.size() < 12 || text.substr(0, 7) != "HTTP/1." || (text[7] != '0' && text[7] != '1') ||
                text[8] != ' ')
                return fail("bad status line");
            const std::string_view code = text.substr(9, 3);
            if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                (text.size() > 12 && text[12] != ' ') || code[0] < '1' || code[0] > '5')
                return fail("bad status code");
            status_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            reason_ = std::string(text.size() > 13 ? text.substr(13) : std::string_view());
            if (HttpHasControl(reason_))
                return fail("control character in reason");
            headers_.clear();
            state_ = State::headers;
            return true;
        }
        case State::headers:
        case State::trailers: {
            if (text.empty()) {
                if (state_ == State::trailers) {
                    state_ = State::done;
                    return true;
                }
                if (status_ >= 100 && status_ < 200) {
                    if (++interim_ > kMaxInterim)
                        return fail("too many interim answers");
                    state_ = State::statusLine;
                    return true;
                }
                return startBody();
            }
            if (text.front() == ' ' || text.front() == '\t')
                return fail("folded header line");
            const size_t colon = text.find(':');
            if (colon == std::string_view::npos || colon == 0)
                return fail("header line without a name");
            const std::string_view name = text.substr(0, colon);
            if (!std::all_of(name.begin(), name.end(), isTokenChar))
                return fail("bad header name");
            const std::string_view value = HttpTrimBlanks(text.substr(colon + 1));
            if (HttpHasControl(value))
                return fail("control character in header");
            if (state_ == State::headers) {
                if (headers_.size() >= kMaxHeaders)
                    return fail("too many headers");
                headers_.emplace_back(std::string(name), std::string(value));
            }
            return true;
        }
        case State::chunkSize: {
            std::string_view digits = text.substr(0, text.find(';'));  // chunk extensions are ignored
            digits = HttpTrimBlanks(digits);
            if (digits.empty() || digits.size() > kMaxChunkDigits)
                return fail("bad chunk size");
            uint64_t size = 0;
            for (char c : digits) {
                int d = 0;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    return fail("bad chunk size");
                size = size * 16 + static_cast<uint64_t>(d);
            }
            remaining_ = size;
            state_ = size == 0 ? State::trailers : State::chunkData;
            return true;
        }
        case State::chunkEnd:
            if (!text.empty())
                return fail("chunk not followed by CR LF");
            state_ = State::chunkSize;
            return true;
        default:
            return fail("unexpected line");
    }
}

size_t HttpResponseParser::Feed(const uint8_t* data, size_t size, const BodySink& sink) {
    size_t pos = 0;
    while (pos < size && state_ != State::done && state_ != State::failed) {
        if (state_ == State::body || state_ == State::chunkData) {
            size_t n = size - pos;
            if (!untilClose_ || state_ == State::chunkData)
                n = static_cast<size_t>(std::min<uint64_t>(n, remaining_));
            if (n > 0 && sink)
                sink(data + pos, n);
            pos += n;
            if (!untilClose_ || state_ == State::chunkData) {
                remaining_ -= n;
                if (remaining_ == 0)
                    state_ = state_ == State::body ? State::done : State::chunkEnd;
            }
            continue;
        }
        const uint8_t c = data[pos++];
        const bool inHead = state_ == State::statusLine || state_ == State::headers;
        if (inHead && ++headBytes_ > kMaxHeadBytes) {
            fail("head too long");
            break;
        }
        if (c == '\n') {
            std::string_view text(pending_);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            const bool ok = line(text);
            pending_.clear();
            if (!ok)
                break;
            continue;
        }
        if (pending_.size() >= kMaxLine) {
            fail("line too long");
            break;
        }
        pending_.push_back(static_cast<char>(c));
    }
    return pos;
}

void HttpResponseParser::FeedEnd() {
    if (state_ == State::body && untilClose_) {
        state_ = State::done;
        return;
    }
    if (state_ != State::done && state_ != State::failed)
        fail("connection ended before the answer was complete");
}
