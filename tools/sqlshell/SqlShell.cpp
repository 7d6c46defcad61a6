/*
 * Runs SQL statements and dot-commands line by line against one connection and prints results and
 * errors. runStream and runText pass lines to feedLine, which gathers them in pending_ until a
 * statement ends and then calls runStatement; a line that starts with a dot between statements
 * goes to runDotCommand. Both loops put the outer source's pending text and line back when they
 * finish, so .read can nest. Their bool results say whether input should go on, while fail and
 * failStatement set the shared stop and failure flags. oneTransaction_, explicitTransaction_,
 * autocommit_ and uncommittedWork_ track who has to commit the open work.
 */
#include "SqlShell.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "CsvReader.h"
#include "LineEditor.h"
#include "ShellErrors.h"
#include "ShellSchema.h"
#include "engine/api/CVApi.h"

namespace {

// Nested .read files allowed, so that a file that reads itself ends.
constexpr int kMaxReadDepth = 16;
// The most bytes the engine takes as one parameter value; a long column takes more in parts.
constexpr size_t kMaxPieceBytes = 32767;
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";
// The interface's SQL type code of NUMERIC, whose values come as text but are numbers.
constexpr int kSqlTypeNumeric = 14;
// What is left of a statement the shell committed on its own when that commit failed.
constexpr const char* kStatementUndone = "Nothing of the statement was stored.";

// Text made up wholly of these four characters gives the empty string; without that test the npos
// from the search would be used as a start position.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The words of a dot-command; double quotes group words with blanks.
std::vector<std::string> splitArguments(const std::string& line) {
    // A quote groups words only where a word begins: .import "my file.csv" T gives three words,
    // while ab"c d" splits into ab"c and d". There is no escape for a quote inside its own kind,
    // so the other kind has to enclose it. A pair of quotes with nothing between them gives an
    // empty word, not no word.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"' || line[i] == '\'') {
            char quote = line[i++];
            while (i < line.size() && line[i] != quote)
                word += line[i++];
            // Steps over the closing quote. When the quote was not closed, the word runs to the
            // end of the line and i ends one past its size, which the outer loop's comparison
            // still handles.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Returns false for any other word and then leaves *value as it was, so the caller can print its
// usage text without having changed a setting.
bool parseBool(const std::string& text, bool* value) {
    for (const char* on : {"on", "yes", "true", "1"})
        if (strcasecmp(text.c_str(), on) == 0) {
            *value = true;
            return true;
        }
    for (const char* off : {"off", "no", "false", "0"})
        if (strcasecmp(text.c_str(), off) == 0) {
            *value = false;
            return true;
        }
    return false;
}

// sqlite3's pattern rule for .tables and .schema: "%" any run, "_" one character, without regard to case.
bool likeMatch(const char* pattern, const char* text) {
    for (; *pattern != '\0'; ++pattern, ++text) {
        if (*pattern == '%') {
            // Tries the rest of the pattern at each place in the text that is left, and returns
            // from inside the loop in either case. For "t%s" against "tables", the "s" is tried at
            // "ables", "bles", "les", "es" and then "s", which matches.
            for (const char* t = text;; ++t) {
                if (likeMatch(pattern + 1, t))
                    return true;
                // The end of the text is tested after the attempt, not before it, so that a "%"
                // also matches an empty run: "tab%" accepts "tab".
                if (*t == '\0')
                    return false;
            }
        }
        // A pattern character is left but the text has run out, which "_" may not match either.
        // Returning here also keeps the loop from stepping past the terminator.
        if (*text == '\0')
            return false;
        if (*pattern != '_' &&
            std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*text)))
            return false;
    }
    return *text == '\0';
}

// The shortest text that reads back as the same double, marked as a real number when it looks integral.
std::string doubleText(double value) {
    // NaN and the infinities are answered first because the digits and the ".0" mark below make
    // sense for finite values only.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    char buffer[400];
    // Plain digits for everyday magnitudes, an exponent for the very large and very small.
    double magnitude = std::fabs(value);
    // Zero is named on its own since it lies below the lower bound. 0.00001 and 999999999999999
    // are still written plainly, while 1e15 takes an exponent; this also bounds the length of the
    // fixed form, which would otherwise grow to hundreds of digits.
    bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
    auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                           : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // An integral value comes out of to_chars as bare digits, so 3 becomes "3.0". Text that
    // already has a point or an exponent, such as "1e+20", stays as it is.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

// The engine writes fractions without a leading zero (".5"); JSON needs one.
std::string jsonNumber(std::string text) {
    // The zero goes in front of the point but behind a sign: ".5" becomes "0.5" and "-.5" becomes
    // "-0.5". Other text passes through unchanged.
    if (!text.empty() && text[0] == '.')
        text.insert(0, "0");
    else if (text.size() > 1 && text[0] == '-' && text[1] == '.')
        text.insert(1, "0");
    return text;
}

// Column and line of a 0-based byte offset in text, both 1-based; the column counts characters.
void positionOf(const std::string& text, size_t offset, size_t* line, size_t* column, size_t* lineStart) {
    *line = 1;
    *lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++*line;
            *lineStart = i + 1;
        }
    *column = utf8Width(text.substr(*lineStart, offset - *lineStart)) + 1;
}

// Makes the unique_ptr end a statement with Close() instead of delete, so each return path of
// runStatement and importCsv closes it. Code that must have the statement closed earlier, before a
// commit or rollback, calls reset() itself.
struct StatementCloser {
    void operator()(CVPreparedStatement* st) const {
        if (st != nullptr)
            st->Close();
    }
};
using StatementHandle = std::unique_ptr<CVPreparedStatement, StatementCloser>;

// The same for result sets. runQuery owns this handle while runStatement owns the statement, so
// the result set is closed before the statement it came from.
struct ResultSetCloser {
    void operator()(CVResultSet* rs) const {
        if (rs != nullptr)
            rs->Close();
    }
};
using ResultSetHandle = std::unique_ptr<CVResultSet, ResultSetCloser>;

}  // namespace

// Registers the connection's interrupt slot with the line editor, so that Ctrl-C can stop a
// statement that is running in the engine. A negative slot means there is none to register. The
// two streams are stored as given and are not closed here.
SqlShell::SqlShell(CVConnection* connection, FILE* out, FILE* err) : connection_(connection), out_(out), err_(err) {
    slot_ = cvApiInterruptHandle(connection_);
    if (slot_ >= 0)
        LineEditor::interruptStatementsOf(slot_);
}

