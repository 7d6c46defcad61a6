// The announcement of configuration changes: the property store calls mclOnConfigurationChange after each stored
// change, and the front end installs the listener that converts the value by the property's type and hands it on
// to its own listeners. Without a listener an announcement goes nowhere. Any thread; the listener runs on the
// writing thread, outside any lock of this file.
#pragma once

#include <functional>

#include "messaging/common/CqdString.h"

using ConfigurationChangeListener = std::function<void(int propId, const qd::CqdString& value)>;

// Replaces the listener; an empty function removes it.
void SetConfigurationChangeListener(ConfigurationChangeListener listener);
void mclOnConfigurationChange(int propId, const qd::CqdString& value);
