// Stored synchronisation profiles: named option texts kept as rows ("name", "qksync") of the catalog table
// sysqkdata. The row's long value is a catalog record: tag 1 (start marker), tag 23 (one byte 0) and tag 24,
// the option text written scrambled. Reading a profile's options for display (OptionValue) never shows a
// password in clear; the stored text keeps them as given.
//
// Engine mutex held, on the current database; errors are posted into the current request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CVDatabase;

class CVSyncProfileStore {
  public:
    explicit CVSyncProfileStore(CVDatabase* db) : db_(db) {}

    // Whether a profile of that name exists.
    bool Find(const std::string& name);
    // Checks that the text makes a valid record (-1224, -95), then stores a new profile; an existing name
    // fails with -193.
    bool Create(const std::string& name, const std::string& text);
    // Replaces the text of an existing profile (checked first); an unknown name does nothing and succeeds.
    bool Update(const std::string& name, const std::string& text);
    // Deletes the profile when it exists.
    bool Drop(const std::string& name);
    // The stored text; nullopt with -1217 (name) when there is no such profile.
    std::optional<std::string> ReadText(const std::string& name);
    // The stored text with the overrides merged in; with no name, the overrides alone. nullopt on failure.
    std::optional<std::string> MergedText(const std::optional<std::string>& name, const std::string& overrides);
    // MergedText, then Update with the result.
    bool Merge(const std::string& name, const std::string& overrides);
    // One option (by name, or by index when byIndex; "*" or index 0 all of them) with passwords as "***";
    // nullopt when the profile or the option does not exist (-1217 for the profile).
    std::optional<std::string> OptionValue(const std::string& name, const std::string& option, uint32_t index,
                                           bool byIndex);

    // Deletes every stored profile (a schema script replaces the schema); returns how many went.
    size_t RemoveAll();
    // The names of the stored profiles, in key order.
    std::vector<std::string> Names();

  private:
    bool Write(const std::string& name, const std::string& text);
    CVDatabase* db_;
};

// The record bytes of a profile text and back (the stored form).
std::string cvSyncProfileRecordText(const uint8_t* bytes, size_t length, bool* ok);
