// What a start keeps of the model and the data set for the program's later processes: the bytes read back as the
// same model and data set, a file is taken only for its own key and whole, a second load of the same folders reads
// the kept file instead of the folders, and a changed data file is loaded again; and the keys each start keeps.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/TestPaths.h"
#include "support/demobackend/DemoInputs.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

// A namespace of its own: the test files of this program are compiled together.
namespace keptinputs {
namespace {

namespace fs = std::filesystem;
using demobackend::DataSet;
using demobackend::Model;
using testsupport::SyncRow;

const testsupport::SyncDate kKeptDay{2015, 3, 2};

const demobackend::KeptTestInputs& shippedInputs() {
    static const demobackend::KeptTestInputs inputs(1, kKeptDay);
    return inputs;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".lock"))  // the kept files' locks stay
            out.push_back(name);
    }
    return out;
}

class KeptInputs : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("demo-kept-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(KeptInputs, TheBytesReadBackAsTheSameModelAndDataSet) {
    const Model& model = shippedInputs().model;
    const DataSet& data = shippedInputs().data;
    const std::string bytes = demobackend::inputsBytes(model, data);
    Model readModel;
    DataSet readData;
    ASSERT_TRUE(demobackend::readInputsBytes(bytes, readModel, readData));

    ASSERT_EQ(readModel.packages().size(), model.packages().size());
    for (size_t i = 0; i < model.packages().size(); ++i) {
        const auto& a = model.packages()[i];
        const auto& b = readModel.packages()[i];
        EXPECT_EQ(std::tie(a.name, a.versionedPrefix, a.version, a.protocolVersion, a.publications),
                  std::tie(b.name, b.versionedPrefix, b.version, b.protocolVersion, b.publications));
    }
    ASSERT_EQ(readModel.tables().size(), model.tables().size());
    for (size_t i = 0; i < model.tables().size(); ++i) {
        const auto& a = model.tables()[i];
        const auto& b = readModel.tables()[i];
        EXPECT_EQ(std::tie(a.name, a.key, a.indexed), std::tie(b.name, b.key, b.indexed));
        ASSERT_EQ(a.columns.size(), b.columns.size()) << a.name;
        for (size_t c = 0; c < a.columns.size(); ++c)
            EXPECT_EQ(std::tie(a.columns[c].name, a.columns[c].type, a.columns[c].nullable, a.columns[c].precision,
                               a.columns[c].scale, a.columns[c].size),
                      std::tie(b.columns[c].name, b.columns[c].type, b.columns[c].nullable, b.columns[c].precision,
                               b.columns[c].scale, b.columns[c].size))
                << a.name << "." << a.columns[c].name;
        // The index by name is rebuilt: every table is found again.
        EXPECT_EQ(readModel.table(a.name), &readModel.tables()[i]);
    }
    // The model's lengths come back too: a comment's lines are cut at its TEXT's 132 characters.
    EXPECT_EQ(readModel.entity("PDV_COMMENT", "KOLVA")->attribute("TEXT")->length, 132);
    // Entities with their attributes, keys and operations, found by name and by table as before.
    for (const char* name : {"PDV_LDCTRL", "ACTVT_ACTIVE", "OperationReplay", "KeyGenerator"}) {
        for (const char* package : {"KOLVA", "CMKT"}) {
            const auto* a = model.entity(name, package);
            const auto* b = readModel.entity(name, package);
            ASSERT_EQ(a == nullptr, b == nullptr) << name;
            if (!a)
                continue;
            EXPECT_EQ(std::tie(a->package, a->name, a->kind, a->table, a->group, a->allowPending, a->keys,
                               a->operations, a->defaults),
                      std::tie(b->package, b->name, b->kind, b->table, b->group, b->allowPending, b->keys,
                               b->operations, b->defaults));
            ASSERT_EQ(a->attributes.size(), b->attributes.size());
            for (size_t i = 0; i < a->attributes.size(); ++i)
                EXPECT_EQ(std::tie(a->attributes[i].name, a->attributes[i].column, a->attributes[i].sqlType,
                                   a->attributes[i].columnNumber, a->attributes[i].length),
                          std::tie(b->attributes[i].name, b->attributes[i].column, b->attributes[i].sqlType,
                                   b->attributes[i].columnNumber, b->attributes[i].length));
            EXPECT_EQ(readModel.entityOfTable(a->table), b);
        }
    }
    EXPECT_EQ(readData.rows(), data.rows());
    EXPECT_EQ(readData.held(), data.held());
    ASSERT_EQ(readData.searches().size(), data.searches().size());
    for (const auto& [operation, answers] : data.searches()) {
        const auto found = readData.searches().find(operation);
        ASSERT_NE(found, readData.searches().end()) << operation;
        EXPECT_EQ(std::tie(found->second.table, found->second.parameter, found->second.key, found->second.rows),
                  std::tie(answers.table, answers.parameter, answers.key, answers.rows));
    }
    // Cut short anywhere, or with a byte too many, the bytes are refused.
    for (size_t cut : {size_t{0}, size_t{1}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
        Model m;
        DataSet d;
        EXPECT_FALSE(demobackend::readInputsBytes(std::string_view(bytes).substr(0, cut), m, d)) << cut;
    }
    Model m;
    DataSet d;
    EXPECT_FALSE(demobackend::readInputsBytes(bytes + '\0', m, d));
}

TEST_F(KeptInputs, AFileIsTakenOnlyForItsOwnKeyAndWhole) {
    const Model& model = shippedInputs().model;
    const DataSet& data = shippedInputs().data;
    const fs::path file = demobackend::keptInputsFile(dir_ / "cache", "one key");
    EXPECT_NE(file, demobackend::keptInputsFile(dir_ / "cache", "another key"));
    Model m;
    DataSet d;
    EXPECT_FALSE(demobackend::readKeptInputs(file, "one key", m, d)) << "no file yet";
    demobackend::keepInputs(file, "one key", model, data);
    EXPECT_EQ(filesIn(dir_ / "cache"), std::vector<std::string>{file.filename().string()}) << "no part left";
    ASSERT_TRUE(demobackend::readKeptInputs(file, "one key", m, d));
    EXPECT_EQ(d.rows(), data.rows());
    EXPECT_FALSE(demobackend::readKeptInputs(file, "another key", m, d));
    EXPECT_FALSE(demobackend::readKeptInputs(file, "one ke", m, d));

    const auto size = fs::file_size(file);
    fs::resize_file(file, size - 5);
    EXPECT_FALSE(demobackend::readKeptInputs(file, "one key", m, d)) << "cut short";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a kept file";
    EXPECT_FALSE(demobackend::readKeptInputs(file, "one key", m, d));
}

// A data folder of one file, so that the loads are short; the package model is the checkout's.
TEST_F(KeptInputs, ASecondLoadReadsTheKeptFileAndAChangedDataFileIsLoadedAgain) {
    const fs::path data = dir_ / "data";
    const fs::path cache = dir_ / "cache";
    const auto writeLoads = [&](const std::string& user) {
        std::ofstream(data / "load.json")
            << R"([{"entity": "PDV_LDCTRL", "rows": [{"PDV_NUMBER": "0000100001", "USERID": ")" + user + R"("}]}])";
    };
    const auto userOf = [](const Model& model, const DataSet& set) {
        const auto* entity = model.entity("PDV_LDCTRL", "KOLVA");
        const auto row = set.rows().at(entity->table).at(0);
        return demobackend::valueText(row[static_cast<size_t>(entity->attribute("USERID")->columnNumber)]);
    };
    writeLoads("JGARCIA");
    Model model;
    DataSet set;
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, model, set);
    EXPECT_EQ(userOf(model, set), "JGARCIA");
    const std::vector<std::string> kept = filesIn(cache);
    ASSERT_EQ(kept.size(), 1u);
    const auto written = fs::last_write_time(cache / kept[0]);

    Model again;
    DataSet againSet;
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, again, againSet);
    EXPECT_EQ(againSet.rows(), set.rows());
    EXPECT_EQ(filesIn(cache), kept);
    EXPECT_EQ(fs::last_write_time(cache / kept[0]), written) << "read, not loaded and written again";

    // Another user (a text of another length: another size as well as another time of change).
    writeLoads("MLOPEZ1");
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, again, againSet);
    EXPECT_EQ(userOf(again, againSet), "MLOPEZ1");
    EXPECT_EQ(filesIn(cache).size(), 2u);
    // Another day or scale is another key as well.
    EXPECT_NE(demobackend::inputsKey(testpaths::demoModelDir, data, kKeptDay, 1),
              demobackend::inputsKey(testpaths::demoModelDir, data, testsupport::SyncDate{2015, 3, 3}, 1));
    EXPECT_NE(demobackend::inputsKey(testpaths::demoModelDir, data, kKeptDay, 1),
              demobackend::inputsKey(testpaths::demoModelDir, data, kKeptDay, 2));
}

