// The demo data set: JSON files of rows keyed by the data model's entity and attribute names, with dates relative to
// a "today", and figures made by a seeded generator. Each file is a list of {"entity": NAME, "rows": [{ATTRIBUTE:
// value, ...}]} (an entry may name its "package" where two packages share an entity name); "figures.json" instead
// holds {"seed": N, "generators": [...]} (see below).
//
// Values by column type: integers a JSON integer (true and false for 1 and 0), NUMERIC a JSON number or its decimal
// text, FLOAT and DOUBLE a number, texts a string, DATE, TIME and TIMESTAMP a string (absolute "2015-03-02",
// "10:30", "2015-03-02 10:30[:15]" or relative, below), null for NULL. An object {"date": RELATIVE} gives a date in
// any column: in a text column it is written "yyyyMMdd" ("month…" forms: "yyyyMM").
//
// Relative dates: "+0d", "-3d", "+2w" (days or weeks from today), optionally followed by " HH:MM[:SS]" (then a
// timestamp); "week+0 tue", "week+1 fri 08:30" (a weekday, "mon" … "sun", of the week that many weeks from
// today's, weeks starting on Monday; the same optional time); and "month-2" / "month+1" / "month" (the first of that
// month; the text "yyyyMM").
//
// Attributes the rows leave out: the key "surrogateKey" is numbered by the loader from 100000001 on, in the files'
// order, the same on every day (a generator of daily figures takes a key for each day a month can have); the
// replication columns say "downloaded, nothing pending" (pending 0, pendingChange "N", replay columns 0);
// everything else is NULL.
//
// Generators (figures.json): {"entity": E, "each": {ATTRIBUTE: [values...], ...}, "months": [FROM, TO] (optional,
// "month-12" ... "month+0", written into the attribute "monthAttribute"), "random": {ATTRIBUTE: {"min": a, "max":
// b, "decimals": d}}, "fixed": {ATTRIBUTE: value}}: one row per combination of the "each" lists (and month), the
// random values drawn from the file's seed, so that the same files always give the same rows. The generators draw
// only the leaf figures (article and month); "derive": [rules] then computes every other figure from them, in the
// file's order, changing values only: {"sum": E, "where": W, "from": S, "fromWhere": W, "by": [keys], "add":
// [amounts], "variations": {VARIATION: AMOUNT}, "perUnit": {RATE: AMOUNT}} sets the target rows to the sums of the
// source rows with the same keys (variations and rates recomputed from the rows' previous amounts and units); "ytd"
// instead of "sum" sums the source rows of the target's year up to its month ("CODIGMES"; a source {"entity": S,
// "months": "before"} only the months before it); {"ratio": [E...], "set": A, "num": N, "den": D, "times": t,
// "decimals": d, "over": {"by": [keys], "where": W}, "factor": F} sets t × N / D (× F), D and F from the row or
// summed over the rows "over" names; {"change": [E...], "set": A, "of": X, "from": Y} the percent change of X over
// Y. W: {ATTRIBUTE: value | [values] | {"not": value | [values]}}.
//
// Search answers ("searches.json"): {"searches": [{"operation": NAME, "entity": E, "parameter": P, "key": K,
// "answers": {VALUE: [rows of E], ...}}]}: a replayed operation NAME whose structure-list parameter P lists
// elements with K = VALUE is answered with those rows (the credit and debt searches by partner, say).
//
// Held rows: an entry with "held": true gives rows that the server keeps but does not serve; only the operations
// that bring them (the on-demand download of a point of sale, the head-extension search) send them (DemoHandlers.h).
// They are numbered with the served rows, so that no two rows of a table share a key.
//
// Scaled copies: the copies of a point of sale's rows are made one row at a time, as the files are read, and kept
// packed (RowStore); a generator's copies (figures.json) are drawn and derived one copy at a time, each copy's draws
// where a generation of the whole list would have made them, so the derive rules must group by the copied key.
//
// Errors: DataError, whose text names the file, the row (1-based) and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/demobackend/DemoModel.h"
#include "support/syncserver/SyncTestServer.h"

namespace demobackend {

class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A relative or absolute date form resolved against today: a SyncDate, a SyncTimestamp, or for the month forms a
// SyncDate on the first of the month. nullopt: not a form this reader knows.
struct ResolvedDate {
    testsupport::SyncValue value;  // SyncDate or SyncTimestamp
    bool month = false;            // a "month…" form
};
std::optional<ResolvedDate> resolveDate(const std::string& text, const testsupport::SyncDate& today);
// "YYYY-MM-DD"; nullopt when it is not a date of the calendar.
std::optional<testsupport::SyncDate> parseDay(const std::string& text);
// The text "yyyyMM" or "yyyyMMdd" of a date.
std::string dateCode(const testsupport::SyncDate& date, bool monthOnly);

// Rows of one served table, each complete in column-number order.
struct TableRows {
    std::string table;
    std::vector<testsupport::SyncRow> rows;
};

// The rows a search operation answers, by the value of the key its parameter's elements carry.
struct SearchAnswers {
    std::string table;      // of the entity searched
    std::string parameter;  // the structure-list parameter of the operation
    std::string key;        // the attribute of its elements that selects the answers
    std::map<std::string, std::vector<testsupport::SyncRow>> rows;
};

// The rows of one table, packed: each row's values encoded one after the other and compressed in blocks, so that a
// scaled set's millions of rows take a fraction of their size as rows; a row is decoded when it is read.
class RowStore {
  public:
    void add(const testsupport::SyncRow& row);
    size_t size() const { return rows_; }
    // Each row in the order added.
    void forEach(const std::function<void(const testsupport::SyncRow&)>& each) const;
    std::vector<testsupport::SyncRow> all() const;
    bool operator==(const RowStore& other) const { return all() == other.all(); }

  private:
    friend struct InputsCodec;  // DemoInputs.h
    void seal();
    std::vector<std::string> blocks_;  // compressed
    std::vector<size_t> sizes_;        // each block's length before it was compressed
    std::string open_;                 // the block being filled, not compressed yet
    size_t rows_ = 0;
};

class DataSet {
  public:
    // Reads every *.json of `dir` in name order; a scale above 1 adds that many times the points of sale with
    // what belongs to them (DemoScale.h). Throws DataError (also for a scale outside 1 .. kMaxScale).
    static DataSet load(const Model& model, const std::filesystem::path& dir, const testsupport::SyncDate& today,
                        int scale = 1);
    // One row given by attribute names (as in a file), made complete; `where` prefixes the errors.
    static testsupport::SyncRow makeRow(const Model& model, const ModelEntity& entity, const std::string& jsonObject,
                                        const testsupport::SyncDate& today, const std::string& where);

    // Rows by table name, in file order (a figure table's copy by copy), decoded: for tests of small sets.
    std::map<std::string, std::vector<testsupport::SyncRow>> rows() const;
    // The same rows as they are kept.
    const std::map<std::string, RowStore>& tables() const { return rows_; }
    size_t rowCount() const;
    // Rows kept for the operations that bring them, by table, in file order.
    const std::map<std::string, std::vector<testsupport::SyncRow>>& held() const { return held_; }
    // Search answers by operation name.
    const std::map<std::string, SearchAnswers>& searches() const { return searches_; }

  private:
    friend struct InputsCodec;  // DemoInputs.h
    std::map<std::string, RowStore> rows_;
    std::map<std::string, std::vector<testsupport::SyncRow>> held_;
    std::map<std::string, SearchAnswers> searches_;
};

}  // namespace demobackend
