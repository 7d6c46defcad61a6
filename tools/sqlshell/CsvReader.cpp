#include "CsvReader.h"

int CsvReader::get() {
    int c = std::fgetc(in_);
    if (c == '\n')
        ++line_;
    return c;
}

CsvReader::Result CsvReader::next(std::vector<std::string>* fields) {
    fields->clear();
    blank_ = false;
    // The record starts on this line even when its first character is the line feed of a blank line.
    const size_t startLine = line_;
    int c = get();
    // A UTF-8 byte-order mark before the first record is not data.
    if (first_) {
        first_ = false;
        if (c == 0xEF) {
            int b = get(), d = get();
            if (b != 0xBB || d != 0xBF) {
                error_ = "bad byte-order mark";
                recordLine_ = line_;
                return Result::error;
            }
            c = get();
        }
    }
    if (c == EOF)
        return Result::end;
    recordLine_ = startLine;
    if (c == '\n' || c == '\r') {
        // A line with nothing on it (LF or CRLF): a record of one empty field that the caller may skip.
        int n = c == '\r' ? get() : '\n';
        if (n == '\n') {
            blank_ = true;
            fields->emplace_back();
            return Result::record;
        }
        if (n != EOF)
            std::ungetc(n, in_);
    }
    std::string field;
    for (;;) {
        if (c == '"' && field.empty()) {
            size_t opened = line_;
            for (;;) {
                c = get();
                if (c == EOF) {
                    error_ = "unterminated quoted field opened on line " + std::to_string(opened);
                    return Result::error;
                }
                if (c == '"') {
                    c = get();
                    if (c != '"')
                        break;
                }
                field += static_cast<char>(c);
            }
            if (c == '\r') {
                int n = get();
                if (n != '\n') {
                    error_ = "carriage return without line feed after a quoted field";
                    return Result::error;
                }
                c = n;
            }
            if (c != ',' && c != '\n' && c != EOF) {
                error_ = "text after the closing quote of field " + std::to_string(fields->size() + 1);
                return Result::error;
            }
        } else {
            while (c != ',' && c != '\n' && c != EOF) {
                if (c == '"') {
                    error_ = "quote inside unquoted field " + std::to_string(fields->size() + 1);
                    return Result::error;
                }
                field += static_cast<char>(c);
                c = get();
            }
            if (c != ',' && !field.empty() && field.back() == '\r')
                field.pop_back();
        }
        fields->push_back(std::move(field));
        field.clear();
        if (c != ',')
            return Result::record;
        c = get();
    }
}
