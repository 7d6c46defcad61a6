// The device client against a loopback messaging server: the client is pointed at the server, started by the
// test and stopped when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../client/queues/QueueFixture.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "support/msgserver/MsgServer.h"

class DeviceServerTest : public QueueTest {
  protected:
    void TearDown() override {
        stopClient();
        SetEngineRestartReceiver({});
        QueueTest::TearDown();
    }
    // The server's address and port, user "user" and the activation code.
    void configureClient(const testsupport::MsgServer& server, const char* activationCode = "ACT-55x") {
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "127.0.0.1"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(server.port()).c_str()),
                  CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "user"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, activationCode), CFGERR_VELKO_SUCCESS);
    }
    void startClient() {
        ASSERT_TRUE(GetClientApp()->Initialize());
        GetClientApp()->Start();
    }
    // Stops the client (again, harmlessly, when stopped already) and closes its messaging.
    void stopClient() {
        (void)GetClientApp()->Uninitialize();
        GetClientApp()->setMessagingCloseFlag(true);
    }
};
