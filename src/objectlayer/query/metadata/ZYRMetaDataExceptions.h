// The four exceptions that metadata lookups raise when a name is not there.
//
//   class                          code   name                            reason of getInstance()
//   ZYRNoSuchAttributeException    22100  "ZYRNoSuchAttributeException"   "no such attribute"
//   ZYRNoSuchOperationException    22300  "ZYRNoSuchOperationException"   "no such operation"
//   ZYRNoSuchClassException        33000  "ZYRNoSuchClassException"       "no such class"
//   ZYRNoSuchParameterException    35000  "ZYRNoSuchParameterException"   "no such parameter"
//
// The lookups throw the one-argument factory with the class's code (<prefix>WithErrorCode(code)), so the thrown
// exception has no message, arguments or cause of its own: its message() is the registered message service's text
// for the code, else the absent reason. The looked-up name is never put into the exception.
//
// Each class has the four <prefix>WithErrorCode factories of ZYR_EXCEPTION_CLASS_MEMBERS (the shorter ones leave
// the missing values absent) and getInstance(). The default constructor is the base initialiser (code 0) for the
// attribute exception; the others also have withDefaultCode(), the initialiser that sets their own code.
// All are values: copy, throw, catch by reference. Threads: any.
#pragma once

#include <cstdint>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

class ZYRNoSuchAttributeException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNoSuchAttributeException, ZYRBaseException, noSuchAttributeException, std::nullopt)

    static constexpr int32_t kErrorCode = 22100;
    static ZYRNoSuchAttributeException getInstance() { return {kErrorCode, u"no such attribute"}; }
};

class ZYRNoSuchOperationException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNoSuchOperationException, ZYRBaseException, noSuchOperationException, std::nullopt)

    static constexpr int32_t kErrorCode = 22300;
    static ZYRNoSuchOperationException getInstance() { return {kErrorCode, u"no such operation"}; }
    static ZYRNoSuchOperationException newInstance() { return getInstance(); }
    // Code 22300, no message.
    static ZYRNoSuchOperationException withDefaultCode() { return {kErrorCode, std::nullopt}; }
    ZYRNoSuchOperationException& finishInit() { return *this; }
    void initFields() { setErrorCode(kErrorCode); }
};

class ZYRNoSuchClassException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNoSuchClassException, ZYRBaseException, noSuchClassException, std::nullopt)

    static constexpr int32_t kErrorCode = 33000;
    static ZYRNoSuchClassException getInstance() { return {kErrorCode, u"no such class"}; }
    // Code 33000, no message.
    static ZYRNoSuchClassException withDefaultCode() { return {kErrorCode, std::nullopt}; }
};

class ZYRNoSuchParameterException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNoSuchParameterException, ZYRBaseException, noSuchParameterException, std::nullopt)

    static constexpr int32_t kErrorCode = 35000;
    static ZYRNoSuchParameterException getInstance() { return {kErrorCode, u"no such parameter"}; }
    static ZYRNoSuchParameterException newInstance() { return getInstance(); }
    // Code 35000, no message.
    static ZYRNoSuchParameterException withDefaultCode() { return {kErrorCode, std::nullopt}; }
    void initFields() { setErrorCode(kErrorCode); }
};

}  // namespace objectlayer
