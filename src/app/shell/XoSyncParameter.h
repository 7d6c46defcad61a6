// XoSyncParameter: class operations around synchronisation: the synchronisation user of every synchronised class
// of both packages, the times of the last full synchronisation and of the last question, whether a full
// synchronisation is due today, and the change synchronisations of both packages. Each runs on the calling thread
// and blocks for the synchronisation it starts; callers run them on background threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

class XoSyncParameter {
  public:
    // The classes whose synchronisation user implementSyncParameter sets: CMKT's five first, then KOLVA's.
    static const std::vector<std::u16string>& cmktSyncParameterClasses();
    static const std::vector<std::u16string>& kolvaSyncParameterClasses();
    // The 14 change groups of the main package (the open activities first and fifth).
    static const std::vector<std::u16string>& changeGroups();

    // Sets the synchronisation user of every class; returns the classes not generated in this build (skipped).
    static std::vector<std::u16string> implementSyncParameter();
    static void salvarFechaUltimaSincronizacion();
    static void salvarFechaUltimaPregunta();
    static bool necesitaSincronizarCDM();
    static void sincronizarCambios();
    static void sincronizarCambios(const std::u16string& group);
    static void sincronizarCambiosCMKT();
    static void sincronizarAplicacion();
    // The group text of sincronizarAplicacion for this build and day.
    static std::u16string applicationGroups();
};

}  // namespace app
