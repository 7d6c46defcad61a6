// A home whose KOLVA and CMKT package databases a full synchronisation from the scaled demo back end filled, as
// the application's first start fills them; what the benchmarks over real package data share.
//
// KOLVAET_BENCH_SCALE (default 10) is the back end's --scale; the demo's field size is 250 (over 10,000 points of
// sale). KOLVAET_BENCH_HOME names a folder that keeps the synchronised home between runs (one sub-folder per
// scale); without it the home is a temporary one, made once per process.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/core/Date.h"

namespace objectlayer::testing {
class TempHome;
}

namespace benchhome {

// KOLVAET_BENCH_SCALE, or 10.
int benchScale();

// Made, the home is the process's application home and both package databases are open, their classes bound; a
// kept one is reused when its synchronisation ended. The back end runs only while it fills the home. A refused
// synchronisation ends the process (status 1) with its reason.
class SynchronisedHome {
  public:
    SynchronisedHome();
    ~SynchronisedHome();
    SynchronisedHome(const SynchronisedHome&) = delete;
    SynchronisedHome& operator=(const SynchronisedHome&) = delete;

    int scale() const { return scale_; }
    // Nine in the morning, in the application's zone, of the day the back end served the home for: its "this
    // week" holds the demo's visits.
    platform::Date demoMorning() const;
    const std::filesystem::path& path() const { return path_; }

  private:
    void fill();

    int scale_;
    std::filesystem::path path_;
    std::unique_ptr<objectlayer::testing::TempHome> temporary_;
};

}  // namespace benchhome
