// A store that the object layer refused because a text would not fit its column whole
// (objectlayer::ZYRTextTooLongException): the screens say so in a sentence instead of losing the text in silence.
// The fields stop at what their rows hold, so this is for a text that reached a store some other way. A store that
// failed for want of room on the device is said here too, in the same alert: every save that maps its failure here
// says so in one sentence.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace app {

// The refusal's sentence when `e` is one ("El texto es demasiado largo: …"), the no-room sentence when `e` says the
// device has no room left; nullopt for any other failure.
std::optional<std::u16string> textRefusalSentence(const std::exception& e);

// When `e` is that refusal: an alert "Error" with its sentence and "Aceptar", and true; otherwise false and nothing
// shown. Main thread.
bool showTextRefusal(const std::exception& e);
// The same for a sentence a screen's own error carried up from the store.
void showTextRefusal(const std::u16string& sentence);

}  // namespace app
