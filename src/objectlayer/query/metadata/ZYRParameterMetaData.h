// ZYRParameterMetaData: one parameter of an operation record: its name and its data type, with a JSON form
// {"name": <text>, "dataType": <the type's JSON form>}.
//
// The record holds no position: createParameterMetaData() takes the 1-based position only because the generated
// code passes it. A new record has the empty name and no type.
//
// EMPTY_LIST() is a process-wide empty ZYRObjectList created on first use; setEMPTY_LIST() replaces it (any
// thread). Threads: a record takes no lock; filled once and read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRParameterMetaData : public platform::Object {
  public:
    using Ptr = std::shared_ptr<ZYRParameterMetaData>;

    ZYRParameterMetaData();
    ~ZYRParameterMetaData() override;

    static Ptr getInstance();
    // A new record with the name and the type; the position is not kept.
    static Ptr createParameterMetaData(int32_t position, std::u16string name, ZYRDataType::Ptr dataType);
    // The record itself.
    Ptr finishInit();

    static std::shared_ptr<ZYRObjectList> EMPTY_LIST();
    static void setEMPTY_LIST(std::shared_ptr<ZYRObjectList> list);

    const std::u16string& name() const { return name_; }
    void setName(std::u16string name) { name_ = std::move(name); }
    const ZYRDataType::Ptr& dataType() const { return dataType_; }
    void setDataType(ZYRDataType::Ptr dataType) { dataType_ = std::move(dataType); }

    // A new object with "name" and "dataType" (JSON null for an absent type). The flag is not used.
    std::shared_ptr<ZYRJsonObject> writeJson(int32_t flag = 0) const;
    // Sets the name from "name" and the type from "dataType", each only when the member is present; a JSON null
    // name gives the empty name, a JSON null type no type. A member of the wrong kind throws the JSON getters'
    // ZYRJsonException and leaves the record unchanged. The flag is not used.
    void readJson(const ZYRJsonObject& object, int32_t flag = 0);
    // nullptr for nullptr, else a new record read from the object.
    static Ptr fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object, int32_t flag = 0);
    // nullptr for nullptr, else the record's writeJson().
    static std::shared_ptr<ZYRJsonObject> toJsonObject(const Ptr& record, int32_t flag = 0);

    std::u16string description() const override { return name_; }

  private:
    std::u16string name_;
    ZYRDataType::Ptr dataType_;
};

}  // namespace objectlayer
