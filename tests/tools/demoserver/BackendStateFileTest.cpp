// The demo back end's state file as a start reads it back: a sound file gives its rows, ranges, answered replays
// with the rows of their answers, and ports (and writes back to the same state); a malformed one (not JSON, a member of
// another type, a port outside 1..65535, an integer beyond its field) is refused with one sentence naming the file and
// what is wrong, and a back end given such a file starts nothing and leaves the file as it was; a state of every table
// of the data set reads back however it is laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoState.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/TempDir.h"

// A namespace of its own: the test files of this program are compiled together.
namespace backendstatefile {
namespace {

namespace fs = std::filesystem;
using testsupport::SyncRow;
using testsupport::SyncValue;

const demobackend::KeptTestInputs& shippedInputs() {
    static const demobackend::KeptTestInputs inputs;
    return inputs;
}

const demobackend::Model& model() {
    return shippedInputs().model;
}

// A served table (the critical alerts') and the number of its columns.
const std::string& table() {
    static const std::string name = model().entity("ALERT_ACTIVE", "KOLVA")->table;
    return name;
}
size_t columns() {
    return model().table(table())->columns.size();
}

// A row of the table as the file writes it: the values given, then nulls up to the table's columns.
std::string rowText(const std::vector<std::string>& values) {
    std::string text = "[";
    for (size_t i = 0; i < columns(); ++i)
        text += (i ? "," : "") + (i < values.size() ? values[i] : std::string("null"));
    return text + "]";
}

std::string withTables(const std::string& rest) {
    return R"({"tables": {")" + table() + R"(": [)" + rowText({}) + "]}" + rest + "}";
}

std::string refusal(const std::string& text) {
    try {
        demobackend::parseState(text, model(), "/demo/state.json");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(read without a refusal)";
}

TEST(BackendStateFile, AMalformedFileIsRefusedWithASentenceNamingWhatIsWrong) {
    const std::string t = "\"" + table() + "\"";
    const struct {
        std::string text;
        std::string why;  // after "<file>: not a state file of this back end: "
    } cases[] = {
        // Not JSON, or not an object of tables.
        {R"({"tables": {)", "[json.exception.parse_error.101]"},
        {"", "[json.exception.parse_error.101]"},
        {R"({"tables": {}} trailing)", "[json.exception.parse_error.101]"},
        {"[]", "the file holds a list, not an object"},
        {"70000", "the file holds 70000, not an object"},
        {"{}", "[json.exception.out_of_range.403] key 'tables' not found"},
        {R"({"ports": {"messaging": 4711}})", "[json.exception.out_of_range.403] key 'tables' not found"},
        {R"({"tables": []})", "\"tables\" is a list, not an object"},
        {R"({"tables": null})", "\"tables\" is null, not an object"},
        // Rows and values.
        {R"({"tables": {)" + t + R"(: 5}})", "the rows of " + t + " are 5, not a list"},
        {R"({"tables": {)" + t + R"(: {"a": []}}})", "the rows of " + t + " are an object, not a list"},
        {R"({"tables": {)" + t + R"(: ["fila"]}})", "a row of " + t + " is \"fila\", not a list"},
        {R"({"tables": {)" + t + R"(: [[null]]}})", "a row of " + t + " has another number of columns"},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"x": 1})"}) + "]}}", "a value of the state file is damaged"},
        {R"({"tables": {)" + t + ": [" + rowText({"5"}) + "]}}", "a value of the state file is damaged"},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"i": "5"})"}) + "]}}", "a value of the state file is damaged"},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"d": [2015, 3]})"}) + "]}}",
         "a value of the state file is damaged"},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"i": 9223372036854775808})"}) + "]}}",
         "a value of the state file is out of range: 9223372036854775808 in \"i\""},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"i": 1.5})"}) + "]}}",
         "a value of the state file is out of range: 1.5 in \"i\""},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"d": [2015, 3, 4294967298]})"}) + "]}}",
         "a value of the state file is out of range: 4294967298 in \"d\""},
        {R"({"tables": {)" + t + ": [" + rowText({R"({"p": [4326, 1.0, 2.0, -1]})"}) + "]}}",
         "a value of the state file is out of range: -1 in \"p\""},
        // Ports: 1 to 65535, nothing else.
        {withTables(R"(, "ports": {"messaging": 0})"), "the port \"messaging\" is 0, not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"messaging": 70000})"),
         "the port \"messaging\" is 70000, not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"synchronisation": -1})"),
         "the port \"synchronisation\" is -1, not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"https": 65536})"), "the port \"https\" is 65536, not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"http": 8080.5})"), "the port \"http\" is 8080.5, not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"http": "8080"})"), "the port \"http\" is \"8080\", not a port from 1 to 65535"},
        {withTables(R"(, "ports": {"http": true})"), "the port \"http\" is true, not a port from 1 to 65535"},
        {withTables(R"(, "ports": [4711])"), "\"ports\" is a list, not an object"},
        // Ranges and answered replays.
        {withTables(R"(, "ranges": {".": 18446744073709551615})"),
         "the range of \".\" is 18446744073709551615, not an integer of 64 bits"},
        {withTables(R"(, "packageRanges": {"KOLVA": {".": 1.5}})"),
         "the range of \".\" in the package \"KOLVA\" is 1.5, not an integer of 64 bits"},
        {withTables(R"(, "packageRanges": {"KOLVA": 10000000})"),
         "the ranges of the package \"KOLVA\" are 10000000, not an object"},
        {withTables(R"(, "packageRanges": 5)"), "\"packageRanges\" is 5, not an object"},
        {withTables(R"(, "rangeProgress": {"KOLVA": {".": "10100021"}})"),
         "the range progress of \".\" in the package \"KOLVA\" is \"10100021\", not an integer of 64 bits"},
        {withTables(R"(, "rangeProgress": {"KOLVA": 10100021})"),
         "the range progress of the package \"KOLVA\" is 10100021, not an object"},
        {withTables(R"(, "answered": "a,b")"), "\"answered\" is \"a,b\", not a list"},
        {withTables(R"(, "answered": [7])"), "an answered replay is 7, not a text"},
        {withTables(R"(, "answers": [])"), "\"answers\" is a list, not an object"},
        {withTables(R"(, "answers": {"r,q": {}})"), "the answer of the replay \"r,q\" is an object, not a list"},
        {withTables(R"(, "answers": {"r,q": [{"table": "x", "row": []}]})"),
         "a row of the answer of the replay \"r,q\" is"},
        {withTables(R"(, "answers": {"r,q": [{"table": ")" + table() + R"(", "remove": false, "row": [null]}]})"),
         "a row of the answer of the replay \"r,q\" for \"" + table() + "\" has another number of columns"},
        {withTables(R"(, "unconfirmed": {"r,q": 1})"), "\"unconfirmed\" is an object, not a list"},
        {withTables(R"(, "answers": {"r,q": []}, "unconfirmed": [7])"), "an unconfirmed replay is 7, not a text"},
        {withTables(R"(, "answers": {"r,q": []}, "unconfirmed": ["s,q"])"),
         "the unconfirmed replay \"s,q\" has no answer"},
        // Merged points of sale.
        {withTables(R"(, "merged": "0000100011")"), "\"merged\" is \"0000100011\", not an object"},
        {withTables(R"(, "merged": {"0000100011": 3})"),
         "the point of sale that \"0000100011\" was merged into is 3, not a text"},
        {withTables(R"(, "merged": [100011])"), "a merged point of sale is 100011, not a text"},
    };
    for (const auto& c : cases) {
        const std::string why = refusal(c.text);
        const std::string prefix = "/demo/state.json: not a state file of this back end: ";
        EXPECT_EQ(why.substr(0, prefix.size() + c.why.size()), prefix + c.why) << c.text;
    }
}

