/*
 * Keeps named texts and integers in one dictionary that is read and replaced as a whole through
 * getPersistKeyDict() and setPersistKeyDict(). Integer access is built on text access, which does
 * the dictionary work. The free functions at the end convert UTF-8 names and values, then forward
 * to the class operations.
 */
#include "objectlayer/trace/AppLogPersist.h"

#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Null and a failed conversion both end as nullopt, so the callers need a single test.
std::optional<std::u16string> nameText(const char* name) {
    if (!name)
        return std::nullopt;
    return platform::utf8ToUtf16(name);
}

}  // namespace

std::optional<std::u16string> AppLogPersist::getStringByName(const std::u16string& name) {
    const Dictionary dictionary = getPersistKeyDict();
    if (!dictionary)
        return std::nullopt;
    auto value = dictionary->get(name);
    if (!value)
        return std::nullopt;
    // The text comes from description(), not from a cast, so the stored box need not be a
    // StringBox.
    return value->description();
}

bool AppLogPersist::setStringByName(const std::u16string& name, const std::u16string& value) {
    const Dictionary dictionary = getPersistKeyDict();
    if (!dictionary)
        return false;
    // The change goes into a copy, so whoever holds the current dictionary does not see it change.
    auto copy = std::make_shared<platform::DictionaryBox>(*dictionary);
    copy->set(name, std::make_shared<platform::StringBox>(value));
    return setPersistKeyDict(copy);
}

// A stored "0" and a missing name give the same result; keyExistsNamed() is the call that
// separates them.
int64_t AppLogPersist::getIntByName(const std::u16string& name) {
    auto text = getStringByName(name);
    return text ? ZYRNumberUtil::getLong_s(text) : 0;
}

bool AppLogPersist::setIntByName(const std::u16string& name, int64_t value) {
    return setStringByName(name, platform::format(u"%lld", value));
}

// Does not read the current dictionary first, so unlike setStringByName() it does not fail when
// there is none.
bool AppLogPersist::clear() {
    return setPersistKeyDict(std::make_shared<platform::DictionaryBox>());
}

bool AppLogPersist::keyExistsNamed(const std::u16string& name) {
    const Dictionary dictionary = getPersistKeyDict();
    return dictionary && dictionary->contains(name);
}

std::shared_ptr<AppLogPersistCallback> AppLogPersistCallback::sharedInstance() {
    static const std::shared_ptr<AppLogPersistCallback> instance = std::make_shared<AppLogPersistCallback>();
    return instance;
}

bool AppLogPersistCallback::registerCallbackFunction(Function function, const std::u16string& name, uint32_t data1,
                                                     void* data2) {
    (void)function;
    (void)name;
    (void)data1;
    (void)data2;
    return false;
}

bool AppLogPersistCallback::defaultsUpdate(const platform::Notification& notification) {
    (void)notification;
    Function function;
    uint32_t data1;
    void* data2;
    {
        // The function and its two values are copied as one set under the lock and called after it
        // is released. A callback that comes back into this object would otherwise block on
        // mutex_, which is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        function = callback_;
        data1 = data1_;
        data2 = data2_;
    }
    if (!function)
        return false;
    function(data1, data2, 0);
    return true;
}

// `out` is assigned on success alone; after false it still has its earlier content.
bool AppLogPersistGetString(const char* name, std::string& out) {
    auto text = nameText(name);
    if (!text)
        return false;
    auto value = AppLogPersist::getStringByName(*text);
    if (!value)
        return false;
    out = platform::u8(*value);
    return true;
}

bool AppLogPersistSetString(const char* name, const std::string& value) {
    auto text = nameText(name);
    auto valueText = platform::utf8ToUtf16(value);
    // Both conversions are checked before the store is touched, so a bad value changes nothing.
    if (!text || !valueText)
        return false;
    return AppLogPersist::setStringByName(*text, *valueText);
}

int32_t AppLogPersistGetInt(const char* name) {
    auto text = nameText(name);
    if (!text)
        return 0;
    // Integers are held as 64-bit values, so this form narrows the result to 32 bits.
    return ZYRNumberUtil::getInt(AppLogPersist::getIntByName(*text));
}

bool AppLogPersistSetInt(const char* name, int32_t value) {
    auto text = nameText(name);
    if (!text)
        return false;
    return AppLogPersist::setIntByName(*text, value);
}

bool AppLogPersistClear() {
    return AppLogPersist::clear();
}

bool AppLogPersistRegisterCallback(const char* name, AppLogPersistCallback::Function function, uint32_t data1,
                                   void* data2) {
    auto text = nameText(name);
    if (!text)
        return false;
    auto callback = AppLogPersistCallback::sharedInstance();
    if (!callback)
        return false;
    return callback->registerCallbackFunction(function, *text, data1, data2);
}

// The inner call cannot come back here: a Function does not convert to void*, nor nullptr to
// uint32_t, so the typed overload is chosen.
bool AppLogPersistRegisterCallback(const char* name, void* function, uint32_t data1, uint32_t data2) {
    (void)function;
    (void)data2;
    // No registration is kept, so the untyped function is never called; only the name is checked.
    return AppLogPersistRegisterCallback(name, AppLogPersistCallback::Function{nullptr}, data1, nullptr);
}

}  // namespace objectlayer
