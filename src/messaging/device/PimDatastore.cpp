#include "messaging/device/PimDatastore.h"

#include "messaging/common/Assert.h"
#include "messaging/device/MailDatastore.h"

iPhoneDSFactory::~iPhoneDSFactory() {
    (void)Uninit();
}

ETINT32 iPhoneDSFactory::Init() {
    m_bInited = true;
    return RETCODE_Success;
}

ETINT32 iPhoneDSFactory::Uninit() {
    m_bInited = false;
    return RETCODE_Success;
}

std::unique_ptr<IPimDatastore> iPhoneDSFactory::CreateDatastore(eSyncDatastoreType type) {
    if (!QDAssertFunc(m_bInited))
        return nullptr;
    switch (type) {
        case DSType_Inbox:
        case DSType_Outbox:
        case DSType_SentMail:
            return std::make_unique<iPhoneMailDatastore>(*this, type);
        default:
            return nullptr;
    }
}