// A byte of a kept file flipped on the disk: the file is not taken as it is (its checksum fails), the start says it
// was damaged, naming it, and reads the folders again, keeping a sound file in its place.
TEST_F(KeptInputs, AFlippedByteIsFoundAndTheFileMadeAgainWithAWarning) {
    const fs::path data = dir_ / "data";
    const fs::path cache = dir_ / "cache";
    std::ofstream(data / "load.json")
        << R"([{"entity": "PDV_LDCTRL", "rows": [{"PDV_NUMBER": "0000100001", "USERID": "JGARCIA"}]}])";
    Model model;
    DataSet set;
    std::vector<std::string> warnings;
    const auto warn = [&warnings](const std::string& line) { warnings.push_back(line); };
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, model, set, warn);
    const std::vector<std::string> kept = filesIn(cache);
    ASSERT_EQ(kept.size(), 1u);
    const fs::path file = cache / kept[0];
    const std::string sound = testsupport::readFile(file.string());
    EXPECT_TRUE(warnings.empty());

    for (const size_t at : {sound.size() / 2, sound.size() - 1, sound.size() - sound.size() / 5}) {
        SCOPED_TRACE(at);
        std::string flipped = sound;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << flipped;
        warnings.clear();
        Model again;
        DataSet againSet;
        demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, again, againSet, warn);
        EXPECT_EQ(againSet.rows(), set.rows());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("the kept inputs " + file.string() + " are damaged"), std::string::npos)
            << warnings[0];
        EXPECT_EQ(testsupport::readFile(file.string()), sound) << "kept anew";
    }
}

