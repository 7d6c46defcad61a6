// The settings exchange's "PropChange" as the server sends it: a "ModTime" and a "ChangeSet" recordset whose rows
// (PropId, Subfolder, NewValue, DisplayMode) become configuration properties of a real property store (opened
// once for the run). Byte 0 picks the form of the rest:
//   below 0x80: a parameter list as the wire carries it (byte 0 the parameter count), read as a request's;
//   0x80 and above: the fields spelled out (bit 0: a ModTime, then year - 2000, month, day, hour; bit 1: the
//   PropId column is text instead of a number; then rows of a 16-bit PropId, a display mode byte, and the
//   Subfolder and NewValue as a length byte and bytes).
// Any change set must end in a result code, never a crash; the property store stays readable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/Connection.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdParamList.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SettingsExchange.h"
#include "FuzzDataVault.h"
#include "support/fuzz_driver/FuzzHome.h"

namespace {

struct Exchange {
    testsupport::FuzzHome home{"kolvaet-propfuzz"};
    std::vector<uint8_t> key = std::vector<uint8_t>(16, 0x5A);
    std::unique_ptr<qd::CqdConnection> connection;
    std::unique_ptr<CQdSettingsExchange> requester;
    std::unique_ptr<CQdcaSettingsExchange> handler;

    Exchange() {
        fuzzsupport::installFuzzDataVault(key);
        InitQdClientLibrary();
        CqdCALog::InitGlobalLog();
        SetDevIdIntoFile(ECString("DEV-1"));
        ResetConnectionStateForTesting();
        HttpCommMgr::resetProcessState();
        SetSettingsExchangeAllowsSecurityDowngrade(false);
        SetEngineRestartReceiver([] {});
        SetPushSetupReceiver([] {});
        connection = std::make_unique<qd::CqdConnection>();
        requester = std::make_unique<CQdSettingsExchange>(connection.get(), nullptr);
        handler = std::make_unique<CQdcaSettingsExchange>(kSettingsExchangeObjectName, requester.get(), GetClientApp());
    }
};

// The spelled-out form into a parameter list (false when the bytes run out before the first row).
bool spelledOut(const uint8_t* data, size_t size, qd::CqdParamList& params, qd::CqdRecordset& changeSet) {
    const uint8_t flags = data[0];
    size_t at = 1;
    if (flags & 1) {
        if (size - at < 4)
            return false;
        CqdDateTime modTime;
        (void)modTime.Set(static_cast<I16>(100 + data[at]), static_cast<I8>(data[at + 1] % 12),
                          static_cast<I8>(1 + data[at + 2] % 31), static_cast<I8>(data[at + 3] % 24), 0, 0);
        at += 4;
        qd::CqdParam* p = params.AddNew();
        p->setName("ModTime");
        (void)p->SetDateTime(modTime);
    }
    const bool textIds = (flags & 2) != 0;
    (void)changeSet.AddField("PropId", textIds ? qd::QDFieldType::Text : qd::QDFieldType::Int32, 0);
    (void)changeSet.AddField("Subfolder", qd::QDFieldType::Text, 0);
    (void)changeSet.AddField("NewValue", qd::QDFieldType::Text, 0);
    (void)changeSet.AddField("DisplayMode", qd::QDFieldType::Int32, 0);
    if (changeSet.CreateTempTable() != 0 || changeSet.Open() != 0)
        return false;
    for (int rows = 0; size - at >= 3 && rows < 64; ++rows) {
        const int id = data[at] | data[at + 1] << 8;
        const int displayMode = data[at + 2];
        at += 3;
        std::string texts[2];
        for (std::string& text : texts) {
            if (at >= size)
                break;
            const size_t n = std::min<size_t>(data[at], size - at - 1);
            text.assign(reinterpret_cast<const char*>(data) + at + 1, n);
            text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
            at += 1 + n;
        }
        if (changeSet.AddNew() != 0)
            break;
        if (textIds)
            (void)changeSet.SetString("PropId", std::to_string(id).c_str());
        else
            (void)changeSet.SetLong("PropId", id);
        (void)changeSet.SetString("Subfolder", texts[0].c_str());
        (void)changeSet.SetString("NewValue", texts[1].c_str());
        (void)changeSet.SetLong("DisplayMode", displayMode);
        if (changeSet.Update() != 0)
            break;
    }
    qd::CqdParam* p = params.AddNew();
    p->setName("ChangeSet");
    (void)p->SetRecordset(&changeSet, false);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Exchange exchange;
    if (size < 1 || size > (1u << 16))
        return 0;
    qd::CqdParamList params;
    qd::CqdRecordset changeSet;
    if (data[0] < 0x80) {
        if (params.ReadFromByteArray(data + 1, static_cast<int32_t>(size - 1), data[0], 108) != 0) {
            FreeLastErr();
            return 0;
        }
    } else if (!spelledOut(data, size, params, changeSet)) {
        return 0;
    }
    FreeLastErr();
    exchange.handler->Run("propchange", params);
    FreeLastErr();
    // The store answers after any change set.
    std::queue<MODIFIED_PROPERTY> modified;
    (void)CClientConfig::GetInstance()->LoadModifiedProperties(modified);
    return 0;
}
