// A write that failed for want of room on the device, as the engine reports it (kCVErrDatabaseFull, -604, or an
// older read or write failure, each with the system's reason in its text), and the sentences the rep is told then.
// Freeing space is all the rep can do: nothing is offered that deletes, and what was typed stays on the screen.
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Whether the error's text gives the system's reason for a full file system (ENOSPC, EDQUOT).
bool saysNoRoom(std::string_view errorText);

// The manual synchronisation's status line.
inline constexpr char16_t kNoRoomToSync[] =
    u"No queda espacio en el dispositivo para sincronizar: libere espacio y vuelva a sincronizar.";
// A save's alert.
inline constexpr char16_t kNoRoomToSave[] =
    u"No queda espacio en el dispositivo para guardar: libere espacio y vuelva a guardar; lo escrito se conserva.";
// The alert of a screen that could not read what it shows: for want of room, and for any other reason.
inline constexpr char16_t kNoRoomToRead[] =
    u"No queda espacio en el dispositivo para leer los datos: libere espacio y vuelva a abrir la pantalla.";
inline constexpr char16_t kCannotRead[] = u"No se han podido leer los datos: vuelva a abrir la pantalla.";

// The rep told in one sentence why something failed: `noRoom` where the engine's reason is a full disk, else
// `other` (on the main queue when called off it). Any thread.
void sayFailure(std::string_view reason, const char16_t* noRoom, const char16_t* other);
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