// A process that finds nothing kept while another makes it waits for it and reads what it kept.
TEST_F(KeptInputs, ALoadWaitsForTheProcessThatMakesTheFileAndReadsIt) {
    const fs::path data = dir_ / "data";
    const fs::path cache = dir_ / "cache";
    std::ofstream(data / "load.json") << R"([{"entity": "PDV_LDCTRL", "rows": [{"PDV_NUMBER": "0000100001"}]}])";
    Model model;
    DataSet set;
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, model, set);
    const std::vector<std::string> kept = filesIn(cache);
    ASSERT_EQ(kept.size(), 1u);
    const fs::path file = cache / kept[0];
    const std::string bytes = testsupport::readFile(file.string());
    fs::remove(file);

    // The other process: takes the lock, says so, makes the file a while later, says so and ends (which lets go
    // of the lock).
    int locked[2];
    int made[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(made), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const demobackend::KeptFileLock making(file);
        bool ok = ::write(locked[1], "L", 1) == 1;
        ::usleep(1000 * 1000);
        std::ofstream(file, std::ios::binary) << bytes;
        ok = ::write(made[1], "M", 1) == 1 && ok;
        ::_exit(ok ? 0 : 1);
    }
    ::close(locked[1]);
    ::close(made[1]);
    char c = 0;
    ASSERT_EQ(::read(locked[0], &c, 1), 1);
    const auto before = filesIn(cache);
    Model m;
    DataSet d;
    demobackend::loadKeptInputs(testpaths::demoModelDir, data, kKeptDay, 1, cache, m, d);
    ::fcntl(made[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(::read(made[0], &c, 1), 1) << "the load went on before the other process had made the file";
    EXPECT_EQ(d.rows(), set.rows());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(filesIn(cache), kept);
    ::close(locked[0]);
    ::close(made[0]);
}

// Each start of a process keeps the keys of its CA and server under its number; a later process's start of that
// number makes its PKI on them, and a text that is no key is refused.
TEST_F(KeptInputs, EachStartKeepsItsOwnKeysAndAPkiMadeOnThemHasThem) {
    const fs::path cache = dir_ / "cache";
    EXPECT_TRUE(demobackend::keptStartKeys(cache, 0).empty());
    const auto keyFiles = [&] {
        std::vector<std::string> names;
        for (const std::string& name : filesIn(cache))
            if (name.rfind("start-", 0) == 0)
                names.push_back(name);
        return names;
    };
    const auto serverKeyOf = [](const fs::path& folder) {
        return testsupport::readFile((folder / "pki" / "server.key").string());
    };
    auto options = demobackend::demoTestOptions(dir_ / "first");
    options.inputsCache = cache;
    std::string firstKey;
    {
        const demobackend::DemoBackend first(options);
        firstKey = serverKeyOf(dir_ / "first");
    }
    ASSERT_EQ(keyFiles().size(), 2u) << "the CA's and the server's";
    options.folder = dir_ / "second";
    {
        const demobackend::DemoBackend second(options);
        EXPECT_NE(serverKeyOf(dir_ / "second"), firstKey) << "a start again in the same process: other keys";
    }
    ASSERT_EQ(keyFiles().size(), 4u);
    for (const std::string& name : keyFiles())
        EXPECT_EQ(fs::status(cache / name).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << name;

    // The first start's pair, as a later process's start of that number finds it.
    std::vector<std::string> pair;
    for (int start = 0; start < 64 && pair.empty(); ++start) {
        const auto kept = demobackend::keptStartKeys(cache, start);
        if (kept.size() == 2 && kept[1] == firstKey)
            pair = kept;
    }
    ASSERT_EQ(pair.size(), 2u);
    fs::create_directories(dir_ / "again");
    const testsupport::TestPki pki((dir_ / "again").string(), 2048, testsupport::TestPki::Parts::caAndServer, pair);
    EXPECT_EQ(pki.caKeyPem, pair[0]);
    EXPECT_EQ(pki.serverKeyPem, pair[1]);
    EXPECT_THROW(
        testsupport::TestPki((dir_ / "again").string(), 2048, testsupport::TestPki::Parts::caAndServer, {"not a key"}),
        std::runtime_error);
}

}  // namespace
}  // namespace keptinputs
