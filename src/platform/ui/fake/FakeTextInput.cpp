/*
 * Plays the keyboard: each action reads the field as now published and passes the outcome to
 * applyEdit or textSubmitted.
 */
#include "platform/ui/fake/FakeTextInput.h"

namespace ui::fake {

int FakeTextInput::type(std::u16string_view keys) {
    int edits = 0;
    for (std::size_t i = 0; i < keys.size();) {
        // A high surrogate takes the unit after it along, so an emoji is one edit; one at the very
        // end goes alone.
        const bool pair = keys[i] >= 0xD800 && keys[i] <= 0xDBFF && i + 1 < keys.size();
        const std::size_t n = pair ? 2 : 1;
        TextFieldModel field = field_();
        std::u16string proposed = field.text;
        proposed.append(keys.substr(i, n));
        edits += applyEdit(screen_, field, proposed) ? 1 : 0;
        i += n;
    }
    return edits;
}

bool FakeTextInput::replace(std::u16string_view text) {
    TextFieldModel field = field_();
    return applyEdit(screen_, field, text);
}

void FakeTextInput::submit() {
    screen_.textSubmitted(field_().id);
}

}  // namespace ui::fake
