/*
 * Supplies the default behaviour of a stream layer, which is to pass each call to the layer below,
 * plus helpers that derived layers share. Most forwarding calls stop early once an error is
 * recorded, while closing, disconnecting and queries still go down. WriteFully and ReadFully build
 * complete transfers from the virtual Write and Read, and the record helpers use them on the lower
 * layer. The parameter helpers leave the caller's preset default in place when a name is absent.
 */
#include "engine/stream/CVStream.h"

#include <cerrno>
#include <cstdlib>

CVStream::CVStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                   void* owner)
    : lower_(std::move(lower)), error_(error), allocator_(allocator), owner_(owner) {}

CVStream::~CVStream() = default;

bool CVStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    return lower_ ? lower_->Open(params) : true;
}

void CVStream::Close() {
    if (lower_)
        lower_->Close();
}

bool CVStream::Connect() {
    if (Failed())
        return false;
    return lower_ ? lower_->Connect() : true;
}

// Forwarded without testing for an earlier error, so a connection can still be taken down after a
// failure.
bool CVStream::Disconnect() {
    return lower_ ? lower_->Disconnect() : !Failed();
}

ptrdiff_t CVStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    return lower_ ? lower_->Write(data, n) : -1;
}

ptrdiff_t CVStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    return lower_ ? lower_->Read(buffer, n) : -1;
}

bool CVStream::EndRequest(int flag) {
    if (Failed())
        return false;
    return lower_ ? lower_->EndRequest(flag) : true;
}

bool CVStream::SetOption(int layer, int option, int64_t value, const void* extra) {
    if (Failed())
        return false;
    return lower_ ? lower_->SetOption(layer, option, value, extra) : true;
}

int64_t CVStream::GetOption(int layer, int option) {
    return lower_ ? lower_->GetOption(layer, option) : 0;
}

std::optional<std::string> CVStream::GetTextOption(int layer, int option) {
    return lower_ ? lower_->GetTextOption(layer, option) : std::nullopt;
}

int CVStream::KeepAlive() {
    return lower_ ? lower_->KeepAlive() : 0;
}

// Repeats Write until all n bytes are taken: for 10 bytes, a first result of 4 leads to a second
// call for the remaining 6. It returns n or -1, never a partial count.
ptrdiff_t CVStream::WriteFully(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        ptrdiff_t w = Write(p + done, n - done);
        if (w < 0)
            return -1;
        // Without this test a layer that accepts nothing would keep the loop running forever.
        if (w == 0) {
            error_->SetWithNumber(kCVStreamErrWrite, static_cast<int64_t>(n - done));
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<ptrdiff_t>(done);
}

// A Read result of 0 ends the loop without an error, so the count may be less than n and callers
// must compare it. A negative result gives -1 even if some bytes had already arrived.
ptrdiff_t CVStream::ReadFully(void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        ptrdiff_t r = Read(p + done, n - done);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ptrdiff_t>(done);
}

// Returns true with out untouched when the parameter is absent. out is also unchanged on failure,
// so a preset default survives both cases.
bool CVStream::GetIntParameter(CVStreamParams& params, const char* name, int64_t& out) {
    auto text = params.Get(name);
    if (!text)
        return true;
    const char* s = text->c_str();
    while (*s == ' ')
        ++s;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "010" gives 8.
    long long v = std::strtoll(s, &end, 0);
    while (end != nullptr && *end == ' ')
        ++end;
    // Rejects text without digits, text with anything but spaces after the number, such as "12x",
    // and values outside the 64-bit range.
    if (end == s || *end != '\0' || errno == ERANGE) {
        error_->SetWithText(kCVStreamErrNotNumber, *text);
        badParameters_ = true;
        return false;
    }
    out = v;
    return true;
}

// Only the listed words are accepted; a text such as "2" is an error and leaves out as it was.
bool CVStream::GetBoolParameter(CVStreamParams& params, const char* name, bool& out) {
    auto text = params.Get(name);
    if (!text)
        return true;
    for (const char* t : {"1", "y", "yes", "t", "true", "on"}) {
        if (cvNamesEqual(*text, t)) {
            out = true;
            return true;
        }
    }
    for (const char* f : {"0", "n", "no", "f", "false", "off"}) {
        if (cvNamesEqual(*text, f)) {
            out = false;
            return true;
        }
    }
    error_->SetWithText(kCVStreamErrNotBool, *text);
    badParameters_ = true;
    return false;
}

// Any text is acceptable, so the result is true in every case; it lets callers combine this with
// the other parameter helpers.
bool CVStream::GetTextParameter(CVStreamParams& params, const char* name, std::string& out) {
    if (auto text = params.Get(name))
        out = *text;
    return true;
}

void CVStream::LogHook(const char*, const char*) const {}

// Reads a fixed 7-byte head from the lower layer and leaves the stream at the first byte after it.
// The caller must then consume the number of bytes stored in rest.
bool CVStream::ReadAnswerHead(uint16_t recordId, uint16_t* type, size_t* rest) {
    uint8_t head[7];
    ptrdiff_t r = lower_->ReadFully(head, sizeof(head));
    if (r < 0)
        return false;
    if (r < 7)
        return error_->SetWithNumber(kCVStreamErrRead, 7), false;
    // The length does not count its own two bytes, but does count the other 5 of the head. A
    // length of 12 therefore leaves 7 bytes to read; one below 5 is refused, since the subtraction
    // would wrap to a huge size.
    const uint16_t length = cvGetU16(head);
    if (cvGetU16(head + 2) != recordId || length < 5)
        return error_->Set(kCVStreamErrProtocol), false;
    *type = cvGetU16(head + 5);
    *rest = length - 5u;
    return true;
}

// Discards n bytes in pieces of at most 64, so 150 bytes are read as 64, 64 and 22. With n 0
// nothing is read.
bool CVStream::SkipLowerBytes(size_t n) {
    uint8_t scratch[64];
    while (n > 0) {
        size_t take = n < sizeof(scratch) ? n : sizeof(scratch);
        // Anything other than the full piece is a failure, including an early end that ReadFully
        // itself does not report.
        if (lower_->ReadFully(scratch, take) != static_cast<ptrdiff_t>(take))
            return error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(take)), false;
        n -= take;
    }
    return true;
}
