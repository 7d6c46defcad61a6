/*
 * Builds the sheet's fields from the settings bundle's JSON, or from a fixed key list when that
 * gives none, and moves their values to and from SettingsStore. The constructor sets up the field
 * list once; reload() then fills it with the file's values and the keychain's secrets.
 * textChanged() edits just the copies in memory, and save() checks and stores them together. After
 * a successful save or a cancel the navigator, if there is one, dismisses the sheet, and
 * viewDidDisappear() runs the closing callback.
 */
#include "app/shell/SettingsSheet.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/Texts.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {
namespace {

std::vector<SettingsSheet::Field> fieldsOfBundle() {
    std::vector<SettingsSheet::Field> out;
    // With exceptions off, broken JSON yields a discarded value, which leads to the fixed list
    // below rather than to a throw.
    auto json = nlohmann::json::parse(AppContext::current().bundleText(), nullptr, false);
    if (!json.is_discarded() && json.is_object() && json.contains("PreferenceSpecifiers") &&
        json["PreferenceSpecifiers"].is_array()) {
        for (const auto& spec : json["PreferenceSpecifiers"]) {
            if (!spec.is_object() || !spec.contains("Key") || !spec["Key"].is_string()) {
                continue;
            }
            SettingsSheet::Field f;
            // A key that cannot be converted becomes empty, and the check before push_back then
            // drops the field.
            f.key = platform::utf8ToUtf16(spec["Key"].get<std::string>()).value_or(u"");
            f.title = spec.contains("Title") && spec["Title"].is_string()
                          ? platform::utf8ToUtf16(spec["Title"].get<std::string>()).value_or(f.key)
                          : f.key;
            const std::string type =
                spec.contains("Type") && spec["Type"].is_string() ? spec["Type"].get<std::string>() : "";
            f.kind = type == "password" ? SettingsSheet::FieldKind::password
                     : type == "number" ? SettingsSheet::FieldKind::number
                                        : SettingsSheet::FieldKind::text;
            f.masked = f.kind == SettingsSheet::FieldKind::password || f.key == settings_keys::kActivationCode;
            if (!f.key.empty()) {
                out.push_back(std::move(f));
            }
        }
    }
    if (out.empty()) {
        // Without a bundle the sheet still offers the keys the application reads.
        using K = SettingsSheet::FieldKind;
        for (auto [key, kind] :
             std::initializer_list<std::pair<const char16_t*, K>>{{settings_keys::kServerName, K::text},
                                                                  {settings_keys::kServerPort, K::number},
                                                                  {settings_keys::kFarmId, K::text},
                                                                  {settings_keys::kUrlPrefix, K::text},
                                                                  {settings_keys::kActivationUser, K::text},
                                                                  {settings_keys::kActivationCode, K::text},
                                                                  {settings_keys::kLdapUser, K::text},
                                                                  {settings_keys::kLdapPass, K::password},
                                                                  {settings_keys::kSyncTempUser, K::text}}) {
            // key is a pointer to characters here, so one side is made a std::u16string; comparing
            // two pointers would test addresses, not text.
            out.push_back({key, key, kind, {}, kind == K::password || key == std::u16string(settings_keys::kActivationCode)});
        }
    }
    return out;
}

}  // namespace

SettingsSheet::SettingsSheet() : fields_(fieldsOfBundle()) {
    reload();
}

std::u16string SettingsSheet::title() const {
    return texts::kConfiguracion;
}

// Overwrites the value of every field, so typing not yet saved is lost.
void SettingsSheet::reload() {
    SettingsStore store;
    const auto loaded = store.load();
    const auto password = store.password();
    const auto activationCode = store.activationCode();
    for (auto& f : fields_) {
        if (f.kind == FieldKind::password) {
            f.value = password;
            continue;
        }
        // An empty keychain entry falls through to the file, which may still hold a code; the next
        // save() then moves it to the keychain.
        if (f.key == settings_keys::kActivationCode && !activationCode.empty()) {
            f.value = activationCode;
            continue;
        }
        auto it = loaded.values.find(f.key);
        f.value = it == loaded.values.end() ? std::u16string() : it->second;
    }
    message_ = loaded.error.empty() ? std::u16string() : std::u16string(texts::kSettingsUnreadable);
    notifyChanged();
}

void SettingsSheet::textChanged(std::u16string_view field, std::u16string_view text) {
    for (auto& f : fields_) {
        if (f.key == field) {
            f.value = std::u16string(text);
        }
    }
}

bool SettingsSheet::save() {
    SettingsStore::Values values;
    for (const auto& f : fields_) {
        // Refused before anything is stored. An empty number passes, so a port can be cleared;
        // "70000" is refused.
        if (f.kind == FieldKind::number && !f.value.empty() && !SettingsStore::isValidPort(f.value)) {
            message_ = texts::kPortInvalid;
            notifyChanged();
            return false;
        }
        // Every field goes in, untouched ones too, so what reload() filled in is written back,
        // secrets included.
        values[f.key] = f.value;
    }
    SettingsStore store;
    if (const auto error = store.save(values, true); !error.empty()) {
        message_ = platform::u16(error);
        notifyChanged();
        return false;
    }
    message_ = texts::kSettingsSaved;
    notifyChanged();
    if (auto* nav = navigator()) {
        // shared_from_this() needs the sheet to be held by a std::shared_ptr. Without a navigator
        // the save still counts as done.
        nav->dismiss(shared_from_this());
    }
    return true;
}

void SettingsSheet::cancel() {
    if (auto* nav = navigator()) {
        nav->dismiss(shared_from_this());
    }
}

void SettingsSheet::viewDidDisappear() {
    // Emptied before the call, so a second disappearance runs nothing and a callback set while
    // this one runs is kept.
    if (auto closed = std::exchange(onClosed_, nullptr))
        closed();
}

}  // namespace app
