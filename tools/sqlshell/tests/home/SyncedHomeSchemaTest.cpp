// The schema of a home's package databases synchronised from the demo back end, as the application's first start
// fills them, rebuilt from the shell's own .schema: every replicated table's "_pc", "_rp", "_rf", "_rc" and "_ds"
// columns among them. The rebuilt file's .schema holds the same statements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ShellProcess.h"
#include "app/shell/PackageLink.h"
#include "app/shell/ShellConstants.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "platform/time/TimeZone.h"
#include "support/TestPaths.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

using ::testing::HasSubstr;

// The statements of a schema text, in order of their text: the rebuilt catalog lists its tables in an order of
// its own.
std::vector<std::string> statements(const std::string& schema) {
    std::vector<std::string> out;
    for (size_t at = 0; at < schema.size();) {
        const size_t end = std::min(schema.find(";\n", at), schema.size());
        out.push_back(schema.substr(at, end - at));
        at = end + 2;
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SyncedHomeSchemaTest, EachPackageDatabasesSchemaRebuildsAsItself) {
    if (const auto zone = platform::TimeZone::named(app::constants::kBusinessZone))
        platform::TimeZone::setCurrent(*zone);
    objectlayer::testing::TempHome home;
    const app::PackageLinks links = app::realPackageLinks();
    std::vector<std::filesystem::path> files;
    {
        auto options = demobackend::demoTestOptions(home.path() / "backend");
        options.e2ee = false;
        demobackend::DemoBackend backend(options);
        const auto sync = demobackend::demoSyncValues<app::SyncProfileValues>(backend);
        for (app::PackageLink* link : {links.kolva, links.cmkt}) {
            link->configureConnection();
            link->createDatabase();
            link->configureSynchronization(sync);
            link->synchronize(std::nullopt);
        }
        ASSERT_TRUE(backend.syncServer().refusals().empty()) << backend.syncServer().refusals().front();
    }
    // The shell opens a file no connection holds.
    links.kolva->closeConnections();
    links.cmkt->closeConnections();
    for (const auto& entry : std::filesystem::directory_iterator(home.path() / "Documents"))
        if (entry.path().extension() == ".cvl")
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 2u);
    int withUnderscores = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const ShellRun first = runProgram(testpaths::sqlShellProgram, {file.string()}, ".schema\n");
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_THAT(first.out, HasSubstr("CREATE TABLE"));
        withUnderscores += first.out.find("\"_pc\"") != std::string::npos ? 1 : 0;
        const std::string copy = (home.path() / ("rebuilt-" + file.filename().string())).string();
        const ShellRun rebuilt = runProgram(testpaths::sqlShellProgram, {"-bail", copy}, first.out);
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
        const ShellRun second = runProgram(testpaths::sqlShellProgram, {copy}, ".schema\n");
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(statements(second.out), statements(first.out));
    }
    EXPECT_GT(withUnderscores, 0) << "no replicated table's columns were met";
}

}  // namespace
