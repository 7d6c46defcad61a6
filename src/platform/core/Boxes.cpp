// StringBox, DataBox, DateBox, NullBox, ArrayBox, DictionaryBox and the box() helpers. NumberBox is in NumberBox.cpp.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/Object.h"
#include "platform/text/TextOps.h"

namespace platform {

bool StringBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const StringBox*>(&other);
    return o && o->value_ == value_;
}

std::size_t StringBox::hash() const {
    return hash32(value_);
}

std::u16string DataBox::description() const {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(2 + bytes_.size() * 2 + bytes_.size() / 4);
    out.push_back(u'<');
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i && i % 4 == 0)
            out.push_back(u' ');
        out.push_back(kHex[bytes_[i] >> 4]);
        out.push_back(kHex[bytes_[i] & 0xF]);
    }
    out.push_back(u'>');
    return out;
}

bool DataBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const DataBox*>(&other);
    return o && o->bytes_ == bytes_;
}

std::size_t DataBox::hash() const {
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes_) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

bool DateBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const DateBox*>(&other);
    if (!o)
        return false;
    // As for numbers, an undefined date equals itself, so that a box is always equal to itself and its copies.
    const double a = date_.timeIntervalSinceReferenceDate(), b = o->date_.timeIntervalSinceReferenceDate();
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::size_t DateBox::hash() const {
    double s = date_.timeIntervalSinceReferenceDate();
    if (s == 0.0)
        s = 0.0;  // -0.0 == 0.0 must hash alike
    if (std::isnan(s))
        s = std::numeric_limits<double>::quiet_NaN();  // every NaN is equal, so all hash alike
    return std::hash<uint64_t>()(std::bit_cast<uint64_t>(s));
}

const std::shared_ptr<NullBox>& NullBox::null() {
    static const std::shared_ptr<NullBox> instance = std::make_shared<NullBox>(Key{});
    return instance;
}

bool NullBox::isNull(const Object* object) {
    return object && dynamic_cast<const NullBox*>(object) != nullptr;
}

bool NullBox::isEqual(const Object& other) const {
    return dynamic_cast<const NullBox*>(&other) != nullptr;
}

namespace {

// Indents every line after the first by four spaces (nested containers).
std::u16string indentNested(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'\n')
            out.append(u"    ");
    }
    return out;
}

}  // namespace

std::u16string ArrayBox::description() const {
    if (items_.empty())
        return u"()";
    std::u16string out = u"(\n";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        out.append(u"    ");
        out.append(indentNested(describe(items_[i])));
        if (i + 1 < items_.size())
            out.push_back(u',');
        out.push_back(u'\n');
    }
    out.push_back(u')');
    return out;
}

bool ArrayBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const ArrayBox*>(&other);
    if (!o || o->items_.size() != items_.size())
        return false;
    if (o == this)
        return true;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!platform::isEqual(items_[i], o->items_[i]))
            return false;
    }
    return true;
}

std::size_t ArrayBox::hash() const {
    return items_.size();
}

DictionaryBox::DictionaryBox(std::initializer_list<Entry> entries) {
    for (const auto& e : entries)
        set(e.first, e.second);
}

std::size_t DictionaryBox::indexOf(std::u16string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? static_cast<std::size_t>(-1) : it->second;
}

bool DictionaryBox::contains(std::u16string_view key) const {
    return indexOf(key) != static_cast<std::size_t>(-1);
}

ObjectPtr DictionaryBox::get(std::u16string_view key) const {
    std::size_t i = indexOf(key);
    return i == static_cast<std::size_t>(-1) ? nullptr : entries_[i].second;
}

void DictionaryBox::set(std::u16string key, ObjectPtr value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

bool DictionaryBox::remove(std::u16string_view key) {
    std::size_t i = indexOf(key);
    if (i == static_cast<std::size_t>(-1))
        return false;
    index_.erase(entries_[i].first);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = i; k < entries_.size(); ++k)
        index_[entries_[k].first] = k;
    return true;
}

void DictionaryBox::clear() {
    entries_.clear();
    index_.clear();
}

std::vector<std::u16string> DictionaryBox::keys() const {
    std::vector<std::u16string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.push_back(e.first);
    return out;
}

std::u16string DictionaryBox::description() const {
    if (entries_.empty())
        return u"{}";
    std::u16string out = u"{\n";
    for (const auto& [key, value] : entries_) {
        out.append(u"    ");
        out.append(key);
        out.append(u" = ");
        out.append(indentNested(describe(value)));
        out.append(u";\n");
    }
    out.push_back(u'}');
    return out;
}

bool DictionaryBox::isEqual(const Object& other) const {
    auto* o = dynamic_cast<const DictionaryBox*>(&other);
    if (!o || o->entries_.size() != entries_.size())
        return false;
    if (o == this)
        return true;
    for (const auto& [key, value] : entries_) {
        std::size_t i = o->indexOf(key);
        if (i == static_cast<std::size_t>(-1) || !platform::isEqual(value, o->entries_[i].second))
            return false;
    }
    return true;
}

std::size_t DictionaryBox::hash() const {
    return entries_.size();
}

std::shared_ptr<StringBox> box(std::u16string value) {
    return std::make_shared<StringBox>(std::move(value));
}
std::shared_ptr<StringBox> box(const char16_t* value) {
    return std::make_shared<StringBox>(value ? std::u16string(value) : std::u16string());
}
std::shared_ptr<StringBox> box(std::u16string_view value) {
    return std::make_shared<StringBox>(std::u16string(value));
}
std::shared_ptr<DataBox> box(std::vector<uint8_t> bytes) {
    return std::make_shared<DataBox>(std::move(bytes));
}
std::shared_ptr<DateBox> box(Date date) {
    return std::make_shared<DateBox>(date);
}
std::shared_ptr<NumberBox> box(float value) {
    return NumberBox::fromFloat(value);
}
std::shared_ptr<NumberBox> box(double value) {
    return NumberBox::fromDouble(value);
}

}  // namespace platform
