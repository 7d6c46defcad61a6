// What the screens' background work (the point of sale's on-demand download and extended search, the finance
// screens' requests) asks of both data packages around its own rows: asynchronous operation replay switched off
// while it works and on again after, its groups synchronised on the calling thread, and every synchronisation
// stopped when its owner goes.
//
// Failures are exceptions, as the package databases raise them.
//
// Threads: any (the background threads call them); the packages take their own locks.
#pragma once

#include <string>

namespace app::package_sync {

// Asynchronous replay of both packages (XoSettingController's switch).
void setAsyncReplay(bool on);
// Off: a synchronisation of either package in progress stops at its next wait, and none starts; on undoes it.
void allowSynchronizations(bool on);
// The groups (joined by commas) of one package, synchronised on the calling thread.
void synchronizeKolva(const std::u16string& groups);
void synchronizeCmkt(const std::u16string& groups);

}  // namespace app::package_sync
