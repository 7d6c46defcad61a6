// The ports that demo back ends with a state file keep between their starts, claimed in a folder that the back ends
// of one user share: one file a port, named by its number, holding the path of the state file that keeps it. A
// registered device knows only the ports of its back end's first start, and between two starts nothing listens on
// them; without the claims another home's first start could take such a port in that gap and the device would find
// a stranger there. A claim whose state file is gone (its home was removed) is free to take over.
#pragma once

#include <cstdint>
#include <filesystem>

namespace demobackend {

// The folder of this user's claims under the system's temporary folder.
std::filesystem::path defaultPortClaims();

// Claims `port` for `stateFile` in `folder` (created, owner-only): true when it is this state file's claim now,
// false when another state file that still exists claims it. A folder that cannot be used claims nothing and
// refuses nothing (true): the claims only make a taken port rarer, the listen decides.
bool claimPort(const std::filesystem::path& folder, uint16_t port, const std::filesystem::path& stateFile);

}  // namespace demobackend