TEST(BackendStateFile, ASoundFileGivesItsStateAndWritesBackToTheSame) {
    const std::string text = R"({"tables": {")" + table() + R"(": [)" +
                             rowText({R"({"i": -9223372036854775808})", R"("texto")", R"({"n": "-12.50"})",
                                      R"({"f": 0.25})", R"({"d": [2015, 3, 2]})", R"({"t": [23, 59, 59, 999999]})",
                                      R"({"ts": [2015, 3, 2, 8, 30, 0, 5]})", R"({"p": [4326, -3.7, 40.4, 21]})"}) +
                             "," + rowText({}) + R"(], "NO_SUCH_TABLE": [[1, 2]]},
        "ranges": {"old": 10000000},
        "packageRanges": {"KOLVA": {".": 10100000}, "CMKT": {".": 10200000}},
        "rangeProgress": {"KOLVA": {".": 10100021}},
        "answered": ["r1,q1", "r2,q2"],
        "answers": {"r3,q3": [{"table": ")" +
                             table() + R"(", "remove": true, "row": )" + rowText({R"("A1")"}) + R"(}, {"table": ")" +
                             table() + R"(", "remove": false, "row": )" + rowText({R"("A2")"}) +
                             R"(}, {"table": "NO_SUCH_TABLE", "remove": false, "row": [1]}]},
        "unconfirmed": ["r3,q3"],
        "merged": ["0000100011", "0000100012"],
        "ports": {"messaging": 1, "synchronisation": 65535, "https": 4711, "http": 4712}})";
    const demobackend::SavedState state = demobackend::parseState(text, model(), "state.json");

    ASSERT_EQ(state.tables.size(), 1u) << "a table the model does not serve is left out";
    EXPECT_EQ(state.unknownTables, std::set<std::string>{"NO_SUCH_TABLE"});
    EXPECT_EQ(state.tables[0].first, table());
    ASSERT_EQ(state.tables[0].second.size(), 2u);
    SyncRow first(columns(), SyncValue{});
    const std::vector<SyncValue> given = {int64_t{INT64_MIN},
                                          std::string("texto"),
                                          testsupport::SyncDecimal{"-12.50"},
                                          0.25,
                                          testsupport::SyncDate{2015, 3, 2},
                                          testsupport::SyncTime{23, 59, 59, 999999},
                                          testsupport::SyncTimestamp{{2015, 3, 2}, {8, 30, 0, 5}},
                                          testsupport::SyncPoint{4326, -3.7, 40.4, 21}};
    ASSERT_GE(columns(), given.size());
    std::copy(given.begin(), given.end(), first.begin());
    EXPECT_EQ(state.tables[0].second[0], first);
    EXPECT_EQ(state.tables[0].second[1], SyncRow(columns(), SyncValue{}));

    const std::map<std::pair<std::string, std::string>, int64_t> ranges = {
        {{"KOLVA", "old"}, 10000000}, {{"KOLVA", "."}, 10100000}, {{"CMKT", "."}, 10200000}};
    EXPECT_EQ(state.ranges, ranges) << "ranges written before they were kept per package are the KOLVA package's";
    const std::map<std::pair<std::string, std::string>, int64_t> progress = {{{"KOLVA", "."}, 10100021}};
    EXPECT_EQ(state.rangeProgress, progress);
    // Ids of a file written before the answers were kept come without their rows; a kept answer has its rows.
    ASSERT_EQ(state.answered.size(), 3u);
    EXPECT_TRUE(state.answered.at("r1,q1").empty());
    EXPECT_TRUE(state.answered.at("r2,q2").empty());
    const auto& kept = state.answered.at("r3,q3");
    ASSERT_EQ(kept.size(), 2u) << "a table the model does not serve is left out";
    SyncRow a1(columns(), SyncValue{}), a2(columns(), SyncValue{});
    a1[0] = std::string("A1");
    a2[0] = std::string("A2");
    EXPECT_EQ(kept[0].first, table());
    EXPECT_EQ(kept[0].second.kind, testsupport::SyncDownloadOp::remove);
    EXPECT_EQ(kept[0].second.row, a1);
    EXPECT_EQ(kept[1].second.kind, testsupport::SyncDownloadOp::upsert);
    EXPECT_EQ(kept[1].second.row, a2);
    EXPECT_EQ(state.unconfirmed, std::set<std::string>{"r3,q3"}) << "an answer the device has not confirmed";
    // A file written before the point of sale each went into was kept names none.
    EXPECT_EQ(state.merged, (std::map<std::string, std::string>{{"0000100011", ""}, {"0000100012", ""}}));
    const std::map<std::string, uint16_t> ports = {
        {"messaging", 1}, {"synchronisation", 65535}, {"https", 4711}, {"http", 4712}};
    EXPECT_EQ(state.ports, ports);

    EXPECT_EQ(demobackend::parseState(demobackend::stateText(state), model(), "state.json"), state);
    auto withMasters = state;
    withMasters.merged = {{"0000100011", "0000100003"}, {"0000100012", "0000100003"}};
    EXPECT_EQ(demobackend::parseState(demobackend::stateText(withMasters), model(), "state.json"), withMasters);
    // Texts the writer must escape, and one outside ASCII, come back as they were.
    demobackend::SavedState escaped = state;
    escaped.tables[0].second[1][1] = std::string("co\"mi\\llas\n\tca\x01\xc3\x81");
    EXPECT_EQ(demobackend::parseState(demobackend::stateText(escaped), model(), "state.json"), escaped);
    // Only "tables" is required.
    EXPECT_EQ(demobackend::parseState(R"({"tables": {}})", model(), "state.json"), demobackend::SavedState{});
}