// Takes the slot back out with -1, so that a later Ctrl-C does not aim at a connection this shell
// no longer serves.
SqlShell::~SqlShell() {
    if (slot_ >= 0)
        LineEditor::interruptStatementsOf(-1);
}

void SqlShell::startStatement() {
    // A Ctrl-C answered before this statement must not stop it.
    cvApiClearInterrupt(slot_);
}

// Takes an error for a Ctrl-C only when the engine reports an interruption and the editor saw the
// key; otherwise it returns false and the caller reports the error as usual. On true the message
// is already printed and the flag is cleared, so that checkInterrupt does not report the same key
// press a second time.
bool SqlShell::statementInterrupted(const CVError& error) {
    if (error.sqlcode != kCVErrInterrupted || !LineEditor::interrupted())
        return false;
    LineEditor::clearInterrupt();
    fail("interrupted");
    if (inScript())
        interruptStop_ = true;  // Ctrl-C during a script ends the script
    return true;
}

// The .once file goes before the .output file, and that before the stream from the constructor.
// Ask for it anew after closeOnce or a new .output, since the pointer belongs to whichever handle
// is in force at the time.
FILE* SqlShell::output() const {
    if (onceFile_ != nullptr)
        return onceFile_.get();
    if (outputFile_ != nullptr)
        return outputFile_.get();
    return out_;
}

void SqlShell::closeOnce() {
    onceFile_.reset();
}

// Reports an error that has no SQLCODE and returns whether input may go on, which is true unless
// .bail is on. The results are flushed first so that the message appears behind the rows that came
// before it. Inside a one-transaction run it also marks the run as failed, which makes
// inOneTransaction roll back at the end.
bool SqlShell::fail(const std::string& text) {
    std::fflush(output());
    std::fprintf(err_, "Error: %s\n", text.c_str());
    std::fflush(err_);
    hadError_ = true;
    if (oneTransaction_ != 0)
        transactionFailed_ = true;
    if (bail_)
        stopped_ = true;
    return !bail_;
}

// The counterpart of fail for engine errors, with the same flags and the same result. firstLine is
// the line of the source on which sql begins; it turns a position inside the statement into a line
// of the file.
bool SqlShell::failStatement(const CVError& error, const std::string& sql, size_t firstLine) {
    std::string whole;
    if (error.sqlcode == kCVErrServerMessage && connection_ != nullptr) {
        // The error area holds only the beginning of the server's text: the sentence gets the whole of it, when
        // it is the text the area was cut from.
        whole.assign(cvApiSyncServerMessage(connection_, nullptr, 0), '\0');
        // The call with a null buffer gave the size to reserve and this one fills it; the pop_back
        // then drops the terminator that was counted in.
        cvApiSyncServerMessage(connection_, whole.data(), whole.size());
        whole.pop_back();
        char cut[kCVParmAreaSize + 1] = {};
        cvErrorGetParameter(&error, 1, cut, sizeof cut);
        // A stored server text that does not begin with the excerpt in this error belongs to
        // something else, and an empty excerpt proves nothing. In both cases the sentence is built
        // from the error alone.
        if (*cut == '\0' || !whole.starts_with(cut))
            whole.clear();
    }
    const std::string sentence = shellErrorSentence(error, whole);
    std::string where;
    std::string caret;
    const Source* source = sources_.empty() ? nullptr : &sources_.back();
    // The position is 1-based, and zero or less means that there is none. One past the size is
    // allowed, so that an error at the end of the input is shown too: for a statement of 10 bytes,
    // 11 puts the caret just behind its last character.
    if (error.errorPosition > 0 && static_cast<size_t>(error.errorPosition) <= sql.size() + 1) {
        size_t line = 0, column = 0, lineStart = 0;
        positionOf(sql, static_cast<size_t>(error.errorPosition - 1), &line, &column, &lineStart);
        size_t lineEnd = sql.find('\n', lineStart);
        std::string text =
            sql.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        // The caret sits under the character the engine stopped at; tabs stay tabs so that it lines up.
        std::string pad;
        // Adds one pad character for each character before the column, so column 5 gets four.
        // Continuation bytes of UTF-8 are passed over, because a character of several bytes takes
        // one place on the screen.
        for (size_t i = 0, seen = 0; i < text.size() && seen + 1 < column; ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                continue;
            pad += text[i] == '\t' ? '\t' : ' ';
            ++seen;
        }
        caret = "  " + text + "\n  " + pad + "^\n";
        if (interactive_ && source != nullptr && source->name.empty())
            where = " at column " + std::to_string(column);
        else
            where = " near line " + std::to_string(firstLine + line - 1) + ", column " + std::to_string(column);
    } else if (!(interactive_ && source != nullptr && source->name.empty())) {
        where = " near line " + std::to_string(firstLine);
    }
    if (source != nullptr && !source->name.empty())
        where = " in " + source->name + where;
    std::fflush(output());
    std::fprintf(err_, "Error%s: %s (SQLCODE %d)\n%s", where.c_str(), sentence.c_str(), error.sqlcode, caret.c_str());
    std::fflush(err_);
    hadError_ = true;
    if (oneTransaction_ != 0)
        transactionFailed_ = true;
    if (bail_)
        stopped_ = true;
    return !bail_;
}

// Prints a sentence that follows an error already reported. It leaves the failure flags alone,
// since fail or failStatement has set them by then.
void SqlShell::note(const char* sentence) {
    std::fflush(output());
    std::fprintf(err_, "%s\n", sentence);
    std::fflush(err_);
}

// A commit fails in one of two ways, and the engine's transaction shows which: a commit-time check (a foreign key
// checked at commit) refuses it and leaves its changes open; a write that fails (no room on the disk) rolls it
// back whole, as SQLite does on SQLITE_FULL.
bool SqlShell::commitOwnWork(const std::string& sql, size_t firstLine, const char* undone, bool* go) {
    // On success *go is left untouched, so the caller must have given it a value. On failure it
    // receives the answer of failStatement, and the false returned here says only that nothing was
    // stored.
    if (connection_->Commit())
        return true;
    // The error is copied out first, because GetLastError gives a pointer and the Rollback further
    // down works on the same connection.
    CVError e = *connection_->GetLastError();
    *go = failStatement(e, sql, firstLine);
    // Changes left open would go in with the next statement's commit, which the user never asked for.
    if (cvApiTransactionHasChanges(connection_))
        connection_->Rollback();
    uncommittedWork_ = false;
    note(undone);
    return false;
}

