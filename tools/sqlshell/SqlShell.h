// The SQL shell's session: splits input into statements and dot-commands, runs them on one connection and
// prints result sets as aligned tables, lists or CSV. Output goes to out, errors to err.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CVConnection;
class CVPreparedStatement;
class CVResultSet;

class SqlShell {
  public:
    enum class Mode { Table, List, Csv };

    SqlShell(CVConnection* connection, FILE* out, FILE* err) : connection_(connection), out_(out), err_(err) {}

    void setMode(Mode mode) { mode_ = mode; }
    void setBail(bool bail) { bail_ = bail; }
    void setInteractive(bool interactive) { interactive_ = interactive; }

    // Reads and runs everything from in (prompts when interactive). False when the session should end with a
    // failure (an error with -bail, or .quit after one).
    bool runStream(FILE* in);
    // Runs text holding any number of statements and dot-commands, as if it were typed.
    bool runText(const std::string& text);
    bool quitRequested() const { return quit_; }
    bool hadError() const { return hadError_; }

  private:
    // Feeds one line; false stops the session.
    bool feedLine(const std::string& line);
    bool runStatement(const std::string& sql);
    bool runDotCommand(const std::string& line);
    bool runQueryText(const std::string& sql, const std::vector<std::string>& parameters);
    // Prints every row of rs, then closes it and st (when given); false after an error.
    bool printResultSet(CVResultSet* rs, CVPreparedStatement* st);
    void printRows(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::vector<bool>>& nulls);
    void reportError(const char* what);
    // Index of the ';' that ends the first complete statement in pending_, or npos.
    size_t statementEnd() const;

    CVConnection* connection_;
    FILE* out_;
    FILE* err_;
    Mode mode_ = Mode::Table;
    bool headers_ = true;
    bool bail_ = false;
    bool interactive_ = false;
    bool timer_ = false;
    bool quit_ = false;
    bool hadError_ = false;
    int readDepth_ = 0;
    std::string nullValue_;
    std::string pending_;
};
