// The PIM datastores of the device client: the interface the synchronisation agent works through, the base of the
// device's datastores and the factory that makes them by type. The only datastores are the three mail folders
// (MailDatastore.h).
//
// Every operation returns a code: 0 success, -1 failure, -2 not supported, -3 no such record, -500 out of memory;
// other negative codes of the message store pass through. No locks: the factory and the datastores run on their
// caller's thread; the message store serialises its own calls.
#pragma once

#include <memory>

#include "messaging/common/ECArray.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/records/Record.h"

// Names a datastore to the server, to the agent and in the store's DSType columns.
using eSyncDatastoreType = ETINT32;
inline constexpr eSyncDatastoreType DSType_Inbox = 4;
inline constexpr eSyncDatastoreType DSType_Outbox = 5;
inline constexpr eSyncDatastoreType DSType_SentMail = 6;
inline constexpr eSyncDatastoreType DSType_Max = 10;  // valid types lie below

// Grows whenever the device's copy of a record changes.
using tSyncRecordVer = ETUINT32;

inline constexpr ETINT32 kDatastoreNotSupported = -2;
inline constexpr ETINT32 kDatastoreNoSuchRecord = -3;

class IPimDatastore {
  public:
    virtual ~IPimDatastore() = default;

    // 0: ready. Called once, right after the factory made the datastore.
    virtual ETINT32 Open() = 0;
    virtual ETINT32 Close() = 0;
    // Stores a server record. An empty record id creates the record and receives its id; -3 when the id names no
    // record. appId (may be null) names the client application the record belongs to.
    virtual ETINT32 UpdateRecord(ECArray<ETUINT8>& recordId, EDSRecord& record) = 0;
    virtual ETINT32 UpdateRecord(ECArray<ETUINT8>&, EDSRecord&, const TCHAR*) { return kDatastoreNotSupported; }
    // Adds the device's fields of the record to `record` for the upload.
    virtual ETINT32 ReadRecord(const ECArray<ETUINT8>& recordId, EDSRecord& record) = 0;
    virtual ETINT32 DeleteRecord(ECArray<ETUINT8>& recordId) = 0;
    // Deletes every record of the datastore.
    virtual ETINT32 Truncate() = 0;
    virtual ETINT32 GetRecordVersion(const ECArray<ETUINT8>& recordId, tSyncRecordVer& version) = 0;
    // Reserved: no datastore implements it and nothing calls it.
    virtual ETINT32 Reserved(ETINT32, void*) { return kDatastoreNotSupported; }
};

class iPhoneDSFactory;

class iPhoneDatastoreBase : public IPimDatastore {
  public:
    iPhoneDatastoreBase(iPhoneDSFactory& factory, eSyncDatastoreType type) : m_roFactory(factory), m_eDsType(type) {}

    // The two-argument form is the three-argument one without an application id.
    ETINT32 UpdateRecord(ECArray<ETUINT8>& recordId, EDSRecord& record) final {
        return UpdateRecord(recordId, record, nullptr);
    }
    ETINT32 UpdateRecord(ECArray<ETUINT8>& recordId, EDSRecord& record, const TCHAR* appId) override = 0;

    eSyncDatastoreType Type() const { return m_eDsType; }

  protected:
    iPhoneDSFactory& m_roFactory;  // the factory that made the datastore; not owned
    eSyncDatastoreType m_eDsType;
};

class IPimDatastoreFactory {
  public:
    virtual ~IPimDatastoreFactory() = default;
    virtual ETINT32 Init() = 0;
    virtual ETINT32 Uninit() = 0;
    // A new datastore for the type, owned by the caller, or none.
    virtual std::unique_ptr<IPimDatastore> CreateDatastore(eSyncDatastoreType type) = 0;
};

class iPhoneDSFactory : public IPimDatastoreFactory {
  public:
    iPhoneDSFactory() = default;
    ~iPhoneDSFactory() override;
    iPhoneDSFactory(const iPhoneDSFactory&) = delete;
    iPhoneDSFactory& operator=(const iPhoneDSFactory&) = delete;

    // 0; a second Init changes nothing.
    ETINT32 Init() override;
    ETINT32 Uninit() override;
    // The mail datastore of types 4, 5 and 6; none for any other type, and none (after an assertion "m_bInited")
    // while the factory is not initialised.
    std::unique_ptr<IPimDatastore> CreateDatastore(eSyncDatastoreType type) override;

    bool IsInited() const { return m_bInited; }

  private:
    bool m_bInited = false;
};
