// ZYRServerPersonalization: one server personalisation key row of "personalization_key_values" (one row per key,
// user, package and domain name; synchronised with the server), written with literal SQL:
//   find   select x."value",x."user_defined",x."package_script_version",x."key_name",x."user_name",
//          x."package_name",x."domain_name" from "personalization_key_values" x where x."package_name"= ? and
//          x."user_name"= ? and x."domain_name" = ?
//   create insert personalization_key_values ("value","user_defined","package_script_version","key_name",
//          "user_name","package_name","domain_name") values (?,?,?,?,?,?,?)
//   update update personalization_key_values set "value"=?,"user_defined"=?,"package_script_version"=? where
//          "key_name"=? and "user_name"=? and "package_name"=? and "domain_name"=?
//   delete delete personalization_key_values where "key_name"=? and "user_name"=? and "package_name"=? and
//          "domain_name"=?
// The rows are never pending and have no original state or replay record.
//
// Errors: writes raise ZYRPersistenceException (3201 "update affected no rows" for key values not in the table),
// logged to the call and SQL traces ("fail in ZYRServerPersonalization--<operation>: <name>:<reason>" by the row,
// "ZYRPersistenceException from <operation>: -- ..." by the delegate); a failing find is logged and answers the
// rows read so far.
// Threads: as ZYRClientPersonalization.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/query/personalisation/ZYRAbstractPersonalization.h"

namespace objectlayer {

class ZYRCallbackHandler;
class ZYRDatabaseDelegate;
class ZYRServerPersonalizationDelegate;

class ZYRServerPersonalization : public ZYRAbstractPersonalization {
  public:
    ZYRServerPersonalization();
    ~ZYRServerPersonalization() override;
    static std::shared_ptr<ZYRServerPersonalization> initWithDelegate(
        std::shared_ptr<ZYRServerPersonalizationDelegate> delegate);

    std::u16string className() const override { return u"ZYRServerPersonalization"; }

    void setKey_name(const Text& keyName) override { change(keyName_, keyName); }
    void setValue(const Text& value) override { change(value_, value); }
    bool user_defined() const { return userDefined_; }
    bool getUser_defined() const override { return userDefined_; }
    void setUser_defined(bool value) override { change(userDefined_, value); }
    const Text& package_script_version() const { return scriptVersion_; }
    void setPackage_script_version(const Text& value) { change(scriptVersion_, value); }
    const Text& user_name() const { return userName_; }
    void setUser_name(const Text& value) { change(userName_, value); }
    const Text& package_name() const { return packageName_; }
    void setPackage_name(const Text& value) { change(packageName_, value); }
    const Text& domain_name() const { return domainName_; }
    void setDomain_name(const Text& value) { change(domainName_, value); }
    bool isOsEntity() const { return isOsEntity_; }
    void setIsOsEntity(bool value) { isOsEntity_ = value; }
    const std::shared_ptr<ZYRServerPersonalizationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ZYRServerPersonalizationDelegate> delegate) { delegate_ = std::move(delegate); }

    // The class-wide callback handler; nothing here calls it.
    static std::shared_ptr<ZYRCallbackHandler> callbackHandler();
    static void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler);

    // The four key values.
    std::shared_ptr<ZYRKeyPackageName> i_pk() const;
    std::u16string rowKey() const override;
    std::shared_ptr<ZYRAbstractEntityRBS> i_getOriginalState() { return nullptr; }
    void getRealValue() {}
    void refresh() override {}
    void copyAll(const ZYRServerPersonalization& other);
    void bind(ZYRResultSetWrapper& resultSet);

    // create when new, else update when dirty, else nothing (no trace either).
    void save() override;
    void create() override;
    void update() override;
    void delete_() override;

  private:
    enum class Operation { Create, Update, Delete };
    void traced(Operation operation);

    bool userDefined_ = true;
    Text scriptVersion_;
    Text userName_;
    Text packageName_;
    Text domainName_;
    bool isOsEntity_ = false;
    std::shared_ptr<ZYRServerPersonalizationDelegate> delegate_;
};

class ZYRServerPersonalizationDelegate : public platform::Object {
  public:
    using Rows = std::vector<std::shared_ptr<ZYRServerPersonalization>>;
    static constexpr int32_t kAllRows = 999999;

    static std::shared_ptr<ZYRServerPersonalizationDelegate> initWithDbDelegate(
        const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate);

    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate() const { return dbDelegate_.lock(); }
    void setDbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) { dbDelegate_ = dbDelegate; }

    void bind(ZYRResultSetWrapper& resultSet, ZYRServerPersonalization* row) const;
    static void copyAll(const ZYRServerPersonalization& from, ZYRServerPersonalization& to);
    void create(ZYRServerPersonalization& row);
    void update(ZYRServerPersonalization& row);
    void delete_(ZYRServerPersonalization& row);
    void submitPending(ZYRServerPersonalization&) {}
    void refresh(ZYRServerPersonalization&) {}

    // The rows of the user, package and domain; a failing read is logged and answers what was read.
    Rows findAllValues(const std::optional<std::u16string>& user, const std::u16string& package,
                       const std::u16string& domain, int32_t skip, int32_t take);
    Rows findAllValues(const std::optional<std::u16string>& user, const std::u16string& package,
                       const std::u16string& domain);
    // Those of the synchronisation user, the package and its domain.
    Rows findAll();

  private:
    enum class Operation { Create, Update, Delete };
    void write(ZYRServerPersonalization& row, Operation operation);

    std::weak_ptr<ZYRDatabaseDelegate> dbDelegate_;
};

}  // namespace objectlayer
