// The reads a screen makes of the package as it opens or on a tap, and what the rep is told when one fails.
//
// One rule for a failed read, here and at the last line (sayEscapedFailure): a failure of the package or the
// object layer (an objectlayer::ZYRBaseException: the engine could not read a page, the device has no room left)
// is the data's, and is logged with what was read and told in one of the read sentences of NoRoom.h while the
// screen keeps what it shows or opens empty, never a part of its rows without a word; any other exception is a
// broken rule of the program, which a read sentence would not tell truly: it goes on to the last line, which
// says so in one sentence and ends the program after "Aceptar".
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/shell/NoRoom.h"
#include "objectlayer/util/ZYRBaseException.h"

namespace app {

// The reads of one load of a screen (its opening, a week move): the first whose package fails is logged and told
// as sayCannotRead does (on the main queue when called off it); later ones are only logged, the rep being told
// already. Any other exception goes on to the last line: on the main thread it leaves read() as it came, off it
// (where nothing would catch it) it is handed to sayEscapedFailure on the main queue and the read answers nothing.
// One thread at a time.
class ScreenLoad {
  public:
    // `read()`'s answer, or nothing when it raised; a read that answers nothing gives whether it succeeded.
    template <class Read>
    auto read(const std::u16string& what, Read&& read) {
        using Answer = std::invoke_result_t<Read&>;
        using Result = std::conditional_t<std::is_void_v<Answer>, bool, std::optional<Answer>>;
        try {
            if constexpr (std::is_void_v<Answer>) {
                read();
                return Result(true);
            } else {
                return Result(read());
            }
        } catch (const objectlayer::ZYRBaseException& e) {
            failed(what, e);
        } catch (...) {
            if (!handedToTheLastLine(std::current_exception()))
                throw;
        }
        return Result();
    }
    // Whether a read of this load failed.
    bool failed() const { return failed_; }

  private:
    void failed(const std::u16string& what, const std::exception& e);
    // Off the main thread: queued for sayEscapedFailure, true. On it: false, for the caller to rethrow.
    bool handedToTheLastLine(std::exception_ptr error);
    bool failed_ = false;
};

// For a read with a catch of its own for the package's failures: any other exception goes on to the last line,
// rethrown on the main thread, handed to sayEscapedFailure on the main queue off it. Call it from a catch (...).
void passToTheLastLine(std::exception_ptr error);

// One read of its own (ScreenLoad::read). Any thread.
template <class Read>
auto readOrSay(const std::u16string& what, Read&& read) {
    return ScreenLoad().read(what, std::forward<Read>(read));
}

// Whether the failure only says that the package is not open yet (a screen shown before the start-up opened it,
// which reads again once it is open): nothing to tell the rep.
bool packageNotOpenYet(const std::exception& e);

// Held while a start-up runs (its own thread). The front page shown meanwhile leaves a read that fails to the
// start-up, which checks the databases itself and tells the rep once (and its alert may end the program): two
// alerts for one cause would stack, the first answered leaving the one that matters behind.
class StartupRunning {
  public:
    StartupRunning();
    ~StartupRunning();
    StartupRunning(const StartupRunning&) = delete;
    StartupRunning& operator=(const StartupRunning&) = delete;
    static bool now();
};

// A front page's read that fails and is not to be told: the package not open yet, or a start-up running.
bool leftToTheStartup(const std::exception& e);

// The last line for an exception that escaped the handling of an event (a tap's slot, a screen's load, a timer, a
// main-queue task) with no screen catching it, or that a read off the main thread handed over. By the rule above:
// a failure of the package or the object layer is told as a read that failed and the program goes on, as the
// screen's own catch would; while that alert is unanswered, further ones are only logged (a read that fails in
// each repaint). Anything else is a broken rule of the program: going on could store wrong data, so it is told in
// one sentence and the program ends cleanly after "Aceptar". Each is logged with the user, the system and the
// data model's version. Main thread.
void sayEscapedFailure(std::exception_ptr error);

// The sentence of a failure that ends the program.
inline constexpr char16_t kUnexpectedFailure[] =
    u"Se ha producido un error inesperado y la aplicación se cerrará: vuelva a abrirla; lo guardado se conserva.";

}  // namespace app
