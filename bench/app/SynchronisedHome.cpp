/*
 * Sets up a home folder, kept or temporary, and fills its two package databases through a real
 * synchronisation unless an earlier run left them complete. The constructor settles the time zone,
 * the folder and the connections in that order, then judges whether the data can be reused. A mark
 * file, written as the last step of a fill, carries that verdict from one run to the next.
 */
#include "SynchronisedHome.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/shell/PackageLink.h"
#include "app/shell/ShellConstants.h"
#include "objectlayer/trace/TraceTestSupport.h"  // tests/: a private application home
#include "platform/files/ApplicationHome.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace benchhome {

namespace fs = std::filesystem;

namespace {

constexpr char kSyncedMark[] = "synchronised";

}  // namespace

int benchScale() {
    const char* text = std::getenv("KOLVAET_BENCH_SCALE");
    const int scale = text ? std::atoi(text) : 10;
    // atoi yields 0 for text that is no number, so "abc", "0" and "-3" all give 10, while "25x"
    // gives 25.
    return scale > 0 ? scale : 10;
}

SynchronisedHome::SynchronisedHome() : scale_(benchScale()) {
    // The application's one zone for every day and time it stores and shows.
    if (const auto zone = platform::TimeZone::named(app::constants::kBusinessZone))
        platform::TimeZone::setCurrent(*zone);
    if (const char* kept = std::getenv("KOLVAET_BENCH_HOME")) {
        path_ = fs::path(kept) / ("scale-" + std::to_string(scale_));
        fs::create_directories(path_);
        ::setenv("KOLVAET_HOME", path_.c_str(), 1);
        platform::ApplicationHome::reset();
        platform::ApplicationHome::ensureCreated();
    } else {
        temporary_ = std::make_unique<objectlayer::testing::TempHome>();
        path_ = temporary_->path();
    }
    const app::PackageLinks links = app::realPackageLinks();
    bool stored = fs::exists(path_ / kSyncedMark);
    for (app::PackageLink* link : {links.kolva, links.cmkt}) {
        // Configured even when the mark is missing, because fill() uses these links without
        // configuring their connections again. One unreadable or absent database is enough to have
        // both refilled.
        link->configureConnection();
        // A kept one is opened and its classes bound, as the application's later starts do.
        stored = stored && link->databaseExists() && !link->readProblem();
    }
    if (!stored)
        fill();
    std::fprintf(stderr, "home at scale %d: %s\n", scale_, path_.c_str());
}

platform::Date SynchronisedHome::demoMorning() const {
    // Only the day is wanted here, so the options get an empty folder and no back end is started.
    const testsupport::SyncDate day = demobackend::demoTestOptions({}).today;
    return platform::Calendar(platform::TimeZone::current())
        .date(day.year, day.month, day.day, 9, 0)
        .value_or(platform::Date());
}

SynchronisedHome::~SynchronisedHome() {
    // This body runs before temporary_ is destroyed, so the connections close while a temporary
    // home's object still exists.
    const app::PackageLinks links = app::realPackageLinks();
    links.kolva->closeConnections();
    links.cmkt->closeConnections();
}

void SynchronisedHome::fill() {
    const app::PackageLinks links = app::realPackageLinks();
    auto options = demobackend::demoTestOptions(path_ / "backend");
    options.e2ee = false;
    options.scale = scale_;
    demobackend::DemoBackend backend(options);
    const auto sync = demobackend::demoSyncValues<app::SyncProfileValues>(backend);
    for (app::PackageLink* link : {links.kolva, links.cmkt}) {
        if (link->databaseExists())
            link->deleteDatabase();  // one a run cut short left
        link->createDatabase();
        link->configureSynchronization(sync);
        link->synchronize(std::nullopt);
    }
    // Checked before the mark is written, so a refused run in a kept home is filled afresh next
    // time.
    if (!backend.syncServer().refusals().empty()) {
        std::fprintf(stderr, "the synchronisation was refused: %s\n", backend.syncServer().refusals().front().c_str());
        std::exit(1);
    }
    // Reuse tests only that this file exists; the scale inside is never read back.
    std::ofstream(path_ / kSyncedMark) << scale_ << "\n";
}

}  // namespace benchhome
