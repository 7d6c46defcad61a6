// ZYRAttributeMetaDataRBS: the attribute record of the generated metadata classes, and its factory.
//
// One record describes one attribute of a generated class: id, name and JSON key (shortName), data type, column
// with SQL type and default, length, precision and scale, and the key, nullability, association, cascade,
// key-generation and synchronisation-parameter flags. Two subclasses refine it: ZYRRelationshipMetaData (an
// association) and ZYRPersonalizationMetaData (a personalisation key); attributeMetaDataWith() chooses the kind.
//
// Texts that may be absent are std::optional; getInstance() leaves every text absent, every number 0 and every
// flag false. The data type is shared with every other user of the descriptor.
//
// Threads: no lock. A record is filled by the thread that builds its metadata and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataProtocol.h"

namespace objectlayer {

class ZYRAttributeMetaDataRBS : public ZYRAttributeMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRAttributeMetaDataRBS>;
    using Text = std::optional<std::u16string>;

    ZYRAttributeMetaDataRBS();
    ~ZYRAttributeMetaDataRBS() override;

    static Ptr getInstance();

    // The factory of the generated metadata classes. Makes a ZYRRelationshipMetaData when isAssociation is true,
    // else a plain ZYRAttributeMetaDataRBS when personalizationType is 3, else a ZYRPersonalizationMetaData of that
    // type with isEncrypted (the flag is dropped on the other kinds). shortName falls back to name when absent or
    // empty; defaultValue is absent when defaultIsNull is true; an association's column is "none", whatever the
    // column argument. Never fails; the caller owns the new record.
    static Ptr attributeMetaDataWith(int32_t ident, ZYRDataType::Ptr dataType, Text sqlType, Text name,
                                     const Text& shortName, Text column, Text sqlDefault, int32_t maxLength,
                                     int32_t precision, int32_t scale, Text defaultValue, bool defaultIsNull,
                                     Text defaultKey, bool isKey, bool isStatic, bool isNullable, bool isLazyLoad,
                                     bool isAssociation, bool isCascadeParent, int32_t generatedScheme,
                                     bool isSynchronizationParameters, int32_t personalizationType, bool isEncrypted);

    // The personalisation type that means "not a personalisation key" to the factory.
    static constexpr int32_t kNoPersonalization = 3;

    int32_t ident() const override { return ident_; }
    void setIdent(int32_t ident) override { ident_ = ident; }
    const ZYRDataType::Ptr& dataType() const override { return dataType_; }
    void setDataType(ZYRDataType::Ptr dataType) override { dataType_ = std::move(dataType); }
    const Text& name() const override { return name_; }
    void setName(Text name) override { name_ = std::move(name); }
    const Text& column() const override { return column_; }
    void setColumn(Text column) override { column_ = std::move(column); }
    int32_t maxLength() const override { return maxLength_; }
    void setMaxLength(int32_t maxLength) override { maxLength_ = maxLength; }
    int32_t precision() const override { return precision_; }
    void setPrecision(int32_t precision) override { precision_ = precision; }
    int32_t scale() const override { return scale_; }
    void setScale(int32_t scale) override { scale_ = scale; }
    bool isKey() const override { return isKey_; }
    void setIsKey(bool isKey) override { isKey_ = isKey; }
    bool isStatic() const override { return isStatic_; }
    void setIsStatic(bool isStatic) override { isStatic_ = isStatic; }

    const Text& sqlType() const { return sqlType_; }
    void setSqlType(Text sqlType) { sqlType_ = std::move(sqlType); }
    // The stored short name, or name() when none is stored.
    const Text& shortName() const { return shortName_ ? shortName_ : name_; }
    void setShortName(Text shortName) { shortName_ = std::move(shortName); }
    const Text& sqlDefault() const { return sqlDefault_; }
    void setSqlDefault(Text sqlDefault) { sqlDefault_ = std::move(sqlDefault); }
    const Text& defaultValue() const { return defaultValue_; }
    void setDefaultValue(Text defaultValue) { defaultValue_ = std::move(defaultValue); }
    const Text& defaultKey() const { return defaultKey_; }
    void setDefaultKey(Text defaultKey) { defaultKey_ = std::move(defaultKey); }
    bool isNullable() const { return isNullable_; }
    void setIsNullable(bool isNullable) { isNullable_ = isNullable; }
    bool isLazyLoad() const { return isLazyLoad_; }
    void setIsLazyLoad(bool isLazyLoad) { isLazyLoad_ = isLazyLoad; }
    bool isAssociation() const { return isAssociation_; }
    void setIsAssociation(bool isAssociation) { isAssociation_ = isAssociation; }
    bool isCascadeParent() const { return isCascadeParent_; }
    void setIsCascadeParent(bool isCascadeParent) { isCascadeParent_ = isCascadeParent; }
    bool isSynchronizationParameters() const { return isSynchronizationParameters_; }
    void setIsSynchronizationParameters(bool value) { isSynchronizationParameters_ = value; }
    // 0 not generated; 1 server-allocated id when the value is 0; 2 local id when 0; 3 a GUID when null.
    int32_t generatedScheme() const { return generatedScheme_; }
    void setGeneratedScheme(int32_t generatedScheme) { generatedScheme_ = generatedScheme; }

    // A column that is present, not empty and not "none".
    bool isPersistent() const override;
    // The data type's code is the list code (17).
    bool isList() const;
    // The data type's name contains "bigString" / "bigBinary" (so the nullable names qualify too).
    bool isBigString() const;
    bool isBigBinary() const;
    bool isBigAttribute() const override { return isBigString() || isBigBinary(); }

    // "<name> (<ident>)", for logs.
    std::u16string description() const override;

  private:
    bool isKey_ = false;
    bool isStatic_ = false;
    bool isNullable_ = false;
    bool isLazyLoad_ = false;
    bool isAssociation_ = false;
    bool isCascadeParent_ = false;
    bool isSynchronizationParameters_ = false;
    int32_t ident_ = 0;
    ZYRDataType::Ptr dataType_;
    Text name_;
    Text sqlType_;
    Text column_;
    Text sqlDefault_;
    int32_t maxLength_ = 0;
    int32_t precision_ = 0;
    int32_t scale_ = 0;
    Text defaultValue_;
    Text defaultKey_;
    int32_t generatedScheme_ = 0;
    Text shortName_;
};

}  // namespace objectlayer
