// The engine's reasons of a read of the package that fails, as the object layer raises them, each with the sentence
// a screen tells the rep then: for want of room on the device, and for a page that cannot be read.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeAlertPresenter.h"

namespace app::testing {

inline constexpr char16_t kNoRoomReason[] = u"-604 (ERROR) %1:200020 [No space left on device,8192,4096]";
inline constexpr char16_t kFailedReason[] = u"-305 (ERROR) %1:200019 [Input/output error,8192,4096]";
inline constexpr char16_t kNoRoomToReadText[] =
    u"No queda espacio en el dispositivo para leer los datos: libere espacio y vuelva a abrir la pantalla.";
inline constexpr char16_t kCannotReadText[] = u"No se han podido leer los datos: vuelva a abrir la pantalla.";

struct ReadFailure {
    const char16_t* reason;
    const char16_t* said;
};
inline constexpr ReadFailure kReadFailures[] = {{kNoRoomReason, kNoRoomToReadText}, {kFailedReason, kCannotReadText}};

// What the package raises when a read fails for the reason: the text, and the engine's code it starts with, which
// the object layer carries beside it.
inline objectlayer::ZYRPersistenceException readFailure(const char16_t* reason) {
    objectlayer::ZYRPersistenceException failure(3203, reason);
    const std::string text = platform::u8(reason);
    int32_t code = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), code);
    failure.setEngineCode(code);
    return failure;
}

// The reads of a test's store that raise as the package does: the one named `failing`, with `reason`.
struct ReadFault {
    std::u16string failing;
    const char16_t* reason = kFailedReason;
    void check(std::u16string_view read) const {
        if (read == failing)
            throw readFailure(reason);
    }
};

// Whether the rep was told `said`, in the one alert shown since the last call; the alert is answered and the
// record cleared either way.
inline ::testing::AssertionResult toldOnce(ui::fake::FakeAlertPresenter& alerts, const char16_t* said) {
    const auto* pending = alerts.pending();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!pending)
        result = ::testing::AssertionFailure() << "the rep is not told";
    else if (pending->message != said)
        result = ::testing::AssertionFailure() << "the rep is told \"" << platform::u8(pending->message) << "\"";
    else if (alerts.shown().size() != 1)
        result = ::testing::AssertionFailure() << alerts.shown().size() << " alerts";
    if (pending)
        alerts.answer(0);
    alerts.clear();
    return result;
}

}  // namespace app::testing
