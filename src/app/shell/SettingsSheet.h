// SettingsSheet: the "Configuración" sheet, the desktop's stand-in for the device settings application. It edits
// the settings-bundle keys (server, port, farm, URL prefix, activation user and code, login user and password,
// test synchronisation user) and saves them through SettingsStore: the password to the keychain, the rest to
// "settings.json".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

class SettingsSheet : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"SettingsSheet";
    static constexpr ui::Size kSize{540, 620};

    enum class FieldKind { text, number, password };
    struct Field {
        std::u16string key;
        std::u16string title;
        FieldKind kind = FieldKind::text;
        std::u16string value;
        // Shown masked, as a secret is (the password and the activation code).
        bool masked = false;
    };

    SettingsSheet();
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    const std::vector<Field>& fields() const { return fields_; }
    // What the sheet says (an unreadable file, a refused value, the saved confirmation); empty when nothing.
    const std::u16string& message() const { return message_; }

    void textChanged(std::u16string_view field, std::u16string_view text) override;
    // Stores the fields; false (and a message) when a value is refused or the write failed. Closes the sheet on
    // success when it was presented.
    bool save();
    void cancel();
    // Reads the stored values again.
    void reload();
    // Runs once when the sheet leaves the screen, however it was closed (saved, cancelled).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Runs `then` once the sheet has left the screen, after what setOnClosed gave.
    void afterClosed(std::function<void()> then) {
        onClosed_ = [first = std::move(onClosed_), then = std::move(then)] {
            if (first)
                first();
            then();
        };
    }
    void viewDidDisappear() override;

  private:
    std::vector<Field> fields_;
    std::u16string message_;
    std::function<void()> onClosed_;
};

}  // namespace app
