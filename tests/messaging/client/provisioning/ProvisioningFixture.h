// Provisioning tests: a recording host, a loopback messaging server the configuration points at (so that the
// connections made for one call reach it), the server's version, and helpers for application rows and file-set
// streams.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "../queues/QueueFixture.h"
#include "messaging/client/provisioning/Provisioning.h"
#include "messaging/pim/records/Record.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

struct RecordedEvent {
    UI32 kind;
    UI32 subKind;
    I32 moduleId;
    I32 moduleVersion;
    I32 row;
};

// Records what provisioning reports; injects inbox items straight into the store's emailitems table.
class RecordingHost final : public ProvisioningHost {
  public:
    qd::CqdConnection* connection = nullptr;
    std::vector<UI32> events;
    std::vector<std::pair<UI32, std::string>> clientErrors;
    std::vector<RecordedEvent> changes;
    std::vector<std::pair<std::string, I32>> appLog;
    std::vector<I32> notifiedRows;
    std::vector<std::pair<I32, std::string>> tokenErrors;
    std::vector<std::string> traceFiles;
    int injected = 0;

    qd::CqdConnection* clientConnection() override { return connection; }
    void logClientEvent(UI32 code, UI32, UI32) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(code);
    }
    void logClientError(UI32 code, const char* text) override { clientErrors.emplace_back(code, text); }
    I32 injectInboxRecord(EDSRecord& record, I32* rowId) override;
    bool notifyServerOfRecord(I32, I32 rowId, I32) override {
        notifiedRows.push_back(rowId);
        return true;
    }
    void changeEvent(UI32 kind, UI32 subKind, I32 moduleId, I32 moduleVersion, I32 row) override {
        std::lock_guard<std::mutex> lock(mutex_);
        changes.push_back({kind, subKind, moduleId, moduleVersion, row});
    }
    void tokenError(I32 code, const qd::CqdString& message) override {
        tokenErrors.emplace_back(code, message.value());
    }
    void appLogMessage(const char* text, I32 code, I32) override { appLog.emplace_back(text, code); }
    std::string applicationId() override { return "KOLVA_APP"; }
    std::vector<std::string> queuedTraceFiles() override { return traceFiles; }

    std::vector<UI32> recordedEvents() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events;
    }

  private:
    std::mutex mutex_;
};

class ProvisioningTest : public QueueTest {
  protected:
    void SetUp() override {
        QueueTest::SetUp();
        SetMaxAppFileBytes(0);
    }
    void TearDown() override {
        SetMaxAppFileBytes(0);
        QueueTest::TearDown();
    }
    // The configuration names the server; the server reports `version`.
    void pointAt(testsupport::MsgServer& server, const std::string& version) {
        configureServer(server.port());
        knowVersion(version);
        server.setVersionText("ServerVersionString=" + version + "\nQDProtocolVersion=12\n");
    }
    // The connection properties, with the server on 127.0.0.1 at `port`.
    void configureServer(uint16_t port) {
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "127.0.0.1"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_COMPANY_ID, "0"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "user"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "ACT-7731"), CFGERR_VELKO_SUCCESS);
    }
    static void knowVersion(const std::string& version) {
        qd::ServerVersionInfo& info = qd::ServerVersionInfo::GetInstance();
        info.PersistVersionInfo("ServerVersionString=" + version + "\nQDProtocolVersion=12\n", std::time(nullptr));
        info.LoadVersionInfo();
    }
    static std::string record(const std::string& name, const std::string& data) {
        char lengths[16];
        std::snprintf(lengths, sizeof lengths, "%03X", static_cast<unsigned>(name.size()));
        std::string out = lengths + name;
        std::snprintf(lengths, sizeof lengths, "%08X", static_cast<unsigned>(data.size()));
        return out + lengths + data;
    }
    static std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }
    // A "Queued" row for the version.
    static void announce(I32 moduleId, I32 moduleVersion) {
        ASSERT_EQ(QueueAmpComponent(moduleId, moduleVersion, 0), 0);
    }
    static std::string status(I32 moduleId, I32 moduleVersion) {
        char* s = GetAmpComponentStatus(moduleId, moduleVersion);
        const std::string out = s != nullptr ? s : "<none>";
        std::free(s);
        return out;
    }
    static I32 streamIndex(I32 moduleId, I32 moduleVersion) {
        I32 index = -99;
        (void)GetAppFileStreamIndex(moduleId, moduleVersion, &index);
        return index;
    }
    static std::vector<std::string> fileNames(I32 moduleId, I32 moduleVersion) {
        char** names = nullptr;
        I32 count = 0;
        std::vector<std::string> out;
        if (ReadWidgetFileNamesFromDb(&names, &count, moduleId, moduleVersion) == 0 && count > 0) {
            for (I32 i = 0; i < count; ++i)
                out.emplace_back(names[i]);
            FreeStringArray(names, count);
        }
        return out;
    }
    static std::string fileData(I32 moduleId, I32 moduleVersion, const char* name) {
        WidgetFileItem* item = nullptr;
        if (ReadWidgetFileFromDb(&item, moduleId, moduleVersion, name) != 0)
            return "<none>";
        const std::string out(reinterpret_cast<const char*>(item->FileData), static_cast<size_t>(item->FileDataLength));
        FreeWidgetFile(item, 1);
        return out;
    }
    static ETINT32 queued(const char* object, const char* method) {
        ETINT32 count = -1;
        (void)ReadQueuedRequestCount(&count, object, method);
        return count;
    }
};
