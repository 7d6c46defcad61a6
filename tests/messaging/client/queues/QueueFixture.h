// QDCA client tests: a client whose status reports and errors are recorded, against a loopback messaging server
// that the test starts; helpers that wait for a condition within a bound.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../RmiFixture.h"
#include "messaging/client/queues/ClientQueue.h"
#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/client/queues/ServerQueue.h"
#include "messaging/pim/store/ClientQueueTable.h"

struct StatusReport {
    qd::eConnectionStatus status;
    UI32 value;
    I32 code;
    std::chrono::steady_clock::time_point at;
};

class RecordingClient final : public qd::CqdcaClient {
  public:
    explicit RecordingClient(uint16_t port)
        : CqdcaClient("127.0.0.1", port, "0", "user", qd::kServerQueueName, qd::kClientQueueName, "ACT-1") {}
    // The queue threads call back into this object: they end before its own part goes.
    ~RecordingClient() override { Stop(); }

    void OnConnectStatus(qd::eConnectionStatus status, UI32 value, I32 code, const TCHAR*) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back({status, value, code, std::chrono::steady_clock::now()});
    }
    void OnError(CqdError* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        errors_.push_back(error->ErrorCode());
    }
    std::vector<StatusReport> reports() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    std::vector<I32> errors() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }
    int count(qd::eConnectionStatus status) const {
        int n = 0;
        for (const StatusReport& r : reports())
            n += r.status == status ? 1 : 0;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<StatusReport> reports_;
    std::vector<I32> errors_;
};

// Waits until `done` holds, polling; false after `limit`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(120000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class QueueTest : public RmiTest {
  protected:
    void SetUp() override {
        RmiTest::SetUp();
        qd::ServerVersionInfo::Reset();
    }
    static testsupport::RmiParam longParam(const std::string& name, int32_t value, uint8_t pass = 1) {
        testsupport::RmiParam p = testsupport::rmiInt32(name, value, pass);
        p.dataType = 7;
        return p;
    }
    // A parameter list of one input text, as a caller of QueueAsyncInvoke builds it.
    static void addText(qd::CqdParamList& list, const char* name, const std::string& value) {
        qd::CqdParam* p = list.AddNew();
        p->setName(name);
        (void)p->SetString(value.c_str());
        p->setPassType(1);
    }
    static ETINT32 queuedRows() {
        QDCARequestItem* item = nullptr;
        ETINT32 rows = 0;
        if (ReadNextQDCARequest(&item) == 0) {
            FreeQDCARequestRecord(item, 1);
            rows = 1;
        }
        return rows;
    }
};
