// qd::JqdObjectLookup: the fixed table that turns a classic (method, object) address into the address of the same
// service on a server that offers the "jqd" channel, when the server is new enough. Built once; read only after.
#pragma once

#include <map>
#include <string>

#include "messaging/common/CqdString.h"

namespace qd {

class JqdObjectLookup {
  public:
    static JqdObjectLookup& GetInstance();
    // True, with both names rewritten, when the pair is remapped for the server's version; else both unchanged.
    bool Lookup(CqdString& methodName, CqdString& objectName) const;

  private:
    JqdObjectLookup();
    std::map<std::string, std::string> table_;  // "METHOD@OBJECT" -> "method@object@minimum version"
};

}  // namespace qd
