#pragma once
// The points at which a synchronisation can break, as the fault matrices of the engine and of the object layer run
// them against the loopback server: each arms a plan for one faulted session.
#include <ostream>

#include "support/syncserver/SyncTestServer.h"

namespace testsupport {

struct SyncFaultPoint {
    const char* what;
    void (*arm)(SyncPlan&);
    bool fails;          // the faulted synchronisation reports an error
    bool serverMessage;  // ... the server's error record, else a communication failure
};

inline void PrintTo(const SyncFaultPoint& point, std::ostream* os) {
    *os << point.what;
}

inline const SyncFaultPoint kSyncFaultPoints[] = {
    {"killed before reading the upload", [](SyncPlan& p) { p.fault = SyncFault::beforeUpload; }, true, false},
    {"killed after 3 bytes of the upload",
     [](SyncPlan& p) {
         p.fault = SyncFault::inUpload;
         p.faultBytes = 3;
     },
     true, false},
    {"killed after decoding, before the commit", [](SyncPlan& p) { p.fault = SyncFault::beforeCommit; }, true, false},
    {"killed after the commit, before the answer", [](SyncPlan& p) { p.fault = SyncFault::afterCommit; }, true, false},
    {"line cut 10 bytes into the answer", [](SyncPlan& p) { p.dropAtByte = 10; }, true, false},
    {"killed before download fragment 1",
     [](SyncPlan& p) {
         p.fault = SyncFault::inDownload;
         p.faultFragment = 1;
     },
     true, false},
    {"upload refused", [](SyncPlan& p) { p.fault = SyncFault::refuse; }, true, true},
    {"garbled answer after the commit", [](SyncPlan& p) { p.fault = SyncFault::garbleAnswer; }, true, false},
    {"garbled download after the acknowledgement", [](SyncPlan& p) { p.fault = SyncFault::garbleDownload; }, true,
     false},
    {"answer repeated", [](SyncPlan& p) { p.fault = SyncFault::repeatAnswer; }, false, false},
};

// A test name made of the words of a text.
inline std::string syncTestName(std::string text) {
    for (char& c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return text;
}

}  // namespace testsupport
