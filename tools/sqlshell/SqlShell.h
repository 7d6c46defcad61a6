// The SQL shell's session: splits input into statements (with the engine's lexer) and dot-commands, runs them
// on one connection, prints result rows as they are fetched, and reports errors as sentences with the line and
// column where the engine stopped. Output goes to out (or the file of .output/.once), errors to err.
//
// Transactions: in autocommit mode (the default) every statement that succeeds is committed at once. BEGIN (a
// word of the shell, the engine's dialect has none) or ".autocommit off" keep changes until COMMIT or ROLLBACK;
// runStreamInOneTransaction, runTexts and ".read --transaction" run a whole input as one transaction.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ShellOutput.h"

class CVConnection;
class CVPreparedStatement;
class CVResultSet;
struct CVError;
class LineEditor;

class SqlShell {
  public:
    SqlShell(CVConnection* connection, FILE* out, FILE* err);
    ~SqlShell();
    SqlShell(const SqlShell&) = delete;
    SqlShell& operator=(const SqlShell&) = delete;

    void setMode(ShellMode mode) { mode_ = mode; }
    void setHeaders(bool headers) { headers_ = headers; }
    void setBail(bool bail) { bail_ = bail; }
    void setAutocommit(bool autocommit) { autocommit_ = autocommit; }
    // Prompts and line editing on a terminal; history is the history file ("" for none).
    void setInteractive(bool interactive, const std::string& history = "") {
        interactive_ = interactive;
        historyFile_ = history;
    }

    // Reads and runs everything from in. Returns false when the session stopped early (.quit, -bail, Ctrl-C
    // in a script).
    bool runStream(FILE* in, const std::string& sourceName = "");
    // Runs text holding any number of statements and dot-commands, as if it were read from a file.
    bool runText(const std::string& text, const std::string& sourceName = "");
    // runStream as one transaction: committed when no statement failed, else rolled back whole.
    bool runStreamInOneTransaction(FILE* in, const std::string& sourceName = "");
    // Runs the texts in turn (the command line's SQL arguments), stopping when one stops the session; with
    // oneTransaction all of them as one transaction.
    bool runTexts(const std::vector<std::string>& texts, bool oneTransaction);

    bool quitRequested() const { return quit_; }
    bool hadError() const { return hadError_; }
    // sqlite3's rule: 1 when any statement or command failed, else 0.
    int exitStatus() const { return hadError_ ? 1 : 0; }

  private:
    struct Source {
        std::string name;  // "" for standard input and command-line text
        size_t line = 0;   // the line being read
    };

    bool inOneTransaction(const std::function<bool()>& run);
    // Feeds one line; false stops the session.
    bool feedLine(const std::string& line);
    // Runs what is left in pending_ at the end of an input.
    bool finishInput();
    bool runStatement(const std::string& sql, size_t firstLine);
    bool runQuery(CVPreparedStatement* st, const std::string& sql, size_t firstLine);
    bool runDotCommand(const std::string& line);
    bool readFile(const std::string& path, bool oneTransaction);
    bool importCsv(const std::vector<std::string>& arguments);
    bool schemaCommand(const std::string& command, const std::string& pattern);

    // The current statement's failure: reports it and returns whether the session goes on.
    bool failStatement(const CVError& error, const std::string& sql, size_t firstLine);
    // A failure of the shell itself ("Error: ..." with the text); returns whether the session goes on.
    bool fail(const std::string& text);
    // A sentence on the error stream after an error's, saying what became of the work.
    void note(const char* sentence);
    // Commits what the shell runs as its own transaction (a statement in autocommit, an import, a whole input);
    // true when it went in. A commit that fails is reported with `undone` and leaves no change open; *go then says
    // whether the session goes on.
    bool commitOwnWork(const std::string& sql, size_t firstLine, const char* undone, bool* go);
    // After the user's COMMIT failed (reported already): the shell follows the engine, whose transaction is either
    // still open with its changes or was rolled back, and says which.
    void followFailedCommit();
    // Before each statement: an earlier Ctrl-C's request to the engine is dropped.
    void startStatement();
    // The statement was stopped by Ctrl-C (error -299 while the flag is up): says so, ends a script.
    bool statementInterrupted(const CVError& error);
    // False (after reporting) when Ctrl-C came during a script; clears the flag.
    bool checkInterrupt();
    bool inScript() const { return !interactive_ || (!sources_.empty() && !sources_.back().name.empty()); }
    bool halted() const { return quit_ || stopped_ || interruptStop_; }
    bool autocommitActive() const { return autocommit_ && !explicitTransaction_ && oneTransaction_ == 0; }
    // Where statement output goes now: the .once file, the .output file or out_.
    FILE* output() const;
    void closeOnce();

    CVConnection* connection_ = nullptr;
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    ShellMode mode_ = ShellMode::table;
    std::string separator_ = "|";
    bool headers_ = true;
    bool bail_ = false;
    bool interactive_ = false;
    std::string historyFile_;
    bool timer_ = false;
    bool quit_ = false;
    bool stopped_ = false;        // -bail after an error
    bool interruptStop_ = false;  // Ctrl-C during a script (or a query): the script ends
    bool hadError_ = false;
    int slot_ = -1;  // the interrupt handle of the connection whose statement Ctrl-C stops
    bool autocommit_ = true;
    bool explicitTransaction_ = false;  // BEGIN seen, no COMMIT or ROLLBACK yet
    int oneTransaction_ = 0;            // nesting of inOneTransaction
    bool transactionFailed_ = false;    // a statement failed inside inOneTransaction
    bool schemaChangeCommitted_ = false;  // a schema change inside inOneTransaction committed the work before it
    bool uncommittedWork_ = false;        // a change waits for COMMIT: a schema change would commit it
    int readDepth_ = 0;
    std::string nullValue_;
    std::vector<Source> sources_;
    std::string pending_;
    size_t pendingLine_ = 0;  // line of sources_.back() where pending_ starts
    std::unique_ptr<LineEditor> editor_;
    struct FileCloser {
        void operator()(FILE* f) const {
            if (f != nullptr)
                std::fclose(f);
        }
    };
    std::unique_ptr<FILE, FileCloser> outputFile_;
    std::unique_ptr<FILE, FileCloser> onceFile_;
};
