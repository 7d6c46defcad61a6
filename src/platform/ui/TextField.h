// Text entry as the screens publish it: a field the user types into, in a table row (CellModel::field), in a
// screen's own view (ui/qt/TextFieldWidget) or as the search field above a list (TableSource::searchField).
// The controller owns the text: each edit reaches it as textChanged(field id, text) and the view then shows the
// text the controller publishes. The return or search key reaches it as textSubmitted(field id).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Screen;

// The keyboard a field asks for. A desktop has one keyboard, so the kind decides which characters the field
// takes: numeric the digits (the number pad), decimal the digits and the separators and sign of a number (the
// numbers-and-punctuation keyboard of the figure fields), text anything.
enum class KeyboardKind { text, numeric, decimal };

enum class TextFieldRole {
    plain,   // a line or a box of text
    search,  // a list's search field: a clear button, the return key searches
    secure,  // a password: the characters do not show
};

struct TextFieldModel {
    std::u16string id;  // what textChanged() and textSubmitted() are given; unique within its screen
    std::u16string text;
    std::u16string placeholder;  // shown in light grey while the text is empty
    TextFieldRole role = TextFieldRole::plain;
    KeyboardKind keyboard = KeyboardKind::text;
    bool multiline = false;  // a box of wrapping lines (a comment) instead of one line
    bool editable = true;    // false: shown, selectable, not changed by typing
    int maxLength = 0;       // in UTF-16 code units; 0: no limit
    // With a maximum length: the field shows how many characters it still takes, so that a text stopped at what
    // its stored row holds never looks whole.
    bool showsRemaining = false;
    TextAlignment alignment = TextAlignment::left;
    std::optional<FontSpec> font;
    // Above 0: a single line wider than the field is shown in a smaller font, down to this size, so that it reads
    // whole (a long address in a narrow row).
    double minimumFontSize = 0;
    std::optional<Color> textColor;
    std::optional<Color> background;  // none: clear
    // Where the field sits: within its row for a cell's field; in the view for a screen's own field; an empty
    // rectangle in a row means the row's text area, above a list the list's full width.
    Rect frame;
    bool operator==(const TextFieldModel&) const = default;
};

// Whether the field's keyboard has `c`.
bool keyboardAccepts(KeyboardKind kind, char16_t c);

// What an edit leaves in the field: `proposed` without the characters its keyboard lacks (a paste of "12a3" into
// a numeric field is "123"; a multi-line field keeps its line breaks, a single line turns them into spaces),
// cut to the maximum length at a code-point boundary.
std::u16string acceptedText(const TextFieldModel& field, std::u16string_view proposed);

// How many more UTF-16 code units the field takes; -1 when it has no maximum length.
int remainingLength(const TextFieldModel& field);

// What a field that shows its room says under its text: "Quedan 12 caracteres", "Queda 1 carácter", and at the
// maximum "Máximo de 40 caracteres"; a single line says only the count left over its last ten ("10" … "0"). Empty
// when the field does not show it.
std::u16string remainingText(const TextFieldModel& field);

// One edit as the user made it, leaving `proposed` in the field: what acceptedText() keeps becomes the field's text
// and goes to the screen as textChanged(field.id, text), unless the text stays as it was (a refused character).
// Returns whether the screen was told. The views and the fake input both edit through here. Main thread.
bool applyEdit(Screen& screen, TextFieldModel& field, std::u16string_view proposed);

}  // namespace ui