// For a COMMIT that the user gave and that failed. Unlike commitOwnWork it does not roll back:
// changes that are still open are the user's to decide on, so explicitTransaction_ keeps its value
// and later statements still belong to that transaction. When no changes are left, the flags are
// cleared to match the engine.
void SqlShell::followFailedCommit() {
    if (cvApiTransactionHasChanges(connection_)) {
        note("The transaction is still open with its changes: COMMIT again, or ROLLBACK to undo them.");
        return;
    }
    explicitTransaction_ = false;
    uncommittedWork_ = false;
    note("The transaction was rolled back: none of its changes were stored.");
}

// Handles a Ctrl-C that did not stop the statement itself, for example because the statement
// finished first. It returns false only in a script, where interruptStop_ then ends the sources
// that are still being read.
bool SqlShell::checkInterrupt() {
    if (!LineEditor::interrupted())
        return true;
    LineEditor::clearInterrupt();
    // At the prompt the statement that was running has finished; a script stops here.
    if (!inScript())
        return true;
    fail("interrupted; the script stopped after the statement that was running");
    interruptStop_ = true;
    return false;
}

// Takes one line of the current source, without its line break, and runs whatever it completes.
// False means that the source should not be read any further. A statement left unfinished stays in
// pending_ for the next line or for finishInput.
bool SqlShell::feedLine(const std::string& rawLine) {
    Source& source = sources_.back();
    ++source.line;
    std::string line = rawLine;
    // The mark is dropped from the first line of a source only; left in place it would become part
    // of the first statement, or hide the dot of a first dot-command.
    if (source.line == 1 && line.compare(0, 3, kUtf8Bom) == 0)
        line.erase(0, 3);
    if (line.find('\0') != std::string::npos) {
        // The engine reads statements as C strings: a NUL would cut the statement short without a word.
        pending_.clear();
        return fail((source.name.empty() ? std::string() : source.name + " ") + "line " +
                    std::to_string(source.line) + " holds a NUL byte: the statement on it was not run");
    }
    // Dot-commands are recognised only while no statement is under way, so a line such as ".5)" in
    // the middle of an INSERT stays SQL. Blank leftovers are dropped at the same time, which lets
    // pendingLine_ point at the line where the statement really begins.
    if (cvApiStatementIsBlank(pending_.data(), pending_.size())) {
        pending_.clear();
        std::string t = trim(line);
        if (t.empty())
            return true;
        if (t[0] == '.') {
            if (editor_ != nullptr)
                editor_->remember(t);
            bool go = runDotCommand(t);
            return go && checkInterrupt() && !halted();
        }
        pendingLine_ = source.line;
    }
    pending_ += line;
    pending_ += '\n';
    // One line can complete several statements. For "SELECT 1; SELECT 2;" the first end is 8, the
    // offset of the semicolon: the statement is the 8 bytes before it, and erasing 9 leaves "
    // SELECT 2;" for the next turn.
    for (;;) {
        size_t end = 0;
        if (cvApiFindStatementEnd(pending_.data(), pending_.size(), &end) != CVScriptEnd::terminated)
            break;
        std::string sql = pending_.substr(0, end);
        size_t firstLine = pendingLine_;
        pending_.erase(0, end + 1);
        for (char c : sql)
            if (c == '\n')
                ++pendingLine_;
        if (editor_ != nullptr)
            editor_->remember(trim(sql) + ";");
        // A lone ";" gives a blank statement, which is passed over without asking the engine.
        if (!cvApiStatementIsBlank(sql.data(), sql.size()) && !runStatement(sql, firstLine))
            return false;
        if (!checkInterrupt() || halted())
            return false;
        // The line break added behind the last semicolon would otherwise stay as pending text;
        // dropping it leaves an empty start for the next line.
        if (cvApiStatementIsBlank(pending_.data(), pending_.size())) {
            pending_.clear();
            break;
        }
    }
    return true;
}

// Runs what is left at the end of a source. The text is swapped out of pending_ first, so nothing
// stays behind whether it runs or not. After a stop it is discarded: half a statement must not run
// because the input was cut off.
bool SqlShell::finishInput() {
    std::string sql;
    sql.swap(pending_);
    if (cvApiStatementIsBlank(sql.data(), sql.size()) || halted())
        return !stopped_ && !interruptStop_;
    // A last statement without its ';'.
    while (!sql.empty() && (sql.back() == '\n' || sql.back() == ' '))
        sql.pop_back();
    return runStatement(sql, pendingLine_);
}

// Reads a stream to its end or until something stops it, and returns false when the caller should
// stop as well. An empty source name together with interactive_ means the prompt; a .read file
// comes through here with its path as the name.
bool SqlShell::runStream(FILE* in, const std::string& sourceName) {
    const bool atPrompt = interactive_ && sourceName.empty();
    // The prompt's editor is made once and kept in editor_, which is also where feedLine records
    // what was entered. Files are read through the plain reader instead.
    if (atPrompt && editor_ == nullptr)
        editor_ = std::make_unique<LineEditor>(in, out_, true, historyFile_);
    LineEditor::catchInterrupts();
    LineEditor plain(in, out_, false, "");
    LineEditor& reader = atPrompt ? *editor_ : plain;
    sources_.push_back({sourceName, 0});
    std::string saved;
    // The nested source starts with empty pending text. The outer text and its line number are put
    // back at the end on the failure paths too, since those leave the loop by break and not by
    // return.
    saved.swap(pending_);
    size_t savedLine = pendingLine_;
    bool go = true;
    std::string line;
    for (;;) {
        bool blank = cvApiStatementIsBlank(pending_.data(), pending_.size());
        LineEditor::Result r = reader.read(blank ? "kolvaet-sql> " : "       ...> ", &line);
        if (r == LineEditor::Result::end)
            break;
        // At the prompt Ctrl-C only discards the unfinished input. In a file it counts as an error
        // and sets interruptStop_, so that the sources around this one end too, up to the prompt.
        if (r == LineEditor::Result::interrupted) {
            if (atPrompt) {
                pending_.clear();  // Ctrl-C at the prompt drops what was typed
                continue;
            }
            LineEditor::clearInterrupt();
            fail("interrupted");
            interruptStop_ = true;
            go = false;
            break;
        }
        if (!feedLine(line)) {
            // Ctrl-C ended a .read file or a query: back to the prompt.
            if (atPrompt && interruptStop_ && !quit_ && !stopped_) {
                // interruptStop_ has done its work once control is back at the prompt; left set,
                // it would end the session's next input as well. A .quit or a stop by .bail is not
                // forgiven here and leaves the loop.
                interruptStop_ = false;
                pending_.clear();
                continue;
            }
            go = false;
            break;
        }
    }
    if (go)
        go = finishInput();
    pending_.swap(saved);
    pendingLine_ = savedLine;
    sources_.pop_back();
    return go && !quit_;
}

