// ZYRLocalStorage: named values of one package that never leave the device, kept in the client-only table
// "co_localstorage" and cached after the first read or write. ZYRLocalVariable is one named value.
//
// Errors: any failure reading or writing the table is written to the call trace's error log and raised as
// ZYRPersistenceException kErrLocalStorage with the failure as cause; the cache changes only after a successful
// write.
// Threads: reads take the package lock for reading, writes for writing; the cache has a mutex of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRDatabaseDelegate;

class ZYRLocalVariable : public platform::Object {
  public:
    ZYRLocalVariable(std::u16string name, std::optional<std::u16string> value)
        : varName_(std::move(name)), varValue_(std::move(value)) {}
    static std::shared_ptr<ZYRLocalVariable> getInstance(std::u16string name, std::optional<std::u16string> value) {
        return std::make_shared<ZYRLocalVariable>(std::move(name), std::move(value));
    }
    const std::u16string& varName() const { return varName_; }
    void setVarName(std::u16string name) { varName_ = std::move(name); }
    const std::optional<std::u16string>& varValue() const { return varValue_; }
    void setVarValue(std::optional<std::u16string> value) { varValue_ = std::move(value); }

  private:
    std::u16string varName_;
    std::optional<std::u16string> varValue_;
};

class ZYRLocalStorage : public platform::Object {
  public:
    static constexpr int32_t kErrLocalStorage = 21012;

    explicit ZYRLocalStorage(const std::shared_ptr<ZYRDatabaseDelegate>& delegate) : dbDelegate_(delegate) {}
    static std::shared_ptr<ZYRLocalStorage> getInstance(const std::shared_ptr<ZYRDatabaseDelegate>& delegate) {
        return std::make_shared<ZYRLocalStorage>(delegate);
    }

    // The table's statement in the package schema.
    static std::u16string getCreateTableSql();

    // The cached value, else the stored one (then cached); nullptr when there is no row.
    std::shared_ptr<ZYRLocalVariable> getLocalVariable(std::u16string_view name);
    // Stores the value under its name; a value equal to the stored one writes nothing.
    void setLocalVariable(const ZYRLocalVariable& variable);
    // The stored value, bypassing the cache; nullptr when there is no row.
    std::shared_ptr<ZYRLocalVariable> readLocalVariableFromDB(std::u16string_view name);

    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate() const { return dbDelegate_.lock(); }
    void setDbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& delegate) { dbDelegate_ = delegate; }

  private:
    // The delegate owns its storage.
    std::weak_ptr<ZYRDatabaseDelegate> dbDelegate_;
    std::map<std::u16string, std::optional<std::u16string>, std::less<>> localVarMap_;  // guarded by mutex_
    std::mutex mutex_;
};

}  // namespace objectlayer