// A start reads the rows as they stream in; a state of every table of the data set reads back as it was, written
// as the back end writes it or laid out otherwise, and a table given twice keeps the rows given last, as a JSON
// reader of the file takes them.
TEST(BackendStateFile, EveryTableOfTheDataSetReadsBackHoweverItIsLaidOut) {
    const demobackend::KeptTestInputs& inputs = shippedInputs();
    demobackend::SavedState state;
    // Every table of the data set, with a few of its rows (all of its kinds of value).
    for (const auto& [name, rows] : inputs.data.rows())
        state.tables.emplace_back(
            name, std::vector<SyncRow>(rows.begin(),
                                       rows.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(rows.size(), 4))));
    state.ranges = {{{"KOLVA", "."}, 10100000}};
    state.answered["r1,q1"] = {
        {table(), {testsupport::SyncDownloadOp::upsert, SyncRow(columns(), SyncValue{}), 0, {}, 0}}};
    state.ports = {{"messaging", 4711}};
    ASSERT_GT(state.tables.size(), 50u);
    const std::string text = demobackend::stateText(state);
    EXPECT_EQ(demobackend::parseState(text, inputs.model, "state.json"), state);
    // Laid out by the JSON library: a few small tables are enough.
    demobackend::SavedState few = state;
    few.tables.clear();
    for (const auto& [name, rows] : state.tables)
        if (rows.size() <= 3 && few.tables.size() < 3)
            few.tables.emplace_back(name, rows);
    EXPECT_EQ(
        demobackend::parseState(nlohmann::json::parse(demobackend::stateText(few)).dump(2), inputs.model, "state.json"),
        few);

    const std::string twice = R"({"tables": {")" + table() + R"(": [)" + rowText({R"("primera")"}) + R"(], ")" +
                              table() + R"(": [)" + rowText({R"("segunda")"}) + "]}}";
    const demobackend::SavedState last = demobackend::parseState(twice, model(), "state.json");
    ASSERT_EQ(last.tables.size(), 1u);
    ASSERT_EQ(last.tables[0].second.size(), 1u);
    EXPECT_EQ(last.tables[0].second[0][0], SyncValue(std::string("segunda")));
}

