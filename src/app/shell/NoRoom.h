// A write that failed for want of room on the device, as the engine reports it (kCVErrDatabaseFull, -604, carried
// by the object layer's exception as its engine code), and the sentences the rep is told then. The decision is the
// code's: the exception's words are the system's, in the process's language, and only logged. Freeing space is all
// the rep can do: nothing is offered that deletes, and what was typed stays on the screen.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Whether the failure is the engine's want of room (its engine code, or its causes', is -604).
bool saysNoRoom(const std::exception& e);
bool saysNoRoom(const std::exception_ptr& e);

// A failure kept to be told later (from another thread, after the rest of a save): the engine's code, which
// decides what is said, and the text, which is only logged.
struct KeptFailure {
    int32_t engineCode = 0;  // 0: no failure of the engine
    std::string text;

    static KeptFailure of(const std::exception& e);
    bool noRoom() const;
};

// The manual synchronisation's status line.
inline constexpr char16_t kNoRoomToSync[] =
    u"No queda espacio en el dispositivo para sincronizar: libere espacio y vuelva a sincronizar.";
// A save's alert.
inline constexpr char16_t kNoRoomToSave[] =
    u"No queda espacio en el dispositivo para guardar: libere espacio y vuelva a guardar; lo escrito se conserva.";
// A choice's alert (a sheet's "Confirmar", a form's choice): what was chosen is chosen again.
inline constexpr char16_t kNoRoomForChoice[] =
    u"No queda espacio en el dispositivo para guardar lo elegido: libere espacio y vuelva a elegirlo.";
// A deletion's alert: what was to be deleted is still shown, to be deleted again.
inline constexpr char16_t kNoRoomToDelete[] =
    u"No queda espacio en el dispositivo para eliminar: libere espacio y vuelva a eliminar.";
// The alert of a screen that could not read what it shows: for want of room, and for any other reason.
inline constexpr char16_t kNoRoomToRead[] =
    u"No queda espacio en el dispositivo para leer los datos: libere espacio y vuelva a abrir la pantalla.";
inline constexpr char16_t kCannotRead[] = u"No se han podido leer los datos: vuelva a abrir la pantalla.";

// The rep told in one sentence why something failed: `noRoom` where the engine's code is a full disk, else
// `other` (on the main queue when called off it). Any thread.
void sayFailure(const KeptFailure& failure, const char16_t* noRoom, const char16_t* other);
// A read of a screen's rows that failed: logged with what it read, and the rep told in one of those sentences (on
// the main queue when called off it). Any thread.
void sayCannotRead(const std::u16string& what, const std::exception& e);
// Only the log line of such a read, for a screen that told the rep already. Any thread.
void logCannotRead(const std::u16string& what, const std::exception& e);

// What a screen could not save for want of room, kept for the process's life by the screen's kind (Tag) and its
// key, so that the screen opened again shows it and saves it when it is left again. Main thread.
template <class Tag, class T>
class UnsavedForWantOfRoom {
  public:
    static void keep(const std::u16string& key, T value) { kept()[key] = std::move(value); }
    static std::optional<T> find(const std::u16string& key) {
        const auto it = kept().find(key);
        return it == kept().end() ? std::nullopt : std::optional<T>(it->second);
    }
    static void saved(const std::u16string& key) { kept().erase(key); }

  private:
    static std::map<std::u16string, T>& kept() {
        static std::map<std::u16string, T> values;
        return values;
    }
};

}  // namespace app
