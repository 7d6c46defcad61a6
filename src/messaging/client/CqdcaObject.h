// qd::CqdcaObject: the device-side target of a server request. It is registered under its name; the server queue
// calls Run with the request's method name and parameter list, and whatever the list holds afterwards is sent
// back as the results. A failure is reported by setting the thread's last error. Run may be called on several
// threads at once; it owns nothing it is passed.
#pragma once

#include "messaging/common/CqdParamList.h"
#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

namespace qd {

class CqdcaObject {
  public:
    explicit CqdcaObject(const TCHAR* name) : name_(name) {}
    virtual ~CqdcaObject() = default;
    CqdcaObject(const CqdcaObject&) = delete;
    CqdcaObject& operator=(const CqdcaObject&) = delete;

    const CqdString& getName() const { return name_; }
    virtual void Run(const TCHAR* method, CqdParamList& params) = 0;

  private:
    CqdString name_;
};

// The server queue's own object, registered as "QDInternal_Obj": every method leaves the list as it came.
inline constexpr const char* kInternalObjectName = "QDInternal_Obj";

class CqdcaInternalObject final : public CqdcaObject {
  public:
    explicit CqdcaInternalObject(const TCHAR* name) : CqdcaObject(name) {}
    void Run(const TCHAR* method, CqdParamList& params) override;
};

}  // namespace qd
