// The general-purpose exception classes below ZYRBaseException.
//
//   ZYRPersistenceException        errors of the database, entity, query and synchronisation layers
//     ZYRObjectNotFoundException   a missing row, file or large-object value
//   ZYRAbstractOperationException  an operation the receiver does not support; an unknown JSON type letter
//   ZYRNullPointerException        a missing required argument
//   ZYRAssertionFailedException    an internal consistency check that failed
//   ZYRInvalidDataTypeException    a data type that an operation does not support (31000)
//   ZYRNullDataValueException      a null value read as a non-nullable type (36000)
//   ZYRWrongDataTypeException      a value read as another type than it holds (37000)
//
// Each has the four <prefix>WithErrorCode factories of ZYR_EXCEPTION_CLASS_MEMBERS; the error-code-only factory
// gives an absent message except for ZYRNullPointerException (the empty text). getInstance()/newInstance() give the
// defaults listed with each class. All are values: copy, throw, catch by reference.
#pragma once

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

class ZYRPersistenceException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRPersistenceException, ZYRBaseException, persistenceException, std::nullopt)

    // Code 0, the empty message.
    static ZYRPersistenceException getInstance() { return ZYRPersistenceException(); }
    static ZYRPersistenceException newInstance() { return getInstance(); }

    // Code 0, no arguments; message = the text.
    static ZYRPersistenceException persistenceExceptionWithMessage(std::optional<std::u16string> message);
    static ZYRPersistenceException withMessage(std::optional<std::u16string> message);
    // Code 0; message = the cause's reason (ZYRBaseException::reasonOf), cause = the exception.
    static ZYRPersistenceException persistenceExceptionWithCause(std::exception_ptr cause);
    static ZYRPersistenceException withCause(std::exception_ptr cause);
    // Code 0; message = the text, cause = the exception.
    static ZYRPersistenceException persistenceExceptionWithCause(std::exception_ptr cause,
                                                                 std::optional<std::u16string> message);
    static ZYRPersistenceException withCauseAndMessage(std::exception_ptr cause, std::optional<std::u16string> message);
    // Code 0; message "unexpected null value for '<name>'".
    static ZYRPersistenceException forUnexpectedNull(std::u16string_view name);

    // The engine's SQL code of the failure this reports (-604 no room ...); 0 when it is no failure of the engine.
    // What a caller decides on a failure it decides by this code: the message is for people, and its words may be
    // in any language.
    int32_t engineCode() const { return engineCode_; }
    void setEngineCode(int32_t code) { engineCode_ = code; }

  private:
    int32_t engineCode_ = 0;
};

// The engine's SQL code that `e` carries: its own (ZYRPersistenceException::engineCode) or else its causes', the
// nearest first; 0 when none carries one.
int32_t engineCodeOf(const std::exception& e);
int32_t engineCodeOf(const std::exception_ptr& e);

class ZYRObjectNotFoundException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRObjectNotFoundException, ZYRPersistenceException, objectNotFoundException,
                                std::nullopt)

    static ZYRObjectNotFoundException getInstance() { return ZYRObjectNotFoundException(); }
    static ZYRObjectNotFoundException newInstance() { return getInstance(); }
};

class ZYRAbstractOperationException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRAbstractOperationException, ZYRBaseException, abstractOperationException,
                                std::nullopt)

    static ZYRAbstractOperationException getInstance() { return ZYRAbstractOperationException(); }
};

class ZYRNullPointerException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNullPointerException, ZYRBaseException, nullPointerException, std::u16string())

    static ZYRNullPointerException getInstance() { return ZYRNullPointerException(); }
};

class ZYRAssertionFailedException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRAssertionFailedException, ZYRBaseException, assertionFailedException, std::nullopt)

    static ZYRAssertionFailedException getInstance() { return ZYRAssertionFailedException(); }
};

class ZYRInvalidDataTypeException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRInvalidDataTypeException, ZYRBaseException, invalidDataTypeException, std::nullopt)

    // Code 0, message "invalid data type".
    static ZYRInvalidDataTypeException getInstance() { return ZYRInvalidDataTypeException(0, u"invalid data type"); }
};

class ZYRNullDataValueException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRNullDataValueException, ZYRBaseException, nullDataValueException, std::nullopt)

    // Code 36000, message "null data value".
    static ZYRNullDataValueException getInstance() { return ZYRNullDataValueException(36000, u"null data value"); }
};

class ZYRWrongDataTypeException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRWrongDataTypeException, ZYRBaseException, wrongDataTypeException, std::nullopt)

    // Code 37000, message "wrong data type".
    static ZYRWrongDataTypeException getInstance() { return ZYRWrongDataTypeException(37000, u"wrong data type"); }
    static ZYRWrongDataTypeException newInstance() { return getInstance(); }
};

}  // namespace objectlayer
