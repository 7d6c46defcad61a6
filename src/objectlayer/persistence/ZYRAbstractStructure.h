// ZYRAbstractStructure: the root of every business object of a data package (entities, keys, subscriptions,
// operation parameters, personalisation parameters). It holds the class metadata and the flags isNew, isDirty and
// isDeleted, and gives every object a face driven by the metadata alone: typed access by attribute id, boxed
// access by attribute record, defaults from the metadata's default texts, text forms, JSON keyed by short names.
//
// Typed access. Each member of the typed family (getAttributeInt(id), setAttributeNullableInt(id, box) ...) is
// virtual. The base keeps the values itself, by attribute id: an id that names an attribute of classMetaData whose
// type code fits the member is served from the object's own value store; any other id (or a member of the wrong
// type for the attribute) throws the platform's unrecognised-operation error ("InvalidArgumentException",
// "-[<class> <member>]: unrecognized selector"). A generated class adds only typed accessors over the store; a
// hand-written class may override members for ids of its own and hand the others to the base.
//
// Value forms: nullable numbers and booleans are number boxes (nullptr for null), nullable texts and one-character
// texts std::optional, integers and decimals platform::Decimal, dates, times and date-times platform::Date.
// A plain getter of a null value gives the type's zero (false, "", no bytes, 0, the reference date). A setter marks
// the object dirty when the new value differs from the old one.
//
// Errors: ZYRPersistenceException 21013, 21999 and 22100 as the operations below say; ZYRNoSuchOperationException
// 22300 from invokeOperation(). Operations that set several attributes keep what they set before a failure.
// Threads: an object is used by one thread at a time; the persistence operations hold the package lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRAttributeMetaDataRBS;
class ZYRClassDelegate;
class ZYRClassMetaDataRBS;
class ZYRJsonObject;

// X(Type, Plain value, plain argument, Nullable value, nullable argument) for the typed members of codes 2 to 16.
#define ZYR_STRUCTURE_SCALAR_TYPES(X)                                                                            \
    X(Boolean, bool, bool, platform::ObjectPtr, const platform::ObjectPtr&)                                      \
    X(String, std::u16string, const std::u16string&, std::optional<std::u16string>,                              \
      const std::optional<std::u16string>&)                                                                      \
    X(Binary, std::vector<uint8_t>, const std::vector<uint8_t>&, std::optional<std::vector<uint8_t>>,            \
      const std::optional<std::vector<uint8_t>>&)                                                                \
    X(Char, char16_t, char16_t, std::optional<std::u16string>, const std::optional<std::u16string>&)             \
    X(Byte, int8_t, int8_t, platform::ObjectPtr, const platform::ObjectPtr&)                                     \
    X(Short, int16_t, int16_t, platform::ObjectPtr, const platform::ObjectPtr&)                                  \
    X(Int, int32_t, int32_t, platform::ObjectPtr, const platform::ObjectPtr&)                                    \
    X(Long, int64_t, int64_t, platform::ObjectPtr, const platform::ObjectPtr&)                                   \
    X(Integer, platform::Decimal, const platform::Decimal&, std::optional<platform::Decimal>,                    \
      const std::optional<platform::Decimal>&)                                                                   \
    X(Decimal, platform::Decimal, const platform::Decimal&, std::optional<platform::Decimal>,                    \
      const std::optional<platform::Decimal>&)                                                                   \
    X(Float, float, float, platform::ObjectPtr, const platform::ObjectPtr&)                                      \
    X(Double, double, double, platform::ObjectPtr, const platform::ObjectPtr&)                                   \
    X(Date, platform::Date, platform::Date, std::optional<platform::Date>, const std::optional<platform::Date>&) \
    X(Time, platform::Date, platform::Date, std::optional<platform::Date>, const std::optional<platform::Date>&) \
    X(DateTime, platform::Date, platform::Date, std::optional<platform::Date>, const std::optional<platform::Date>&)

class ZYRAbstractStructure : public platform::Object {
  public:
    using AttributePtr = std::shared_ptr<ZYRAttributeMetaDataRBS>;
    using Text = std::optional<std::u16string>;

    // Error codes of this class.
    static constexpr int32_t kErrUnsupportedType = 21013;   // JSON or boxed write of a type without that form
    static constexpr int32_t kErrUnsupportedCode = 21999;   // boxed read of an unknown type code
    static constexpr int32_t kErrUnknownAttribute = 22100;  // default of a type without a default form

    // init: new, not dirty, not deleted, no metadata.
    ZYRAbstractStructure() = default;
    ~ZYRAbstractStructure() override;

    // The class name the unrecognised-operation error names: the metadata's name, else "ZYRAbstractStructure".
    virtual std::u16string className() const;

    // Flags.
    bool isNew() const { return isNew_; }
    void setIsNew(bool value) { isNew_ = value; }
    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool value) { isDirty_ = value; }
    bool isDeleted() const { return isDeleted_; }
    void setIsDeleted(bool value) { isDeleted_ = value; }
    // Every attribute setter calls it before it stores a changed value; replicated entities record their
    // original state here.
    virtual void setDirty() { isDirty_ = true; }

    const std::shared_ptr<ZYRClassMetaDataRBS>& classMetaData() const { return classMetaData_; }
    void setClassMetaData(std::shared_ptr<ZYRClassMetaDataRBS> metadata);
    // The metadata's delegate (shared by every object of the class); nullptr without one.
    std::shared_ptr<ZYRClassDelegate> getClassDelegate() const;
    void setClassDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate);

    // Typed access by attribute id (see the header comment).
