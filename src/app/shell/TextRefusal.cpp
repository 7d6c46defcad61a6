/*
 * Turns a caught exception into a sentence for the user and shows it as an alert. One function
 * picks the sentence, and both overloads of showTextRefusal() end in the same alert.
 */
#include "app/shell/TextRefusal.h"

#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "objectlayer/persistence/ZYRTextFit.h"
#include "platform/ui/Alert.h"

namespace app {

std::optional<std::u16string> textRefusalSentence(const std::exception& e) {
    if (const auto* refusal = dynamic_cast<const objectlayer::ZYRTextTooLongException*>(&e))
        return refusal->sentence();
    if (saysNoRoom(e))
        return std::u16string(kNoRoomToSave);
    return std::nullopt;
}

void showTextRefusal(const std::u16string& sentence) {
    // Without an alert presenter nothing appears, yet the overload below still returns true: true
    // means the failure was recognised.
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{u"Error", sentence, {u"Aceptar"}, 0}, nullptr);
}

bool showTextRefusal(const std::exception& e) {
    const auto sentence = textRefusalSentence(e);
    if (!sentence)
        return false;
    showTextRefusal(*sentence);
    return true;
}

}  // namespace app
