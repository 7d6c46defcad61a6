// Reads CSV records (RFC 4180): fields separated by commas, optionally in double quotes (a doubled quote
// stands for one, and a quoted field may hold commas and line breaks), records ended by CRLF or LF.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CsvReader {
  public:
    explicit CsvReader(FILE* in) : in_(in) {}

    enum class Result { record, end, error };
    // Reads the next record into fields. error: the record is malformed; error() says how.
    [[nodiscard]] Result next(std::vector<std::string>* fields);
    // Line on which the record last read (or the malformed one) starts, 1-based.
    size_t recordLine() const { return recordLine_; }
    const std::string& error() const { return error_; }
    // The record last read was an empty line (it is read as one empty field).
    bool blank() const { return blank_; }

  private:
    int get();

    FILE* in_ = nullptr;
    size_t line_ = 1;
    size_t recordLine_ = 0;
    bool first_ = true;
    bool blank_ = false;
    std::string error_;
};
