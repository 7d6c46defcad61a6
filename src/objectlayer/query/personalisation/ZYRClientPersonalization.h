// ZYRClientPersonalization: one client personalisation key row ("key_name", "user", "value", "user_defined",
// "description", "id") of the package's client-only table, written with literal SQL:
//   find   SELECT p."key_name",p."user",p."value",p."user_defined",p."description",p."id" from "<t>" p
//          where p."user" = ?
//   create insert <t> ("key_name","user","value","user_defined","description","id") values (?,?,?,?,?,?)
//   update update <t> set "key_name"=?,"user"=?,"value"=?,"user_defined"=?,"description"=? where "id"=?
//   delete delete <t> where "id"=?
// ZYRClientPersonalizationDelegate reads the rows of a user. The table name is checked (letters, digits and "_")
// before it goes into a statement.
//
// Errors (ZYRPersistenceException): 3201 "update affected no rows", the engine's errors (logged as
// "ZYRPersistenceException from <operation>: -- ..." to the call and SQL traces, then raised), 21013 for a table
// name that is not an identifier; key generation failures pass unchanged.
// Threads: a row is used by one thread at a time; writes hold the package write lock, finds the read lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/query/personalisation/ZYRAbstractPersonalization.h"

namespace objectlayer {

class ZYRClientPersonalizationDelegate;
class ZYRDatabaseDelegate;

class ZYRClientPersonalization : public ZYRAbstractPersonalization {
  public:
    ZYRClientPersonalization();
    ~ZYRClientPersonalization() override;
    static std::shared_ptr<ZYRClientPersonalization> initWithDelegate(
        std::shared_ptr<ZYRClientPersonalizationDelegate> delegate);

    std::u16string className() const override { return u"ZYRClientPersonalization"; }

    void setKey_name(const Text& keyName) override { change(keyName_, keyName); }
    void setValue(const Text& value) override { change(value_, value); }
    const Text& user() const { return user_; }
    void setUser(const Text& user) { change(user_, user); }
    bool user_defined() const { return userDefined_; }
    bool getUser_defined() const override { return userDefined_; }
    void setUser_defined(bool value) override { change(userDefined_, value); }
    const Text& description_() const { return description_value_; }
    void setDescription_(const Text& text) { change(description_value_, text); }
    int64_t id_() const { return id_value_; }
    void setId_(int64_t id) { change(id_value_, id); }
    const std::shared_ptr<ZYRClientPersonalizationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ZYRClientPersonalizationDelegate> delegate) { delegate_ = std::move(delegate); }

    // The key; when it is 0 it first becomes the package's next server-allocated id.
    int64_t _pk();
    std::u16string keyToString() const;
    std::u16string rowKey() const override { return keyToString(); }
    // The new flag and every field of the other row, through the setters.
    void copyAll(const ZYRClientPersonalization& other);
    // Reads the current result row (key_name, user, value, user_defined, description, id); then neither new nor
    // dirty.
    void bind(ZYRResultSetWrapper& resultSet);

    // The user becomes the current synchronisation user; then create when new, update when dirty.
    void save() override;
    void create() override;
    void update() override;
    void delete_() override;

  private:
    enum class Operation { Create, Update, Delete };
    void write(Operation operation);

    Text user_;
    bool userDefined_ = true;
    Text description_value_;
    int64_t id_value_ = 0;
    std::shared_ptr<ZYRClientPersonalizationDelegate> delegate_;
};

class ZYRClientPersonalizationDelegate : public platform::Object {
  public:
    using Rows = std::vector<std::shared_ptr<ZYRClientPersonalization>>;

    static std::shared_ptr<ZYRClientPersonalizationDelegate> initWithDbDelegate(
        const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate);

    const std::optional<std::u16string>& tableName() const { return tableName_; }
    void setTableName(std::optional<std::u16string> name) { tableName_ = std::move(name); }
    // nullptr once the package is gone (the package owns its parameters, which own this delegate).
    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate() const { return dbDelegate_.lock(); }
    void setDbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) { dbDelegate_ = dbDelegate; }

    // The rows of the user in table order; failures are logged and raised.
    Rows findByUser(const std::u16string& user, int32_t skip, int32_t take);
    Rows findByUser(const std::u16string& user);
    // The rows of the current synchronisation user.
    Rows findAll();

    // The table name, checked; 21013 when it is not letters, digits and "_".
    std::u16string checkedTable() const;

  private:
    std::optional<std::u16string> tableName_;
    std::weak_ptr<ZYRDatabaseDelegate> dbDelegate_;
};

}  // namespace objectlayer
