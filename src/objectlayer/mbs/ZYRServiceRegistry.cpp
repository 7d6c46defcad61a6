// ZYRServiceRegistry is header-only (see the header); this file compiles the header on its own.
#include "objectlayer/mbs/ZYRServiceRegistry.h"
