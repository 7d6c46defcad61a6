// What the background work of the point-of-sale screens (the on-demand download, the extended search) asks of
// both data packages around its own rows: asynchronous operation replay switched off while it works and on
// again after, its groups synchronised on the calling thread, and every synchronisation stopped when its owner
// goes.
//
// Failures are exceptions, as the package databases raise them.
//
// Threads: any (the background threads call them); the packages take their own locks.
#pragma once

#include <string>

namespace app::pdv_package_sync {

// Asynchronous replay of both packages (XoSettingController's switch).
void setAsyncReplay(bool on);
// Off: a synchronisation of either package in progress stops at its next wait, and none starts; on undoes it.
void allowSynchronizations(bool on);
// The groups (joined by commas) of one package, synchronised on the calling thread.
void synchronizeKolva(const std::u16string& groups);
void synchronizeCmkt(const std::u16string& groups);

}  // namespace app::pdv_package_sync
