/*
 * Holds the process's one set of partner screens, created on first use.
 */
#include "app/shell/PartnerScreens.h"

namespace app {

PartnerScreens& PartnerScreens::current() {
    static PartnerScreens screens;
    return screens;
}

}  // namespace app
