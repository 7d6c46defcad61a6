#include "platform/ui/TextField.h"

#include "platform/ui/Screen.h"

namespace ui {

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
        if (c == u'\n' && !field.multiline) {
            c = u' ';
        }
        if ((c == u'\n' && field.keyboard == KeyboardKind::text) ||
            (c != u'\n' && keyboardAccepts(field.keyboard, c))) {
            out.push_back(c);
        }
    }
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

bool applyEdit(Screen& screen, TextFieldModel& field, std::u16string_view proposed) {
    std::u16string accepted = acceptedText(field, proposed);
    if (accepted == field.text) {
        return false;
    }
    field.text = std::move(accepted);
    const std::u16string id = field.id;
    const std::u16string text = field.text;  // the screen may republish `field` while it handles the edit
    screen.textChanged(id, text);
    return true;
}

}  // namespace ui