// Does for text in memory what runStream does for a stream, with the same saving and restoring.
// getline removes the "\n", so a "\r" in front of it is taken off here.
bool SqlShell::runText(const std::string& text, const std::string& sourceName) {
    sources_.push_back({sourceName, 0});
    std::string saved;
    saved.swap(pending_);
    size_t savedLine = pendingLine_;
    std::istringstream in(text);
    std::string line;
    bool go = true;
    while (go && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        go = feedLine(line);
    }
    if (go)
        go = finishInput();
    pending_.swap(saved);
    pendingLine_ = savedLine;
    sources_.pop_back();
    return go && !quit_;
}

// Runs the callback as one transaction, counting the nesting in oneTransaction_. Only the
// outermost call clears the flags and ends the transaction, so a .read --transaction inside
// another one joins it. If the user's own transaction is open afterwards, or autocommit is off,
// nothing is committed or rolled back here.
bool SqlShell::inOneTransaction(const std::function<bool()>& run) {
    bool outer = oneTransaction_ == 0;
    if (outer) {
        transactionFailed_ = false;
        schemaChangeCommitted_ = false;
    }
    ++oneTransaction_;
    bool go = run();
    --oneTransaction_;
    // Inside another one, or inside the user's own transaction: the outer owner ends it.
    if (!outer || explicitTransaction_ || !autocommit_)
        return go;
    uncommittedWork_ = false;
    // Without .bail the callback goes on after an error, so its result alone does not show the
    // failure. fail and failStatement record it here while the counter is above zero, and one
    // failed statement undoes the run.
    if (transactionFailed_) {
        connection_->Rollback();
        std::fflush(output());
        // A schema change committed what came before it: only the work after the last one was undone.
        std::fprintf(err_, schemaChangeCommitted_
                               ? "Error: a statement failed; the work after the last schema change was rolled "
                                 "back (each schema change committed the work before it)\n"
                               : "Error: a statement failed; the whole transaction was rolled back\n");
        std::fflush(err_);
        return go;
    }
    bool goOn = true;
    commitOwnWork("", 0, "The whole transaction was rolled back: none of its changes were stored.", &goOn);
    return goOn && go;
}

bool SqlShell::runStreamInOneTransaction(FILE* in, const std::string& name) {
    return inOneTransaction([&] { return runStream(in, name); });
}

// Stops at the first text that returns false. A failed statement without .bail returns true, so
// the texts behind it still run.
bool SqlShell::runTexts(const std::vector<std::string>& texts, bool oneTransaction) {
    auto all = [&] {
        for (const std::string& text : texts)
            if (!runText(text))
                return false;
        return true;
    };
    return oneTransaction ? inOneTransaction(all) : all();
}

// Runs one statement, given without its semicolon, and settles what becomes of its changes: the
// shell commits them, rolls them back, or notes them as uncommitted. BEGIN stays in the shell,
// queries go to runQuery, and everything else is executed here. False ends the source.
bool SqlShell::runStatement(const std::string& sql, size_t firstLine) {
    auto started = std::chrono::steady_clock::now();
    const CVApiStatementKind kind = cvApiStatementKind(sql.data(), sql.size());
    bool go = true;
    if (kind == CVApiStatementKind::begin) {
        // The dialect always has a transaction open; BEGIN only stops the shell committing after each statement.
        if (explicitTransaction_)
            go = fail("a transaction is already open (COMMIT or ROLLBACK ends it)");
        explicitTransaction_ = true;
    } else {
        startStatement();
        StatementHandle st(connection_->PrepareStatement(sql.c_str()));
        // A statement that does not prepare has changed nothing, so there is no rollback here and
        // an open transaction stays as it was.
        if (st == nullptr) {
            CVError e = *connection_->GetLastError();
            go = failStatement(e, sql, firstLine);
        } else if (st->ProducesResultSet()) {
            // runQuery reports its own errors, so what is left to decide is whether to go on: a
            // failed query stops the source here only under .bail.
            go = runQuery(st.get(), sql, firstLine) || !bail_;
        } else {
            // The engine commits the open transaction before it changes the schema: say so where the user
            // expects the work to stay undecided.
            const bool schemaChange = cvApiChangesSchema(kind);
            if (schemaChange && uncommittedWork_ && !autocommitActive()) {
                const Source* source = sources_.empty() ? nullptr : &sources_.back();
                const std::string in = source != nullptr && !source->name.empty() ? " in " + source->name : "";
                std::fflush(output());
                std::fprintf(err_,
                             "Warning%s near line %zu: %s commits the open transaction first; the statements "
                             "before it stay committed and ROLLBACK undoes only what follows\n",
                             in.c_str(), firstLine,
                             kind == CVApiStatementKind::create ? "CREATE"
                             : kind == CVApiStatementKind::drop ? "DROP"
                                                                : "ALTER");
                std::fflush(err_);
                // Lets inOneTransaction say truthfully, if the run fails later, that only the work
                // after the schema change was undone.
                if (oneTransaction_ != 0)
                    schemaChangeCommitted_ = true;
            }
            st->ExecuteStatement();
            // The error is copied before the statement is closed, and the statement is closed
            // before the commit or rollback that may follow on the same connection.
            CVError e = *connection_->GetLastError();
            st.reset();
            // Only negative codes are errors. Zero and positive codes go on to the commit.
            if (e.sqlcode < 0) {
                go = statementInterrupted(e) ? !bail_ && !interruptStop_ : failStatement(e, sql, firstLine);
                // Under autocommit the failed statement is the whole of the open work, so it is
                // rolled back. Otherwise earlier statements share the transaction, and undoing
                // them is left to the user or to inOneTransaction.
                if (autocommitActive())
                    connection_->Rollback();
                else if (kind == CVApiStatementKind::commit)
                    followFailedCommit();
            } else if (kind == CVApiStatementKind::commit || kind == CVApiStatementKind::rollback) {
                explicitTransaction_ = false;
                uncommittedWork_ = false;
            } else if (schemaChange) {
                uncommittedWork_ = false;  // the engine committed the schema change with what came before it
                if (autocommitActive())
                    commitOwnWork(sql, firstLine, kStatementUndone, &go);
            } else if (autocommitActive()) {
                commitOwnWork(sql, firstLine, kStatementUndone, &go);
            } else {
                // Remembered so that a later CREATE, DROP or ALTER can warn that it commits this
                // work.
                uncommittedWork_ = true;
            }
        }
    }
    // The time covers preparing, running, printing the rows and the commit. It is printed before
    // closeOnce, so that it lands in the same .once file as the result.
    if (timer_) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(output(), "Run Time: %.3f ms\n", ms);
    }
    closeOnce();
    return go && !halted();
}

