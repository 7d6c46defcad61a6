// ZYRDatabaseManagerFactory: makes the database manager of a package database by its type name, and reports the
// build of the engine wrapper.
//
// Threads: any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace objectlayer {

class ZYRDatabaseManagerRBS;

class ZYRDatabaseManagerFactory {
  public:
    // Manager type names (compared exactly).
    static constexpr std::u16string_view kConcurrentType = u"Corvalden";
    static constexpr std::u16string_view kMultipleLockType = u"CorvaldenWithMultipleReadWriteLock";
    // Build constants.
    static constexpr std::u16string_view kProductVersion = u"2.3.5.369";
    static constexpr std::u16string_view kSourceTime = u"03-June-2015.8:00:00";
    static constexpr std::u16string_view kBuildIdentifier = u"kolvaet-objectlayer-db";
    static constexpr std::u16string_view kSourceBranch = u"main";

    // A new manager that starts the engine (with the concurrent or the multiple read-write lock), or nullptr for
    // any other name.
    static std::shared_ptr<ZYRDatabaseManagerRBS> dbManagerOfType(const std::optional<std::u16string>& type);
    static std::u16string productVersion() { return std::u16string(kProductVersion); }
    // Five lines to the system log: the title and the four build constants.
    static void printBuildInfo();
};

}  // namespace objectlayer
