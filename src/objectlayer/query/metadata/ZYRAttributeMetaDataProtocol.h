// ZYRAttributeMetaDataProtocol: the reflection interface that both attribute record families answer
// (ZYRAttributeMetaDataRBS with its subclasses, and the plain ZYRAttributeMetaData). The attribute map indexes
// any record that implements it.
//
// Texts that a record may lack (name, column) are std::optional. Threads: see the implementing records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objectlayer/util/ZYRDataType.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAttributeMetaDataProtocol : public platform::Object {
  public:
    ~ZYRAttributeMetaDataProtocol() override;

    virtual int32_t ident() const = 0;
    virtual void setIdent(int32_t ident) = 0;
    virtual const ZYRDataType::Ptr& dataType() const = 0;
    virtual void setDataType(ZYRDataType::Ptr dataType) = 0;
    virtual const std::optional<std::u16string>& name() const = 0;
    virtual void setName(std::optional<std::u16string> name) = 0;
    virtual const std::optional<std::u16string>& column() const = 0;
    virtual void setColumn(std::optional<std::u16string> column) = 0;
    virtual int32_t maxLength() const = 0;
    virtual void setMaxLength(int32_t maxLength) = 0;
    virtual int32_t precision() const = 0;
    virtual void setPrecision(int32_t precision) = 0;
    virtual int32_t scale() const = 0;
    virtual void setScale(int32_t scale) = 0;
    virtual bool isKey() const = 0;
    virtual void setIsKey(bool isKey) = 0;
    virtual bool isStatic() const = 0;
    virtual void setIsStatic(bool isStatic) = 0;
    // Whether the attribute has a column of its own (each family has its own rule).
    virtual bool isPersistent() const = 0;
    // Whether the type is a large string or large binary (its name contains "bigString" or "bigBinary").
    virtual bool isBigAttribute() const = 0;

    // The name tests on a data type that both families share; false for nullptr or a type without a name.
    static bool typeNameContains(const ZYRDataType::Ptr& type, std::u16string_view part);
};

}  // namespace objectlayer