namespace {

// Column c of the current row as text: in one GetString while it fits the interface's text buffer, else (a long
// value) through the piecewise read. False when the interface refuses a read (its error in the connection).
bool readValueText(CVConnection* connection, CVResultSet* rs, uint16_t c, std::string* text) {
    // The length comes back as a plain number, so a refusal shows only in the connection's last
    // error, which is checked before the length is trusted for the buffer.
    const uint32_t length = rs->GetStringLength(c);
    if (connection->GetLastError()->sqlcode < 0)
        return false;
    text->clear();
    // The bound leaves room for the terminator: a value of 32766 bytes gets a buffer of exactly
    // 32767, and one of 32767 bytes is already read in parts.
    if (length < kMaxPieceBytes) {
        std::string buffer(length + 1, '\0');
        if (!rs->GetString(c, buffer.data(), static_cast<uint32_t>(buffer.size())))
            return false;
        text->assign(buffer.c_str());
        return true;
    }
    text->reserve(length);
    std::string piece(kMaxPieceBytes + 1, '\0');
    // The first call starts at offset 0; the later ones pass kCVContinueRead to go on where the
    // last part ended, until a part of zero bytes marks the end. The error is checked before that
    // zero, so a refused read is not taken for the end of the value.
    for (uint32_t offset = 0;; offset = kCVContinueRead) {
        const uint32_t n = rs->ReadTextPart(c, piece.data(), static_cast<uint32_t>(piece.size()), offset);
        if (connection->GetLastError()->sqlcode < 0)
            return false;
        if (n == 0)
            return true;
        text->append(piece.data(), n);
    }
}

}  // namespace

// Prints all rows of a prepared query in the current mode. False means that the failure or
// interruption has already been reported, so the caller must not report it again.
bool SqlShell::runQuery(CVPreparedStatement* st, const std::string& sql, size_t firstLine) {
    ResultSetHandle rs(st->ExecuteQuery());
    if (rs == nullptr) {
        CVError e = *connection_->GetLastError();
        failStatement(e, sql, firstLine);
        return false;
    }
    CVResultSetSchema* schema = rs->GetResultSetSchema();
    uint16_t columns = schema->GetColumnCount();
    std::vector<std::string> names;
    std::vector<int> types;
    std::vector<bool> numbers;
    // The interface counts columns from 1 and the vectors from 0, hence the c - 1 further down.
    for (uint16_t c = 1; c <= columns; ++c) {
        const char* name = schema->GetColumnName(c);
        names.emplace_back(name != nullptr ? name : "");
        int type = schema->GetColumnType(c);
        types.push_back(type);
        numbers.push_back((type >= kCVValueInt32 && type <= kCVValueFloat) ||
                          schema->GetColumnSqlTypeCode(c) == kSqlTypeNumeric);
    }
    // The printer gets the output chosen at this moment, so a .once file given before the query
    // receives it. begin runs before the first row is fetched and therefore also for an empty
    // result.
    std::unique_ptr<RowPrinter> printer = makeRowPrinter(mode_, output(), headers_, separator_);
    printer->begin(names);
    std::vector<ShellValue> values(columns);
    bool interrupted = false;
    bool unread = false;  // a value the interface refused to give: said as the statement's failure
    // unread is tested before Next(), so that no further fetch is made after a refused value and
    // its error is still the connection's last one when the loop ends.
    while (!unread && rs->Next()) {
        for (uint16_t c = 1; c <= columns; ++c) {
            ShellValue& v = values[c - 1];
            v.null = rs->IsNull(c);
            v.number = numbers[c - 1];
            if (v.null) {
                v.text = nullValue_;
                continue;
            }
            // Floating values are formatted by doubleText, so that they read back as the same
            // number and show as real numbers; other types take the engine's own text.
            if (types[c - 1] == kCVValueDouble || types[c - 1] == kCVValueFloat) {
                v.text = doubleText(rs->GetDouble(c));
                continue;
            }
            if (!readValueText(connection_, rs.get(), c, &v.text)) {
                unread = true;
                break;
            }
            if (v.number && mode_ == ShellMode::json)
                v.text = jsonNumber(v.text);
        }
        if (unread)
            break;
        printer->row(values);
        if (LineEditor::interrupted()) {
            interrupted = true;
            break;
        }
    }
    // Taken after the loop, so it covers a failed Next() as well as a refused value, and before
    // the result set is closed. end() runs on failure too, which lets the printer finish the
    // output it began.
    CVError e = *connection_->GetLastError();
    printer->end();
    rs.reset();
    // Stopped by the engine before a row came (or between two rows it had to look for).
    if (!interrupted && e.sqlcode == kCVErrInterrupted && LineEditor::interrupted())
        interrupted = true;
    if (interrupted) {
        LineEditor::clearInterrupt();
        fail("interrupted");
        if (inScript())
            interruptStop_ = true;  // Ctrl-C during a script ends the script
        return false;
    }
    if (e.sqlcode < 0) {
        failStatement(e, sql, firstLine);
        return false;
    }
    return true;
}

