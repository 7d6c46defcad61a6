// The reader that splits an SQL script into statements. A statement ends at a line that holds only "go"
// (lower case, blanks and tabs around it allowed); a line whose first non-blank characters are "--" is a
// comment and comes back as blanks, so the line numbers of the text stay right.
//
// A reader is used by one thread at a time. NextStatement posts its errors into the current request, so it
// runs with the engine mutex held.
#pragma once

#include "engine/core/CVError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the script text comes from.
class CVScriptInput {
  public:
    virtual ~CVScriptInput() = default;
    // Fills up to size bytes of buffer; returns the bytes read, 0 at the end of the script.
    virtual size_t Read(char* buffer, size_t size) = 0;
};

// A script held in memory, handed out at most chunk bytes per read (0: as much as asked).
class CVScriptTextInput : public CVScriptInput {
  public:
    CVScriptTextInput(const char* text, size_t length, size_t chunk = 0)
        : text_(text), length_(length), chunk_(chunk) {}
    size_t Read(char* buffer, size_t size) override;

  private:
    const char* text_;
    size_t length_;
    size_t chunk_;
    size_t offset_ = 0;
};

class CVScriptReader {
  public:
    // The input must outlive the reader.
    explicit CVScriptReader(CVScriptInput* input);
    ~CVScriptReader();
    CVScriptReader(const CVScriptReader&) = delete;
    CVScriptReader& operator=(const CVScriptReader&) = delete;

    // Drops the statement returned last and returns the next one, NUL-terminated, without its "go" line;
    // the text belongs to the reader and stays valid until the next call. Returns null at the end of the
    // script and on failure: -1315 when the script ends (at its end or at a NUL byte) inside a statement
    // that no "go" line closes, -78 when the buffer cannot grow. After null every further call gives null.
    const char* NextStatement();

    // The line (from 1) on which the statement returned last began, and the line the reader stands on.
    uint32_t StatementLine() const { return statementLine_; }
    uint32_t Line() const { return line_; }
    // Length of the statement returned last (without its NUL).
    size_t StatementLength() const { return statementLength_; }
    // Size of the text buffer (256 at first, one and a half times larger at each growth).
    size_t BufferSize() const { return buffer_.size(); }

  private:
    enum LineState : uint8_t { kLineBlank, kLineDash, kLineComment, kLineG, kLineGo, kLineText };

    bool Fill();
    const char* EndAtGoLine(size_t lineEnd);
    const char* EndAtEnd();
    const char* EndAtNul();
    const char* Fail(int32_t code);

    CVScriptInput* input_;
    std::vector<char> buffer_;
    size_t held_ = 0;      // bytes of buffer_ in use
    size_t scan_ = 0;      // next byte to look at
    size_t consumed_ = 0;  // bytes of the statement returned last, with its "go" line
    size_t goStart_ = 0;   // offset of the "g" of the current line
    size_t dashStart_ = 0;
    uint32_t line_ = 1;
    uint32_t statementLine_ = 1;
    size_t statementLength_ = 0;
    LineState state_ = kLineBlank;
    bool pendingText_ = false;  // ordinary text since the last statement
    bool afterGoLine_ = false;  // the line just ended was a complete "go" line
    bool inputEnded_ = false;
    bool finished_ = false;
};
