// AppLogKeyStore: the small key store of the device client's application log rings ("Size", "CurPos", "EngStat"
// and the entries "1".."Size"), values kept as texts (integers as their decimal text).
//
// The process has one store (AppLogKeyStore::shared()); by default it keeps its keys in memory for the life of the
// process. An owner may install another (InstallAppLogKeyStore), e.g. one over a persisted key store; a test
// installs a fresh one. A registered change function is called, on the writing thread and outside the store's
// lock, after each write of its key, with the new value as text.
//
// Threads: any; each store serialises its own calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AppLogKeyStore {
  public:
    using ChangeFunction = std::function<void(const std::string& newValue)>;

    virtual ~AppLogKeyStore() = default;

    virtual std::optional<std::string> GetString(const std::string& name) = 0;
    // False when the value could not be kept.
    virtual bool SetString(const std::string& name, const std::string& value) = 0;
    // Forgets every key. False when the store could not be emptied.
    virtual bool Clear() = 0;
    // Registers a change function of `owner` for the name; false when the store reports no changes.
    virtual bool RegisterChange(const std::string& name, const void* owner, ChangeFunction function) = 0;
    // Forgets the owner's change functions; after it returns none of them runs again.
    virtual void UnregisterChanges(const void* owner) = 0;

    // The integer under the name; 0 when there is none or it is not a number.
    int32_t GetInt(const std::string& name);
    bool SetInt(const std::string& name, int32_t value);

    // The process's store; made on first use.
    static std::shared_ptr<AppLogKeyStore> shared();
};

// Replaces the process's store (null: a new in-memory store).
void InstallAppLogKeyStore(std::shared_ptr<AppLogKeyStore> store);

// Keys in memory; changes reported to every function registered for the key.
class MemoryAppLogKeyStore final : public AppLogKeyStore {
  public:
    std::optional<std::string> GetString(const std::string& name) override;
    bool SetString(const std::string& name, const std::string& value) override;
    bool Clear() override;
    bool RegisterChange(const std::string& name, const void* owner, ChangeFunction function) override;
    void UnregisterChanges(const void* owner) override;

    std::map<std::string, std::string> Snapshot();

  private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;  // guarded by mutex_
    struct Registration {
        std::string name;
        const void* owner;
        std::shared_ptr<ChangeFunction> function;
    };
    std::vector<Registration> onChange_;  // guarded by mutex_
    // Held while change functions run, so that UnregisterChanges waits for a call under way.
    std::recursive_mutex callMutex_;
};

// A store that keeps nothing: reads find nothing, writes fail, Clear succeeds, registration fails.
class NullAppLogKeyStore final : public AppLogKeyStore {
  public:
    std::optional<std::string> GetString(const std::string&) override { return std::nullopt; }
    bool SetString(const std::string&, const std::string&) override { return false; }
    bool Clear() override { return true; }
    bool RegisterChange(const std::string&, const void*, ChangeFunction) override { return false; }
    void UnregisterChanges(const void*) override {}
};