namespace {

// Opens a file that the shell reads from; a folder opens on Linux and then reads as nothing, so it is refused.
FILE* openInputFile(const std::string& path, std::string* why) {
    // On success the caller owns the file; both callers put it in a unique_ptr at once. On failure
    // the result is null and *why holds the sentence for fail.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = "cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        *why = "\"" + path + "\" is a folder, not a file";
        return nullptr;
    }
    return f;
}

// How many decimals a number's text holds once its trailing zeros are dropped ("2.550" 2, "1e-3" 3, "12" 0);
// text that is not a plain number gives 0 and is left to the engine's conversion to judge.
long decimalsOf(const std::string& text) {
    // The result can be negative, which fits any scale. "2.550" has its point at 1 and its last
    // nonzero decimal at 3, which gives 2. "500e-2" has no decimals but two trailing zeros, so it
    // starts at -2, and taking off the exponent -2 gives 0, as the value is 5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '+' || text[i] == '-'))
        ++i;
    size_t dot = std::string::npos, lastNonZero = std::string::npos, digits = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.' && dot == std::string::npos) {
            dot = i;
        } else if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
            if (text[i] != '0' && dot != std::string::npos)
                lastNonZero = i;
        } else if (text[i] != ' ') {
            return 0;
        }
    }
    if (digits == 0)
        return 0;
    long decimals = lastNonZero == std::string::npos ? 0 : static_cast<long>(lastNonZero - dot);
    if (i < text.size()) {
        long exponent = 0;
        const char* from = text.data() + i + 1;
        const char* last = text.data() + text.size();
        // from_chars takes a minus sign but no plus, so the plus is stepped over. The exponent
        // must then fill the rest of the text, or the text is not treated as a number.
        if (from < last && *from == '+')
            ++from;
        const auto [end, ec] = std::from_chars(from, last, exponent);
        if (ec != std::errc() || end != last)
            return 0;
        // Without decimals the exponent can still ask for some: 25e-3 is 0.025.
        if (decimals == 0) {
            size_t last = (dot == std::string::npos ? i : dot);
            size_t trailingZeros = 0;
            // Zeros at the end of the whole part absorb a negative exponent, so "20e-1" needs no
            // decimals, while "25e-1" needs one.
            while (last > 0 && text[last - 1] == '0') {
                --last;
                ++trailingZeros;
            }
            decimals = -static_cast<long>(trailingZeros);
        }
        decimals -= exponent;
    }
    return decimals;
}

}  // namespace

// The depth is raised only around the run itself, so an open that fails leaves it unchanged. An
// error inside the file does not by itself stop the source that holds the .read; that depends on
// halted().
bool SqlShell::readFile(const std::string& path, bool oneTransaction) {
    if (readDepth_ >= kMaxReadDepth)
        return fail(".read: more than " + std::to_string(kMaxReadDepth) + " nested files");
    std::string why;
    FILE* raw = openInputFile(path, &why);
    if (raw == nullptr)
        return fail(why);
    std::unique_ptr<FILE, FileCloser> file(raw);
    ++readDepth_;
    bool go = oneTransaction ? runStreamInOneTransaction(file.get(), path) : runStream(file.get(), path);
    --readDepth_;
    return go || !halted();
}

// command must be in lower case and spelled .tables, .indexes or .schema, because it is compared
// exactly and anything unknown prints DDL; runDotCommand sees to that. The descriptions of all
// tables are read even with a pattern, as createTableText is given the full list.
bool SqlShell::schemaCommand(const std::string& command, const std::string& pattern) {
    std::vector<CVTableDescription> tables;
    if (!cvConnectionDescribeTables(connection_, &tables)) {
        CVError e = *connection_->GetLastError();
        return failStatement(e, "", 0);
    }
    FILE* out = output();
    for (const CVTableDescription& t : tables) {
        if (!pattern.empty() && !likeMatch(pattern.c_str(), t.name.c_str()))
            continue;
        if (command == ".tables")
            std::fprintf(out, "%s\n", t.name.c_str());
        else if (command == ".indexes")
            for (const auto& ix : t.indexes)
                std::fprintf(out, "%s\n", indexLine(t, ix).c_str());
        else
            std::fprintf(out, "%s%s", createTableText(t, tables).c_str(), createIndexesText(t).c_str());
    }
    if (command == ".schema") {
        std::vector<CVPublicationDescription> publications;
        if (!cvConnectionDescribePublications(connection_, &publications)) {
            CVError e = *connection_->GetLastError();
            return failStatement(e, "", 0);
        }
        for (const auto& p : publications)
            if (pattern.empty() || likeMatch(pattern.c_str(), p.name.c_str()))
                std::fputs(createPublicationText(p).c_str(), out);
    }
    std::fflush(out);
    closeOnce();
    return true;
}