// Tables the back end does not serve (in the rows or an answer) are ignored with one warning that names each; the
// served table's rows are taken.
TEST(BackendStateFile, ABackEndWarnsOfTheTablesItDoesNotServeAndIgnoresThem) {
    testsupport::TempDir dir("demo-state-unknown");
    const fs::path file = dir.path() / "state.json";
    std::ofstream(file, std::ios::binary)
        << R"({"tables": {")" + table() + R"(": [)" + rowText({R"("A1")"}) +
               R"(], "GONE_TABLE": [[1, 2]], "OLD_TABLE": []},
               "answers": {"r1,q1": [{"table": "ANSWERED_GONE", "remove": false, "row": [1]}]}})";
    auto options = demobackend::demoTestOptions(dir.path() / "backend");
    options.stateFile = file;
    std::vector<std::string> warnings;
    options.warn = [&warnings](const std::string& line) { warnings.push_back(line); };
    demobackend::DemoBackend backend(options);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "the state file " + file.string() +
                               " holds tables this back end does not serve, ignored: ANSWERED_GONE, GONE_TABLE, "
                               "OLD_TABLE");
}

TEST(BackendStateFile, ABackEndGivenABadPortStartsNothingAndKeepsTheFile) {
    testsupport::TempDir dir("demo-state-file");
    const fs::path file = dir.path() / "state.json";
    const std::string text = withTables(R"(, "ports": {"messaging": 4711, "synchronisation": 70000})");
    std::ofstream(file, std::ios::binary) << text;
    auto options = demobackend::demoTestOptions(dir.path() / "backend");
    options.stateFile = file;
    try {
        demobackend::DemoBackend backend(options);
        ADD_FAILURE() << "the back end started on port " << backend.syncPort();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), file.string() +
                                             ": not a state file of this back end: the port "
                                             "\"synchronisation\" is 70000, not a port from 1 to 65535");
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_FALSE(fs::exists(options.folder / "pki")) << "nothing was started";
}

}  // namespace
}  // namespace backendstatefile
