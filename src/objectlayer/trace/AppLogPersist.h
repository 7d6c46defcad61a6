// AppLogPersist: the device client's key store for the small persisted values of its application log ring, and
// AppLogPersistCallback, the change callback that would tell that ring about a changed value.
//
// The key store keeps nothing: getPersistKeyDict() answers no dictionary and setPersistKeyDict() keeps nothing and
// answers true, so reads answer nothing or 0, writes answer false and clear() answers true. A callback
// registration keeps nothing either and answers false.
// Threads: stateless class operations; any thread. AppLogPersistCallback's shared instance is made once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"

namespace objectlayer {

class AppLogPersist {
  public:
    using Dictionary = std::shared_ptr<platform::DictionaryBox>;

    // The key dictionary (name to text); none.
    static Dictionary getPersistKeyDict() { return nullptr; }
    // Replaces the key dictionary; keeps nothing and answers true.
    static bool setPersistKeyDict(const Dictionary& dictionary) {
        (void)dictionary;
        return true;
    }

    // The text under the name, or nullopt (no dictionary, no such name).
    static std::optional<std::u16string> getStringByName(const std::u16string& name);
    // Stores a changed copy of the dictionary; false when there is no dictionary.
    static bool setStringByName(const std::u16string& name, const std::u16string& value);
    // The integer under the name, 0 when there is none.
    static int64_t getIntByName(const std::u16string& name);
    // Stores the decimal text as setStringByName() does.
    static bool setIntByName(const std::u16string& name, int64_t value);
    // Stores an empty dictionary.
    static bool clear();
    static bool keyExistsNamed(const std::u16string& name);
    static bool defaultsUpdate(const platform::Notification& notification) {
        (void)notification;
        return true;
    }
    static void registerForNotifications() {}
};

class AppLogPersistCallback {
  public:
    // Called with (first value, second value, 0) when a persisted value changes.
    using Function = void (*)(uint32_t data1, void* data2, uint32_t length);

    static std::shared_ptr<AppLogPersistCallback> sharedInstance();

    // Keeps nothing and answers false: no change notification exists for the key store.
    bool registerCallbackFunction(Function function, const std::u16string& name, uint32_t data1, void* data2);
    // Calls the function when one is set and answers true; otherwise false.
    bool defaultsUpdate(const platform::Notification& notification);

  private:
    std::mutex mutex_;
    Function callback_ = nullptr;  // guarded by mutex_
    uint32_t data1_ = 0;           // guarded by mutex_
    void* data2_ = nullptr;        // guarded by mutex_
};

// The settings bridge of the device client's application log ring. Names (and values) are zero-terminated UTF-8;
// a name that is null or not UTF-8 answers false, 0 or nothing.
bool AppLogPersistGetString(const char* name, std::string& out);
bool AppLogPersistSetString(const char* name, const std::string& value);
int32_t AppLogPersistGetInt(const char* name);
bool AppLogPersistSetInt(const char* name, int32_t value);
bool AppLogPersistClear();
bool AppLogPersistRegisterCallback(const char* name, AppLogPersistCallback::Function function, uint32_t data1,
                                   void* data2);
// The device client's form, with the function as an untyped pointer and the second value as a number.
bool AppLogPersistRegisterCallback(const char* name, void* function, uint32_t data1, uint32_t data2);

}  // namespace objectlayer