bool SqlShell::importCsv(const std::vector<std::string>& arguments) {
    size_t skip = 0;
    std::vector<std::string> names;
    // Options may stand before or after the two names, and --csv is accepted without effect. A
    // --skip with nothing behind it is taken for a name, so the count below fails and the usage is
    // shown.
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--skip" && i + 1 < arguments.size()) {
            char* end = nullptr;
            skip = std::strtoul(arguments[++i].c_str(), &end, 10);
            if (end == nullptr || *end != '\0')
                return fail(".import: --skip needs a number of lines");
        } else if (arguments[i] == "--csv") {
        } else {
            names.push_back(arguments[i]);
        }
    }
    if (names.size() != 2)
        return fail("usage: .import [--skip N] FILE TABLE");
    const std::string& path = names[0];
    std::vector<CVTableDescription> tables;
    if (!cvConnectionDescribeTables(connection_, &tables)) {
        CVError e = *connection_->GetLastError();
        return failStatement(e, "", 0);
    }
    // Points into tables, which therefore has to stay unchanged until the import is done.
    const CVTableDescription* table = nullptr;
    for (const auto& t : tables)
        if (strcasecmp(t.name.c_str(), names[1].c_str()) == 0)
            table = &t;
    if (table == nullptr)
        return fail(".import: no table named '" + names[1] + "' (create it first)");
    std::string why;
    FILE* raw = openInputFile(path, &why);
    if (raw == nullptr)
        return fail(why);
    std::unique_ptr<FILE, FileCloser> file(raw);

    // One statement serves all rows. A table of three columns gets "VALUES (?, ?, ?)" without a
    // column list, so the fields of the file must stand in the table's column order.
    std::string sql = "INSERT INTO " + sqlIdentifier(table->name) + " VALUES (";
    for (size_t i = 0; i < table->columns.size(); ++i)
        sql += i == 0 ? "?" : ", ?";
    sql += ")";
    StatementHandle st(connection_->PrepareStatement(sql.c_str()));
    if (st == nullptr) {
        CVError e = *connection_->GetLastError();
        return failStatement(e, sql, 0);
    }
    // An empty field is NULL except in a text column, where it is the empty text.
    std::vector<bool> text;
    for (const auto& c : table->columns)
        text.push_back(c.dataType == kCVVarchar || c.dataType == kCVLongVarchar);

    // Decided once, before the first row, because both the way a failure is undone and the commit
    // at the end depend on it.
    bool own = autocommitActive();  // else the rows join the transaction that is open
    CsvReader reader(file.get());
    std::vector<std::string> fields;
    size_t rows = 0;
    // The single way out for a bad row. The statement is closed before the rollback, and the
    // import undoes its rows only when the transaction is its own; rows that joined an open
    // transaction stay in it, so the message then makes no promise.
    auto abandonAt = [&](size_t line, const std::string& why) {
        st.reset();
        if (own)
            connection_->Rollback();
        return fail(path + " line " + std::to_string(line) + ": " + why + (own ? "; nothing was imported" : ""));
    };
    auto abandon = [&](const std::string& why) { return abandonAt(reader.recordLine(), why); };
    // Blank lines are held back: at the end of the file they are skipped (with a warning), before another
    // record they are a record of the wrong number of fields (unless the table has one column).
    size_t firstBlank = 0, blanks = 0;
    const bool blankIsRecord = table->columns.size() == 1;
    // record counts what the reader hands out, including skipped and blank records, and is
    // compared with --skip; rows counts only what was inserted.
    for (size_t record = 0;; ++record) {
        CsvReader::Result r = reader.next(&fields);
        if (r == CsvReader::Result::end)
            break;
        if (r == CsvReader::Result::error)
            return abandon(reader.error());
        if (record < skip)
            continue;
        if (reader.blank() && !blankIsRecord) {
            if (blanks++ == 0)
                firstBlank = reader.recordLine();
            continue;
        }
        if (blanks != 0)
            return abandonAt(firstBlank, "blank line: expected " + std::to_string(table->columns.size()) +
                                             " fields, found 1");
        if (fields.size() != table->columns.size())
            return abandon("expected " + std::to_string(table->columns.size()) + " fields, found " +
                           std::to_string(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            auto n = static_cast<uint16_t>(i + 1);
            // The engine rounds a value to its column's scale; an import keeps the file's value or refuses it.
            const auto& column = table->columns[i];
            // The scale of a NUMERIC stands above the low eight bits of size: 522 >> 8 is 2. With
            // that scale "1.25" and "1.250" pass, while "1.255" is refused instead of being
            // rounded.
            if (column.dataType == kCVNumeric && !fields[i].empty() &&
                decimalsOf(fields[i]) > static_cast<long>(column.size >> 8))
                return abandon("column " + std::to_string(i + 1) + " (" + column.name + "): '" + fields[i] +
                               "' has more decimals than " + sqlTypeName(column) + " keeps");
            // The engine cuts a text longer than its varchar's bytes at its last whole character, and takes a
            // value in one piece up to kMaxPieceBytes: a longer field goes to a long column in parts and is
            // refused elsewhere, named with its row, column and limit.
            const size_t bytes = fields[i].size();
            const std::string where = "row " + std::to_string(rows + 1) + ", column " + std::to_string(i + 1) +
                                      " (" + column.name + "): a field of " + std::to_string(bytes) + " bytes";
            if (column.dataType == kCVVarchar && bytes > column.size)
                return abandon(where + " does not fit " + sqlTypeName(column) + ", which keeps " +
                               std::to_string(column.size) + " bytes");
            const bool inParts = column.dataType == kCVLongVarchar && bytes > kMaxPieceBytes;
            if (!inParts && bytes > kMaxPieceBytes)
                return abandon(where + " is longer than the " + std::to_string(kMaxPieceBytes) +
                               " bytes the engine reads as one value of " + sqlTypeName(column));
            bool bound = false;
            if (fields[i].empty() && !text[i]) {
                bound = st->SetParameterNull(n);
            } else if (inParts) {
                bound = true;
                for (size_t at = 0; bound && at < bytes;) {
                    // Each part ends at a whole character.
                    size_t end = std::min(bytes, at + kMaxPieceBytes);
                    // Moves the cut back while it would fall inside a UTF-8 character. If a
                    // character of three bytes starts at 32766, the cut goes from 32767 to 32766
                    // and the character opens the next part. The bound at + 1 keeps at least one
                    // byte in each part, so the loop moves on even over malformed text.
                    while (end < bytes && end > at + 1 && (static_cast<unsigned char>(fields[i][end]) & 0xC0) == 0x80)
                        --end;
                    bound = st->AppendParameterTextPart(n, fields[i].data() + at, static_cast<uint32_t>(end - at));
                    at = end;
                }
            } else {
                bound = st->SetParameterString(n, fields[i].c_str(), static_cast<int32_t>(bytes));
            }
            // A field that does not convert to its column's type stops the import: binding nothing would
            // store the previous record's value.
            if (!bound) {
                // The engine may refuse a value without setting an error code; the message then
                // names the field's text instead.
                CVError e = *connection_->GetLastError();
                return abandon("column " + std::to_string(i + 1) + " (" + table->columns[i].name + "): " +
                               (e.sqlcode < 0 ? shellErrorSentence(e) + " (SQLCODE " + std::to_string(e.sqlcode) + ")"
                                              : "'" + fields[i] + "' does not convert"));
            }
        }
        st->ExecuteStatement();
        CVError e = *connection_->GetLastError();
        if (e.sqlcode < 0)
            return abandon(shellErrorSentence(e) + " (SQLCODE " + std::to_string(e.sqlcode) + ")");
        // Looked at after each row, so Ctrl-C also ends a long import whose single inserts are too
        // short to be caught by it.
        if (LineEditor::interrupted()) {
            LineEditor::clearInterrupt();
            if (inScript())
                interruptStop_ = true;
            return abandon("interrupted");
        }
        ++rows;
    }
    st.reset();
    if (blanks != 0) {
        std::fflush(output());
        std::fprintf(err_, "Warning: %s line %zu: %s at the end of the file skipped\n", path.c_str(), firstBlank,
                     blanks == 1 ? "blank line" : "blank lines");
        std::fflush(err_);
    }
    // When the commit fails, the error has been reported and go says whether the source continues,
    // so a script without .bail carries on behind the failed import.
    if (bool go = true; own && !commitOwnWork("", 0, "Nothing of the file was imported.", &go))
        return go;
    // The rows now belong to a transaction that someone else ends, so they are noted as
    // uncommitted just as runStatement does it.
    if (!own && rows != 0)
        uncommittedWork_ = true;
    // Goes to out_ and not to output(), so that the count does not end up in a file set by .output
    // or .once.
    if (interactive_)
        std::fprintf(out_, "%zu rows imported into %s\n", rows, table->name.c_str());
    return true;
}

