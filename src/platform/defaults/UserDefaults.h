// UserDefaults: the application's small persisted settings, looked up by text key.
//
// Three domains, searched in this order:
//  1. the user domain: what the application sets; persisted in one JSON file
//     (ApplicationHome::preferences()/"defaults.json" for standard()), each value tagged with its kind so a reopen
//     restores exactly what was stored;
//  2. the settings bundle: the values the user enters in the device settings, read from a plain JSON object file
//     (ApplicationHome::preferences()/"settings.json") when the defaults are opened and on reloadSettings();
//     never written by this class;
//  3. the registration domain: fall-back values given with registerDefaults(), kept in memory only.
//
// Stored values are boxes (platform/core/Object.h): StringBox, NumberBox, DataBox, DateBox, NullBox, and
// ArrayBox/DictionaryBox made of those. Containers are copied when set and when read, so neither side sees the
// other's later changes.
//
// Persistence: every change schedules a write of the user domain on a background queue; synchronize() writes at
// once and reports the result; the destructor writes what is still pending. Each write replaces the file
// atomically (a crash leaves the old or the new file). A file that cannot be read as defaults is moved aside to
// "<name>.corrupt" and the domain starts empty; loadError() says what happened.
//
// Typed getters read leniently, as the device platform does: a number read as text gives its description, text
// read as a number gives its leading number (0 when there is none), a bool reads as 0 or 1.
//
// Every member may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/FileSystem.h"

namespace platform {

class UserDefaults {
  public:
    // The process-wide defaults over the application home, opened on first use.
    static UserDefaults& standard();
    // Writes and closes the standard defaults; the next standard() opens them again from the (possibly changed)
    // application home. For tests: references obtained before are dangling afterwards.
    static void resetStandard();

    // Opens the defaults kept in `file`, with the settings bundle values of `settingsFile` (none when empty),
    // through the file system `files` (which must outlive this object and be thread safe).
    explicit UserDefaults(std::filesystem::path file, std::filesystem::path settingsFile = {},
                          FileSystem& files = FileSystem::real());
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();

    // The value for the key from the first domain that has one; nullptr when none has.
    ObjectPtr objectForKey(std::u16string_view key) const;
    // Text as is, a number as its description; std::nullopt for anything else or nothing.
    std::optional<std::u16string> stringForKey(std::u16string_view key) const;
    // A number converted, text read as a leading integer; 0 otherwise.
    std::int64_t integerForKey(std::u16string_view key) const;
    // A number != 0; text starting (after spaces, sign and zeros) with "Y", "y", "T", "t" or a digit 1 to 9;
    // false otherwise.
    bool boolForKey(std::u16string_view key) const;
    // A number converted, text read as a leading decimal number; 0 otherwise.
    double doubleForKey(std::u16string_view key) const;
    // Only data values; std::nullopt otherwise.
    std::optional<std::vector<std::uint8_t>> dataForKey(std::u16string_view key) const;
    // Only arrays / dictionaries (copies); nullptr otherwise.
    std::shared_ptr<ArrayBox> arrayForKey(std::u16string_view key) const;
    std::shared_ptr<DictionaryBox> dictionaryForKey(std::u16string_view key) const;

    // Sets the key in the user domain; nullptr removes it. Returns false and changes nothing when the value is
    // not storable (another Object subclass, or a container holding one or holding nullptr) or the key is not
    // valid UTF-16 (an unpaired surrogate).
    bool setObject(ObjectPtr value, std::u16string_view key);
    void setString(std::u16string value, std::u16string_view key);
    void setInteger(std::int64_t value, std::u16string_view key);
    void setBool(bool value, std::u16string_view key);
    void setDouble(double value, std::u16string_view key);
    void setData(std::vector<std::uint8_t> value, std::u16string_view key);
    void removeObjectForKey(std::u16string_view key);

    // Replaces entries of the registration domain with the dictionary's (other entries stay). Values that
    // are not storable are skipped.
    void registerDefaults(const DictionaryBox& values);

    // Writes the user domain now when it has unsaved changes. Returns the write's error, empty on success (also
    // when there was nothing to write).
    std::error_code synchronize();
    // Reads the settings bundle file again.
    std::error_code reloadSettings();

    // All three domains merged (user values win), as a new dictionary.
    std::shared_ptr<DictionaryBox> dictionaryRepresentation() const;
    // What went wrong reading the defaults file or the settings file at open (empty when both were read or do
    // not exist).
    std::string loadError() const;
    // What was wrong with the defaults file at open. damaged: it did not hold defaults (cut, garbled) and was
    // moved aside; the values that could be read are in the domain and are written back. unreadable: it could
    // not be read, or not moved aside, and may be intact: nothing is written over it.
    enum class FileProblem { none, damaged, unreadable };
    FileProblem fileProblem() const;
    const std::filesystem::path& file() const { return file_; }

  private:
    static bool isValidKey(std::u16string_view key);
    void load() KOLVAET_EXCLUDES(mutex_);
    ObjectPtr lookup(std::u16string_view key) const;
    void scheduleSave() KOLVAET_EXCLUDES(mutex_);
    std::error_code save() KOLVAET_EXCLUDES(mutex_);

    FileSystem& files_;
    const std::filesystem::path file_;
    const std::filesystem::path settingsFile_;
    mutable Mutex mutex_;
    std::shared_ptr<DictionaryBox> user_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<DictionaryBox> settings_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<DictionaryBox> registered_ KOLVAET_GUARDED_BY(mutex_);
    std::uint64_t changes_ KOLVAET_GUARDED_BY(mutex_) = 0;  // bumped by every change of the user domain
    std::uint64_t saved_ KOLVAET_GUARDED_BY(mutex_) = 0;    // the change count the file holds
    bool saveScheduled_ KOLVAET_GUARDED_BY(mutex_) = false;
    std::string loadError_ KOLVAET_GUARDED_BY(mutex_);
    FileProblem fileProblem_ KOLVAET_GUARDED_BY(mutex_) = FileProblem::none;
    // Set when the file exists but could not be read or moved aside: saving would destroy it.
    std::error_code readBlocked_ KOLVAET_GUARDED_BY(mutex_);
    Mutex saveMutex_;  // one writer of the file at a time; taken before mutex_
    // Last member: destroyed first, so its pending save runs while everything else still exists.
    SerialQueue saver_;
};

}  // namespace platform
