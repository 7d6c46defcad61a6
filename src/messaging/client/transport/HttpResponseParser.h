// An incremental parser of HTTP/1.1 answers as the server sends them: the status line, the header lines (interim
// 1xx answers are skipped), then the body as Content-Length, chunked transfer coding or up to the end of the
// connection. Bytes arrive in any pieces; body bytes are handed out as they are decoded.
//
// Everything is outside input: lines, header counts, chunk sizes and lengths are bounded, a malformed answer is
// an error state with a reason, and nothing is allocated beyond the bounds. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

class HttpResponseParser {
  public:
    static constexpr size_t kMaxLine = 8192;        // bytes of one status or header line
    static constexpr size_t kMaxHeaders = 128;      // header lines of one head
    static constexpr size_t kMaxHeadBytes = 65536;  // all lines of one head together
    static constexpr size_t kMaxInterim = 8;        // 1xx answers before the final one

    enum class State { statusLine, headers, body, chunkSize, chunkData, chunkEnd, trailers, done, failed };
    using BodySink = std::function<void(const uint8_t* data, size_t size)>;

    // headRequest: the answer has no body whatever its headers say.
    explicit HttpResponseParser(bool headRequest = false) : headRequest_(headRequest) {}

    // Consumes bytes; body bytes go to the sink. Returns the bytes consumed: all of them, unless the answer ended
    // (done) or failed first.
    size_t Feed(const uint8_t* data, size_t size, const BodySink& sink);
    // The connection ended: a body delimited by the end is complete; anything else unfinished fails.
    void FeedEnd();

    State state() const { return state_; }
    bool headComplete() const { return headComplete_; }
    bool done() const { return state_ == State::done; }
    bool failed() const { return state_ == State::failed; }
    const std::string& error() const { return error_; }
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const HttpHeaderList& headers() const { return headers_; }
    // The first header of that name (case ignored), or nullopt; all of them with headerValues.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;

  private:
    bool fail(std::string reason);
    bool line(std::string_view text);
    bool startBody();

    bool headRequest_ = false;
    State state_ = State::statusLine;
    std::string error_;
    std::string pending_;  // the line being collected
    size_t headBytes_ = 0;
    size_t interim_ = 0;
    bool headComplete_ = false;
    int status_ = 0;
    std::string reason_;
    HttpHeaderList headers_;
    uint64_t remaining_ = 0;  // body or chunk bytes still to come
    bool untilClose_ = false;
};

// True when the text holds a control character (CR, LF, NUL...) other than tab: never put into a header.
bool HttpHasControl(std::string_view text);
// The text without its leading and trailing blanks (spaces and tabs).
std::string_view HttpTrimBlanks(std::string_view text);
// Equal but for ASCII letter case (header names, authentication schemes and parameters).
bool HttpEqualsNoCase(std::string_view a, std::string_view b);
