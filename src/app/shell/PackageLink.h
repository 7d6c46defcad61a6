// PackageLink: what the shell asks of one data package's database (KOLVA or CMKT) while it starts the application,
// runs its first full synchronisation and queues synchronisations. The start-up, the synchronisation controller,
// the helpers and the callback handler go through this narrow interface rather than through the package database
// classes, so that their rules are tested over a recording link; the real links (packageLinks() by default) pass
// every call to ZYR_KOLVAKOLVADB / ZYR_CMKTCMKTDB and the generated classes.
//
// Failures are exceptions, as the package databases raise them.
//
// Threads: any; the real links are as thread-safe as the package databases.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/NoRoom.h"

namespace objectlayer {
class ZYRCallbackHandler;
}

namespace app {

enum class PackageId { kolva, cmkt };

// The synchronisation profile's values the start-up sets.
struct SyncProfileValues {
    std::u16string user;
    std::u16string password;
    std::optional<std::u16string> serverName;
    int port = 0;
    std::u16string protocol;          // "http"
    std::u16string streamParameters;  // "url_suffix=..."
    // Only the replay flag, user, password and server name (the settings accessor's profile set-up).
    bool loginOnly = false;
};

class PackageLink {
  public:
    virtual ~PackageLink() = default;
    virtual PackageId id() const = 0;

    virtual bool databaseExists() = 0;
    virtual void createDatabase() = 0;
    virtual void deleteDatabase() = 0;
    // The connection profile (concurrency, trace, cache, database name) and the application object binding.
    virtual void configureConnection() = 0;
    virtual void configureSynchronization(const SyncProfileValues& values) = 0;
    virtual void setAsyncReplay(bool on) = 0;
    virtual void subscribe() = 0;
    // nullopt: every group of the package.
    virtual void synchronize(const std::optional<std::u16string>& groups) = 0;
    virtual void savePersonalizationUser(const std::u16string& user) = 0;
    // Server-initiated synchronisation on for the group, with the interval.
    virtual void enableServerSync(const std::u16string& group, int interval) = 0;
    // Sets and saves the synchronisation user of the generated class of that name. Returns false when the class
    // is not generated in this build (its family waits), so nothing was set.
    virtual bool setSyncUser(const std::u16string& className, const std::u16string& user) = 0;
    // How a reset of a load control is recorded: every time (the daily synchronisation's), or only where none of
    // the user's is in the package yet (the first start's, which a start killed after recording them repeats).
    enum class ResetRecording { everyTime, unlessRecorded };
    // Records the package's reset operations of its load controls for the user, submitted for the next
    // synchronisation (KOLVA: point-of-sale head and point of sale with the empty number; CMKT: actions and leads).
    // A recorded reset is the user's row with the empty number, waiting to be sent or as the server confirmed it.
    // Returns the operation names recorded, in order.
    virtual std::vector<std::u16string> recordResetOperations(const std::u16string& user,
                                                              ResetRecording recording = ResetRecording::everyTime) = 0;
    // The package reports every later event to the handler.
    virtual void registerCallbackHandler(const std::shared_ptr<objectlayer::ZYRCallbackHandler>& handler) = 0;
    // Whether any row of the package has a pending change (KOLVA: the shell's check of the classes it submits,
    // XoMBOController::KZ01hasPendingOperations).
    virtual bool hasPendingOperations() = 0;
    // Off: a running synchronisation of the package stops at its next wait for the network (within about a
    // second) and a new one stops at its start; on (the default) undoes it.
    virtual void allowSynchronizations(bool on) { (void)on; }
    // Closes the package database's idle connections (the program's end): the engine then closes the database
    // and releases what it kept for it.
    virtual void closeConnections() {}
    // Whether the stored database can be read (a file cut short or replaced cannot): nullopt when it was read,
    // otherwise the engine's error.
    virtual std::optional<KeptFailure> readProblem() { return std::nullopt; }
};

struct PackageLinks {
    PackageLink* kolva = nullptr;
    PackageLink* cmkt = nullptr;
    PackageLink& of(PackageId id) const { return id == PackageId::kolva ? *kolva : *cmkt; }
};

// The links in use: the ones installed by ScopedPackageLinks, or the real links of the process.
PackageLinks packageLinks();
PackageLinks realPackageLinks();

class ScopedPackageLinks {
  public:
    explicit ScopedPackageLinks(PackageLinks links);
    ~ScopedPackageLinks();
    ScopedPackageLinks(const ScopedPackageLinks&) = delete;
    ScopedPackageLinks& operator=(const ScopedPackageLinks&) = delete;

  private:
    PackageLinks previous_;
};

}  // namespace app
