// A private application home (and so a private keychain) per test, with no vault object left from another test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "objectlayer/vault/DataVault.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/Keychain.h"
#include "support/httpserver/TempDir.h"

namespace objectlayer::testing {

class VaultFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv(platform::Keychain::kMasterKeyVariable);
        ::setenv("KOLVAET_HOME", home_.path().c_str(), 1);
        platform::ApplicationHome::reset();
        DataVault::forgetOpenVaults();
    }
    void TearDown() override {
        DataVault::forgetOpenVaults();
        DataVault::setClock(nullptr);
        platform::ApplicationHome::reset();
    }

    // The code of the DataVaultException that `action` raises (0 when it raises none), checked against the
    // user information the callers read.
    static int32_t codeOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const DataVaultException& exception) {
            const auto& info = exception.userInfo();
            EXPECT_TRUE(info);
            if (info) {
                auto code = std::dynamic_pointer_cast<platform::NumberBox>(info->get(u"ErrorCode"));
                auto message = std::dynamic_pointer_cast<platform::StringBox>(info->get(u"ErrorMessage"));
                EXPECT_TRUE(code && message);
                if (code) {
                    EXPECT_EQ(code->int32Value(), exception.errorCode());
                }
                if (message) {
                    EXPECT_EQ(message->value(), dataVaultErrorText(exception.code()));
                }
            }
            return exception.errorCode();
        }
        return 0;
    }

    testsupport::TempDir home_{"vault-home"};
};

inline std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace objectlayer::testing
