// ZYRAttributeMetaData: the attribute record of the plain metadata family (ZYRClassMetaData, ZYREntityMetaData),
// with fewer fields than ZYRAttributeMetaDataRBS and no factory.
//
// A new record has id 0, the empty name, no type, no column, lengths 0 and every flag false. Unlike the generated
// family, any present column (even "none" or the empty text) makes the record persistent.
//
// EMPTY_LIST() is a process-wide empty ZYRObjectList created on first use; setEMPTY_LIST() replaces it. Both may
// be called from any thread (a mutex guards the shared slot); the list itself is not guarded.
// Threads: a record takes no lock; it is filled once and read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataProtocol.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

class ZYRAttributeMetaData : public ZYRAttributeMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRAttributeMetaData>;
    using Text = std::optional<std::u16string>;

    ZYRAttributeMetaData();
    ~ZYRAttributeMetaData() override;

    static Ptr getInstance();
    // The record itself.
    Ptr finishInit();

    static std::shared_ptr<ZYRObjectList> EMPTY_LIST();
    static void setEMPTY_LIST(std::shared_ptr<ZYRObjectList> list);

    int32_t ident() const override { return ident_; }
    void setIdent(int32_t ident) override { ident_ = ident; }
    const Text& name() const override { return name_; }
    void setName(Text name) override { name_ = std::move(name); }
    const ZYRDataType::Ptr& dataType() const override { return dataType_; }
    void setDataType(ZYRDataType::Ptr dataType) override { dataType_ = std::move(dataType); }
    int32_t maxLength() const override { return maxLength_; }
    void setMaxLength(int32_t maxLength) override { maxLength_ = maxLength; }
    int32_t precision() const override { return precision_; }
    void setPrecision(int32_t precision) override { precision_ = precision; }
    int32_t scale() const override { return scale_; }
    void setScale(int32_t scale) override { scale_ = scale; }
    const Text& column() const override { return column_; }
    void setColumn(Text column) override { column_ = std::move(column); }
    bool isKey() const override { return isKey_; }
    void setIsKey(bool isKey) override { isKey_ = isKey; }
    bool isDynamic() const { return isDynamic_; }
    void setIsDynamic(bool isDynamic) { isDynamic_ = isDynamic; }
    bool isReplay() const { return isReplay_; }
    void setIsReplay(bool isReplay) { isReplay_ = isReplay; }
    bool isStatic() const override { return isStatic_; }
    void setIsStatic(bool isStatic) override { isStatic_ = isStatic; }

    // A column is present (whatever its text).
    bool isPersistent() const override { return column_.has_value(); }
    bool isBigString() const { return typeNameContains(dataType_, u"bigString"); }
    bool isBigBinary() const { return typeNameContains(dataType_, u"bigBinary"); }
    bool isBigAttribute() const override { return isBigString() || isBigBinary(); }

  private:
    int32_t ident_ = 0;
    Text name_ = std::u16string();
    ZYRDataType::Ptr dataType_;
    int32_t maxLength_ = 0;
    int32_t precision_ = 0;
    int32_t scale_ = 0;
    Text column_;
    bool isKey_ = false;
    bool isDynamic_ = false;
    bool isReplay_ = false;
    bool isStatic_ = false;
};

}  // namespace objectlayer
