/*
 * Adapts a CVParmList to string lookups for the stream layers, in the same way for a borrowed list
 * and an owned one. Get and GetAll change entry flags as they read, while Has passes no mark
 * flags. Unused reports what still carries the unused flag, so it is meaningful once the layers
 * have read their parameters.
 */
#include "engine/stream/CVStreamParams.h"

#include "engine/core/CVParmList.h"

bool cvNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Folds A to Z by hand, independent of the locale: "TLS" equals "tls", but bytes outside ASCII
    // must match exactly.
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// owned_ is declared before list_ and so is initialised first; swapping the members would make
// list_ read an unset pointer.
CVStreamParams::CVStreamParams() : owned_(std::make_unique<CVParmList>()), list_(owned_.get()) {}

CVStreamParams::CVStreamParams(std::initializer_list<std::pair<std::string, std::string>> entries) : CVStreamParams() {
    for (const auto& [n, v] : entries)
        Add(n, v);
}

// owned_ stays null, so destruction leaves the caller's list alone.
CVStreamParams::CVStreamParams(CVParmList& list) : list_(&list) {}

CVStreamParams::CVStreamParams(const CVStreamParams& other) : CVStreamParams() {
    for (size_t i = 0; i < other.list_->count(); ++i)
        (void)list_->AddCopy(other.list_->entry(i));  // lack of memory drops the entry unreported
    // Copies just the pointer: both objects refer to the same credentials, which must outlive
    // them.
    credentials = other.credentials;
}

// Defined here because destroying owned_ needs the complete CVParmList type, which the header only
// declares.
CVStreamParams::~CVStreamParams() = default;

void CVStreamParams::Add(std::string name, std::string value) {
    (void)list_->Add(name.c_str(), value.c_str(), true);  // lack of memory drops the entry unreported
}

void CVStreamParams::AddDefault(const std::string& name, std::string value) {
    if (!Has(name))
        Add(name, std::move(value));
}

void CVStreamParams::Remove(std::string_view name) {
    list_->RemoveName(std::string(name).c_str());
}

bool CVStreamParams::Has(std::string_view name) const {
    return list_->FindEffective(std::string(name).c_str(), 0) != nullptr;
}

std::optional<std::string> CVStreamParams::Get(std::string_view name) {
    CVParm* entry = list_->FindEffective(std::string(name).c_str(), kCVLookupMarkUsed | kCVLookupMarkOverridden);
    if (entry == nullptr)
        return std::nullopt;
    // An entry without a value yields an empty string, which callers can tell from nullopt for a
    // missing name.
    return std::string(entry->value != nullptr ? entry->value : "");
}

std::vector<std::string> CVStreamParams::GetAll(std::string_view name) {
    const std::string key(name);
    const char* names[] = {key.c_str()};
    std::vector<std::string> values;
    for (CVParm* e = list_->FindFirst(names, 1, kCVLookupMarkUsed); e != nullptr;
         e = list_->FindNext(names, 1, e, kCVLookupMarkUsed)) {
        // A repeatable name has no override: every entry counts.
        e->flags = static_cast<uint16_t>(e->flags & ~(kCVParmUnused | kCVParmOverridden));
        values.emplace_back(e->value != nullptr ? e->value : "");
    }
    return values;
}

std::vector<std::pair<std::string, std::string>> CVStreamParams::Entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < list_->count(); ++i) {
        const CVParm* e = list_->entry(i);
        out.emplace_back(e->name != nullptr ? e->name : "", e->value != nullptr ? e->value : "");
    }
    return out;
}

std::vector<std::string> CVStreamParams::Unused() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < list_->count(); ++i) {
        const CVParm* e = list_->entry(i);
        if ((e->flags & kCVParmUnused) != 0)
            names.emplace_back(e->name);
    }
    return names;
}
