// The two distinguished application rows the provisioning commands consult: the default module and the packaged
// application. Internal to the provisioning library.
#pragma once

#include <cstdlib>
#include <string>

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/apps/Workflows.h"

struct ModuleRef {
    I32 id = 0;
    I32 version = 0;
    bool is(I32 moduleId, I32 moduleVersion) const { return id == moduleId && version == moduleVersion; }
};

// The installed default module; 0, 0 when there is none.
inline ModuleRef DefaultModule() {
    ModuleRef module;
    if (GetDefaultWorkflow(&module.id, &module.version) != 0)
        module = ModuleRef{};
    return module;
}

struct PackagedModule {
    bool exists = false;
    ModuleRef module;  // 0, 0 when there is none
    std::string path;
};

inline PackagedModule ReadPackagedModule() {
    PackagedModule packaged;
    char* path = nullptr;
    if (GetPrepackagedWorkflowInfo(&packaged.exists, &packaged.module.id, &packaged.module.version, &path) != 0 ||
        !packaged.exists)
        packaged = PackagedModule{};
    if (path != nullptr) {
        if (packaged.exists)
            packaged.path = path;
        std::free(path);
    }
    return packaged;
}
