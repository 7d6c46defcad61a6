#include "app/shell/NoRoom.h"

namespace app {

bool saysNoRoom(std::string_view errorText) {
    // The system's texts of ENOSPC and EDQUOT, as the engine passes them on.
    return errorText.find("No space left on device") != std::string_view::npos ||
           errorText.find("Disk quota exceeded") != std::string_view::npos;
}

}  // namespace app