#define ZYR_STRUCTURE_TYPED_MEMBERS(Type, Plain, PlainIn, Nullable, NullableIn) \
    virtual Plain getAttribute##Type(int32_t id);                               \
    virtual void setAttribute##Type(int32_t id, PlainIn value);                 \
    virtual Nullable getAttributeNullable##Type(int32_t id);                    \
    virtual void setAttributeNullable##Type(int32_t id, NullableIn value);
    ZYR_STRUCTURE_SCALAR_TYPES(ZYR_STRUCTURE_TYPED_MEMBERS)
#undef ZYR_STRUCTURE_TYPED_MEMBERS

    // Objects (code 1) and lists (code 17). With `load` true an association is loaded when the class can load it;
    // the base has nothing to load and gives what it holds.
    platform::ObjectPtr getAttributeObject(int32_t id) {
        return getAttributeObject(id, true);
    }
    virtual platform::ObjectPtr getAttributeObject(int32_t id, bool load);
    virtual void setAttributeObject(int32_t id, platform::ObjectPtr value);
    // The JSON form of the object or list: a structure's JSON object, a list's JSON array, a stored JSON value as
    // it is; nullptr for none.
    virtual platform::ObjectPtr getAttributeJson(int32_t id);
    // A list attribute gets the typed list of its item type read from the array; an object attribute keeps the
    // JSON value.
    virtual void setAttributeJson(int32_t id, platform::ObjectPtr json);
    // Large strings and binaries (codes 18 and 19): the handle, nullptr with `loadFromDB` false.
    virtual platform::ObjectPtr getAttributeLargeObject(int32_t id, bool loadFromDB);
    virtual void setAttributeLargeObject(int32_t id, platform::ObjectPtr handle);

    // The attributes as text, for logs; the base lists "name=value" for every attribute of the metadata.
    virtual std::u16string toString();
    std::u16string description() const override;

    // Boxed access by attribute record.
    // The value boxed by type code: number boxes (a byte as its unsigned value, -1 gives 255), text boxes (a char
    // as a one-character text), data, decimal and date boxes, objects as they are; 21999 for another code.
    platform::ObjectPtr getAttributeValue(const ZYRAttributeMetaDataRBS& attribute);
    // Sets from a boxed value; 21013 "unsupported type to get attribute value." for codes 0, 1, 17, 18 and 19.
    void setAttributeValue(const platform::ObjectPtr& value, const ZYRAttributeMetaDataRBS& attribute);
    void setAttributeValueForAttribute(const platform::ObjectPtr& value, const ZYRAttributeMetaDataRBS& attribute) {
        setAttributeValue(value, attribute);
    }
    // The metadata's default text parsed to a boxed value, nullptr without a text; 22100 for a type without a
    // default form.
    platform::ObjectPtr getDefaultValue(const ZYRAttributeMetaDataRBS& attribute);
    // A personalisation key's value as default; none here.
    virtual platform::ObjectPtr getDefaultKey(const ZYRAttributeMetaDataRBS& attribute);
    // Sets from the text form.
    void setAttributeValueUsingString(const Text& text, const ZYRAttributeMetaDataRBS& attribute);
    // The text form; nullopt for a null value of a nullable type and for a large attribute.
    Text getAttributeValueToString(const ZYRAttributeMetaDataRBS& attribute);

    // The class delegate's copyAll(this, other).
    void copyAll(ZYRAbstractStructure& other);

    // JSON keyed by the attributes' short names.
    virtual void readJson(const ZYRJsonObject& json);
    void writeJson(ZYRJsonObject& json) {
        writeJson(json, false);
    }
    virtual void writeJson(ZYRJsonObject& json, bool isOld);
    // Writes one association; nothing here.
    virtual void writeJsonAssociation(ZYRJsonObject& json, const ZYRAttributeMetaDataRBS& attribute);
    // A large attribute's handle as ZYRJsonBigString / ZYRJsonBigBinary under the key (null without a handle).
    void writeJsonLargeValue(ZYRJsonObject& json, const std::u16string& key, const ZYRAttributeMetaDataRBS& attribute);
    // The original-state copy that writeJson puts under "old"; nullptr here (replicated entities have one).
    virtual std::shared_ptr<ZYRAbstractStructure> oldValueForJson() {
        return nullptr;
    }

    // Runs a named operation of the class; ZYRNoSuchOperationException 22300 here.
    virtual platform::ObjectPtr invokeOperation(std::u16string_view name, const platform::ObjectPtr& args);

    // The attribute record of the id in classMetaData, nullptr when there is none.
    AttributePtr attributeById(int32_t id) const;

  protected:
    // Throws the unrecognised-operation error for the member.
    [[noreturn]] void unrecognized(std::u16string_view member) const;

  private:
    using Stored =
        std::variant<std::monostate, bool, std::u16string, std::vector<uint8_t>, char16_t, int8_t, int16_t, int32_t,
                     int64_t, platform::Decimal, float, double, platform::Date, platform::ObjectPtr>;
    struct Slot {
        AttributePtr attribute;
        Stored value;
    };

    // The slot of the id when its attribute's type code is one of `codes`; otherwise the unrecognised error.
    Slot& slot(int32_t id, std::initializer_list<int32_t> codes, std::u16string_view member);
    void store(Slot& slot, Stored value);
    static bool sameValue(const Stored& a, const Stored& b);

    std::shared_ptr<ZYRClassMetaDataRBS> classMetaData_;
    bool isNew_ = true;
    bool isDirty_ = false;
    bool isDeleted_ = false;
    std::unordered_map<int32_t, Slot> values_;
};

}  // namespace objectlayer
