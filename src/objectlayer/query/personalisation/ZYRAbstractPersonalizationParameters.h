// ZYRAbstractPersonalizationParameters: the base of a package's personalisation-parameter class, whose attributes
// are the package's personalisation keys (attribute records of type ZYRPersonalizationMetaData), each with its
// boolean companion "<key>UserDefined" (set when the value was given explicitly rather than left at its default).
// Keys live in three places by kind: server keys (0) as rows of "personalization_key_values", client keys (1) as
// rows of the package's client-only table, session keys (2) in memory only.
//
// The package's object is the one its database delegate makes on first request and keeps; further objects of the
// class are independent: they read the same stored keys.
//
// load() reads the stored rows into the attributes and makes new (unsaved) rows for keys without one; save() writes
// the current values back; getAllPersonalizationKeys() gives every key with its plain value (client rows over
// server rows over session values, a stored row without a value removing the key).
//
// Encrypted keys: the value of a client or server key marked encrypted is stored sealed with AES-256-GCM under the
// package's key in the platform keychain (ZYRPersonalizationCipher); when no key can be had it is not stored (the
// row's value is null). Session values are held as they are. No value of an encrypted key reaches a trace: the
// trace lists it as "<key>=********;". The personalisation header (ppmHeader) leaves the encrypted session keys
// (the password) out unless the peer is said to need them.
//
// What a subclass does: initializeKeys() sets every key to its default with the companion cleared and sets
// clientPersonalizationTableName (initWithClassDelegate() gives the object its class metadata first and loads
// after); its key setters go through setKeyValue(). username and password are the session keys "username" and
// "password".
//
// Errors: 22100 for a stored row or a name whose key the class does not declare; the row tables' errors pass on
// (a failing read of server rows is logged and gives none); the first failing row save ends save(), the rows
// saved before it stay saved.
// Threads: no lock of its own; its users run one at a time (start-up, login, the synchronisation under the package
// write lock, entity operations reading default keys).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/query/personalisation/ZYRClientPersonalization.h"
#include "objectlayer/query/personalisation/ZYRServerPersonalization.h"

namespace objectlayer {

class ZYRCFSCTraceRequest;
class ZYRDatabaseDelegate;
class ZYRPersonalizationMetaData;
class ZYRStringList;

class ZYRAbstractPersonalizationParameters : public ZYRAbstractStructure, public ZYRPersonalizationSource {
  public:
    using Text = ZYRPersonalizationSource::Text;

    // Kinds of key.
    static constexpr int32_t kServerKey = 0;
    static constexpr int32_t kClientKey = 1;
    static constexpr int32_t kSessionKey = 2;
    // What the trace shows in place of an encrypted key's value.
    static constexpr std::u16string_view kMasked = u"********";

    ZYRAbstractPersonalizationParameters();
    ~ZYRAbstractPersonalizationParameters() override;

    bool hasServerPK() const { return hasServerPK_; }
    bool hasClientPK() const { return hasClientPK_; }
    bool needReload() const { return needReload_; }
    const Text& clientPersonalizationTableName() const { return clientTableName_; }
    void setClientPersonalizationTableName(Text name) { clientTableName_ = std::move(name); }
    const std::shared_ptr<ZYRServerPersonalizationDelegate>& serverDelegate() const { return serverDelegate_; }
    const std::shared_ptr<ZYRClientPersonalizationDelegate>& clientDelegate() const { return clientDelegate_; }
    const KeyValues& sessions() const { return sessions_; }
    const std::vector<std::shared_ptr<ZYRClientPersonalization>>& clients() const { return clients_; }
    const std::vector<std::shared_ptr<ZYRServerPersonalization>>& servers() const { return servers_; }

    // ZYRPersonalizationSource.
    void initWithClassDelegate(const std::shared_ptr<ZYRClassDelegate>& classDelegate) override;
    void load() override;
    void reset() override { needReload_ = true; }
    void setUsername(const Text& user) override { setKeyValue(u"username", user); }
    void setPassword(const Text& password) override { setKeyValue(u"password", password); }
    void saveUserNamePassword() override;
    KeyValues getAllPersonalizationKeys() override;
    std::vector<std::u16string> encryptedKeyNames() override;
    platform::ObjectPtr getValue(const std::u16string& key) override;
    platform::ObjectPtr getDefaultValue(const std::u16string& key) override;
    using ZYRAbstractStructure::getDefaultValue;

    Text username();
    Text password();
    void reloadIfNeeded();
    void save();
    // One "<key>=<stored value>;" per server row, client row, then session entry; username and password (in any
    // case) left out, encrypted keys masked.
    std::shared_ptr<ZYRStringList> getPksList();
    // Copies a stored row into its attribute and companion.
    void setAttribute(const ZYRClassMetaDataRBS& metadata, const ZYRAbstractPersonalization& row);
    // A key setter: stores the value and sets the companion (even when the value stays the same).
    void setKeyValue(std::u16string_view key, const Text& value);

    // The personalisation header: the Base64 of the UTF-8 JSON object of getAllPersonalizationKeys(), the
    // encrypted session keys (the password) left out unless `includeSessionSecrets`.
    std::u16string ppmHeader(bool includeSessionSecrets = false);

    std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& operation);
    void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& request, const std::u16string& status);

  protected:
    // Sets every key to its default with the companion cleared and names the client table; called by
    // initWithClassDelegate() before it loads. Nothing here.
    virtual void initializeKeys() {}

  private:
    // The personalisation record of an attribute, or nullptr for a plain attribute.
    static std::shared_ptr<ZYRPersonalizationMetaData> keyRecord(const platform::ObjectPtr& attribute);
    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate() const;
    std::u16string packageName() const;
    // The attribute's value in its stored form (sealed for an encrypted key); `current` is kept when it already
    // holds that value.
    Text storedForm(const ZYRPersonalizationMetaData& key, const Text& current);
    // The plain value of a stored form.
    Text plainForm(const ZYRPersonalizationMetaData& key, const Text& stored) const;
    bool isEncryptedKey(const Text& name) const;
    int32_t companionId(std::u16string_view key) const;

    bool hasServerPK_ = false;
    bool hasClientPK_ = false;
    bool needReload_ = false;
    Text clientTableName_;
    std::shared_ptr<ZYRServerPersonalizationDelegate> serverDelegate_;
    std::shared_ptr<ZYRClientPersonalizationDelegate> clientDelegate_;
    KeyValues sessions_;
    std::vector<std::shared_ptr<ZYRClientPersonalization>> clients_;
    std::vector<std::shared_ptr<ZYRServerPersonalization>> servers_;
};

}  // namespace objectlayer
