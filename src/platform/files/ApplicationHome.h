#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// The application's home folder and its standard subfolders.
//
// The root is taken from the environment variable KOLVAET_HOME when it is set and not empty, otherwise it is
// "$HOME/.kolvaet" (or "./.kolvaet" when HOME is unset). The environment is read once, on first use; `reset()`
// forgets the cached root so that tests can point KOLVAET_HOME somewhere else.
//
// The first accessor called creates all the folders (with parents) and returns its path; a folder that cannot be
// created is reported through `ensureCreated()` (and creation is tried again on the next call); otherwise the path
// is returned anyway, so that the following file operation reports the failure to its caller. A folder deleted
// later is not made again until reset(). All functions may be called from any thread.
class ApplicationHome {
  public:
    // The home root ("$KOLVAET_HOME" or "~/.kolvaet").
    static std::filesystem::path root();
    // root()/Documents: files the user's work produces.
    static std::filesystem::path documents();
    // root()/Library: files the application keeps for itself.
    static std::filesystem::path library();
    // root()/Library/Caches: files that may be rebuilt when lost.
    static std::filesystem::path caches();
    // root()/Library/Preferences: the user defaults and the settings bundle values.
    static std::filesystem::path preferences();
    // root()/tmp: the application's own temporary files (never the shared system folder, where another
    // process or user could take a name first).
    static std::filesystem::path temporary();

    // Creates root, Documents, Library, Library/Caches, Library/Preferences and tmp unless done already, each one
    // the owner's only (0700). Returns the first error (also for a root that names a file), or an empty
    // error code when all exist.
    static std::error_code ensureCreated();

    // Forgets the cached root; the next call reads the environment again. Callers must make sure no other
    // thread is using the old paths at that moment (tests call it between cases).
    static void reset();
};

}  // namespace platform
