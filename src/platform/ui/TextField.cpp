/*
 * Filters what is typed or pasted into a field and passes the result on to its screen. applyEdit
 * runs the proposed text through acceptedText, stores it in the model and then notifies the
 * screen, while remainingText turns the room left into the hint under the field. No state is kept
 * here: the model belongs to the caller.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <string>

#include "platform/text/Utf.h"
#include "platform/ui/Screen.h"

namespace ui {

// Judges one UTF-16 unit by itself, so a decimal field limits the characters but not their order:
// "1-,2" passes.
bool keyboardAccepts(KeyboardKind kind, char16_t c) {
    const bool digit = c >= u'0' && c <= u'9';
    switch (kind) {
        case KeyboardKind::numeric:
            return digit;
        case KeyboardKind::decimal:
            return digit || c == u',' || c == u'.' || c == u'-' || c == u'+';
        case KeyboardKind::text:
            break;
    }
    return true;
}

std::u16string acceptedText(const TextFieldModel& field, std::u16string_view proposed) {
    std::u16string out;
    out.reserve(proposed.size());
    for (char16_t c : proposed) {
        if (c == u'\r') {
            continue;
        }
        // This comes before the keyboard check, so a numeric line refuses the resulting space too:
        // "12\n34" becomes "1234". With "\r" dropped above, a "\r\n" counts as one break.
        if (c == u'\n' && !field.multiline) {
            c = u' ';
        }
        if ((c == u'\n' && field.keyboard == KeyboardKind::text) ||
            (c != u'\n' && keyboardAccepts(field.keyboard, c))) {
            out.push_back(c);
        }
    }
    // The limit applies after filtering, so refused characters use up no room: "1a2b3" in a
    // numeric field of at most 3 gives "123".
    if (field.maxLength > 0 && out.size() > static_cast<std::size_t>(field.maxLength)) {
        std::size_t cut = static_cast<std::size_t>(field.maxLength);
        // Never keep half of a surrogate pair.
        if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) {
            --cut;
        }
        out.resize(cut);
    }
    return out;
}

namespace {
constexpr int kLineCountdown = 10;
}  // namespace

int remainingLength(const TextFieldModel& field) {
    if (field.maxLength <= 0) {
        return -1;
    }
    // A text set longer than the limit answers 0, keeping -1 for fields without a limit.
    return std::max(0, field.maxLength - static_cast<int>(field.text.size()));
}

std::u16string remainingText(const TextFieldModel& field) {
    const int left = remainingLength(field);
    if (!field.showsRemaining || !field.editable || left < 0) {
        return {};
    }
    const std::u16string count = platform::u16(std::to_string(left));
    if (!field.multiline) {
        // A line has room for a few digits only: it counts down over its last characters.
        return left <= kLineCountdown ? count : std::u16string();
    }
    if (left == 0) {
        return u"Máximo de " + platform::u16(std::to_string(field.maxLength)) + u" caracteres";
    }
    return left == 1 ? u"Queda 1 carácter" : u"Quedan " + count + u" caracteres";
}

bool applyEdit(Screen& screen, TextFieldModel& field, std::u16string_view proposed) {
    std::u16string accepted = acceptedText(field, proposed);
    if (accepted == field.text) {
        return false;
    }
    // The model is updated before the screen hears of the edit. textChanged takes views, so they
    // must point at the local copies and not into `field`.
    field.text = std::move(accepted);
    const std::u16string id = field.id;
    const std::u16string text = field.text;  // the screen may republish `field` while it handles the edit
    screen.textChanged(id, text);
    return true;
}

}  // namespace ui
