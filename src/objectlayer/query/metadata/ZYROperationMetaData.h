// ZYROperationMetaData: one named operation of a generated class (or of a package database): id, name, the
// parameters in call order, the return type, and whether it is class-level and whether it creates, updates or
// deletes rows.
//
// A new record has id 0, the empty name, no display name, an empty parameter list, the shared "void" type and
// every flag false. The generated classes number their operations 1, 2, 3 ... in declaration order.
//
// Threads: every field is read and written atomically; getters return copies (the parameter list and the type are
// shared, not copied), so a reader never sees a half-written value. The list's own contents are not guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYROperationMetaData : public platform::Object {
  public:
    using Ptr = std::shared_ptr<ZYROperationMetaData>;

    ZYROperationMetaData();
    ~ZYROperationMetaData() override;

    static Ptr getInstance();
    // A new record with these four fields; every other field at its default.
    static Ptr createOperationMetaData(int32_t id, std::u16string name, ZYRDataType::Ptr returnType, bool isStatic);
    // The record itself.
    Ptr finishInit();

    bool isCreate() const { return isCreate_.load(); }
    void setIsCreate(bool value) { isCreate_.store(value); }
    bool isUpdate() const { return isUpdate_.load(); }
    void setIsUpdate(bool value) { isUpdate_.store(value); }
    bool isDelete() const { return isDelete_.load(); }
    void setIsDelete(bool value) { isDelete_.store(value); }
    bool isReplay() const { return isReplay_.load(); }
    void setIsReplay(bool value) { isReplay_.store(value); }
    bool isStatic() const { return isStatic_.load(); }
    void setIsStatic(bool value) { isStatic_.store(value); }
    int32_t id() const { return id_.load(); }
    void setId(int32_t id) { id_.store(id); }

    std::u16string name() const;
    void setName(std::u16string name);
    std::optional<std::u16string> displayName() const;
    void setDisplayName(std::optional<std::u16string> displayName);
    // Never nullptr: setParameters(nullptr) stores a new empty list.
    std::shared_ptr<ZYRObjectList> parameters() const;
    void setParameters(std::shared_ptr<ZYRObjectList> parameters);
    ZYRDataType::Ptr returnType() const;
    void setReturnType(ZYRDataType::Ptr returnType);

    // The first parameter, in list order, whose name equals the given one exactly; nullptr when none does or the
    // name is absent.
    ZYRParameterMetaData::Ptr tryGetParameter(const std::optional<std::u16string>& name) const;
    // As tryGetParameter(), but throws ZYRNoSuchParameterException (35000, no message) when none matches.
    ZYRParameterMetaData::Ptr getParameter(const std::optional<std::u16string>& name) const;

    std::u16string description() const override { return name(); }

  private:
    std::atomic<bool> isCreate_{false};
    std::atomic<bool> isUpdate_{false};
    std::atomic<bool> isDelete_{false};
    std::atomic<bool> isReplay_{false};
    std::atomic<bool> isStatic_{false};
    std::atomic<int32_t> id_{0};

    mutable std::mutex mutex_;
    std::u16string name_;                        // guarded by mutex_
    std::optional<std::u16string> displayName_;  // guarded by mutex_
    std::shared_ptr<ZYRObjectList> parameters_;  // guarded by mutex_
    ZYRDataType::Ptr returnType_;                // guarded by mutex_
};

}  // namespace objectlayer
