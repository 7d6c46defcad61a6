// The options of a demo back end in a test: this checkout's packages and data set, the back end's own files in
// `folder`, the day it serves (the tests' fixed Monday, 2 March 2015, unless given). The including target defines
// KOLVAET_DEMO_MODEL_DIR and KOLVAET_DEMO_DATA_DIR.
#pragma once

#include <filesystem>
#include <utility>

#include "support/demobackend/DemoBackend.h"

namespace demobackend {

inline BackendOptions demoTestOptions(std::filesystem::path folder,
                                      testsupport::SyncDate today = testsupport::SyncDate{2015, 3, 2}) {
    BackendOptions options;
    options.packagesDir = KOLVAET_DEMO_MODEL_DIR;
    options.dataDir = KOLVAET_DEMO_DATA_DIR;
    options.folder = std::move(folder);
    options.today = today;
    return options;
}

}  // namespace demobackend
