// ZYRAbstractPersonalization: one stored personalisation key row held in memory (the client rows of
// ZYRClientPersonalization, the server rows of ZYRServerPersonalization). A row is a replicated entity by kind but
// writes itself with its own literal SQL: of the entity's state it uses only the new, dirty and deleted flags and
// the call-trace record, so a change never records an original state.
//
// ZYRKeyPackageName: the composite key of a server row (key, package, user and domain name).
//
// Threads: a row is used by one thread at a time; its writes take the package lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"

namespace objectlayer {

class ZYRCFSCTraceRequest;

class ZYRAbstractPersonalization : public ZYRAbstractEntityRBS {
  public:
    using Text = std::optional<std::u16string>;

    ZYRAbstractPersonalization();
    ~ZYRAbstractPersonalization() override;

    const Text& key_name() const { return keyName_; }
    const Text& value() const { return value_; }
    virtual void setKey_name(const Text& keyName) = 0;
    virtual void setValue(const Text& value) = 0;
    virtual bool getUser_defined() const = 0;
    virtual void setUser_defined(bool value) = 0;

    // A row has no original state: a change only marks it dirty.
    void setDirty() override { setIsDirty(true); }

    // The call-trace record of a row operation (level 1 plain, 2 detail, otherwise nullptr), named after the row
    // class, with rowKey() as key.
    std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& functionName) override;
    // Ends and writes the record: count 1 for "success", else 0, and the status as context.
    void finishRowTrace(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& status);
    // The key as the trace shows it.
    virtual std::u16string rowKey() const = 0;

  protected:
    // Stores a changed value and marks the row dirty.
    template <typename T>
    void change(T& field, const T& value) {
        if (field != value) {
            field = value;
            setIsDirty(true);
        }
    }

    Text keyName_;
    Text value_;
};

class ZYRKeyPackageName : public platform::Object {
  public:
    using Text = std::optional<std::u16string>;

    const Text& key_name() const { return keyName_; }
    void setKey_name(Text value) { keyName_ = std::move(value); }
    const Text& package_name() const { return packageName_; }
    void setPackage_name(Text value) { packageName_ = std::move(value); }
    const Text& user_name() const { return userName_; }
    void setUser_name(Text value) { userName_ = std::move(value); }
    const Text& domain_name() const { return domainName_; }
    void setDomain_name(Text value) { domainName_ = std::move(value); }

    std::u16string description() const override;

  private:
    Text keyName_;
    Text packageName_;
    Text userName_;
    Text domainName_;
};

}  // namespace objectlayer
