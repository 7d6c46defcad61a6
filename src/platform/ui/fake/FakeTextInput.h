// Typing into a field that a controller publishes, without a window: the same edits, refusals and intents as the
// Qt text field (both go through ui::applyEdit), so a logic test types "Bar" into a search field and sees the
// three edits the screen would get.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace ui::fake {

class FakeTextInput {
  public:
    // The field as the screen publishes it now (re-read before each keystroke, as a view refreshes).
    using FieldSource = std::function<TextFieldModel()>;

    FakeTextInput(Screen& screen, FieldSource field) : screen_(screen), field_(std::move(field)) {}

    // Types `keys` at the end of the field one character (code point) at a time; returns how many edits reached
    // the screen (a character the field refuses reaches it not at all).
    int type(std::u16string_view keys);
    // Replaces the whole text at once (a paste over a selection of everything, or the clear button with "").
    bool replace(std::u16string_view text);
    // The return or search key.
    void submit();

  private:
    Screen& screen_;
    FieldSource field_;
};

}  // namespace ui::fake
