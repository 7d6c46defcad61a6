// CqdInternalCalls: calls on the server's internal object: fetching and dropping data the server keeps behind a
// cookie, and the echo that tests a connection. Outcomes are in the thread's last error.
#pragma once

#include <string>

#include "messaging/client/CqdObject.h"

namespace qd {

inline constexpr const char* kInternalObject = "QDInternalQD";
inline constexpr const char* kJqdInternalObject = "jqd:com.tarvik.zyr.jqd.services.JqdInternal";
inline constexpr UI16 kEchoTimeout = 40;  // seconds

class CqdInternalCalls : public CqdObject {
  public:
    explicit CqdInternalCalls(CqdConnection* connection) : CqdObject(connection) {}

    void ReleaseCookie(const std::string& cookie);
    // `count` is the bytes wanted on entry and the bytes returned on exit (0 on any failure).
    void GetStreamData(const std::string& cookie, long start, unsigned long& count, std::vector<uint8_t>* data);
    void Echo();

    // The internal object that serves `cookie`.
    static const char* ObjectFor(const std::string& cookie);
    // The text form of a binary value's cookie in these calls: the number in decimal.
    static std::string CookieText(UI32 cookie);
};

// Lets cookie binaries fetch and release their data through these calls (run by the library's start).
void InstallCookieStreamFunctions();

}  // namespace qd
