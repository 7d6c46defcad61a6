#include "engine/core/values/CVValue.h"
#include "engine/values/ValueTestSupport.h"
