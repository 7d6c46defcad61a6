// Server-delivered applications of older servers ship their own copies of the runtime's scripts and refer to the
// runtime's files with the root-relative "/zyr.amp" path. On the device those references must go to the local web
// server that serves the runtime, so they are rewritten before such a script is stored (and once, when the store is
// upgraded, for the scripts stored before).
#pragma once

#include <string>
#include <vector>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

// Where the device's local web server answers, without a trailing "/".
inline constexpr const char* kDefaultLoopbackWebServerBase = "http://127.0.0.1:8080";

// Replaces the base for later rewrites (a null or empty base restores the default). Any thread.
void SetLoopbackWebServerBase(const char* base);
std::string LoopbackWebServerBase();

// Whether the name (compared in lower case, whole) is one of the runtime's own scripts that applications used to
// carry; a match is written to the messaging log at level 1.
bool isDeprecatedJSFile(const qd::CqdString& name);
bool isDeprecatedJSFile(const char* name);

// Rewrites every `"/zyr.amp` in the *length bytes at data to `"<base>/zyr.amp`. When at least one was rewritten:
// true, the new bytes in result (followed by one zero byte, which *length does not count) and their count in
// *length. False, result and *length untouched, when nothing matched or memory ran out.
bool replaceDeprecatedJS(const char* data, UI32* length, std::vector<char>& result);
