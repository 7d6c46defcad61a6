// The options of a demo back end in a test: this checkout's packages and data set, the back end's own files in
// `folder`, the day it serves (the tests' fixed Monday, 2 March 2015, unless given), and what a start reads of the
// model and data set kept beside the tests' homes (KOLVAET_TEST_TMP) for the program's other one-test processes.
// The including target gives testpaths::demoModelDir and testpaths::demoDataDir (kolvaet_test_paths).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "support/TestPaths.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoInputs.h"

namespace demobackend {

inline BackendOptions demoTestOptions(std::filesystem::path folder,
                                      testsupport::SyncDate today = testsupport::SyncDate{2015, 3, 2}) {
    BackendOptions options;
    options.packagesDir = testpaths::demoModelDir;
    options.dataDir = testpaths::demoDataDir;
    options.folder = std::move(folder);
    options.today = today;
    if (const char* base = std::getenv("KOLVAET_TEST_TMP"); base && *base)
        options.inputsCache = std::filesystem::path(base) / "demo-inputs";
    return options;
}

// The model and this checkout's data set (at `scale`, for the tests' Monday unless given) as a back end of
// demoTestOptions reads them: from what the program's first process that loaded them kept (DemoInputs.h).
struct KeptTestInputs {
    Model model;
    DataSet data;
    explicit KeptTestInputs(int scale = 1, testsupport::SyncDate today = testsupport::SyncDate{2015, 3, 2}) {
        loadKeptInputs(testpaths::demoModelDir, testpaths::demoDataDir, today, scale, demoTestOptions({}).inputsCache,
                       model, data);
    }
};

// The demo user, as the back end's data set has it.
inline constexpr char16_t kDemoUser[] = u"JGARCIA";
inline constexpr char16_t kDemoPassword[] = u"demo-clave";

// Points a package database's synchronisation profile at the back end's plain HTTP port, as the demo user, without
// compression.
template <typename SyncProfile>
void pointAtBackend(SyncProfile& sync, const DemoBackend& backend) {
    sync.setServerName(u"127.0.0.1");
    sync.setPortNumber(backend.syncPort());
    sync.setNetworkProtocol(u"http");
    sync.setUser(kDemoUser);
    sync.setPassword(kDemoPassword);
    sync.setZlibCompression(false);
}

// The application's synchronisation settings (app::SyncProfileValues) for the demo user against the back end's
// plain HTTP port.
template <typename SyncProfileValues>
SyncProfileValues demoSyncValues(const DemoBackend& backend) {
    SyncProfileValues sync;
    sync.user = kDemoUser;
    sync.password = kDemoPassword;
    sync.serverName = u"127.0.0.1";
    sync.port = backend.syncPort();
    sync.protocol = u"http";
    return sync;
}

// A demo back end without end-to-end encryption for a package database of the test, its synchronisation profile
// pointed at the back end (pointAtBackend).
template <typename Database>
std::unique_ptr<DemoBackend> startPlainBackendFor(Database& db, std::filesystem::path folder) {
    auto options = demoTestOptions(std::move(folder));
    options.e2ee = false;
    auto backend = std::make_unique<DemoBackend>(options);
    pointAtBackend(*db.getSynchronizationProfile(), *backend);
    return backend;
}

}  // namespace demobackend
