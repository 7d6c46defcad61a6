// The demo back end's state file (`--state`): the tables that replays (or "alerta", a de-duplication) changed, each
// with all its rows, the key ranges handed out, the replays answered and the four servers' ports, as one JSON
// object (a table the file leaves out is served from the data set as a start makes it; files written before the
// back end kept only the tables it changed hold every table, and read as well):
//   {"tables": {"<table>": [[<value>, ...], ...], ...},
//    "packageRanges": {"<package>": {"<remote id>": <first id>, ...}, ...},
//    "rangeProgress": {"<package>": {"<remote id>": <next id the device uploaded>, ...}, ...},
//    "answers": {"<replay id>": [{"table": "<table>", "remove": <bool>, "row": [<value>, ...]}, ...], ...},
//    "unconfirmed": ["<replay id>", ...],
//    "merged": {"<point of sale key>": "<the key of the one it was merged into>", ...},
//    "removed": {"<table>": [[<value>, ...], ...], ...},
//    "ports": {"messaging": <port>, "synchronisation": <port>, "https": <port>, "http": <port>}}
// A value is null, a text, or an object of one member: {"i": integer}, {"n": "decimal text"}, {"f": number},
// {"d": [year, month, day]}, {"t": [hour, minute, second, microsecond]}, {"ts": [the date's three, the time's
// four]} or {"p": [srid, x, y, WKB length]}. Files written before ranges were kept per package hold "ranges":
// {"<remote id>": <first id>} instead, for the package KOLVA; files written before the replays' answers were kept
// hold "answered": ["<replay id>", ...], ids whose answers are lost; "unconfirmed" names answered replays whose
// completion the device has not confirmed yet (an id without an answer is refused); "merged" names the points of sale
// a de-duplication merged into another, with the one each went into, whose later replays are carried to it (files
// written before the ones they went into were kept hold ["<point of sale key>", ...]: such changes are refused);
// "removed" holds the served rows that replays removed, whose removal every download of their table sends (a device
// that held one drops it).
//
// Only "tables" is required. Reading checks what it takes: a file that is not JSON, a member of another type than
// the one above, a number outside what its field holds (a port outside 1..65535, an integer beyond 64 bits) or a row
// with another number of columns than its table is refused as a whole, with one sentence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/demobackend/DemoModel.h"
#include "support/syncserver/SyncTestServer.h"

namespace demobackend {

struct SavedState {
    // The rows of each table the model serves, in the file's order; a table it no longer serves is left out.
    std::vector<std::pair<std::string, std::vector<testsupport::SyncRow>>> tables;
    // (package, remote id) -> the first id of the range handed out.
    std::map<std::pair<std::string, std::string>, int64_t> ranges;
    // (package, remote id) -> the highest next id its device uploaded for the range (optional in the file).
    std::map<std::pair<std::string, std::string>, int64_t> rangeProgress;
    // The replays answered, each with the rows its answer sent (upserts and removals, the replay row last), so that
    // a replay sent again after a restart gets the same answer.
    std::map<std::string, std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>> answered;
    // The ids of the answered replays whose completion the device has not confirmed (by deleting its replay row):
    // each later download sends their answers again (optional in the file).
    std::set<std::string> unconfirmed;
    // The points of sale merged into another by a de-duplication, with the one each went into ("" when the file
    // does not say; optional in the file).
    std::map<std::string, std::string> merged;
    // The served rows that replays removed, by table (optional in the file).
    std::vector<std::pair<std::string, std::vector<testsupport::SyncRow>>> removed;
    std::map<std::string, uint16_t> ports;  // by server name, each 1..65535
    // The tables the file names (its rows or an answer's) that the model does not serve: left out, and said at
    // the start (never written back).
    std::set<std::string> unknownTables;
    // The same state: what the back end serves and keeps (the ignored tables are not part of it).
    bool operator==(const SavedState& other) const {
        return tables == other.tables && ranges == other.ranges && rangeProgress == other.rangeProgress &&
               answered == other.answered && unconfirmed == other.unconfirmed && merged == other.merged &&
               removed == other.removed && ports == other.ports;
    }
};

// Reads a state file's text against the model. `name` names the file in the refusal: a std::runtime_error
// "<name>: not a state file of this back end: <why>".
SavedState parseState(const std::string& text, const Model& model, const std::string& name);
// Reads the file (as parseState, named by its path).
SavedState readState(const std::filesystem::path& file, const Model& model);
// The state file's text for `state` (what parseState reads back as the same state).
std::string stateText(const SavedState& state);
// Each table's rows by its name, held elsewhere (the back end's served rows), for stateText without a copy.
using HeldTables = std::map<std::string, std::vector<const testsupport::SyncRow*>>;
// The same text for `state` with the rows of `tables` in place of its own (state.tables is not read).
std::string stateText(const SavedState& state, const HeldTables& tables);
// The same text written to `out` as it is made.
void writeStateText(std::ostream& out, const SavedState& state, const HeldTables& tables);

}  // namespace demobackend
