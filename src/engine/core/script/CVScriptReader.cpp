/*
 * Scans the script byte by byte with a per-line state and cuts it at each "go" line, all within
 * one growing buffer. NextStatement drops the previous statement, then scans, calling Fill only
 * when every held byte has been looked at; the three EndAt methods decide what is returned.
 * Positions are offsets, not pointers, because growth may move the buffer. Once finished_ is set,
 * later calls give null.
 */
#include "engine/core/script/CVScriptReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/CVErrorPost.h"

namespace {
constexpr size_t kInitialBufferSize = 256;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

// Takes the smallest of the room offered, the text left and the chunk limit: 10 bytes with chunk 4
// arrive as 4, 4, 2, then 0.
size_t CVScriptTextInput::Read(char* buffer, size_t size) {
    size_t n = std::min(size, length_ - offset_);
    if (chunk_ != 0) {
        n = std::min(n, chunk_);
    }
    std::memcpy(buffer, text_ + offset_, n);
    offset_ += n;
    return n;
}

CVScriptReader::CVScriptReader(CVScriptInput* input) : input_(input) {}

CVScriptReader::~CVScriptReader() = default;

// Makes room when the buffer is full and reads more input. False at the end of the input or when the
// buffer could not grow (then -78 is posted and the reader is finished).
bool CVScriptReader::Fill() {
    if (inputEnded_) {
        return false;
    }
    // Growth (256, 384, 576 and so on) happens only when no byte is free, so the room below is at
    // least 1 and a read of 0 can only mean the end.
    if (held_ == buffer_.size()) {
        size_t grown = buffer_.empty() ? kInitialBufferSize : buffer_.size() + buffer_.size() / 2;
        try {
            buffer_.resize(grown);
        } catch (const std::bad_alloc&) {
            Fail(kCVErrOutOfMemory);
            return false;
        }
    }
    size_t room = buffer_.size() - held_;
    size_t n = input_->Read(buffer_.data() + held_, room);
    if (n == 0) {
        inputEnded_ = true;
        return false;
    }
    held_ += n;
    return true;
}

// Code 0 is the ordinary end: nothing is posted, yet the reader finishes as after an error.
const char* CVScriptReader::Fail(int32_t code) {
    if (code != 0) {
        cvSetError(code);
    }
    finished_ = true;
    statementLength_ = 0;
    return nullptr;
}

const char* CVScriptReader::NextStatement() {
    if (finished_) {
        return nullptr;
    }
    // Bytes read past the last statement belong to the next one and slide to the front. scan_
    // equals consumed_ here, so it becomes 0.
    if (consumed_ != 0) {
        std::memmove(buffer_.data(), buffer_.data() + consumed_, held_ - consumed_);
        held_ -= consumed_;
        scan_ -= consumed_;
        consumed_ = 0;
    }
    statementLine_ = line_;
    for (;;) {
        if (scan_ == held_ && !Fill()) {
            return finished_ ? nullptr : EndAtEnd();
        }
        // Tested before the byte itself, so that a NUL or text after the go line is left to the
        // next call.
        if (afterGoLine_) {
            return EndAtGoLine(scan_);
        }
        char c = buffer_[scan_];
        if (c == '\0') {
            return EndAtNul();
        }
        // Carriage returns change no state, so a go line may end in CR LF.
        if (c == '\r') {
            ++scan_;
            continue;
        }
        if (c == '\n') {
            switch (state_) {
                case kLineGo:
                    afterGoLine_ = true;
                    break;
                case kLineDash:
                case kLineG:
                    pendingText_ = true;
                    break;
                default:
                    break;
            }
            state_ = kLineBlank;
            ++line_;
            ++scan_;
            continue;
        }
        switch (state_) {
            case kLineBlank:
                if (isBlank(c)) {
                    break;
                }
                if (c == 'g') {
                    state_ = kLineG;
                    goStart_ = scan_;
                } else if (c == '-') {
                    state_ = kLineDash;
                    dashStart_ = scan_;
                } else {
                    state_ = kLineText;
                    pendingText_ = true;
                }
                break;
            case kLineDash:
                if (c == '-') {
                    // Only the second adjacent dash proves a comment, so the first is blanked
                    // late. pendingText_ stays untouched: comments alone need no go line at the
                    // end of the input.
                    buffer_[dashStart_] = ' ';
                    buffer_[scan_] = ' ';
                    state_ = kLineComment;
                } else {
                    state_ = kLineText;
                    pendingText_ = true;
                }
                break;
            case kLineComment:
                buffer_[scan_] = ' ';
                break;
            case kLineG:
                if (c == 'o') {
                    state_ = kLineGo;
                } else {
                    state_ = kLineText;
                    pendingText_ = true;
                }
                break;
            case kLineGo:
                // "gone" and "go 5" turn out to be text; trailing blanks keep the line a
                // candidate.
                if (!isBlank(c)) {
                    state_ = kLineText;
                    pendingText_ = true;
                }
                break;
            case kLineText:
                break;
        }
        ++scan_;
    }
}

// The statement is the text before the "g" of its "go" line; lineEnd is where the next statement starts.
const char* CVScriptReader::EndAtGoLine(size_t lineEnd) {
    // The NUL replaces the "g", so it needs no extra room. With "g" at offset 0 the statement is
    // an empty string, not null.
    buffer_[goStart_] = '\0';
    for (size_t i = goStart_ + 1; i < lineEnd && buffer_[i] != '\n'; ++i) {
        buffer_[i] = ' ';
    }
    statementLength_ = goStart_;
    consumed_ = lineEnd;
    state_ = kLineBlank;
    afterGoLine_ = false;
    pendingText_ = false;
    return buffer_.data();
}

const char* CVScriptReader::EndAtEnd() {
    if (afterGoLine_ || state_ == kLineGo) {
        return EndAtGoLine(held_);
    }
    if (pendingText_ || state_ == kLineG || state_ == kLineDash || state_ == kLineText) {
        return Fail(kCVErrScriptWithoutGo);
    }
    return Fail(0);
}

// A NUL byte ends the script. Inside a line of statement text the statement has no "go" line, which is the
// same failure as a script that ends there; elsewhere the text before the NUL is the last statement.
const char* CVScriptReader::EndAtNul() {
    if (state_ == kLineGo) {
        const char* statement = EndAtGoLine(scan_);
        finished_ = true;
        consumed_ = 0;
        return statement;
    }
    if (state_ == kLineText) {
        return Fail(kCVErrScriptWithoutGo);
    }
    if (!pendingText_ && state_ == kLineBlank) {
        return Fail(0);
    }
    // The NUL in the buffer already terminates the text, so no byte is written here.
    statementLength_ = scan_;
    finished_ = true;
    return buffer_.data();
}
