// ZYRSISSubscription: one row of the package table "zyr_sis_subscription", which tells the synchronisation server
// whether it may start a synchronisation of a group by itself ("enable"), at what interval, and with which
// notification protocol and address. The row is keyed by domain, package (the versioned package name), group and
// client id (ZYRSISSubscriptionKey) and is read and written with fixed statements over the table's twelve columns.
//
// Row state: a new subscription is new and dirty; a setter that changes a value marks it dirty; save() inserts a
// new row, updates a dirty one and does nothing otherwise.
//
// Errors: load() raises ZYRObjectNotFoundException 3004 for a key without a row; update() of a key without a row
// fails with the statement's 3201. A ZYRPersistenceException of find, findAll, create, update or delete is written
// to the call trace and the SQL trace and raised again. Every path closes its statement and result set, ends the
// transaction it opened (commit on success, rollback otherwise), gives the connection back and unlocks.
// Threads: reads take the package lock for reading (find() is also serialised per database delegate), writes for
// writing; a subscription object itself belongs to the thread that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRCallbackHandler;
class ZYRDatabaseDelegate;
class ZYRJsonArray;
class ZYRJsonObject;
class ZYRObjectList;
class ZYRResultSetWrapper;
class ZYRSynchronizationGroup;

class ZYRSISSubscriptionKey : public platform::Object {
  public:
    static std::shared_ptr<ZYRSISSubscriptionKey> getInstance() { return std::make_shared<ZYRSISSubscriptionKey>(); }

    std::u16string domain;
    std::u16string package;
    std::u16string syncGroup;
    std::u16string clientId;

    // nullptr for nullptr; otherwise {"domain", "package", "syncGroup", "clientId"} in this order.
    static std::shared_ptr<ZYRJsonObject> toJSON(const std::shared_ptr<ZYRSISSubscriptionKey>& key);
};

class ZYRSISSubscription : public platform::Object {
  public:
    static constexpr int32_t kErrNotFound = 3004;

    using Ptr = std::shared_ptr<ZYRSISSubscription>;
    using Text = std::optional<std::u16string>;

    ZYRSISSubscription();
    static Ptr getInstance() { return std::make_shared<ZYRSISSubscription>(); }
    static Ptr getInstanceWithDBDelegate(std::shared_ptr<ZYRDatabaseDelegate> delegate);

    // Stored fields; a setter that changes the value marks the subscription dirty.
    const std::u16string& deviceId() const { return deviceId_; }
    void setDeviceId(std::u16string value);
    const std::u16string& username() const { return username_; }
    void setUsername(std::u16string value);
    const std::u16string& appname() const { return appname_; }
    void setAppname(std::u16string value);
    bool enable() const { return enable_; }
    void setEnable(bool value);
    bool adminLock() const { return adminLock_; }
    void setAdminLock(bool value);
    int32_t interval() const { return interval_; }
    void setInterval(int32_t value);
    const std::u16string& protocol() const { return protocol_; }
    void setProtocol(std::u16string value);
    const Text& address() const { return address_; }
    void setAddress(Text value);
    const std::u16string& domain() const { return domain_; }
    void setDomain(std::u16string value);
    const std::u16string& package() const { return package_; }
    void setPackage(std::u16string value);
    const std::u16string& syncGroup() const { return syncGroup_; }
    void setSyncGroup(std::u16string value);
    const std::u16string& clientId() const { return clientId_; }
    void setClientId(std::u16string value);

    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate() const { return dbDelegate_; }
    void setDbDelegate(std::shared_ptr<ZYRDatabaseDelegate> delegate) { dbDelegate_ = std::move(delegate); }
    bool isNew() const { return isNew_; }
    void setIsNew(bool value) { isNew_ = value; }
    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool value) { isDirty_ = value; }
    bool isDeleted() const { return isDeleted_; }
    void setIsDeleted(bool value) { isDeleted_ = value; }

    // The stored row of the key as a new subscription bound to this one's delegate, or nullptr (the last row when
    // several match).
    Ptr find(const ZYRSISSubscriptionKey& key);
    // As find(); ZYRObjectNotFoundException 3004 without a row.
    Ptr load(const ZYRSISSubscriptionKey& key);
    // Every row / at most `take` rows after `skip`, as new subscriptions bound to this one's delegate.
    std::shared_ptr<ZYRObjectList> findAll();
    std::shared_ptr<ZYRObjectList> findAll(int32_t skip, int32_t take);

    void save();
    void create();
    void update();
    void delete_();
    // Unless new: rereads the row of the key (3004 when it is gone); afterwards neither new nor dirty.
    void refresh();
    // The stored row of the other's key (a new subscription on this delegate when there is none) with every
    // field of the other copied in, saved.
    Ptr merge(const ZYRSISSubscription& other);
    // isNew, then every stored field through its setter.
    void copyAll(const ZYRSISSubscription& other);

    std::shared_ptr<ZYRSISSubscriptionKey> _pk() const;
    std::u16string keyToString() const;
    // Reads the twelve columns of the current row (select order); afterwards neither new, dirty nor deleted.
    void bind(ZYRResultSetWrapper& resultSet);

    // The delegate's group "unsubscribe".
    std::shared_ptr<ZYRSynchronizationGroup> getSynchronizationGroup() const;
    // Subscriptions keep no log records.
    std::shared_ptr<ZYRObjectList> getLogRecords() const { return nullptr; }

    // One handler for every subscription of the process; a handler that does nothing is made on first need.
    static void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler);
    static std::shared_ptr<ZYRCallbackHandler> callbackHandler();

    // "_op" ('C' new, else 'U' dirty, else 'D' deleted, else 'N'), the key fields, then the others.
    std::shared_ptr<ZYRJsonObject> toJSON() const;
    // Sets the members present through the setters; "_op" sets the flags (without it: new, not dirty).
    void fromJSON(const ZYRJsonObject& json);
    static std::shared_ptr<ZYRJsonObject> toJSON(const Ptr& subscription);
    static Ptr fromJSON(const std::shared_ptr<ZYRJsonObject>& json);
    static std::shared_ptr<ZYRJsonArray> toJSONList(const std::shared_ptr<ZYRObjectList>& list);
    static std::shared_ptr<ZYRObjectList> fromJSONList(const std::shared_ptr<ZYRJsonArray>& array);

  private:
    enum class Write { Insert, Update, Delete };
    void write(Write kind, const char16_t* operation);
    std::shared_ptr<ZYRDatabaseDelegate> requireDelegate() const;

    std::u16string deviceId_;
    std::u16string username_;
    std::u16string appname_;
    bool enable_ = false;
    bool adminLock_ = false;
    int32_t interval_ = 0;
    std::u16string protocol_;
    Text address_;
    std::u16string domain_;
    std::u16string package_;
    std::u16string syncGroup_;
    std::u16string clientId_;
    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate_;
    bool isNew_ = true;
    bool isDirty_ = false;
    bool isDeleted_ = false;
};

}  // namespace objectlayer
