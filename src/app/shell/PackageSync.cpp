/*
 * Passes the background work's requests on to the two packages: the replay switch through
 * XoSettingController, the rest through the links that packageLinks() returns at each call, so no
 * link is kept between calls.
 */
#include "app/shell/PackageSync.h"

#include "app/shell/PackageLink.h"
#include "app/shell/XoSettingController.h"

namespace app::package_sync {

void setAsyncReplay(bool on) {
    if (on)
        XoSettingController::activarAsync();
    else
        XoSettingController::desactivarAsync();
}

void allowSynchronizations(bool on) {
    const auto links = packageLinks();
    links.kolva->allowSynchronizations(on);
    links.cmkt->allowSynchronizations(on);
}

void synchronizeKolva(const std::u16string& groups) {
    packageLinks().kolva->synchronize(groups);
}

void synchronizeCmkt(const std::u16string& groups) {
    packageLinks().cmkt->synchronize(groups);
}

}  // namespace app::package_sync