// Runs one trimmed line that starts with a dot. Command names are compared without regard to case.
// A failed command returns what fail returns, so input goes on unless .bail is on; .quit returns
// false and sets quit_.
bool SqlShell::runDotCommand(const std::string& line) {
    std::vector<std::string> args = splitArguments(line);
    const std::string command = args.empty() ? "" : args[0];
    std::string argument = args.size() > 1 ? args[1] : "";
    auto is = [&](const char* name) { return strcasecmp(command.c_str(), name) == 0; };
    if (is(".quit") || is(".exit")) {
        quit_ = true;
        return false;
    }
    if (is(".tables") || is(".schema") || is(".indexes") || is(".indices")) {
        std::string c = is(".indices") ? ".indexes" : command;
        for (char& ch : c)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return schemaCommand(c, argument);
    }
    if (is(".read")) {
        bool oneTransaction = argument == "--transaction";
        std::string path = oneTransaction ? (args.size() > 2 ? args[2] : "") : argument;
        if (path.empty())
            return fail("usage: .read [--transaction] FILE");
        return readFile(path, oneTransaction);
    }
    if (is(".import"))
        return importCsv(args);
    if (is(".mode")) {
        // Parsed into a copy, so that an unknown mode leaves the current one in force.
        ShellMode mode = mode_;
        if (!parseShellMode(argument, &mode))
            return fail("usage: .mode table|list|csv|line|json");
        mode_ = mode;
        if (mode == ShellMode::list && args.size() > 2)
            separator_ = args[2];
        return true;
    }
    if (is(".separator")) {
        if (argument.empty())
            return fail("usage: .separator TEXT");
        separator_ = argument;
        return true;
    }
    if (is(".headers") || is(".header") || is(".timer") || is(".bail") || is(".autocommit")) {
        bool on = false;
        if (!parseBool(argument, &on))
            return fail(command + " on|off");
        if (is(".headers") || is(".header"))
            headers_ = on;
        else if (is(".timer"))
            timer_ = on;
        else if (is(".bail"))
            bail_ = on;
        else {
            // Turning autocommit on while work is open would leave that work waiting for some
            // later commit, so it is committed first. If this fails, the return comes before the
            // assignment and autocommit stays off. A transaction opened by BEGIN is left alone.
            if (on && !autocommit_ && !explicitTransaction_) {
                if (!connection_->Commit()) {
                    CVError e = *connection_->GetLastError();
                    const bool go = failStatement(e, "", 0);
                    followFailedCommit();
                    return go;
                }
                uncommittedWork_ = false;
            }
            autocommit_ = on;
        }
        return true;
    }
    if (is(".output") || is(".once")) {
        if (is(".output") && (argument.empty() || argument == "stdout")) {
            outputFile_.reset();
            return true;
        }
        if (argument.empty())
            return fail("usage: .once FILE");
        // The new file is opened before the old one is let go, so a path that cannot be written
        // leaves the output where it was. An existing file is emptied.
        FILE* f = std::fopen(argument.c_str(), "w");
        if (f == nullptr)
            return fail("cannot write \"" + argument + "\": " + std::strerror(errno));
        (is(".once") ? onceFile_ : outputFile_).reset(f);
        return true;
    }
    if (is(".nullvalue")) {
        nullValue_ = argument;
        return true;
    }
    if (is(".help")) {
        std::fputs(
            ".autocommit on|off       commit after every statement (on), or keep changes until COMMIT/ROLLBACK\n"
            ".bail on|off             stop at the first error\n"
            ".headers on|off          show column names\n"
            ".import [--skip N] FILE TABLE   load CSV rows into an existing table, in one transaction\n"
            ".indexes [PATTERN]       indexes and keys of the tables\n"
            ".mode MODE               table, list, csv, line or json\n"
            ".nullvalue TEXT          text shown for NULL\n"
            ".once FILE               send the next result to FILE\n"
            ".output [FILE]           send results to FILE, or back to standard output\n"
            ".read [--transaction] FILE   run the statements of FILE (as one transaction)\n"
            ".schema [PATTERN]        CREATE statements that rebuild the schema\n"
            ".separator TEXT          field separator of list mode\n"
            ".tables [PATTERN]        table names (PATTERN as in LIKE)\n"
            ".timer on|off            show the run time of each statement\n"
            ".quit                    leave\n"
            "BEGIN starts a transaction that COMMIT or ROLLBACK ends; CREATE, DROP and ALTER commit the work\n"
            "before them (the shell warns), so ROLLBACK then undoes only what follows.\n"
            "CSV round trip: .mode csv writes NULL as an empty field (or the .nullvalue text); .import reads an\n"
            "empty field as NULL in a numeric, date or time column and as '' in a text column, so a NULL text\n"
            "comes back as ''.\n",
            output());
        return true;
    }
    return fail("unknown command \"" + command + "\" (.help lists them)");
}
