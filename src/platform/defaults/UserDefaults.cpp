/*
 * Answers typed lookups from three dictionaries, user_ before settings_ before registered_, and
 * stores only user_ on disk. Setters go through setObject, which raises changes_ and queues a save
 * on saver_; save() writes a snapshot and then moves saved_ up to the version it wrote. mutex_
 * guards this state, while saveMutex_ lets one save run at a time and is taken before mutex_.
 * save() releases mutex_ during the disk write, so lookups need not wait for it.
 */
#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/DefaultsCodec.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/NumberParse.h"
#include "platform/text/Utf.h"

namespace platform {
namespace codec = defaults_codec;
namespace {

struct StandardHolder {
    Mutex mutex;
    std::unique_ptr<UserDefaults> defaults KOLVAET_GUARDED_BY(mutex);
};

// A function-local static is built on first use, under the language's own locking, so it is ready
// even for calls made during static initialization.
StandardHolder& standardHolder() {
    static StandardHolder holder;
    return holder;
}

// The device platform's reading of text as a boolean.
bool textBoolValue(std::u16string_view text) {
    // Skips white space, one sign and leading zeros, then lets the next character decide. "0012"
    // is true through its 1, " yes" through its y; "-0" has nothing left and "0.5" stops at the
    // point, so both are false.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r')) {
        ++i;
    }
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    while (i < text.size() && text[i] == u'0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    char16_t c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

std::string describe(const std::error_code& ec) {
    return ec.message();
}

}  // namespace

// The object is built while the holder's lock is held, so a second thread waits and gets the same
// one. The reference is valid only until resetStandard(), which destroys the object.
UserDefaults& UserDefaults::standard() {
    StandardHolder& holder = standardHolder();
    MutexLock lock(holder.mutex);
    if (!holder.defaults) {
        const auto folder = ApplicationHome::preferences();
        holder.defaults = std::make_unique<UserDefaults>(folder / "defaults.json", folder / "settings.json");
    }
    return *holder.defaults;
}

void UserDefaults::resetStandard() {
    std::unique_ptr<UserDefaults> old;
    StandardHolder& holder = standardHolder();
    {
        MutexLock lock(holder.mutex);
        old = std::move(holder.defaults);
    }
    // ~UserDefaults writes what is pending, outside the holder's lock.
}

UserDefaults::UserDefaults(std::filesystem::path file, std::filesystem::path settingsFile, FileSystem& files)
    : files_(files),
      file_(std::move(file)),
      settingsFile_(std::move(settingsFile)),
      user_(std::make_shared<DictionaryBox>()),
      settings_(std::make_shared<DictionaryBox>()),
      registered_(std::make_shared<DictionaryBox>()),
      saver_("kolvaet.defaults") {
    // Both files are read before the save is scheduled, because load() decides whether a write is
    // needed or blocked. A failure in either does not stop construction; it is kept in loadError_.
    load();
    if (auto ec = reloadSettings()) {
        MutexLock lock(mutex_);
        loadError_ += (loadError_.empty() ? "" : "; ") + std::string("settings ") + settingsFile_.string() + ": " +
                      (ec == std::errc::invalid_argument ? "not a JSON object" : describe(ec));
    }
    scheduleSave();  // writes back what a damaged file still held (nothing to do otherwise)
}

// A missing file leaves an empty domain that may be saved. An unreadable one sets readBlocked_,
// which makes save() return that error instead of writing. A damaged one is renamed first, and its
// readable values stay in user_.
void UserDefaults::load() {
    std::string text;
    std::error_code ec = files_.read(file_, text);
    MutexLock lock(mutex_);
    if (ec == std::errc::no_such_file_or_directory) {
        // First start: nothing stored yet.
    } else if (ec) {
        // Unreadable but maybe intact: never overwrite it with an empty domain.
        loadError_ = "cannot read " + file_.string() + ": " + describe(ec);
        readBlocked_ = ec;
        fileProblem_ = FileProblem::unreadable;
    } else {
        std::string error = codec::decodeDocument(text, *user_);
        if (!error.empty()) {
            // Keep the damaged file for inspection; the next save writes what could be read.
            std::filesystem::path aside = file_;
            aside += ".corrupt";
            auto renamed = files_.rename(file_, aside);
            loadError_ = file_.string() + ": " + error +
                         (renamed ? " (could not move it aside: " + describe(renamed) + ")"
                                  : " (moved to " + aside.string() + ")");
            // renamed holds the rename's error code, so a false value here means that the move
            // succeeded.
            if (!renamed) {
                // Raising the count makes it differ from saved_, without which the constructor's
                // scheduleSave() would find nothing to do.
                ++changes_;  // the readable values are written back beside the kept copy
                fileProblem_ = FileProblem::damaged;
            } else {
                // The damaged file is still in its place, and a save would destroy the only copy,
                // so saving is blocked.
                readBlocked_ = renamed;
                fileProblem_ = FileProblem::unreadable;
            }
        }
    }
}

UserDefaults::~UserDefaults() {
    synchronize();
}

// The new dictionary is built aside and swapped in under the lock, so a lookup sees the old
// settings or the new ones, not a mixture. A missing file counts as empty settings and clears
// earlier ones; any other failure keeps them.
std::error_code UserDefaults::reloadSettings() {
    if (settingsFile_.empty()) {
        return {};
    }
    auto settings = std::make_shared<DictionaryBox>();
    std::string text;
    std::error_code ec = files_.read(settingsFile_, text);
    if (!ec) {
        codec::Json root = codec::Json::parse(text, nullptr, false);
        auto decoded = root.is_object() ? std::dynamic_pointer_cast<DictionaryBox>(codec::decodePlain(root)) : nullptr;
        if (decoded) {
            settings = std::move(decoded);
        } else {
            ec = std::make_error_code(std::errc::invalid_argument);
        }
    } else if (ec == std::errc::no_such_file_or_directory) {
        ec.clear();  // no settings entered
    }
    MutexLock lock(mutex_);
    if (!ec) {
        settings_ = std::move(settings);
    }
    return ec;
}

// The first domain that has the key wins, whatever the value's type: a string in user_ hides an
// array in registered_, and arrayForKey then gives nullptr. The result is the stored object
// itself, so containers must be copied before they are handed out.
ObjectPtr UserDefaults::lookup(std::u16string_view key) const {
    MutexLock lock(mutex_);
    for (const auto* domain : {&user_, &settings_, &registered_}) {
        if (auto value = (*domain)->get(key)) {
            return value;
        }
    }
    return nullptr;
}

ObjectPtr UserDefaults::objectForKey(std::u16string_view key) const {
    return codec::copyValue(lookup(key));
}

std::optional<std::u16string> UserDefaults::stringForKey(std::u16string_view key) const {
    ObjectPtr value = lookup(key);
    if (auto s = std::dynamic_pointer_cast<StringBox>(value)) {
        return s->value();
    }
    if (auto n = std::dynamic_pointer_cast<NumberBox>(value)) {
        return n->description();
    }
    return std::nullopt;
}

// A missing key and a value of another type both give 0, so callers cannot tell them from a stored
// 0.
std::int64_t UserDefaults::integerForKey(std::u16string_view key) const {
    ObjectPtr value = lookup(key);
    if (auto n = std::dynamic_pointer_cast<NumberBox>(value)) {
        return n->int64Value();
    }
    if (auto s = std::dynamic_pointer_cast<StringBox>(value)) {
        return readInt64(s->value());
    }
    return 0;
}

bool UserDefaults::boolForKey(std::u16string_view key) const {
    ObjectPtr value = lookup(key);
    if (auto n = std::dynamic_pointer_cast<NumberBox>(value)) {
        return n->boolValue();
    }
    if (auto s = std::dynamic_pointer_cast<StringBox>(value)) {
        return textBoolValue(s->value());
    }
    return false;
}

double UserDefaults::doubleForKey(std::u16string_view key) const {
    ObjectPtr value = lookup(key);
    if (auto n = std::dynamic_pointer_cast<NumberBox>(value)) {
        return n->doubleValue();
    }
    if (auto s = std::dynamic_pointer_cast<StringBox>(value)) {
        return readDouble(s->value());
    }
    return 0.0;
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(std::u16string_view key) const {
    if (auto d = std::dynamic_pointer_cast<DataBox>(lookup(key))) {
        return d->bytes();
    }
    return std::nullopt;
}

std::shared_ptr<ArrayBox> UserDefaults::arrayForKey(std::u16string_view key) const {
    // The inner cast comes first so that a value of another type is not copied for nothing; it
    // becomes null, which copyValue passes through.
    return std::dynamic_pointer_cast<ArrayBox>(codec::copyValue(std::dynamic_pointer_cast<ArrayBox>(lookup(key))));
}

std::shared_ptr<DictionaryBox> UserDefaults::dictionaryForKey(std::u16string_view key) const {
    return std::dynamic_pointer_cast<DictionaryBox>(
        codec::copyValue(std::dynamic_pointer_cast<DictionaryBox>(lookup(key))));
}

// A null value removes the key and counts as success. The encoding is made only as a check and
// thrown away: it refuses here what encodeDocument would later leave out, and bounds the nesting
// before copyValue recurses.
bool UserDefaults::setObject(ObjectPtr value, std::u16string_view key) {
    if (!value) {
        removeObjectForKey(key);
        return true;
    }
    if (!isValidKey(key) || !codec::encode(value.get())) {
        return false;
    }
    // The copy keeps later changes to the caller's containers out of the store, where they would
    // bypass the lock and the change count.
    ObjectPtr copy = codec::copyValue(value);
    {
        MutexLock lock(mutex_);
        user_->set(std::u16string(key), std::move(copy));
        ++changes_;
    }
    scheduleSave();
    return true;
}

void UserDefaults::setString(std::u16string value, std::u16string_view key) {
    setObject(box(std::move(value)), key);
}

void UserDefaults::setInteger(std::int64_t value, std::u16string_view key) {
    setObject(NumberBox::fromInt64(value), key);
}

void UserDefaults::setBool(bool value, std::u16string_view key) {
    setObject(NumberBox::fromBool(value), key);
}

void UserDefaults::setDouble(double value, std::u16string_view key) {
    setObject(NumberBox::fromDouble(value), key);
}

void UserDefaults::setData(std::vector<std::uint8_t> value, std::u16string_view key) {
    setObject(box(std::move(value)), key);
}

// Only the user's value goes, so a lookup may afterwards find one from settings_ or registered_.
// Removing an absent key counts as no change and causes no write.
void UserDefaults::removeObjectForKey(std::u16string_view key) {
    {
        MutexLock lock(mutex_);
        if (!user_->remove(key)) {
            return;
        }
        ++changes_;
    }
    scheduleSave();
}

// Adds to what was registered before and skips entries that could not be stored. changes_ stays as
// it is because this domain is not saved.
void UserDefaults::registerDefaults(const DictionaryBox& values) {
    MutexLock lock(mutex_);
    for (const auto& [key, value] : values.entries()) {
        if (value && isValidKey(key) && codec::encode(value.get())) {
            registered_->set(key, codec::copyValue(value));
        }
    }
}

std::shared_ptr<DictionaryBox> UserDefaults::dictionaryRepresentation() const {
    auto merged = std::make_shared<DictionaryBox>();
    MutexLock lock(mutex_);
    // The reverse of lookup's order: a later set replaces an earlier one, so with 1 registered and
    // 3 set by the user the result holds 3.
    for (const auto* domain : {&registered_, &settings_, &user_}) {
        for (const auto& [key, value] : (*domain)->entries()) {
            merged->set(key, codec::copyValue(value));
        }
    }
    return merged;
}

std::string UserDefaults::loadError() const {
    MutexLock lock(mutex_);
    return loadError_;
}

UserDefaults::FileProblem UserDefaults::fileProblem() const {
    MutexLock lock(mutex_);
    return fileProblem_;
}

// Top-level keys become keys of a JSON object and must convert to UTF-8, so an unpaired surrogate
// is refused. Keys of nested dictionaries are free of this rule, as they can be written as code
// units.
bool UserDefaults::isValidKey(std::u16string_view key) {
    return utf16ToUtf8(key).has_value();
}

// Gathers changes into few writes: three sets made before the queued task starts lead to one save.
void UserDefaults::scheduleSave() {
    {
        MutexLock lock(mutex_);
        if (saveScheduled_ || changes_ == saved_) {
            return;
        }
        saveScheduled_ = true;
    }
    saver_.async([this] {
        {
            MutexLock lock(mutex_);
            // Cleared before save() takes its snapshot, so a change that comes too late for this
            // write can queue another.
            saveScheduled_ = false;
        }
        save();
    });
}

// Writes on the calling thread, after waiting for a save already in progress, and returns the
// error that the queued save drops.
std::error_code UserDefaults::synchronize() {
    return save();
}

std::error_code UserDefaults::save() {
    MutexLock writer(saveMutex_);
    std::string text;
    std::uint64_t version;
    {
        MutexLock lock(mutex_);
        if (readBlocked_) {
            return readBlocked_;
        }
        if (changes_ == saved_) {
            return {};
        }
        // The version and the text are taken under one lock, so they match. If changes_ is 5 here
        // and reaches 6 during the write, saved_ becomes 5 and the sixth change stays pending.
        version = changes_;
        text = codec::encodeDocument(*user_);
    }
    if (auto ec = files_.createDirectory(file_.parent_path(), false)) {
        return ec;
    }
    AtomicWriteOptions options;
    options.ownerOnly = true;
    if (auto ec = files_.writeAtomically(file_, text, options)) {
        return ec;
    }
    // Reached only after a successful write. After a failure saved_ stays behind, so the next
    // change or synchronize() tries again.
    MutexLock lock(mutex_);
    saved_ = version;
    return {};
}

}  // namespace platform
